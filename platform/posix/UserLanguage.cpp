#include "platform/UserLanguage.h"

#include <cstdlib>

namespace platform {

UserLanguage userLanguage()
{
    // Unset variables are passed as null; languageOfEnvironment does the choosing.
    return languageOfEnvironment(std::getenv("LANGUAGE"), std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"),
                                 std::getenv("LANG"));
}

}  // namespace platform
