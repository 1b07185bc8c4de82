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
    if (!platform::isValidUtf8(text))
        std::abort();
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
