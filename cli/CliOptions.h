// The command line of qenads-cli: what the user asked for, parsed from the arguments, and the
// German help text. Parsing never touches the file system; checking the folders is the scan's job.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/walk/myFF.h"

namespace cli {

enum class Command { Scan, Dump, Extract, Help };

struct CliOptions {
    Command command = Command::Scan;
    std::vector<std::string> folders;  // in scan order

    bool json = false;
    bool csv = false;
    bool showOrigin = false;  // the origin column of the text output
    std::optional<int64_t> zone;  // only entries whose origin has this zone
    std::optional<unsigned> sortColumn;  // Tmfs::SortBy column
    bool descending = false;

    std::string includeMasks = "*";
    std::string excludeMasks;
    bool caseSensitive = false;
    int64_t minSize = 0;
    int64_t maxSize = NoSizeLimit;
    std::string contains;
    bool containsCase = false;
    bool recurse = true;
    bool hidden = true;

    bool removeZoneIdentifier = false;
    unsigned threads = 0;  // 0: the scan chooses
    bool sidecars = false;  // WSL's NAME:Zone.Identifier files as streams
    bool ntfsSystemFiles = false;  // on volumes read directly, the metafiles too

    std::string dumpPath;
    std::string extractPath;
    std::optional<std::string> streamName;  // as the user gave it
    std::optional<std::string> outputPath;  // "-": standard output
    bool overwrite = false;
};

struct ParseResult {
    CliOptions options;
    std::string error;  // empty when the command line is good
};

// `args` without the program name. "--name value" and "--name=value" both work; "--" ends the
// options, so a folder may start with "-".
ParseResult parseCommandLine(const std::vector<std::string>& args);

std::string helpText();

}  // namespace cli
