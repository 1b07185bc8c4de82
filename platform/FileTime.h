// File times as the file system keeps them and their conversion to local calendar time.
#pragma once

#include <cstdint>

namespace platform {

// 100-nanosecond ticks since 1 January 1601 00:00 UTC (the FILETIME count), on every platform.
using FileTime = uint64_t;
// No time known: the file system gave none, or one the count cannot hold (a POSIX time before
// 1601 or after the year 60000).
inline constexpr FileTime UnknownFileTime = 0;

// A local date and time. The seconds are even, as a DOS date keeps them, so a time shows and sorts
// the same whichever conversion made it.
struct LocalDateTime {
    int year = 1980;
    int month = 1;  // 1 .. 12
    int day = 1;  // 1 .. 31
    int hour = 0;
    int minute = 0;
    int second = 0;  // even
};

// UTC file time -> local date and time, in any year the platform converts (Windows: up to 30827;
// POSIX: every year the count holds). False for UnknownFileTime and where the platform cannot.
bool fileTimeToLocal(FileTime time, LocalDateTime& out);

// UTC file time -> local DOS date and time. False when the local time lies outside 1980..2107.
bool fileTimeToLocalDos(FileTime time, LocalDateTime& out);

// Local DOS date and time -> UTC file time. False when the value is not a valid DOS date.
bool localDosToFileTime(const LocalDateTime& local, FileTime& out);

}  // namespace platform
