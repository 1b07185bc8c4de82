// Partition tables and NTFS boot sectors on any bytes, as the search for NTFS volumes meets them
// in a disk image: the sanitizers watch for reads beyond the disk, and a table that loops must
// end. The input is the start of the disk; what lies beyond it cannot be read.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/NtfsBootSector.h"
#include "platform/PartitionTable.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto table = platform::readPartitionTable([&](uint64_t offset, std::span<unsigned char> into) {
        if (offset > size || into.size() > size - offset)
            return false;
        std::memcpy(into.data(), data + offset, into.size());
        return true;
    });
    std::array<unsigned char, 512> sector{};
    for (const platform::Partition& partition : table.partitions)
        if (partition.offset < size) {
            const size_t length = std::min<uint64_t>(sector.size(), size - partition.offset);
            std::memcpy(sector.data(), data + partition.offset, length);
            platform::parseNtfsBootSector(sector);
        }
    std::memcpy(sector.data(), data, std::min(sector.size(), size));
    platform::parseNtfsBootSector(sector);
    return 0;
}
