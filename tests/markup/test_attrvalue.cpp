// The "Value of attribute" text: unit recognition on the stored value and
// the written form of a number with its unit.
#include "markup/core/attrvalue.h"
#include "markup/core/attrcommands.h"
#include "markup/core/colorvalue.h"

#include <gtest/gtest.h>

namespace {

QString S(const char *s)
{
    return QString::fromUtf8(s);
}

// Sep is the user's decimal separator. Unit is an index into the unit list that UnitTable checks:
// 0 is no unit, 1 is "%", 2 is "px" and 8 is "em".
struct TParseCase {
    const char *Value;
    TAttrType Type;
    QChar Sep;
    int Unit;
    double Number;
    bool IsNumber;
};

TEST(AttrValue, UnitRecognitionAndNumber)
{
    // Unit and number are judged apart: "5px%" counts as percent, but "5px" is not a number, so
    // the row expects unit 1 with Number 0 and IsNumber false. An empty value and "abc" give the
    // same zeros without a unit.
    const TParseCase cases[] = {
        {"100%", atSize, u'.', 1, 100, true},
        {"20%", atSize, u'.', 1, 20, true},
        {"30", atSize, u'.', 0, 30, true},
        {"10px", atSize, u'.', 2, 10, true},
        {"1.0em", atSize, u'.', 8, 1.0, true},
        {"0.2EM", atSize, u'.', 8, 0.2, true}, // units compared in lower case
        {"1,5em", atSize, u',', 8, 1.5, true}, // the user's own separator
        {"1.5em", atSize, u',', 8, 1.5, true}, // stored values use "."
        {"2.54cm", atSize, u'.', 6, 2.54, true},
        {"3ex", atSize, u'.', 9, 3, true},
        {"12pt", atSize, u'.', 3, 12, true},
        // the first unit of the list that occurs anywhere wins: "%" before "px"
        {"5px%", atSize, u'.', 1, 0, false},
        {"abc", atSize, u'.', 0, 0, false},
        {"", atSize, u'.', 0, 0, false},
        {"2", atNumber, u'.', 0, 2, true},
        {"100%", atNumber, u'.', 0, 100, true}, // a plain number has no unit
        {" 7 px", atSize, u'.', 2, 7, true},
    };
    for (const TParseCase &c : cases) {
        const TAttrValue v = ParseAttrValue(S(c.Value), c.Type, c.Sep);
        EXPECT_EQ(v.UnitIndex, c.Unit) << c.Value;
        // Allows for the last bits of a double, since values such as 0.2 have no exact binary
        // form.
        EXPECT_DOUBLE_EQ(v.Number, c.Number) << c.Value;
        EXPECT_EQ(v.IsNumber, c.IsNumber) << c.Value;
    }
}

TEST(AttrValue, WrittenForm)
{
    // The unit decides the decimals. With none, 2.5 is a tie and goes to the even 2, while 3.5
    // goes to 4. "mm" has one decimal, so 123456.789 becomes 123456.8 and uses exactly seven
    // digits. "cm" has two, but 1234567.891 has spent its seven digits before the point, so zeros
    // follow. -0.04 with one decimal rounds to zero and loses its sign.
    const struct {
        double Number;
        int Unit;
        const char *Expected;
    } cases[] = {
        {2, 0, "2"},
        {2.5, 0, "2"}, // halves to even
        {3.5, 0, "4"},
        {-2.5, 0, "-2"},
        {0.5, 1, "0%"},
        {1.5, 1, "2%"},
        {100, 1, "100%"},
        {10.4, 2, "10px"},
        {1.5, 8, "1.5em"},
        {1, 8, "1.0em"},
        {12, 3, "12.0pt"},
        {2.54, 6, "2.54cm"},
        {1.005, 4, "1.00pc"}, // binary 1.005 lies below the half
        {1234567.891, 6, "1234568.00cm"}, // at most 7 significant digits
        {123456.789, 5, "123456.8mm"},
        {-0.04, 8, "0.0em"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FormatAttrValue(c.Number, c.Unit), S(c.Expected)) << c.Number << " " << c.Unit;
}

TEST(AttrValue, UnitTable)
{
    const char *units[] = {"", "%", "px", "pt", "pc", "mm", "cm", "in", "em", "ex"};
    const int decimals[] = {0, 0, 0, 1, 2, 1, 2, 2, 1, 1};
    // The bound comes from the program and both arrays have ten entries, so a new unit needs an
    // entry in each of them, or the loop reads past their end.
    for (int i = 0; i < HtmlUnitCount; ++i) {
        EXPECT_STREQ(HtmlUnit(i).Unit, units[i]);
        EXPECT_EQ(HtmlUnit(i).Decimals, decimals[i]);
    }
    EXPECT_STREQ(HtmlUnit(1).ListText, "Percent");
    EXPECT_STREQ(HtmlUnit(9).ListText, "relative to \"x\"");
}

TEST(ColorValue, HexDigitsRedFirst)
{
    EXPECT_EQ(ColorToHex(0x0000FF), S("FF0000")); // red in the lowest byte
    EXPECT_EQ(ColorToHex(0xFF0000), S("0000FF"));
    // The lowest byte 12 is red, AB is green and 34 is blue, so the text shows the bytes in
    // reverse order.
    EXPECT_EQ(ColorToHex(0x34AB12), S("12AB34"));
    EXPECT_EQ(ColorFromHexWord(S("12AB34")), 0x34AB12u);
    EXPECT_EQ(ColorFromHexWord(S("ff0000")), 0x0000FFu);
    // The pairs are read one by one: FF is red, "zz" gives green 0 and 10 is blue, which makes
    // 0x1000FF.
    EXPECT_EQ(ColorFromHexWord(S("FFzz10")), 0x1000FFu); // a pair that is not hex counts 0
    EXPECT_EQ(ColorFromHexWord(S("FF")), 0x0000FFu); // missing pairs too
    EXPECT_EQ(ColorFromHexWord(S("")), 0u);
    EXPECT_EQ(ColorToHex(BasicColors()[8]), S("FF0000"));
    EXPECT_EQ(ColorToHex(BasicColors()[11]), S("0000FF"));
    // The defaults are written blue first: B8FFFF is a light yellow.
    EXPECT_EQ(DefaultAdditionalColors()[0], 0xB8FFFFu);
    EXPECT_EQ(ColorToHex(DefaultAdditionalColors()[0]), S("FFFFB8"));
    EXPECT_EQ(DefaultAdditionalColors()[15], 0x580058u);
}

TEST(AttrHelpers, CommaTextRelativeLinksFiltersSteps)
{
    // The quotes keep an item with a blank together and are not part of the result.
    EXPECT_EQ(SplitCommaText(S("\"<user defined>\",top,bottom,left,right")),
              QStringList({S("<user defined>"), S("top"), S("bottom"), S("left"), S("right")}));
    EXPECT_EQ(SplitCommaText(S("yes,no")), QStringList({S("yes"), S("no")}));
    EXPECT_TRUE(SplitCommaText(QString()).isEmpty());

    EXPECT_EQ(RelativeLink(S("/site/img/name.gif"), S("/site/")), S("img/name.gif"));
    // The common part ends at "/site/", so one ".." leaves pages before css is entered.
    EXPECT_EQ(RelativeLink(S("/site/css/a.css"), S("/site/pages/")), S("../css/a.css"));
    EXPECT_EQ(RelativeLink(S("http://x.org/a.gif"), S("/site/")), S("http://x.org/a.gif"));
    // Without a folder there is nothing to be relative to; just the backslash is turned into a
    // slash.
    EXPECT_EQ(RelativeLink(S("img\\name.gif"), QString()), S("img/name.gif"));
    // Typed addresses stay as typed.
    for (const char *typed : {"//cdn.example.com/x.html", "page.php?a=b//c", "doc.html#../top", "mailto:a@b.c",
                              "https://x.org/a/../b"})
        EXPECT_EQ(RelativeLink(S(typed), S("/site/pages/")), S(typed)) << typed;

    // The pattern is repeated in upper case for file systems that tell the cases apart. "*.*" has
    // no letters and appears once.
    EXPECT_EQ(QtFileFilter(S("GIF|*.gif|all|*.*")), S("GIF (*.gif *.GIF);;all (*.*)"));

    // Mode 1 steps by half the power of ten of the value, but at least by 1: 99 belongs to 10 and
    // steps by 5, 100 steps by 50.
    const int mode1[][2] = {{0, 1}, {9, 1}, {10, 5}, {99, 5}, {100, 50}, {999, 50}, {1000, 500}, {10000, 5000}};
    for (const auto &[v, step] : mode1)
        EXPECT_EQ(AdaptiveStep(1, v), step) << v;
    // Mode 2 steps by the largest power of eight that is not above the value, so 63 steps by 8 and
    // 64 by 64.
    const int mode2[][2] = {{7, 1}, {8, 8}, {63, 8}, {64, 64}, {512, 512}, {4095, 512}, {4096, 4096}};
    for (const auto &[v, step] : mode2)
        EXPECT_EQ(AdaptiveStep(2, v), step) << v;
    // Mode 0 takes the step from the third argument, whatever the value is.
    EXPECT_EQ(AdaptiveStep(0, 5000, 3), 3);
}

} // namespace
