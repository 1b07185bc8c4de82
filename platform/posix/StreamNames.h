// How named streams are spelled as `user.` attributes: `user.NAME` (ntfs-3g, browsers, other
// tools) or `user.DosStream.NAME:$DATA` (Samba's streams_xattr). Samba keeps bookkeeping of its
// own in `user.` attributes too (`user.DOSATTRIB`, `user.SAMBA_PAI`); a client of the share
// never sees those as streams, and neither do we.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace platform::posix {

inline constexpr std::string_view DosAttribAttribute = "user.DOSATTRIB";

// The attributes asked for by name where an object's list cannot be read (it is longer than the
// kernel lists): the streams this program acts on or reads the origin from (Zone.Identifier in
// both spellings, the xdg origin marks), and Samba's DOS attributes. Each view is followed by its
// literal's NUL, as the calls want it.
inline constexpr std::string_view AttributesAskedByName[] = {
    "user.Zone.Identifier", "user.DosStream.Zone.Identifier:$DATA", "user.xdg.origin.url",
    "user.xdg.referrer.url", DosAttribAttribute};

// The stream name an attribute stands for; false for attributes that are no stream.
bool streamNameOfAttribute(std::string_view attribute, std::string_view& streamName);
bool isStreamAttribute(std::string_view attribute);
bool isSambaStreamAttribute(std::string_view attribute);

// How many bytes of an attribute's value are the stream's data. Samba stores one NUL after the
// data of a stream in its spelling, which its clients never see; a value of that spelling
// without the NUL at its end (written by some other tool) is taken whole.
size_t streamDataLength(std::string_view attribute, std::span<const unsigned char> value);

}  // namespace platform::posix
