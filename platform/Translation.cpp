/*
 * Keeps the language and English catalog in effect in two globals, set by useLanguage and read by
 * translated, formatted and groupedNumber. useUserLanguage picks the user's language and, for
 * English, reads the catalog found relative to the program file. Without a catalog the texts stay
 * in their German source.
 */
#include "platform/Translation.h"

#include "platform/ProgramInfo.h"
#include "platform/RegularFile.h"

namespace platform {

namespace {

UserLanguage currentLanguage = UserLanguage::German;
std::optional<MessageCatalog> currentCatalog;

#ifdef _WIN32
constexpr char separator = '\\';
#else
constexpr char separator = '/';
#endif

}  // namespace

std::string translated(std::string_view german)
{
    return std::string(currentCatalog ? currentCatalog->find(german) : german);
}

std::string formatted(std::string_view german, std::initializer_list<std::string_view> arguments)
{
    // One pass: "%N" takes the N-th argument only when there are that many, so "%0", a trailing
    // "%" and "%5" with four arguments stay as written. Arguments are copied, not scanned.
    // Example: "%2 von %1" with {"3", "5"} gives "5 von 3".
    const std::string_view pattern = currentCatalog ? currentCatalog->find(german) : german;
    std::string result;
    result.reserve(pattern.size());
    for (size_t i = 0; i < pattern.size(); ++i) {
        const char next = i + 1 < pattern.size() ? pattern[i + 1] : '\0';
        if (pattern[i] == '%' && next == '%') {
            result += '%';
            ++i;
        } else if (pattern[i] == '%' && next >= '1' && next <= '9' && size_t(next - '1') < arguments.size()) {
            result += arguments.begin()[next - '1'];
            ++i;
        } else {
            result += pattern[i];
        }
    }
    return result;
}

UserLanguage textLanguage() { return currentLanguage; }

void useLanguage(UserLanguage language, std::optional<MessageCatalog> catalog)
{
    currentLanguage = language;
    // A catalog passed along with German is dropped, so translated then returns the source text.
    currentCatalog = language == UserLanguage::English ? std::move(catalog) : std::nullopt;
}

std::string catalogPathFor(const std::string& programFile)
{
    // On Windows either slash ends the folder, and a bare name gives ".". Example:
    // "/usr/bin/qenads" gives "/usr/bin/../share/locale/en/LC_MESSAGES/qenads.mo", which is not
    // normalized.
    const size_t end = programFile.find_last_of(separator == '/' ? "/" : "\\/");
    const std::string folder = end == std::string::npos ? "." : programFile.substr(0, end);
    std::string path = folder;
    for (const char* part : {"..", "share", "locale", "en", "LC_MESSAGES", "qenads.mo"})
        (path += separator) += part;
    return path;
}

std::optional<MessageCatalog> readCatalog(const std::string& path)
{
    std::string bytes;
    if (readRegularFile(path, bytes) != RegularFileRead::Read)
        return std::nullopt;
    return MessageCatalog::parse(std::move(bytes));
}

void useUserLanguage()
{
    const UserLanguage language = userLanguage();
    // German needs no catalog, so none is read.
    if (language == UserLanguage::German) {
        useLanguage(language);
        return;
    }
    const std::string program = programFilePath();
    useLanguage(language, program.empty() ? std::nullopt : readCatalog(catalogPathFor(program)));
}

std::string groupedNumber(int64_t value)
{
    return groupDigits(value, currentLanguage == UserLanguage::English ? ',' : '.');
}

std::string groupDigits(int64_t value, char mark)
{
    const std::string digits = std::to_string(value);
    const size_t firstDigit = value < 0 ? 1 : 0;
    std::string result;
    for (size_t i = 0; i < digits.size(); ++i) {
        result += digits[i];
        const size_t remaining = digits.size() - 1 - i;
        // The i >= firstDigit test keeps a mark from following the minus sign; without it, -123
        // would become "-.123".
        if (i >= firstDigit && remaining > 0 && remaining % 3 == 0)
            result += mark;
    }
    return result;
}

}  // namespace platform
