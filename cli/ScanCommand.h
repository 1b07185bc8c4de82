// The scan from the terminal: checks the folders, runs one Tmfs::Scan over those that can be
// scanned, prints the store (tab-separated or JSON Lines), removes Zone.Identifier streams when
// asked, and ends with a summary on standard error.
//
// Exit status: 130 when Ctrl+C stopped the scan (what was found is still printed, nothing is
// removed); otherwise 2 when a folder could not be scanned or a stream could not be removed;
// otherwise 0 with entries and 1 without ("Keine Treffer"). Subfolders that cannot be read are
// counted in the summary and do not change the status.
#pragma once

#include <ostream>

#include "cli/CliOptions.h"

namespace cli {

// `showProgress`: standard error is a terminal, so the progress line is shown there.
int runScan(const CliOptions& options, std::ostream& out, std::ostream& err, bool showProgress);

}  // namespace cli
