/*
 * Reads a whole file into bytes and tells missing paths, non-regular files and read failures
 * apart. The file is opened non-blocking so that a FIFO cannot hang the open. Its type is checked
 * with fstat on the opened descriptor, and only then is it read in 64 KiB chunks to its end. bytes
 * is empty for every result but Read.
 */
#include "platform/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>

namespace platform {

RegularFileRead readRegularFile(const std::string& path, std::string& bytes)
{
    bytes.clear();
    // Without O_NONBLOCK, opening a FIFO waits for a writer, for ever if none comes.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    // ENOTDIR means some component of the path is not a folder, so the path counts as missing.
    if (fd < 0)
        return errno == ENOENT || errno == ENOTDIR ? RegularFileRead::Missing : RegularFileRead::Unreadable;
    struct stat st {};
    RegularFileRead result = RegularFileRead::Read;
    if (fstat(fd, &st) != 0) {
        result = RegularFileRead::Unreadable;
    } else if (!S_ISREG(st.st_mode)) {
        result = RegularFileRead::NotRegular;
    } else {
        std::array<char, 65536> chunk{};
        for (;;) {
            const ssize_t n = read(fd, chunk.data(), chunk.size());
            if (n > 0) {
                bytes.append(chunk.data(), static_cast<size_t>(n));
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                bytes.clear();
                result = RegularFileRead::Unreadable;
            }
            // n == 0 is end of file.
            break;
        }
    }
    close(fd);
    return result;
}

}  // namespace platform
