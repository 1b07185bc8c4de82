// The program's entry: the language, one instance only, the application title, the main window,
// the event loop.
#include <QApplication>
#include <clocale>

#include "app/ProgramIdentity.h"
#include "app/SingleInstance.h"
#include "dialogs/Dialog.h"
#include "platform/Translation.h"
#include "ui/Unit1.h"
#include "ui/WindowLanguage.h"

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
