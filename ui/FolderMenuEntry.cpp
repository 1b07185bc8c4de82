#include "ui/FolderMenuEntry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace FolderMenuEntry {

namespace {

const QString IndexFileName = QStringLiteral("mimeinfo.cache");
const QString IndexGroup = QStringLiteral("[MIME Cache]");
const QString FolderTypeKey = QStringLiteral("inode/directory=");

QString entryPath() { return applicationsFolder() + QLatin1Char('/') + FileName; }

bool writeWhole(const QString& path, const QString& text, QString& error)
{
    // Written aside and renamed over the old file: a reader never sees half of it, and a link
    // in its place is replaced, not followed.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0 || !file.commit()) {
        error = file.errorString() + QStringLiteral(": ") + path;
        return false;
    }
    return true;
}

// Lists the entry among the index's applications for folders, or takes it out.
bool updateIndex(bool listed, QString& error)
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
    const bool wasListed = ids.contains(FileName);
    if (wasListed == listed)
        return true;
    if (listed)
        ids << FileName;
    else
        ids.removeAll(FileName);

    const QString changed = FolderTypeKey + ids.join(QLatin1Char(';')) + QLatin1Char(';');
    if (line < 0)
        lines.insert(end, changed);
    else if (ids.isEmpty())
        lines.removeAt(line);
    else
        lines[line] = changed;
    return writeWhole(path, lines.join(QLatin1Char('\n')) + QLatin1Char('\n'), error);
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

bool exists() { return QFileInfo::exists(entryPath()); }

bool add(const QString& programPath, QString& error)
{
    const QString folder = applicationsFolder();
    if (!QDir().mkpath(folder)) {
        error = QStringLiteral("Der Ordner kann nicht angelegt werden: ") + folder;
        return false;
    }
    return writeWhole(entryPath(), entryText(programPath), error) && updateIndex(true, error);
}

bool remove(QString& error)
{
    const QString path = entryPath();
    QFile entry(path);
    // QFile::remove unlinks the name itself; a link there is removed, never what it names.
    if (QFileInfo(path).isSymLink() || entry.exists()) {
        if (!entry.remove()) {
            error = entry.errorString() + QStringLiteral(": ") + path;
            return false;
        }
    }
    return updateIndex(false, error);
}

}  // namespace FolderMenuEntry
