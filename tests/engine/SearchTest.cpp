/*
 * Checks the pattern search in memory and in files. A pattern and case sensitivity are set and a
 * buffer or file name is handed over; FindFirst and then FindNext yield offsets until -1. The
 * cases show that matches never overlap and that an empty or too long pattern finds nothing. They
 * also cover a new pattern replacing the old one and files that are empty, missing or sparse
 * beyond 2 GiB.
 */
#include <gtest/gtest.h>
#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

#include "engine/walk/Searches.h"
#include "support/TempTree.h"

namespace {
// FindFirst starts the search and each FindNext continues after the last match, so collecting
// until -1 gives every offset in order.
std::vector<int64_t> allMatches(TBaseSearch& s, const std::string& buffer)
{
    s.SetBuffer(reinterpret_cast<const unsigned char*>(buffer.data()), buffer.size());
    std::vector<int64_t> found;
    for (int64_t at = s.FindFirst(); at != -1; at = s.FindNext())
        found.push_back(at);
    return found;
}
}  // namespace

TEST(PatternSearch, FindsEveryNonOverlappingMatch)
{
    struct Case {
        std::string pattern, buffer;
        bool caseSensitive;
        std::vector<int64_t> expected;
    } cases[] = {
        {"abc", "xxabcxxabc", true, {2, 7}},  {"aa", "aaaa", true, {0, 2}},
        {"Stream", "a STREAM b", false, {2}}, {"Stream", "a STREAM b", true, {}},
        {"toolong", "short", false, {}},      {"x", "abxcx", true, {2, 4}},
        {"end", "the end", true, {4}},        {"", "anything", true, {}},
        {"abcab", "abcabcab", true, {0}},
    };
    // Matches resume after the previous one ends: "aa" in "aaaa" gives 0 and 2, not 1, and "abcab"
    // in "abcabcab" finds only 0 although another copy starts at 3.
    for (const Case& c : cases) {
        TBaseSearch s;
        s.SetPattern(c.pattern);
        s.SetCaseSensitive(c.caseSensitive);
        EXPECT_EQ(allMatches(s, c.buffer), c.expected) << c.pattern << " in " << c.buffer;
    }
}

TEST(PatternSearch, RebuildsItsTablesWhenThePatternChanges)
{
    TBaseSearch s;
    s.SetPattern("abc");
    EXPECT_EQ(allMatches(s, "zzzabc"), std::vector<int64_t>{3});
    s.SetPattern("zz");
    EXPECT_EQ(allMatches(s, "zzzabc"), std::vector<int64_t>{0});
    TBaseSearch empty;
    empty.SetPattern("a");
    EXPECT_EQ(empty.FindFirst(), -1) << "no buffer";
}

// Sparse files as POSIX makes them; WindowsScanTest.cpp holds the Windows counterpart.
#ifndef _WIN32
TEST(FileSearch, SearchesFilesOfAnySize)
{
    TempTree tree;
    TFileSearch s;
    s.SetPattern("needle");
    s.SetFilename(tree.file("small", "hay hay NEEDLE hay"));
    // No case sensitivity was set, yet "needle" matches "NEEDLE" at offset 8, so the default
    // ignores case.
    EXPECT_EQ(s.FindFirst(), 8);
    s.SetFilename(tree.file("empty"));
    EXPECT_EQ(s.FindFirst(), -1);
    s.SetFilename(tree.path("missing"));
    EXPECT_EQ(s.FindFirst(), -1);

    // A sparse file beyond 2 GiB with the pattern at its very end.
    const std::string big = tree.file("big");
    // 2 GiB plus 4096 bytes lies past any 32-bit offset. The pattern fills the last 6 bytes, so it
    // is found at size - 6 and everything before it is a hole.
    const off_t size = (off_t{2} << 30) + 4096;
    int fd = open(big.c_str(), O_WRONLY);
    ASSERT_EQ(ftruncate(fd, size - 6), 0);
    ASSERT_EQ(pwrite(fd, "needle", 6, size - 6), 6);
    close(fd);
    s.SetCaseSensitive(true);
    s.SetFilename(big);
    EXPECT_EQ(s.FindFirst(), size - 6);
}
#endif  // _WIN32
