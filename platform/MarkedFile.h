// Files that the program writes into the user's folders for other programs to read (the file
// managers' folder actions), known as its own by a marker line in them. A file is changed or
// removed only when it is one of these: a regular file of the user's holding the marker line,
// opened without following a link and changed through that very handle. Anything else at the
// name (the user's own file, a link, a folder) is left as it is. POSIX only.
#pragma once

#include <string>

namespace platform {

enum class MarkedFileState { Missing, Ours, NotOurs };

// What is at `path`: nothing, a file of ours, or anything else (`reason` then says what).
MarkedFileState markedFileState(const std::string& path, const std::string& marker, std::string& reason);

// Whether the file at `path` is ours and holds exactly `text`.
bool markedFileHolds(const std::string& path, const std::string& marker, const std::string& text);

// Makes the file at `path` hold `text` (which holds `marker` as a line) with the permission bits
// `mode`: a new file, or a file of ours rewritten in place. False, with the reason in `error`,
// when something else is there or the file cannot be written.
bool writeMarkedFile(const std::string& path, const std::string& text, const std::string& marker,
                     unsigned mode, std::string& error);

// Removes the file at `path` when it is ours. True when no file of ours is left there (one that
// is not ours stays); false, with the reason in `error`, when ours could not be removed.
bool removeMarkedFile(const std::string& path, const std::string& marker, std::string& error);

}  // namespace platform
