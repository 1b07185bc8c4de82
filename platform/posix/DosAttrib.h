// Samba's record of a file's DOS attributes, the value of `user.DOSATTRIB` (with `store dos
// attributes`). Older versions write the bits as hex text ("0x20", NUL-terminated); newer ones
// write an NDR record after that text, whose text is then empty: Samba 4.17 writes version 5.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace platform::posix {

// The attribute bits the record holds, read as Samba reads it: the record when one follows the
// text, the text otherwise. Nothing for a damaged record or one without the attribute bits.
std::optional<uint32_t> parseDosAttrib(std::span<const unsigned char> value);

}  // namespace platform::posix
