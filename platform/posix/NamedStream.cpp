#include "platform/NamedStream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>

#include "platform/posix/StreamNames.h"

namespace platform {
namespace {

struct FdCloser {
    int fd;
    ~FdCloser()
    {
        if (fd >= 0)
            close(fd);
    }
};

}  // namespace

ReadResult readFileContent(const std::string& path, std::vector<unsigned char>& out, size_t limit)
{
    out.clear();
    FdCloser file{open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)};
    struct stat st;
    if (file.fd < 0 || fstat(file.fd, &st) != 0 || !S_ISREG(st.st_mode))
        return ReadResult::Failed;
    try {
        const size_t wanted = std::min<uint64_t>(static_cast<uint64_t>(st.st_size), limit);
        out.resize(wanted);
        size_t got = 0;
        while (got < wanted) {
            ssize_t n = pread(file.fd, out.data() + got, wanted - got, static_cast<off_t>(got));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                out.clear();
                return ReadResult::Failed;
            }
            if (n == 0)
                break;  // shrunk meanwhile
            got += static_cast<size_t>(n);
        }
        out.resize(got);
    } catch (const std::bad_alloc&) {
        out.clear();
        out.shrink_to_fit();
        return ReadResult::Failed;
    }
    return static_cast<uint64_t>(st.st_size) > limit ? ReadResult::Truncated : ReadResult::Ok;
}

ReadResult readNamedStream(const std::string& objectPath, const std::string& rawName,
                           std::vector<unsigned char>& out, size_t limit)
{
    out.clear();
    for (const std::string& attribute : posix::attributesOfRawName(rawName)) {
        for (int attempt = 0; attempt < 3; ++attempt) {  // the value may change between calls
            ssize_t size = lgetxattr(objectPath.c_str(), attribute.c_str(), nullptr, 0);
            if (size < 0)
                break;
            out.resize(static_cast<size_t>(size));
            ssize_t n = lgetxattr(objectPath.c_str(), attribute.c_str(), out.data(), out.size());
            if (n >= 0) {
                out.resize(static_cast<size_t>(n));
                if (out.size() <= limit)
                    return ReadResult::Ok;
                out.resize(limit);
                return ReadResult::Truncated;
            }
            if (errno != ERANGE)
                break;  // E2BIG: above what the attribute interface can read
        }
        out.clear();
        if (errno != ENODATA)
            return ReadResult::Failed;
    }
    return ReadResult::Failed;
}

bool deleteNamedStream(const std::string& objectPath, const std::string& rawName,
                       uint32_t /*storedAttributes*/, std::string& error)
{
    const std::vector<std::string> attributes = posix::attributesOfRawName(rawName);
    if (attributes.empty()) {
        error = std::strerror(EINVAL);
        return false;
    }
    struct stat st;
    if (lstat(objectPath.c_str(), &st) != 0) {
        error = std::strerror(errno);
        return false;
    }
    // Removing an attribute needs write permission: lift the owner write bit for the moment.
    const bool lifted = !(st.st_mode & S_IWUSR) && !S_ISLNK(st.st_mode)
                        && chmod(objectPath.c_str(), (st.st_mode & 07777) | S_IWUSR) == 0;
    int failure = ENODATA;
    for (const std::string& attribute : attributes) {
        if (lremovexattr(objectPath.c_str(), attribute.c_str()) == 0) {
            failure = 0;
            break;
        }
        failure = errno;
        if (failure != ENODATA)
            break;
    }
    if (lifted && chmod(objectPath.c_str(), st.st_mode & 07777) != 0 && failure == 0) {
        failure = errno;  // the stream is gone but the file stays writable: say so
        error = std::string("Schreibschutz nicht wiederhergestellt: ") + std::strerror(failure);
        return false;
    }
    if (failure != 0)
        error = std::strerror(failure);
    return failure == 0;
}

}  // namespace platform
