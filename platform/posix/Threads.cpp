#include "platform/Threads.h"

#include <sched.h>

namespace platform {

unsigned hardwareThreads()
{
    // The processors this process may run on, which a container or taskset may have narrowed.
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return static_cast<unsigned>(CPU_COUNT(&set));
    const unsigned all = std::thread::hardware_concurrency();
    return all > 0 ? all : 1;
}

}  // namespace platform
