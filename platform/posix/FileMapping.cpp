/*
 * Maps regular files read-only and guards reads of the mapping against SIGBUS, which access to a
 * file shrunk under the map raises. readMappedSafely installs the handler once per process and
 * records a jump point per thread. The handler jumps back to that point, so the read reports
 * failure. FileMapping::open maps the whole file and close unmaps it.
 */
#include "platform/FileMapping.h"

#include <fcntl.h>
#include <setjmp.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

thread_local sigjmp_buf* activeRead = nullptr;

extern "C" void onBusError(int signal)
{
    // Jumps only while this thread is inside readMappedSafely.
    if (activeRead)
        siglongjmp(*activeRead, 1);
    // Not ours: the default action, as if nobody had asked.
    ::signal(signal, SIG_DFL);
    raise(signal);
}

}  // namespace

bool readMappedSafely(const std::function<void()>& read)
{
    static const bool installed = [] {
        struct sigaction action = {};
        action.sa_handler = onBusError;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_NODEFER;
        return sigaction(SIGBUS, &action, nullptr) == 0;
    }();
    // If the handler could not be installed, the read runs unguarded and is reported as done.
    if (!installed) {
        read();
        return true;
    }
    sigjmp_buf here;
    // The second argument 1 saves the signal mask, so the jump back restores it. Reaching this
    // branch means a fault interrupted read().
    if (sigsetjmp(here, 1) != 0) {
        activeRead = nullptr;
        return false;
    }
    activeRead = &here;
    read();
    activeRead = nullptr;
    return true;
}

FileMapping::~FileMapping() { close(); }

bool FileMapping::open(const ObjectRef& file)
{
    close();
    // O_NONBLOCK: a FIFO must not stall the walk; it fails the regular-file test below anyway.
    int fd = openat(file.dirFd(), file.name(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st;
    // Empty files are refused, since a zero-length mmap fails and there would be nothing to read.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0) {
        ::close(fd);
        return false;
    }
    void* view = mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    ::close(fd);  // the mapping keeps the file
    if (view == MAP_FAILED)
        return false;
    // Only advice on read-ahead; its result does not matter.
    madvise(view, static_cast<size_t>(st.st_size), MADV_SEQUENTIAL);
    data_ = static_cast<const unsigned char*>(view);
    size_ = static_cast<uint64_t>(st.st_size);
    return true;
}

void FileMapping::close()
{
    if (data_)
        munmap(const_cast<unsigned char*>(data_), static_cast<size_t>(size_));
    data_ = nullptr;
    size_ = 0;
}

}  // namespace platform
