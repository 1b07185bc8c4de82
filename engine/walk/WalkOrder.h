// The order of a folder walk as steps: a folder's entries are listed whole before its first
// subfolder is entered, subfolders are entered in listing order, links are never entered. A step
// is a part of one folder's listing (the last part says so) or folders that could not be opened.
// The walker reports the steps in this order; reading them is independent of reporting them, so
// that it may run ahead (WalkAhead).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/FileSystem.h"

struct WalkStep {
    enum class Kind { Entries, FoldersFailed };
    Kind kind = Kind::Entries;
    // Entries: the listed folder's path, ending in the separator, and a part of its listing.
    std::shared_ptr<const std::string> folder;
    platform::DirBatch entries;
    // Per entry: the walk reports it (hidden entries are left out unless asked for).
    std::vector<bool> reported;
    bool endsListing = false;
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
    void listSome(Frame& frame, WalkStep& step);
    void endListing(Frame& frame, WalkStep& step);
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
    // Of the folder being listed (always the top one): its path for its steps, and the part of
    // its listing read ahead, so that its last part is known to be the last.
    std::shared_ptr<const std::string> listingPath_;
    platform::DirBatch readAhead_;
    bool haveReadAhead_ = false;
};
