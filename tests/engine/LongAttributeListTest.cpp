// A file with more attributes than the kernel lists (listxattr: E2BIG) is never taken for one
// without streams: it is a hit with the streams that can be asked for by name, marked and counted
// as not listed whole, and its Zone.Identifier can be removed.
#include <gtest/gtest.h>
#include <sys/xattr.h>

#include <map>
#include <set>

#include "engine/StreamActions.h"
#include "engine/ZoneIdentifier.h"
#include "engine/mfsADS.h"
#include "support/LongAttributeList.h"
#include "support/SambaValues.h"
#include "support/TempTree.h"

namespace {

const std::string zoneText = "[ZoneTransfer]\r\nZoneId=3\r\n";

bool hasAttribute(const std::string& path, const std::string& name)
{
    return lgetxattr(path.c_str(), name.c_str(), nullptr, 0) >= 0;
}

}  // namespace

TEST(LongAttributeList, IsAHitWithTheStreamsFoundByNameAndCountedAsIncomplete)
{
    TempTree tree;
    const std::string volume = tree.folder("volume");
    TmpfsMount mount(volume);
    if (!mount.mounted())
        GTEST_SKIP() << "skipped: " << mount.whyNot();
    const std::string download = tree.file("volume/download.exe", "MZ");
    TempTree::attribute(download, "user.Zone.Identifier", zoneText);
    TempTree::attribute(download, samba::streamAttribute("Zone.Identifier"), samba::streamValue(zoneText));
    TempTree::attribute(download, "user.xdg.origin.url", "https://example.org/download.exe");
    const std::string unnamed = tree.file("volume/unnamed.bin", "x");  // nothing to find by name
    const std::string listed = tree.file("volume/listed.txt", "y");
    TempTree::attribute(listed, "user.Zone.Identifier", zoneText);
    for (const std::string& path : {download, unnamed})
        if (const std::string whyNot = makeAttributeListTooLong(path); !whyNot.empty())
            GTEST_SKIP() << "skipped: " << whyNot;

    Tmfs store;
    std::vector<std::string> folders{volume};
    myFFRecr criteria;
    criteria.Folders = &folders;
    store.Scan(criteria);

    std::map<std::string, TFileObject*> entries;
    for (int i = 0; i < store.Count(); ++i)
        entries[store[i].FileName.substr(volume.size() + 1)] = &store[i];
    ASSERT_EQ(entries.size(), 3u) << "every file is a hit";
    std::map<std::string, int64_t> streams;
    for (const TStreamRecord& s : entries["download.exe"]->Streams)
        streams[s.PlatformName] = s.Size;
    EXPECT_EQ(streams, (std::map<std::string, int64_t>{{"user.Zone.Identifier", 26},
                                                       {"user.DosStream.Zone.Identifier:$DATA", 26},
                                                       {"user.xdg.origin.url", 32}}));
    EXPECT_TRUE(entries["download.exe"]->StreamsIncomplete);
    EXPECT_TRUE(entries["unnamed.bin"]->Streams.empty());
    EXPECT_TRUE(entries["unnamed.bin"]->StreamsIncomplete);
    EXPECT_FALSE(entries["listed.txt"]->StreamsIncomplete);
    EXPECT_EQ(store.IncompleteLists, 2);
    EXPECT_EQ(std::set<std::string>(store.IncompleteListPaths.begin(), store.IncompleteListPaths.end()),
              (std::set<std::string>{download, unnamed}));

    std::string error;
    EXPECT_EQ(RemoveZoneIdentifier(*entries["download.exe"], error), ZoneRemoval::Removed) << error;
    EXPECT_FALSE(hasAttribute(download, "user.Zone.Identifier"));
    EXPECT_FALSE(hasAttribute(download, samba::streamAttribute("Zone.Identifier")));
    EXPECT_TRUE(hasAttribute(download, "user.filler.00000")) << "nothing else is touched";

    // Read again after a removal, the entry keeps saying that its list is not whole.
    ASSERT_TRUE(RemoveStream(*entries["download.exe"], "user.xdg.origin.url", error)) << error;
    EXPECT_TRUE(entries["download.exe"]->Streams.empty());
    EXPECT_TRUE(entries["download.exe"]->StreamsIncomplete);
}
