#include "platform/BackupReader.h"

#include <windows.h>

namespace platform {

BackupReader::BackupReader() = default;

BackupReader::~BackupReader() { close(); }

bool BackupReader::open(const ObjectRef& object)
{
    close();
    // Sharing reading, writing and deleting: files that another program holds open (logs, mail
    // stores, databases) are where streams hide, and only their stream headers are read. The
    // backup flag lets folders open as well as files.
    const HANDLE handle = CreateFileW(object.widePath().c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    handle_ = handle;
    return true;
}

bool BackupReader::knownEmpty() const { return false; }

bool BackupReader::listIncomplete() const { return false; }

void BackupReader::close()
{
    if (context_) {
        // Reading with abort set frees the context BackupRead and BackupSeek keep between calls.
        DWORD unused = 0;
        BackupRead(handle_, nullptr, 0, &unused, TRUE, FALSE, &context_);
        context_ = nullptr;
    }
    if (handle_) {
        CloseHandle(handle_);
        handle_ = nullptr;
    }
}

uint32_t BackupReader::read(void* buffer, uint32_t size)
{
    if (!handle_)
        return 0;
    DWORD done = 0;
    if (!BackupRead(handle_, static_cast<BYTE*>(buffer), size, &done, FALSE, FALSE, &context_))
        return 0;
    return done;
}

uint64_t BackupReader::seek(uint64_t distance)
{
    if (!handle_)
        return 0;
    // BackupSeek stops at the end of the current stream's data and then reports failure; the
    // distance it did move is what counts.
    DWORD movedLow = 0;
    DWORD movedHigh = 0;
    BackupSeek(handle_, static_cast<DWORD>(distance), static_cast<DWORD>(distance >> 32), &movedLow,
               &movedHigh, &context_);
    return (static_cast<uint64_t>(movedHigh) << 32) | movedLow;
}

// A stream's raw name is the name Windows keeps it under.
std::string_view BackupReader::platformName() const { return {}; }

// The header holds the stream's size, however large.
bool BackupReader::sizeUnknown() const { return false; }

// NTFS keeps the attribute bits itself; the listing has them.
std::optional<uint32_t> BackupReader::dosAttributes() const { return std::nullopt; }

}  // namespace platform
