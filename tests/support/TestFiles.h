// Files and named streams for the window's tests, written and read through Qt's paths.
#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtTest>

#include <sys/xattr.h>

// Writes `content` to `path`, making the folders above it.
inline void writeFile(const QString& path, const QByteArray& content)
{
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(content), content.size());
}

// The file's bytes; a marker no test writes when it cannot be read, so that a missing file never
// compares equal to an empty one.
inline QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// Sets the `user.` attribute that stands for a named stream; false where the file system has none.
inline bool trySetStream(const QString& path, const char* name, const QByteArray& value)
{
    return setxattr(QFile::encodeName(path).constData(), name, value.constData(),
                    static_cast<size_t>(value.size()), 0)
           == 0;
}

// The same where the test cannot go on without it.
inline void setStream(const QString& path, const char* name, const QByteArray& value)
{
    QVERIFY2(trySetStream(path, name, value), qPrintable(path));
}
