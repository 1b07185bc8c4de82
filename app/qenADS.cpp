// The program's entry: the language, one instance only, the application title, the main window,
// the event loop.
#include <QApplication>
#include <clocale>

#include "app/ProgramIdentity.h"
#include "app/SingleInstance.h"
#include "dialogs/Dialog.h"
#include "engine/Job.h"
#include "platform/Translation.h"
#include "ui/Unit1.h"
#include "ui/WindowLanguage.h"
#include "ui/settings/WindowSettings.h"

int main(int argc, char* argv[])
{
    // The scan's case-insensitive comparisons follow the user's locale.
    std::setlocale(LC_ALL, "");

    // The window's texts, and those of the scan and the system calls it shows, in the user's
    // language.
    platform::useUserLanguage();
    QApplication application(argc, argv);
    useWindowLanguage(platform::textLanguage());
    applyProgramIdentity();
    const QString title = QString::fromLatin1(SingleInstance::DefaultName);

    QStringList arguments = QApplication::arguments();
    arguments.removeFirst();  // the program itself

    // A later start hands its folder to the running instance and brings it to the front.
    SingleInstance guard(title);
    if (guard.AlreadyRunning(arguments.isEmpty() ? QString() : commandLineFolder(arguments.first())))
        return 0;

    SetApplicationTitle(title);
    TfrmQuarvent frmQuarvent(arguments);
    QObject::connect(
        &guard, &SingleInstance::raiseRequested, &frmQuarvent,
        [&frmQuarvent](const QString& folder) {
            bringToFront(&frmQuarvent);
            if (!folder.isEmpty())
                frmQuarvent.openFolder(folder);
        },
        Qt::QueuedConnection);
    QObject::connect(&frmQuarvent, &TfrmQuarvent::closing, &guard, &SingleInstance::release);
    frmQuarvent.show();
    const int exitCode = QApplication::exec();
    // The window has saved its settings on closing. Work it left behind in a call that hangs (a
    // stalled network share) must not meet what the destructors from here on take down: then
    // the process ends here.
    EndProcessIfWorkersRun(exitCode);
    return exitCode;
}
