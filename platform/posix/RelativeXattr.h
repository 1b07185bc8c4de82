// Attribute calls on a name relative to an open folder, without resolving the folder's full
// path: listxattrat/getxattrat where the kernel has them (Linux 6.13 and later), otherwise fchdir
// into the folder and the plain l*xattr call on the bare name. Never follows links.
#pragma once

#include <sys/types.h>

#include <cstddef>

namespace platform::posix {

// dirFd may be AT_FDCWD, with `name` a path.
ssize_t listXattrAt(int dirFd, const char* name, char* list, size_t size);
ssize_t getXattrAt(int dirFd, const char* name, const char* attribute, void* value, size_t size);

// The folder `fd` is about to be closed: forget that the working directory is there.
void forgetWorkingDirectory(int fd);

// Tests use this to run the fallback on kernels that have the *at calls.
void useXattrAtCalls(bool use);

}  // namespace platform::posix
