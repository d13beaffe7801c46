/*
 * Checks two pairs of conversions with tables of cases. Byte counts become short size texts and
 * are parsed back, and the last size test chains both directions to bound what rounding loses.
 * Locale names become 16-bit language ids and ids become names again; several names share one id,
 * so that mapping does not round-trip exactly.
 */
#include "app/core/langid.h"
#include "app/core/sizetext.h"

#include <gtest/gtest.h>

TEST(SizeText, Writing)
{
    struct Case { qint64 bytes; int base; char sep; bool omit; const char *text; };
    // The unit is picked before rounding, so 999999 stays in kB and prints as 1000. GB is the
    // largest unit written, with two decimals kept even at 5000.00. The omit flag drops decimals
    // only when they are zero.
    const Case cases[] = {
        {0, 1000, '.', false, "0 B"},
        {999, 1000, ',', false, "999 B"},
        {1023, 1024, '.', false, "1023 B"},
        {1000, 1000, '.', false, "1.00 kB"},
        {1536, 1000, ',', false, "1,54 kB"},
        {1536, 1024, '.', false, "1.50 KiB"},
        {2048, 1024, '.', true, "2 KiB"},
        {1536, 1024, '.', true, "1.50 KiB"},
        {54321, 1000, '.', false, "54.3 kB"},
        {543210, 1000, '.', false, "543 kB"},
        {999999, 1000, '.', false, "1000 kB"},
        {1000000, 1000, '.', false, "1.00 MB"},
        {123456789, 1000, '.', false, "123 MB"},
        {1073741824, 1024, '.', false, "1.00 GiB"},
        {5000LL * 1000 * 1000 * 1000, 1000, '.', false, "5000.00 GB"},
        {2500LL * 1000 * 1000 * 1000 * 1000, 1000, ',', false, "2500000,00 GB"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SizeText(c.bytes, c.base, QLatin1Char(c.sep), c.omit), QString::fromLatin1(c.text)) << c.bytes;
}

TEST(SizeText, ReadingBack)
{
    struct Case { const char *text; char sep; qint64 bytes; };
    const Case cases[] = {
        {"1,54 kB", ',', 1540}, {"1.50 KiB", '.', 1536}, {"999 B", '.', 999}, {"2 KiB", '.', 2048},
        {"1.5mib", '.', 1572864}, {"3 GB", '.', 3000000000LL}, {"1 TB", '.', 1000000000000LL},
        {"1234", '.', 1234}, {"0,5 kb", ',', 500}, {" 7 B ", '.', 7},
    };
    for (const auto &c : cases) {
        const auto v = ReadSizeText(QString::fromLatin1(c.text), QLatin1Char(c.sep));
        ASSERT_TRUE(v.has_value()) << c.text;
        EXPECT_EQ(*v, c.bytes) << c.text;
    }
    // Overflow is refused like bad syntax: 99999999 TB is about 1e20 bytes, above the qint64 limit
    // of about 9.2e18.
    for (const char *bad : {"", "B", "kB", "1.5 XB", "abc", "1.2.3 kB", "1,5 kB", "-1 B", "99999999 TB"})
        EXPECT_FALSE(ReadSizeText(QString::fromLatin1(bad), QLatin1Char('.')).has_value()) << bad;
}

TEST(SizeText, WrittenTextsReadBackClose)
{
    for (qint64 n : {1LL, 999LL, 1500LL, 123456LL, 98765432LL, 4000000000LL}) {
        for (int base : {1000, 1024}) {
            const auto back = ReadSizeText(SizeText(n, base, QLatin1Char(',')), QLatin1Char(','));
            ASSERT_TRUE(back.has_value()) << n;
            // Base 1024 turns 1500 into 1,46 KiB, which reads back near 1495; the allowed error
            // there is 15.5.
            EXPECT_NEAR(double(*back), double(n), double(n) * 0.01 + 0.5) << n << " " << base;
        }
    }
}

TEST(LangId, LocaleNamesToIds)
{
    struct Case { const char *name; quint16 id; };
    // An unlisted region such as de_XX falls to the default id of its language, but an unknown
    // language gives 0.
    const Case cases[] = {
        {"de_DE.UTF-8", 0x0407}, {"de_AT", 0x0C07}, {"de-CH", 0x0807}, {"de", 0x0407}, {"de_XX", 0x0407},
        {"en_US", 0x0409}, {"en_GB.UTF-8", 0x0809}, {"C", 0x0409}, {"POSIX", 0x0409}, {"C.UTF-8", 0x0409},
        {"hu_HU", 0x040E}, {"fr_CA", 0x0C0C}, {"pt_PT", 0x0816}, {"pt", 0x0416}, {"nb_NO", 0x0414},
        {"no_NO", 0x0414}, {"nn_NO", 0x0814}, {"sr_RS", 0x281A}, {"sr_RS@latin", 0x241A},
        {"sr-Latn-RS", 0x241A}, {"hr_HR", 0x041A}, {"zh_TW", 0x0404}, {"es_ES@euro", 0x0C0A},
        {"xx_YY", 0}, {"", 0x0409},
    };
    for (const auto &c : cases)
        EXPECT_EQ(langid::LangIdFromLocaleName(QString::fromLatin1(c.name)), c.id) << c.name;
    EXPECT_EQ(langid::LangIdFromLocale(QLocale(QLocale::German, QLocale::Austria)), 0x0C07);
    EXPECT_EQ(langid::LangIdFromLocale(QLocale::c()), 0x0409);
    EXPECT_NE(langid::UserDefaultLangId(), 0);
}

TEST(LangId, IdsToLocaleNames)
{
    EXPECT_EQ(langid::LocaleNameFromLangId(0x0C07), "de_AT");
    EXPECT_EQ(langid::LocaleNameFromLangId(0x0407), "de_DE");
    // Sublanguage 0x3F sits above the ten primary bits, giving 0xFC07; no region matches, so the
    // default de_DE is returned.
    EXPECT_EQ(langid::LocaleNameFromLangId(langid::MakeLangId(0x07, 0x3F)), "de_DE");
    EXPECT_EQ(langid::LocaleNameFromLangId(0x001A), "hr_HR");
    EXPECT_EQ(langid::LocaleNameFromLangId(0x03FF), "");
    EXPECT_EQ(langid::LanguageCodeFromLangId(0x040E), "hu");
    EXPECT_EQ(langid::PrimaryLangId(0x0C07), 0x07u);
    EXPECT_EQ(langid::SubLangId(0x0C07), 0x03u);
}
