#include "platform/UserLanguage.h"

#include <windows.h>

namespace platform {

UserLanguage userLanguage() { return languageOfLangId(GetUserDefaultUILanguage()); }

}  // namespace platform
