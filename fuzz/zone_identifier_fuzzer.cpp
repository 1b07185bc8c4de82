// The Zone.Identifier parser on any bytes: besides what the sanitizers watch for, every text it
// gives must be valid UTF-8, whatever encoding the bytes pretend to have.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "engine/FileOrigin.h"
#include "platform/Text.h"

namespace {

void requireUtf8(std::string_view text)
{
    for (size_t i = 0; i < text.size();) {
        char32_t cp = 0;
        const int length = platform::decodeUtf8(text, i, cp);
        if (length == 0 || (cp >= 0xD800 && cp <= 0xDFFF))
            std::abort();
        i += static_cast<size_t>(length);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    for (const bool complete : {true, false}) {
        const std::optional<FileOrigin> origin = ParseZoneIdentifier({data, size}, complete);
        if (!origin)
            continue;
        requireUtf8(origin->HostUrl);
        requireUtf8(origin->ReferrerUrl);
        for (const auto& [key, value] : origin->OtherKeys) {
            requireUtf8(key);
            requireUtf8(value);
        }
    }
    return 0;
}
