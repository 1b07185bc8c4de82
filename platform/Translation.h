// The program's texts in the user's language. German is the source: every text is written in German
// in the code, marked with `translated`, and looked up in the English catalog when the user reads
// English. The catalog is the GNU gettext one the build makes (po/en.po), installed beside the
// program as share/locale/en/LC_MESSAGES/qenads.mo.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "platform/MessageCatalog.h"
#include "platform/UserLanguage.h"

namespace platform {

// `german` in the language in use. Its name, like those of `formatted` and `sourceText`, is the
// mark by which the catalog's sources are collected from the code.
std::string translated(std::string_view german);

// The German `pattern` in the language in use with "%1" to "%9" replaced by the arguments ("%%"
// gives "%"): the order of the parts is the translation's.
std::string formatted(std::string_view pattern, std::initializer_list<std::string_view> arguments);

// Marks a text that is kept as a constant and translated where it is shown.
constexpr const char* sourceText(const char* german) { return german; }

// The language the texts are in.
UserLanguage textLanguage();

// Switches the texts to `language`, English ones from `catalog` (without one they stay German).
// Meant for the start of the program, before other threads run.
void useLanguage(UserLanguage language, std::optional<MessageCatalog> catalog = std::nullopt);

// Where the English catalog lies for the program file `programFile`: <its folder>/../share/locale/
// en/LC_MESSAGES/qenads.mo, in the build tree as in the installed package.
std::string catalogPathFor(const std::string& programFile);

// Reads the catalog at `path`; nothing when it is missing or broken.
std::optional<MessageCatalog> readCatalog(const std::string& path);

// Uses the user's language with the catalog beside the running program. A user who reads English
// but whose catalog is missing gets German texts and English dates and numbers.
void useUserLanguage();

// A whole number with groups of three digits: "1.234.567" in German, "1,234,567" in English.
std::string groupedNumber(int64_t value);
// The same with `mark` between the groups, whatever the language.
std::string groupDigits(int64_t value, char mark);

}  // namespace platform
