// Tag pairs, single pieces and comments, run through the actions on the real
// editor and through the plain-text edits; both must give the same text and
// selection. Texts are written with their selection marked: "«" is the
// anchor of a selection, "|" the caret.
#include "document/ui/editorcontrol.h"
#include "document/ui/highlighter.h"
#include "markup/core/markupcommands.h"
#include "markup/core/tagpair.h"
#include "markup/ui/markupactions.h"
#include "markedtext.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QTest>
#include <QWidget>

namespace {

using markedtext::Parse;
using markedtext::Render;
using markedtext::StateOf;

// Runs each case of a table through two routes: the action on a real editor, and
// FindMarkupCommand, MarkupCommandEdit and ApplyEdit on a plain TTextState. Parse splits the
// marked text into text, anchor and caret, and Render puts the marks back, so one string compares
// text and selection together. The Routines fixture does the same for single routines, given as
// functions that return an edit without applying it. The tests after it cover what needs the
// editor itself: undo, line breaks, selection modes and its own settings.
struct TCase {
    const char *Label;
    QString Before;
    const char *Command;
    QString After;
    TFileTypes Type = ftHtml;
    int TabWidth = 2;
    bool AutoIndent = true;
    // Null and empty differ here: isNull() decides on a cancel, so an accepted empty comment has
    // to be written as S("").
    QString CommentText = QString(); // answer of the comment prompt; null: cancelled
};

// The cases spell characters as UTF-8 bytes, which become UTF-16 units here: the four bytes F0 9F
// 98 80 turn into two units, and columns count both.
QString S(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// In a block pair the tags stand at the caret's indentation and the caret goes one tab width
// deeper: four blanks with tab width 2 give a middle line of six, with tab width 4 one of eight. A
// selection is not moved deeper; its first line only gets back the indentation it had. Characters
// are counted, not display columns, so one tab before the selection gives one blank before the
// text and before the closing tag.
const TCase kCases[] = {
    // inline pairs
    {"bold, nothing selected: caret between the tags", S("ab|c"), "ActionBold", S("ab<b>|</b>c")},
    {"bold around a word: still selected, caret behind", S("a «word| b"), "ActionBold", S("a <b>«word|</b> b")},
    {"bold around a word selected backwards", S("a |word« b"), "ActionBold", S("a <b>«word|</b> b")},
    {"paragraph is inline: text stays on its line", S("x «two words| y"), "ActionSection", S("x <p>«two words|</p> y")},
    {"inline pair over a line break", S("«a\r\nb|"), "ActionSpan", S("<span>«a\r\nb|</span>")},
    {"characters outside the BMP count as two units", S("\xF0\x9F\x98\x80 «\xC3\xA9\xE2\x82\xAC|!"), "ActionItalic",
     S("\xF0\x9F\x98\x80 <i>«\xC3\xA9\xE2\x82\xAC|</i>!")},
    {"heading", S("|"), "ActionHd3", S("<h3>|</h3>")},
    {"list item in a list", S("<ul>\r\n  |\r\n</ul>"), "ActionListItem", S("<ul>\r\n  <li>|</li>\r\n</ul>")},

    // block pairs
    {"div at column 5 after four blanks", S("    |"), "ActionDiv", S("    <div>\r\n      |\r\n    </div>")},
    {"div at column 5, tab width 4", S("    |"), "ActionDiv", S("    <div>\r\n        |\r\n    </div>"), ftHtml, 4},
    {"div at column 5 with text behind the caret", S("    |abc"), "ActionDiv",
     S("    <div>\r\n      |\r\n    </div>abc")},
    {"div behind text: new line below at column 1", S("abc|"), "ActionDiv", S("abc\r\n<div>\r\n  |\r\n</div>")},
    {"div inside text: block below the whole line", S("  ab|c\r\nnext"), "ActionDiv",
     S("  abc\r\n<div>\r\n  |\r\n</div>\r\nnext")},
    {"div around two lines from column 1", S("«one\r\ntwo|\r\nthree"), "ActionDiv",
     S("<div>\r\n«one\r\ntwo|\r\n</div>\r\nthree")},
    {"indented selection: tags line up, only the first line indented", S("  «one\r\ntwo|"), "ActionQuote",
     S("  <blockquote>\r\n  «one\r\ntwo|\r\n  </blockquote>")},
    {"tab before the selection counts as one character", S("\t«x|"), "ActionPre", S("\t<pre>\r\n «x|\r\n </pre>")},
    {"text before the selection: enclosed exactly once", S("abc «sel| def"), "ActionDiv",
     S("abc \r\n<div>\r\n«sel|\r\n</div> def")},
    {"text before a two-line selection", S("x «one\r\ntwo| y"), "ActionUList",
     S("x \r\n<ul>\r\n«one\r\ntwo|\r\n</ul> y")},
    {"aligned block", S("|"), "ActionTextAlignCenter", S("<div align=\"center\">\r\n  |\r\n</div>")},

    // CSS documents: tags become rules
    {"css: heading becomes a rule", S("|"), "ActionHd1", S("h1 {\r\n  |\r\n  }"), ftCss},
    {"css: rule at column 5", S("    |"), "ActionHd1", S("    h1 {\r\n      |\r\n      }"), ftCss},
    {"css: tag with attribute becomes a pseudo-class rule", S("|"), "ActionTextAlignLeft",
     S("div:? {\r\n  |\r\n  }"), ftCss},
    {"css: selection inside a rule", S("«color:red;|"), "ActionBold", S("b {\r\n«color:red;|\r\n  }"), ftCss, 2},
    {"css: tab width 4", S("|"), "ActionBold", S("b {\r\n    |\r\n    }"), ftCss, 4},
    {"css: comment stays a comment", S("«x|"), "ActionComment", S("/* «x| */"), ftCss},

    // comments
    {"html comment around a selection: no blank before -->", S("a«b|c"), "ActionComment", S("a<!-- «b|-->c")},
    {"html comment from the prompt: caret behind the text", S("a|b"), "ActionComment", S("a<!-- x| -->b"), ftHtml, 2,
     true, S("x")},
    {"javascript comment from the prompt", S("|"), "ActionComment", S("/* x| */"), ftJs, 2, true, S("x")},
    {"javascript comment around a selection", S("«a = 1;|"), "ActionComment", S("/* «a = 1;| */"), ftJs},
    {"cancelled prompt changes nothing", S("a|b"), "ActionComment", S("a|b"), ftHtml},

    // single pieces
    {"fixed space replaces the selection", S("a«xx|b"), "ActionFixSpace", S("a&nbsp;|b")},
    {"soft hyphen", S("Silben|trennung"), "ActionSoftHyphen", S("Silben&shy;|trennung")},
    {"line break tag, then a new line", S("text|"), "ActionNewline", S("text<br>\r\n|")},
    {"horizontal line keeps the indentation", S("  a|"), "ActionHorLine", S("  a<hr>\r\n  |")},
    {"horizontal line without auto-indent", S("  a|"), "ActionHorLine", S("  a<hr>\r\n|"), ftHtml, 2, false},
    {"end of wrapping", S("|"), "ActionClear", S("<br clear=\"all\">\r\n|")},
    {"no line break is inline", S("«a b|"), "ActionNoBreak", S("<nobr>«a b|</nobr>")},
};

class TagPairTable : public ::testing::TestWithParam<TCase> {};

TEST_P(TagPairTable, Editor)
{
    const TCase &c = GetParam();
    QWidget window;
    TEditorControl editor(&window);
    quint32 options = DefaultEditorOptions;
    // eoAutoIndent is the number of a bit, not a mask, so it has to be shifted before it is
    // cleared.
    if (!c.AutoIndent)
        options &= ~(1u << eoAutoIndent);
    editor.SetOptions(options);
    editor.SetTabWidth(c.TabWidth);
    const TTextState before = Parse(c.Before);
    editor.SetText(before.Text);
    editor.SetSelection(before.Anchor, before.Caret);
    // Makes sure the editor took over text and selection, including a backward one, so that a
    // later difference can only come from the command.
    ASSERT_EQ(Render(StateOf(editor)), c.Before);

    TMarkupActions actions(&window, &editor, [&c] { return c.Type; });
    // Takes the place of the comment prompt. The return value says whether it was accepted; on a
    // cancel the text handed over is null.
    actions.AskCommentText = [&c](QString *text) {
        *text = c.CommentText;
        return !c.CommentText.isNull();
    };
    QAction *a = actions.Action(QString::fromLatin1(c.Command));
    ASSERT_NE(a, nullptr);
    a->trigger();
    EXPECT_EQ(Render(StateOf(editor)), c.After) << c.Label;
}

// Works without a widget, on the same cases, so a difference between the two tests points to the
// editor side and not to the computed edit.
TEST_P(TagPairTable, PlainText)
{
    const TCase &c = GetParam();
    const TEditEnv env{c.Type, c.TabWidth, c.AutoIndent};
    TTextState s = Parse(c.Before);
    const TMarkupCommand *cmd = FindMarkupCommand(QString::fromLatin1(c.Command));
    ASSERT_NE(cmd, nullptr);
    // The context is taken from the text before the edit; ApplyEdit then changes s itself.
    const TEditContext ctx = EditContextOf(s, env);
    // Only a comment without a selection asks for its text. A case such as "a«b|c" also has a null
    // CommentText but needs no answer, so it must go on to the comparison.
    if (cmd->Kind == mcComment && !ctx.HasSelection() && c.CommentText.isNull())
        return; // the command ends at the prompt
    ApplyEdit(s, MarkupCommandEdit(*cmd, ctx, c.CommentText), env);
    EXPECT_EQ(Render(s), c.After) << c.Label;
}

// Test names must be unique and may not contain blanks, so the label cannot serve. Commands occur
// repeatedly, and the index tells them apart, as in c3_ActionSection.
std::string CaseName(const ::testing::TestParamInfo<TCase> &info)
{
    return "c" + std::to_string(info.index) + "_" + info.param.Command;
}

INSTANTIATE_TEST_SUITE_P(Commands, TagPairTable, ::testing::ValuesIn(kCases), CaseName);

// ---- the routines on their own -------------------------------------------------

struct TRoutineCase {
    const char *Label;
    QString Before;
    // Returns the edit instead of carrying it out, so that Check can apply it to a string and to
    // an editor. The parameter is const, and the lambdas with auto & in the cases fit it.
    std::function<TTextEdit(const TEditContext &)> Edit;
    QString After;
    bool AutoIndent = true;
};

// File type and tab width for the routine cases; Check takes auto-indent from the case instead.
const TEditEnv kEnv{ftHtml, 2, true};

class Routines : public ::testing::Test {
protected:
    // Runs the edit on the editor and on the string; both must give `after`.
    void Check(const TRoutineCase &c)
    {
        // The string has no settings of its own, so they are passed along here, while the editor
        // below is given the same ones through its setters.
        const TEditEnv env{kEnv.FileType, kEnv.TabWidth, c.AutoIndent};
        TTextState s = Parse(c.Before);
        ApplyEdit(s, c.Edit(EditContextOf(s, env)), env);
        EXPECT_EQ(Render(s), c.After) << "plain text: " << c.Label;

        TEditorControl editor;
        quint32 options = DefaultEditorOptions;
        if (!c.AutoIndent)
            options &= ~(1u << eoAutoIndent);
        // Options and tab width must be set before EditContextOf reads the editor, since only the
        // file type is handed to it.
        editor.SetOptions(options);
        editor.SetTabWidth(env.TabWidth);
        // Parsed a second time because s already holds the result of the first edit.
        const TTextState before = Parse(c.Before);
        editor.SetText(before.Text);
        editor.SetSelection(before.Anchor, before.Caret);
        // The edit is computed again from the editor's own context, so the reading of the context
        // is tested along with the applying.
        ApplyEdit(&editor, c.Edit(EditContextOf(&editor, env.FileType)));
        EXPECT_EQ(Render(StateOf(editor)), c.After) << "editor: " << c.Label;
    }
};

TEST_F(Routines, InsertAtCursorMovesTheCaretWithinItsLine)
{
    // The offset counts from the end of the inserted text: "xyz" put into "a|b" with -2 leaves the
    // caret behind the x. It is held within the line where the insertion ends, so -9 stops at
    // column 1, and 9 stops at the line end behind text that was there before.
    const TRoutineCase cases[] = {
        {"offset 0", S("a|b"), [](auto &ctx) { return InsertAtCursorEdit(ctx, S("xyz"), 0); }, S("axyz|b")},
        {"offset left", S("a|b"), [](auto &ctx) { return InsertAtCursorEdit(ctx, S("xyz"), -2); }, S("ax|yzb")},
        {"replaces the selection", S("«abc|d"), [](auto &ctx) { return InsertAtCursorEdit(ctx, S("X"), 0); },
         S("X|d")},
        {"never left of column 1", S("|"), [](auto &ctx) { return InsertAtCursorEdit(ctx, S("ab"), -9); }, S("|ab")},
        {"never past the line end", S("|c\r\nd"), [](auto &ctx) { return InsertAtCursorEdit(ctx, S("ab"), 9); },
         S("abc|\r\nd")},
        {"multi-line text: caret on its last line", S("a|b"),
         [](auto &ctx) { return InsertAtCursorEdit(ctx, S("1\r\n22"), -1); }, S("a1\r\n2|2b")},
    };
    for (const TRoutineCase &c : cases)
        Check(c);
}

TEST_F(Routines, InsertLinesPutsTheCaretRelativeToTheInsertionLine)
{
    // The line offset counts from 0 and the column from 1. Offset 1 and column 7 are the second
    // line behind "  <li>", which is two blanks and four characters. The placeholders are found in
    // either case.
    const QStringList list = {S("<ul>"), S("%tab%<li>%TAB%"), S("</ul>")};
    // Inserted lines bring their own line breaks. In the second case the four blanks before the
    // caret stay and %indent% adds four more, so "a" has eight before it and "b" four. In the
    // third the break behind the selection remains too, which leaves an empty line before the 4.
    const TRoutineCase cases[] = {
        {"list at column 1", S("x\r\n|"), [&](auto &ctx) { return InsertLinesEdit(ctx, list, 1, 7); },
         S("x\r\n<ul>\r\n  <li>|  \r\n</ul>\r\n")},
        {"%indent% follows the caret line", S("    |"),
         [](auto &ctx) { return InsertLinesEdit(ctx, {S("%indent%a"), S("%Indent%b")}, 1, 1); },
         S("        a\r\n|    b\r\n")},
        {"a selection over lines is replaced; the offset counts from its first line", S("1\r\n«2\r\n3|\r\n4"),
         [](auto &ctx) { return InsertLinesEdit(ctx, {S("a"), S("b")}, 1, 2); }, S("1\r\na\r\nb|\r\n\r\n4")},
    };
    for (const TRoutineCase &c : cases)
        Check(c);
}

TEST(ExpandIndent, Placeholders)
{
    // %indent% gives as many blanks as the caret's line has leading blanks and tabs, and one tab
    // width if it has none or auto-indent is off. "\t abc" therefore gives two, and "    abc"
    // without auto-indent gives two and not four. A lone percent sign stays as it is.
    struct {
        QString Line;
        bool AutoIndent;
        QString In, Out;
    } const cases[] = {
        {S("abc"), true, S("%indent%x"), S("  x")}, // no leading blanks: one tab width
        {S("   abc"), true, S("%indent%x"), S("   x")},
        {S("\t abc"), true, S("%INDENT%x"), S("  x")}, // a tab counts as one
        {S("    abc"), false, S("%indent%x"), S("  x")},
        {S(""), true, S("a%tab%b%Tab%"), S("a  b  ")},
        {S(""), true, S("100%"), S("100%")},
    };
    for (const auto &c : cases) {
        // Built by hand with just the two members that the cases vary; the rest keeps its
        // defaults.
        TEditContext ctx;
        ctx.CaretLineText = c.Line;
        ctx.Env = TEditEnv{ftHtml, 2, c.AutoIndent};
        EXPECT_EQ(ExpandIndent(ctx, c.In), c.Out) << c.Line.toStdString() << " / " << c.In.toStdString();
    }
}

// The number is the tab width, which indents the closing brace: 3 gives three blanks before it. An
// attribute turns into ":?" behind the tag's name. Comment openers and cut-off tags are refused,
// which fits the table's case of a style sheet comment that stays a comment.
TEST(CssRule, OnlyTagsWithAClosingBracket)
{
    QString o, c;
    EXPECT_TRUE(CssRuleOfTag(S("<p class=\"x\">"), 3, &o, &c));
    EXPECT_EQ(o, S("p:? {"));
    EXPECT_EQ(c, S("   }"));
    EXPECT_TRUE(CssRuleOfTag(S("<em>"), 2, &o, &c));
    EXPECT_EQ(o, S("em {"));
    EXPECT_FALSE(CssRuleOfTag(S("<!-- "), 2, &o, &c));
    EXPECT_FALSE(CssRuleOfTag(S("<b"), 2, &o, &c));
    EXPECT_FALSE(CssRuleOfTag(S("/* "), 2, &o, &c));
}

TEST(TagPairEditor, OneCommandIsOneUndoStep)
{
    QWidget window;
    TEditorControl editor(&window);
    editor.SetText(S("abc def"));
    // Coordinates are column and line, both from 1, and the end lies behind the last character: 5
    // to 8 is "def".
    editor.SetSelection({5, 1}, {8, 1});
    TMarkupActions actions(&window, &editor, [] { return ftHtml; });
    actions.Action(S("ActionDiv"))->trigger();
    EXPECT_EQ(editor.Text(), S("abc \r\n<div>\r\ndef\r\n</div>"));
    // The command put in line breaks and two tags, yet a single undo must take back the whole of
    // it.
    editor.Undo();
    EXPECT_EQ(editor.Text(), S("abc def"));
}

TEST(TagPairEditor, LfDocumentKeepsItsBreaks)
{
    QWidget window;
    TEditorControl editor(&window);
    editor.SetText(S("one\ntwo"));
    editor.SetLineBreak(lbLF);
    editor.SelectAll();
    TMarkupActions actions(&window, &editor, [] { return ftHtml; });
    actions.Action(S("ActionDiv"))->trigger();
    // Text() gives its lines with CR LF even though the document uses LF; what is really stored is
    // checked through Utf8View() below.
    EXPECT_EQ(editor.Text(), S("<div>\r\none\r\ntwo\r\n</div>"));
    EXPECT_EQ(editor.BlockBegin(), (TBufferCoord{1, 2}));
    EXPECT_EQ(editor.BlockEnd(), (TBufferCoord{4, 3}));
    EXPECT_EQ(editor.LineBreak(), lbLF);
    EXPECT_FALSE(editor.Utf8View().contains('\r'));
}

} // namespace

namespace {

// A rectangle or line selection is wrapped as the stream range it spans:
// no character of the lines may get lost or doubled.
TEST(TagPairEditor, ColumnAndLineSelectionsLoseNothing)
{
    const QString text = S("abcd\r\nefgh\r\nijkl");
    for (TSelectionMode mode : {smColumn, smLine}) {
        QWidget window;
        TEditorControl editor(&window);
        window.resize(400, 200);
        editor.resize(400, 200);
        window.show();
        // Without an exposed window the test stops here and does not go on to the selection
        // commands.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        editor.SetText(text);
        editor.SetCaretXY({2, 1});
        // Set before the selecting commands, so that they extend the selection in this mode.
        editor.SetSelectionMode(mode);
        // One down and two right lead from column 2 of the first line to column 4 of the second.
        editor.ExecuteCommand(ecSelDown);
        editor.ExecuteCommand(ecSelRight);
        editor.ExecuteCommand(ecSelRight);
        ASSERT_TRUE(editor.SelAvail());
        TMarkupActions actions(&window, &editor, [] { return ftHtml; });
        actions.Action(S("ActionBold"))->trigger();
        // Not const, because remove() below works in place; the tags have to be counted before
        // that.
        QString result = editor.Text();
        EXPECT_EQ(result.count(S("<b>")), 1) << int(mode);
        EXPECT_EQ(result.count(S("</b>")), 1) << int(mode);
        // Where the tags land differs with the mode, so only the text without them is compared: a
        // lost or doubled character would show.
        EXPECT_EQ(result.remove(S("<b>")).remove(S("</b>")), text) << int(mode);
    }
}

} // namespace

namespace {

// The routines other markup commands call, on the editor's own settings.
TEST(TagPairEditor, RoutinesReadTabWidthAndAutoIndentFromTheEditor)
{
    TEditorControl editor;
    // A width other than the 2 used elsewhere, so a fixed value in a routine would be noticed.
    editor.SetTabWidth(3);
    editor.SetText(S("  x"));
    editor.SetCaretXY({4, 1});
    // The line has two leading blanks, so %indent% gives two and %tab% three. With auto-indent
    // off, %indent% falls back to the tab width as well.
    EXPECT_EQ(ExpandIndent(&editor, S("%indent%|%tab%|")), S("  |   |"));
    editor.SetOptions(DefaultEditorOptions & ~(1u << eoAutoIndent));
    EXPECT_EQ(ExpandIndent(&editor, S("%indent%|")), S("   |"));

    editor.SetText(S(""));
    // For a style sheet the opening tag alone supplies both ends of the rule, and the closing tag
    // does not appear. The caret stands behind the three blanks of the middle line, at column 4.
    InsertTagPair(&editor, ftCss, S("<p class=\"a\">"), S("</p>"), true);
    EXPECT_EQ(editor.Text(), S("p:? {\r\n   \r\n   }"));
    EXPECT_EQ(editor.CaretXY(), (TBufferCoord{4, 2}));

    editor.SetText(S("ab"));
    editor.SetCaretXY({2, 1});
    // The inserted text has 15 characters and starts at column 2, so the caret would end at column
    // 17. Six back is 11, between the two quotes.
    InsertAtCursor(&editor, ftHtml, S("<a href=\"\"></a>"), -6);
    EXPECT_EQ(editor.Text(), S("a<a href=\"\"></a>b"));
    EXPECT_EQ(editor.CaretXY(), (TBufferCoord{11, 1}));

    editor.SetText(S(""));
    // "   <tr>" is seven characters long, so column 8 in the second line is right behind the tag.
    InsertLines(&editor, ftHtml, {S("<table>"), S("%tab%<tr>"), S("</table>")}, 1, 8);
    EXPECT_EQ(editor.Text(), S("<table>\r\n   <tr>\r\n</table>\r\n"));
    EXPECT_EQ(editor.CaretXY(), (TBufferCoord{8, 2}));
}

} // namespace
