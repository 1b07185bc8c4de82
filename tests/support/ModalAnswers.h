// Answers the modal dialogs that the window opens during an in-process test, as a user would:
// each dialog is recorded (a message dialog by its whole text, any other by its title); a file
// dialog is given the next file of its queue (and its file type, when one is named), any other
// dialog gets the next key of its queue; Esc once a queue is empty. A test never waits on a dialog.
#pragma once

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include "dialogs/Dialog.h"

struct FileAnswer {
    QString path;
    QString nameFilter;  // empty: the dialog's own choice
};

class ModalAnswers : public QObject {
public:
    explicit ModalAnswers(QList<Qt::Key> keys = {}, QList<FileAnswer> files = {})
        : keys_(std::move(keys)), files_(std::move(files))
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
        // A user answers a dialog that has the focus; before that, a key would go to the
        // window's shortcuts (Esc on the result list, for one).
        if (!dialog->isActiveWindow()) {
            dialog->activateWindow();
            return;
        }
        answered_ = dialog;
        const auto* message = qobject_cast<TMessageForm*>(dialog);
        texts << (message ? message->GetDialogText() : dialog->windowTitle());
        if (auto* files = qobject_cast<QFileDialog*>(dialog); files && !files_.isEmpty()) {
            const FileAnswer file = files_.takeFirst();
            if (!file.nameFilter.isEmpty())
                files->selectNameFilter(file.nameFilter);
            // Typed into the name field as a user would (the dialog ignores selectFile while
            // that field has the focus).
            auto* name = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            if (name)
                name->setText(file.path);
            else
                files->selectFile(file.path);
            static_cast<QDialog*>(files)->accept();  // public there, the file dialog's own runs
            return;
        }
        const Qt::Key key = keys_.isEmpty() ? Qt::Key_Escape : keys_.takeFirst();
        QTest::keyClick(dialog->focusWidget() ? dialog->focusWidget() : dialog, key);
    }

    QList<Qt::Key> keys_;
    QList<FileAnswer> files_;
    QPointer<QWidget> answered_;
    QTimer timer_;
};
