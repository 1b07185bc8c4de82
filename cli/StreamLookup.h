// The stream a user names on the command line (--dump, --extract), found in a listing of the
// object's streams: by the name the platform keeps it under (on Linux the `user.` attribute),
// or by its raw or display name when only one stream of the object has it.
#pragma once

#include <optional>
#include <string>

#include "engine/ads.h"

namespace cli {

// The stream `name` of the file or folder `path`, among those of its sidecar files too with
// `withSidecars` or when `name` is a sidecar's platform name; none, with a message for the user
// in `problem`, when the path or the stream does not exist or the name fits more than one stream.
std::optional<TStreamRecord> findStream(const std::string& path, const std::string& name, bool withSidecars,
                                        std::string& problem);

}  // namespace cli
