// libntfs-3g for the NTFS reader: its headers (C, and not self-contained), and the one lock every
// call into the library runs under, which also collects the library's messages. Without a
// handler of ours the library says nothing, and a failure shows only as EIO.
#pragma once

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

// What the library's headers use without including it.
#include <errno.h>
#include <stdarg.h>
#include <stdint.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <time.h>

extern "C" {
#include <ntfs-3g/types.h>
// types.h first: the others need its types.
#include <ntfs-3g/attrib.h>
#include <ntfs-3g/device.h>
#include <ntfs-3g/dir.h>
#include <ntfs-3g/inode.h>
#include <ntfs-3g/layout.h>
#include <ntfs-3g/logfile.h>
#include <ntfs-3g/logging.h>
#include <ntfs-3g/unistr.h>
#include <ntfs-3g/volume.h>
}
// The library's own min and max would stand for std::min and std::max from here on.
#undef min
#undef max

namespace platform::posix {

// Holds the library's lock for its lifetime; the messages the library logs meanwhile are kept
// for reason().
class NtfsLibraryLock {
public:
    NtfsLibraryLock();
    ~NtfsLibraryLock();
    NtfsLibraryLock(const NtfsLibraryLock&) = delete;
    NtfsLibraryLock& operator=(const NtfsLibraryLock&) = delete;

    // Why the last call failed: the library's messages since the lock was taken (or since
    // forgetMessages), else the text of the error number `error`.
    std::string reason(int error) const;
    void forgetMessages();

private:
    std::unique_lock<std::mutex> lock_;
};

}  // namespace platform::posix
