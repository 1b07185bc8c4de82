// TBaseSearch against a plain search: every match from the start, not overlapping, with and
// without regard to case. Input: a flags byte (bit 0: with case), the pattern's length, the
// pattern, the buffer.
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/walk/Searches.h"

namespace {

std::vector<int64_t> plainFind(const std::string& pattern, const uint8_t* buffer, size_t size, bool withCase)
{
    auto key = [withCase](unsigned char b) {
        return withCase ? b : static_cast<unsigned char>(std::tolower(b));
    };
    std::vector<int64_t> found;
    if (pattern.empty())
        return found;
    for (size_t at = 0; at + pattern.size() <= size;) {
        size_t k = 0;
        while (k < pattern.size() && key(buffer[at + k]) == key(static_cast<unsigned char>(pattern[k])))
            ++k;
        if (k == pattern.size()) {
            found.push_back(static_cast<int64_t>(at));
            at += pattern.size();
        } else {
            ++at;
        }
    }
    return found;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2 || size_t{data[1]} > size - 2)
        return 0;
    const bool withCase = data[0] & 1;
    const std::string pattern(reinterpret_cast<const char*>(data + 2), data[1]);
    // The buffer ends where libFuzzer's input does, so the sanitizer sees any read beyond it.
    const uint8_t* buffer = data + 2 + data[1];
    const size_t length = size - 2 - data[1];

    TBaseSearch search;
    search.SetCaseSensitive(withCase);
    search.SetPattern(pattern);
    search.SetBuffer(buffer, length);
    std::vector<int64_t> found;
    for (int64_t at = search.FindFirst(); at != -1; at = search.FindNext()) {
        found.push_back(at);
        if (found.size() > length + 1)
            abort();  // it never ends
    }
    if (search.FindNext() != -1 || found != plainFind(pattern, buffer, length, withCase))
        abort();
    return 0;
}
