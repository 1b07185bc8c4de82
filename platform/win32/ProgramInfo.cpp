/*
 * Finds the running program's own file through the module handle of the process and reads the
 * fixed version block stored in that file, so the path and the four-part file version come from
 * the same executable.
 */
#include "platform/ProgramInfo.h"

#include <windows.h>

#include <vector>

#include "platform/win32/WidePath.h"

namespace platform {

namespace {

std::wstring moduleFileName()
{
    // The path may be longer than MAX_PATH; a full buffer means it was cut.
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0)
            return {};
        if (length < buffer.size()) {
            buffer.resize(length);
            return buffer;
        }
        // Doubling from MAX_PATH stops once the buffer holds 32768 characters, beyond which no
        // wide path can reach, and answers with an empty path rather than growing forever.
        if (buffer.size() >= 32768)
            return {};
        buffer.resize(buffer.size() * 2);
    }
}

}  // namespace

std::string programFilePath() { return win32::fromWide(moduleFileName()); }

bool programFileVersion(std::array<uint16_t, 4>& version)
{
    const std::wstring path = moduleFileName();
    if (path.empty())
        return false;
    DWORD unused = 0;
    const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &unused);
    if (size == 0)
        return false;
    std::vector<unsigned char> block(size);
    if (!GetFileVersionInfoW(path.c_str(), 0, size, block.data()))
        return false;
    void* value = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(block.data(), L"\\", &value, &length) || !value || length < sizeof(VS_FIXEDFILEINFO))
        return false;
    const auto* info = static_cast<const VS_FIXEDFILEINFO*>(value);
    if (info->dwSignature != VS_FFI_SIGNATURE)
        return false;
    // Each 32-bit half holds two parts, high word first: a dwFileVersionMS of 0x00010002 gives the
    // first two parts 1 and 2.
    version = {HIWORD(info->dwFileVersionMS), LOWORD(info->dwFileVersionMS), HIWORD(info->dwFileVersionLS),
               LOWORD(info->dwFileVersionLS)};
    return true;
}

}  // namespace platform
