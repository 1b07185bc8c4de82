// The program's small helpers: dotted numbers, the ";"-separated lists of the settings file, path
// and quoting helpers, and the program's version text. Path helpers use the platform's
// separator ("\" on Windows, "/" elsewhere).
#pragma once

#include <cstdint>
#include <string>

// "1.234.567": groups of three digits separated by ".", whatever the locale.
std::string IntToDottedStr(int32_t Value);
std::string Int64ToDottedStr(int64_t Value);

// Field Index (0 = first) of a ";"-separated list as an integer; Default when the field is
// missing, empty or not a number. Index must be below 255 (std::out_of_range otherwise).
int32_t GetListField(const std::string& Text, unsigned Index, int32_t Default);

// Path with the separator at its end (an empty path gives the separator alone).
std::string AddBackslash(const std::string& Path);
// Path without one trailing separator.
std::string RemoveBackslash(const std::string& Path);
// The file name without folder and without everything from its first ".".
std::string ExtractBareFileName(const std::string& Path);
// Text without one leading and then one trailing double quote.
std::string StripQuotes(const std::string& Text);
// Path in double quotes when it holds a blank.
std::string QuoteIfSpaces(const std::string& Path);

// The program's version, Parts numbers of it (1 to 4; less counts as 1, more as 4): "1.1".
std::string GetFileVersionText(int Parts);

#ifdef _WIN32
// Opens the shell's property sheet of FileName with the page named Page in front.
bool ShowPropertiesDialog(void* Wnd, const std::string& FileName, const char* Page);
#endif
