// The desktop's services on Linux: the freedesktop trash (the home trash, or a volume's own
// .Trash-UID folder, so that files on a USB stick or an NTFS volume can be restored there too),
// the default application from the MIME associations, started through GIO (as are the browser
// and, where no file manager answers on D-Bus, the program for folders), and the file manager
// through its D-Bus interface org.freedesktop.FileManager1.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QFile>
#include <QStandardPaths>
#include <QUrl>
#include <QWidget>

#include <functional>

#include "desktop/DefaultApplication.h"
#include "desktop/Desktop.h"
#include "desktop/FolderMenuEntry.h"
#include "platform/FileSystem.h"
#include "platform/ReplaceablePath.h"
#include "platform/Trash.h"
#include "tools/EngineText.h"

namespace {

// Long enough for a file manager that D-Bus first has to start.
constexpr int FileManagerTimeoutMs = 10000;

// The file URL of a path, made from its bytes (a name that is not UTF-8 stays what it is), with
// what a URL's path may hold as it is.
QUrl fileUrl(const std::string& path)
{
    return QUrl::fromEncoded("file://" + QByteArray::fromStdString(path).toPercentEncoding("/!$&'()*+,;=:@"));
}

// Calls a method of the file manager with the one file; `answered` tells whether one carried it
// out. Nothing runs once `owner` is gone.
void callFileManager(const QString& method, const std::string& path, QWidget* owner,
                     std::function<void(bool answered)> answered)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        answered(false);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), method);
    call << QStringList{QString::fromLatin1(fileUrl(path).toEncoded())} << QString();
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, FileManagerTimeoutMs), owner);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, owner,
                     [watcher, answered = std::move(answered)] {
                         watcher->deleteLater();
                         answered(!watcher->isError());
                     });
}

// Where no file manager answered: opens the folder that holds the file or folder at `path` with
// the desktop's program for folders. False, with the reason in the user's words, when that
// cannot be done either.
bool openFolderOf(const std::string& path, QString& error)
{
    const size_t cut = path.find_last_of(platform::PathSeparator);
    if (cut == std::string::npos) {
        error =
            QCoreApplication::translate("Desktop", "Der Pfad nennt keinen Ordner: ") + fromEngineText(path);
        return false;
    }
    const std::string folder = cut == 0 ? "/" : path.substr(0, cut);
    std::string reason;
    if (launchFolderViewer(folder, reason))
        return true;
    error = QCoreApplication::translate("Desktop",
                                        "Es antwortet kein Dateimanager, und der Ordner %1 lässt sich nicht "
                                        "öffnen: %2")
                .arg(fromEngineText(folder), QString::fromStdString(reason));
    return false;
}

// Asks the file manager to do `method` with the one file; where none answers, the folder that
// holds the file opens instead. `failed` hears why when neither could be done.
void showInFileManager(const QString& method, const std::string& path, QWidget* owner, Desktop::Failed failed)
{
    callFileManager(method, path, owner, [object = path, failed = std::move(failed)](bool answered) {
        QString reason;
        if (!answered && !openFolderOf(object, reason))
            failed(reason);
    });
}

class LinuxDesktop final : public Desktop {
public:
    TrashResult moveToTrash(const std::vector<platform::ObjectBeneath>& objects, const QString&,
                            const std::function<bool()>& stopped) override
    {
        const std::string homeTrash =
            QFile::encodeName(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
                              + "/Trash")
                .toStdString();
        TrashResult result;
        int failed = 0;
        bool stoppedEarly = false;
        for (const platform::ObjectBeneath& object : objects) {
            if (stopped()) {
                stoppedEarly = true;
                break;
            }
            std::string error;
            if (platform::moveToFreedesktopTrash(object, homeTrash, error) != platform::TrashOutcome::Failed)
                continue;
            if (failed++ == 0)
                result.error = fromEngineText(error);
        }
        if (failed > 1)
            result.error += QCoreApplication::translate("Desktop", "\n(und %1 weitere)").arg(failed - 1);
        // Each one moved, or gone before: none is left.
        result.complete = failed == 0 && !stoppedEarly;
        return result;
    }

    QString associatedProgram(const std::string& path) override
    {
        return QString::fromStdString(defaultApplicationName(path));
    }

    bool openWithAssociatedProgram(const std::string& path) override
    {
        std::string ignored;
        return launchDefaultApplication(path, ignored);
    }

    bool openWebAddress(const QString& address, QString& error) override
    {
        std::string reason;
        if (launchBrowser(address.toStdString(), reason))
            return true;
        error = QString::fromStdString(reason);
        return false;
    }

    void showProperties(const std::string& path, QWidget* owner, Failed failed) override
    {
        showInFileManager(QStringLiteral("ShowItemProperties"), path, owner, std::move(failed));
    }

    void reveal(const std::string& path, QWidget* owner, Failed failed) override
    {
        showInFileManager(QStringLiteral("ShowItems"), path, owner, std::move(failed));
    }

    bool folderMenuEntryExists(const std::string& programPath) override
    {
        return FolderMenuEntry::exists(fromEngineText(programPath));
    }

    bool setFolderMenuEntry(bool present, const std::string& programPath, QString& error) override
    {
        if (!present)
            return FolderMenuEntry::remove(error);
        // A desktop entry is UTF-8 text: a program path of other bytes cannot be written into one.
        const QString program = fromEngineText(programPath);
        if (program.toUtf8().toStdString() != programPath) {
            error =
                QCoreApplication::translate("Desktop", "Der Pfad des Programms ist kein UTF-8: ") + program;
            return false;
        }
        return FolderMenuEntry::add(program, error);
    }

    QString programReplaceableByOthers(const std::string& programPath) override
    {
        using Reason = platform::ReplaceablePart::Reason;
        const platform::ReplaceablePart part = platform::replaceablePart(programPath);
        const QString where = fromEngineText(part.path);
        switch (part.reason) {
            case Reason::None:
                return {};
            case Reason::WritableByOthers:
                return QCoreApplication::translate("Desktop",
                                                   "%1\nAuch andere Benutzer dürfen dort schreiben.")
                    .arg(where);
            case Reason::OwnedByOther:
                return QCoreApplication::translate("Desktop", "%1\ngehört dem Benutzer „%2“.")
                    .arg(where, QString::fromStdString(part.owner));
            case Reason::CannotTell:
                return QCoreApplication::translate("Desktop", "%1\nlässt sich nicht prüfen: %2")
                    .arg(where, QString::fromStdString(part.error));
        }
        return {};
    }
};

}  // namespace

std::unique_ptr<Desktop> makeDesktop() { return std::make_unique<LinuxDesktop>(); }
