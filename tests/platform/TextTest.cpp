#include <gtest/gtest.h>

#include "platform/Text.h"

TEST(Text, RoundTripsEveryNameThroughUtf16)
{
    const std::string names[] = {
        "Zone.Identifier",
        "Grüße",
        "日本語",
        "emoji \xF0\x9F\x98\x80",
#ifndef _WIN32
        // POSIX names are bytes, and every byte sequence must come back.
        "latin1 \xE4\xF6\xFC",  // not UTF-8: bytes of an old 8-bit name
        "cut \xE2\x82",  // a truncated sequence
#endif
        "surrogate \xED\xA0\x80",  // POSIX: not UTF-8; Windows: a lone surrogate, legal in NTFS names
        std::string("ctl\x01\x1f", 5),
    };
    for (const std::string& name : names)
        EXPECT_EQ(platform::fromUtf16(platform::toUtf16(name)), name);
}

TEST(Text, ConvertsValidUtf8ToTheSameCharacters)
{
    EXPECT_EQ(platform::toUtf16("Grüße \xF0\x9F\x98\x80"), u"Grüße \U0001F600");
    EXPECT_EQ(platform::fromUtf16(u"Grüße \U0001F600"), "Grüße \xF0\x9F\x98\x80");
#ifndef _WIN32
    // A byte that is not UTF-8 travels as a lone surrogate, not as a replacement character.
    EXPECT_EQ(platform::toUtf16("\xE4"), std::u16string(1, char16_t(0xDCE4)));
#else
    // Windows names are UTF-16, lone surrogates included; none is lost on the way through UTF-8.
    const std::u16string lone = {u'a', char16_t(0xD800), u'b', char16_t(0xDC01)};
    EXPECT_EQ(platform::toUtf16(platform::fromUtf16(lone)), lone);
    // Text that is no UTF-8 keeps each byte's value rather than being dropped.
    EXPECT_EQ(platform::toUtf16("\xE4"), u"\u00E4");
#endif
}
