// Partition tables that lie: the parser ends and keeps what can be trusted. Tables as the real
// tools write them are checked in NtfsDirectTest (made by sfdisk).
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/PartitionTable.h"

using namespace platform;

namespace {

struct Disk {
    std::string bytes = std::string(1 << 20, '\0');

    DiskReader reader() const
    {
        return [this](uint64_t offset, std::span<unsigned char> into) {
            if (offset > bytes.size() || into.size() > bytes.size() - offset)
                return false;
            std::memcpy(into.data(), bytes.data() + offset, into.size());
            return true;
        };
    }
    void le(uint64_t at, uint64_t value, int size)
    {
        for (int i = 0; i < size; ++i)
            bytes[at + i] = static_cast<char>(value >> (8 * i));
    }
    // Entry `index` of the boot record in `sector`.
    void entry(uint64_t sector, int index, unsigned type, uint64_t start, uint64_t count)
    {
        const uint64_t at = sector * 512 + 446 + 16 * index;
        bytes[at + 4] = static_cast<char>(type);
        le(at + 8, start, 4);
        le(at + 12, count, 4);
        le(sector * 512 + 510, 0xAA55, 2);
    }
};

TEST(PartitionTableTest, ExtendedChainThatLoopsEnds)
{
    Disk disk;
    disk.entry(0, 0, 0x07, 64, 100);
    disk.entry(0, 1, 0x05, 1000, 1000);
    disk.entry(1000, 0, 0x07, 10, 20);  // logical 5
    disk.entry(1000, 1, 0x05, 0, 1000);  // the next record is this one again
    const PartitionTable table = readPartitionTable(disk.reader());
    ASSERT_EQ(table.kind, PartitionTableKind::Mbr);
    ASSERT_EQ(table.partitions.size(), 2u);
    EXPECT_EQ(table.partitions[0].number, 1);
    EXPECT_EQ(table.partitions[1].number, 5);
    EXPECT_EQ(table.partitions[1].offset, 1010u * 512);
    EXPECT_EQ(table.partitions[1].length, 20u * 512);
}

TEST(PartitionTableTest, NoTableInWhatOnlyLooksLikeOne)
{
    Disk fileSystemBootSector;  // a boot sector's code where the entries would be
    fileSystemBootSector.entry(0, 0, 0x07, 64, 100);
    fileSystemBootSector.bytes[446] = 0x33;
    EXPECT_EQ(readPartitionTable(fileSystemBootSector.reader()).kind, PartitionTableKind::None);

    Disk gptWithoutValidHeader;  // protective MBR, "EFI PART" but a wrong checksum
    gptWithoutValidHeader.entry(0, 0, 0xEE, 1, 2047);
    std::memcpy(gptWithoutValidHeader.bytes.data() + 512, "EFI PART", 8);
    gptWithoutValidHeader.le(512 + 12, 92, 4);
    EXPECT_EQ(readPartitionTable(gptWithoutValidHeader.reader()).kind, PartitionTableKind::None);

    Disk cutShort;  // an extended partition beyond the disk's end
    cutShort.entry(0, 0, 0x0F, 1 << 30, 100);
    const PartitionTable table = readPartitionTable(cutShort.reader());
    EXPECT_EQ(table.kind, PartitionTableKind::Mbr);
    EXPECT_TRUE(table.partitions.empty());
}

}  // namespace
