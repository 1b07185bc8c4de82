#include <gtest/gtest.h>

#include "platform/Text.h"

TEST(Text, RoundTripsEveryNameThroughUtf16)
{
    const std::string names[] = {
        "Zone.Identifier",
        "Grüße",
        "日本語",
        "emoji \xF0\x9F\x98\x80",
        "latin1 \xE4\xF6\xFC",  // not UTF-8: bytes of an old 8-bit name
        "cut \xE2\x82",  // a truncated sequence
        "surrogate \xED\xA0\x80",  // not UTF-8 on POSIX either
        std::string("ctl\x01\x1f", 5),
    };
    for (const std::string& name : names)
        EXPECT_EQ(platform::fromUtf16(platform::toUtf16(name)), name);
}

TEST(Text, ConvertsValidUtf8ToTheSameCharacters)
{
    EXPECT_EQ(platform::toUtf16("Grüße \xF0\x9F\x98\x80"), u"Grüße \U0001F600");
    EXPECT_EQ(platform::fromUtf16(u"Grüße \U0001F600"), "Grüße \xF0\x9F\x98\x80");
    // A byte that is not UTF-8 travels as a lone surrogate, not as a replacement character.
    EXPECT_EQ(platform::toUtf16("\xE4"), std::u16string(1, char16_t(0xDCE4)));
}
