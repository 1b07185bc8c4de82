// Working memory of one large operation, such as the arrays of a sort over a million entries.
#pragma once

#include <cstddef>

namespace platform {

// Asks the system to back the memory [data, data + bytes) with large pages where it offers them
// (Linux's transparent huge pages): memory fresh from the system is handed in one fault per small
// page, and for a sort's arrays of a hundred megabytes those faults cost more than the sort. Only
// whole large pages inside the range are affected; where there are none, nothing changes.
void adviseLargePages(void* data, size_t bytes);

// Reserves room for `count` elements in a vector or string that is then filled, with large pages.
template <class Container>
void reserveLarge(Container& container, size_t count)
{
    container.reserve(count);
    adviseLargePages(container.data(), container.capacity() * sizeof(*container.data()));
}

}  // namespace platform
