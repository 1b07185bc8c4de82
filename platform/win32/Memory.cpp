#include "platform/Memory.h"

namespace platform {

// Windows gives large pages only to accounts holding the "lock pages in memory" right, and only
// to memory allocated for them from the start: ordinary memory stays as it is.
void adviseLargePages(void*, size_t) {}

}  // namespace platform
