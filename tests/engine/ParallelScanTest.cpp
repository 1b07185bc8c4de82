// A scan gives the same store, in the same order, with the same counters and the same events,
// whatever number of threads queries the entries; cancelling keeps what one thread would have
// kept at the same point. The thread sanitizer runs these tests too (scripts/test.sh).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <random>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "engine/mfsADS.h"
#include "engine/walk/myFF.h"
#include "platform/posix/RelativeXattr.h"
#include "support/SambaValues.h"
#include "support/TempTree.h"

namespace {

constexpr unsigned ThreadCounts[] = {1, 2, 8};

// Everything a scan leaves, as text: the entries in store order with every field, then the counters.
struct ScanResult {
    std::vector<std::string> entries;
    std::string counters;
    int folderReports = 0;  // OnFound calls
    bool operator==(const ScanResult&) const = default;
};

std::ostream& operator<<(std::ostream& out, const ScanResult& r)
{
    out << r.counters << ", " << r.folderReports << " folder reports, " << r.entries.size() << " entries";
    for (size_t i = 0; i < r.entries.size() && i < 5; ++i)
        out << "\n  " << r.entries[i];
    return out;
}

std::string describe(const TFileObject& e)
{
    std::ostringstream out;
    out << e.FileName << " | " << e.Date << ' ' << e.DateText.view() << " | " << e.Size << " | "
        << e.Attributes << " | " << e.IsFolder << e.ImageIndex;
    for (const TStreamRecord& s : e.Streams)
        out << " | " << s.RawName << ' ' << s.PlatformName << ' ' << s.Name << ' ' << s.Size << ' '
            << s.StreamId << ' ' << s.TypeName;
    return out.str();
}

ScanResult describe(const Tmfs& store, int folderReports)
{
    ScanResult r;
    for (int i = 0; i < store.Count(); ++i)
        r.entries.push_back(describe(store[i]));
    r.counters = "files " + std::to_string(store.FileCount) + ", folders " + std::to_string(store.FolderCount)
                 + ", failed " + std::to_string(store.FailedFolders) + ", size "
                 + std::to_string(store.TotalSize);
    r.folderReports = folderReports;
    return r;
}

// Cancels at the `cancelAt`-th folder report (0: never).
ScanResult scanWith(unsigned threads, const std::string& folder, myFFRecr criteria = {}, int cancelAt = 0)
{
    Tmfs store;
    int reports = 0;
    const std::thread::id scanning = std::this_thread::get_id();
    store.OnFound = [&](Tmfs& sender, const std::string&, const platform::DirEntry&) {
        EXPECT_EQ(std::this_thread::get_id(), scanning) << "reports reach the scanning thread";
        if (++reports == cancelAt)
            sender.Cancel = true;
    };
    std::vector<std::string> folders{folder};
    criteria.Folders = &folders;
    criteria.Threads = threads;
    store.Scan(criteria);
    return describe(store, reports);
}

// The same scan with each number of threads, compared with one thread's.
void expectSameWithAnyThreads(const std::string& folder, const myFFRecr& criteria = {}, int cancelAt = 0)
{
    const ScanResult one = scanWith(1, folder, criteria, cancelAt);
    for (unsigned threads : ThreadCounts)
        EXPECT_EQ(scanWith(threads, folder, criteria, cancelAt), one) << threads << " threads";
}

void streams(const std::string& path, int count, std::mt19937& random)
{
    for (int s = 0; s < count; ++s)
        TempTree::attribute(path, "user.s" + std::to_string(s), std::string(random() % 200, 'v'));
}

// Folders of several sizes (one needs several reads of its listing), hits among files and folders
// at every level, hidden entries, links, a pipe, Samba's spelling of streams.
void buildMixedTree(const TempTree& tree)
{
    std::mt19937 random(7);
    for (int d = 0; d < 12; ++d) {
        const std::string dir = "d" + std::to_string(d);
        tree.folder(dir + "/inner/empty");
        if (d % 3 == 0)
            streams(tree.path(dir), 1, random);
        for (int f = 0; f < 40 + d * 15; ++f) {
            const std::string file = tree.file(dir + "/f" + std::to_string(f), std::string(f, 'x'));
            if (random() % 9 == 0)
                streams(file, 1 + static_cast<int>(random() % 3), random);
        }
        for (int f = 0; f < 5; ++f)
            streams(tree.file(dir + "/inner/g" + std::to_string(f)), 1, random);
    }
    for (int f = 0; f < 6000; ++f) {  // longer names, so that its listing takes several reads
        const std::string file = tree.file("big/a-file-with-a-longer-name-" + std::to_string(f));
        if (f % 97 == 0)
            streams(file, 2, random);
    }
    streams(tree.file(".hidden/inside"), 1, random);
    streams(tree.folder(".hidden"), 1, random);
    streams(tree.file("d1/.dotfile", "abc"), 1, random);
    TempTree::attribute(tree.file("d2/samba"), samba::streamAttribute("Zone.Identifier"),
                        samba::streamValue("z"));
    ASSERT_EQ(symlink(tree.path("d3").c_str(), tree.path("d4/link-to-folder").c_str()), 0);
    ASSERT_EQ(symlink("f1", tree.path("d5/link-to-file").c_str()), 0);
    ASSERT_EQ(mkfifo(tree.path("d6/pipe").c_str(), 0644), 0);
}

// Whether the hit `a` comes before `b` in a walk: a folder's entries in the order of their names,
// byte by byte, and all of them before the entries of its subfolders.
bool walkedBefore(std::string a, std::string b)
{
    for (std::string* path : {&a, &b})
        if (path->size() > 1 && path->back() == '/')
            path->pop_back();  // a folder's hit is an entry of the folder above
    const size_t differ =
        static_cast<size_t>(std::mismatch(a.begin(), a.end(), b.begin(), b.end()).first - a.begin());
    if (differ == a.size() && differ == b.size())
        return false;
    const size_t start = differ == 0 ? 0 : a.rfind('/', differ - 1) + 1;
    const std::string_view restA = std::string_view(a).substr(start),
                           restB = std::string_view(b).substr(start);
    const bool deeperA = restA.find('/') != std::string_view::npos;
    const bool deeperB = restB.find('/') != std::string_view::npos;
    if (deeperA != deeperB)
        return deeperB;
    return restA.substr(0, restA.find('/')) < restB.substr(0, restB.find('/'));
}

}  // namespace

TEST(ParallelScan, SameStoreCountersAndReportsWithAnyNumberOfThreads)
{
    TempTree tree;
    buildMixedTree(tree);
    struct Case {
        const char* what;
        myFFRecr criteria;
    };
    std::vector<Case> cases(5);
    cases[0].what = "everything";
    cases[1].what = "no hidden entries";
    cases[1].criteria.DoHidden = false;
    cases[2].what = "no subfolders";
    cases[2].criteria.RecurseDirs = false;
    cases[3].what = "masks and sizes";
    cases[3].criteria.Masks = "f1*;a-file*";
    cases[3].criteria.ExcludeMasks = "*5";
    cases[3].criteria.SizeMax = 30;
    cases[4].what = "content";
    cases[4].criteria.FindString = "xxxxxxxxxx";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        expectSameWithAnyThreads(tree.root(), c.criteria);
    }
    const ScanResult all = scanWith(8, tree.root());
    EXPECT_GT(all.entries.size(), 100u);
    EXPECT_NE(all.counters.find("failed 0"), std::string::npos) << all.counters;
    std::vector<std::string> paths;
    for (const std::string& entry : all.entries)
        paths.push_back(entry.substr(0, entry.find(" | ")));
    const auto unordered = std::is_sorted_until(paths.begin(), paths.end(), walkedBefore);
    EXPECT_EQ(unordered, paths.end()) << "out of order: " << *(unordered - 1) << " before " << *unordered;
}

// Built relative to each level: the full path is too long for mkdir. Hits and side folders wide
// enough to wake the other threads lie along the chain.
namespace {

// A check that waits, as on a cold disk or a file server, and names what it checked and where.
struct NamedCheck final : TCheckedEntry {
    std::string name;
};

class WaitingCheck final : public TEntryChecker {
public:
    explicit WaitingCheck(std::vector<std::thread::id>& threads, platform::Mutex& mutex)
        : threads_(threads), mutex_(mutex)
    {}
    std::unique_ptr<TCheckedEntry> Check(const std::string& Path, const platform::DirEntry& Entry) override
    {
        std::this_thread::sleep_for(std::chrono::microseconds(30));
        {
            std::lock_guard lock(mutex_);
            threads_.push_back(std::this_thread::get_id());
        }
        auto checked = std::make_unique<NamedCheck>();
        checked->name = Path + std::string(Entry.name());
        return checked;
    }

private:
    std::vector<std::thread::id>& threads_;
    platform::Mutex& mutex_;
};

}  // namespace

// With checks that wait, more workers wake than there are processors and folders are read ahead
// of the walk: every report still takes the check of its own entry, in one thread's order.
TEST(ParallelScan, ChecksThatWaitGiveEveryReportItsOwnCheck)
{
    TempTree tree;
    for (int d = 0; d < 40; ++d)
        for (int f = 0; f < 25; ++f)
            tree.file("d" + std::to_string(d) + "/sub/f" + std::to_string(f));
    auto walk = [&](unsigned threads, std::vector<std::thread::id>& checkers) {
        platform::Mutex mutex;
        TMyFF walker;
        walker.RecurseDirs = true;
        walker.Threads = threads;
        walker.NewChecker = [&] { return std::make_unique<WaitingCheck>(checkers, mutex); };
        std::vector<std::string> reports;
        auto report = [&](TMyFF& sender, const std::string& path, const platform::DirEntry& entry) {
            const std::unique_ptr<TCheckedEntry> checked = sender.TakeChecked();
            const std::string name = path + std::string(entry.name());
            reports.push_back(checked ? static_cast<NamedCheck&>(*checked).name : "unchecked " + name);
            EXPECT_TRUE(!checked || static_cast<NamedCheck&>(*checked).name == name) << name;
        };
        walker.OnAddPath = report;
        walker.OnAddFile = report;
        walker.FindFiles(tree.root());
        return reports;
    };
    std::vector<std::thread::id> oneThread;
    const std::vector<std::string> one = walk(1, oneThread);
    ASSERT_EQ(oneThread.size(), one.size()) << "each entry reported is checked once";
    ASSERT_GT(one.size(), 1000u);
    for (unsigned threads : {2u, 8u}) {
        std::vector<std::thread::id> checkers;
        EXPECT_EQ(walk(threads, checkers), one) << threads << " threads";
        std::sort(checkers.begin(), checkers.end());
        EXPECT_GT(std::unique(checkers.begin(), checkers.end()) - checkers.begin(), 1)
            << threads << " threads";
    }
}

TEST(ParallelScan, SameStoreBelowAPathLongerThanPathMax)
{
    TempTree tree;
    int dir = open(tree.root().c_str(), O_RDONLY | O_DIRECTORY);
    const std::string level(40, 'L');
    for (int depth = 0; depth < 130; ++depth) {
        ASSERT_EQ(mkdirat(dir, level.c_str(), 0755), 0);
        if (depth % 10 == 0) {
            ASSERT_EQ(mkdirat(dir, "side", 0755), 0);
            for (int f = 0; f < 60; ++f) {
                const std::string name = "side/f" + std::to_string(f);
                const int fd = openat(dir, name.c_str(), O_WRONLY | O_CREAT, 0644);
                const bool hit = f % 7 == 0;
                EXPECT_TRUE(!hit || fsetxattr(fd, "user.Zone.Identifier", "z", 1, 0) == 0);
                close(fd);
            }
        }
        const int next = openat(dir, level.c_str(), O_RDONLY | O_DIRECTORY);
        if (depth % 3 == 0) {
            ASSERT_EQ(fsetxattr(next, "user.level", "l", 1, 0), 0);
        }
        close(dir);
        dir = next;
    }
    close(dir);
    const ScanResult one = scanWith(1, tree.root());
    size_t longest = 0;
    for (const std::string& e : one.entries)
        longest = std::max(longest, e.find(" | "));
    EXPECT_GT(longest, 5000u) << "the deepest hits' paths are beyond PATH_MAX";
    for (unsigned threads : ThreadCounts)
        EXPECT_EQ(scanWith(threads, tree.root()), one) << threads << " threads";
}

// Read-ahead holds folders open beside the walk's own: it must stay within a low limit too.
TEST(ParallelScan, SameStoreUnderALowOpenFileLimit)
{
    TempTree tree;
    std::string chain = tree.root();
    for (int level = 0; level < 250; ++level) {
        chain += "/d";
        ASSERT_EQ(mkdir(chain.c_str(), 0755), 0);
        const std::string relative = chain.substr(tree.root().size() + 1);
        if (level % 25 == 5)
            for (int f = 0; f < 80; ++f)
                TempTree::attribute(tree.file(relative + "/wide/f" + std::to_string(f)), "user.s", "x");
    }
    TempTree::attribute(tree.file(chain.substr(tree.root().size() + 1) + "/bottom"), "user.s", "x");
    // In a child process: the limit cannot be raised again by a process that is not root.
    const pid_t child = fork();
    if (child == 0) {
        const struct rlimit low = {100, 100};
        setrlimit(RLIMIT_NOFILE, &low);
        const ScanResult one = scanWith(1, tree.root());
        bool same = one.entries.size() == 10 * 80 + 1 && one.counters.find("failed 0") != std::string::npos;
        for (unsigned threads : ThreadCounts)
            same = same && scanWith(threads, tree.root()) == one;
        _exit(same ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "every hit found, no folder lost";
}

namespace {

// Gives up the capabilities that let root read any folder, so that a folder of mode 0 cannot be
// read, while the temporary folder stays open to its owner. Nothing to give up for other users.
bool dropReadAnyFolder()
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2] = {};
    return syscall(SYS_capset, &header, data) == 0;
}

}  // namespace

TEST(ParallelScan, SameStoreWithFoldersThatCannotBeRead)
{
    TempTree tree;
    buildMixedTree(tree);
    for (const char* folder : {"d2", "d7/inner", "big"})
        chmod(tree.path(folder).c_str(), 0);
    const pid_t child = fork();
    if (child == 0) {
        if (!dropReadAnyFolder())
            _exit(3);
        if (access(tree.path("d2").c_str(), R_OK) == 0)
            _exit(4);
        const ScanResult one = scanWith(1, tree.root());
        bool same = one.counters.find("failed 3") != std::string::npos;
        for (unsigned threads : ThreadCounts)
            same = same && scanWith(threads, tree.root()) == one;
        _exit(same ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 3 || WEXITSTATUS(status) == 4)
        GTEST_SKIP() << "this process cannot give up reading folders of mode 0 (capset refused)";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "three folders failed, the same store with every number of threads";
}

// On kernels without listxattrat the calls go through the working directory: each thread needs
// its own, and the scanning thread's is given back.
TEST(ParallelScan, SameStoreThroughTheWorkingDirectoryFallback)
{
    TempTree tree;
    buildMixedTree(tree);
    const ScanResult reference = scanWith(1, tree.root());
    char before[4096];
    ASSERT_TRUE(getcwd(before, sizeof before));
    platform::posix::useXattrAtCalls(false);
    for (unsigned threads : ThreadCounts)
        EXPECT_EQ(scanWith(threads, tree.root()), reference) << threads << " threads";
    platform::posix::useXattrAtCalls(true);
    char after[4096];
    ASSERT_TRUE(getcwd(after, sizeof after));
    EXPECT_STREQ(after, before);
}

TEST(ParallelScan, CancelKeepsWhatOneThreadWouldHaveKept)
{
    TempTree tree;
    buildMixedTree(tree);
    for (int cancelAt : {1, 3, 20, 40}) {
        SCOPED_TRACE("cancelled at folder report " + std::to_string(cancelAt));
        const ScanResult one = scanWith(1, tree.root(), {}, cancelAt);
        EXPECT_EQ(one.folderReports, cancelAt) << "no report after the cancel";
        for (unsigned threads : ThreadCounts)
            EXPECT_EQ(scanWith(threads, tree.root(), {}, cancelAt), one) << threads << " threads";
    }
}

TEST(ParallelScan, AnExceptionFromAReportEndsTheScanAndKeepsTheEntries)
{
    TempTree tree;
    buildMixedTree(tree);
    for (unsigned threads : ThreadCounts) {
        Tmfs store;
        int reports = 0;
        store.OnFound = [&](Tmfs&, const std::string&, const platform::DirEntry&) {
            if (++reports == 30)
                throw std::runtime_error("stop");
        };
        std::vector<std::string> folders{tree.root()};
        myFFRecr criteria;
        criteria.Folders = &folders;
        criteria.Threads = threads;
        EXPECT_THROW(store.Scan(criteria), std::runtime_error);
        EXPECT_EQ(reports, 30);
        EXPECT_TRUE(folders.empty());
        EXPECT_EQ(describe(store, reports).entries, scanWith(1, tree.root(), {}, 30).entries) << threads;
    }
}

// Files and folders that come and go while the scan runs: what stays put is found as one thread
// finds it, and what comes and goes is either found whole or not at all.
TEST(ParallelScan, EntriesThatVanishDuringTheScan)
{
    TempTree tree;
    buildMixedTree(tree);
    constexpr int Churned = 40;
    for (int f = 0; f < Churned; ++f)
        TempTree::attribute(tree.file("churn/sub" + std::to_string(f % 4) + "/c" + std::to_string(f)),
                            "user.z", "zz");
    const std::string stable = tree.root() + "/d";
    auto stablePart = [&](const ScanResult& r) {
        std::vector<std::string> out;
        for (const std::string& e : r.entries)
            if (e.compare(0, stable.size(), stable) == 0)
                out.push_back(e);
        return out;
    };
    const std::vector<std::string> reference = stablePart(scanWith(1, tree.root()));

    std::atomic<bool> stop{false};
    std::thread churn([&] {
        for (int round = 0; !stop; ++round) {
            const std::string sub = tree.path("churn/sub" + std::to_string(round % 4));
            for (int f = round % 4; f < Churned; f += 4) {
                const std::string file = sub + "/c" + std::to_string(f);
                unlink(file.c_str());
                const int fd = open(file.c_str(), O_WRONLY | O_CREAT, 0644);
                if (fd >= 0) {
                    fsetxattr(fd, "user.z", "zz", 2, 0);
                    close(fd);
                }
            }
            if (round % 8 == 7) {  // the whole folder goes and comes back
                const std::string moved = sub + ".gone";
                rename(sub.c_str(), moved.c_str());
                rename(moved.c_str(), sub.c_str());
            }
        }
    });
    for (int round = 0; round < 3; ++round) {
        for (unsigned threads : ThreadCounts) {
            const ScanResult r = scanWith(threads, tree.root());
            EXPECT_EQ(stablePart(r), reference) << threads << " threads";
            for (const std::string& e : r.entries) {
                const std::string name = e.substr(0, e.find(" | "));
                if (name.find("/churn/") != std::string::npos && name.back() != '/') {
                    EXPECT_NE(e.find(":z:$DATA user.z z 2 4"), std::string::npos) << e;
                }
            }
        }
    }
    stop = true;
    churn.join();
}
