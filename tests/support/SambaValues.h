// The `user.` attributes a Samba file server (smbd 4.17 with `vfs objects = streams_xattr` and
// `store dos attributes = yes`) writes for what Windows clients do on a share, byte for byte as
// it writes them: fixtures for the tests that do not start a server of their own (the Samba
// share test does, and checks these against it).
#pragma once

#include <cstdint>
#include <string>

namespace samba {

// A stream NAME lives in `user.DosStream.NAME:$DATA`...
inline std::string streamAttribute(const std::string& name) { return "user.DosStream." + name + ":$DATA"; }

// ...holding the stream's data and one NUL byte after it (an empty stream is the NUL alone).
inline std::string streamValue(std::string data)
{
    data.push_back('\0');
    return data;
}

// `user.DOSATTRIB` as an NDR blob of version 5: an empty hex text (its NUL) and one byte of
// padding, the version twice (16 bits each), padding to 32 bits, the valid-field flags
// (attributes 0x1 | creation time 0x10), the attribute bits, and the creation time.
inline std::string dosAttrib(uint32_t bits)
{
    std::string blob("\0\0\x05\0\x05\0\0\0\x11\0\0\0", 12);
    for (int i = 0; i < 4; ++i)
        blob.push_back(static_cast<char>(bits >> (8 * i)));
    blob.append("\x96\xb1\xa8\xaa\x9c\x8a\xdd\x01", 8);
    return blob;
}

}  // namespace samba
