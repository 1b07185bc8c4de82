// The order of a folder walk as steps: a folder's entries are listed whole before its first
// subfolder is entered, subfolders are entered in listing order, links are never entered. A step
// is a part of one folder's listing (the last part says so) or folders that could not be opened.
// The walker reports the steps in this order; reading them is independent of reporting them, so
// that it may run ahead (WalkAhead).
#pragma once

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

class WalkOrder {
public:
    // `folder`: the start folder, without a trailing separator (a root keeps it).
    WalkOrder(std::string folder, bool recurse, bool doHidden);
    ~WalkOrder();
    WalkOrder(const WalkOrder&) = delete;
    WalkOrder& operator=(const WalkOrder&) = delete;

    // The next step into `step`, a new one; false when the walk is complete.
    bool advance(WalkStep& step);

private:
    struct Frame;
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
