// A file system mounted on a folder of the test's own while the object lives: a small tmpfs (a
// volume of its own, with its own trash), or another folder bound there. Mounting needs root; the
// test skips with failureReason() when it cannot. The mounts are made in a mount namespace of the
// test thread's own, so that nothing stays mounted when a test dies midway.
#pragma once

#include <sched.h>
#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>

class ScratchMount {
public:
    // A tmpfs at the existing folder `at`, its top folder with `mode` (as tmpfs's option).
    static std::unique_ptr<ScratchMount> tmpfs(const std::string& at, const std::string& mode = "0755")
    {
        return make(at, [&] {
            return mount("qenads-test", at.c_str(), "tmpfs", 0, ("size=8m,mode=" + mode).c_str());
        });
    }
    // The folder `from` seen at the existing folder `at` too.
    static std::unique_ptr<ScratchMount> bind(const std::string& from, const std::string& at)
    {
        return make(at, [&] { return mount(from.c_str(), at.c_str(), nullptr, MS_BIND, nullptr); });
    }
    // Why the last mount failed, for the skip.
    static std::string failureReason() { return "cannot mount here (needs root): " + lastFailure(); }

    ~ScratchMount() { umount2(at_.c_str(), MNT_DETACH); }
    ScratchMount(const ScratchMount&) = delete;
    ScratchMount& operator=(const ScratchMount&) = delete;

private:
    explicit ScratchMount(std::string at) : at_(std::move(at)) {}

    template <class Mount>
    static std::unique_ptr<ScratchMount> make(const std::string& at, Mount mountIt)
    {
        static const std::string noNamespace = [] {
            const bool made =
                unshare(CLONE_NEWNS) == 0 && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
            return made ? std::string() : std::string(std::strerror(errno));
        }();
        lastFailure() = noNamespace;
        if (!noNamespace.empty())
            return nullptr;
        if (mountIt() != 0) {
            lastFailure() = std::strerror(errno);
            return nullptr;
        }
        return std::unique_ptr<ScratchMount>(new ScratchMount(at));
    }

    static std::string& lastFailure()
    {
        static std::string text;
        return text;
    }

    std::string at_;
};
