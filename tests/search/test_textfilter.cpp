// The file-type filter of runs over many files: masks, sets, AND/OR lists,
// negation, modes and the regular-expression kind.
#include "search/core/textfilter.h"

#include <gtest/gtest.h>

namespace {

// Feeds fixed texts to the mask functions and to TTextFilter and compares the answers with
// expected values. MatchesMask and IsValidMask are tested first on single masks, then TTextFilter
// on lists of masks, regular expressions and type lists. Each test builds its own filter, so no
// state passes between tests. The tables also pin down what bad input does: a bad mask matches
// nothing on its own, but a filter containing one lets everything through.
struct MaskCase {
    const char *text;
    const char *mask;
    bool match;
};

class MaskTable : public ::testing::TestWithParam<MaskCase> {};

TEST_P(MaskTable, Matches)
{
    const MaskCase &c = GetParam();
    // Both sides go through fromUtf8, so the escaped byte pairs in the table arrive as one
    // character each.
    EXPECT_EQ(MatchesMask(QString::fromUtf8(c.text), QString::fromUtf8(c.mask)), c.match)
        << c.text << " against " << c.mask;
}

// ASCII letters match in either case, but the accented pair that differs only in case does not. A
// leading ! or + is an ordinary character here; only filter lists give it a meaning. The row with
// [-a] shows that an invalid mask fails even on a text holding one of its characters.
INSTANTIATE_TEST_SUITE_P(Wildcards, MaskTable,
                         ::testing::Values(MaskCase{"html", "htm*", true}, MaskCase{"htm", "htm*", true},
                                           MaskCase{"HTML", "htm*", true}, MaskCase{"phtml", "htm*", false},
                                           MaskCase{"", "*", true}, MaskCase{"", "?", false},
                                           MaskCase{"css", "c?s", true}, MaskCase{"cs", "c?s", false},
                                           MaskCase{"abc", "*b*", true}, MaskCase{"aXbXc", "a*b*c", true},
                                           MaskCase{"aXbX", "a*b*c", false}, MaskCase{"b", "[abc]", true},
                                           MaskCase{"B", "[abc]", true}, MaskCase{"d", "[abc]", false},
                                           MaskCase{"m", "[a-z]", true}, MaskCase{"M", "[a-z]", true},
                                           MaskCase{"5", "[a-z]", false}, MaskCase{"d", "[!abc]", true},
                                           MaskCase{"a", "[!abc]", false}, MaskCase{"\xc3\xa9", "\xc3\x89", false},
                                           MaskCase{"\xc3\xa9", "\xc3\xa9", true},
                                           MaskCase{"\xe2\x82\xac", "[!a]", false}, // above 255: never in a set
                                           MaskCase{"!a", "!a", true}, MaskCase{"+a", "+a", true},
                                           MaskCase{"xyz", "[ab", false}, MaskCase{"xyz", "[]", false},
                                           MaskCase{"a", "[-a]", false}, MaskCase{"readme.", "*.", true}));

TEST(Mask, InvalidMasks)
{
    EXPECT_FALSE(IsValidMask(u"[ab"));
    EXPECT_FALSE(IsValidMask(u"[]"));
    // A dash may not open a set, as there is no lower end for the range, but it may close one, as
    // the next line shows.
    EXPECT_FALSE(IsValidMask(u"[-a]"));
    EXPECT_TRUE(IsValidMask(u"[a-]"));
    EXPECT_TRUE(IsValidMask(u"!x+*"));
}

// One filter in one mode, tried on several texts, each paired with the expected answer.
struct FilterCase {
    const char *filter;
    TFilterMode mode;
    bool fileFilter;
    std::vector<std::pair<const char *, bool>> texts;
};

class FilterTable : public ::testing::TestWithParam<FilterCase> {};

TEST_P(FilterTable, MatchesFilter)
{
    const FilterCase &c = GetParam();
    // The second argument makes matching ignore case; the last filter in the RegularExpression
    // test passes false and then refuses HTM.
    TTextFilter f(c.fileFilter, true);
    f.SetMode(c.mode);
    // Unlike SetFilter, this must not throw on a bad mask, because the rows with [ab still go on
    // to match texts.
    f.TrySetFilter(QString::fromUtf8(c.filter));
    for (const auto &[text, expected] : c.texts)
        EXPECT_EQ(f.MatchesFilter(QString::fromUtf8(text)), expected) << c.filter << " / " << text;
}

// For "+htm*|!html", htm passes, html matches the first entry but is struck out by the second, and
// css matches no positive entry. With only negated entries, as in "!bak", everything else passes.
// An empty entry at the front matches everything, while empty ones in the middle or at the end are
// dropped.
INSTANTIATE_TEST_SUITE_P(
    Lists, FilterTable,
    ::testing::Values(
        FilterCase{"htm*|php", fmInclude, false, {{"html", true}, {"HTM", true}, {"php", true}, {"phtml", false}, {"", false}}},
        FilterCase{"[ab", fmOff, false, {{"anything", true}, {"", true}}},
        FilterCase{"", fmOff, false, {{"x", true}}},
        FilterCase{"+htm*|!html", fmInclude, false, {{"htm", true}, {"html", false}, {"css", false}}},
        FilterCase{"!bak", fmInclude, false, {{"html", true}, {"bak", false}, {"BAK", false}}},
        FilterCase{"|htm", fmInclude, false, {{"css", true}, {"htm", true}}},
        FilterCase{"htm||css|", fmInclude, false, {{"css", true}, {"htm", true}, {"js", false}}},
        FilterCase{"htm*", fmExclude, false, {{"html", false}, {"css", true}}},
        FilterCase{"[ab", fmInclude, false, {{"css", true}, {"", true}}},
        FilterCase{"[]", fmInclude, false, {{"css", true}}},
        FilterCase{"*.", fmInclude, true, {{"README", true}, {"readme.txt", false}}},
        FilterCase{"*.htm|readme", fmInclude, true, {{"index.htm", true}, {"index.HTM", true}, {"readme.txt", true}, {"index.css", false}}}));

TEST(TextFilter, ErrorsFallBackToMatchAll)
{
    TTextFilter f(false, true);
    f.SetMode(fmInclude);
    EXPECT_THROW(f.SetFilter(QStringLiteral("[ab")), EFilterError);
    // The throwing call still changes the filter: it is left at the match-all mask, not at its
    // earlier value.
    EXPECT_EQ(f.Filter(), QStringLiteral("*"));
    try {
        f.SetFilter(QStringLiteral("[]"));
        FAIL();
    } catch (const EFilterError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Illegal mask!"));
    }
    EXPECT_NO_THROW(f.SetFilter(QString()));
    EXPECT_EQ(f.Filter(), QStringLiteral("*"));
    EXPECT_EQ(f.MatchAll(), QStringLiteral("*"));
}

TEST(TextFilter, FileFilterAppendsAnyExtension)
{
    TTextFilter f(true, true);
    // An entry without a dot gets ".*" appended, so htm* becomes htm*.*, while *.php already has a
    // dot and stays as it is.
    f.SetFilter(QStringLiteral("htm*|*.php"));
    EXPECT_EQ(f.Filter(), QStringLiteral("htm*.*|*.php"));
    f.SetFilter(QStringLiteral("htm"));
    EXPECT_EQ(f.Filter(), QStringLiteral("htm.*"));
}

TEST(TextFilter, RegularExpression)
{
    TTextFilter f(false, true);
    f.SetRegular(true);
    f.SetMode(fmInclude);
    // The x and the last l are optional, so this accepts htm, html, xhtm and xhtml.
    f.SetFilter(QStringLiteral("^x?html?$"));
    EXPECT_EQ(f.MatchAll(), QStringLiteral("."));
    EXPECT_TRUE(f.MatchesFilter(u"HTML"));
    EXPECT_TRUE(f.MatchesFilter(u"xhtml"));
    EXPECT_FALSE(f.MatchesFilter(u"css"));
    // A new mode takes effect on the filter already set, without setting it again.
    f.SetMode(fmExclude);
    EXPECT_FALSE(f.MatchesFilter(u"htm"));
    try {
        f.SetFilter(QStringLiteral("(unclosed"));
        FAIL();
    } catch (const EFilterError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Illegal regular expression!"));
    }
    EXPECT_EQ(f.Filter(), QStringLiteral("."));
    // The mode is still fmExclude from above, so it is set back before checking that the fallback
    // pattern lets text through.
    f.SetMode(fmInclude);
    EXPECT_TRUE(f.MatchesFilter(u"anything"));
    f.SetFilter(QString());
    EXPECT_EQ(f.Filter(), QStringLiteral("."));
    TTextFilter cs(false, false);
    cs.SetRegular(true);
    cs.SetMode(fmInclude);
    cs.SetFilter(QStringLiteral("^htm$"));
    EXPECT_FALSE(cs.MatchesFilter(u"HTM"));
}

TEST(TextFilter, TypeListAndExtensions)
{
    TTextFilter f(false, true);
    // The type list is separated by commas, not bars, and works here without a call to SetMode.
    f.SetTypeList(QStringLiteral("htm*,php"));
    EXPECT_TRUE(f.MatchesFileName(u"x.html"));
    EXPECT_TRUE(f.MatchesFileName(u"dir.d/y.php"));
    EXPECT_FALSE(f.MatchesFileName(u"z.css"));
    // Only the last part of the path is looked at: the .htm belongs to the folder, and README has
    // no extension.
    EXPECT_FALSE(f.MatchesFileName(u"dir.htm/README"));
    EXPECT_EQ(TTextFilter::ExtensionOf(u"a/b.c/name"), QString());
    EXPECT_EQ(TTextFilter::ExtensionOf(u"index.HTML"), QStringLiteral("HTML"));
    // One bad entry opens the whole list: any.bin passes although css is a valid entry.
    f.SetTypeList(QStringLiteral("[x,css"));
    EXPECT_TRUE(f.MatchesFileName(u"any.bin"));
}

} // namespace
