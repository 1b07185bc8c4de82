/*
 * Always reports that no regular file lies beside the object.
 */
#include "platform/SidecarFile.h"

namespace platform {

bool regularFileBeside(const ObjectRef&, std::string_view, uint64_t&) { return false; }

}  // namespace platform
