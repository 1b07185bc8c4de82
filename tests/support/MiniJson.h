// A strict little JSON reader for checking the command line's output: it accepts only what
// RFC 8259 allows (UTF-8 text, escaped control characters, complete values) and decodes strings
// to bytes, turning the lone surrogates \udc80..\udcff back into the bytes they stand for.
#pragma once

#include "platform/Text.h"

#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace minijson {

// One struct for every kind; only the fields of its kind are filled.
struct Value {
    enum class Kind { Null, Bool, Number, String, Array, Object } kind = Kind::Null;
    bool boolean = false;
    std::string text;  // the number's digits, or the string's decoded bytes
    std::vector<Value> items;
    std::map<std::string, Value> members;

    // Throws for a missing key or a value that is not an object, so a wrong lookup fails the test
    // loudly; absence is checked through members.count.
    const Value& operator[](const std::string& key) const
    {
        const auto it = members.find(key);
        if (kind != Kind::Object || it == members.end())
            throw std::out_of_range("no member " + key);
        return it->second;
    }
    // Converts the kept digits with stoll: "1000" gives 1000, "1.5" stops at the point and gives
    // 1, a non-number throws.
    int64_t integer() const { return std::stoll(text); }
};

class Parser {
public:
    explicit Parser(std::string_view s) : s_(s) {}

    // Blanks are allowed around the value, but any other text left after it makes the whole
    // document fail.
    std::optional<Value> parseDocument()
    {
        Value v;
        skipBlanks();
        if (!parseValue(v))
            return std::nullopt;
        skipBlanks();
        return pos_ == s_.size() ? std::optional<Value>(std::move(v)) : std::nullopt;
    }

private:
    // The literals are tried before numbers; "null" leaves kind at its default of Null.
    bool parseValue(Value& v)
    {
        if (pos_ >= s_.size())
            return false;
        const char c = s_[pos_];
        if (c == '{')
            return parseObject(v);
        if (c == '[')
            return parseArray(v);
        if (c == '"') {
            v.kind = Value::Kind::String;
            return parseString(v.text);
        }
        if (literal("true")) {
            v.kind = Value::Kind::Bool;
            v.boolean = true;
            return true;
        }
        if (literal("false")) {
            v.kind = Value::Kind::Bool;
            return true;
        }
        if (literal("null"))
            return true;
        return parseNumber(v);
    }

    bool parseObject(Value& v)
    {
        v.kind = Value::Kind::Object;
        ++pos_;
        skipBlanks();
        if (take('}'))
            return true;
        do {
            skipBlanks();
            std::string key;
            if (!parseString(key))
                return false;
            skipBlanks();
            if (!take(':'))
                return false;
            skipBlanks();
            Value member;
            // A repeated key fails the object; after a ',' a key string must follow, so a trailing
            // comma fails too.
            if (!parseValue(member) || v.members.count(key))
                return false;
            v.members.emplace(std::move(key), std::move(member));
            skipBlanks();
        } while (take(','));
        return take('}');
    }

    bool parseArray(Value& v)
    {
        v.kind = Value::Kind::Array;
        ++pos_;
        skipBlanks();
        if (take(']'))
            return true;
        do {
            skipBlanks();
            Value item;
            if (!parseValue(item))
                return false;
            v.items.push_back(std::move(item));
            skipBlanks();
        } while (take(','));
        return take(']');
    }

    // Optional minus, digits, an optional fraction and an optional exponent; ".5" and "1." fail,
    // and the text is kept rather than a value.
    bool parseNumber(Value& v)
    {
        const size_t start = pos_;
        take('-');
        if (!digits())
            return false;
        if (take('.') && !digits())
            return false;
        if (take('e') || take('E')) {
            if (!take('+'))
                take('-');
            if (!digits())
                return false;
        }
        v.kind = Value::Kind::Number;
        v.text = std::string(s_.substr(start, pos_ - start));
        return true;
    }

    bool parseString(std::string& out)
    {
        if (!take('"'))
            return false;
        while (pos_ < s_.size()) {
            const unsigned char c = static_cast<unsigned char>(s_[pos_]);
            if (c == '"') {
                ++pos_;
                return true;
            }
            // Raw control bytes must be escaped inside a string.
            if (c < 0x20)
                return false;
            if (c == '\\') {
                if (!parseEscape(out))
                    return false;
                continue;
            }
            // Every other character must be one complete, valid UTF-8 sequence, copied unchanged.
            const size_t length = utf8Length();
            if (length == 0)
                return false;
            out.append(s_.substr(pos_, length));
            pos_ += length;
        }
        // The input ended before the closing quote.
        return false;
    }

    bool parseEscape(std::string& out)
    {
        ++pos_;
        if (pos_ >= s_.size())
            return false;
        const char e = s_[pos_++];
        // The two strings run in parallel: the escape letter's index in the first picks its
        // meaning in the second.
        const std::string_view simple = "\"\\/bfnrt";
        const std::string_view meaning = "\"\\/\b\f\n\r\t";
        if (const size_t k = simple.find(e); k != std::string_view::npos) {
            out += meaning[k];
            return true;
        }
        unsigned unit = 0;
        if (e != 'u' || !hex4(unit))
            return false;
        if (unit >= 0xDC80 && unit <= 0xDCFF) {  // an escaped byte
            out += static_cast<char>(unit - 0xDC00);
            return true;
        }
        uint32_t cp = unit;
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            unsigned low = 0;
            if (!take('\\') || !take('u') || !hex4(low) || low < 0xDC00 || low > 0xDFFF)
                return false;
            cp = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
        } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
            return false;
        }
        platform::appendUtf8(out, cp);
        return true;
    }

    // Length of the valid UTF-8 character at pos_, 0 when there is none.
    size_t utf8Length() const
    {
        // at(0) is read before the length check; parseString calls this only while pos_ lies
        // inside the text.
        const auto at = [&](size_t i) { return static_cast<unsigned char>(s_[pos_ + i]); };
        const unsigned char b = at(0);
        // The lead byte gives the length: 0xxxxxxx 1, 110xxxxx 2, 1110xxxx 3, 11110xxx 4; a
        // continuation byte as lead gives 0, and leads above F4 always exceed U+10FFFF.
        size_t n = b < 0x80 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 0;
        if (n == 0 || pos_ + n > s_.size() || b > 0xF4)
            return 0;
        // 0x7F >> n keeps the lead's payload bits: 0x1F for n = 2, 0x0F for 3, 0x07 for 4.
        uint32_t cp = n == 1 ? b : b & (0x7F >> n);
        for (size_t i = 1; i < n; ++i) {
            if ((at(i) & 0xC0) != 0x80)
                return 0;
            cp = (cp << 6) | (at(i) & 0x3F);
        }
        // Rejects overlong forms, so C0 AF decodes to 0x2F, below 0x80, and fails; ED A0 80
        // decodes to the surrogate 0xD800 and fails too.
        constexpr uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (cp < smallest[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return 0;
        return n;
    }

    bool hex4(unsigned& value)
    {
        if (pos_ + 4 > s_.size())
            return false;
        value = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = s_[pos_++];
            // Accepts hex digits in either case; any other character fails the escape.
            const int digit = c >= '0' && c <= '9'   ? c - '0'
                              : c >= 'a' && c <= 'f' ? c - 'a' + 10
                              : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                     : -1;
            if (digit < 0)
                return false;
            value = value * 16 + static_cast<unsigned>(digit);
        }
        return true;
    }

    bool digits()
    {
        const size_t start = pos_;
        while (pos_ < s_.size() && s_[pos_] >= '0' && s_[pos_] <= '9')
            ++pos_;
        return pos_ > start;
    }
    bool literal(std::string_view word)
    {
        if (s_.substr(pos_, word.size()) != word)
            return false;
        pos_ += word.size();
        return true;
    }
    bool take(char c)
    {
        if (pos_ < s_.size() && s_[pos_] == c) {
            ++pos_;
            return true;
        }
        return false;
    }
    void skipBlanks()
    {
        // Only the four JSON blanks count; other whitespace fails the parse.
        while (pos_ < s_.size()
               && (s_[pos_] == ' ' || s_[pos_] == '\t' || s_[pos_] == '\n' || s_[pos_] == '\r'))
            ++pos_;
    }

    std::string_view s_;
    size_t pos_ = 0;
};

inline std::optional<Value> parse(std::string_view text) { return Parser(text).parseDocument(); }

}  // namespace minijson
