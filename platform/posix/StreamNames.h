// How named streams are spelled as `user.` attributes: `user.NAME` (ntfs-3g, browsers, other
// tools) or `user.DosStream.NAME:$DATA` (Samba's streams_xattr).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform::posix {

// The stream name an attribute stands for; false for attributes outside `user.`.
bool streamNameOfAttribute(std::string_view attribute, std::string_view& streamName);

// The attribute names that may hold the stream with this raw name (":NAME:$DATA"), in the order
// to try them; empty when the raw name has not that form.
std::vector<std::string> attributesOfRawName(std::string_view rawName);

}  // namespace platform::posix
