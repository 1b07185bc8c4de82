// The program's entry: one instance only, the application title, the main window, the event loop.
#include <QApplication>
#include <clocale>

#include "app/ProgramIdentity.h"
#include "app/SingleInstance.h"
#include "dialogs/Dialog.h"
#include "ui/Unit1.h"

int main(int argc, char* argv[])
{
    // The scan's case-insensitive comparisons follow the user's locale.
    std::setlocale(LC_ALL, "");

    QApplication application(argc, argv);
    applyProgramIdentity();
    const QString title = QString::fromLatin1(SingleInstance::DefaultName);

    // A later start (with or without a folder) only brings the running instance to the front.
    SingleInstance guard(title);
    if (guard.AlreadyRunning())
        return 0;

    SetApplicationTitle(title);
    QStringList arguments = QApplication::arguments();
    arguments.removeFirst();  // the program itself
    TfrmQuarvent frmQuarvent(arguments);
    QObject::connect(&guard, &SingleInstance::raiseRequested, &frmQuarvent,
                     [&frmQuarvent] { bringToFront(&frmQuarvent); });
    frmQuarvent.show();
    QApplication::exec();
    return 0;
}
