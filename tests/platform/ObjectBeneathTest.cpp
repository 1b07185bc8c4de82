// How an object names its start folder and the path below it, for a scan's entries and for an
// object the user names directly: roots, relative paths and the start folder itself.
#include <gtest/gtest.h>

#include "platform/ObjectBeneath.h"

namespace {

using platform::ObjectBeneath;

struct Case {
    ObjectBeneath object;
    const char* startFolder;
    const char* below;
};

TEST(ObjectBeneath, SplitsIntoTheStartFolderAndThePathBelowIt)
{
#ifdef _WIN32
    const Case cases[] = {
        {ObjectBeneath("C:\\scan\\h\\file", 7), "C:\\scan", "h\\file"},
        {ObjectBeneath("C:\\x", 3), "C:\\", "x"},
        {ObjectBeneath("C:\\scan", 7), "C:\\scan", ""},
        {ObjectBeneath("C:\\folder\\file"), "C:\\folder", "file"},
        {ObjectBeneath("C:\\file"), "C:\\", "file"},
    };
#else
    const Case cases[] = {
        {ObjectBeneath("/scan/h/file", 5), "/scan", "h/file"},
        {ObjectBeneath("/x/y", 1), "/", "x/y"},  // a scan of the root
        {ObjectBeneath("/scan", 5), "/scan", ""},  // the start folder itself
        {ObjectBeneath("/", 1), "/", ""},
        {ObjectBeneath("scan/file", 4), "scan", "file"},
        {ObjectBeneath("/folder/file"), "/folder", "file"},
        {ObjectBeneath("/file"), "/", "file"},
        {ObjectBeneath("file"), ".", "file"},
        {ObjectBeneath("/folder/"), "/folder", ""},
    };
#endif
    for (const Case& c : cases) {
        EXPECT_EQ(c.object.startFolder(), c.startFolder) << c.object.path();
        EXPECT_EQ(c.object.below(), c.below) << c.object.path();
    }
}

}  // namespace
