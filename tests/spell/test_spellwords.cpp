#include "spell/core/spelllanguages.h"
#include "spell/core/spellwords.h"

#include <gtest/gtest.h>

namespace {
QStringList words(const QString &text, bool html, bool checkableOnly = true)
{
    QStringList out;
    for (const TSpellWord &w : spellwords::Words(text, html))
        if (w.Checkable || !checkableOnly)
            out << w.Word;
    return out;
}
} // namespace

TEST(SpellLanguages, FileNamesFindTheirLanguage)
{
    const struct {
        const char *file;
        int id; // -1: skipped
        const char *shortName;
    } cases[] = {
        {"de_DE_frami", 0x0407, "de-de"}, // first five characters, "_" read as "-"
        {"hu_HU", 0x000E, "hu"},          // no "hu-hu": the two-letter name
        {"nb_NO", -1, ""},                // neither
        {"en_US", 0x0409, "en-us"},
        {"EN_us", 0x0409, "en-us"},
        {"en_GB", 0x0809, "en-gb"},
        {"de_LU", 0x1007, "de-lu"},
        {"de_BE", -1, ""},
        {"sr", 0x041A, "sr"}, // the first of several rows
        {"x", -1, ""},
    };
    for (const auto &c : cases) {
        const int row = spelllang::GetLanguageIndex(QString::fromLatin1(c.file));
        if (c.id < 0) {
            EXPECT_EQ(row, -1) << c.file;
            continue;
        }
        ASSERT_GE(row, 0) << c.file;
        EXPECT_EQ(spelllang::Language(row).Id, c.id) << c.file;
        EXPECT_STREQ(spelllang::Language(row).Shortname, c.shortName) << c.file;
    }
    EXPECT_EQ(spelllang::LanguageCount(), 109);
    // Shared ids answer with their first row.
    EXPECT_EQ(spelllang::ShortnameOfId(0x0809), "en-uk");
    EXPECT_EQ(spelllang::ShortnameOfId(0x0412), "ko");
    EXPECT_EQ(spelllang::ShortnameOfId(0x1234), "");
    EXPECT_EQ(spelllang::LanguageName(0x03FF), "<?>");
    EXPECT_FALSE(spelllang::LanguageName(0x0407).isEmpty());
}

TEST(SpellWords, LettersApostrophesNumbersAndNames)
{
    EXPECT_EQ(words("Hello, wrld! don't 'quoted' rock'n'roll", false),
              (QStringList{"Hello", "wrld", "don't", "quoted", "rock'n'roll"}));
    // Typographic apostrophes reach the dictionary plainly.
    EXPECT_EQ(words(QString::fromUtf8("isn\u2019t"), false), QStringList{"isn't"});
    // Numbers and names are words but never checked.
    EXPECT_EQ(words("mp3 2nd foo_bar x", false), QStringList{"x"});
    EXPECT_EQ(words("mp3 2nd foo_bar", false, false), (QStringList{"mp3", "2nd", "foo_bar"}));
    // Letters outside Latin-1 and outside the BMP, and a soft hyphen inside.
    EXPECT_EQ(words(QString::fromUtf8("Größe Ωμέγα Silben\u00ADtrennung \U0001D49Cx"), false),
              (QStringList{QString::fromUtf8("Größe"), QString::fromUtf8("Ωμέγα"), "Silbentrennung",
                           QString::fromUtf8("\U0001D49Cx")}));
    const QList<TSpellWord> ws = spellwords::Words(QStringLiteral("  ab cd"), false);
    ASSERT_EQ(ws.size(), 2);
    EXPECT_EQ(ws[1].Start, 5);
    EXPECT_EQ(ws[1].End, 7);
}

TEST(SpellWords, HtmlReferencesAreTheLettersTheyStandFor)
{
    EXPECT_EQ(words("Gr&ouml;&szlig;e &Uuml;bung caf&#233; na&#xEF;ve don&rsquo;t", true),
              (QStringList{QString::fromUtf8("Größe"), QString::fromUtf8("Übung"), QString::fromUtf8("café"),
                           QString::fromUtf8("naïve"), "don't"}));
    // Not letters, or unknown: they part words. Outside HTML nothing is decoded.
    EXPECT_EQ(words("one&nbsp;two&mdash;three a&b; x&ouml;", true), (QStringList{"one", "two", "three", "a", QString::fromUtf8("xö")}));
    EXPECT_EQ(words("Gr&ouml;&szlig;e", false), (QStringList{"Gr", "ouml", "szlig", "e"}));
    const QList<TSpellWord> ws = spellwords::Words(QStringLiteral("&Uuml;ber"), true);
    ASSERT_EQ(ws.size(), 1);
    EXPECT_EQ(ws[0].Start, 0);
    EXPECT_EQ(ws[0].End, 9);
    EXPECT_EQ(ws[0].TextAt, 6); // the first letter written as itself
}

TEST(SpellWords, WordAtAPosition)
{
    const QString line = QStringLiteral("say helo there");
    EXPECT_EQ(spellwords::WordAt(line, 4, false).Word, "helo");  // at its start
    EXPECT_EQ(spellwords::WordAt(line, 6, false).Word, "helo");  // inside
    EXPECT_EQ(spellwords::WordAt(line, 8, false).Word, "helo");  // behind it
    EXPECT_EQ(spellwords::WordAt(line, 3, false).Word, "say");
    EXPECT_TRUE(spellwords::WordAt(QStringLiteral("a  b"), 2, false).Word.isEmpty());
}

TEST(SpellWords, PageTextWithoutTagsCommentsScriptsAndStyles)
{
    const QString page = QStringLiteral(
        "<html><head><title>Tytle</title><style>p { colr: red }</style>\n"
        "<script type=\"text/javascript\">var wrongg = 1 < 2;</script></head>\n"
        "<body><p class=\"clazz\" title='Attribut > wert'>Pagetext wrd</p><!-- commnt <b>x</b> -->\n"
        "<img alt=\"alttxt\"> a < b and &auml;rger</body></html>");
    QStringList found;
    spellwords::ForEachPageWord(page, [&](const TSpellWord &w) {
        if (w.Checkable)
            found << w.Word;
        EXPECT_EQ(page.mid(w.Start, w.End - w.Start).isEmpty(), false);
    });
    EXPECT_EQ(found, (QStringList{"Tytle", "Pagetext", "wrd", "a", "b", "and", QString::fromUtf8("ärger")}));
}

TEST(SpellWords, PageTextIsTheSameInEveryKindOfMarkup)
{
    // Each page's words of text; the same definition serves the editor's
    // underlining, the find command and the command line.
    const struct {
        const char *page;
        const char *text;
    } cases[] = {
        {"<style>p { font-family: Verdanna; }</style><p>good wrld here</p>", "good wrld here"},
        {"<STYLE type=\"text/css\">b{colr:red}</STYLE >ok", "ok"},
        {"<stylesheet>shown</stylesheet>", "shown"}, // another element
        {"<script>if (a < b && c > d) wrongg();</script>after", "after"},
        {"<script>var s = '</scripts>';</script>after", "after"},
        {"<?php if ($Count > $Max) { echo $Name; } ?>text", "text"},
        {"<% If a > b Then Response.Write x %>text", "text"},
        {"<p title='a > b' data-x=\"c > d\">text</p>", "text"},
        {"<!-- a <b>comment</b> > x -->text", "text"},
        {"<!DOCTYPE html>text", "text"},
        {"a < b and c > d", "a b and c d"},
        {"x <3 y", "x y"},
        {"one<br>two</p>three", "one two three"},
        {"<p>unclosed <b", "unclosed"},
    };
    for (const auto &c : cases) {
        const QString page = QString::fromUtf8(c.page);
        QStringList found;
        spellwords::ForEachPageWord(page, [&](const TSpellWord &w) {
            if (w.Checkable)
                found << w.Word;
        });
        EXPECT_EQ(found.join(' '), QString::fromUtf8(c.text)) << c.page;
        // The UTF-8 scan finds the same runs.
        const QByteArray utf8 = page.toUtf8();
        QStringList runs8, runs16;
        spellwords::TPageState s8, s16;
        spellwords::ScanPage(QByteArrayView(utf8), 0, utf8.size(), s8,
                             [&](qsizetype b, qsizetype e) { runs8 << QString::fromUtf8(utf8.mid(b, e - b)); });
        spellwords::ScanPage(QStringView(page), 0, page.size(), s16,
                             [&](qsizetype b, qsizetype e) { runs16 << page.mid(b, e - b); });
        EXPECT_EQ(runs8, runs16) << c.page;
    }
}

TEST(SpellWords, KeptPageStatesFollowChanges)
{
    // A page long enough for many kept states, changed at several places:
    // the state at every offset is always the one a scan from the start
    // gives.
    QByteArray text;
    for (int i = 0; i < 900; ++i)
        text += "<p class=\"c>\">text " + QByteArray::number(i) + "</p><!-- c --><style>a{b:c}</style><?x y ?>";
    spellwords::TPageStates states([&](qint64 from, qint64 length) { return QByteArrayView(text).sliced(from, length); },
                                   [&] { return qint64(text.size()); });
    auto check = [&](const char *when) {
        spellwords::TPageState fromStart;
        qint64 at = 0;
        for (qint64 offset = 0; offset < text.size(); offset += 997) {
            if (offset < at)
                continue;
            at = spellwords::ScanPage(QByteArrayView(text), at, offset, fromStart, nullptr);
            qint64 stop = -1;
            const spellwords::TPageState kept = states.At(offset, &stop);
            ASSERT_EQ(stop, at) << when << " at " << offset;
            ASSERT_TRUE(kept == fromStart) << when << " at " << offset;
        }
    };
    check("first");
    // An opening comment typed near the start turns everything after it
    // into comment up to the next "-->".
    text.insert(100, "<!--");
    states.Changed(100);
    check("after an insertion");
    text.remove(100, 4);
    states.Changed(100);
    check("after the deletion");
    // A change at the end leaves the kept states before it.
    text.append("<b>");
    states.Changed(text.size() - 3);
    check("after an append");
}
