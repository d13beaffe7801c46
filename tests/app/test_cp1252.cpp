/*
 * Checks the conversion between code page bytes and Unicode: all 256 bytes must survive a round
 * trip, and characters without a byte must be replaced and reported as lossy.
 */
#include "app/core/cp1252.h"

#include <gtest/gtest.h>

TEST(Cp1252, AllBytesRoundTrip)
{
    QByteArray all;
    for (int i = 0; i < 256; ++i)
        all.append(char(i));
    const QString text = cp1252::decode(all);
    ASSERT_EQ(text.size(), 256);
    bool lossless = false;
    EXPECT_EQ(cp1252::encode(text, &lossless), all);
    EXPECT_TRUE(lossless);
}

TEST(Cp1252, KnownCharacters)
{
    struct Case { unsigned char byte; char16_t ch; };
    // 0x81 has no character assigned in the code page; mapping it to U+0081 keeps the round trip
    // lossless.
    const Case cases[] = {{0x80, 0x20AC}, {0x8A, 0x0160}, {0x93, 0x201C}, {0x9F, 0x0178},
                          {0xE4, 0x00E4}, {0x41, 'A'}, {0x81, 0x0081}};
    for (const auto &c : cases) {
        EXPECT_EQ(cp1252::toUnicode(c.byte), c.ch) << int(c.byte);
        EXPECT_EQ(cp1252::fromUnicode(c.ch), int(c.byte)) << int(c.byte);
    }
}

TEST(Cp1252, UnmappableBecomesOneQuestionMarkPerCharacter)
{
    // Starts as true so that encode has to clear it.
    bool lossless = true;
    // U+0100 and U+1F600 (a surrogate pair) have no byte in the code page.
    const QString text = QString::fromUtf8("a\xc4\x80" "b\xf0\x9f\x98\x80" "c");
    EXPECT_EQ(cp1252::encode(text, &lossless), QByteArray("a?b?c"));
    EXPECT_FALSE(lossless);
    EXPECT_FALSE(cp1252::canEncode(text));
    EXPECT_TRUE(cp1252::canEncode(QString::fromUtf8("\xe2\x82\xac \xc3\xa4")));
}
