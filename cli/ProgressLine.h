// The progress line on a terminal's standard error during a scan: folders walked so far and the
// folder being listed, rewritten in place with "\r" at most about ten times a second (the clock
// is checked on each report, which is cheap next to listing a folder) and blanked out at the
// end. Blanks are used instead of terminal escape codes so that any console clears it. Standard
// error is a TerminalStream: the carriage returns are its layout.
#pragma once

#include <chrono>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>

namespace cli {

// `text` shortened to `maxChars` characters (UTF-8; a byte that is not part of valid UTF-8 counts
// as one) by putting "…" in its middle.
std::string shortenMiddle(std::string_view text, size_t maxChars);

class ProgressLine {
public:
    // Writes nothing when `enabled` is false (standard error is not a terminal).
    ProgressLine(std::ostream& err, bool enabled);
    ~ProgressLine() { erase(); }
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    // One more folder walked; `currentFolder` is being listed.
    void folderWalked(std::string_view currentFolder);
    // Removes the line, so that what follows starts at the left edge of an empty line.
    void erase();

private:
    std::ostream& err_;
    bool enabled_;
    int64_t folders_ = 0;
    size_t shownWidth_ = 0;  // characters of the line on screen
    std::chrono::steady_clock::time_point lastUpdate_{};
    bool shownOnce_ = false;
};

}  // namespace cli
