#include "desktop/FolderMenuEntry.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include "desktop/DesktopFileId.h"
#include "platform/MarkedFile.h"

namespace FolderMenuEntry {

const QByteArray Marker = "# qen ADS: geschrieben von \"In Explorer Menü einbinden\", dort wieder entfernt";

namespace {

const QByteArray Caption = "qen ADS";
const QByteArray Comment = "Alternate Data Streams in diesem Ordner finden";

QString dataFolder() { return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation); }

// Escapes a value of a desktop entry or key file (which GLib and KDE read alike).
QString keyFileValue(const QString& text)
{
    QString value;
    for (const QChar c : text) {
        switch (c.unicode()) {
            case u'\\':
                value += QStringLiteral("\\\\");
                break;
            case u'\n':
                value += QStringLiteral("\\n");
                break;
            case u'\t':
                value += QStringLiteral("\\t");
                break;
            case u'\r':
                value += QStringLiteral("\\r");
                break;
            default:
                value += c;
        }
    }
    return value;
}

// One word for a POSIX shell (and GLib's g_shell_parse_argv): in single quotes, a single quote
// as '\''.
QByteArray shellWord(const QByteArray& text)
{
    QByteArray word = "'";
    for (const char c : text)
        word += c == '\'' ? QByteArray("'\\''") : QByteArray(1, c);
    return word + "'";
}

// The "Open with" entries that earlier versions wrote into the applications folder, known by a
// line of each; removed with the folder actions.
struct EarlierEntry {
    QString name;
    QByteArray line;
};
std::vector<EarlierEntry> earlierEntries()
{
    return {{QStringLiteral("qenads-folder.desktop"), "Comment=" + Comment},
            {desktopFileId() + QStringLiteral(".desktop"), "X-qenADS-FolderMenu=true"}};
}

std::string pathBytes(const QString& path) { return QFile::encodeName(path).toStdString(); }

bool removeFile(const QString& path, const QByteArray& marker, QString& error)
{
    std::string reason;
    if (platform::removeMarkedFile(pathBytes(path), marker.toStdString(), reason))
        return true;
    error = QString::fromStdString(reason) + QStringLiteral(": ") + path;
    return false;
}

bool removeEarlierEntries(QString& error)
{
    const QString applications = dataFolder() + QStringLiteral("/applications/");
    for (const EarlierEntry& entry : earlierEntries())
        if (!removeFile(applications + entry.name, entry.line, error))
            return false;
    return true;
}

}  // namespace

QString execProgram(const QString& programPath)
{
    // Quoted as an Exec argument (inside double quotes '"', '`', '$' and '\' take a backslash,
    // and "%" is doubled for the field codes); then escaped as any value.
    QString quoted = QStringLiteral("\"");
    for (const QChar c : programPath) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += u'\\';
        quoted += c;
        if (c == u'%')
            quoted += u'%';
    }
    return keyFileValue(quoted + u'"');
}

QByteArray dolphinServiceMenu(const QString& programPath)
{
    // KIO reads service menus for the types they name; %f is the folder's local path.
    return Marker
           + "\n[Desktop Entry]\nType=Service\nX-KDE-ServiceTypes=KonqPopupMenu/Plugin\n"
             "MimeType=inode/directory;\nActions=qenADS;\n\n[Desktop Action qenADS]\nName="
           + Caption + "\nIcon=" + desktopFileId().toUtf8() + "\nExec=" + execProgram(programPath).toUtf8()
           + " %f\n";
}

QByteArray nautilusScript(const QString& programPath)
{
    // Nautilus runs a script in the folder it shows, with the selected names (relative to that
    // folder, or whole paths) as arguments, or with none when the menu was opened on the folder
    // itself. A folder that is not local gets no arguments and no working folder of its own:
    // its address goes to the program, which says that it cannot search there. The folder
    // reaches the program as an absolute path, so that no name can pass for an option.
    return "#!/bin/sh\n" + Marker
           + "\ncase $1 in\n"
             "    '') case ${NAUTILUS_SCRIPT_CURRENT_URI:-file:} in\n"
             "            file:*) folder=$PWD ;;\n"
             "            *) folder=$NAUTILUS_SCRIPT_CURRENT_URI ;;\n"
             "        esac ;;\n"
             "    /*) folder=$1 ;;\n"
             "    *) folder=$PWD/$1 ;;\n"
             "esac\n"
             "exec "
           + shellWord(QFile::encodeName(programPath)) + " \"$folder\"\n";
}

QByteArray nemoAction(const QString& programPath)
{
    // Nemo puts the selected path in place of %F, enclosed in double quotes as Quote= asks
    // (without it, in older versions, bare: a blank splits it, a "#" cuts it off), and runs the
    // line as GLib splits it into words; "%%" stands for "%".
    QString program = QString::fromUtf8(shellWord(programPath.toUtf8()));
    program.replace(QLatin1Char('%'), QStringLiteral("%%"));
    return Marker + "\n[Nemo Action]\nName=" + Caption + "\nComment=" + Comment
           + "\nExec=" + keyFileValue(program).toUtf8()
           + " %F\nQuote=double\nIcon-Name=" + desktopFileId().toUtf8() + "\nSelection=s\nExtensions=dir;\n";
}

std::vector<ActionFile> actionFiles(const QString& programPath)
{
    const QString data = dataFolder();
    // The service menu is executable: KIO takes a service menu from the user's own folder only then.
    return {
        {data + QStringLiteral("/kio/servicemenus/qenads-folder.desktop"), dolphinServiceMenu(programPath),
         0755},
        {data + QStringLiteral("/nautilus/scripts/qen ADS"), nautilusScript(programPath), 0755},
        {data + QStringLiteral("/nemo/actions/qenads-folder.nemo_action"), nemoAction(programPath), 0644}};
}

bool exists(const QString& programPath)
{
    for (const ActionFile& file : actionFiles(programPath))
        if (!platform::markedFileHolds(pathBytes(file.path), Marker.toStdString(), file.text.toStdString()))
            return false;
    return true;
}

bool add(const QString& programPath, QString& error)
{
    const std::vector<ActionFile> files = actionFiles(programPath);
    // A file of the user's in the way: said before anything is written.
    for (const ActionFile& file : files) {
        std::string reason;
        if (platform::markedFileState(pathBytes(file.path), Marker.toStdString(), reason)
            == platform::MarkedFileState::NotOurs) {
            error = QString::fromStdString(reason) + QStringLiteral(": ") + file.path;
            return false;
        }
    }
    for (const ActionFile& file : files) {
        const QString folder = QFileInfo(file.path).path();
        std::string reason;
        if (!QDir().mkpath(folder))
            reason =
                QCoreApplication::translate("Desktop", "Der Ordner kann nicht angelegt werden").toStdString();
        else if (platform::writeMarkedFile(pathBytes(file.path), file.text.toStdString(),
                                           Marker.toStdString(), file.mode, reason))
            continue;
        error = QString::fromStdString(reason) + QStringLiteral(": ") + file.path;
        QString ignored;
        remove(ignored);
        return false;
    }
    // An earlier version's "Open with" entry could make the program the one that opens folders.
    return removeEarlierEntries(error);
}

bool remove(QString& error)
{
    bool removed = true;
    for (const ActionFile& file : actionFiles(QString()))
        removed = removeFile(file.path, Marker, error) && removed;
    return removeEarlierEntries(error) && removed;
}

}  // namespace FolderMenuEntry
