// The first sector of an NTFS volume: whether a sector is one, and the geometry it gives. Plain
// code on 512 bytes, shared by the search for NTFS volumes and the reader that opens them.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace platform {

struct NtfsBootSector {
    uint32_t bytesPerSector = 0;
    uint32_t clusterSize = 0;
    uint32_t mftRecordSize = 0;
    uint64_t totalSectors = 0;
    uint64_t mftCluster = 0;
    uint64_t mirrorCluster = 0;  // where $MFTMirr, the copy of the first MFT records, lies
    uint64_t serialNumber = 0;

    // The bytes the file system uses; the backup boot sector after them is not needed to read it.
    uint64_t volumeBytes() const { return totalSectors * bytesPerSector; }
    // How many MFT records $MFTMirr holds: as many as fill a cluster, at least four.
    uint32_t mirrorRecords() const
    {
        return clusterSize <= 4 * mftRecordSize ? 4 : clusterSize / mftRecordSize;
    }
};

// The boot sector's geometry; nothing when the sector is no NTFS boot sector or gives sizes no
// NTFS volume can have.
std::optional<NtfsBootSector> parseNtfsBootSector(std::span<const unsigned char, 512> sector);

}  // namespace platform
