// The partitions of a disk or a whole-disk image: an MBR (primary, extended and logical
// partitions) or a GUID partition table. Plain code on bytes read through a callback, so that it
// can be fed anything: a table that points outside the disk, loops or lies about its sizes yields
// what can be trusted of it, never a read beyond what the reader gives.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace platform {

struct Partition {
    // As Linux numbers them: 1..4 the MBR's primary entries, 5.. the logical ones in the order of
    // their chain; in a GUID table the entry's position, counting from 1.
    int number = 0;
    uint64_t offset = 0;  // bytes from the start of the disk
    uint64_t length = 0;  // bytes
};

enum class PartitionTableKind { None, Mbr, Gpt };

struct PartitionTable {
    PartitionTableKind kind = PartitionTableKind::None;
    std::vector<Partition> partitions;  // in the order of their numbers
};

// Fills `into` with the disk's bytes at `offset`; false when they cannot all be read.
using DiskReader = std::function<bool(uint64_t offset, std::span<unsigned char> into)>;

// The table at the start of the disk. A protective MBR leads to the GUID table behind it (with
// 512- or 4096-byte sectors); a GUID table whose checksums do not match counts as none.
PartitionTable readPartitionTable(const DiskReader& read);

}  // namespace platform
