#include "platform/posix/StreamNames.h"

#include <vector>

namespace platform::posix {
namespace {
constexpr std::string_view UserPrefix = "user.";
constexpr std::string_view SambaPrefix = "user.DosStream.";
constexpr std::string_view DataSuffix = ":$DATA";
}  // namespace

bool streamNameOfAttribute(std::string_view attribute, std::string_view& streamName)
{
    if (!attribute.starts_with(UserPrefix))
        return false;
    if (attribute.starts_with(SambaPrefix) && attribute.ends_with(DataSuffix)
        && attribute.size() > SambaPrefix.size() + DataSuffix.size()) {
        streamName =
            attribute.substr(SambaPrefix.size(), attribute.size() - SambaPrefix.size() - DataSuffix.size());
    } else {
        streamName = attribute.substr(UserPrefix.size());
    }
    return true;
}

std::vector<std::string> attributesOfRawName(std::string_view rawName)
{
    if (rawName.size() < 1 + DataSuffix.size() || rawName.front() != ':' || !rawName.ends_with(DataSuffix))
        return {};
    const std::string_view name = rawName.substr(1, rawName.size() - 1 - DataSuffix.size());
    std::vector<std::string> candidates{std::string(UserPrefix).append(name)};
    if (!name.empty())
        candidates.push_back(std::string(SambaPrefix).append(name).append(DataSuffix));
    return candidates;
}

}  // namespace platform::posix
