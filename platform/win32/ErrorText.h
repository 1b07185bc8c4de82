// The system's own words for a Win32 error code, for messages shown to the user.
#pragma once

#include <string>

namespace platform::win32 {

// In the user's language, without the line break the system ends it with; "Systemfehler N"
// for a code the system has no text for.
std::string systemMessage(unsigned long code);

}  // namespace platform::win32
