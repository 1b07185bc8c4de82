// The order of a folder walk as steps: a folder's entries are listed whole and reported in the
// order of their names (byte by byte) before its first subfolder is entered, subfolders are
// entered in that order, links are never entered. The order is thus the same on every file
// system, where Linux ones list a folder in the order of their hashes. A step is one folder's
// listing or folders that could not be opened. The walker reports the steps in this order;
// reading them is independent of reporting them, so that it may run ahead (WalkAhead).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/FileSystem.h"

struct WalkStep {
    enum class Kind { Entries, FoldersFailed };
    Kind kind = Kind::Entries;
    // Entries: the listed folder's path, ending in the separator, and its listing, in the file
    // system's order: looking the entries up in that order is what the kernel's caches are quickest
    // at (up to twice as quick as in the order of the names).
    std::shared_ptr<const std::string> folder;
    platform::DirBatch entries;
    // The indexes of the entries in the order they are reported: by name.
    std::vector<uint32_t> order;
    // Per entry: the walk reports it (hidden entries are left out unless asked for).
    std::vector<bool> reported;
    // FoldersFailed: the paths of folders that could not be opened.
    std::vector<std::string> failedFolders;
};

// A folder the walk will enter later, which another thread may open and start to read before:
// on a cold cache reading folders one after another leaves the disk idle most of the time.
struct UpcomingFolder {
    std::shared_ptr<platform::Directory> parent;
    std::string name;
    std::string path;  // without a trailing separator
};

// Such a folder read ahead: open, and the first part of its listing.
struct FolderReadAhead {
    std::shared_ptr<platform::Directory> dir;
    platform::DirBatch first;
    bool haveFirst = false;
};

class WalkOrder {
public:
    // `folder`: the start folder, without a trailing separator (a root keeps it).
    WalkOrder(std::string folder, bool recurse, bool doHidden);
    ~WalkOrder();
    WalkOrder(const WalkOrder&) = delete;
    WalkOrder& operator=(const WalkOrder&) = delete;

    // The next step into `step`, a new one; false when the walk is complete.
    bool advance(WalkStep& step);

    // Folders the walk will enter later and has not named before: of the next `count` it will
    // enter, nearest first, all but the very next one (which it enters too soon for reading ahead
    // to win anything).
    void upcoming(size_t count, std::vector<UpcomingFolder>& out);
    // Where the walk asks for a folder read ahead before it opens the folder itself: true and
    // the folder when it was; `folder.first` comes with an empty batch to keep for another.
    std::function<bool(const std::string& path, FolderReadAhead& folder)> TakeReadAhead;

private:
    struct Frame;
    std::shared_ptr<platform::Directory> openChild(Frame& frame, const std::string& name, bool named);
    void list(Frame& frame, WalkStep& step);
    void popFrame();
    bool reopenTop();

    std::string start_;
    bool recurse_;
    bool doHidden_;
    bool started_ = false;
    std::vector<Frame> frames_;
    // The path of the folder on top of frames_, ending in the separator: one buffer for the whole
    // walk, so that a deep tree costs its depth in memory, not its depth times its path length.
    std::string path_;
    // The first part of the listing of the folder entered last, when another thread read it;
    // otherwise a spare buffer for that thread's next one.
    platform::DirBatch readAhead_;
    bool haveReadAhead_ = false;
    std::vector<std::string_view> names_;  // of the listing being put in order
};
