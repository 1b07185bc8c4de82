#include "ui/FolderMenuEntry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include "ui/ProgramIdentity.h"

namespace FolderMenuEntry {

namespace {

const QString IndexFileName = QStringLiteral("mimeinfo.cache");
const QString IndexGroup = QStringLiteral("[MIME Cache]");
const QString FolderTypeKey = QStringLiteral("inode/directory=");
const QString OwnFileName = QStringLiteral("qenads-folder.desktop");
// Marks the user's copy of the installed entry as ours to remove again.
const QByteArray CopyMarker = "X-qenADS-FolderMenu=true";

QString userPath(const QString& name) { return applicationsFolder() + QLatin1Char('/') + name; }
QString installedFileName() { return desktopFileId() + QStringLiteral(".desktop"); }

// The program's menu entry as the system holds it (below XDG_DATA_DIRS), not the user's copy.
QString installedEntryPath()
{
    for (const QString& data : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation)) {
        const QString folder = data + QStringLiteral("/applications");
        if (folder != applicationsFolder()
            && QFileInfo::exists(folder + QLatin1Char('/') + installedFileName()))
            return folder + QLatin1Char('/') + installedFileName();
    }
    return {};
}

bool isOurCopy(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.readAll().split('\n').contains(CopyMarker);
}

bool writeWhole(const QString& path, const QByteArray& text, QString& error)
{
    // Written aside and renamed over the old file: a reader never sees half of it, and a link
    // in its place is replaced, not followed.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) < 0 || !file.commit()) {
        error = file.errorString() + QStringLiteral(": ") + path;
        return false;
    }
    return true;
}

// Lists the entry among the index's applications for folders, or takes it out.
bool updateIndex(const QString& entryName, bool listed, QString& error)
{
    const QString path = applicationsFolder() + QLatin1Char('/') + IndexFileName;
    QFile index(path);
    if (index.exists() && !index.open(QIODevice::ReadOnly)) {
        error = index.errorString() + QStringLiteral(": ") + path;
        return false;
    }
    QStringList lines;
    if (index.isOpen())
        lines = QString::fromUtf8(index.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);

    qsizetype group = lines.indexOf(IndexGroup);
    if (group < 0) {
        if (!listed)
            return true;
        lines << IndexGroup;
        group = lines.size() - 1;
    }
    qsizetype end = group + 1;
    while (end < lines.size() && !lines[end].startsWith(QLatin1Char('[')))
        ++end;
    qsizetype line = -1;
    for (qsizetype i = group + 1; i < end && line < 0; ++i)
        if (lines[i].startsWith(FolderTypeKey))
            line = i;

    QStringList ids;
    if (line >= 0)
        ids = lines[line].mid(FolderTypeKey.size()).split(QLatin1Char(';'), Qt::SkipEmptyParts);
    const bool wasListed = ids.contains(entryName);
    if (wasListed == listed)
        return true;
    if (listed)
        ids << entryName;
    else
        ids.removeAll(entryName);

    const QString changed = FolderTypeKey + ids.join(QLatin1Char(';')) + QLatin1Char(';');
    if (line < 0)
        lines.insert(end, changed);
    else if (ids.isEmpty())
        lines.removeAt(line);
    else
        lines[line] = changed;
    return writeWhole(path, (lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8(), error);
}

}  // namespace

QString applicationsFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
           + QStringLiteral("/applications");
}

QString execProgram(const QString& programPath)
{
    // Quoted as an Exec argument (inside double quotes '"', '`', '$' and '\' take a backslash,
    // and "%" is doubled for the field codes); then escaped as any value of a desktop entry.
    QString quoted = QStringLiteral("\"");
    for (const QChar c : programPath) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += u'\\';
        quoted += c;
        if (c == u'%')
            quoted += u'%';
    }
    quoted += u'"';

    QString value;
    for (const QChar c : quoted) {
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

QString entryText(const QString& programPath)
{
    // NoDisplay: offered for folders, but no launcher of its own in the applications menu.
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=qen ADS\n"
                          "Comment=Alternate Data Streams in diesem Ordner finden\n"
                          "Exec=%1 %f\n"
                          "MimeType=inode/directory;\n"
                          "NoDisplay=true\n"
                          "Terminal=false\n")
        .arg(execProgram(programPath));
}

QByteArray entryTextFromInstalled(const QByteArray& installed)
{
    // The folder type joins the types the entry has; the rest of it stays as installed.
    QByteArrayList lines = installed.split('\n');
    while (!lines.isEmpty() && lines.back().isEmpty())
        lines.pop_back();
    qsizetype group = lines.indexOf("[Desktop Entry]");
    if (group < 0) {
        lines.prepend("[Desktop Entry]");
        group = 0;
    }
    qsizetype end = group + 1;
    while (end < lines.size() && !lines[end].startsWith('['))
        ++end;
    QByteArray types;
    for (qsizetype i = end - 1; i > group; --i)
        if (lines[i].startsWith("MimeType=") || lines[i] == CopyMarker) {
            if (lines[i].startsWith("MimeType="))
                types = lines[i].mid(9);
            lines.removeAt(i);
            --end;
        }
    if (!types.isEmpty() && !types.endsWith(';'))
        types += ';';
    if (!types.split(';').contains("inode/directory"))
        types += "inode/directory;";
    while (end > group + 1 && lines[end - 1].isEmpty())  // before the blank line that ends the group
        --end;
    lines.insert(end, "MimeType=" + types);
    lines.insert(end + 1, CopyMarker);
    return lines.join('\n') + '\n';
}

QString fileName() { return installedEntryPath().isEmpty() ? OwnFileName : installedFileName(); }

bool exists() { return QFileInfo::exists(userPath(OwnFileName)) || isOurCopy(userPath(installedFileName())); }

bool add(const QString& programPath, QString& error)
{
    const QString folder = applicationsFolder();
    if (!QDir().mkpath(folder)) {
        error = QStringLiteral("Der Ordner kann nicht angelegt werden: ") + folder;
        return false;
    }
    // One entry only: the one of the other kind goes (the program may have been installed or
    // removed since it was written).
    if (!remove(error))
        return false;
    const QString installed = installedEntryPath();
    if (installed.isEmpty())
        return writeWhole(userPath(OwnFileName), entryText(programPath).toUtf8(), error)
               && updateIndex(OwnFileName, true, error);
    QFile entry(installed);
    if (!entry.open(QIODevice::ReadOnly)) {
        error = entry.errorString() + QStringLiteral(": ") + installed;
        return false;
    }
    return writeWhole(userPath(installedFileName()), entryTextFromInstalled(entry.readAll()), error)
           && updateIndex(installedFileName(), true, error);
}

bool remove(QString& error)
{
    // QFile::remove unlinks the name itself; a link there is removed, never what it names. A
    // user's own copy of the installed entry without our mark is not ours to remove.
    for (const QString& name : {OwnFileName, installedFileName()}) {
        const QString path = userPath(name);
        const bool ours =
            name == OwnFileName ? QFileInfo(path).isSymLink() || QFileInfo::exists(path) : isOurCopy(path);
        QFile entry(path);
        if (ours && !entry.remove()) {
            error = entry.errorString() + QStringLiteral(": ") + path;
            return false;
        }
        if (ours && !updateIndex(name, false, error))
            return false;
    }
    return true;
}

}  // namespace FolderMenuEntry
