// Attribute calls on a name relative to an open folder, without resolving the folder's full
// path: listxattrat/getxattrat where the kernel has them (Linux 6.13 and later), otherwise fchdir
// into the folder and the plain l*xattr call on the bare name. Never follows links.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <vector>

namespace platform::posix {

// XATTR_SIZE_MAX: the most of a value the kernel reads or tells the size of. A file system behind
// FUSE may hold larger values: it answers the size question with this, and a read of this many
// bytes fails with E2BIG.
inline constexpr size_t AttributeValueMax = 64 * 1024;

// dirFd may be AT_FDCWD, with `name` a path.
ssize_t listXattrAt(int dirFd, const char* name, char* list, size_t size);
ssize_t getXattrAt(int dirFd, const char* name, const char* attribute, void* value, size_t size);
// The whole value into `value`, trying `firstSize` bytes first and asking for the size only when
// that is too small (the kernel allocates the size asked for on every call). False with errno set when it cannot be read.
bool readXattrAt(int dirFd, const char* name, const char* attribute, std::vector<unsigned char>& value,
                 size_t firstSize = 512);

// The folder `fd` is about to be closed: forget that the working directory is there.
void forgetWorkingDirectory(int fd);

// Tests use this to run the fallback on kernels that have the *at calls.
void useXattrAtCalls(bool use);

}  // namespace platform::posix
