// Saving one stream to a file and removing one stream, on real files with real attributes.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>

#include "engine/StreamActions.h"
#include "engine/ZoneIdentifier.h"
#include "platform/SidecarFile.h"
#include "support/SambaValues.h"
#include "support/TempTree.h"

namespace {

// Reads the whole file in binary mode, so NUL and high bytes compare exactly. A file that cannot
// be opened yields an empty string rather than an error.
std::string contentOf(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Lists only the file names directly inside the folder. The tests compare this set to prove that
// no temporary or partial file was left behind.
std::set<std::string> namesIn(const std::string& folder)
{
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        names.insert(e.path().filename().string());
    return names;
}

// Asks only for the attribute's size, passing a null buffer. lgetxattr reads the object at the
// path itself, not what a link names. Any error, including a missing attribute, counts as absent.
bool hasAttribute(const std::string& path, const std::string& name)
{
    return lgetxattr(path.c_str(), name.c_str(), nullptr, 0) >= 0;
}

// Every byte value, and more than one read's worth for the attribute reader's first guess.
std::string allBytes()
{
    // Eight rounds of 256 values give 2048 bytes, with NUL and every high byte appearing more than
    // once.
    std::string bytes;
    for (int round = 0; round < 8; ++round)
        for (int b = 0; b < 256; ++b)
            bytes += static_cast<char>(b);
    return bytes;
}

TEST(SaveStream, WritesTheExactBytesOfTheStreamItIsGiven)
{
    TempTree tree;
    const std::string source = tree.file("in/download.exe", "main data");
    TempTree::attribute(source, "user.blob", allBytes());
    // The same bytes stored under a Samba stream spelling are asked for by their Samba name below.
    // The saved copy must hold only what Samba's clients would read.
    TempTree::attribute(source, samba::streamAttribute("blob"), samba::streamValue("from samba"));
    // An attribute with an empty value is still a stream: saving it must create a file of size
    // zero, not fail.
    TempTree::attribute(source, "user.empty", "");
    const std::string out = tree.folder("out");

    std::string error;
    ASSERT_TRUE(SaveStream(platform::ObjectBeneath(source), "user.blob", out + "/blob.bin", false, error))
        << error;
    EXPECT_EQ(contentOf(out + "/blob.bin"), allBytes());
    ASSERT_TRUE(SaveStream(platform::ObjectBeneath(source), "user.DosStream.blob:$DATA", out + "/samba.bin",
                           false, error))
        << error;
    EXPECT_EQ(contentOf(out + "/samba.bin"), "from samba") << "as Samba's clients see it, without the NUL";
    ASSERT_TRUE(SaveStream(platform::ObjectBeneath(source), "user.empty", out + "/empty.bin", false, error))
        << error;
    EXPECT_TRUE(std::filesystem::exists(out + "/empty.bin"));
    EXPECT_EQ(std::filesystem::file_size(out + "/empty.bin"), 0u);

    // A folder's stream, into a file beside it given by a relative name.
    const std::string folder = tree.folder("in/folder");
    TempTree::attribute(folder, "user.note", "on the folder");
    // The working folder is switched to out so that the relative name note.txt resolves there. It
    // is restored before any ASSERT can return early, so a failure cannot leave later tests
    // running in out.
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(out);
    const bool relative =
        SaveStream(platform::ObjectBeneath(folder + "/"), "user.note", "note.txt", false, error);
    std::filesystem::current_path(before);
    ASSERT_TRUE(relative) << error;
    EXPECT_EQ(contentOf(out + "/note.txt"), "on the folder");

    // An exact set check, so any leftover temporary name beside the four targets fails the test.
    EXPECT_EQ(namesIn(out), (std::set<std::string>{"blob.bin", "samba.bin", "empty.bin", "note.txt"}))
        << "no temporary file is left";
    EXPECT_EQ(contentOf(source), "main data");
}

TEST(SaveStream, NeverReplacesTheSourceAndOtherFilesOnlyWhenAskedTo)
{
    TempTree tree;
    const std::string source = tree.file("download.exe", "main data");
    TempTree::attribute(source, "user.Zone.Identifier", "zone");
    // A hard link is a second name for the same file. Refusing it shows the source is recognised
    // by identity, not by comparing path strings.
    const std::string hardLink = tree.path("second-name");
    ASSERT_EQ(link(source.c_str(), hardLink.c_str()), 0);
    const std::string existing = tree.file("existing.txt", "old");
    const std::string other = tree.file("other.txt", "must stay");
    const std::string symlinkToOther = tree.path("link.txt");
    ASSERT_EQ(symlink(other.c_str(), symlinkToOther.c_str()), 0);

    std::string error;
    // Three spellings of the source: its own path, the hard link and a path with "./". Each must
    // be refused whether or not replacing is allowed.
    for (const std::string& target : {source, hardLink, tree.path("./download.exe")}) {
        for (const bool replace : {false, true}) {
            // Cleared so that each check sees only the message from its own call.
            error.clear();
            EXPECT_FALSE(
                SaveStream(platform::ObjectBeneath(source), "user.Zone.Identifier", target, replace, error))
                << target;
            EXPECT_EQ(error, "Das Ziel ist die Datei, aus der kopiert wird") << target;
        }
    }
    // Neither the data nor the stream of the source may be touched by the refused attempts.
    EXPECT_EQ(contentOf(source), "main data");
    EXPECT_TRUE(hasAttribute(source, "user.Zone.Identifier"));

    // Without replace, an existing target is an error and keeps its content. With replace, the
    // same target is overwritten with the stream's bytes.
    EXPECT_FALSE(SaveStream(platform::ObjectBeneath(source), "user.Zone.Identifier", existing, false, error));
    EXPECT_EQ(error, "Die Datei gibt es schon");
    EXPECT_EQ(contentOf(existing), "old");
    EXPECT_TRUE(SaveStream(platform::ObjectBeneath(source), "user.Zone.Identifier", existing, true, error))
        << error;
    EXPECT_EQ(contentOf(existing), "zone");

    // A link at the target is replaced as a link; what it named stays as it was.
    EXPECT_TRUE(
        SaveStream(platform::ObjectBeneath(source), "user.Zone.Identifier", symlinkToOther, true, error))
        << error;
    EXPECT_FALSE(std::filesystem::is_symlink(symlinkToOther));
    EXPECT_EQ(contentOf(symlinkToOther), "zone");
    EXPECT_EQ(contentOf(other), "must stay");

    // A folder at the target is refused even when replacing is allowed.
    EXPECT_FALSE(
        SaveStream(platform::ObjectBeneath(source), "user.Zone.Identifier", tree.folder("dir"), true, error));
    EXPECT_EQ(error, "Das Ziel ist ein Ordner");
}

// A copy gives group and others no more than what holds the stream where it is (the object, or
// a sidecar file), while the user who saves may always read and write it; the umask still applies.
TEST(SaveStream, TheCopyGivesOthersNoMoreThanTheFileDoes)
{
    TempTree tree;
    const std::string out = tree.folder("out");
    // Each case holds the source's mode, the umask in force during the save, and the mode the copy
    // must have.
    struct Case {
        mode_t file;
        mode_t umask;
        mode_t copy;
    };
    // Worked rows: 0400 gives 0600 because the saving user always gets read and write. 0755 gives
    // 0644 because execute bits are dropped while read for group and others is kept. 0644 under
    // umask 077 gives 0600 because the umask removes the rest.
    const Case cases[] = {
        {0600, 0, 0600}, {0400, 0, 0600}, {0640, 0, 0640},   {0604, 0, 0604},
        {0666, 0, 0666}, {0755, 0, 0644}, {0666, 022, 0644}, {0644, 077, 0600},
    };
    // umask returns the previous mask, kept so it can be restored at the end. Holding 0 between
    // saves keeps the test's own file creation free of each case's mask.
    const mode_t umaskBefore = umask(0);
    for (const Case& c : cases) {
        char name[32];
        // Gives each case a distinct name, such as "0755-000" or "0666-022".
        std::snprintf(name, sizeof name, "%04o-%03o", unsigned(c.file), unsigned(c.umask));
        const std::string source = tree.file(std::string("in/") + name, "data");
        TempTree::attribute(source, "user.Zone.Identifier", "zone");
        // The mode is set only after the attribute is written, so read-only modes such as 0400 do
        // not block writing it.
        ASSERT_EQ(chmod(source.c_str(), c.file), 0);
        umask(c.umask);
        std::string error;
        const bool saved = SaveStream(platform::ObjectBeneath(source), "user.Zone.Identifier",
                                      out + "/" + name, false, error);
        // Reset right after the save and before the ASSERT, which could otherwise return with the
        // case's mask still set.
        umask(0);
        ASSERT_TRUE(saved) << name << ": " << error;
        struct stat st {};
        ASSERT_EQ(stat((out + "/" + name).c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, c.copy) << name;
    }
    // A sidecar file holds its stream's bytes itself: its mode is the one that counts.
    const std::string download = tree.file("in/setup.exe", "MZ");
    const std::string sidecar = tree.file("in/setup.exe:Zone.Identifier", "[ZoneTransfer]");
    // The download is more open (0644) than its sidecar (0600). The umask is 0 here, so an
    // expected 0600 can only come from the sidecar's mode.
    chmod(download.c_str(), 0644);
    chmod(sidecar.c_str(), 0600);
    std::string error;
    EXPECT_TRUE(SaveStream(platform::ObjectBeneath(download),
                           platform::sidecarPlatformName("setup.exe:Zone.Identifier"), out + "/sidecar",
                           false, error))
        << error;
    // Restored before the ASSERT, so that an early return cannot leave umask 0 for later tests.
    umask(umaskBefore);
    struct stat st {};
    ASSERT_EQ(stat((out + "/sidecar").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
}

TEST(SaveStream, AFailureLeavesNoFile)
{
    TempTree tree;
    const std::string source = tree.file("f", "data");
    TempTree::attribute(source, "user.present", "x");
    const std::string out = tree.folder("out");
    struct Case {
        std::string stream;
        std::string target;
    };
    // The cases are: a stream that does not exist, a name that is not a stream, a target folder
    // that does not exist, and a target that names an existing folder by its trailing slash.
    const Case cases[] = {
        {"user.missing", out + "/missing.bin"},
        {"user.DOSATTRIB", out + "/bookkeeping.bin"},  // no stream
        {"user.present", tree.path("no-such-folder/x.bin")},
        {"user.present", out + "/"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(SaveStream(platform::ObjectBeneath(source), c.stream, c.target, false, error))
            << c.stream << " " << c.target;
        EXPECT_FALSE(error.empty()) << c.target;
    }
    // None of the four failures may leave anything in out.
    EXPECT_TRUE(namesIn(out).empty());
}

// A write that fails midway (here the file size limit, as a full disk would): the target never
// appears, not even shortened, and the temporary file is gone.
TEST(SaveStream, AWriteThatFailsMidwayLeavesNoHalfFile)
{
    TempTree tree;
    const std::string source = tree.file("f");
    TempTree::attribute(source, "user.blob", allBytes());
    const std::string out = tree.folder("out");
    // In a child, which the file-size signal (SIGXFSZ) would end where it were not ignored.
    const pid_t child = fork();
    if (child == 0) {
        // 100 bytes is well below the 2048 bytes of allBytes, so the write fails partway through.
        const rlimit limit{100, 100};
        setrlimit(RLIMIT_FSIZE, &limit);
        std::string error;
        const bool saved =
            SaveStream(platform::ObjectBeneath(source), "user.blob", out + "/blob.bin", false, error);
        // The result goes back as the exit code: 0 for a failure reported as EFBIG's message, 1 if
        // the save wrongly succeeded, 2 for any other error. _exit skips exit handlers and stdio
        // flushing copied from the parent.
        _exit(saved ? 1 : error == std::strerror(EFBIG) ? 0 : 2);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // Not exiting normally means the child was ended by a signal, for example SIGXFSZ.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the save fails and says why";
    EXPECT_TRUE(namesIn(out).empty());
}

// Builds an entry for the path whose stream list is read fresh from the file, so tests start from
// what is actually stored.
TFileObject entryOf(const std::string& path)
{
    TFileObject entry("", 0, 0, path, false, 0);
    TADSObject ads;
    ads.ReadStreams(path);
    entry.Streams = ads.Streams;
    return entry;
}

// Collected as a set so comparisons ignore stream order.
std::set<std::string> platformNames(const TFileObject& entry)
{
    std::set<std::string> names;
    for (const TStreamRecord& s : entry.Streams)
        names.insert(s.PlatformName);
    return names;
}

TEST(RemoveStream, RemovesOneStreamAndReadsTheEntryAgain)
{
    TempTree tree;
    const std::string f = tree.file("readonly.txt", "main data");
    TempTree::attribute(f, "user.Zone.Identifier", "zone");
    TempTree::attribute(f, samba::streamAttribute("Zone.Identifier"), samba::streamValue("samba"));
    TempTree::attribute(f, "user.keep", "k");
    // The file is read-only. The mode check further down shows that removing a stream leaves the
    // mode exactly as it was.
    chmod(f.c_str(), 0444);
    TFileObject entry = entryOf(f);
    ASSERT_EQ(entry.Streams.size(), 3u);

    std::string error;
    // After removal the entry's list is read again, which is why it lists the two remaining
    // streams.
    EXPECT_TRUE(RemoveStream(entry, "user.DosStream.Zone.Identifier:$DATA", error)) << error;
    EXPECT_EQ(platformNames(entry), (std::set<std::string>{"user.Zone.Identifier", "user.keep"}));
    EXPECT_TRUE(hasAttribute(f, "user.Zone.Identifier")) << "the other spelling is another stream";
    EXPECT_EQ(contentOf(f), "main data");
    struct stat st {};
    ASSERT_EQ(stat(f.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0444u);

    // A second removal of the same stream fails with a message, and the list stays at two.
    EXPECT_FALSE(RemoveStream(entry, "user.DosStream.Zone.Identifier:$DATA", error)) << "already gone";
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(entry.Streams.size(), 2u);

    EXPECT_TRUE(RemoveStream(entry, "user.Zone.Identifier", error)) << error;
    EXPECT_TRUE(RemoveStream(entry, "user.keep", error)) << error;
    EXPECT_TRUE(entry.Streams.empty()) << "an entry without streams leaves the list";
    EXPECT_EQ(contentOf(f), "main data");
}

TEST(RemoveStream, RefusesALinkAndLeavesWhatItNames)
{
    TempTree tree;
    const std::string target = tree.file("target", "t");
    TempTree::attribute(target, "user.Zone.Identifier", "zone");
    const std::string link = tree.path("link");
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    // The entry is built by hand with one stream record, because reading streams through the link
    // would find none.
    TFileObject entry("", 0, 0, link, false, 0);
    TStreamRecord stream;
    stream.PlatformName = "user.Zone.Identifier";
    entry.Streams = {stream};

    std::string error;
    EXPECT_FALSE(RemoveStream(entry, "user.Zone.Identifier", error));
    EXPECT_NE(error.find("Verknüpfung"), std::string::npos) << error;
    EXPECT_TRUE(hasAttribute(target, "user.Zone.Identifier"));
    // The refusal still rereads the entry, and the link yields an empty list.
    EXPECT_TRUE(entry.Streams.empty()) << "a link carries no stream of its own";
}

// The entries of a scan know the folder it started in. After another user swapped their folder
// below it for a link to the user's home, every action on an entry found there ends with the
// reason: the user's own file of that name keeps its streams and nothing of it is saved. A start
// folder reached through a link is the user's choice and works.
TEST(ActionsOnScannedEntries, NeverFollowAFolderSwappedForALink)
{
    TempTree tree;
    const std::string start = tree.folder("shared");
    const std::string theirs = tree.file("shared/h/notes.txt", "another user's");
    TempTree::attribute(theirs, "user.Zone.Identifier", "zone");
    tree.file("shared/h/notes.txt:Zone.Identifier", "zone");
    const std::string victim = tree.file("home/notes.txt", "the user's own");
    TempTree::attribute(victim, "user.Zone.Identifier", "mine");
    const std::string victimSidecar = tree.file("home/notes.txt:Zone.Identifier", "mine");
    const std::string out = tree.folder("out");
    // Sidecars are enabled, so the file's sidecar counts as a second stream beside its attribute.
    const auto scan = [](const std::string& folder, Tmfs& store) {
        std::vector<std::string> folders{folder};
        myFFRecr criteria;
        criteria.Folders = &folders;
        criteria.Sidecars = true;
        store.Scan(criteria);
    };
    const auto entryOf = [](Tmfs& store, const std::string& path) -> TFileObject* {
        for (int i = 0; i < store.Count(); ++i)
            if (store[i].FileName == path)
                return &store[i];
        return nullptr;
    };

    Tmfs store;
    scan(start, store);
    TFileObject* found = entryOf(store, theirs);
    ASSERT_TRUE(found);
    // Two streams: the attribute and the sidecar file.
    ASSERT_EQ(found->Streams.size(), 2u);
    // After the scan, h is moved away and replaced by a link to home. The entry's recorded path
    // now leads into the user's home through that link.
    ASSERT_EQ(rename((start + "/h").c_str(), tree.path("was h").c_str()), 0);
    ASSERT_EQ(symlink(tree.path("home").c_str(), (start + "/h").c_str()), 0);

    std::string error;
    EXPECT_EQ(RemoveZoneIdentifier(*found, error), ZoneRemoval::Failed);
    // The message names the link at start + "/h", which is the point where the path stopped being
    // followed.
    EXPECT_NE(error.find("symbolische Verknüpfung, der nicht gefolgt wird: " + start + "/h"),
              std::string::npos)
        << error;
    // Every recorded stream, attribute and sidecar alike, must be refused for saving.
    for (const TStreamRecord& stream : found->Streams) {
        EXPECT_FALSE(SaveStream(found->Object(), stream.PlatformName, out + "/saved", false, error));
        EXPECT_NE(error.find("symbolische Verknüpfung"), std::string::npos) << error;
    }
    EXPECT_FALSE(RemoveStream(*found, "user.Zone.Identifier", error));
    EXPECT_NE(error.find("symbolische Verknüpfung"), std::string::npos) << error;
    // The user's file keeps its attribute and its sidecar, and nothing was written to out.
    EXPECT_TRUE(hasAttribute(victim, "user.Zone.Identifier"));
    EXPECT_TRUE(std::filesystem::exists(victimSidecar));
    EXPECT_TRUE(namesIn(out).empty());

    // The real h is put back, and a link to the start folder is made. Scanning through that link
    // must work because the link is the starting point chosen.
    const std::string link = tree.path("link to shared");
    ASSERT_EQ(symlink(start.c_str(), link.c_str()), 0);
    ASSERT_EQ(unlink((start + "/h").c_str()), 0);
    ASSERT_EQ(rename(tree.path("was h").c_str(), (start + "/h").c_str()), 0);
    Tmfs throughLink;
    scan(link, throughLink);
    // The entry's path begins with the link's name, not the resolved folder.
    found = entryOf(throughLink, link + "/h/notes.txt");
    ASSERT_TRUE(found);
    EXPECT_EQ(RemoveZoneIdentifier(*found, error), ZoneRemoval::Removed) << error;
    // The removal reached the real file: its attribute is gone.
    EXPECT_FALSE(hasAttribute(theirs, "user.Zone.Identifier"));
}

}  // namespace
