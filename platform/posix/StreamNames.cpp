/*
 * Maps `user.` attribute names in both spellings to stream names, leaves out Samba's bookkeeping
 * attributes, and trims Samba's trailing NUL from stream data.
 */
#include "platform/posix/StreamNames.h"

namespace platform::posix {
namespace {
constexpr std::string_view UserPrefix = "user.";
constexpr std::string_view SambaPrefix = "user.DosStream.";
constexpr std::string_view DataSuffix = ":$DATA";

bool isSambaBookkeeping(std::string_view attribute)
{
    return attribute == DosAttribAttribute || attribute == "user.SAMBA_PAI";
}
}  // namespace

bool streamNameOfAttribute(std::string_view attribute, std::string_view& streamName)
{
    // Bookkeeping is excluded before the spelling is looked at, so "user.DOSATTRIB" is never taken
    // as a stream named "DOSATTRIB".
    if (!attribute.starts_with(UserPrefix) || isSambaBookkeeping(attribute))
        return false;
    if (isSambaStreamAttribute(attribute)) {
        // For example, "user.DosStream.Zone.Identifier:$DATA" gives "Zone.Identifier".
        streamName =
            attribute.substr(SambaPrefix.size(), attribute.size() - SambaPrefix.size() - DataSuffix.size());
    } else {
        streamName = attribute.substr(UserPrefix.size());
    }
    return true;
}

bool isSambaStreamAttribute(std::string_view attribute)
{
    return attribute.starts_with(SambaPrefix) && attribute.ends_with(DataSuffix)
           && attribute.size() > SambaPrefix.size() + DataSuffix.size();
}

bool isStreamAttribute(std::string_view attribute)
{
    std::string_view ignored;
    return streamNameOfAttribute(attribute, ignored);
}

size_t streamDataLength(std::string_view attribute, std::span<const unsigned char> value)
{
    if (isSambaStreamAttribute(attribute) && !value.empty() && value.back() == 0)
        return value.size() - 1;
    return value.size();
}

}  // namespace platform::posix
