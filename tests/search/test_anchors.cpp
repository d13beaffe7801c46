// Named anchors of a page: what counts as one, its entry text and range.
#include "search/core/anchors.h"

#include "common/testutil.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace {

// Feeds small pages to the anchor reader and compares the entries it lists, each of the form
// |name| (line): text. The helper here reduces the result to those strings for the table of cases,
// while separate tests check the buffer range of the name and reading from an encoded file.
// Reading must succeed even for a page without anchors, since the cases that expect an empty list
// pass through the same check.
QStringList entries(const QString &text)
{
    QList<TAnchorEntry> list;
    EXPECT_TRUE(ReadAnchors(text, list));
    QStringList out;
    for (const TAnchorEntry &e : list)
        out << e.Entry;
    return out;
}

struct AnchorCase {
    const char *name;
    const char *text;
    QStringList expected;
};

class AnchorTable : public ::testing::TestWithParam<AnchorCase> {};

TEST_P(AnchorTable, Entries)
{
    EXPECT_EQ(entries(QString::fromUtf8(GetParam().text)), GetParam().expected) << GetParam().name;
}

// The cases fix the limits of the matching: name must be the first attribute and on the same line
// as the tag's start, and a closing </A> in capitals yields an empty text. Line breaks inside the
// text become one blank, whether CR, LF or both. The no-break space literal is split in two
// because the b after it would otherwise be read as a further hex digit.
INSTANTIATE_TEST_SUITE_P(
    Pages, AnchorTable,
    ::testing::Values(
        AnchorCase{"line 3", "<p>\r\nx\r\n<a name=\"top\">Top</a>", {"|top| (3): Top"}},
        AnchorCase{"capitals", "<A NAME=\"Up\">up</a>", {"|Up| (1): up"}},
        AnchorCase{"href first, abbr", "<a href=\"#x\" name=\"x\">x</a><abbr name=\"y\">y</abbr>", {}},
        AnchorCase{"name after a break", "<a\nname=\"x\">x</a>", {}},
        AnchorCase{"blanks and tabs before name", "<a \t name=\"x\">x</a>", {"|x| (1): x"}},
        AnchorCase{"trimmed name", "<a name=\" sp \">t</a>", {"|sp| (1): t"}},
        AnchorCase{"tags removed", "<a name=\"n\">one <b>two</b>!</a>", {"|n| (1): one two!"}},
        AnchorCase{"capital closing tag", "<a name=\"n\">text</A>", {"|n| (1): "}},
        AnchorCase{"two lines", "<a name=\"n\">one\r\ntwo</a>", {"|n| (1): one two"}},
        AnchorCase{"two lines, LF", "<a name=\"top\">Back\nto the top</a>", {"|top| (1): Back to the top"}},
        AnchorCase{"two lines, CR", "<a name=\"n\">one\rtwo</a>", {"|n| (1): one two"}},
        AnchorCase{"no-break space", "<a name=\"n\">a\xC2\xA0" "b</a>", {"|n| (1): a b"}},
        AnchorCase{"no closing quote", "<a name=\"broken>x</a>", {}},
        AnchorCase{"unclosed tag in text", "<a name=\"n\">ab <i x</a>", {"|n| (1): ab"}},
        AnchorCase{"several", "<a name=\"a\">1</a>\n<a name=\"b\">2</a>", {"|a| (1): 1", "|b| (2): 2"}}));

TEST(Anchors, RangeCoversTheName)
{
    QList<TAnchorEntry> list;
    ReadAnchors(u"x\n  <a name=\"top\">Top</a>", list);
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(list[0].Pos.BBegin, (TBufferCoord{12, 2}));
    EXPECT_EQ(list[0].Pos.BEnd, (TBufferCoord{15, 2}));
    EXPECT_EQ(list[0].Pos.FSpaces, 0);
    EXPECT_EQ(AnchorNameOfEntry(list[0].Entry), QStringLiteral("top"));
    list.clear();
    ReadAnchors(u"<a name=\" sp \">", list);
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(list[0].Pos.BEnd.Char - list[0].Pos.BBegin.Char, 4); // the blanks too
}

TEST(Anchors, FromFileInItsEncoding)
{
    QTemporaryDir tmp;
    const QString name = tmp.filePath("page.htm");
    // The byte order mark of little-endian UTF-16; the length is given explicitly.
    QByteArray bytes("\xFF\xFE", 2);
    for (QChar c : QStringLiteral("<a name=\"\u00fc\">\u00dcber</a>")) {
        // Low byte first, to match the mark: U+00FC becomes FC 00.
        bytes.append(char(c.unicode() & 0xFF));
        bytes.append(char(c.unicode() >> 8));
    }
    ASSERT_TRUE(testutil::writeFile(name, bytes));
    QList<TAnchorEntry> list;
    ASSERT_TRUE(ReadAnchorsFromFile(name, list));
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(list[0].Entry, QStringLiteral("|\u00fc| (1): \u00dcber"));
    EXPECT_FALSE(ReadAnchorsFromFile(tmp.filePath("missing.htm"), list));
}

} // namespace
