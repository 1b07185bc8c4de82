// The settings file reader on any bytes. What it reads must survive being written and read again
// unchanged (a program that saves its settings must not drift them on every start), and a value
// the program writes must read back as written, or empty when it held a line break.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

#include <QString>

#include "ui/settings/IniFile.h"

namespace {

// One in-memory file for all runs, reached by a path like any settings file.
class MemoryFile {
public:
    MemoryFile() : fd_(memfd_create("settings.ini", 0)), path_(QStringLiteral("/proc/self/fd/%1").arg(fd_)) {}
    const QString& write(const void* data, size_t size)
    {
        if (ftruncate(fd_, 0) != 0 || pwrite(fd_, data, size, 0) != static_cast<ssize_t>(size))
            abort();
        return path_;
    }

private:
    int fd_;
    QString path_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static MemoryFile file;
    TMemIniFile first(file.write(data, size));
    const QString text = first.Text();
    const QByteArray bytes = text.toUtf8();
    const TMemIniFile second(file.write(bytes.constData(), static_cast<size_t>(bytes.size())));
    if (second.Text() != text)
        abort();

    // The input as a value the program writes.
    const QString value =
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    first.WriteString(QStringLiteral("Form1"), QStringLiteral("Path"), value);
    const QByteArray written = first.Text().toUtf8();
    const TMemIniFile third(file.write(written.constData(), static_cast<size_t>(written.size())));
    const bool lineBreak = value.contains(QLatin1Char('\n')) || value.contains(QLatin1Char('\r'));
    if (third.ReadString(QStringLiteral("Form1"), QStringLiteral("Path"), QStringLiteral("?"))
        != (lineBreak ? QString() : value))
        abort();
    return 0;
}
