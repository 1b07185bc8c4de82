// The real qenads-cli with --sidecars on WSL's NAME:Zone.Identifier files: the same output with
// any number of threads and the old output without the option; --dump and --extract read the
// sidecar, --remove-zone-identifier deletes it and nothing else. (No WSL here: the sidecars are
// written as Windows documents them, the stream's INI text in ANSI with CR LF.)
#include <sys/stat.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CliProcess.h"

namespace {

using clitest::RunResult;
using clitest::TempTree;

// Builds a tree with WSL-style sidecars, separate files named NAME:Zone.Identifier beside their
// file or without one, and runs qenads-cli on it in a child process. SetUp builds the same tree
// for each test and skips where the file system takes no user. attributes; zone is the text every
// sidecar holds.
const std::string zone = "[ZoneTransfer]\r\nZoneId=3\r\nHostUrl=https://example.org/tool.zip\r\n";

class CliSidecars : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!t.supportsUserAttributes())
            GTEST_SKIP() << "the temporary folder's file system takes no user. attributes";
        tool = t.file("tool.zip", "PK main data");
        sidecar = t.file("tool.zip:Zone.Identifier", zone);
        // A sidecar whose file does not exist; unlike tool.zip's, it is listed as an entry under
        // its own path.
        orphan = t.file("sub/gone file.txt:Zone.Identifier", zone);
        tagged = t.file("sub/tagged", "t");
        // The user. attribute makes tagged the one entry listed without --sidecars.
        TempTree::attribute(tagged, "user.comment", "x");
        for (int f = 0; f < 50; ++f) {
            const std::string name = "many/f" + std::to_string(f);
            t.file(name, "d");
            // f0, f3, …, f48: 17 of the 50 files get a sidecar, the 17 in the expected line count.
            if (f % 3 == 0)
                t.file(name + ":Zone.Identifier", zone);
        }
    }
    TempTree t;
    std::string tool, sidecar, orphan, tagged;
};

TEST_F(CliSidecars, SameOutputWithAnyThreadsAndTheOldOneWithoutTheOption)
{
    const RunResult one = t.run({"--sidecars", "--threads", "1", "--json", t.tree});
    EXPECT_EQ(one.exitCode, 0) << one.err;
    EXPECT_EQ(one.outLines().size(), 1u + 1u + 1u + 17u);  // tool.zip, the orphan, tagged, many/
    EXPECT_NE(one.out.find("\"path\":\"" + tool + "\""), std::string::npos);
    // The sidecar appears in tool.zip's entry under its platform name, with the zone text's byte
    // count as size.
    EXPECT_NE(one.out.find("\"platformName\":\"./tool.zip:Zone.Identifier\",\"size\":"
                           + std::to_string(zone.size()) + ",\"streamId\":4,\"type\":\"Begleitdatei  \""),
              std::string::npos)
        << one.out;
    EXPECT_NE(one.out.find("\"path\":\"" + orphan + "\""), std::string::npos);
    EXPECT_EQ(one.out.find("\"path\":\"" + sidecar + "\""), std::string::npos) << "not an entry of its own";
    // The output must match byte for byte with 2 and 8 threads, so the listing order cannot depend
    // on which thread finishes first.
    for (const char* threads : {"2", "8"}) {
        const RunResult many = t.run({"--sidecars", "--threads", threads, "--json", t.tree});
        EXPECT_EQ(many.out, one.out) << threads << " threads";
        EXPECT_EQ(many.err, one.err) << threads << " threads";
    }

    const RunResult without = t.run({"--sort", "name", t.tree});
    EXPECT_EQ(without.exitCode, 0) << without.err;
    ASSERT_EQ(without.outLines().size(), 1u) << without.out;
    // Without the option the sidecars are plain files with no streams, so only tagged is listed.
    EXPECT_EQ(without.outLines()[0].substr(0, tagged.size() + 1), tagged + "\t");
}

TEST_F(CliSidecars, DumpAndExtractReadTheSidecar)
{
    RunResult r = t.run({"--dump", tool, "--stream", "Zone.Identifier", "--sidecars"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("00000000: 5B 5A 6F 6E 65 54 72 61 6E 73 66 65 72 5D 0D 0A  [ZoneTransfer]__"),
              std::string::npos)
        << r.out;

    r = t.run({"--dump", tool, "--stream", "Zone.Identifier"});
    // Without --sidecars the short stream name finds nothing on tool.zip and the dump fails with
    // 2.
    EXPECT_EQ(r.exitCode, 2) << "only with --sidecars";

    const std::string large(100 * 1024, 'z');  // more than an attribute can hold
    // Overwrites tool.zip's sidecar with 100 KiB.
    t.file("tool.zip:Zone.Identifier", large);
    const std::string target = t.base() + "/copy";
    // The platform name addresses the sidecar directly, which works without --sidecars; the copy
    // must match all 100 KiB.
    r = t.run({"--extract", tool, "--stream", "./tool.zip:Zone.Identifier", "--output", target});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(clitest::readWholeFile(target), large);
    // --output - writes to standard output; the orphan's sidecar is read though its file does not
    // exist.
    r = t.run({"--extract", orphan, "--stream", "Zone.Identifier", "--sidecars", "--output", "-"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, zone);
}

TEST_F(CliSidecars, RemovalDeletesTheSidecarAndLeavesTheFile)
{
    ASSERT_EQ(chmod(tool.c_str(), 0444), 0);
    const RunResult r = t.run({"--sidecars", "--remove-zone-identifier", "--include", "tool.zip", t.tree});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find("Zone.Identifier entfernt: " + tool + "\n"), std::string::npos) << r.err;
    struct stat st;
    EXPECT_NE(lstat(sidecar.c_str(), &st), 0) << "the sidecar is gone";
    ASSERT_EQ(lstat(tool.c_str(), &st), 0);
    // Masking with 07777 keeps the permission, setuid, setgid and sticky bits, which must still be
    // exactly 0444: removing the sidecar leaves the file's mode and content alone.
    EXPECT_EQ(st.st_mode & 07777, 0444u);
    EXPECT_EQ(clitest::readWholeFile(tool), "PK main data");
    // --include tool.zip keeps the orphan out of the scan, so removal leaves it in place.
    EXPECT_EQ(lstat(orphan.c_str(), &st), 0) << "filtered out, so left alone";
}

}  // namespace
