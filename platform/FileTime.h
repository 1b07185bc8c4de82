// File times as the file system keeps them and their conversion to local calendar time.
#pragma once

#include <cstdint>

namespace platform {

// 100-nanosecond ticks since 1 January 1601 00:00 UTC (the FILETIME count), on every platform.
using FileTime = uint64_t;

// A local date and time with the range and the 2-second resolution of a DOS date.
struct DosDateTime {
    int year = 1980;  // 1980 .. 2107
    int month = 1;  // 1 .. 12
    int day = 1;  // 1 .. 31
    int hour = 0;
    int minute = 0;
    int second = 0;  // even
};

// UTC file time -> local DOS date and time. False when the local time lies outside 1980..2107.
bool fileTimeToLocalDos(FileTime time, DosDateTime& out);

// Local DOS date and time -> UTC file time. False when the value is not a valid DOS date.
bool localDosToFileTime(const DosDateTime& local, FileTime& out);

}  // namespace platform
