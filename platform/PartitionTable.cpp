/*
 * Reads a disk's partition table through a caller's reader of byte ranges and lists each
 * partition's number, byte offset and byte length. readPartitionTable reads the MBR at byte 0. An
 * entry of type 0xEE sends it to the GUID table; otherwise it takes the primary entries and
 * follows the extended partition's chain of boot records. A GUID table that fails a check yields
 * an empty PartitionTable, not a partial one.
 */
#include "platform/PartitionTable.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <set>

namespace platform {
namespace {

// MBR and extended boot records are counted in 512-byte sectors, whatever the disk's own sector
// size.
constexpr uint64_t MbrSector = 512;
// Enough for every table in use (128 entries of 128 bytes is the usual) and a bound on what a
// damaged header can make us read.
constexpr uint64_t MaxGptEntryBytes = 1 << 20;
constexpr int MaxLogicalPartitions = 256;

uint64_t little(std::span<const unsigned char> bytes, size_t at, size_t size)
{
    uint64_t value = 0;
    for (size_t i = size; i-- > 0;)
        value = (value << 8) | bytes[at + i];
    return value;
}

// The standard reflected CRC-32 that GPT uses for its header and entry array. The lookup table is
// built once, on first use.
uint32_t crc32(std::span<const unsigned char> bytes)
{
    static const auto table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k)
                c = c & 1 ? 0xEDB88320 ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    uint32_t crc = 0xFFFFFFFF;
    for (const unsigned char b : bytes)
        crc = table[(crc ^ b) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFF;
}

struct MbrEntry {
    unsigned type = 0;
    uint64_t start = 0;  // sectors
    uint64_t sectors = 0;
};

using Sector = std::array<unsigned char, MbrSector>;

// The four entries of an MBR or extended boot record; nothing when the sector is none (no
// signature, or a boot flag other than 0x00 and 0x80, as in the boot sector of a file system).
bool readMbrEntries(const Sector& sector, std::array<MbrEntry, 4>& entries)
{
    if (sector[510] != 0x55 || sector[511] != 0xAA)
        return false;
    for (size_t i = 0; i < 4; ++i) {
        const std::span<const unsigned char> entry(sector.data() + 446 + 16 * i, 16);
        // A boot flag is only 0x00 or 0x80. Any other value marks a file system's boot sector that
        // also carries the signature.
        if (entry[0] != 0x00 && entry[0] != 0x80)
            return false;
        // The type is at byte 4; the first sector at byte 8 and the sector count at byte 12 are
        // both 32-bit little-endian.
        entries[i] = {entry[4], little(entry, 8, 4), little(entry, 12, 4)};
    }
    return true;
}

bool isExtended(unsigned type) { return type == 0x05 || type == 0x0F || type == 0x85; }

void addPartition(PartitionTable& table, int number, uint64_t startSector, uint64_t sectors,
                  uint64_t sectorSize)
{
    if (sectors != 0)
        table.partitions.push_back({number, startSector * sectorSize, sectors * sectorSize});
}

// The logical partitions in the chain of extended boot records that starts at `extendedStart`.
void readLogicalPartitions(const DiskReader& read, uint64_t extendedStart, PartitionTable& table)
{
    std::set<uint64_t> visited;
    uint64_t recordSector = extendedStart;
    // The visited set stops a chain that loops back on itself. The number bound caps the chain at
    // 256 logical partitions.
    for (int number = 5; number < 5 + MaxLogicalPartitions && visited.insert(recordSector).second;) {
        Sector sector;
        std::array<MbrEntry, 4> entries;
        if (!read(recordSector * MbrSector, sector) || !readMbrEntries(sector, entries))
            return;
        // The first entry's start counts from this record's own sector. The second entry, which
        // leads to the next record, counts from the start of the extended partition.
        if (entries[0].type != 0 && !isExtended(entries[0].type))
            addPartition(table, number++, recordSector + entries[0].start, entries[0].sectors, MbrSector);
        if (!isExtended(entries[1].type))
            return;
        recordSector = extendedStart + entries[1].start;
    }
}

// The GUID table whose header lies in the second sector of `sectorSize` bytes.
bool readGpt(const DiskReader& read, uint64_t sectorSize, PartitionTable& table)
{
    std::vector<unsigned char> header(sectorSize);
    if (!read(sectorSize, header) || std::memcmp(header.data(), "EFI PART", 8) != 0)
        return false;
    const uint64_t headerSize = little(header, 12, 4);
    if (headerSize < 92 || headerSize > sectorSize)
        return false;
    const uint32_t headerCrc = static_cast<uint32_t>(little(header, 16, 4));
    // The header's CRC is computed over the header with its own CRC field zeroed.
    std::memset(header.data() + 16, 0, 4);
    if (crc32({header.data(), headerSize}) != headerCrc)
        return false;
    const uint64_t entriesSector = little(header, 72, 8);
    const uint64_t count = little(header, 80, 4);
    const uint64_t entrySize = little(header, 84, 4);
    // count and entrySize are 32-bit values, so their product fits in 64 bits. The 1 MiB cap
    // bounds the read, and the last test keeps entriesSector * sectorSize in range.
    if (entrySize < 128 || entrySize % 8 != 0 || count * entrySize > MaxGptEntryBytes
        || entriesSector > UINT64_MAX / sectorSize)
        return false;
    std::vector<unsigned char> entries(count * entrySize);
    if (!read(entriesSector * sectorSize, entries) || crc32(entries) != little(header, 88, 4))
        return false;
    table.kind = PartitionTableKind::Gpt;
    for (uint64_t i = 0; i < count; ++i) {
        const std::span<const unsigned char> entry(entries.data() + i * entrySize, entrySize);
        // An entry whose type GUID (its first 16 bytes) is all zero is unused. Numbers are the
        // slot index plus one, so unused slots leave gaps.
        const bool unused =
            std::all_of(entry.begin(), entry.begin() + 16, [](unsigned char b) { return b == 0; });
        const uint64_t first = little(entry, 32, 8);
        const uint64_t last = little(entry, 40, 8);
        if (!unused && first <= last && last < UINT64_MAX / sectorSize)
            addPartition(table, static_cast<int>(i + 1), first, last - first + 1, sectorSize);
    }
    return true;
}

}  // namespace

PartitionTable readPartitionTable(const DiskReader& read)
{
    PartitionTable table;
    Sector sector;
    std::array<MbrEntry, 4> entries;
    if (!read(0, sector) || !readMbrEntries(sector, entries))
        return table;
    for (const MbrEntry& entry : entries)
        if (entry.type == 0xEE)
            return readGpt(read, 512, table) || readGpt(read, 4096, table) ? table : PartitionTable();
    table.kind = PartitionTableKind::Mbr;
    for (int i = 0; i < 4; ++i) {
        if (isExtended(entries[i].type))
            continue;
        if (entries[i].type != 0)
            addPartition(table, i + 1, entries[i].start, entries[i].sectors, MbrSector);
    }
    // An MBR has one extended partition; its logical ones are numbered from 5.
    const auto extended = std::find_if(entries.begin(), entries.end(),
                                       [](const MbrEntry& entry) { return isExtended(entry.type); });
    // Only the first extended entry's chain is read.
    if (extended != entries.end())
        readLogicalPartitions(read, extended->start, table);
    return table;
}

}  // namespace platform
