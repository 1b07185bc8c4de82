// Answers the modal dialogs that the window opens during an in-process test, as a user would by
// keyboard: each dialog is recorded (a message dialog by its whole text, any other by its title)
// and gets the next key of the queue, Esc once the queue is empty. A test never waits on a dialog.
#pragma once

#include <QApplication>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include "dialogs/Dialog.h"

class ModalAnswers : public QObject {
public:
    explicit ModalAnswers(QList<Qt::Key> keys = {}) : keys_(std::move(keys))
    {
        timer_.setInterval(20);
        connect(&timer_, &QTimer::timeout, this, &ModalAnswers::answer);
        timer_.start();
    }

    QStringList texts;

private:
    void answer()
    {
        QWidget* dialog = QApplication::activeModalWidget();
        if (!dialog || dialog == answered_)
            return;
        answered_ = dialog;
        const auto* message = qobject_cast<TMessageForm*>(dialog);
        texts << (message ? message->GetDialogText() : dialog->windowTitle());
        const Qt::Key key = keys_.isEmpty() ? Qt::Key_Escape : keys_.takeFirst();
        QTest::keyClick(dialog->focusWidget() ? dialog->focusWidget() : dialog, key);
    }

    QList<Qt::Key> keys_;
    QPointer<QWidget> answered_;
    QTimer timer_;
};
