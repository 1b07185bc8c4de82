// The desktop's services on Windows: each forwards to the shell and registry calls of
// platform/Shell.h, which hold the Win32 code.
#include <QCoreApplication>
#include <QDesktopServices>
#include <QUrl>
#include <QWidget>

#include "desktop/Desktop.h"
#include "platform/Shell.h"
#include "platform/Trash.h"
#include "tools/EngineText.h"

namespace {

void* windowHandle(QWidget* owner)
{
    return owner ? reinterpret_cast<void*>(owner->window()->winId()) : nullptr;
}

// The extension with its dot that the association is registered for; empty for a name without one.
std::string extensionOf(const std::string& path)
{
    const size_t dot = path.find_last_of(".\\/:");
    if (dot == std::string::npos || path[dot] != '.')
        return {};
    return path.substr(dot);
}

class WindowsDesktop final : public Desktop {
public:
    TrashResult moveToTrash(const std::vector<platform::ObjectBeneath>& objects, const QString& progressTitle,
                            const std::function<bool()>&) override
    {
        // The shell takes paths: links on the way are followed there as they always were.
        std::vector<std::string> paths;
        for (const platform::ObjectBeneath& object : objects)
            paths.push_back(object.path());
        // No owner window: this runs on a job's thread, and a window belongs to the thread that
        // made it.
        const platform::RecycleResult result =
            platform::moveToRecycleBin(nullptr, paths, toEngineText(progressTitle));
        return {result.complete, fromEngineText(result.error)};
    }

    QString associatedProgram(const std::string& path) override
    {
        return fromEngineText(platform::associatedProgram(extensionOf(path)));
    }

    bool openWithAssociatedProgram(const std::string& path) override
    {
        return platform::openWithAssociatedProgram(path);
    }

    bool openWebAddress(const QString& address, QString& error) override
    {
        // Qt hands the address to the shell, which starts the default browser.
        if (QDesktopServices::openUrl(QUrl(address)))
            return true;
        error = QCoreApplication::translate("Desktop", "Die Shell hat keinen Browser gestartet");
        return false;
    }

    void showProperties(const std::string& path, QWidget* owner, Failed failed) override
    {
        if (!platform::showPropertiesDialog(windowHandle(owner), path, "Allgemein"))
            failed(
                QCoreApplication::translate("Desktop", "Die Shell hat das Eigenschaften-Fenster abgelehnt"));
    }

    void reveal(const std::string& path, QWidget*, Failed failed) override
    {
        if (!platform::revealInExplorer(path))
            failed(QCoreApplication::translate("Desktop", "Der Explorer lässt sich nicht starten"));
    }

    bool folderMenuEntryExists(const std::string& programPath) override
    {
        return platform::folderVerbStarts(programPath);
    }

    bool setFolderMenuEntry(bool present, const std::string& programPath, QString& error) override
    {
        const bool done = present ? platform::addFolderVerb(programPath) : platform::removeFolderVerb();
        if (!done)
            error = QCoreApplication::translate(
                "Desktop", "Der Eintrag in der Registrierung kann nicht geändert werden (fehlende Rechte?)");
        return done;
    }

    // The program's folder is the installer's or the user's choice; who may write there is a
    // matter of its access list, which is not judged here.
    QString programReplaceableByOthers(const std::string&) override { return {}; }
};

}  // namespace

std::unique_ptr<Desktop> makeDesktop() { return std::make_unique<WindowsDesktop>(); }
