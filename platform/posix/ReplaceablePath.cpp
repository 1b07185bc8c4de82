/*
 * Finds the innermost file or folder along a path that a user other than the effective user or
 * root could change. replaceablePart makes the path absolute, splits it with componentsOf and
 * walks the names from the root, one openat at a time that follows no link. It judges each object
 * reached and splices each link's target into the names still pending. The deepest object judged
 * replaceable is returned; when none is, the result is root's judgment, whose path is empty. Any
 * failed open, stat or link read ends the walk with a CannotTell part that carries the path and
 * the strerror text.
 */
#include "platform/ReplaceablePath.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <vector>

#include "platform/posix/Fd.h"
#include "platform/posix/ParentFolder.h"

namespace platform {

namespace {

using posix::Fd;

// As many links as the kernel follows in one path.
constexpr int MaxLinks = 40;

// Empty names are dropped and "." and ".." are kept for the walk, so "/a//b/" gives {"a", "b"}.
// Looping while start <= size takes a last name with no slash after it, because find then returns
// npos and the min turns it into size.
std::deque<std::string> componentsOf(const std::string& path)
{
    std::deque<std::string> components;
    size_t start = 0;
    while (start <= path.size()) {
        const size_t slash = std::min(path.find('/', start), path.size());
        if (slash > start)
            components.emplace_back(path, start, slash - start);
        start = slash + 1;
    }
    return components;
}

// Avoids a doubled slash at the root: ("/", "etc") gives "/etc" and ("/etc", "x") gives "/etc/x".
std::string joined(const std::string& folder, const std::string& name)
{
    return folder == "/" ? "/" + name : folder + "/" + name;
}

std::string userName(uid_t uid)
{
    // When the lookup fails, including when an entry does not fit this 16 KiB buffer, the uid's
    // number is used as the name.
    std::vector<char> buffer(16 * 1024);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr)
        return found->pw_name;
    return std::to_string(uid);
}

// Who besides this user and root could change the file or folder itself.
ReplaceablePart judged(const struct stat& st, const std::string& path)
{
    ReplaceablePart part;
    // Ownership is checked first, so a file owned by another user reports OwnedByOther even when
    // its group or other write bits are also set.
    if (st.st_uid != geteuid() && st.st_uid != 0) {
        part.reason = ReplaceablePart::Reason::OwnedByOther;
        part.owner = userName(st.st_uid);
    } else if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        part.reason = ReplaceablePart::Reason::WritableByOthers;
    }
    // The path is set only for a replaceable object, so an empty path means "nothing to report";
    // the walk relies on this.
    if (part.reason != ReplaceablePart::Reason::None)
        part.path = path;
    return part;
}

ReplaceablePart cannotTell(const std::string& path, int error)
{
    ReplaceablePart part;
    part.reason = ReplaceablePart::Reason::CannotTell;
    part.path = path;
    part.error = std::strerror(error);
    return part;
}

std::string linkTarget(int link)
{
    std::vector<char> buffer(4096);
    for (;;) {
        // An empty name with the O_PATH handle reads the link the handle itself holds. A result
        // that fills the buffer may be cut short, so the buffer doubles and the read is retried.
        const ssize_t n = readlinkat(link, "", buffer.data(), buffer.size());
        if (n < 0)
            return {};
        if (static_cast<size_t>(n) < buffer.size())
            return std::string(buffer.data(), static_cast<size_t>(n));
        buffer.resize(buffer.size() * 2);
    }
}

}  // namespace

ReplaceablePart replaceablePart(const std::string& path)
{
    std::string start = path;
    if (start.empty() || start[0] != '/') {
        std::vector<char> cwd(4096);
        // getcwd fails with ERANGE when the buffer is too small; any other error ends with
        // CannotTell.
        while (getcwd(cwd.data(), cwd.size()) == nullptr) {
            if (errno != ERANGE)
                return cannotTell(".", errno);
            cwd.resize(cwd.size() * 2);
        }
        // For example, cwd "/home/u" and "a/b" give "/home/u/a/b"; an empty path gives "/home/u/",
        // which is the working folder itself.
        start = std::string(cwd.data()) + "/" + start;
    }

    // Walked one name at a time from the root, through handles that follow no link on their own:
    // every folder passed is judged, and a link's target is walked the same way.
    std::deque<std::string> pending = componentsOf(start);
    std::string folderPath = "/";
    Fd folder(open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
    struct stat st {};
    if (!folder.valid() || fstat(folder.get(), &st) != 0)
        return cannotTell("/", errno);
    // Root is judged first, so a root that others can write is still reported when nothing deeper
    // is.
    ReplaceablePart innermost = judged(st, "/");
    // Counts every link followed during the whole walk, not per link chain.
    int links = 0;
    while (!pending.empty()) {
        const std::string name = pending.front();
        pending.pop_front();
        if (name == ".")
            continue;
        if (name == "..") {
            // The folder's path has no links in it: its parent is the parent of the name.
            folderPath = posix::parentFolderOf(folderPath);
            folder = Fd(open(folderPath.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
            if (!folder.valid())
                return cannotTell(folderPath, errno);
            continue;
        }
        const std::string childPath = joined(folderPath, name);
        // O_NOFOLLOW together with O_PATH opens a link itself instead of failing, so S_ISLNK below
        // can see it.
        Fd child(openat(folder.get(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        if (!child.valid() || fstat(child.get(), &st) != 0)
            return cannotTell(childPath, errno);
        if (S_ISLNK(st.st_mode)) {
            // The link itself lies in a folder already judged; what counts is where it leads.
            const std::string target = linkTarget(child.get());
            if (target.empty() || ++links > MaxLinks)
                return cannotTell(childPath, target.empty() ? errno : ELOOP);
            std::deque<std::string> followed = componentsOf(target);
            // The target's names go in front of the remaining ones: link "b" pointing to "c/d",
            // with {"e"} pending, gives {"c", "d", "e"}. These are resolved from the link's folder
            // unless the target is absolute.
            pending.insert(pending.begin(), followed.begin(), followed.end());
            if (target[0] == '/') {
                folderPath = "/";
                folder = Fd(open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
            }
            continue;
        }
        // A later replaceable object overrides an earlier one, so the innermost is reported.
        if (ReplaceablePart part = judged(st, childPath); !part.path.empty())
            innermost = part;
        if (S_ISDIR(st.st_mode)) {
            folder = std::move(child);
            folderPath = childPath;
        } else if (!pending.empty()) {
            return cannotTell(childPath, ENOTDIR);
        }
    }
    return innermost;
}

}  // namespace platform
