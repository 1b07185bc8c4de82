#include "platform/UserLanguage.h"

#include <windows.h>

#include <cstdlib>

namespace platform {

// As GNU gettext decides on Windows: the POSIX variables where a user has set them (MSYS2, Cygwin,
// a script), the display language otherwise.
UserLanguage userLanguage()
{
    const char* lcAll = std::getenv("LC_ALL");
    const char* lcMessages = std::getenv("LC_MESSAGES");
    const char* lang = std::getenv("LANG");
    for (const char* value : {lcAll, lcMessages, lang})
        if (value && *value)
            return languageOfEnvironment(std::getenv("LANGUAGE"), lcAll, lcMessages, lang);
    return languageOfLangId(GetUserDefaultUILanguage());
}

}  // namespace platform
