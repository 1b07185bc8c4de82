// TMyFF::MatchMask against a plain reference matcher: "*" takes any run of characters, "?" one
// character, any other mask byte matches the same byte. Characters are counted by the engine's one
// rule (platform::utf8CharLength). Input: the name, a NUL byte, the mask.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "engine/walk/myFF.h"
#include "platform/Text.h"

namespace {

// Whether name[i..] matches mask[j..]; every (i, j) is worked out once.
class Reference {
public:
    Reference(std::string_view name, std::string_view mask)
        : name_(name), mask_(mask), memo_((name.size() + 1) * (mask.size() + 1), Unknown)
    {}
    bool matches(size_t i, size_t j)
    {
        signed char& known = memo_[i * (mask_.size() + 1) + j];
        if (known == Unknown)
            known = compute(i, j) ? 1 : 0;
        return known == 1;
    }

private:
    static constexpr signed char Unknown = -1;
    size_t next(size_t i) const { return i + platform::utf8CharLength(name_, i); }
    bool compute(size_t i, size_t j)
    {
        if (j == mask_.size())
            return i == name_.size();
        if (mask_[j] == '*')
            return matches(i, j + 1) || (i < name_.size() && matches(next(i), j));
        if (i == name_.size())
            return false;
        if (mask_[j] == '?')
            return matches(next(i), j + 1);
        return name_[i] == mask_[j] && matches(i + 1, j + 1);
    }
    std::string_view name_, mask_;
    std::vector<signed char> memo_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 4096)
        return 0;  // the reference's table grows with the square
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const size_t nul = input.find('\0');
    if (nul == std::string_view::npos)
        return 0;
    const std::string_view name = input.substr(0, nul);
    const std::string_view mask = input.substr(nul + 1);
    if (TMyFF::MatchMask(name, mask) != Reference(name, mask).matches(0, 0))
        abort();
    return 0;
}
