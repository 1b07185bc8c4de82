// The progress window of long work on the results (an export, removing streams, moving files to
// the trash): it comes up once the work takes a while, counts what is done where the work says so,
// and asks to stop on "Abbrechen", Esc or its close box. It is not modal: the window stays usable
// meanwhile, and the work runs on a job of its own.
#pragma once

#include <QProgressDialog>

class WorkProgress : public QProgressDialog {
    Q_OBJECT
public:
    // `steps` things to do, counted with setValue; 0 when the work cannot count them.
    WorkProgress(QWidget* window, const QString& title, const QString& label, int steps);

signals:
    // "Abbrechen", Esc or the close box.
    void stopRequested();
};
