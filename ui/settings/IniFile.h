// The settings file as one in-memory INI document: read whole at opening, changed in memory,
// written whole by UpdateFile. Sections and keys keep their file order; keys and sections the
// program does not know stay in the file. Blank lines and ";" comment lines are not kept.
#pragma once

#include <QHash>
#include <QString>
#include <vector>

class TMemIniFile {
public:
    // Reads FileName: UTF-8, or the system's 8-bit code page when it is no valid UTF-8. A missing
    // or unreadable file reads as empty, and so does anything but a regular file (a FIFO, a
    // device), which is never waited on. Reading and writing take time in step with the file's size.
    explicit TMemIniFile(const QString& FileName);

    const QString& FileName() const { return FFileName; }
    // Something other than a regular file has the file's name: it is neither read nor replaced.
    bool NotRegularFile() const { return FNotRegular; }

    // Section and key names are compared without regard to case.
    QString ReadString(const QString& Section, const QString& Ident, const QString& Default) const;
    // Default when the key is missing or its value is no integer.
    int ReadInteger(const QString& Section, const QString& Ident, int Default) const;
    // Any integer other than 0 is true; Default when the key is missing or no integer.
    bool ReadBool(const QString& Section, const QString& Ident, bool Default) const;

    // An existing key is changed in place; a new key goes to the end of its section, a new
    // section to the end of the file. A value cannot span lines: one holding a line break is
    // stored as empty text, so it can never add lines of its own to the file.
    void WriteString(const QString& Section, const QString& Ident, const QString& Value);
    void WriteInteger(const QString& Section, const QString& Ident, int Value);
    void WriteBool(const QString& Section, const QString& Ident, bool Value);  // "1" / "0"

    // Writes the whole document to FileName. The old file is replaced only by a completely
    // written and flushed new one, so a crash or a full disk leaves the old file as it was.
    // False when the file could not be written, or is no regular file.
    bool UpdateFile() const;

    // The document as UpdateFile writes it.
    QString Text() const;

private:
    struct Entry {
        QString key;
        QString value;
    };
    struct IniSection {
        QString name;
        std::vector<Entry> entries;
        QHash<QString, size_t> keyIndex;  // folded key -> place in entries
    };

    void parse(const QString& text);
    const IniSection* findSection(const QString& name) const;
    IniSection& sectionFor(const QString& name);
    const QString* findValue(const QString& section, const QString& ident) const;

    QString FFileName;
    bool FNotRegular = false;
    std::vector<IniSection> FSections;
    QHash<QString, size_t> FSectionIndex;  // folded name -> place in FSections
};
