#include "cli/ProgressLine.h"

#include "cli/TerminalText.h"
#include "platform/Text.h"
#include "platform/Translation.h"

namespace cli {

using platform::formatted;
using platform::groupedNumber;
using platform::translated;

namespace {

// A line of 79 characters fits a terminal of 80 columns without wrapping, which "\r" could not
// undo.
constexpr size_t lineWidth = 79;
constexpr auto updateInterval = std::chrono::milliseconds(100);

// Byte offset just past the first `chars` characters.
size_t bytesOfFirstChars(std::string_view text, size_t chars)
{
    size_t i = 0;
    for (size_t seen = 0; i < text.size() && seen < chars; ++seen)
        i += platform::utf8CharLength(text, i);
    return i;
}

size_t charCount(std::string_view text)
{
    size_t count = 0;
    for (size_t i = 0; i < text.size(); ++count)
        i += platform::utf8CharLength(text, i);
    return count;
}

}  // namespace

std::string shortenMiddle(std::string_view text, size_t maxChars)
{
    const size_t count = charCount(text);
    if (count <= maxChars)
        return std::string(text);
    if (maxChars == 0)
        return {};
    const size_t keep = maxChars - 1;  // one character goes to the ellipsis
    const size_t head = keep - keep / 2;
    const size_t tail = keep / 2;
    const size_t tailStart = bytesOfFirstChars(text, count - tail);
    return std::string(text.substr(0, bytesOfFirstChars(text, head))) + "…"
           + std::string(text.substr(tailStart));
}

ProgressLine::ProgressLine(std::ostream& err, bool enabled) : err_(err), enabled_(enabled) {}

void ProgressLine::folderWalked(std::string_view currentFolder)
{
    ++folders_;
    if (!enabled_)
        return;
    const auto now = std::chrono::steady_clock::now();
    if (shownOnce_ && now - lastUpdate_ < updateInterval)
        return;
    lastUpdate_ = now;
    shownOnce_ = true;

    std::string line = formatted("Ordner: %1", {groupedNumber(folders_)}) + "  ";
    // Escaped before it is measured: an escape takes more columns than the character it stands for.
    line += shortenMiddle(escapedForTerminal(currentFolder), lineWidth - charCount(line));
    const size_t width = charCount(line);
    if (width < shownWidth_)
        line.append(shownWidth_ - width, ' ');
    shownWidth_ = width;
    err_ << lineStart << line << std::flush;
}

void ProgressLine::erase()
{
    if (shownWidth_ == 0)
        return;
    err_ << lineStart << std::string(shownWidth_, ' ') << lineStart << std::flush;
    shownWidth_ = 0;
}

}  // namespace cli
