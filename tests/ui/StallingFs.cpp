// A small FUSE file system whose one system call hangs until the test lets it go, as a stalled
// network share does. Usage: stalling_fs MOUNTPOINT [CALL] (runs in the foreground).
//
// Its root lists, in this order: files a0 … a9, each with a user.Zone.Identifier stream; the file
// "stall", with such a stream too; folders d0 … d39, each with a user.Note stream. One call on
// "stall" is asked and then not answered, chosen by CALL:
//   listing   (the default) the list of its attributes, so that a search hangs there;
//   reading   the value of its stream (not its size alone, which a search asks);
//   removing  the removal of its stream; streams of the other files can be removed.
// It prints "stalled" on standard output when the stall begins and answers it when a line
// "release" (or the end of input) comes on standard input; from then on nothing stalls.
#define FUSE_USE_VERSION 31

#include <fuse.h>

#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <mutex>
#include <set>
#include <string>
#include <sys/stat.h>
#include <thread>

namespace {

constexpr int HitsBefore = 10;
constexpr int FoldersAfter = 40;
const std::string zoneIdentifier = "[ZoneTransfer]\r\nZoneId=3\r\n";

enum class Stall { Listing, Reading, Removing };
Stall stall = Stall::Listing;

std::mutex gateMutex;
std::condition_variable gateOpened;
bool released = false;

// The objects whose stream has been removed.
std::mutex removedMutex;
std::set<std::string> removed;

bool streamRemoved(const char* path)
{
    const std::lock_guard lock(removedMutex);
    return removed.contains(path);
}

void waitForRelease()
{
    std::printf("stalled\n");
    std::fflush(stdout);
    std::unique_lock lock(gateMutex);
    gateOpened.wait(lock, [] { return released; });
}

void releaseOnInput()
{
    std::string line;
    while (std::getline(std::cin, line) && line != "release") {}
    const std::lock_guard lock(gateMutex);
    released = true;
    gateOpened.notify_all();
}

enum class Kind { None, Root, HitFile, StallFile, Folder };

// Which of the tree's objects `path` is ("/a3", "/stall", "/d17").
Kind kindOf(const char* path)
{
    if (std::strcmp(path, "/") == 0)
        return Kind::Root;
    if (std::strcmp(path, "/stall") == 0)
        return Kind::StallFile;
    int number = -1;
    char rest = 0;
    if (std::sscanf(path, "/a%d%c", &number, &rest) == 1 && number >= 0 && number < HitsBefore)
        return Kind::HitFile;
    if (std::sscanf(path, "/d%d%c", &number, &rest) == 1 && number >= 0 && number < FoldersAfter)
        return Kind::Folder;
    return Kind::None;
}

// The one stream of an object: its attribute name and value.
std::pair<std::string, std::string> streamOf(Kind kind, const char* path)
{
    if (streamRemoved(path))
        return {};
    if (kind == Kind::Folder)
        return {"user.Note", "note"};
    if (kind == Kind::HitFile || kind == Kind::StallFile)
        return {"user.Zone.Identifier", zoneIdentifier};
    return {};
}

int getAttributes(const char* path, struct stat* st, fuse_file_info*)
{
    std::memset(st, 0, sizeof *st);
    switch (kindOf(path)) {
        case Kind::Root:
        case Kind::Folder:
            st->st_mode = S_IFDIR | 0755;
            st->st_nlink = 2;
            return 0;
        case Kind::HitFile:
        case Kind::StallFile:
            st->st_mode = S_IFREG | 0644;
            st->st_nlink = 1;
            st->st_size = 1;
            return 0;
        case Kind::None:
            break;
    }
    return -ENOENT;
}

int readFolder(const char* path, void* buffer, fuse_fill_dir_t fill, off_t, fuse_file_info*,
               fuse_readdir_flags)
{
    const Kind kind = kindOf(path);
    if (kind != Kind::Root && kind != Kind::Folder)
        return -ENOTDIR;
    fill(buffer, ".", nullptr, 0, fuse_fill_dir_flags{});
    fill(buffer, "..", nullptr, 0, fuse_fill_dir_flags{});
    if (kind == Kind::Folder)
        return 0;
    for (int i = 0; i < HitsBefore; ++i)
        fill(buffer, ("a" + std::to_string(i)).c_str(), nullptr, 0, fuse_fill_dir_flags{});
    fill(buffer, "stall", nullptr, 0, fuse_fill_dir_flags{});
    for (int i = 0; i < FoldersAfter; ++i)
        fill(buffer, ("d" + std::to_string(i)).c_str(), nullptr, 0, fuse_fill_dir_flags{});
    return 0;
}

int listAttributes(const char* path, char* list, size_t size)
{
    const Kind kind = kindOf(path);
    if (kind == Kind::None)
        return -ENOENT;
    if (kind == Kind::StallFile && stall == Stall::Listing)
        waitForRelease();
    const std::string name = streamOf(kind, path).first;
    const size_t needed = name.empty() ? 0 : name.size() + 1;
    if (size == 0)
        return static_cast<int>(needed);
    if (size < needed)
        return -ERANGE;
    std::memcpy(list, name.c_str(), needed);
    return static_cast<int>(needed);
}

int getAttribute(const char* path, const char* name, char* value, size_t size)
{
    const Kind kind = kindOf(path);
    if (kind == Kind::None)
        return -ENOENT;
    const auto [streamName, streamValue] = streamOf(kind, path);
    if (streamName.empty() || streamName != name)
        return -ENODATA;  // also what the volume check wants to hear
    if (size == 0)
        return static_cast<int>(streamValue.size());
    if (kind == Kind::StallFile && stall == Stall::Reading)
        waitForRelease();
    if (size < streamValue.size())
        return -ERANGE;
    std::memcpy(value, streamValue.data(), streamValue.size());
    return static_cast<int>(streamValue.size());
}

int removeAttribute(const char* path, const char* name)
{
    const Kind kind = kindOf(path);
    if (kind == Kind::None)
        return -ENOENT;
    if (streamOf(kind, path).first != name)
        return -ENODATA;
    if (kind == Kind::StallFile && stall == Stall::Removing)
        waitForRelease();
    const std::lock_guard lock(removedMutex);
    removed.insert(path);
    return 0;
}

int openFile(const char* path, fuse_file_info*) { return kindOf(path) == Kind::None ? -ENOENT : 0; }

int readFile(const char*, char* buffer, size_t size, off_t offset, fuse_file_info*)
{
    if (offset > 0 || size == 0)
        return 0;
    buffer[0] = 'x';
    return 1;
}

}  // namespace

int main(int argc, char* argv[])
{
    const std::string call = argc == 3 ? argv[2] : "listing";
    if ((argc != 2 && argc != 3) || (call != "listing" && call != "reading" && call != "removing")) {
        std::fprintf(stderr, "usage: %s MOUNTPOINT [listing|reading|removing]\n", argv[0]);
        return 2;
    }
    stall = call == "reading" ? Stall::Reading : call == "removing" ? Stall::Removing : Stall::Listing;
    std::thread(releaseOnInput).detach();

    fuse_operations operations{};
    operations.getattr = getAttributes;
    operations.readdir = readFolder;
    operations.listxattr = listAttributes;
    operations.getxattr = getAttribute;
    operations.removexattr = removeAttribute;
    operations.open = openFile;
    operations.read = readFile;
    // In the foreground, many threads (a stalled call holds no other up); read-only unless
    // streams are to be removed.
    const std::string options = std::string(stall == Stall::Removing ? "rw" : "ro") + ",fsname=stalling_fs";
    char* arguments[] = {argv[0],
                         const_cast<char*>("-f"),
                         const_cast<char*>("-o"),
                         const_cast<char*>(options.c_str()),
                         argv[1],
                         nullptr};
    return fuse_main(5, arguments, &operations, nullptr);
}
