#include "platform/posix/NtfsLibrary.h"

#include <cstdio>
#include <cstring>

namespace platform::posix {
namespace {

std::mutex& libraryMutex()
{
    static std::mutex mutex;
    return mutex;
}

// Written only by the log handler, which the library calls with the lock held.
std::vector<std::string>& messages()
{
    static std::vector<std::string> list;
    return list;
}

// Enough to say why; a damaged volume can make the library log without end.
constexpr size_t MaxMessages = 6;
constexpr size_t MaxMessageLength = 300;

int collectMessage(const char* /*function*/, const char* /*file*/, int /*line*/, u32 level, void* /*data*/,
                   const char* format, va_list args)
{
    const int error = errno;  // the library's, before anything here changes it
    char buffer[MaxMessageLength];
    std::vsnprintf(buffer, sizeof buffer, format, args);
    std::string text = buffer;
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ' || text.back() == '.'))
        text.pop_back();
    if (level == NTFS_LOG_LEVEL_PERROR)
        text += std::string(": ") + std::strerror(error);
    auto& list = messages();
    if (!text.empty() && list.size() < MaxMessages && (list.empty() || list.back() != text))
        list.push_back(std::move(text));
    errno = error;
    return 0;
}

}  // namespace

NtfsLibraryLock::NtfsLibraryLock() : lock_(libraryMutex())
{
    static const bool handlerSet = [] {
        ntfs_log_set_handler(collectMessage);
        ntfs_log_clear_levels(~0u);
        ntfs_log_set_levels(NTFS_LOG_LEVEL_WARNING | NTFS_LOG_LEVEL_ERROR | NTFS_LOG_LEVEL_PERROR
                            | NTFS_LOG_LEVEL_CRITICAL);
        return true;
    }();
    (void)handlerSet;
    messages().clear();
}

NtfsLibraryLock::~NtfsLibraryLock() { messages().clear(); }

void NtfsLibraryLock::forgetMessages() { messages().clear(); }

std::string NtfsLibraryLock::reason(int error) const
{
    std::string text;
    for (const std::string& message : messages())
        text += (text.empty() ? "" : "; ") + message;
    return text.empty() ? std::strerror(error) : text;
}

}  // namespace platform::posix
