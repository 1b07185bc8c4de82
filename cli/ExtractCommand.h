// `--extract PATH --stream NAME --output FILE`: a stream's exact bytes into a file, or with
// FILE "-" onto standard output (the stream found as StreamLookup.h says). The file takes its
// name only once it holds every byte; it never replaces the file the stream belongs to, and an
// existing one only with --overwrite.
#pragma once

#include <ostream>

#include "cli/CliOptions.h"

namespace cli {

// 0 when written, 2 when the stream cannot be found or read whole, or the file not written.
int runExtract(const CliOptions& options, std::ostream& out, std::ostream& err);

}  // namespace cli
