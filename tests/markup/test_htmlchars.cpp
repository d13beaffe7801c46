// The special-character table: list file format, the three lookups and the
// character lists shipped with the program.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "app/core/cp1252.h"
#include "markup/core/htmlchars.h"
#include "common/testutil.h"

namespace {

// Goes through bytes as a list file would, so the decoding is tested along with the parsing.
THtmlCharTable tableFrom(const QString &text)
{
    THtmlCharTable t;
    t.LoadFromBytes(cp1252::encode(text));
    return t;
}

// Each line stands for one rule of the format: an entry ahead of any group, blanks at both ends,
// lines too short to count, decimal and both hexadecimal notations, a missing description, a
// repeated name, a malformed value, a line without bars, and a group named again in other letter
// case. Tests that need Latin as the ISO group remove the last line.
const char *kSample =
    "free|&free;|1\r\n"
    "#Symbols\r\n"
    "  copyright sign |&copy;|169  \r\n"
    "x\r\n"
    "\r\n"
    "##Latin\r\n"
    "a umlaut|&auml;|228\r\n"
    "A umlaut|&Auml;|$C4\r\n"
    "hidden e acute|&eacute;|0xE9\r\n"
    "|&egrave;|232\r\n"
    "second auml|&auml;|999\r\n"
    "broken|&broken;|12abc\r\n"
    "no bars at all\r\n"
    "#symbols\r\n"
    "clef|&#119070;|119070\r\n"
    "copy again|&copy;|1000\r\n"
    "  ##  \r\n";

} // namespace

TEST(HtmlCharTable, GroupsInOrderOfFirstAppearanceAndIsoGroup)
{
    const THtmlCharTable t = tableFrom(QString::fromLatin1(kSample));
    // The closing "##" names the group without a name as the ISO group; an
    // empty ISO name is no ISO group at all.
    EXPECT_EQ(t.GroupNames(), (QStringList{QString(), "Symbols", "Latin"}));
    // The last "##" line decides: it takes the role away from Latin, which was marked earlier.
    EXPECT_EQ(t.IsoName(), QString());
}

TEST(HtmlCharTable, ParsesEntriesAndMergesGroupsIgnoringCase)
{
    QString text = QString::fromLatin1(kSample);
    // Without the closing line the "##Latin" mark stays in force.
    text.remove(QStringLiteral("  ##  \r\n"));
    const THtmlCharTable t = tableFrom(text);
    EXPECT_EQ(t.IsoName(), "Latin");
    // "#symbols" further down adds to the group "Symbols" instead of opening a second one, and the
    // first spelling is kept as its name.
    const THtmlCharGroup *sym = t.FindGroup("SYMBOLS");
    ASSERT_NE(sym, nullptr);
    ASSERT_EQ(sym->FCount, 3);
    EXPECT_EQ(sym->FChars[0].Desc, "copyright sign");
    EXPECT_EQ(sym->FChars[0].Name, "&copy;");
    EXPECT_EQ(sym->FChars[0].Value, 169);
    EXPECT_EQ(sym->FChars[1].Name, "&#119070;");
    EXPECT_EQ(sym->FChars[1].Value, 119070);

    const THtmlCharGroup *latin = t.IsoGroup();
    ASSERT_NE(latin, nullptr);
    // Every line under "##Latin" counts, even the one without a description, the repeated name,
    // the malformed value and the line without bars.
    ASSERT_EQ(latin->FCount, 7);
    EXPECT_EQ(latin->FChars[1].Value, 0xC4);
    EXPECT_EQ(latin->FChars[2].Value, 0xE9);
    EXPECT_EQ(latin->FChars[5].Value, 0); // malformed value
    // A line without bars is all description; its name stays empty and its value 0.
    EXPECT_EQ(latin->FChars[6].Desc, "no bars at all");
    EXPECT_EQ(latin->FChars[6].Name, QString());
    EXPECT_EQ(latin->FChars[6].Value, 0);
}

TEST(HtmlCharTable, Lookups)
{
    QString text = QString::fromLatin1(kSample);
    text.remove(QStringLiteral("  ##  \r\n"));
    const THtmlCharTable t = tableFrom(text);

    // In both columns 0 stands for "not found". Where the two differ, the name exists only outside
    // the ISO group.
    struct Case {
        const char *name;
        char32_t iso;
        char32_t unicode;
    } cases[] = {
        {"&auml;", 228, 228},        // first of two equal names wins in both
        {"&Auml;", 0xC4, 0xC4},      // letter case counts
        {"&AUML;", 0, 0},
        {"&eacute;", 0xE9, 0xE9},
        {"&egrave;", 232, 232},      // no description: still found
        {"&copy;", 0, 169},          // not in the ISO group
        {"&#119070;", 0, 119070},    // above U+FFFF kept whole
        {"&free;", 0, 1},            // entries before the first group line
        {"&nothing;", 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(t.GetIsoChar(QString::fromLatin1(c.name)), c.iso);
        EXPECT_EQ(t.GetUnicodeChar(QString::fromLatin1(c.name)), c.unicode);
    }
    EXPECT_EQ(t.GetHtmlName(228), "&auml;");
    EXPECT_EQ(t.GetHtmlName(232), "&egrave;");
    // The lookup by value searches the ISO group alone, and &copy; is listed under Symbols.
    EXPECT_EQ(t.GetHtmlName(169), QString());
    // The two directions are not inverse for a repeated name: 999 leads to &auml;, but &auml;
    // leads to 228, the value of its first entry.
    EXPECT_EQ(t.GetHtmlName(999), "&auml;"); // the second entry's value
}

TEST(HtmlCharTable, NoIsoGroupAnswersEmpty)
{
    // A single "#" makes an ordinary group. The lookups tied to the ISO group then find nothing,
    // while the Unicode lookup still searches the group.
    const THtmlCharTable t = tableFrom("#Plain\nsign|&auml;|228\n");
    EXPECT_EQ(t.GetHtmlName(228), QString());
    EXPECT_EQ(t.GetIsoChar("&auml;"), 0u);
    EXPECT_EQ(t.GetUnicodeChar("&auml;"), 228u);

    // A table that was never loaded must answer the lookups too, not only one that lacks an ISO
    // group.
    THtmlCharTable empty;
    EXPECT_TRUE(empty.IsEmpty());
    EXPECT_EQ(empty.GetHtmlName(228), QString());
    EXPECT_EQ(empty.GetUnicodeChar("&auml;"), 0u);
}

TEST(HtmlCharTable, ValueField)
{
    // "$" and "0x" both introduce hexadecimal: E4 is 14 * 16 + 4 = 228. Leading blanks are
    // skipped, but any other stray character makes the whole field 0 rather than cutting it short,
    // so "12 3" is not 12. 99999999999 does not fit into 32 bits and gives 0 as well.
    struct Case {
        const char *field;
        qint32 value;
    } cases[] = {{"228", 228}, {"   228", 228}, {"$E4", 228}, {"0xe4", 228}, {"0XE4", 228},
                 {"-5", -5},   {"", 0},         {"abc", 0},  {"12 3", 0},   {"$", 0},
                 {"99999999999", 0}, {"128512", 128512}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.field);
        EXPECT_EQ(THtmlCharTable::ParseValue(QString::fromLatin1(c.field)), c.value);
    }
}

TEST(HtmlCharTable, ReferencesNamedAndNumeric)
{
    const THtmlCharTable t = tableFrom("##ISO\na|&auml;|228\n#X\nfire|&#128293;|128293\n");
    // Named references need an entry in the table, numeric ones do not: &#228; resolves although
    // only &auml; is listed. Surrogates such as D800 and values past 10FFFF are no characters and
    // give 0, as do references without digits or with a stray letter.
    struct Case {
        const char *ref;
        char32_t cp;
    } cases[] = {{"&auml;", 228},       {"&#228;", 228},       {"&#xE4;", 228},     {"&#XE4;", 228},
                 {"&#128293;", 128293}, {"&#x1F525;", 0x1F525}, {"&#xD800;", 0},     {"&#x110000;", 0},
                 {"&#;", 0},            {"&#x;", 0},           {"&#12a;", 0},       {"&ouml;", 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.ref);
        EXPECT_EQ(t.ResolveReference(QString::fromLatin1(c.ref)), c.cp);
    }
    EXPECT_EQ(THtmlCharTable::CodePointText(0x1F525), QString::fromUtf8("\xF0\x9F\x94\xA5"));
    // 0 is the answer for "not found", so it must turn into an empty text and not into a NUL
    // character.
    EXPECT_EQ(THtmlCharTable::CodePointText(0), QString());
}

TEST(HtmlCharTable, VisibleRowsSkipUndescribedAndSortByDescription)
{
    const THtmlCharTable t =
        tableFrom("#G\nzeta|&zeta;|950\n|&hidden;|1\nAlpha|&Alpha;|913\nalpha|&alpha;|945\nbeta|&beta;|946\n");
    // Works on a single group and returns the rows to show; the file has zeta first, the result
    // has it last.
    const THtmlChars rows = THtmlCharTable::VisibleRows(*t.FindGroup("G"));
    QStringList names;
    for (const THtmlChar &c : rows)
        names << c.Name;
    EXPECT_EQ(names, (QStringList{"&Alpha;", "&alpha;", "&beta;", "&zeta;"}));
    // Leaving an entry out of the rows does not remove it from the table.
    EXPECT_EQ(t.GetUnicodeChar("&hidden;"), 1u);
}

TEST(HtmlCharTable, Utf8FileWithBom)
{
    THtmlCharTable t;
    // The mark EF BB BF selects UTF-8, so C3 BC becomes one letter instead of two cp1252
    // characters. It must also be dropped before parsing, otherwise the first line would not begin
    // with "#".
    t.LoadFromBytes(QByteArray("\xEF\xBB\xBF#Gr\xC3\xBCn\nx|&x;|1\n"));
    EXPECT_EQ(t.GroupNames(), QStringList{QString::fromUtf8("Gr\xC3\xBCn")});
}

TEST(HtmlCharTable, LoadCharListPrefersTheLanguageFile)
{
    // One directory passes through three states: no list at all, the default list only, then both.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    THtmlCharTable t;
    // With neither file present the call reports failure and the table stays empty.
    EXPECT_FALSE(t.LoadCharList(dir.path(), "html-codes.txt", "html-codes-de.txt"));
    EXPECT_TRUE(t.IsEmpty());

    ASSERT_TRUE(testutil::writeFile(dir.filePath("html-codes.txt"), "#Default\na|&a;|1\n"));
    EXPECT_TRUE(t.LoadCharList(dir.path(), "html-codes.txt", "html-codes-de.txt"));
    EXPECT_EQ(t.GroupNames(), QStringList{"Default"});

    ASSERT_TRUE(testutil::writeFile(dir.filePath("html-codes-de.txt"), "#Deutsch\na|&a;|1\n"));
    // The directory is given with a trailing slash this time; the path checked below must not
    // contain a doubled one.
    EXPECT_TRUE(t.LoadCharList(dir.path() + "/", "html-codes.txt", "html-codes-de.txt"));
    // Loading replaces the earlier content: the group "Default" is gone, not joined by the new
    // one.
    EXPECT_EQ(t.GroupNames(), QStringList{"Deutsch"});
    EXPECT_EQ(t.LoadedFile(), dir.filePath("html-codes-de.txt"));

    // The language code is compared without regard to letter case, and codes other than German get
    // the default list.
    EXPECT_EQ(CharListFileName("DE"), "html-codes-de.txt");
    EXPECT_EQ(CharListFileName("en"), "html-codes.txt");
    EXPECT_EQ(CharListFileName(""), "html-codes.txt");
}

// The lists the program ships.
class ShippedCharList : public ::testing::TestWithParam<const char *> {
protected:
    // Runs anew for each test and each file name. A fatal failure here keeps the test body from
    // running on an empty table.
    void SetUp() override
    {
        ASSERT_TRUE(table.LoadFromFile(testutil::sourcePath(QStringLiteral("resources/") +
                                                            QString::fromLatin1(GetParam()))));
    }
    THtmlCharTable table;
};

TEST_P(ShippedCharList, IsoGroupCoversLatin1Completely)
{
    ASSERT_NE(table.IsoGroup(), nullptr);
    EXPECT_EQ(table.Groups().front()->FGroupName, table.IsoName()); // the dialog opens on it
    // Goes from value to name and back again. A gap in the range fails at the name; a name whose
    // first ISO entry has a different value fails on the way back.
    for (int v = 160; v <= 255; ++v) {
        SCOPED_TRACE(v);
        const QString name = table.GetHtmlName(v);
        ASSERT_FALSE(name.isEmpty());
        EXPECT_TRUE(name.startsWith('&') && name.endsWith(';'));
        EXPECT_EQ(table.GetIsoChar(name), char32_t(v));
    }
    EXPECT_EQ(table.GetHtmlName(160), "&nbsp;");
    EXPECT_EQ(table.GetHtmlName(228), "&auml;");
    EXPECT_EQ(table.GetHtmlName(255), "&yuml;");
    // 159 lies just below the range, so the group must not reach past its lower end.
    EXPECT_EQ(table.GetHtmlName(159), QString());
    EXPECT_EQ(table.GetHtmlName(0x20AC), QString()); // the euro lives outside the ISO group
}

TEST_P(ShippedCharList, KnowsHtmlNamesAndCodePointsAboveBmp)
{
    // Covers the markup characters, letters and symbols beyond Latin-1, code points above U+FFFF,
    // a numeric name, and two names for one character: &ne; and &NotEqual; both stand for 0x2260.
    struct Case {
        const char *name;
        char32_t cp;
    } cases[] = {{"&amp;", '&'},           {"&lt;", '<'},          {"&quot;", '"'},     {"&apos;", '\''},
                 {"&euro;", 0x20AC},        {"&mdash;", 0x2014},    {"&hellip;", 0x2026}, {"&OElig;", 0x152},
                 {"&Alpha;", 0x391},        {"&omega;", 0x3C9},     {"&rArr;", 0x21D2},  {"&ne;", 0x2260},
                 {"&hearts;", 0x2665},      {"&check;", 0x2713},    {"&Aopf;", 0x1D538}, {"&Ascr;", 0x1D49C},
                 {"&zfr;", 0x1D537},        {"&#128512;", 0x1F600}, {"&rightarrow;", 0x2192},
                 {"&NotEqual;", 0x2260}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(table.GetUnicodeChar(QString::fromLatin1(c.name)), c.cp);
    }
    // Every entry is well-formed: a reference with its "&" and ";" and a
    // real code point.
    for (const auto &g : table.Groups()) {
        EXPECT_FALSE(g->FGroupName.isEmpty());
        for (const THtmlChar &c : g->FChars) {
            SCOPED_TRACE(c.Name.toStdString());
            EXPECT_FALSE(c.Desc.isEmpty());
            EXPECT_TRUE(c.Name.startsWith('&') && c.Name.endsWith(';'));
            // The text is empty for 0, the value a malformed number is read as, so a typing error
            // in a list file shows up here.
            EXPECT_FALSE(THtmlCharTable::CodePointText(c.Value).isEmpty());
            if (c.Name.startsWith("&#")) {
                // A numeric name spells its own value, so the two columns of the line can be
                // checked against each other: &#128512; must stand beside 128512.
                EXPECT_EQ(table.ResolveReference(c.Name), char32_t(c.Value));
            }
        }
    }
}

// Each name is a file under resources and reaches the fixture through GetParam.
INSTANTIATE_TEST_SUITE_P(Languages, ShippedCharList, ::testing::Values("html-codes.txt", "html-codes-de.txt"));

TEST(ShippedCharLists, GermanListMatchesTheDefaultInNamesAndValues)
{
    THtmlCharTable en, de;
    ASSERT_TRUE(en.LoadFromFile(testutil::sourcePath("resources/html-codes.txt")));
    ASSERT_TRUE(de.LoadFromFile(testutil::sourcePath("resources/html-codes-de.txt")));
    // The sizes are asserted because the loops below use the indexes of one list on the other.
    ASSERT_EQ(en.Groups().size(), de.Groups().size());
    for (size_t i = 0; i < en.Groups().size(); ++i) {
        const auto &a = en.Groups()[i]->FChars;
        const auto &b = de.Groups()[i]->FChars;
        ASSERT_EQ(a.size(), b.size());
        for (qsizetype k = 0; k < a.size(); ++k) {
            // Entries are compared position by position, so both files must keep the same order
            // too; only descriptions and group names may differ.
            EXPECT_EQ(a[k].Name, b[k].Name);
            EXPECT_EQ(a[k].Value, b[k].Value);
        }
    }
    // Counts on the ISO group listing its values in sequence from 160: the entry for 228 is then
    // at index 228 - 160 = 68.
    EXPECT_EQ(de.FindGroup(de.IsoName())->FChars[228 - 160].Desc, QString::fromUtf8("a mit Umlaut"));
}
