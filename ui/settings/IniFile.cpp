#include "ui/settings/IniFile.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>

#include "platform/FileSystem.h"
#include "platform/RegularFile.h"
#include "tools/EngineText.h"

namespace {

const QString LineEnd = QString::fromLatin1(platform::TextLineEnd);

// Section and key names compare without regard to case: they are looked up by their folded form.
QString folded(const QString& name) { return name.toCaseFolded(); }

bool holdsLineBreak(const QString& value)
{
    return value.contains(QLatin1Char('\n')) || value.contains(QLatin1Char('\r'));
}

}  // namespace

TMemIniFile::TMemIniFile(const QString& FileName) : FFileName(FileName)
{
    std::string content;
    const platform::RegularFileRead read = platform::readRegularFile(toEngineText(FFileName), content);
    FNotRegular = read == platform::RegularFileRead::NotRegular;
    if (read != platform::RegularFileRead::Read)
        return;
    const QByteArray bytes = QByteArray::fromStdString(content);
    // A file from an older version or an editor may be in the system's 8-bit code page.
    QStringDecoder utf8(QStringConverter::Utf8);
    const QString text = utf8(bytes);
    parse(utf8.hasError() ? QString::fromLocal8Bit(bytes) : text);
}

void TMemIniFile::parse(const QString& text)
{
    IniSection* current = nullptr;
    QString all = text.startsWith(QChar(0xFEFF)) ? text.mid(1) : text;
    // CR LF, LF and a lone CR each end a line, as for the file's other readers; so no value read
    // holds a line break, as none written may, and one saved is read back unchanged.
    all.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    all.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const QList<QStringView> lines = QStringView(all).split(QLatin1Char('\n'));
    for (QStringView line : lines) {
        const QStringView trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char(';')))
            continue;
        if (trimmed.startsWith(QLatin1Char('['))) {
            QStringView name = trimmed.mid(1);
            const qsizetype close = name.indexOf(QLatin1Char(']'));
            if (close >= 0)
                name = name.left(close);
            current = &sectionFor(name.trimmed().toString());
            continue;
        }
        // Lines outside a section and lines without "=" are no keys; they are not kept.
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (current == nullptr || equals < 0)
            continue;
        const QString key = line.left(equals).trimmed().toString();
        if (key.isEmpty())
            continue;
        // A repeated key: the first one counts, as for every reader of the file.
        if (!current->keyIndex.contains(folded(key))) {
            current->keyIndex.insert(folded(key), current->entries.size());
            current->entries.push_back({key, line.mid(equals + 1).toString()});
        }
    }
}

const TMemIniFile::IniSection* TMemIniFile::findSection(const QString& name) const
{
    const auto found = FSectionIndex.constFind(folded(name));
    return found == FSectionIndex.cend() ? nullptr : &FSections[*found];
}

TMemIniFile::IniSection& TMemIniFile::sectionFor(const QString& name)
{
    const QString key = folded(name);
    if (const auto found = FSectionIndex.constFind(key); found != FSectionIndex.cend())
        return FSections[*found];
    FSectionIndex.insert(key, FSections.size());
    FSections.push_back({name, {}, {}});
    return FSections.back();
}

const QString* TMemIniFile::findValue(const QString& section, const QString& ident) const
{
    const IniSection* found = findSection(section);
    if (!found)
        return nullptr;
    const auto entry = found->keyIndex.constFind(folded(ident));
    return entry == found->keyIndex.cend() ? nullptr : &found->entries[*entry].value;
}

QString TMemIniFile::ReadString(const QString& Section, const QString& Ident, const QString& Default) const
{
    const QString* value = findValue(Section, Ident);
    return value ? *value : Default;
}

int TMemIniFile::ReadInteger(const QString& Section, const QString& Ident, int Default) const
{
    const QString* value = findValue(Section, Ident);
    if (!value)
        return Default;
    bool ok = false;
    const int number = value->trimmed().toInt(&ok);
    return ok ? number : Default;
}

bool TMemIniFile::ReadBool(const QString& Section, const QString& Ident, bool Default) const
{
    return ReadInteger(Section, Ident, Default ? 1 : 0) != 0;
}

void TMemIniFile::WriteString(const QString& Section, const QString& Ident, const QString& Value)
{
    const QString stored = holdsLineBreak(Value) ? QString() : Value;
    IniSection& section = sectionFor(Section);
    if (const auto found = section.keyIndex.constFind(folded(Ident)); found != section.keyIndex.cend()) {
        section.entries[*found].value = stored;
        return;
    }
    section.keyIndex.insert(folded(Ident), section.entries.size());
    section.entries.push_back({Ident, stored});
}

void TMemIniFile::WriteInteger(const QString& Section, const QString& Ident, int Value)
{
    WriteString(Section, Ident, QString::number(Value));
}

void TMemIniFile::WriteBool(const QString& Section, const QString& Ident, bool Value)
{
    WriteString(Section, Ident, Value ? QStringLiteral("1") : QStringLiteral("0"));
}

QString TMemIniFile::Text() const
{
    QString text;
    for (const IniSection& section : FSections) {
        if (!text.isEmpty())
            text += LineEnd;
        text += QLatin1Char('[') + section.name + QLatin1Char(']') + LineEnd;
        for (const Entry& entry : section.entries)
            text += entry.key + QLatin1Char('=') + entry.value + LineEnd;
    }
    return text;
}

bool TMemIniFile::UpdateFile() const
{
    // QSaveFile writes a temporary file beside the target, syncs it and renames it over the
    // target only in commit(). Unbuffered, so that a failed write (a full disk) shows here: a
    // write that fails while commit() flushes its buffer would not stop the rename.
    if (FNotRegular)  // the user's FIFO or device, not ours to replace
        return false;
    QSaveFile file(FFileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return false;
    const QByteArray bytes = Text().toUtf8();
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}
