// `--dump`: a file's content or one of its named streams as a hex dump on standard output, one
// line per 16 bytes in the layout the hex pane uses (the stream found as StreamLookup.h says).
// Content beyond a fixed limit is not read; the dump then says on standard error where it was
// cut.
#pragma once

#include <cstddef>
#include <ostream>
#include <string>

#include "cli/CliOptions.h"

namespace cli {

// 16 MiB: about a million dump lines, more than anyone reads on a terminal.
inline constexpr size_t dumpLimit = size_t{16} << 20;

// 0 when dumped (also when cut at the limit), 2 when the file or stream cannot be read or the
// name fits more than one stream.
int runDump(const CliOptions& options, std::ostream& out, std::ostream& err);

}  // namespace cli
