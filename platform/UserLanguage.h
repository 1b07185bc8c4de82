// Which language the user reads: German for German users and where nothing says otherwise
// (German is the program's own language), English for everyone else. The command line and the
// window choose their texts by the same rule.
#pragma once

#include <cstdint>
#include <string_view>

namespace platform {

enum class UserLanguage { German, English };

// The language of a locale or language name ("de_DE.UTF-8", "en", "C"): German for "de..." and
// for the C/POSIX locale or no name, English otherwise.
UserLanguage languageOfLocale(std::string_view name);

// The POSIX environment's choice for messages, as GNU gettext makes it: the locale is the first of
// LC_ALL, LC_MESSAGES and LANG that is set and not empty; unless that is C/POSIX (or none),
// the first entry of the ":"-separated list LANGUAGE comes before it. Null: not set.
UserLanguage languageOfEnvironment(const char* language, const char* lcAll, const char* lcMessages,
                                   const char* lang);

// Windows: a LANGID as GetUserDefaultUILanguage answers it; German for every German variant.
UserLanguage languageOfLangId(uint16_t langId);

// The running user's language: the environment on POSIX systems; on Windows the display language,
// unless LC_ALL, LC_MESSAGES or LANG is set, which then decide as on POSIX (GNU gettext's rule there).
UserLanguage userLanguage();

}  // namespace platform
