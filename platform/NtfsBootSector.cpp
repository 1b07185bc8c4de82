/*
 * Checks a sector for the NTFS signature and decodes its geometry. It refuses every size or
 * position no NTFS volume can have, so later arithmetic on the fields stays in range.
 */
#include "platform/NtfsBootSector.h"

#include <bit>
#include <cstring>

namespace platform {
namespace {
// Reads `size` bytes (at most 8) at `at` as a little-endian number, folding in from the most
// significant byte down.
uint64_t little(std::span<const unsigned char> bytes, size_t at, size_t size)
{
    uint64_t value = 0;
    for (size_t i = size; i-- > 0;)
        value = (value << 8) | bytes[at + i];
    return value;
}
}  // namespace

std::optional<NtfsBootSector> parseNtfsBootSector(std::span<const unsigned char, 512> sector)
{
    if (std::memcmp(sector.data() + 3, "NTFS    ", 8) != 0)
        return std::nullopt;
    NtfsBootSector boot;
    boot.bytesPerSector = static_cast<uint32_t>(little(sector, 0x0B, 2));
    if (boot.bytesPerSector < 256 || boot.bytesPerSector > 4096 || !std::has_single_bit(boot.bytesPerSector))
        return std::nullopt;
    // Above 0x80 the count is a negative power of two: clusters beyond 64 KiB.
    const unsigned perCluster = sector[0x0D];
    // 0x08 gives 8 sectors. 0xF4 gives 1 << 12 = 4096 sectors, which at 512 bytes each is 2 MiB,
    // the largest cluster let through. 0 and the bytes 0x81 to 0xF3 give 0 and are refused.
    const uint64_t sectorsPerCluster =
        perCluster <= 0x80 ? perCluster : (perCluster >= 0xF4 ? uint64_t(1) << (256 - perCluster) : 0);
    if (sectorsPerCluster == 0 || !std::has_single_bit(sectorsPerCluster)
        || boot.bytesPerSector * sectorsPerCluster > (uint64_t(1) << 21))
        return std::nullopt;
    boot.clusterSize = static_cast<uint32_t>(boot.bytesPerSector * sectorsPerCluster);
    // Positive: clusters per record; negative: the record size as a power of two.
    const auto perRecord = static_cast<int8_t>(sector[0x40]);
    // 0xF6 reads as -10, which means a 1024-byte record. The -31 bound keeps the shift in range.
    const uint64_t recordSize = perRecord > 0 ? uint64_t(perRecord) * boot.clusterSize
                                              : (perRecord >= -31 ? uint64_t(1) << -perRecord : 0);
    if (recordSize < boot.bytesPerSector || recordSize > 65536 || !std::has_single_bit(recordSize))
        return std::nullopt;
    boot.mftRecordSize = static_cast<uint32_t>(recordSize);
    boot.totalSectors = little(sector, 0x28, 8);
    boot.mftCluster = little(sector, 0x30, 8);
    boot.mirrorCluster = little(sector, 0x38, 8);
    boot.serialNumber = little(sector, 0x48, 8);
    const uint64_t clusters = boot.totalSectors / sectorsPerCluster;
    // The 2^48 cap keeps volumeBytes() below 2^60 even with 4096-byte sectors. Both MFT and mirror
    // must fall inside the volume's clusters.
    if (boot.totalSectors == 0 || boot.totalSectors > (uint64_t(1) << 48) || boot.mftCluster >= clusters
        || boot.mirrorCluster >= clusters)
        return std::nullopt;
    return boot;
}

}  // namespace platform
