/*
 * Converts between a file time, counted in ticks of one ten-millionth of a second with
 * UnixEpochTicks marking 1970, and a local calendar time whose seconds are rounded down to even
 * values. fileTimeToLocalDos adds the 1980 to 2107 year range to fileTimeToLocal, and
 * localDosToFileTime checks that range and each field before asking mktime for the seconds.
 */
#include "platform/FileTime.h"

#include <ctime>

namespace platform {
namespace {
constexpr FileTime UnixEpochTicks = 116444736000000000ULL;
constexpr FileTime TicksPerSecond = 10000000ULL;
}  // namespace

bool fileTimeToLocal(FileTime time, LocalDateTime& out)
{
    // UnknownFileTime yields false, and `out` stays as it was.
    if (time == UnknownFileTime)
        return false;
    // Whole seconds towards the past, so that a time just before 1970 lies in 1969.
    const int64_t seconds =
        time >= UnixEpochTicks
            ? static_cast<int64_t>((time - UnixEpochTicks) / TicksPerSecond)
            : -static_cast<int64_t>((UnixEpochTicks - time + TicksPerSecond - 1) / TicksPerSecond);
    const time_t since1970 = static_cast<time_t>(seconds);
    struct tm local;
    if (!localtime_r(&since1970, &local))
        return false;
    out = LocalDateTime{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                        local.tm_hour,        local.tm_min,     local.tm_sec / 2 * 2};
    return true;
}

bool fileTimeToLocalDos(FileTime time, LocalDateTime& out)
{
    LocalDateTime local;
    if (!fileTimeToLocal(time, local) || local.year < 1980 || local.year > 2107)
        return false;
    out = local;
    return true;
}

bool localDosToFileTime(const LocalDateTime& local, FileTime& out)
{
    if (local.year < 1980 || local.year > 2107 || local.month < 1 || local.month > 12 || local.day < 1
        || local.day > 31 || local.hour < 0 || local.hour > 23 || local.minute < 0 || local.minute > 59
        || local.second < 0 || local.second > 59)
        return false;
    struct tm t = {};
    t.tm_year = local.year - 1900;
    t.tm_mon = local.month - 1;
    t.tm_mday = local.day;
    t.tm_hour = local.hour;
    t.tm_min = local.minute;
    t.tm_sec = local.second / 2 * 2;
    // -1 lets mktime judge whether daylight saving applies at that local time.
    t.tm_isdst = -1;
    const time_t seconds = mktime(&t);
    if (seconds == static_cast<time_t>(-1))
        return false;
    out = UnixEpochTicks + static_cast<FileTime>(seconds) * TicksPerSecond;
    return true;
}

}  // namespace platform
