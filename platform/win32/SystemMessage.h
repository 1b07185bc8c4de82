// The system's own words for a Win32 error code, in the user's language.
#pragma once

#include <windows.h>

#include <string>

namespace platform::win32 {

std::string systemMessage(DWORD code);

}  // namespace platform::win32
