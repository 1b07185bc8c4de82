/*
 * Escapes text for the terminal and offers an ostream that applies that escape. escapedForTerminal
 * walks the bytes: C0 controls and DEL become "#n", decoded UTF-8 sequences pass whole unless they
 * are C1 controls, and any other byte passes alone, escaped when it lies in 0x80..0x9F.
 * TerminalStream's Buffer keeps everything written in `pending_` and escapes it only in passOn.
 * passOn is called by writeLayout (through operator<< for Layout), by sync and by the destructor's
 * pubsync, so layout text reaches the target unescaped and in order after the text before it.
 */
#include "cli/TerminalText.h"

#include <algorithm>
#include <streambuf>

#include "platform/Text.h"

namespace cli {

namespace {

bool isC1(char32_t c) { return c >= 0x80 && c <= 0x9F; }
bool isSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDFFF; }

void appendEscape(std::string& out, unsigned code)
{
    // A byte 0x1B becomes "#27", a tab "#9".
    out += '#';
    out += std::to_string(code);
}

}  // namespace

std::string escapedForTerminal(std::string_view text)
{
    // Most text is printable ASCII and passes whole.
    if (std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c < 0x7F; }))
        return std::string(text);
    std::string out;
    out.reserve(text.size() + 8);
    for (size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x80) {
            if (byte < 0x20 || byte == 0x7F)
                appendEscape(out, byte);
            else
                out += static_cast<char>(byte);
            ++i;
            continue;
        }
        // A surrogate's bytes are no UTF-8 to a terminal: each counts on its own, as Latin-1 would.
        char32_t codePoint = 0;
        // A length of zero or less means the bytes at `i` are not valid UTF-8.
        const int length = platform::decodeUtf8(text, i, codePoint);
        if (length > 0 && !isSurrogate(codePoint)) {
            // U+0085, written as the two bytes C2 85, becomes "#133".
            if (isC1(codePoint))
                appendEscape(out, codePoint);
            else
                out.append(text.substr(i, static_cast<size_t>(length)));
            i += static_cast<size_t>(length);
        } else {
            // A lone byte 0x9B becomes "#155"; a lone 0xE9 passes unchanged.
            if (isC1(byte))
                appendEscape(out, byte);
            else
                out += static_cast<char>(byte);
            ++i;
        }
    }
    return out;
}

// Collects the text of a line, so that a character split over two writes is escaped whole, and
// passes it on escaped.
class TerminalStream::Buffer : public std::streambuf {
public:
    explicit Buffer(std::ostream& target) : target_(target) {}

    void passOn()
    {
        if (pending_.empty())
            return;
        const std::string escaped = escapedForTerminal(pending_);
        target_.write(escaped.data(), static_cast<std::streamsize>(escaped.size()));
        pending_.clear();
    }
    void writeLayout(std::string_view text)
    {
        passOn();
        target_.write(text.data(), static_cast<std::streamsize>(text.size()));
    }

protected:
    int_type overflow(int_type c) override
    {
        if (!traits_type::eq_int_type(c, traits_type::eof()))
            pending_ += traits_type::to_char_type(c);
        return traits_type::not_eof(c);
    }
    // No put area is ever set, so every write lands here or in overflow and waits in `pending_`.
    std::streamsize xsputn(const char* s, std::streamsize n) override
    {
        pending_.append(s, static_cast<size_t>(n));
        return n;
    }
    int sync() override
    {
        passOn();
        // Reports failure as -1 when flushing the target fails.
        return target_.flush() ? 0 : -1;
    }

private:
    std::ostream& target_;
    std::string pending_;
};

// The base is built without a buffer because `buffer_` does not exist yet; rdbuf then installs it
// and clears the badbit the null buffer set.
TerminalStream::TerminalStream(std::ostream& target)
    : std::ostream(nullptr), buffer_(std::make_unique<Buffer>(target))
{
    rdbuf(buffer_.get());
}

TerminalStream::~TerminalStream() { buffer_->pubsync(); }

std::ostream& operator<<(std::ostream& out, Layout layout)
{
    // Only a TerminalStream lets layout skip the escape; it first passes on the pending text so
    // the order holds.
    if (auto* terminal = dynamic_cast<TerminalStream*>(&out))
        terminal->buffer_->writeLayout(layout.text);
    else
        out.write(layout.text.data(), static_cast<std::streamsize>(layout.text.size()));
    return out;
}

}  // namespace cli
