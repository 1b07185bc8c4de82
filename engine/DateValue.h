// Date values: days since 30 December 1899 00:00 as a double, the fraction being the time of day
// (the OLE automation date). The result list shows and sorts file dates as such values.
#pragma once

#include <limits>
#include <string>

#include "platform/FileTime.h"

// The date of a file whose time is not known: the file system gave none, or one outside the
// years 1 to 9999 that a date value shows. It is no number; the outputs show it as "unbekannt", an
// empty cell or null, and it sorts before every known date.
inline constexpr double UnknownDate = std::numeric_limits<double>::quiet_NaN();
// A value within 1 January 1 .. 31 December 9999, which every function here takes.
bool IsKnownDate(double value);

double EncodeDateValue(const platform::LocalDateTime& local);
// The value as a number that grows with the time it stands for, to order dates by: before the
// epoch a date value counts its days backwards but its time of day forwards (-1.25 is 29 December
// 1899 06:00), so that noon of such a day is the smaller number.
double DateInTimeOrder(double value);
// False for values that are not known dates.
bool DecodeDateValue(double value, platform::LocalDateTime& local);
// "dd.mm.yyyy hh:mm"; a value of 0 gives "30.12.1899 00:00"; empty for one that is not known.
std::string FormatDateText(double value);
// "yyyy-mm-dd hh:mm", for English readers and for other programs; empty for one that is not known.
std::string FormatIsoDateText(double value);
