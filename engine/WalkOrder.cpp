#include "engine/WalkOrder.h"

namespace {

// Folders kept open at once by a walk. Deeper levels close the folders farthest up and reopen
// them, relative to the start folder, when the walk comes back to them with subfolders left.
// The steps read ahead (WalkAhead) may hold as many again.
constexpr size_t OpenFolderBudget = 32;

}  // namespace

// A folder being walked: open (unless closed for the budget) while its subfolders are walked, so
// they open relative to it.
struct WalkOrder::Frame {
    std::shared_ptr<platform::Directory> dir;
    std::string name;  // within the folder above
    size_t pathLength = 0;  // of its path, with the separator
    std::shared_ptr<const std::string> path;  // while it is being listed
    std::vector<std::string> subfolders;
    size_t next = 0;  // in subfolders
    bool listed = false;
};

WalkOrder::WalkOrder(std::string folder, bool recurse, bool doHidden)
    : start_(std::move(folder)), recurse_(recurse), doHidden_(doHidden)
{}

WalkOrder::~WalkOrder() = default;

bool WalkOrder::advance(WalkStep& step)
{
    if (!started_) {
        started_ = true;
        std::shared_ptr<platform::Directory> root = platform::Directory::open(start_);
        if (!root) {
            failed(step, {start_});
            return true;
        }
        path_ = start_;
        if (path_.back() != platform::PathSeparator)
            path_ += platform::PathSeparator;
        frames_.push_back(Frame{std::move(root), {}, path_.size(), {}, {}, 0, false});
    }
    while (!frames_.empty()) {
        Frame& top = frames_.back();
        if (!top.listed) {
            listSome(top, step);
            return true;
        }
        if (top.next >= top.subfolders.size()) {
            frames_.pop_back();
            if (!frames_.empty())
                path_.resize(frames_.back().pathLength);
            continue;
        }
        if (!top.dir && !reopenTop()) {
            std::vector<std::string> lost;
            for (size_t i = top.next; i < top.subfolders.size(); ++i)
                lost.push_back(path_ + top.subfolders[i]);
            frames_.pop_back();
            if (!frames_.empty())
                path_.resize(frames_.back().pathLength);
            failed(step, std::move(lost));
            return true;
        }
        std::string name = std::move(top.subfolders[top.next++]);
        std::shared_ptr<platform::Directory> child = top.dir->openChild(name);
        if (!child) {
            failed(step, {path_ + name});
            return true;
        }
        path_ += name;
        path_ += platform::PathSeparator;
        frames_.push_back(Frame{std::move(child), std::move(name), path_.size(), {}, {}, 0, false});
        if (frames_.size() > OpenFolderBudget)
            frames_[frames_.size() - OpenFolderBudget].dir.reset();
    }
    return false;
}

// The next part of the top folder's listing, or the end of it.
void WalkOrder::listSome(Frame& frame, WalkStep& step)
{
    if (!frame.path)
        frame.path = std::make_shared<const std::string>(path_);
    step.folder = frame.path;
    if (!platform::Directory::nextBatch(frame.dir, step.entries)) {
        step.kind = WalkStep::Kind::ListingEnd;
        frame.listed = true;
        frame.path.reset();
        return;
    }
    step.kind = WalkStep::Kind::Entries;
    step.reported.resize(step.entries.size());
    for (size_t i = 0; i < step.entries.size(); ++i) {
        const platform::DirEntry& entry = step.entries[i];
        step.reported[i] = doHidden_ || !entry.isHidden();
        if (step.reported[i] && recurse_ && entry.isDirectory() && !entry.isDotOrDotDot())
            frame.subfolders.emplace_back(entry.name());
    }
}

// Opens the top folder again, closed for the budget, relative to the nearest folder above it
// that is still open (the start folder never closes).
bool WalkOrder::reopenTop()
{
    size_t open = frames_.size() - 1;
    while (!frames_[open].dir)
        --open;
    std::shared_ptr<platform::Directory> dir;  // only the folder just opened stays open
    for (size_t i = open + 1; i < frames_.size(); ++i) {
        dir = (dir ? *dir : *frames_[open].dir).openChild(frames_[i].name);
        if (!dir)
            return false;
    }
    frames_.back().dir = std::move(dir);
    return true;
}

void WalkOrder::failed(WalkStep& step, std::vector<std::string> folders)
{
    step.kind = WalkStep::Kind::FoldersFailed;
    step.failedFolders = std::move(folders);
}
