// File-system calls of this thread as the user "nobody" while the object lives, when the tests run
// as root: root may read and delete anything, so an unreadable folder or a file that cannot be
// deleted needs a user to whom the permission bits apply. Run as any other user it does nothing.
// (Linux: the file-system user id is per thread, and root's file capabilities are dropped with it.)
#pragma once

#include <pwd.h>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

class Unprivileged {
public:
    Unprivileged()
    {
        if (geteuid() != 0)
            return;
        const passwd* nobody = getpwnam("nobody");
        previous_ = setfsuid(nobody ? nobody->pw_uid : 65534);
        active_ = true;
    }
    ~Unprivileged()
    {
        if (active_)
            setfsuid(static_cast<uid_t>(previous_));
    }
    // Whether that user can reach `folder` (a temporary folder may lie in a home closed to others).
    static bool reaches(const std::string& folder)
    {
        const Unprivileged as;
        struct stat st {};
        return stat((folder + "/.").c_str(), &st) == 0;
    }
    Unprivileged(const Unprivileged&) = delete;
    Unprivileged& operator=(const Unprivileged&) = delete;

private:
    int previous_ = 0;
    bool active_ = false;
};
