// WSL sidecar files (NAME:Zone.Identifier beside NAME) as streams: which trees give which entries,
// the same with any number of threads and nothing without the option; reading and removing them.
// No WSL here: the sidecars are written as Windows documents them, the INI text of the stream in
// ANSI with CR LF.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "engine/SidecarStreams.h"
#include "engine/StreamActions.h"
#include "engine/ZoneIdentifier.h"
#include "engine/mfsADS.h"
#include "platform/NamedStream.h"
#include "support/TempTree.h"

namespace {

// A zone text as a downloaded file carries it; sidecarLine takes its byte count as the sidecar's
// stream size.
const std::string Zone = "[ZoneTransfer]\r\nZoneId=3\r\nReferrerUrl=https://example.org/\r\n"
                         "HostUrl=https://example.org/setup.exe\r\n";
// A shorter zone text, so an attribute's line and a sidecar's line show different sizes.
const std::string OwnZone = "[ZoneTransfer]\r\nZoneId=1\r\n";

// One item that build creates below a case folder; an Attribute node names an item made by an
// earlier node and only adds user.Zone.Identifier to it.
struct Node {
    enum Kind { File, Folder, Link, Attribute } kind;
    std::string path;
    std::string text;  // content, link target, or the value of user.Zone.Identifier
};

// Drops trailing blanks only; for an all-blank text find_last_not_of gives npos, npos + 1 wraps to
// 0, and erase empties the text.
std::string trimmed(std::string text) { return text.erase(text.find_last_not_of(' ') + 1); }

// "relative/path: platformName type size, …" per entry, in store order.
std::vector<std::string> entriesOf(const Tmfs& store, const std::string& folder)
{
    std::vector<std::string> out;
    for (int i = 0; i < store.Count(); ++i) {
        const TFileObject& e = store[i];
        // FileName holds the full path, so cutting the folder and its separator leaves the
        // relative path; folder must be exactly the prefix the store reports.
        std::string line = e.FileName.substr(folder.size() + 1) + ":";
        for (const TStreamRecord& s : e.Streams) {
            line += " " + s.PlatformName + " " + trimmed(s.TypeName) + " " + std::to_string(s.Size);
            // Every type name is padded to 14 characters: "alternate data" fills them,
            // "Begleitdatei" takes two blanks, which trimmed removes for the line.
            EXPECT_EQ(s.TypeName.size(), 14u) << s.TypeName;
        }
        out.push_back(line);
    }
    return out;
}

// What one scan yields: the entry lines in store order, and the store's file count and total size.
struct Scan {
    std::vector<std::string> entries;
    int32_t files = 0;
    int64_t totalSize = 0;
};

// Scans one folder into a fresh store; Folders points at a local vector that exists only for this
// call.
Scan scan(const std::string& folder, bool sidecars, unsigned threads = 1, const std::string& masks = "*")
{
    Tmfs store;
    std::vector<std::string> folders{folder};
    myFFRecr criteria;
    criteria.Folders = &folders;
    criteria.Sidecars = sidecars;
    criteria.Threads = threads;
    criteria.Masks = masks;
    store.Scan(criteria);
    return {entriesOf(store, folder), store.FileCount, store.TotalSize};
}

// The tail of a sidecar's line: platform name ./NAME:Zone.Identifier, the trimmed type
// Begleitdatei, and the byte count of the sidecar's content.
std::string sidecarLine(const std::string& name, const std::string& content = Zone)
{
    return " ./" + name + ":Zone.Identifier Begleitdatei " + std::to_string(content.size());
}

// Creates the case folder, then each node in list order, so an Attribute node must follow the node
// that creates its path. A failing ASSERT here returns from build only, not from the test.
void build(const TempTree& tree, const std::string& folder, const std::vector<Node>& nodes)
{
    tree.folder(folder);
    for (const Node& node : nodes) {
        const std::string path = tree.path(folder + "/" + node.path);
        switch (node.kind) {
            case Node::File:
                tree.file(folder + "/" + node.path, node.text);
                break;
            case Node::Folder:
                tree.folder(folder + "/" + node.path);
                break;
            case Node::Link:
                ASSERT_EQ(symlink(node.text.c_str(), path.c_str()), 0) << path;
                break;
            case Node::Attribute:
                TempTree::attribute(path, "user.Zone.Identifier", node.text);
                break;
        }
    }
}

// Sets one user. attribute on a scratch file and deletes the file again; tests that need
// attributes skip when this fails.
bool supportsUserAttributes(const TempTree& tree)
{
    const std::string probe = tree.file("probe");
    const bool ok = lsetxattr(probe.c_str(), "user.probe", "x", 1, 0) == 0;
    unlink(probe.c_str());
    return ok;
}

}  // namespace

TEST(SidecarScan, TreesGiveTheirEntriesWithAnyThreadsAndNothingWithoutTheOption)
{
    TempTree tree;
    if (!supportsUserAttributes(tree))
        GTEST_SKIP() << "the temporary folder's file system takes no user. attributes";
    // One tree and its expected lines with and without sidecars. Both lists are kept sorted
    // because the scans' lines are sorted before comparing.
    struct Case {
        const char* what;
        std::vector<Node> nodes;
        std::vector<std::string> withSidecars;  // sorted
        std::vector<std::string> without;  // sorted
        std::string masks = "*";
    };
    // With the option, a sidecar beside a regular file becomes a stream of that file's entry. A
    // sidecar whose NAME is missing, a folder or a link becomes an entry of its own. Links and
    // folders named like sidecars give nothing. Without the option only real attributes appear.
    // Masks are matched against NAME, so under *.exe even c.exe's lone sidecar gives no entry.
    const std::vector<Case> cases = {
        {"beside its file",
         {{Node::File, "setup.exe", "MZ"}, {Node::File, "setup.exe:Zone.Identifier", Zone}},
         {"setup.exe:" + sidecarLine("setup.exe")},
         {}},
        {"without its file: an entry of its own",
         {{Node::File, "gone.zip:Zone.Identifier", Zone}},
         {"gone.zip:Zone.Identifier:" + sidecarLine("gone.zip")},
         {}},
        {"names with blanks and colons",
         {{Node::File, "my file.txt", "x"},
          {Node::File, "my file.txt:Zone.Identifier", Zone},
          {Node::File, "a:b.txt", "y"},
          {Node::File, "a:b.txt:Zone.Identifier", OwnZone},
          {Node::File, "c:d e.txt:Zone.Identifier", Zone}},
         {"a:b.txt:" + sidecarLine("a:b.txt", OwnZone),
          "c:d e.txt:Zone.Identifier:" + sidecarLine("c:d e.txt"),
          "my file.txt:" + sidecarLine("my file.txt")},
         {}},
        {"an attribute and a sidecar: both lines",
         {{Node::File, "both.exe", "MZ"},
          {Node::Attribute, "both.exe", OwnZone},
          {Node::File, "both.exe:Zone.Identifier", Zone}},
         {"both.exe: user.Zone.Identifier alternate data " + std::to_string(OwnZone.size())
          + sidecarLine("both.exe")},
         {"both.exe: user.Zone.Identifier alternate data " + std::to_string(OwnZone.size())}},
        {"a sidecar that is a link is neither a stream nor followed",
         {{Node::File, "x.txt", "x"},
          {Node::File, "elsewhere", Zone},
          {Node::Link, "x.txt:Zone.Identifier", "elsewhere"},
          {Node::Link, "y.txt:Zone.Identifier", "elsewhere"}},
         {},
         {}},
        {"a sidecar that is a folder is no stream",
         {{Node::File, "f.txt", "f"},
          {Node::Folder, "f.txt:Zone.Identifier", ""},
          {Node::Folder, "g:Zone.Identifier", ""}},
         {},
         {}},
        {"a NAME that is a folder or a link takes no sidecar",
         {{Node::Folder, "dir", ""},
          {Node::File, "dir:Zone.Identifier", Zone},
          {Node::File, "target", "t"},
          {Node::Link, "ln", "target"},
          {Node::File, "ln:Zone.Identifier", OwnZone}},
         {"dir:Zone.Identifier:" + sidecarLine("dir"), "ln:Zone.Identifier:" + sidecarLine("ln", OwnZone)},
         {}},
        {"the filters apply to NAME",
         {{Node::File, "a.exe", "MZ"},
          {Node::File, "a.exe:Zone.Identifier", Zone},
          {Node::File, "b.txt", "b"},
          {Node::File, "b.txt:Zone.Identifier", Zone},
          {Node::File, "c.exe:Zone.Identifier", Zone}},
         {"a.exe:" + sidecarLine("a.exe")},
         {},
         "*.exe"},
    };
    // All trees are built before any scan, each in its own caseN folder, so each scan sees only
    // its own case.
    for (size_t i = 0; i < cases.size(); ++i)
        build(tree, "case" + std::to_string(i), cases[i].nodes);
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        const std::string folder = tree.path("case" + std::to_string(i));
        // Each case is scanned once with sidecars and once without; sorting removes any dependence
        // on walk order.
        Scan on = scan(folder, true, 1, cases[i].masks);
        Scan off = scan(folder, false, 1, cases[i].masks);
        std::sort(on.entries.begin(), on.entries.end());
        std::sort(off.entries.begin(), off.entries.end());
        EXPECT_EQ(on.entries, cases[i].withSidecars);
        EXPECT_EQ(off.entries, cases[i].without);
        // A sidecar counts as a file whether or not it becomes a stream, so both scans see the
        // same number of files.
        EXPECT_EQ(on.files, off.files) << "a sidecar is still a file the walk looked at";
    }

    // Enough files for the threads to share, and every case at once.
    for (int f = 0; f < 600; ++f) {
        // Names with f % 5 == 4 get no main file, so a sidecar with f % 3 == 0 among them stands
        // alone (f = 9, for one). Main files hold 0 to 6 bytes and sidecars the first 0 to 39
        // bytes of Zone.
        const std::string name = "many/file " + std::to_string(f);
        if (f % 5 != 4)
            tree.file(name, std::string(static_cast<size_t>(f % 7), 'd'));
        if (f % 3 == 0)
            tree.file(name + ":Zone.Identifier", Zone.substr(0, static_cast<size_t>(f % 40)));
    }
    // The one-thread scan of the whole root, every case folder included, is the reference. More
    // threads must give the same entries in the same order, not just the same set.
    const Scan one = scan(tree.root(), true, 1);
    for (const unsigned threads : {2u, 8u}) {
        const Scan many = scan(tree.root(), true, threads);
        EXPECT_EQ(many.entries, one.entries) << threads << " threads";
        EXPECT_EQ(many.files, one.files);
        EXPECT_EQ(many.totalSize, one.totalSize);
    }
}

// Each test starts with d/setup.exe and its sidecar. When SetUp skips, main and sidecar stay empty
// and the test body does not run.
class SidecarActions : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!supportsUserAttributes(tree))
            GTEST_SKIP() << "the temporary folder's file system takes no user. attributes";
        main = tree.file("d/setup.exe", "main data");
        sidecar = tree.file("d/setup.exe:Zone.Identifier", Zone);
    }
    // Scans folder d with sidecars on and returns a copy of the entry whose FileName is the full
    // path of d/name. On a miss it records a failure and returns an empty object.
    TFileObject scanned(const std::string& name)
    {
        Tmfs store;
        std::vector<std::string> folders{tree.path("d")};
        myFFRecr criteria;
        criteria.Folders = &folders;
        criteria.Sidecars = true;
        store.Scan(criteria);
        for (int i = 0; i < store.Count(); ++i)
            if (store[i].FileName == tree.path("d/" + name))
                return store[i];
        ADD_FAILURE() << name << " not found";
        return TFileObject("", 0, 0, "", false, 0);
    }
    // Reads at most 1 << 20 bytes, 1 MiB, and expects the read to succeed whole.
    static std::string contentOf(const std::string& path)
    {
        std::vector<unsigned char> bytes;
        EXPECT_EQ(platform::readFileContent(path, bytes, 1 << 20), platform::ReadResult::Ok) << path;
        return std::string(bytes.begin(), bytes.end());
    }
    // lstat, so a link reports its own mode, not its target's.
    static mode_t modeOf(const std::string& path)
    {
        struct stat st {};
        EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
        return st.st_mode;
    }
    TempTree tree;
    std::string main, sidecar;
};

TEST_F(SidecarActions, ReadingGivesTheSidecarsBytesWhole)
{
    const std::string large(100 * 1024, 'z');  // beyond what an attribute can hold
    tree.file("d/large.bin", "l");
    tree.file("d/large.bin:Zone.Identifier", large);
    for (const auto& [name, content] : {std::pair{std::string("setup.exe"), Zone}, {"large.bin", large}}) {
        const TFileObject entry = scanned(name);
        ASSERT_EQ(entry.Streams.size(), 1u);
        const TStreamRecord& stream = entry.Streams[0];
        EXPECT_TRUE(IsSidecarStream(stream));
        std::vector<unsigned char> head;
        // A 10-byte limit gives Truncated and exactly the first 10 bytes of the content.
        EXPECT_EQ(platform::readNamedStream(entry.ObjectPath(), stream.PlatformName, head, 10),
                  platform::ReadResult::Truncated);
        EXPECT_EQ(std::string(head.begin(), head.end()), content.substr(0, 10));
        std::string copied;
        std::string error;
        // The callback appends each piece of bytes it is handed and returns true to go on; the
        // joined pieces must equal the whole content.
        EXPECT_TRUE(platform::copyNamedStream(
            entry.Object(), stream.PlatformName,
            [&](std::span<const unsigned char> bytes) {
                copied.append(bytes.begin(), bytes.end());
                return true;
            },
            error))
            << error;
        EXPECT_EQ(copied, content);
    }
}

TEST_F(SidecarActions, RemovalDeletesOnlyTheSidecar)
{
    // A real attribute as well, so setup.exe's entry has two streams. The read-only mode lets the
    // test check that removal leaves the mode as it was.
    TempTree::attribute(main, "user.Zone.Identifier", OwnZone);
    tree.file("d/other:Zone.Identifier", "keep");
    ASSERT_EQ(chmod(main.c_str(), 0444), 0);
    const mode_t mode = modeOf(main);

    // One stream at a time: the attribute's removal leaves the sidecar's line.
    TFileObject entry = scanned("setup.exe");
    ASSERT_EQ(entry.Streams.size(), 2u);
    std::string error;
    // RemoveStream takes the attribute's platform name and drops only that record from
    // entry.Streams, leaving the sidecar's.
    EXPECT_TRUE(RemoveStream(entry, "user.Zone.Identifier", error)) << error;
    ASSERT_EQ(entry.Streams.size(), 1u);
    EXPECT_TRUE(IsSidecarStream(entry.Streams[0]));

    // A fresh scan, then RemoveZoneIdentifier deletes only the sidecar file: the main file's
    // content and mode and the other file's sidecar stay.
    entry = scanned("setup.exe");
    EXPECT_EQ(RemoveZoneIdentifier(entry, error), ZoneRemoval::Removed) << error;
    EXPECT_FALSE(std::filesystem::exists(sidecar));
    EXPECT_EQ(contentOf(main), "main data");
    EXPECT_EQ(modeOf(main), mode);
    EXPECT_EQ(contentOf(tree.path("d/other:Zone.Identifier")), "keep");
}

TEST_F(SidecarActions, RemovalRefusesWhatIsNoLongerARegularFile)
{
    // A file outside d whose content must survive the failed removal.
    const std::string victim = tree.file("victim", "precious");
    const TFileObject entry = scanned("setup.exe");
    ASSERT_EQ(unlink(sidecar.c_str()), 0);
    ASSERT_EQ(symlink(victim.c_str(), sidecar.c_str()), 0);  // swapped after the scan
    std::string error;
    // The entry still lists the sidecar as a regular file, but its path now names a link. Removal
    // fails with a message and leaves the link and its target untouched.
    EXPECT_EQ(RemoveZoneIdentifier(entry, error), ZoneRemoval::Failed);
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(S_ISLNK(modeOf(sidecar)));
    EXPECT_EQ(contentOf(victim), "precious");

    ASSERT_EQ(unlink(sidecar.c_str()), 0);
    // The same with a folder in the sidecar's place: Failed again, the folder stays and the main
    // file keeps its data.
    ASSERT_EQ(mkdir(sidecar.c_str(), 0755), 0);
    EXPECT_EQ(RemoveZoneIdentifier(entry, error), ZoneRemoval::Failed);
    EXPECT_TRUE(S_ISDIR(modeOf(sidecar)));
    EXPECT_EQ(contentOf(main), "main data");
}
