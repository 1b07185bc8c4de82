#include "engine/FileOrigin.h"

#include "engine/DirectVolume.h"

#include <algorithm>
#include <charconv>
#include <unordered_set>

#include "platform/NamedStream.h"
#include "platform/Text.h"
#include "platform/Translation.h"

namespace {

constexpr char32_t ReplacementChar = 0xFFFD;

enum class Encoding { Ansi, Utf8, Utf16Le, Utf16Be };

// The encoding and the length of its byte-order mark. Without a mark, UTF-16 shows itself by the
// zero byte beside the first character, which is ASCII in every such text ("[" or a blank).
std::pair<Encoding, size_t> detectEncoding(std::span<const unsigned char> b)
{
    if (b.size() >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF)
        return {Encoding::Utf8, 3};
    if (b.size() >= 2 && b[0] == 0xFF && b[1] == 0xFE)
        return {Encoding::Utf16Le, 2};
    if (b.size() >= 2 && b[0] == 0xFE && b[1] == 0xFF)
        return {Encoding::Utf16Be, 2};
    if (b.size() >= 2 && b[0] != 0 && b[1] == 0)
        return {Encoding::Utf16Le, 0};
    if (b.size() >= 2 && b[0] == 0 && b[1] != 0)
        return {Encoding::Utf16Be, 0};
    return {Encoding::Ansi, 0};
}

// UTF-16 to UTF-8; a surrogate without its partner becomes U+FFFD, an odd last byte is dropped.
std::string fromUtf16(std::span<const unsigned char> b, bool bigEndian)
{
    std::string out;
    out.reserve(b.size() / 2);
    const auto unitAt = [&](size_t i) {
        return bigEndian ? char32_t(b[i] << 8 | b[i + 1]) : char32_t(b[i + 1] << 8 | b[i]);
    };
    for (size_t i = 0; i + 1 < b.size(); i += 2) {
        char32_t cp = unitAt(i);
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 3 < b.size()) {
            const char32_t low = unitAt(i + 2);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                i += 2;
            }
        }
        platform::appendUtf8(out, cp >= 0xD800 && cp <= 0xDFFF ? ReplacementChar : cp);
    }
    return out;
}

// The text as valid UTF-8. ANSI text that is valid UTF-8 already (as some tools write it) stays
// as it is; any other is Windows-1252, the code page of the Windows programs that write such
// marks. Text marked as UTF-8 that is not gets U+FFFD for each stray byte.
std::string decodeText(std::span<const unsigned char> bytes)
{
    const auto [encoding, bomLength] = detectEncoding(bytes);
    bytes = bytes.subspan(bomLength);
    if (encoding == Encoding::Utf16Le || encoding == Encoding::Utf16Be)
        return fromUtf16(bytes, encoding == Encoding::Utf16Be);
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (encoding == Encoding::Utf8)
        return platform::withReplacementChars(text);
    if (platform::isValidUtf8(text))
        return std::string(text);
    std::string out;
    out.reserve(text.size() + text.size() / 2);
    for (const unsigned char byte : bytes) {
        const char32_t c = platform::windows1252Char(byte);
        platform::appendUtf8(out, c ? c : ReplacementChar);
    }
    return out;
}

std::string_view trimmed(std::string_view s)
{
    // NUL too: some writers end the text with a C string's terminator.
    constexpr std::string_view blanks(" \t\v\f\0", 5);
    const size_t first = s.find_first_not_of(blanks);
    if (first == std::string_view::npos)
        return {};
    return s.substr(first, s.find_last_not_of(blanks) - first + 1);
}

char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

std::string asciiLower(std::string_view s)
{
    std::string lower(s);
    for (char& c : lower)
        c = asciiLower(c);
    return lower;
}

bool equalsIgnoreAsciiCase(std::string_view a, std::string_view b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](char x, char y) { return asciiLower(x) == asciiLower(y); });
}

std::optional<int64_t> integerOf(std::string_view text)
{
    int64_t value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (text.empty() || ec != std::errc() || ptr != end)
        return std::nullopt;
    return value;
}

// The lines of `text`, each without its end (CR LF, LF or a lone CR). `lastIsWhole`: the text
// ends where the stream ends, so a last line without a line end is a line all the same.
template <typename Visit>
void forEachLine(std::string_view text, bool lastIsWhole, Visit visit)
{
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) {
            if (lastIsWhole)
                visit(text.substr(start));
            return;
        }
        visit(text.substr(start, end - start));
        start = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
    }
}

class ZoneTransferReader {
public:
    void line(std::string_view raw)
    {
        const std::string_view line = trimmed(raw);
        if (line.starts_with('[')) {
            const size_t close = line.find(']');
            inSection_ = close != std::string_view::npos
                         && equalsIgnoreAsciiCase(trimmed(line.substr(1, close - 1)), "ZoneTransfer");
            found_ = found_ || inSection_;
            return;
        }
        const size_t equals = line.find('=');
        if (!inSection_ || line.starts_with(';') || equals == std::string_view::npos)
            return;
        key(trimmed(line.substr(0, equals)), trimmed(line.substr(equals + 1)));
    }

    std::optional<FileOrigin> result()
    {
        return found_ ? std::optional<FileOrigin>(std::move(origin_)) : std::nullopt;
    }

private:
    void key(std::string_view name, std::string_view value)
    {
        // Windows takes the first of a key given twice, in any case.
        if (name.empty() || !seen_.insert(asciiLower(name)).second)
            return;
        const std::optional<int64_t> zoneId =
            equalsIgnoreAsciiCase(name, "ZoneId") ? integerOf(value) : std::nullopt;
        if (zoneId)
            origin_.ZoneId = zoneId;
        else if (equalsIgnoreAsciiCase(name, "HostUrl"))
            origin_.HostUrl = value;
        else if (equalsIgnoreAsciiCase(name, "ReferrerUrl"))
            origin_.ReferrerUrl = value;
        else
            origin_.OtherKeys.emplace_back(name, value);
    }
    FileOrigin origin_;
    std::unordered_set<std::string> seen_;
    bool inSection_ = false;
    bool found_ = false;
};

bool isNamed(const TStreamRecord& stream, std::string_view name)
{
    const std::string_view raw = stream.RawName;
    constexpr std::string_view suffix = ":$DATA";
    return raw.size() == name.size() + 1 + suffix.size() && raw.front() == ':' && raw.ends_with(suffix)
           && equalsIgnoreAsciiCase(raw.substr(1, name.size()), name);
}

// An xdg mark's value: the address as its writer gave it (UTF-8 by the convention), without the
// C string terminator a few writers store with it.
std::string markValue(std::span<const unsigned char> bytes)
{
    std::string value(bytes.begin(), bytes.end());
    while (!value.empty() && value.back() == '\0')
        value.pop_back();
    return value;
}

}  // namespace

std::string_view ZoneName(int64_t zoneId)
{
    // German whatever the language: JSON carries these; a text for people translates them.
    static constexpr std::string_view names[] = {
        platform::sourceText("Lokaler Computer"), platform::sourceText("Lokales Intranet"),
        platform::sourceText("Vertrauenswürdige Sites"), platform::sourceText("Internet"),
        platform::sourceText("Eingeschränkte Sites")};
    return zoneId >= 0 && zoneId < int64_t(std::size(names)) ? names[zoneId] : std::string_view();
}

std::optional<FileOrigin> ParseZoneIdentifier(std::span<const unsigned char> bytes, bool complete)
{
    if (bytes.size() > OriginTextLimit) {
        bytes = bytes.first(OriginTextLimit);
        complete = false;
    }
    ZoneTransferReader reader;
    forEachLine(decodeText(bytes), complete, [&](std::string_view line) { reader.line(line); });
    return reader.result();
}

OriginMark OriginMarkOf(const TStreamRecord& stream)
{
    // Stream names are compared as NTFS compares them, without regard to case.
    if (isNamed(stream, "Zone.Identifier"))
        return OriginMark::ZoneIdentifier;
    if (isNamed(stream, "xdg.origin.url"))
        return OriginMark::OriginUrl;
    if (isNamed(stream, "xdg.referrer.url"))
        return OriginMark::ReferrerUrl;
    return OriginMark::None;
}

std::optional<FileOrigin> OriginOfStream(const TStreamRecord& stream, std::span<const unsigned char> bytes,
                                         bool complete)
{
    const OriginMark mark = OriginMarkOf(stream);
    if (mark == OriginMark::ZoneIdentifier)
        return ParseZoneIdentifier(bytes, complete);
    // An address that may have been cut is no address.
    if (mark == OriginMark::None || !complete || bytes.size() > OriginTextLimit)
        return std::nullopt;
    std::string value = markValue(bytes);
    if (value.empty())
        return std::nullopt;
    FileOrigin origin;
    (mark == OriginMark::OriginUrl ? origin.HostUrl : origin.ReferrerUrl) = std::move(value);
    return origin;
}

namespace {

// The origin one stream of an object gives, read from the disk (at most OriginTextLimit bytes):
// none when the stream is no origin mark, cannot be read, or says nothing.
std::optional<FileOrigin> ReadStreamOrigin(const TFileObject& entry, const TStreamRecord& stream)
{
    if (OriginMarkOf(stream) == OriginMark::None)
        return std::nullopt;
    std::vector<unsigned char> bytes;
    std::string error;
    const platform::ReadResult read = ReadStreamBytes(entry, stream, OriginTextLimit, bytes, error);
    if (!platform::readSucceeded(read))
        return std::nullopt;
    return OriginOfStream(stream, bytes, read == platform::ReadResult::Ok);
}

}  // namespace

std::optional<FileOrigin> ReadOrigin(const TFileObject& entry)
{
    // Most hits carry no mark: they cost no path and no read.
    if (std::none_of(entry.Streams.begin(), entry.Streams.end(),
                     [](const TStreamRecord& s) { return OriginMarkOf(s) != OriginMark::None; }))
        return std::nullopt;
    std::optional<FileOrigin> zone;
    FileOrigin marks;  // the addresses of the xdg marks
    bool markFound = false;
    for (const TStreamRecord& stream : entry.Streams) {
        const OriginMark mark = OriginMarkOf(stream);
        if (mark == OriginMark::None || (mark == OriginMark::ZoneIdentifier && zone))
            continue;
        std::optional<FileOrigin> found = ReadStreamOrigin(entry, stream);
        if (!found)
            continue;
        if (mark == OriginMark::ZoneIdentifier) {
            zone = std::move(found);
            continue;
        }
        markFound = true;
        if (marks.HostUrl.empty())
            marks.HostUrl = std::move(found->HostUrl);
        if (marks.ReferrerUrl.empty())
            marks.ReferrerUrl = std::move(found->ReferrerUrl);
    }
    if (!zone && !markFound)
        return std::nullopt;
    FileOrigin origin = zone ? std::move(*zone) : FileOrigin{};
    if (origin.HostUrl.empty())
        origin.HostUrl = std::move(marks.HostUrl);
    if (origin.ReferrerUrl.empty())
        origin.ReferrerUrl = std::move(marks.ReferrerUrl);
    return origin;
}
