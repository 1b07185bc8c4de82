// What the command line writes as text — hit lines, messages, errors, the progress line, the
// summary — reaches the terminal through one escape, so that a file name, a stream name, an
// address or a system message that carries control characters can neither move the cursor, set
// the window title, write the clipboard nor print a line of its own. Each such character is
// written as "#" and its number, the form in which the hit lines show control characters: the C0
// controls (below 32), DEL, the C1 controls U+0080..U+009F, and each byte 0x80..0x9F that is not
// part of valid UTF-8 (a terminal that takes such bytes as Latin-1 reads them as C1 controls).
// Everything else passes as it is, other bytes that are not UTF-8 too.
//
// The program's own layout passes the escape only as the Layout values below: the line end, the
// tab between a hit's fields, the carriage return that rewrites the progress line, the CSV row
// end. A '\n' written as text comes out as "#10": a forgotten layout value shows, it never lets a
// name through unescaped.
#pragma once

#include <memory>
#include <ostream>
#include <string>
#include <string_view>

namespace cli {

// The text with every character named above written as "#%d". Escaped text has nothing left to
// escape.
std::string escapedForTerminal(std::string_view text);

// Characters of the output's own layout. On a TerminalStream they pass the escape; on any other
// stream they are written as they are.
struct Layout {
    std::string_view text;
};
inline constexpr Layout lineEnd{"\n"};
inline constexpr Layout fieldBreak{"\t"};
inline constexpr Layout lineStart{"\r"};
inline constexpr Layout csvRowEnd{"\r\n"};

// A stream that writes to `target` what is written to it, escaped; text is passed on at each
// layout value and at each flush.
class TerminalStream : public std::ostream {
public:
    explicit TerminalStream(std::ostream& target);
    ~TerminalStream() override;  // passes on what is left
    TerminalStream(const TerminalStream&) = delete;
    TerminalStream& operator=(const TerminalStream&) = delete;

private:
    friend std::ostream& operator<<(std::ostream& out, Layout layout);
    class Buffer;
    std::unique_ptr<Buffer> buffer_;
};

std::ostream& operator<<(std::ostream& out, Layout layout);

}  // namespace cli
