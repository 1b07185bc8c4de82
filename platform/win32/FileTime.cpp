/*
 * Converts UTC file times to local calendar times and back, the DOS paths going through the packed
 * DOS date and time words with their two-second steps.
 */
#include "platform/FileTime.h"

#include <windows.h>

namespace platform {

namespace {

bool isLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int daysInMonth(int year, int month)
{
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Month is 1-based and must lie in 1..12; isValidDos checks it before calling.
    return month == 2 && isLeapYear(year) ? 29 : days[month - 1];
}

// The DOS fields hold only these ranges; anything else would spill into the neighbouring bits.
bool isValidDos(const LocalDateTime& value)
{
    return value.year >= 1980 && value.year <= 2107 && value.month >= 1 && value.month <= 12 && value.day >= 1
           && value.day <= daysInMonth(value.year, value.month) && value.hour >= 0 && value.hour <= 23
           && value.minute >= 0 && value.minute <= 59 && value.second >= 0 && value.second <= 59;
}

}  // namespace

bool fileTimeToLocal(FileTime time, LocalDateTime& out)
{
    if (time == UnknownFileTime)
        return false;
    const FILETIME utc{static_cast<DWORD>(time), static_cast<DWORD>(time >> 32)};
    FILETIME local;
    SYSTEMTIME clock;
    if (!FileTimeToLocalFileTime(&utc, &local) || !FileTimeToSystemTime(&local, &clock))
        return false;
    // Seconds round down to even, matching DOS precision: 37 becomes 36.
    out = LocalDateTime{clock.wYear, clock.wMonth,  clock.wDay,
                        clock.wHour, clock.wMinute, clock.wSecond / 2 * 2};
    return true;
}

bool fileTimeToLocalDos(FileTime time, LocalDateTime& out)
{
    const FILETIME utc{static_cast<DWORD>(time), static_cast<DWORD>(time >> 32)};
    FILETIME local;
    WORD date = 0;
    WORD clock = 0;
    if (!FileTimeToLocalFileTime(&utc, &local) || !FileTimeToDosDateTime(&local, &date, &clock))
        return false;
    // The date word packs years since 1980 in bits 9 to 15, the month in bits 5 to 8 and the day
    // in bits 0 to 4.
    out.year = 1980 + (date >> 9);
    out.month = (date >> 5) & 0x0F;
    out.day = date & 0x1F;
    // The time word holds hours in bits 11 to 15, minutes in 5 to 10 and halved seconds in 0 to 4,
    // so 0 to 29 becomes 0 to 58.
    out.hour = clock >> 11;
    out.minute = (clock >> 5) & 0x3F;
    out.second = (clock & 0x1F) * 2;
    return true;
}

bool localDosToFileTime(const LocalDateTime& local, FileTime& out)
{
    if (!isValidDos(local))
        return false;
    // Packing reverses that layout; the range check keeps each field inside its bits.
    const WORD date = static_cast<WORD>(((local.year - 1980) << 9) | (local.month << 5) | local.day);
    const WORD clock = static_cast<WORD>((local.hour << 11) | (local.minute << 5) | (local.second / 2));
    FILETIME localTime;
    FILETIME utc;
    if (!DosDateTimeToFileTime(date, clock, &localTime) || !LocalFileTimeToFileTime(&localTime, &utc))
        return false;
    out = (static_cast<uint64_t>(utc.dwHighDateTime) << 32) | utc.dwLowDateTime;
    return true;
}

}  // namespace platform
