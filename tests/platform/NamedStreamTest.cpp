/*
 * Exercises the named-stream calls. readNamedStream and readFileContent fill a buffer up to a
 * limit and report Ok, Truncated or Failed. deleteNamedStream and copyNamedStream act on an
 * ObjectBeneath built from a path and, in some tests, the length of a start folder prefix. Several
 * tests race a thread that swaps entries for links with renameat2 RENAME_EXCHANGE, then check that
 * a file outside keeps its mode and attribute. Others run the removal in a forked child or under
 * Unprivileged to test mode restoring. posix::useOpenat2 picks one of two path walks; both are
 * tested and it is set back to true afterwards.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <optional>
#include <thread>

#include "platform/NamedStream.h"
#include "platform/SidecarFile.h"
#include "platform/posix/Beneath.h"
#include "support/SambaValues.h"
#include "support/TempTree.h"
#include "support/Unprivileged.h"

using namespace platform;

namespace {
// Turns a byte buffer into a string so expectations can compare text.
std::string text(const std::vector<unsigned char>& bytes) { return {bytes.begin(), bytes.end()}; }
bool hasAttribute(const std::string& path, const char* name)
{
    // A null buffer of size 0 only asks for the value's size, so any result of 0 or more means the
    // attribute exists. lgetxattr reads a link itself, not its target.
    return lgetxattr(path.c_str(), name, nullptr, 0) >= 0;
}
}  // namespace

TEST(NamedStream, ReadsTheAttributeItIsGivenAndSambaDataWithoutItsNul)
{
    TempTree tree;
    const std::string f = tree.file("a");
    // Both spellings of one name: each is its own stream.
    TempTree::attribute(f, "user.Zone.Identifier", "plain");
    // The samba form stores the value through samba::streamValue; "by hand" below is written raw
    // without it.
    TempTree::attribute(f, samba::streamAttribute("Zone.Identifier"), samba::streamValue("from samba"));
    TempTree::attribute(f, samba::streamAttribute("by hand"), "no NUL");
    TempTree::attribute(f, samba::streamAttribute("large"), samba::streamValue(std::string(2000, 'x')));
    TempTree::attribute(f, "user.DOSATTRIB", samba::dosAttrib(0x20));
    std::vector<unsigned char> out;
    EXPECT_EQ(readNamedStream(f, "user.Zone.Identifier", out, 1024), ReadResult::Ok);
    EXPECT_EQ(text(out), "plain");
    EXPECT_EQ(readNamedStream(f, "user.DosStream.Zone.Identifier:$DATA", out, 1024), ReadResult::Ok);
    EXPECT_EQ(text(out), "from samba");
    // A limit of 4 gives Truncated and exactly the first 4 bytes.
    EXPECT_EQ(readNamedStream(f, "user.DosStream.Zone.Identifier:$DATA", out, 4), ReadResult::Truncated);
    EXPECT_EQ(text(out), "from");
    EXPECT_EQ(readNamedStream(f, "user.DosStream.by hand:$DATA", out, 1024), ReadResult::Ok);
    EXPECT_EQ(text(out), "no NUL");
    // A 2000-byte value is read whole when the limit allows it.
    EXPECT_EQ(readNamedStream(f, "user.DosStream.large:$DATA", out, 1 << 20), ReadResult::Ok);
    EXPECT_EQ(out.size(), 2000u);
    // A missing attribute, a name without the "user." prefix, user.DOSATTRIB, a trusted name and
    // the empty name all fail. out is left empty each time even though the previous call filled
    // it.
    for (const char* notAStream :
         {"user.missing", ":Zone.Identifier:$DATA", "user.DOSATTRIB", "trusted.x", ""}) {
        EXPECT_EQ(readNamedStream(f, notAStream, out, 1024), ReadResult::Failed) << notAStream;
        EXPECT_TRUE(out.empty());
    }
}

TEST(NamedStream, ReadsRegularFileContentOnly)
{
    TempTree tree;
    std::vector<unsigned char> out;
    EXPECT_EQ(readFileContent(tree.file("f", "0123456789"), out, 100), ReadResult::Ok);
    EXPECT_EQ(text(out), "0123456789");
    EXPECT_EQ(readFileContent(tree.path("f"), out, 3), ReadResult::Truncated);
    EXPECT_EQ(text(out), "012");
    // A fifo with no writer would block a plain open for reading; the call must fail instead.
    ASSERT_EQ(mkfifo(tree.path("fifo").c_str(), 0644), 0);
    EXPECT_EQ(readFileContent(tree.path("fifo"), out, 100), ReadResult::Failed) << "and does not block";
    // A folder is not regular file content either.
    EXPECT_EQ(readFileContent(tree.root(), out, 100), ReadResult::Failed);
}

TEST(NamedStream, DeletesAStreamAndRestoresAMissingOwnerWriteBit)
{
    TempTree tree;
    const std::string f = tree.file("ro");
    TempTree::attribute(f, "user.Zone.Identifier", "zone");
    TempTree::attribute(f, "user.keep", "k");
    // Mode 0444 lacks the owner write bit, which the removal has to lift for the moment.
    chmod(f.c_str(), 0444);
    std::string error;
    EXPECT_TRUE(deleteNamedStream(ObjectBeneath(f), "user.Zone.Identifier", error)) << error;
    EXPECT_FALSE(hasAttribute(f, "user.Zone.Identifier"));
    EXPECT_TRUE(hasAttribute(f, "user.keep"));
    struct stat st;
    stat(f.c_str(), &st);
    // The mode is back to 0444 after a successful removal, and user.keep was not touched.
    EXPECT_EQ(st.st_mode & 07777, 0444u);

    // The second removal has nothing to delete, must fail with an error text, and still restores
    // the mode.
    EXPECT_FALSE(deleteNamedStream(ObjectBeneath(f), "user.Zone.Identifier", error)) << "already gone";
    EXPECT_FALSE(error.empty());
    stat(f.c_str(), &st);
    EXPECT_EQ(st.st_mode & 07777, 0444u) << "restored after a failure too";
}

TEST(NamedStream, DeletesExactlyTheAttributeItIsGivenAndNothingElse)
{
    TempTree tree;
    const std::string f = tree.file("both");
    TempTree::attribute(f, "user.Zone.Identifier", "plain");
    TempTree::attribute(f, samba::streamAttribute("Zone.Identifier"), samba::streamValue("samba"));
    TempTree::attribute(f, "user.DOSATTRIB", samba::dosAttrib(0x20));
    std::string error;
    // Only the samba spelling is removed; the plain user.Zone.Identifier stays.
    EXPECT_TRUE(deleteNamedStream(ObjectBeneath(f), samba::streamAttribute("Zone.Identifier"), error))
        << error;
    EXPECT_FALSE(hasAttribute(f, "user.DosStream.Zone.Identifier:$DATA"));
    EXPECT_TRUE(hasAttribute(f, "user.Zone.Identifier"));

    // user.DOSATTRIB, a name without "user." and the empty name are refused with an error, and
    // DOSATTRIB stays.
    for (const char* notAStream : {"user.DOSATTRIB", ":Zone.Identifier:$DATA", ""}) {
        EXPECT_FALSE(deleteNamedStream(ObjectBeneath(f), notAStream, error)) << notAStream;
        EXPECT_FALSE(error.empty());
    }
    EXPECT_TRUE(hasAttribute(f, "user.DOSATTRIB"));

    const std::string link = tree.path("link");
    ASSERT_EQ(symlink(f.c_str(), link.c_str()), 0);
    error.clear();
    // ObjectBeneath on a link must be refused with a message about the link, leaving the target's
    // attribute in place.
    EXPECT_FALSE(deleteNamedStream(ObjectBeneath(link), "user.Zone.Identifier", error));
    EXPECT_NE(error.find("Verknüpfung"), std::string::npos) << error;
    EXPECT_TRUE(hasAttribute(f, "user.Zone.Identifier")) << "never through a link";
}

// Whoever may write the folder can swap an entry for a link while it is being cleaned. The
// removal must act on the object it examined, never on what a link names: a file outside the
// folder keeps its mode and its streams however the swaps fall.
TEST(NamedStream, RemovalNeverReachesThroughALinkSwappedIn)
{
    TempTree tree;
    TempTree outside;
    const std::string victim = outside.file("victim", "secret");
    TempTree::attribute(victim, "user.Zone.Identifier", "not yours");
    // Mode 0400: if a removal ever reached the victim, lifting the write bit there would change
    // this mode.
    chmod(victim.c_str(), 0400);
    const std::string entry = tree.file("entry");
    chmod(entry.c_str(), 0444);  // no owner write bit: the removal lifts it for the moment
    const std::string link = tree.path("link");
    ASSERT_EQ(symlink(victim.c_str(), link.c_str()), 0);

    std::atomic<bool> stop{false};
    // RENAME_EXCHANGE swaps both names in one step, so on each call "entry" may be the file or the
    // link to the victim.
    std::thread swapper([&] {
        while (!stop)
            renameat2(AT_FDCWD, entry.c_str(), AT_FDCWD, link.c_str(), RENAME_EXCHANGE);
    });
    for (int i = 0; i < 3000; ++i) {
        std::string error;
        // Results are ignored: any outcome per call is allowed, only the victim's state counts.
        deleteNamedStream(ObjectBeneath(entry), "user.Zone.Identifier", error);
    }
    stop = true;
    swapper.join();

    struct stat st;
    ASSERT_EQ(stat(victim.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0400u);
    EXPECT_TRUE(hasAttribute(victim, "user.Zone.Identifier"));
}

// A file its owner may not read cannot be opened for reading: the removal then works through a
// handle that only names the file. Run as its owner, "nobody" when the test runs as root (root
// could read it).
TEST(NamedStream, RemovesFromAFileItsOwnerMayNotRead)
{
    TempTree tree;
    const std::string f = tree.file("unreadable");
    TempTree::attribute(f, "user.Zone.Identifier", "zone");
    const bool asRoot = geteuid() == 0;
    // The usual id of user nobody, used as both uid and gid.
    constexpr uid_t nobody = 65534;
    if (asRoot) {
        ASSERT_EQ(chown(f.c_str(), nobody, nobody), 0);
        // Lets nobody pass through the temporary folder.
        chmod(tree.root().c_str(), 0755);
    }
    chmod(f.c_str(), 0);
    const pid_t child = fork();
    // The child exits with 3 if it cannot drop to nobody, 4 if it cannot enter the folder (a
    // skip), and 0 or 1 for the removal's result. _exit skips the handlers the forked copy of the
    // test process inherited.
    if (child == 0) {
        if (asRoot && (setgid(nobody) != 0 || setuid(nobody) != 0))
            _exit(3);
        if (access(tree.root().c_str(), X_OK) != 0)
            _exit(4);
        std::string error;
        _exit(deleteNamedStream(ObjectBeneath(f), "user.Zone.Identifier", error) ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 4)
        GTEST_SKIP() << "user nobody cannot enter the temporary folder " << tree.root();
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_FALSE(hasAttribute(f, "user.Zone.Identifier"));
    struct stat st;
    ASSERT_EQ(stat(f.c_str(), &st), 0);
    // Mode 0 comes back exactly after the removal.
    EXPECT_EQ(st.st_mode & 07777, 0u);
}

// After a scan of a shared folder, another user swaps their subfolder "h" for a link to the
// user's home: an action on what the scan found below "h" must end there, never reach the user's
// own file of the same name. The start folder itself may be reached through a link.
TEST(NamedStream, ActionsBelowTheStartFolderNeverFollowAFolderSwappedForALink)
{
    TempTree tree;
    const std::string start = tree.folder("shared");
    tree.file("shared/h/notes.txt", "another user's");
    const std::string victim = tree.file("home/notes.txt", "the user's own");
    TempTree::attribute(victim, "user.Zone.Identifier", "zone");
    const std::string sidecar = tree.file("home/notes.txt:Zone.Identifier", "zone");
    // The real h is moved aside and shared/h becomes a link to home, so shared/h/notes.txt now
    // names the user's own file.
    ASSERT_EQ(rename((start + "/h").c_str(), tree.path("was h").c_str()), 0);
    ASSERT_EQ(symlink(tree.path("home").c_str(), (start + "/h").c_str()), 0);

    // The prefix length marks shared as the start folder; below it no link may be followed.
    const ObjectBeneath found(start + "/h/notes.txt", start.size());
    const std::string sidecarStream = sidecarPlatformName("notes.txt:Zone.Identifier");
    bool copied = false;
    // Returns true and records that bytes arrived; copied must stay false.
    const ByteSink sink = [&](std::span<const unsigned char>) { return copied = true; };
    // Both walks and both stream kinds must refuse to delete and to copy. The delete error names
    // start + "/h" as the link not followed.
    for (const bool openat2 : {true, false}) {
        posix::useOpenat2(openat2);
        for (const std::string& stream : {std::string("user.Zone.Identifier"), sidecarStream}) {
            SCOPED_TRACE((openat2 ? "openat2, " : "one folder at a time, ") + stream);
            std::string error;
            EXPECT_FALSE(deleteNamedStream(found, stream, error));
            EXPECT_NE(error.find("symbolische Verknüpfung, der nicht gefolgt wird: " + start + "/h"),
                      std::string::npos)
                << error;
            error.clear();
            EXPECT_FALSE(copyNamedStream(found, stream, sink, error));
            EXPECT_NE(error.find("symbolische Verknüpfung"), std::string::npos) << error;
        }
    }
    // Restores the default walk for the tests that follow.
    posix::useOpenat2(true);
    EXPECT_FALSE(copied);
    EXPECT_TRUE(hasAttribute(victim, "user.Zone.Identifier"));
    struct stat st {};
    // The sidecar file in home still exists.
    EXPECT_EQ(lstat(sidecar.c_str(), &st), 0);

    const std::string link = tree.path("link to shared");
    ASSERT_EQ(symlink(start.c_str(), link.c_str()), 0);
    const std::string file = tree.file("shared/sub/file");
    TempTree::attribute(file, "user.Zone.Identifier", "zone");
    std::string error;
    // Here the link is part of the start folder prefix itself, so it is followed and the removal
    // succeeds.
    EXPECT_TRUE(
        deleteNamedStream(ObjectBeneath(link + "/sub/file", link.size()), "user.Zone.Identifier", error))
        << error;
    EXPECT_FALSE(hasAttribute(file, "user.Zone.Identifier"));
}

// The same while the folder and a link trade places all the time: whichever way the swaps fall,
// the user's own file keeps its mode and its stream.
TEST(NamedStream, RemovalNeverReachesThroughAFolderSwappedMidway)
{
    // Each walk mode gets a fresh tree, since the swaps leave h and spare in either place.
    for (const bool openat2 : {true, false}) {
        SCOPED_TRACE(openat2 ? "openat2" : "one folder at a time");
        posix::useOpenat2(openat2);
        TempTree tree;
        const std::string start = tree.folder("shared");
        const std::string h = start + "/h";
        const std::string entry = tree.file("shared/h/notes.txt");
        // Both the entry and the victim are 0444, so reaching either would lift a write bit for
        // the moment.
        chmod(entry.c_str(), 0444);
        const std::string victim = tree.file("home/notes.txt", "the user's own");
        TempTree::attribute(victim, "user.Zone.Identifier", "zone");
        chmod(victim.c_str(), 0444);
        const std::string spare = tree.path("spare");
        ASSERT_EQ(symlink(tree.path("home").c_str(), spare.c_str()), 0);

        std::atomic<bool> stop{false};
        // shared/h keeps trading places with spare, a link to home, so the walk meets a folder or
        // a link at h.
        std::thread swapper([&] {
            while (!stop)
                renameat2(AT_FDCWD, h.c_str(), AT_FDCWD, spare.c_str(), RENAME_EXCHANGE);
        });
        const ObjectBeneath found(start + "/h/notes.txt", start.size());
        for (int i = 0; i < 2000; ++i) {
            std::string error;
            deleteNamedStream(found, "user.Zone.Identifier", error);
        }
        stop = true;
        swapper.join();

        struct stat st {};
        ASSERT_EQ(stat(victim.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0444u);
        EXPECT_TRUE(hasAttribute(victim, "user.Zone.Identifier"));
    }
    // Restores the default walk for the tests that follow.
    posix::useOpenat2(true);
}

// The kernel drops the setgid bit on every mode change by a user who is not in the file's group
// and may not keep it: such a file's read-only state is not lifted, and the file stays as it was.
TEST(NamedStream, ReadOnlyIsLiftedOnlyWhereTheModeComesBackWhole)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root, to give a file a group its user is not in";
    TempTree tree;
    chmod(tree.root().c_str(), 0755);
    if (!Unprivileged::reaches(tree.root()))
        GTEST_SKIP() << "user nobody cannot enter the temporary folder " << tree.root();
    constexpr uid_t nobody = 65534;
    constexpr gid_t otherGroup = 65534;
    struct Case {
        const char* what;
        gid_t group;
        bool asNobody;  // the file's owner; root keeps setgid in any case (CAP_FSETID)
        bool removed;
    };
    // In every case nobody owns the file. The labels name the group and who removes: nobody, or
    // root with asNobody false.
    const Case cases[] = {
        {"a group the user is not in", otherGroup, true, false},
        {"the user's own group", getegid(), true, true},
        {"a user who may keep setgid", otherGroup, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string f = tree.file(c.what, "data");
        TempTree::attribute(f, "user.Zone.Identifier", "zone");
        ASSERT_EQ(chown(f.c_str(), nobody, c.group), 0);
        // 02555 sets setgid with no write bits, so the removal must lift write and then restore
        // the whole mode.
        ASSERT_EQ(chmod(f.c_str(), 02555), 0);
        std::string error;
        bool removed = false;
        {
            // The inner block bounds the Unprivileged object to this one call.
            std::optional<Unprivileged> owner;
            if (c.asNobody)
                owner.emplace();
            removed = deleteNamedStream(ObjectBeneath(f), "user.Zone.Identifier", error);
        }
        EXPECT_EQ(removed, c.removed) << error;
        EXPECT_EQ(hasAttribute(f, "user.Zone.Identifier"), !c.removed);
        if (!c.removed) {
            // A refusal names the setgid bit in its message.
            EXPECT_NE(error.find("Setgid"), std::string::npos) << error;
        }
        struct stat st {};
        ASSERT_EQ(stat(f.c_str(), &st), 0);
        // The full mode 02555, setgid included, is expected afterwards in every case, whether or
        // not the stream was removed.
        EXPECT_EQ(st.st_mode & 07777, 02555u);
    }
}
