// The attribute and CSS commands on the real editor adapter, with their
// dialogs answered through the dialogs' hooks. Texts are marked: "«" is the
// anchor of a selection, "|" the caret.
#include "commandrun.h"
#include "markedtext.h"

#include "document/ui/editorcontrol.h"
#include "document/ui/mdiform.h"
#include "markup/core/attrcommands.h"
#include "markup/ui/htmlnumdialog.h"
#include "markup/ui/inputnumber.h"
#include "markup/ui/linkfiledialog.h"
#include "markup/ui/markupactions.h"
#include "markup/ui/markupshared.h"
#include "markup/ui/selectcolordialog.h"
#include "markup/ui/styledialog.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QMenu>
#include <QSet>
#include <QToolBar>
#include <QToolButton>
#include <QWidget>

using namespace markedtext;

namespace {

// Reads UTF-8 because the anchor mark is not ASCII: its two bytes read as Latin-1 would put a
// stray character in front of it.
QString S(const char *s)
{
    return QString::fromUtf8(s);
}

// What the user answers in whichever dialog the command opens.
struct TAnswer {
    // False stands for Cancel. The number, colour and list hooks then leave their value as the
    // command set it and return false.
    bool Ok = true;
    const char *Text = ""; // number value, list item, or chosen file (relative to the folder)
    // Red is in the lowest byte, so 0x0000FF comes out as FF0000 in the text and 0xFF0000 as
    // 0000FF.
    TColorRef Color = 0;
    // A negative Horizontal cancels the two-number dialog. Ok cannot do that, because the same
    // answer must first accept "<user defined>" in the list that leads there.
    int Horizontal = 0, Vertical = 0; // the two-number dialog
};

// One row of the table: Before is loaded, Command runs with Answer given to its dialogs, and After
// is the marked text expected. Type and TabWidth stand last with defaults, so a row may leave them
// out.
struct TCase {
    const char *Label;
    const char *Before;
    const char *Command;
    TAnswer Answer;
    const char *After;
    TFileTypes Type = ftHtml;
    int TabWidth = 2;
};

const TAnswer kNone{};
// Sets just Ok; the other members keep their defaults, so Text is empty and Color is 0.
const TAnswer kCancel{false};

// Rows without a type run as HTML with tab width 2. Commands that appear for both document types
// differ in how they end: ActionFontSize keeps the caret on the line inside a style attribute, but
// in CSS it adds "\r\n" and the two blanks of indentation. An accepted but empty number leaves the
// caret where the value belongs, as in colspan="|", while Cancel leaves the text untouched. Before
// and After are compared with their marks, so a row also fails when just the caret or the
// selection is wrong.
const TCase kCases[] = {
    // fixed attributes
    {"attribute before the > of a td tag", "<td|>", "ActionAlignRight", kNone, "<td align=\"right\"|>"},
    {"attribute replaces a selection", "<td «xx|>", "ActionAlignTop", kNone, "<td  valign=\"top\"|>"},
    {"align at character: caret between the quotes of char", "<td|>", "ActionAlignChar", kNone,
     "<td align=\"char\" char=\"|\">"},
    {"list type", "<ol|>", "ActionRUNum", kNone, "<ol type=\"I\"|>"},

    // numbers and sizes
    {"column span with its start value", "<td|>", "ActionColSpan", {true, "2"}, "<td colspan=\"2\"|>"},
    {"column span, no value: caret between the quotes", "<td|>", "ActionColSpan", {true, ""},
     "<td colspan=\"|\">"},
    {"cancelled number dialog inserts nothing", "<td|>", "ActionColSpan", kCancel, "<td|>"},
    {"width with a unit", "<table|>", "ActionWidth", {true, "1.5em"}, "<table width=\"1.5em\"|>"},
    {"cell spacing without unit", "<table|>", "ActionCellspacing", {true, "3"}, "<table cellspacing=\"3\"|>"},
    {"column width inserts a whole col element", "  |", "ActionColWidth", {true, "20%"}, "  <col width=\"20%\">|"},
    {"numeric attribute in a CSS document ends with a line break", "|", "ActionBorder", {true, "1"},
     " border=\"1\"\r\n |", ftCss}, // Enter keeps the line's indentation
    {"CSS font size: declaration and line break", "  |", "ActionFontSize", {true, "1.0em"},
     "  font-size:1.0em;\r\n  |", ftCss},
    {"HTML font size: declaration stays on the line", "<p style=\"|\">", "ActionFontSize", {true, "1.0em"},
     "<p style=\"font-size:1.0em;|\">"},
    {"CSS, no value: the caret waits before the semicolon", "|", "ActionMarginTop", {true, ""}, "margin-top:|;",
     ftCss},

    // fixed CSS
    {"margin shorthand: caret between colon and semicolon", "|", "ActionMargin", kNone, "margin:|;"},
    {"style attribute: caret between the quotes", "<p|>", "ActionStyles", kNone, "<p style=\"|\">"},
    {"font shorthand has no semicolon", "|", "ActionFont", kNone, "font: |"},
    {"fixed CSS adds no line break in CSS documents", "|", "ActionBorderAll", kNone, "border:|;", ftCss},
    {"transparent background has no semicolon", "|", "ActionStyleBgTransp", kNone,
     "background-color:transparent|"},
    {"transparent background in CSS: line break", "|", "ActionStyleBgTransp", kNone,
     "background-color:transparent\r\n|", ftCss},

    // value lists
    {"font style from the list", "|", "ActionFontStyle", {true, "oblique"}, "font-style:oblique;|"},
    {"border style at top", "|", "ActionBorderTopStyle", {true, "dashed"}, "border-top-style:dashed;\r\n|", ftCss},
    {"cancelled list inserts nothing", "a|", "ActionListType", kCancel, "a|"},
    {"background position from the list", "|", "ActionStyleBgPos", {true, "top"}, "background-position:top;|"},
    {"background position, user defined 10 and 20", "|", "ActionStyleBgPos", {true, "<user defined>", 0, 10, 20},
     "background-position:10px 20px;|"},
    {"background position, user defined, cancelled numbers", "|", "ActionStyleBgPos",
     {true, "<user defined>", 0, -1, -1}, "|"},

    // colours
    {"background colour of the body", "<body|>", "ActionBgColor", {true, "", 0xFFFFFF}, "<body bgcolor=\"#FFFFFF\"|>"},
    {"link colour: red goes first", "<body|>", "ActionLinkColor", {true, "", 0x0000FF}, "<body link=\"#FF0000\"|>"},
    {"font colour: style attribute without #", "<font|>", "ActionFontColor", {true, "", 0xFF0000},
     "<font style=\"color:0000FF;\"|>"},
    {"CSS colour: # and a line break", "|", "ActionFontCol", {true, "", 0x00FF00}, "color:#00FF00;\r\n|", ftCss},
    {"no color inserts nothing", "<body|>", "ActionBgColor", {true, "", NoColor}, "<body|>"},
    {"cancelled colour inserts nothing", "<body|>", "ActionTextColor", kCancel, "<body|>"},
    {"colour word FF0000 becomes 0000FF", "color:#FF|0000;", "ActionColor", {true, "", 0xFF0000},
     "color:#0000FF|;"},
    {"colour word with the caret at its end", "x=\"#12AB34|\"", "ActionColor", {true, "", 0x000000},
     "x=\"#000000|\""},
    {"colour command off a word inserts at the caret", "a |", "ActionColor", {true, "", 0x0000FF}, "a FF0000|"},
    {"colour command replaces the word, not the selection", "«ab| 123456", "ActionColor", {true, "", 0x0000FF},
     "FF0000| 123456"},
    {"colour command, no color: the word stays", "#FF0000|", "ActionColor", {true, "", NoColor}, "#FF0000|"},

    // files
    {"background image from the sub-folder img", "<body|>", "ActionBgImg", {true, "img/name.gif"},
     "<body background=\"img/name.gif\"|>"},
    {"background image from a parent folder", "<body|>", "ActionBgImg", {true, "../up.png"},
     "<body background=\"../up.png\"|>"},
    {"address kept as chosen", "<body|>", "ActionBgImg", {true, "http://example.org/a.gif"},
     "<body background=\"http://example.org/a.gif\"|>"},
    {"CSS background image", "|", "ActionStyleBgImg", {true, "img/name.gif"},
     "background-image:url(img/name.gif);\r\n|", ftCss},
    {"external style sheet", "|", "ActionStylesInclude", {true, "css/site.css"},
     "<link rel=stylesheet type=\"text/css\" href=\"css/site.css\">|"},
    {"cancelled file dialog", "|", "ActionListImage", kCancel, "|"},

    // blocks
    {"column group is a block pair", "|", "ActionColgroup", kNone, "<colgroup>\r\n  |\r\n</colgroup>"},
    {"internal styles at the start of an empty line", "|", "ActionStylesHtml", kNone,
     "  <style type=\"text/css\">\r\n    <!--\r\n  |\r\n    -->\r\n  </style>\r\n", ftHtml, 2},
    {"internal styles, tab width 4: caret at column 5 of the empty line", "|", "ActionStylesHtml", kNone,
     "    <style type=\"text/css\">\r\n        <!--\r\n    |\r\n        -->\r\n    </style>\r\n", ftHtml, 4},
};

// The dialogs' hooks for one case; they record what each dialog was asked.
struct DialogAnswers : TDialogHooks {
    // Sets the hooks of all five dialogs, so a command that opens another dialog than expected
    // still gets an answer and shows up in Asked. The answer is captured by value because callers
    // may pass a temporary, which is gone before the command runs. The lambdas write through this,
    // so the object must stay alive while its hooks are in use.
    DialogAnswers(const TAnswer &a, const QString &folder)
    {
        // The start value is recorded before the answer replaces it, since the entry has to show
        // what the command proposed. The type goes in as its number.
        Set(THtmlNumDialog::Hook, [this, a](const QString &caption, TAttrType type, QString &value) {
            Asked << S("num:") + caption + u'|' + QString::number(type) + u'|' + value;
            if (a.Ok)
                value = S(a.Text);
            return a.Ok;
        });
        // The colour is recorded as hex text with red first, so the expected entries read like the
        // colours in a page.
        Set(TSelectColorDialog::Hook, [this, a](const QPoint &, const QString &title, TColorRef &color, TColorList &) {
            Asked << S("color:") + title + u'|' + ColorToHex(color);
            if (a.Ok)
                color = a.Color;
            return a.Ok;
        });
        // Records the list of items as the command passes it, quotes included, but not the style
        // value it starts with.
        Set(TStyleDialog::Hook, [this, a](std::optional<QPoint>, const QString &caption, const QString &items,
                                          QString &style) {
            Asked << S("list:") + caption + u'|' + items;
            if (a.Ok)
                style = S(a.Text);
            return a.Ok;
        });
        // v is the horizontal number and b the vertical one, although b comes first in the
        // parameters. With 10 and 20 the command has to write "10px 20px"; swapped here, the row
        // would get "20px 10px".
        Set(TInputNumber::Hook, [this, a](const TInputNumberRequest &r, int &b, int &v) {
            Asked << S("numbers:") + r.Title + u'|' + r.Desc1 + u'|' + r.Desc2 + u'|' + QString::number(v) + u'|' +
                         QString::number(b);
            // Leaves before v and b are touched, so the command gets false and still holds its own
            // start values. The question has been recorded by then.
            if (a.Horizontal < 0)
                return false;
            v = a.Horizontal;
            b = a.Vertical;
            return true;
        });
        Set(TLinkFileDialog::Hook, [this, a, folder](const TLinkFileRequest &r, QString &file) {
            Asked << S("file:") + r.Title + u'|' + r.Filter + u'|' + r.Path;
            const QString chosen = S(a.Text);
            // An address with "://" is handed over as it is. Anything else is joined to the folder
            // and cleaned: "../up.png" under "/site/pages/" becomes "/site/up.png", and the
            // command has to make the relative link out of that again.
            file = chosen.contains(S("://")) ? chosen : QDir::cleanPath(folder + u'/' + chosen);
            // The path is filled in even for a cancelled dialog, so a command that ignored the
            // result would insert the folder and fail its row.
            return a.Ok;
        });
    }
};

class AttrCommandTable : public ::testing::TestWithParam<TCase> {};

TEST_P(AttrCommandTable, Editor)
{
    const TCase &c = GetParam();
    const QString folder = S("/site/pages/");
    // The hooks have to be in place before the command runs, otherwise nothing here would answer
    // its dialog.
    DialogAnswers answers(c.Answer, folder);
    TCommandRun run(S(c.Before), c.Type, c.TabWidth, folder);
    // Checks that the marked text comes back unchanged from the editor before the command runs. A
    // difference stops the row here, so a later mismatch belongs to the command and not to the
    // loading.
    ASSERT_EQ(Render(StateOf(run.Editor)), S(c.Before));
    const QString after = run.Run(c.Command);
    EXPECT_EQ(after, S(c.After)) << c.Label;
}

// Rows run as tests of their own, so a failing row does not keep the next ones from running.
INSTANTIATE_TEST_SUITE_P(Commands, AttrCommandTable, ::testing::ValuesIn(kCases), CommandCaseName<TCase>);

// What the dialogs are asked: labels, start values, titles, filters.
TEST(AttrCommands, DialogsAreAskedWithTheCommandsValues)
{
    QWidget window;
    TEditorControl editor(&window);
    TMarkupActions actions(&window, &editor, [] { return ftHtml; });
    // This folder comes back as the last field of the file entries below, "/doc/".
    actions.SetTextPath([] { return S("/doc/"); });
    // Asked is written in the format of DialogAnswers. "num:Width:|1|100%" means the number dialog
    // with caption "Width:", type 1 and start value "100%"; the colon behind Width belongs to the
    // caption. Colour entries end with the start colour, list entries with the items, and file
    // entries with filter and folder.
    const struct {
        const char *Command;
        const char *Asked;
    } cases[] = {
        {"ActionWidth", "num:Width:|1|100%"},
        {"ActionColSpan", "num:Number of columns:|0|2"},
        {"ActionCellpadding", "num:Cell pading (inside)|1|2"},
        {"ActionColWidth", "num:Row width|1|20%"},
        {"ActionMarginLeft", "num:Margin (outside):at left:|1|10px"},
        {"ActionBorderWidth", "num:Frame width (all sides)|1|2px"},
        {"ActionFontLSpace", "num:Letter spacing|1|0.2em"},
        {"ActionBgColor", "color:Background color|FFFFFF"},
        {"ActionVisitColor", "color:Color of visited links|FF00FF"},
        {"ActionFontColor", "color:Font color|000000"},
        {"ActionBorderTopColor", "color:Frame color at top:|000000"},
        {"ActionStyleBgCol", "color:Background color|000000"},
        {"ActionBorderStyle", "list:Frame style (all sides)|none,hidden,dotted,dashed,solid,double,groove,ridge,"
                              "inset,outset"},
        {"ActionVertAlign", "list:Vert. alignment:|top,middle,bottom,baseline,sub,super,text-top,text-bottom"},
        {"ActionStyleBgPos", "list:Background position:|\"<user defined>\",top,bottom,left,right"},
        {"ActionBgImg", "file:Background image|GIF|*.gif|JPEG|*.jpg|PNG|*.png|/doc/"},
        {"ActionStylesInclude", "file:Include central style sheets|Central style sheet|*.css|all|*.*|/doc/"},
        {"ActionListImage", "file:Bullet graphic|GIF|*.gif|JPEG|*.jpg|PNG|*.png|/doc/"},
    };
    for (const auto &c : cases) {
        // A new object for each row starts with an empty Asked, so a size of 1 means this command
        // opened one dialog. The dialogs are cancelled because just the question matters here.
        DialogAnswers answers(kCancel, S("/doc"));
        actions.Action(S(c.Command))->trigger();
        // Stops the test when nothing was asked, since first() needs an entry.
        ASSERT_EQ(answers.Asked.size(), 1) << c.Command;
        EXPECT_EQ(answers.Asked.first(), S(c.Asked)) << c.Command;
    }

    // The colour command starts from the word's colour and has its own title.
    editor.SetText(S("#12AB34"));
    // Column 3 lies between the "1" and the "2" of the word. The command takes the whole word
    // around the caret as its start colour, and the hook writes it back as 12AB34.
    editor.SetCaretXY({3, 1});
    DialogAnswers colour(kCancel, S("/doc"));
    actions.Action(S("ActionColor"))->trigger();
    EXPECT_EQ(colour.Asked, QStringList{S("color:Select color|12AB34")});

    // The user-defined background position asks for two numbers from 0.
    TAnswer userDefined{true, "<user defined>", 0, -1, -1};
    DialogAnswers pos(userDefined, S("/doc"));
    actions.Action(S("ActionStyleBgPos"))->trigger();
    // The list asks first and the numbers second, so the entry to check is at index 1.
    ASSERT_EQ(pos.Asked.size(), 2);
    // The last two fields are the start values, horizontal before vertical.
    EXPECT_EQ(pos.Asked[1], S("numbers:Background position|Horizontal:|Vertical:|0|0"));
}

TEST(AttrCommands, ChosenFileJoinsTheLinkHistory)
{
    QWidget window;
    TEditorControl editor(&window);
    TMarkupActions actions(&window, &editor, [] { return ftHtml; });
    actions.SetTextPath([] { return S("/site/"); });
    // The link list is shared beyond this test's own window, so entries left by other tests would
    // spoil the comparison below.
    MarkupShared().LinkList.ClearAll();
    DialogAnswers answers({true, "img/a.gif"}, S("/site"));
    actions.Action(S("ActionBgImg"))->trigger();
    // The history keeps the full path, while the text gets the link relative to the folder
    // "/site/": "/site/img/a.gif" becomes "img/a.gif".
    EXPECT_EQ(MarkupShared().LinkList.Items(), QStringList{S("/site/img/a.gif")});
    // The editor was empty, so the attribute stands alone, with the blank that would part it from
    // a tag name.
    EXPECT_EQ(editor.Text(), S(" background=\"img/a.gif\""));
}

TEST(AttrCommands, ColourDialogKeepsTheProgramsAdditionalColours)
{
    TColorList bound = DefaultAdditionalColors();
    // The program keeps a pointer to the list and not a copy, so bound has to live until it is
    // unbound below.
    BindAdditionalColors(&bound);
    // Plays a user who changes the fourth additional colour and then picks red. The write to list
    // has to arrive in bound, which shows that the dialog works on the program's own list.
    TSelectColorDialog::Hook = [](const QPoint &, const QString &, TColorRef &color, TColorList &list) {
        list[3] = 0x123456;
        color = 0x0000FF;
        return true;
    };
    TColorRef c = 0;
    EXPECT_TRUE(SelectColor(nullptr, S("&Text color"), c));
    EXPECT_EQ(c, 0x0000FFu);
    EXPECT_EQ(bound[3], 0x123456u);
    EXPECT_EQ(&ProgramAdditionalColors(), &bound);
    // This hook was set by hand, so it is also taken away by hand; otherwise it would answer the
    // colour dialogs of later tests.
    TSelectColorDialog::Hook = nullptr;
    // Has to happen before bound goes out of scope, or the program would be left with a pointer to
    // a dead list.
    BindAdditionalColors(nullptr);
    // Without a binding the program falls back on a list other than bound.
    EXPECT_NE(&ProgramAdditionalColors(), &bound);
}

TEST(AttrCommands, TablesAreConsistent)
{
    // Both sets live outside the loops, so a name or tag used in one table may not appear in the
    // other either.
    QSet<QString> names;
    QSet<int> tags;
    // First and Last both belong to the range: Alignment allows 4100 to 4108, which is nine tags.
    const struct {
        const char *Category;
        int First, Last;
    } ranges[] = {{"Alignment", 4100, 4108}, {"Dimensions", 4001, 4002}, {"Colors", 4201, 4207},
                  {"Fonts", 4722, 4722},     {"Lists", 4507, 4514},      {"Tables", 4905, 4911},
                  {"Styles", 5001, 5061},    {"Frames", 4604, 4608},     {"Forms", 4309, 4310}};
    int css = 0;
    for (const auto &table : {AttributeCommands(), CssCommands()})
        for (const TAttrCommand &c : table) {
            EXPECT_FALSE(names.contains(S(c.Name))) << c.Name;
            names.insert(S(c.Name));
            // Tag 0 means that a command has no number, which is accepted for this one command
            // alone. It skips the checks below, because it has no range and must not count among
            // the CSS tags.
            if (c.Tag == 0) {
                EXPECT_STREQ(c.Name, "ActionStylesHtml");
                continue;
            }
            EXPECT_FALSE(tags.contains(c.Tag)) << c.Name;
            tags.insert(c.Tag);
            // Starts as false, so a category missing from ranges fails as well as a tag outside
            // its range.
            bool inRange = false;
            for (const auto &r : ranges)
                if (qstrcmp(r.Category, c.Category) == 0)
                    inRange = c.Tag >= r.First && c.Tag <= r.Last;
            EXPECT_TRUE(inRange) << c.Name << " " << c.Tag;
            // Counts by tag and not by table, so a style command is counted wherever it is listed.
            if (c.Tag >= 5001)
                ++css;
            // These kinds put an answer from a dialog into their text, so the text needs exactly
            // one place for it.
            if (c.Kind == akNumber || c.Kind == akColor || c.Kind == akList || c.Kind == akFile) {
                EXPECT_EQ(S(c.Text).count(S("%s")), 1) << c.Name;
            }
        }
    // 5001 to 5061 holds 61 numbers. As tags may not repeat, a count of 61 also means that the
    // range has no gap.
    EXPECT_EQ(css, 61);
    // 7 of them belong to frames and forms.
    EXPECT_EQ(names.size(), 34 + 62 + 7);
    // Samples with fixed numbers. The checks above would not notice two commands of one category
    // that had exchanged their tags; these do for the commands listed.
    const std::pair<const char *, int> expected[] = {
        {"ActionAlignLeft", 4100}, {"ActionAlignJust", 4106}, {"ActionAlignBase", 4108}, {"ActionHeight", 4001},
        {"ActionTextColor", 4201}, {"ActionColor", 4206},     {"ActionBgImg", 4207},     {"ActionFontColor", 4722},
        {"ActionListStart", 4510}, {"ActionColgroup", 4905},  {"ActionCellpadding", 4911}, {"ActionMargin", 5001},
        {"ActionFontSize", 5008},  {"ActionBorderTopColor", 5033}, {"ActionListAll", 5054},
        {"ActionStyleBgTransp", 5061}, {"ActionFScroll", 4604}, {"ActionFBorder", 4608}, {"ActionFormSize", 4309},
        {"ActionFormMax", 4310}};
    for (const auto &[name, tag] : expected) {
        const TAttrCommand *c = FindAttrCommand(S(name));
        // Has to stop the test, because the next line reads through the pointer.
        ASSERT_NE(c, nullptr) << name;
        EXPECT_EQ(c->Tag, tag) << name;
    }
    // The body colours have no hint, so the keyboard layout does not list them.
    EXPECT_STREQ(FindAttrCommand(u"ActionBgColor")->Hint, "");
}

} // namespace
