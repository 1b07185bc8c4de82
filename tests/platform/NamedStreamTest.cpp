#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "platform/NamedStream.h"
#include "support/SambaValues.h"
#include "support/TempTree.h"

using namespace platform;

namespace {
std::string text(const std::vector<unsigned char>& bytes) { return {bytes.begin(), bytes.end()}; }
bool hasAttribute(const std::string& path, const char* name)
{
    return lgetxattr(path.c_str(), name, nullptr, 0) >= 0;
}
}  // namespace

TEST(NamedStream, ReadsTheAttributeItIsGivenAndSambaDataWithoutItsNul)
{
    TempTree tree;
    const std::string f = tree.file("a");
    // Both spellings of one name: each is its own stream.
    TempTree::attribute(f, "user.Zone.Identifier", "plain");
    TempTree::attribute(f, samba::streamAttribute("Zone.Identifier"), samba::streamValue("from samba"));
    TempTree::attribute(f, samba::streamAttribute("by hand"), "no NUL");
    TempTree::attribute(f, samba::streamAttribute("large"), samba::streamValue(std::string(2000, 'x')));
    TempTree::attribute(f, "user.DOSATTRIB", samba::dosAttrib(0x20));
    std::vector<unsigned char> out;
    EXPECT_EQ(readNamedStream(f, "user.Zone.Identifier", out, 1024), ReadResult::Ok);
    EXPECT_EQ(text(out), "plain");
    EXPECT_EQ(readNamedStream(f, "user.DosStream.Zone.Identifier:$DATA", out, 1024), ReadResult::Ok);
    EXPECT_EQ(text(out), "from samba");
    EXPECT_EQ(readNamedStream(f, "user.DosStream.Zone.Identifier:$DATA", out, 4), ReadResult::Truncated);
    EXPECT_EQ(text(out), "from");
    EXPECT_EQ(readNamedStream(f, "user.DosStream.by hand:$DATA", out, 1024), ReadResult::Ok);
    EXPECT_EQ(text(out), "no NUL");
    EXPECT_EQ(readNamedStream(f, "user.DosStream.large:$DATA", out, 1 << 20), ReadResult::Ok);
    EXPECT_EQ(out.size(), 2000u);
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
    ASSERT_EQ(mkfifo(tree.path("fifo").c_str(), 0644), 0);
    EXPECT_EQ(readFileContent(tree.path("fifo"), out, 100), ReadResult::Failed) << "and does not block";
    EXPECT_EQ(readFileContent(tree.root(), out, 100), ReadResult::Failed);
}

TEST(NamedStream, DeletesAStreamAndRestoresAMissingOwnerWriteBit)
{
    TempTree tree;
    const std::string f = tree.file("ro");
    TempTree::attribute(f, "user.Zone.Identifier", "zone");
    TempTree::attribute(f, "user.keep", "k");
    chmod(f.c_str(), 0444);
    std::string error;
    EXPECT_TRUE(deleteNamedStream(f, "user.Zone.Identifier", error)) << error;
    EXPECT_FALSE(hasAttribute(f, "user.Zone.Identifier"));
    EXPECT_TRUE(hasAttribute(f, "user.keep"));
    struct stat st;
    stat(f.c_str(), &st);
    EXPECT_EQ(st.st_mode & 07777, 0444u);

    EXPECT_FALSE(deleteNamedStream(f, "user.Zone.Identifier", error)) << "already gone";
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
    EXPECT_TRUE(deleteNamedStream(f, samba::streamAttribute("Zone.Identifier"), error)) << error;
    EXPECT_FALSE(hasAttribute(f, "user.DosStream.Zone.Identifier:$DATA"));
    EXPECT_TRUE(hasAttribute(f, "user.Zone.Identifier"));

    for (const char* notAStream : {"user.DOSATTRIB", ":Zone.Identifier:$DATA", ""}) {
        EXPECT_FALSE(deleteNamedStream(f, notAStream, error)) << notAStream;
        EXPECT_FALSE(error.empty());
    }
    EXPECT_TRUE(hasAttribute(f, "user.DOSATTRIB"));

    const std::string link = tree.path("link");
    ASSERT_EQ(symlink(f.c_str(), link.c_str()), 0);
    error.clear();
    EXPECT_FALSE(deleteNamedStream(link, "user.Zone.Identifier", error));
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
    chmod(victim.c_str(), 0400);
    const std::string entry = tree.file("entry");
    chmod(entry.c_str(), 0444);  // no owner write bit: the removal lifts it for the moment
    const std::string link = tree.path("link");
    ASSERT_EQ(symlink(victim.c_str(), link.c_str()), 0);

    std::atomic<bool> stop{false};
    std::thread swapper([&] {
        while (!stop)
            renameat2(AT_FDCWD, entry.c_str(), AT_FDCWD, link.c_str(), RENAME_EXCHANGE);
    });
    for (int i = 0; i < 3000; ++i) {
        std::string error;
        deleteNamedStream(entry, "user.Zone.Identifier", error);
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
    constexpr uid_t nobody = 65534;
    if (asRoot) {
        ASSERT_EQ(chown(f.c_str(), nobody, nobody), 0);
        chmod(tree.root().c_str(), 0755);
    }
    chmod(f.c_str(), 0);
    const pid_t child = fork();
    if (child == 0) {
        if (asRoot && (setgid(nobody) != 0 || setuid(nobody) != 0))
            _exit(3);
        if (access(tree.root().c_str(), X_OK) != 0)
            _exit(4);
        std::string error;
        _exit(deleteNamedStream(f, "user.Zone.Identifier", error) ? 0 : 1);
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
    EXPECT_EQ(st.st_mode & 07777, 0u);
}
