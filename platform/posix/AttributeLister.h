// Asks for the names of an object's attributes (listxattr's contract) with the least work for
// what the objects of a walk usually carry. Most carry no attribute at all, and asking for the
// size alone answers them best: given a buffer the kernel allocates one as large for every call.
// Where most objects carry some attribute (a security label on every file) that costs a second
// call for each, so the lister keeps count of what it saw lately and then asks with a buffer at
// once, a small one first.
#pragma once

#include <sys/types.h>

#include <cerrno>
#include <cstddef>

namespace platform::posix {

class AttributeLister {
public:
    static constexpr size_t ListSize = 64 * 1024;  // XATTR_LIST_MAX: the largest list there can be
    static constexpr size_t FirstListSize = 512;

    // call(buffer, size) lists one object's attribute names as listxattr does; `names` holds
    // ListSize bytes. The length of the list, or -1 with errno set.
    template <class ListCall>
    ssize_t list(const ListCall& call, char* names)
    {
        if (askSizeFirst()) {
            const ssize_t size = call(nullptr, 0);
            if (size <= 0)
                return size;
        }
        ssize_t len = call(names, FirstListSize);
        if (len < 0 && errno == ERANGE)
            len = call(names, ListSize);
        if (len > 0)
            ++withAttributes_;
        return len;
    }

private:
    bool askSizeFirst()
    {
        if (lists_ >= 256) {  // what was seen lately counts
            lists_ /= 2;
            withAttributes_ /= 2;
        }
        ++lists_;
        return withAttributes_ * 8 <= lists_;
    }

    unsigned lists_ = 0;
    unsigned withAttributes_ = 0;
};

}  // namespace platform::posix
