// Samba's DOS attribute record (user.DOSATTRIB) on any bytes: the sanitizers watch for reads
// beyond the value (libFuzzer hands in a buffer of exactly the input's size).
#include <cstddef>
#include <cstdint>

#include "platform/posix/DosAttrib.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    platform::posix::parseDosAttrib({data, size});
    return 0;
}
