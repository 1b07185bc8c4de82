#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include "platform/NamedStream.h"
#include "support/TempTree.h"

using namespace platform;

namespace {
std::string text(const std::vector<unsigned char>& bytes) { return {bytes.begin(), bytes.end()}; }
bool hasAttribute(const std::string& path, const char* name)
{
    return lgetxattr(path.c_str(), name, nullptr, 0) >= 0;
}
}  // namespace

TEST(NamedStream, ReadsEitherSpellingByRawName)
{
    TempTree tree;
    const std::string f = tree.file("a");
    TempTree::attribute(f, "user.Zone.Identifier", "zone");
    TempTree::attribute(f, "user.DosStream.samba:$DATA", "from samba");
    std::vector<unsigned char> out;
    EXPECT_EQ(readNamedStream(f, ":Zone.Identifier:$DATA", out, 1024), ReadResult::Ok);
    EXPECT_EQ(text(out), "zone");
    EXPECT_EQ(readNamedStream(f, ":samba:$DATA", out, 1024), ReadResult::Ok);
    EXPECT_EQ(text(out), "from samba");
    EXPECT_EQ(readNamedStream(f, ":samba:$DATA", out, 4), ReadResult::Truncated);
    EXPECT_EQ(text(out), "from");
    EXPECT_EQ(readNamedStream(f, ":missing:$DATA", out, 1024), ReadResult::Failed);
    EXPECT_EQ(readNamedStream(f, "no raw name", out, 1024), ReadResult::Failed);
    EXPECT_TRUE(out.empty());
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
    EXPECT_TRUE(deleteNamedStream(f, ":Zone.Identifier:$DATA", 1, error)) << error;
    EXPECT_FALSE(hasAttribute(f, "user.Zone.Identifier"));
    EXPECT_TRUE(hasAttribute(f, "user.keep"));
    struct stat st;
    stat(f.c_str(), &st);
    EXPECT_EQ(st.st_mode & 07777, 0444u);

    EXPECT_FALSE(deleteNamedStream(f, ":Zone.Identifier:$DATA", 1, error)) << "already gone";
    EXPECT_FALSE(error.empty());
    stat(f.c_str(), &st);
    EXPECT_EQ(st.st_mode & 07777, 0444u) << "restored after a failure too";
}
