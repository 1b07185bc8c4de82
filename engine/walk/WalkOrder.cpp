#include "engine/walk/WalkOrder.h"

#include <algorithm>
#include <string_view>
#include <utility>

namespace {

// The step's entries by name, byte by byte (for UTF-8 the order of the characters' code points);
// `names` is a buffer of the caller's.
void orderByName(WalkStep& step, std::vector<std::string_view>& names)
{
    const size_t count = step.entries.size();
    names.resize(count);
    step.order.resize(count);
    for (size_t i = 0; i < count; ++i) {
        names[i] = step.entries[i].name();
        step.order[i] = static_cast<uint32_t>(i);
    }
    std::sort(step.order.begin(), step.order.end(),
              [&](uint32_t a, uint32_t b) { return names[a] < names[b]; });
}

// Folders kept open at once by a walk. Deeper levels close the folders farthest up and reopen
// them, relative to the start folder, when the walk comes back to them with subfolders left.
// The steps read ahead (WalkAhead) may hold as many again.
constexpr size_t OpenFolderBudget = 32;

}  // namespace

// A folder being walked: open (unless closed for the budget) while its subfolders are walked, so
// they open relative to it. Its name is the folder above's subfolders[next - 1].
struct WalkOrder::Frame {
    std::shared_ptr<platform::Directory> dir;
    size_t pathLength = 0;  // of its path, with the separator
    std::vector<std::string> subfolders;
    size_t next = 0;  // in subfolders
    size_t named = 0;  // subfolders named by upcoming()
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
            step.kind = WalkStep::Kind::FoldersFailed;
            step.failedFolders = {start_};
            return true;
        }
        path_ = start_;
        if (path_.back() != platform::PathSeparator)
            path_ += platform::PathSeparator;
        frames_.push_back(Frame{std::move(root), path_.size(), {}, 0, 0, false});
    }
    while (!frames_.empty()) {
        Frame& top = frames_.back();
        if (!top.listed) {
            list(top, step);
            return true;
        }
        if (top.next >= top.subfolders.size()) {
            popFrame();
            continue;
        }
        if (!top.dir && !reopenTop()) {
            step.kind = WalkStep::Kind::FoldersFailed;
            for (size_t i = top.next; i < top.subfolders.size(); ++i)
                step.failedFolders.push_back(path_ + top.subfolders[i]);
            popFrame();
            return true;
        }
        const bool named = top.next < top.named;
        const std::string& name = top.subfolders[top.next++];
        std::shared_ptr<platform::Directory> child = openChild(top, name, named);
        if (!child) {
            step.kind = WalkStep::Kind::FoldersFailed;
            step.failedFolders = {path_ + name};
            return true;
        }
        path_ += name;
        path_ += platform::PathSeparator;
        frames_.push_back(Frame{std::move(child), path_.size(), {}, 0, 0, false});
        if (frames_.size() > OpenFolderBudget)
            frames_[frames_.size() - OpenFolderBudget].dir.reset();
    }
    return false;
}

// A subfolder of `frame`, read ahead by another thread if it was, else opened here. Only folders
// upcoming() named can have been.
std::shared_ptr<platform::Directory> WalkOrder::openChild(Frame& frame, const std::string& name, bool named)
{
    if (named && TakeReadAhead) {
        FolderReadAhead readAhead;
        std::swap(readAhead.first, readAhead_);  // a buffer for the next one read ahead
        const bool taken = TakeReadAhead(path_ + name, readAhead);
        std::swap(readAhead.first, readAhead_);
        if (taken && readAhead.dir) {
            haveReadAhead_ = readAhead.haveFirst;
            return std::move(readAhead.dir);
        }
    }
    return frame.dir->openChild(name);
}

void WalkOrder::upcoming(size_t count, std::vector<UpcomingFolder>& out)
{
    out.clear();
    size_t seen = 0;
    for (size_t f = frames_.size(); f-- > 0 && seen < count;) {
        Frame& frame = frames_[f];
        const std::string_view path = std::string_view(path_).substr(0, frame.pathLength);
        size_t i = frame.next;
        for (; i < frame.subfolders.size() && seen < count; ++i, ++seen) {
            if (seen == 0 || i < frame.named || !frame.dir)
                continue;
            out.push_back({frame.dir, frame.subfolders[i], std::string(path) + frame.subfolders[i]});
        }
        frame.named = std::max(frame.named, i);
    }
}

// The top folder's listing, read whole and put in order: the whole of it is needed for its first
// entry. Memory grows with the folder, not the tree.
void WalkOrder::list(Frame& frame, WalkStep& step)
{
    step.kind = WalkStep::Kind::Entries;
    step.folder = std::make_shared<const std::string>(path_);
    bool any = haveReadAhead_;
    if (haveReadAhead_) {
        std::swap(step.entries, readAhead_);
        haveReadAhead_ = false;
    } else {
        any = platform::Directory::nextBatch(frame.dir, step.entries);
    }
    if (any)
        while (platform::Directory::appendBatch(frame.dir, step.entries)) {}
    orderByName(step, names_);
    step.reported.resize(step.entries.size());
    for (const uint32_t i : step.order) {
        const platform::DirEntry& entry = step.entries[i];
        step.reported[i] = doHidden_ || !entry.isHidden();
        if (step.reported[i] && recurse_ && entry.isDirectory() && !entry.isDotOrDotDot())
            frame.subfolders.emplace_back(entry.name());
    }
    frame.listed = true;
}

void WalkOrder::popFrame()
{
    frames_.pop_back();
    if (!frames_.empty())
        path_.resize(frames_.back().pathLength);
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
        const Frame& above = frames_[i - 1];
        dir = (dir ? *dir : *frames_[open].dir).openChild(above.subfolders[above.next - 1]);
        if (!dir)
            return false;
    }
    frames_.back().dir = std::move(dir);
    return true;
}
