// stalling_fs (StallingFs.cpp) mounted on a temporary folder for a test of the window while one
// system call hangs, as on a stalled network share.
#pragma once

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/statfs.h>
#include <unistd.h>

// stalling_fs mounted on a temporary folder while the object lives.
class StalledVolume {
public:
    // `call` is the call of stalling_fs that hangs: "listing", "reading" or "removing".
    explicit StalledVolume(const QString& call = QStringLiteral("listing"))
    {
#ifdef QEN_STALLING_FS
        const QString program = QStringLiteral(QEN_STALLING_FS);
#else
        const QString program;
#endif
        if (program.isEmpty()) {
            whyNot_ = QStringLiteral("built without libfuse3 (Debian package libfuse3-dev)");
            return;
        }
        const int fuse = open("/dev/fuse", O_RDWR | O_CLOEXEC);
        if (fuse < 0) {
            whyNot_ =
                QStringLiteral("/dev/fuse cannot be opened: ") + QString::fromLocal8Bit(strerror(errno));
            return;
        }
        close(fuse);
        fs_.setProcessChannelMode(QProcess::SeparateChannels);
        fs_.start(program, {root(), call});
        const bool mounted =
            QTest::qWaitFor([&] { return isFuse() || fs_.state() == QProcess::NotRunning; }, 10000);
        if (!mounted || !isFuse())
            whyNot_ = QStringLiteral("stalling_fs cannot mount: ")
                      + QString::fromLocal8Bit(fs_.readAllStandardError());
    }
    ~StalledVolume()
    {
        release();
        fs_.terminate();  // unmounts
        if (!fs_.waitForFinished(10000))
            fs_.kill();
    }
    StalledVolume(const StalledVolume&) = delete;
    StalledVolume& operator=(const StalledVolume&) = delete;

    QString whyNot() const { return whyNot_; }
    QString root() const { return folder_.path(); }
    // Whether a scan hangs in the stalled call now.
    bool stalled()
    {
        output_ += fs_.readAllStandardOutput();
        return output_.contains("stalled");
    }
    void release() { fs_.write("release\n"); }

private:
    bool isFuse() const
    {
        struct statfs volume {};
        return statfs(QFile::encodeName(folder_.path()).constData(), &volume) == 0
               && volume.f_type == 0x65735546;  // FUSE_SUPER_MAGIC
    }

    QTemporaryDir folder_;
    QProcess fs_;
    QByteArray output_;
    QString whyNot_;
};
