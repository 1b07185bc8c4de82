/*
 * Converts between calendar times and date values and formats date values as text. Two helpers map
 * proleptic Gregorian dates to and from a count of days since 1 January 1970, and subtracting the
 * count of 30 December 1899 turns that into a date value's day number. Encoding and decoding give
 * the fraction of a negative value as a time of day that runs forwards, so the sign belongs to the
 * day count only.
 */
#include "engine/DateValue.h"

#include <cmath>
#include <cstdio>

namespace {

// Days since 1 January 1970 of a proleptic Gregorian date (H. Hinnant's algorithm).
long daysFromCivil(long y, unsigned m, unsigned d)
{
    // Years start on 1 March here, so January and February count in the previous year and the leap
    // day is the last day of a year.
    y -= m <= 2;
    const long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<long>(doe) - 719468;
}

void civilFromDays(long z, long& y, unsigned& m, unsigned& d)
{
    z += 719468;
    // Floor division into 400-year eras of 146097 days, also for negative counts; doe is the day
    // within its era.
    const long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y = static_cast<long>(yoe) + era * 400 + (m <= 2);
}

// The day count of date value 0, computed once; 29 December 1899 is one less, so it encodes to day
// -1.
const long DateValueEpoch = daysFromCivil(1899, 12, 30);
constexpr double SecondsPerDay = 86400.0;

}  // namespace

bool IsKnownDate(double value) { return value > -693594.0 && value < 2958466.0; }

double EncodeDateValue(const platform::LocalDateTime& local)
{
    const long days =
        daysFromCivil(local.year, static_cast<unsigned>(local.month), static_cast<unsigned>(local.day))
        - DateValueEpoch;
    const double timeOfDay = (local.hour * 3600.0 + local.minute * 60.0 + local.second) / SecondsPerDay;
    // Days before the epoch count backwards while their time of day still counts forwards.
    return days < 0 ? static_cast<double>(days) - timeOfDay : static_cast<double>(days) + timeOfDay;
}

double DateInTimeOrder(double value)
{
    const double day = std::trunc(value);
    // The fraction of a negative value is mirrored within its day: -1.25 gives -1 + 0.25 = -0.75,
    // and noon of that day, -1.5, gives -0.5.
    return value < 0 ? day + (day - value) : value;
}

bool DecodeDateValue(double value, platform::LocalDateTime& local)
{
    // Days before the epoch count backwards while their time of day still counts forwards.
    if (!IsKnownDate(value))
        return false;
    double dayPart = std::trunc(value);
    double fraction = std::fabs(value - dayPart);
    // Seconds are rounded, so a fraction a hair below a whole day becomes 86400 and moves dayPart
    // one further from zero instead of showing 24:00.
    long seconds = std::lround(fraction * SecondsPerDay);
    if (seconds >= 86400) {
        seconds -= 86400;
        dayPart += value < 0 ? -1 : 1;
    }
    long y;
    unsigned m, d;
    civilFromDays(static_cast<long>(dayPart) + DateValueEpoch, y, m, d);
    local = platform::LocalDateTime{static_cast<int>(y),
                                    static_cast<int>(m),
                                    static_cast<int>(d),
                                    static_cast<int>(seconds / 3600),
                                    static_cast<int>(seconds / 60 % 60),
                                    static_cast<int>(seconds % 60)};
    return true;
}

namespace {

// The date in one of the two orders, or empty outside the range.
std::string dateText(double value, bool yearFirst)
{
    platform::LocalDateTime t;
    if (!DecodeDateValue(value, t))
        return {};
    char text[32];
    if (yearFirst)
        std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d", t.year, t.month, t.day, t.hour,
                      t.minute);
    else
        std::snprintf(text, sizeof text, "%02d.%02d.%04d %02d:%02d", t.day, t.month, t.year, t.hour,
                      t.minute);
    return text;
}

}  // namespace

std::string FormatDateText(double value) { return dateText(value, false); }

std::string FormatIsoDateText(double value) { return dateText(value, true); }
