// The "&Convert" commands and the tag editor on the real editor adapter:
// letter case of tags, references, wrapping, tag removal, decoding, and a
// link or image tag reopened in its dialog.
#include "markedtext.h"

#include "common/testutil.h"
#include "document/ui/editorcontrol.h"
#include "document/ui/mdiform.h"
#include "markup/core/htmlchars.h"
#include "markup/core/htmlscan.h"
#include "markup/core/insertcommands.h"
#include "markup/core/textconvert.h"
#include "markup/ui/markupactions.h"
#include "markup/ui/markupshared.h"
#include "markup/ui/refdialogs.h"
#include "markup/ui/removetagsdialog.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>

using namespace markedtext;

// Readable failures.
static void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

QString S(const char *s)
{
    return QString::fromUtf8(s);
}

// A line with "#" opens a group, and the lines below it give a name, the reference and the
// character code. The euro stands in the second group, outside the ISO one, and the reference
// tests expect it to stay as it is in both directions.
const QByteArray kList("##ISO 8859-1 (Latin-1)\r\nno-break space|&nbsp;|160\r\na with umlaut|&auml;|228\r\n"
                        "o with umlaut|&ouml;|246\r\n#Other\r\nEuro|&euro;|8364\r\n");

const THtmlCharTable &Table()
{
    // Filled at the first call and kept for the later ones. It is separate from HtmlCharTable(),
    // which the editor tests fill and clear for themselves.
    static THtmlCharTable table;
    if (table.IsEmpty())
        table.LoadFromBytes(kList);
    return table;
}

TEST(ConvertTexts, TagCase)
{
    // True asks for upper case and false for lower. The value "Big" keeps its spelling either way.
    EXPECT_EQ(TagCaseText(S("<p class=\"Big\">Text</p>"), true), S("<P CLASS=\"Big\">Text</P>"));
    EXPECT_EQ(TagCaseText(S("<P CLASS=\"Big\">Text</P><!-- B --><!DOCTYPE HTML>"), false),
              S("<p class=\"Big\">Text</p><!-- B --><!DOCTYPE HTML>"));
}

// Only element and attribute names change; what the author wrote as code,
// value or script stays byte for byte.
TEST(ConvertTexts, TagCaseLeavesCodeAndValues)
{
    struct TCase {
        const char *text, *upper, *lower;
    };
    // The same text is converted both ways, so a row shows what changes and what stays. The "a<b"
    // in the script row must not open a tag b, and the </B> behind the server code is still
    // converted, so the scan has to find the end of the code and go on from there.
    const TCase cases[] = {
        {"<?php if ($Count < $Max) { echo $Name; } ?>", "<?php if ($Count < $Max) { echo $Name; } ?>",
         "<?php if ($Count < $Max) { echo $Name; } ?>"},
        {"<% If A < B Then %><b>x</B>", "<% If A < B Then %><B>x</B>", "<% If A < B Then %><b>x</b>"},
        {"<a Href=Page.html title='Mixed Case' Data-X=\"Q\">Go</a>",
         "<A HREF=Page.html TITLE='Mixed Case' DATA-X=\"Q\">Go</A>",
         "<a href=Page.html title='Mixed Case' data-x=\"Q\">Go</a>"},
        {"<Script>var s = String.fromCharCode(65); if (a<b) x();</script>",
         "<SCRIPT>var s = String.fromCharCode(65); if (a<b) x();</SCRIPT>",
         "<script>var s = String.fromCharCode(65); if (a<b) x();</script>"},
        {"<style>P { Font: Verdana; }</STYLE>", "<STYLE>P { Font: Verdana; }</STYLE>",
         "<style>P { Font: Verdana; }</style>"},
        {"A < B and C > D <!-- <b>Keep</b> -->", "A < B and C > D <!-- <b>Keep</b> -->",
         "A < B and C > D <!-- <b>Keep</b> -->"},
        {"<Input value=\"<?php echo $V ?>\" <?php echo $Attr ?> checked>",
         "<INPUT VALUE=\"<?php echo $V ?>\" <?php echo $Attr ?> CHECKED>",
         "<input value=\"<?php echo $V ?>\" <?php echo $Attr ?> checked>"},
    };
    for (const TCase &c : cases) {
        EXPECT_EQ(TagCaseText(S(c.text), true).toStdString(), std::string(c.upper));
        EXPECT_EQ(TagCaseText(S(c.text), false).toStdString(), std::string(c.lower));
    }
}

TEST(ConvertTexts, AttributesMatchAtTheirBoundaries)
{
    // data-title stands before TITLE, so a search for the bare letters would return "no". Case
    // does not matter for the name, and "&amp;copy;" is decoded once, to "&copy;", and not on to
    // the sign itself.
    const QString attrs = S(" data-title=\"no\" TITLE='yes' target=_top alt=\"a &amp;copy; b\"");
    EXPECT_EQ(AttrValue(attrs, S("title")), S("yes"));
    EXPECT_EQ(AttrValue(attrs, S("target")), S("_top"));
    EXPECT_EQ(AttrValue(attrs, S("alt")), S("a &copy; b"));
    // "data" is just the beginning of data-title and must not match. An empty and a null string
    // compare equal here, so the test does not tell them apart.
    EXPECT_EQ(AttrValue(attrs, S("data")), QString());
}

// A dialog's answers go into the tag in place; what it does not edit stays.
TEST(ConvertTexts, RewriteTagKeepsWhatTheDialogDoesNotEdit)
{
    struct TCase {
        const char *tag;
        QList<std::pair<QString, QString>> values;
        const char *after;
    };
    // The attributes the dialog may change. One of them that has no entry in values is removed, as
    // title is in the second row; an attribute outside this list, such as rel or onclick, stays
    // where it is.
    const QStringList managed{S("href"), S("title"), S("target")};
    // An old value is compared in its decoded form, so one that the dialog gives back unchanged
    // keeps its spelling: href='a.html' keeps its single quotes and "&amp;" stays as written. A
    // changed value is escaped, y"z becoming y&quot;z, and the "/>" stays behind it.
    const TCase cases[] = {
        {"<a class=\"c\" href=\"old.html\" id=x onclick=\"go()\" data-title=\"d\" title=\"T\">",
         {{S("href"), S("new.html")}, {S("title"), S("T")}},
         "<a class=\"c\" href=\"new.html\" id=x onclick=\"go()\" data-title=\"d\" title=\"T\">"},
        // Emptied: dropped with its blank; new: appended; unchanged: as spelt.
        {"<a href='a.html' title=\"T\" rel=\"next\">", {{S("href"), S("a.html")}, {S("target"), S("_top")}},
         "<a href='a.html' rel=\"next\" target=\"_top\">"},
        {"<a href=\"x?a=1&amp;copy=2\">", {{S("href"), S("x?a=1&copy=2")}}, "<a href=\"x?a=1&amp;copy=2\">"},
        {"<a href=\"x\"/>", {{S("href"), S("y\"z")}}, "<a href=\"y&quot;z\"/>"},
    };
    for (const TCase &c : cases)
        EXPECT_EQ(RewriteTag(S(c.tag), managed, c.values).toStdString(), std::string(c.after)) << c.tag;
}

TEST(ConvertTexts, ReferencesBothWays)
{
    EXPECT_EQ(CharsToEntities(S("B\u00e4r\r\nz\u00e4"), Table()), S("B&auml;r\r\nz&auml;"));
    EXPECT_EQ(CharsToEntities(S("\u20ac\u00e9"), Table()), S("\u20ac\u00e9")); // not in the ISO group
    EXPECT_EQ(EntitiesToChars(S("B&auml;r &ouml;&nbsp;x"), Table()), S("B\u00e4r \u00f6\u00a0x"));
    // A reference has to match whole: "&auml" followed by other letters is none, and neither is a
    // name in the wrong case.
    EXPECT_EQ(EntitiesToChars(S("&aumlxxxxx; &euro; &AUML;"), Table()), S("&aumlxxxxx; &euro; &AUML;"));
    // Index 5 is the "u" of "&auml;". The range runs from the "&" at 3 to 9, the index behind the
    // semicolon.
    EXPECT_EQ(EntityWordRange(S("<b>&auml;</b> x"), 5), std::make_pair(3, 9));
}

TEST(ConvertTexts, WrapKeepsEveryCharacter)
{
    // Indent is the number of blanks put in front of a continued line and RightEdge the longest
    // line allowed. The 25 letters have no blank to break at, so the word itself has to be split.
    TWrapRequest r;
    r.Text = S("aaaaaaaaaaaaaaaaaaaaaaaaa");
    r.StartColumn = 1;
    r.Indent = 2;
    r.RightEdge = 10;
    const QString out = WrapText(r);
    QString joined = out;
    // Takes out the breaks together with their two blanks of indent. The text has no blanks of its
    // own, so what is left must equal the input.
    joined.remove(S("\r\n  "));
    EXPECT_EQ(joined, r.Text);
    for (const QString &line : out.split(S("\r\n")))
        EXPECT_LE(line.size(), 10);

    // StartColumn and Indent stay as set above. The text's own line break is kept, and the line
    // behind it is indented as well.
    r.Text = S("one two\r\nthree   four five");
    r.RightEdge = 12;
    // The blank behind "four" passes the edge, so the line ends at the blank before.
    EXPECT_EQ(WrapText(r), S("one two\r\n  three\r\n  four five"));
    // A break behind a tag keeps the tag on its line; none inside the tag.
    r.Text = S("<a href=\"x y\">link</a>text more");
    // The opening tag is 14 characters long and fits, but with "link" it would be 18, so the break
    // has to fall behind the ">". The blanks inside the tag are no places to break.
    r.RightEdge = 16;
    const QString tagged = WrapText(r);
    EXPECT_TRUE(tagged.startsWith(S("<a href=\"x y\">"))) << tagged.toStdString();
}

TEST(ConvertTexts, RemoveTags)
{
    // The same options object goes through the whole test, so a member keeps its value until a
    // later step changes it.
    TRemoveTagsOptions o;
    o.Wrap = false;
    // Puts an empty line behind each paragraph, which is why the expected text ends with two line
    // breaks.
    o.ExtraLine = true;
    EXPECT_EQ(RemoveTagsText(S("<p>One &auml;</p><p>Two&nbsp;x</p>"), o, Table()), S("One \u00e4\r\n\r\nTwo x\r\n\r\n"));
    o.ExtraLine = false;
    // Gives each list item a line of its own.
    o.UseListLine = true;
    EXPECT_EQ(RemoveTagsText(S("<ul><li>a</li><li>b</li></ul>"), o, Table()), S("a\r\nb\r\n"));
    // Blanks and breaks without any text give an empty result and not a few empty lines.
    // ActionRemoveTags shows its message when no text is found.
    EXPECT_TRUE(RemoveTagsText(S("<p> </p><br>"), o, Table()).isEmpty());
    o.Wrap = true;
    // "aaa bbb ccc ddd eee" has 19 characters and fits into 20; with the next word it would have
    // 23.
    o.LineLength = 20;
    const QString wrapped = RemoveTagsText(S("<p>aaa bbb ccc ddd eee fff ggg</p>"), o, Table());
    EXPECT_EQ(wrapped, S("aaa bbb ccc ddd eee\r\nfff ggg\r\n"));
}

// A "<" that starts no tag is text; scripts, styles and server code are not.
TEST(ConvertTexts, RemoveTagsKeepsComparisonsAndDropsCode)
{
    TRemoveTagsOptions o;
    o.Wrap = false;
    o.ExtraLine = false;
    EXPECT_EQ(RemoveTagsText(S("<p>a < b and c > d</p>"), o, Table()), S("a < b and c > d\r\n"));
    // The content of style and script goes along with the tags, and the "a<b" in the script must
    // not hide the paragraph that follows.
    EXPECT_EQ(RemoveTagsText(S("<style>p { x: y }</style><script>if (a<b) f();</script><?php echo 1; ?><p>Text</p>"),
                             o, Table()),
              S("Text\r\n"));
}

// ---- on the editor -------------------------------------------------------------------

class ConvertOnEditor : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The commands look characters up in the program's own table and not in Table(), so it is
        // filled here and cleared in TearDown.
        HtmlCharTable().LoadFromBytes(kList);
        form.TextBuffer->SetOptions(DefaultEditorOptions);
        form.TextBuffer->SetTabWidth(2);
        m = CreateTagPairActions(&form);
        // Collects the texts that a command wants to open as documents, so the tests can count and
        // read them.
        m->OpenTextDocument = [this](const QString &text) { opened << text; };
    }
    void TearDown() override
    {
        HtmlCharTable().Clear();
        // The hooks are static and some of them refer to locals of the test that set them, such as
        // asked or shown. Left in place they would be called after those are gone.
        TRemoveTagsDialog::Hook = nullptr;
        TURLEingabeDialog::Hook = nullptr;
        TImageDialog::Hook = nullptr;
    }
    QString Run(const char *before, const char *command)
    {
        Load(*form.TextBuffer, S(before));
        QAction *a = m->Action(S(command));
        EXPECT_NE(a, nullptr) << command;
        // EXPECT_NE reports a missing action but does not stop, so the pointer is checked again
        // before it is used.
        if (a)
            a->trigger();
        return Render(StateOf(*form.TextBuffer));
    }
    // The caret put into the tag as a press there does.
    void Press(const char *marked)
    {
        Load(*form.TextBuffer, S(marked));
        form.SetTagMark(form.FindTagMark());
    }
    TMDIForm form{nullptr, ftHtml};
    TMarkupActions *m = nullptr;
    QStringList opened;
};

TEST_F(ConvertOnEditor, TagCaseAndReferences)
{
    EXPECT_EQ(Run("<p class=\"x\">T|</p>", "ActionUpperTags").toStdString(), "<P CLASS=\"x\">T|</P>");
    // The conversion has to count as an edit of the document.
    EXPECT_TRUE(form.TextBuffer->Modified());
    // The caret ends at the start of its line after a conversion in either direction, while
    // ActionWordToIso leaves it behind the new character.
    EXPECT_EQ(Run("a\r\nb\u00e4|", "ActionCvToHtml").toStdString(), "a\r\n|b&auml;");
    EXPECT_EQ(Run("a\r\nb&auml;|", "ActionCvToIso").toStdString(), "a\r\n|b\u00e4");
    EXPECT_EQ(Run("<b>&au|ml;</b>", "ActionWordToIso").toStdString(), "<b>\u00e4|</b>");
}

TEST_F(ConvertOnEditor, RemoveTagsOpensATextDocument)
{
    // Plays a user who confirms the dialog with these options. The result goes through
    // OpenTextDocument, which SetUp directs into opened.
    TRemoveTagsDialog::Hook = [](TRemoveTagsOptions &o) {
        o.UseParagraph = true;
        o.ExtraLine = true;
        o.Wrap = false;
        return true;
    };
    Run("<p>One</p><p>Two</p>|", "ActionRemoveTags");
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0], S("One\r\n\r\nTwo\r\n\r\n"));
    // Records messages from here on, so the one request counted below comes from the page without
    // text.
    testutil::MessageRecorder rec;
    Run("<p></p>|", "ActionRemoveTags");
    // Still the document from the first run: a page without text opens none.
    EXPECT_EQ(opened.size(), 1);
    ASSERT_EQ(rec.requests().size(), 1u);
    EXPECT_EQ(rec.requests()[0].text, S("No untagged text found!"));
    // Cancel: this page does have text, so an unchanged count shows that the command stopped at
    // the dialog.
    TRemoveTagsDialog::Hook = [](TRemoveTagsOptions &) { return false; };
    Run("<p>x</p>|", "ActionRemoveTags");
    EXPECT_EQ(opened.size(), 1);
}

TEST_F(ConvertOnEditor, DecodeShowsTheAddress)
{
    testutil::MessageRecorder rec;
    // The "|" between 2 and 31 is the caret mark and not part of the code, so the editor holds
    // "231" there. The caret stands inside the quoted numbers and the call spans two lines, and
    // the command still has to find it whole.
    Run("MailEncode('x',\r\n'201:168:137:171:2|31:170');", "ActionDecode");
    ASSERT_EQ(rec.requests().size(), 1u);
    EXPECT_EQ(rec.requests()[0].text, S("Decoded text:\r\na@b.c"));
    Run("«201|", "ActionDecode"); // the key alone
    // No second message: nothing follows the key, so there is nothing to show.
    EXPECT_EQ(rec.requests().size(), 1u);
}

TEST_F(ConvertOnEditor, WrapTheCaretLine)
{
    // The indent counts towards the edge: "  one two" has 9 characters and " three" would make it
    // 15, while "  three four" has exactly 12. The command leaves the wrapped lines selected.
    form.TextBuffer->SetRightEdge(12);
    EXPECT_EQ(Run("|one two three four", "ActionWrapBlock").toStdString(), "«  one two\r\n  three four|");
}

TEST_F(ConvertOnEditor, EditLinkTag)
{
    QStringList asked;
    TURLEingabeDialog::Hook = [&](const TLinkRefRequest &r, TLinkRefValues &v) {
        asked << r.Caption + u'|' + v.Url + u'|' + v.Text + u'|' + v.Title + u'|' + v.Target;
        v.Url = S("new.html");
        // In the dialog "|" stands for a line break of the link text: "one\r\ntwo" is shown as
        // "one|two", and the added "|three" becomes a third line in the page.
        v.Text = v.Text + S("|three");
        return true;
    };
    Press("x <a hr|ef=\"old.html\" title=\"T\" target=\"_top\">one\r\ntwo</a> y");
    ASSERT_EQ(form.TagMark().TagType, ttHRef);
    form.PrepareEditorMenu();
    EXPECT_TRUE(form.EditorMenuItem(S("pmiEditTag"))->isEnabled());
    m->Action(S("ActionEditTag"))->trigger();
    // Stops here if the dialog did not open, since the next line reads the first entry.
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0], S("Edit link|old.html|one|two|T|_top"));
    EXPECT_EQ(Render(StateOf(*form.TextBuffer)).toStdString(),
              "x |<a href=\"new.html\" title=\"T\" target=\"_top\">one\r\ntwo\r\nthree</a> y");
    // The tag has been rewritten, so the positions of the old mark no longer fit and it has to be
    // gone.
    EXPECT_EQ(form.TagMark().TagType, ttNone);

    // Cancel: text and selection as they were.
    TURLEingabeDialog::Hook = [](const TLinkRefRequest &, TLinkRefValues &) { return false; };
    Press("<a href=\"a\">«t|</a>");
    // The mark is set by hand, because the selection lies in the text between the tags, where
    // FindTagMark gives none. The opening tag takes 12 columns, so the mark ends at column 13,
    // behind the ">".
    form.SetTagMark(TTagMark{ttHRef, {1, 1}, {13, 1}});
    m->Action(S("ActionEditTag"))->trigger();
    EXPECT_EQ(Render(StateOf(*form.TextBuffer)).toStdString(), "<a href=\"a\">«t|</a>");

    // The text between the tags, or a name-only anchor, is no mark.
    Press("<a href=\"a\">t|ext</a>");
    EXPECT_EQ(form.TagMark().TagType, ttNone);
    Press("<a na|me=\"a\">t</a>");
    EXPECT_EQ(form.TagMark().TagType, ttNone);
}

TEST_F(ConvertOnEditor, EditLinkTagShowsValuesUnescapedAndWritesThemEscapedOnce)
{
    QStringList shown;
    // Accepts without changing anything, so the page must come out as it was, whatever is decoded
    // and escaped on the way.
    TURLEingabeDialog::Hook = [&](const TLinkRefRequest &, TLinkRefValues &v) {
        shown << v.Url << v.Title;
        return true;
    };
    Press("<a hr|ef=\"a.php?x=1&amp;y=2\" title=\"News &amp; more &quot;here&quot; \">t</a>");
    m->Action(S("ActionEditTag"))->trigger();
    // The values are decoded for the dialog, and the blank at the end of the title is kept.
    EXPECT_EQ(shown, (QStringList{S("a.php?x=1&y=2"), S("News & more \"here\" ")}));
    // Unchanged in the dialog, unchanged in the page.
    EXPECT_EQ(form.TextBuffer->Text(),
              S("<a href=\"a.php?x=1&amp;y=2\" title=\"News &amp; more &quot;here&quot; \">t</a>"));
}

TEST_F(ConvertOnEditor, EditImageTagDropsAttributesBeforeSrc)
{
    TImageDialog::Hook = [](const TImageRequest &, QString &image, TImageAttrs &attrs) {
        EXPECT_EQ(image, S("a.png"));
        EXPECT_EQ(attrs.Alt, S("A"));
        // The tag has no title yet, so the new one is appended at its end, and its quotes have to
        // be escaped to stay inside the attribute.
        attrs.Title = S("say \"x\"");
        return true;
    };
    Press("<img class=\"c\" src=\"a.png\" alt=\"A\" data-zoom=\"2\"|>");
    ASSERT_EQ(form.TagMark().TagType, ttImg);
    m->Action(S("ActionEditTag"))->trigger();
    // class stands before src and data-zoom behind alt; both stay in place, since the dialog does
    // not edit them. The caret ends in front of the tag.
    EXPECT_EQ(Render(StateOf(*form.TextBuffer)).toStdString(),
              "|<img class=\"c\" src=\"a.png\" alt=\"A\" data-zoom=\"2\" title=\"say &quot;x&quot;\">");
}

// Attributes the link dialog does not edit stay where they are; a link
// text with "|" that the dialog gave back unchanged is not broken.
TEST_F(ConvertOnEditor, EditLinkTagKeepsOtherAttributesAndText)
{
    TURLEingabeDialog::Hook = [](const TLinkRefRequest &r, TLinkRefValues &v) {
        EXPECT_EQ(v.Title, S("T"));
        EXPECT_EQ(r.DecComma, 0); // the document's separator for a copied file size
        // Just the address changes. The text goes back as it was shown, so the "|" in "a|b" must
        // not be taken for a line break.
        v.Url = S("new.html");
        return true;
    };
    form.SetDecComma(false);
    // A "|" of the text itself: the page is set without caret marks.
    form.TextBuffer->SetText(S("<a class=\"c\" id=\"i\" href=\"old.html\" rel=\"next\" style=\"x\" onclick=\"f()\" "
                               "data-title=\"D\" title=\"T\">a|b</a>"));
    // Column 5 lies inside the opening tag. No mark is set beforehand, so the command has to find
    // the tag from the caret alone.
    form.TextBuffer->SetCaretXY({5, 1});
    m->Action(S("ActionEditTag"))->trigger();
    EXPECT_EQ(form.TextBuffer->Text().toStdString(),
              "<a class=\"c\" id=\"i\" href=\"new.html\" rel=\"next\" style=\"x\" onclick=\"f()\" data-title=\"D\" "
              "title=\"T\">a|b</a>");
}

// The command takes the tag at the caret when it runs: a press in one tag
// followed by typing does not rewrite stale positions.
TEST_F(ConvertOnEditor, EditTagAfterTypingUsesTheTagAtTheCaret)
{
    TImageDialog::Hook = [](const TImageRequest &, QString &image, TImageAttrs &) {
        image = S("b.png");
        return true;
    };
    Press("x\r\n<img src=\"a.png\"|>");
    ASSERT_EQ(form.TagMark().TagType, ttImg);
    // Moves the caret out of the tag to the first line and types there, while the mark from the
    // press still speaks of the image.
    form.TextBuffer->SetCaretXY({1, 1});
    form.TextBuffer->SetSelText(S("typed "));
    m->Action(S("ActionEditTag"))->trigger();
    // The caret stands in "typed x", off any tag, so the command changes nothing in spite of the
    // earlier mark.
    EXPECT_EQ(form.TextBuffer->Text(), S("typed x\r\n<img src=\"a.png\">"));
    // Column 12 of the second line falls inside "a.png", so the command now has a tag to work on.
    form.TextBuffer->SetCaretXY({12, 2});
    m->Action(S("ActionEditTag"))->trigger();
    const QString after = form.TextBuffer->Text();
    EXPECT_TRUE(after.startsWith(S("typed x\r\n<img src=\"b.png\""))) << after.toStdString();
    EXPECT_EQ(after.count(u'>'), 1) << after.toStdString(); // no stray ">"
    EXPECT_TRUE(after.endsWith(u'>'));
}

TEST_F(ConvertOnEditor, ConvertMenuInTheEditMenu)
{
    QMenu edit;
    AddConvertMenu(&edit, form.Actions());
    // Looks for the object name of the submenu, which differs from the title the user sees.
    QMenu *convert = edit.findChild<QMenu *>(S("MenuConvert"));
    ASSERT_NE(convert, nullptr);
    EXPECT_EQ(convert->title(), S("&Convert"));
    QStringList items;
    // Separators are noted as "-", so the comparison covers the grouping and order of the items as
    // well as their texts.
    for (QAction *a : convert->actions())
        items << (a->isSeparator() ? S("-") : a->text());
    EXPECT_EQ(items, QStringList({S("&Uppercase"), S("&Lowercase"), S("-"), S("&Upper case tags"),
                                  S("&Lower case tags"), S("-"), S("All not &ASCII to HTML entities"),
                                  S("All &HTML entities  to characters"), S("&HTML entity to character"), S("-"),
                                  S("&Wrap text"), S("Remove &tags .."), S("-"), S("&Decode text")}));
}

} // namespace
