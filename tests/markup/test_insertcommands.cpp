// The commands that ask before they insert (tables, frames, forms ...) on
// the real editor adapter, their dialogs answered through the dialogs'
// hooks. Texts are marked: "«" is the anchor of a selection, "|" the caret.
#include "commandrun.h"
#include "markedtext.h"

#include "document/ui/editorcontrol.h"
#include "markup/core/insertcommands.h"
#include "markup/ui/inputnumber.h"
#include "markup/ui/inputtextdialog.h"
#include "markup/ui/linkdialog.h"
#include "markup/ui/markupactions.h"
#include "markup/ui/styledialog.h"
#include "markup/ui/texteingabe.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QWidget>

using namespace markedtext;

namespace {

// Decodes as UTF-8 because the marked texts hold the sign "«", which takes two bytes there; read
// as Latin-1 it would become two characters and no longer be the marker.
QString S(const char *s)
{
    return QString::fromUtf8(s);
}

// What the user answers, whichever dialog opens.
struct TAnswer {
    // Returned by each hook as the dialog's result; false stands for Cancel.
    bool Ok = true;
    const char *A = ""; // first text field, chosen file or link (relative to the folder), list item
    const char *B = ""; // second text field
    // Because 0 means "leave alone", a case cannot answer with the number 0. The text area case
    // with the answer {} relies on this: the dialog starts with 2 and 20, and both end up in rows
    // and cols.
    int N1 = 0, N2 = 0; // two-number dialog: first and second field (0: keep the start value)
};

// The rows below fill this by position, so the order of the fields matters. The fields with
// defaults stand last; a row that sets Type or TabWidth has to write nullptr for Asked first.
struct TCase {
    const char *Label;
    const char *Before;
    const char *Command;
    TAnswer Answer;
    const char *After;
    // The format is the one the hooks of DialogAnswers build: the kind of dialog, a colon, then
    // title, labels and start values parted by "|". With nullptr only the resulting text is
    // compared.
    const char *Asked = nullptr; // what the dialog was asked, when checked
    TFileTypes Type = ftHtml;
    int TabWidth = 2;
};

// Only Ok is given, so the texts stay empty and the numbers 0. The number hook therefore leaves
// its values alone too, although it does not look at Ok before it writes.
const TAnswer kCancel{false};

// Numbers are answered as rows, then columns: {2, 3} gives two <tr> with three <td> each, which
// the label calls 3x2. Indentation adds to that of the caret's line: the frame set at four spaces
// has its content at 4 + 2 = 6 and its closing tag back at 4. In the escaping case ">" stays as it
// is and the finished "&amp;" is not escaped again.
const TCase kCases[] = {
    // tables
    {"3x2 table, tab width 2: caret in the first cell", "|", "ActionNewTable", {true, "", "", 2, 3},
     "<table>\r\n  <tr>\r\n    <td>|</td>\r\n    <td></td>\r\n    <td></td>\r\n  </tr>\r\n  <tr>\r\n    <td></td>\r\n"
     "    <td></td>\r\n    <td></td>\r\n  </tr>\r\n</table>\r\n",
     "numbers:Table|Number of rows:|Number of columns:|2|2"},
    {"1x1 table replaces the selection, tab width 4", "«old|", "ActionNewTable", {true, "", "", 1, 1},
     "<table>\r\n    <tr>\r\n        <td>|</td>\r\n    </tr>\r\n</table>\r\n", nullptr, ftHtml, 4},
    {"cancelled table", "a|", "ActionNewTable", kCancel, "a|"},
    {"data cell around a word", "«x|", "ActionTabData", {}, "<td>«x|</td>"},
    {"table structure is a block", "|", "ActionTable", {}, "<table>\r\n  |\r\n</table>"},

    // frames
    {"vertical frame set at column 5: closing tag lined up", "    |", "ActionFrameCols", {true, "100,*"},
     "    <frameset cols=\"100,*\">\r\n      |\r\n    </frameset>", "text:Vertical frame|Width:||100,*"},
    {"horizontal frame set", "|", "ActionFrameRows", {true, "20%,*"},
     "<frameset rows=\"20%,*\">\r\n  |\r\n</frameset>", "text:Horizontal frame|Height:||100,*"},
    {"frame contents with a name", "|", "ActionFrameRef", {true, "sub/a.html", "main"},
     "<frame src=\"sub/a.html\" name=\"main\">|", "link:Frame contents|Name:|/site/pages/"},
    {"frame name with a quote stays inside its attribute", "|", "ActionFrameRef", {true, "a.html", "x\" onload=\"y"},
     "<frame src=\"a.html\" name=\"x&quot; onload=&quot;y\">|"},
    {"embedded frame around the selection", "«text|", "ActionIFrames", {true, "../b.html"},
     "<iframe src=\"../b.html\">\r\n«text|\r\n</iframe>"},
    {"scroll bars from the list", "<frame|>", "ActionFScroll", {true, "no"}, "<frame scrolling=\"no\"|>",
     "list:Scroll bars|yes,no"},
    {"fixed size", "<frame|>", "ActionFNoResize", {}, "<frame noresize|>"},

    // forms
    {"form skeleton", "|", "ActionForm", {true, "send.php"}, "<form action=\"send.php\">\r\n  |\r\n</form>",
     "text:Form|Action:||"},
    {"cancelled form leaves text and caret", "ab|c", "ActionForm", kCancel, "ab|c"},
    {"text field and a line break", "  |", "ActionInputText", {true, "name"},
     "  <input type=\"text\" name=\"name\">\r\n  |", "text:Text input|Variable:||"},
    {"password field", "|", "ActionInputPwd", {true, "pw"}, "<input type=\"password\" name=\"pw\">\r\n|"},
    {"radio button: group and value, no line break", "|", "ActionInputRadio", {true, "g", "v"},
     "<input type=\"radio\" name=\"g\" value=\"v\">|", "text:Radio button|Group:|Value:|"},
    {"check box", "|", "ActionInputCheck", {true, "g", "v"}, "<input type=\"checkbox\" name=\"g\" value=\"v\">|"},
    {"button: name, then value", "|", "ActionInputButton", {true, "b", "Send"},
     "<input type=\"button\" name=\"b\" value=\"Send\">|"},
    {"value with markup characters is escaped", "|", "ActionInputButton", {true, "b", "<a> & \"b\" &amp;"},
     "<input type=\"button\" name=\"b\" value=\"&lt;a> &amp; &quot;b&quot; &amp;\">|"},
    {"text area with the start values, then a line break", "|", "ActionTextArea", {},
     "<textarea name=\"user_eingabe\" rows=\"2\" cols=\"20\"></textarea>\r\n|", "numbers:Text area|Lines:|Columns:|2|20"},
    {"text area in a CSS document: two line breaks", "|", "ActionTextArea", {true, "", "", 3, 40},
     "<textarea name=\"user_eingabe\" rows=\"3\" cols=\"40\"></textarea>\r\n\r\n|", nullptr, ftCss},
    {"selection list", "|", "ActionSelect", {true, "choice"}, "<select name=\"choice\" size=\"3\">\r\n  |\r\n</select>"},
    {"option group", "|", "ActionSelectGroup", {true, "Fruit"}, "<optgroup label=\"Fruit\">\r\n  |\r\n</optgroup>",
     "text:Sub group|Description:||"},
    {"list item: caret before the closing tag", "|", "ActionSelectOpt", {true, "x"}, "<option label=\"x\">|</option>"},
    {"default value", "<input|>", "ActionFormValue", {true, "Hello"}, "<input value=\"Hello\"|>",
     "input:Text input|Default value:|"},
    {"cancelled default value", "<input|>", "ActionFormValue", kCancel, "<input|>"},
};

// The dialogs' hooks for one case; they record what each was asked.
struct DialogAnswers : TDialogHooks {
    // The lambdas keep a pointer to this object for recording, so it has to live as long as a
    // command may open a dialog. Answer and folder are captured by value and need no such care.
    DialogAnswers(const TAnswer &a, const QString &folder)
    {
        Set(TTextEingabe::Hook, [this, a](const TTextEingabeRequest &r, QString &t1, QString &t2, TSwitchMode &) {
            // Recorded before t1 is overwritten, so Asked shows the value the dialog would start
            // with: "100,*" for the vertical frame set, whatever the case answers.
            Asked << S("text:") + r.Title + u'|' + r.Desc1 + u'|' + r.Desc2 + u'|' + t1;
            if (a.Ok) {
                // Both texts are set even when the dialog has one field; B is then empty and t2
                // comes back empty.
                t1 = S(a.A);
                t2 = S(a.B);
            }
            return a.Ok;
        });
        // The second field comes first in the parameter list. Asked and the answer put them back
        // in reading order; mixing them up would swap rows and columns, which the table of two
        // rows and three columns shows at once.
        Set(TInputNumber::Hook, [this, a](const TInputNumberRequest &r, int &second, int &first) {
            Asked << S("numbers:") + r.Title + u'|' + r.Desc1 + u'|' + r.Desc2 + u'|' + QString::number(first) + u'|' +
                         QString::number(second);
            if (a.N1)
                first = a.N1;
            if (a.N2)
                second = a.N2;
            return a.Ok;
        });
        Set(TLinkDialog::Hook, [this, a, folder](const TLinkDialogRequest &r, QString &link, QString &text) {
            Asked << S("link:") + r.Title + u'|' + r.Hint + u'|' + r.Path;
            // The command gets an absolute path, as from a real choice: "../b.html" becomes
            // "/site/b.html". The expected text has the relative link again, so the way back is
            // tested as well. cleanPath also removes the double slash that arises because the
            // folder already ends in one.
            link = QDir::cleanPath(folder + u'/' + S(a.A));
            text = S(a.B);
            return a.Ok;
        });
        // Same path rule as for links. The path is handed back even for a cancelled answer, so the
        // return value alone tells the command to stop.
        Set(TLinkFileDialog::Hook, [this, a, folder](const TLinkFileRequest &r, QString &file) {
            Asked << S("file:") + r.Title + u'|' + r.Filter + u'|' + r.Path;
            file = QDir::cleanPath(folder + u'/' + S(a.A));
            return a.Ok;
        });
        Set(TInputTextDialog::Hook, [this, a](const TInputTextRequest &r, QString &text) {
            // The history is joined with commas; the expected "input:Text input|Default value:|"
            // ends in "|" because the history is empty there.
            Asked << S("input:") + r.Title + u'|' + r.Label + u'|' + r.History.join(u',');
            if (a.Ok)
                text = S(a.A);
            return a.Ok;
        });
        // The position has no name because it is not recorded. The answer is not checked against
        // the offered items, so a case must name an item itself.
        Set(TStyleDialog::Hook, [this, a](std::optional<QPoint>, const QString &caption, const QString &items,
                                          QString &style) {
            Asked << S("list:") + caption + u'|' + items;
            if (a.Ok)
                style = S(a.A);
            return a.Ok;
        });
    }
};

class InsertCommandTable : public ::testing::TestWithParam<TCase> {};

TEST_P(InsertCommandTable, Editor)
{
    const TCase &c = GetParam();
    const QString folder = S("/site/pages/");
    // The hooks are set before the run is built and, being declared first, are destroyed after it.
    // The folder serves both as the document's place and as the base of the answered paths.
    DialogAnswers answers(c.Answer, folder);
    TCommandRun run(S(c.Before), c.Type, c.TabWidth, folder);
    // Makes sure that the start text survives the way through the editor and back, caret and
    // anchor included. If it did not, the comparison after the command would mean nothing.
    ASSERT_EQ(Render(StateOf(run.Editor)), S(c.Before));
    const QString after = run.Run(c.Command);
    EXPECT_EQ(after.toStdString(), c.After) << c.Label;
    if (c.Asked) {
        // Has to stop the test here, since first() must not be called on an empty list. Only the
        // first question is compared, even if a command asks more than once.
        ASSERT_FALSE(answers.Asked.isEmpty()) << c.Label;
        EXPECT_EQ(answers.Asked.first().toStdString(), c.Asked) << c.Label;
    }
    // Each command is one step to undo.
    if (run.Editor.Text() != Parse(S(c.Before)).Text) {
        // Reached only when the command changed the text, so cancelled cases skip it. One undo
        // must bring back the whole start text: a command that inserted its tag and the following
        // line break as two steps would fail here.
        run.Editor.Undo();
        EXPECT_EQ(run.Editor.Text(), Parse(S(c.Before)).Text) << c.Label;
    }
}

// Each row becomes a test of its own, so a failing row does not keep the others from running.
INSTANTIATE_TEST_SUITE_P(Commands, InsertCommandTable, ::testing::ValuesIn(kCases), CommandCaseName<TCase>);

TEST(InsertCommands, TableIsConsistent)
{
    QSet<QString> names;
    QSet<int> tags;
    for (const TInsertCommand &c : InsertCommands()) {
        // Looked up before the insert below; the other way round each entry would find itself.
        EXPECT_FALSE(names.contains(S(c.Name))) << c.Name;
        EXPECT_FALSE(tags.contains(c.Tag)) << c.Name;
        names.insert(S(c.Name));
        tags.insert(c.Tag);
        // Compares addresses: the search has to return the table's own entry and not a copy or a
        // second entry of the same name.
        EXPECT_EQ(FindInsertCommand(S(c.Name)), &c);
    }
    // Pins chosen numbers, since a renumbered command could still be unique and pass the loop
    // above.
    const std::pair<const char *, int> expected[] = {
        {"ActionLink", 4403},   {"ActionMailto", 4405},  {"ActionImage", 4406},      {"ActionTarget", 4407},
        {"ActionGoto", 4408},   {"ActionMailtoCode", 4416}, {"ActionForm", 4301},    {"ActionTextArea", 4313},
        {"ActionFrameCols", 4601}, {"ActionIFrames", 4609}, {"ActionFileSize", 4801}, {"ActionYear", 4812},
        {"ActionNewTable", 4901}};
    for (const auto &[name, tag] : expected) {
        const TInsertCommand *c = FindInsertCommand(S(name));
        ASSERT_NE(c, nullptr) << name;
        EXPECT_EQ(c->Tag, tag) << name;
    }
}

TEST(InsertCommands, EscapeAttrKeepsReferences)
{
    EXPECT_EQ(EscapeAttr(S("a&b")), S("a&amp;b"));
    // Named, decimal and hexadecimal references are left whole, so a value that is already escaped
    // does not change when it is escaped again.
    EXPECT_EQ(EscapeAttr(S("&amp; &#38; &#x26; &auml;")), S("&amp; &#38; &#x26; &auml;"));
    EXPECT_EQ(EscapeAttr(S("say \"hi\" <b>")), S("say &quot;hi&quot; &lt;b>"));
    // Nothing stands between "&" and ";", so this is no reference: the "&" becomes "&amp;" and the
    // old semicolon follows it, which gives two.
    EXPECT_EQ(EscapeAttr(S("&;")), S("&amp;;"));
}

} // namespace
