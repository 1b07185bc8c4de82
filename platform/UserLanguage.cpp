/*
 * Decides between German and English from a locale name, the POSIX environment or a Windows
 * LANGID. A C or POSIX locale and an empty name count as German.
 */
#include "platform/UserLanguage.h"

namespace platform {

namespace {

bool isSet(const char* value) { return value && *value; }

bool isCLocale(std::string_view name)
{
    // The codeset and modifier are cut off first, so "C.UTF-8" counts as C.
    const std::string_view base = name.substr(0, name.find_first_of(".@"));
    return base.empty() || base == "C" || base == "POSIX";
}

}  // namespace

UserLanguage languageOfLocale(std::string_view name)
{
    if (isCLocale(name) || name.starts_with("de"))
        return UserLanguage::German;
    return UserLanguage::English;
}

UserLanguage languageOfEnvironment(const char* language, const char* lcAll, const char* lcMessages,
                                   const char* lang)
{
    const char* locale = isSet(lcAll) ? lcAll : isSet(lcMessages) ? lcMessages : isSet(lang) ? lang : "";
    if (isCLocale(locale) || !isSet(language))
        return languageOfLocale(locale);
    // An empty entry ("::en") is skipped, as gettext skips it.
    std::string_view list(language);
    // Only leading empty entries are skipped, and only the first entry decides: LANGUAGE "::en"
    // with LANG "de_DE" gives English.
    while (!list.empty() && list.front() == ':')
        list.remove_prefix(1);
    if (list.empty())
        return languageOfLocale(locale);
    return languageOfLocale(list.substr(0, list.find(':')));
}

UserLanguage languageOfLangId(uint16_t langId)
{
    constexpr uint16_t primaryGerman = 0x07;  // LANG_GERMAN
    // 0x3ff keeps the primary language: 0x0407 and 0x0C07 both give 0x07.
    return (langId & 0x3ff) == primaryGerman ? UserLanguage::German : UserLanguage::English;
}

}  // namespace platform
