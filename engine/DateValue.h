// Date values: days since 30 December 1899 00:00 as a double, the fraction being the time of day
// (the OLE automation date). The result list shows and sorts file dates as such values.
#pragma once

#include <string>

#include "platform/FileTime.h"

double EncodeDateValue(const platform::DosDateTime& local);
// False for values outside 1 January 1 .. 31 December 9999.
bool DecodeDateValue(double value, platform::DosDateTime& local);
// "dd.mm.yyyy hh:mm"; a value of 0 gives "30.12.1899 00:00".
std::string FormatDateText(double value);
// "yyyy-mm-dd hh:mm", for English readers and for other programs; empty outside the range.
std::string FormatIsoDateText(double value);
