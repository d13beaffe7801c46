// The editor's context menu of a document window: its items per document
// type, the items of other parts' commands, and the tag mark that decides
// "Edit &tag" and "&Image map".
#include "document/ui/editorcontrol.h"
#include "document/ui/mdiform.h"

#include <QAction>
#include <QMenu>
#include <Qsci/qsciscintilla.h>
#include <gtest/gtest.h>

namespace {

// Builds parentless document windows and inspects the actions of their editor menu directly,
// without ever popping the menu up. visibleItems reduces a menu to a list of names, so order,
// separators and hidden items can be compared in one step. addOtherPartsCommands registers
// commands by name, and PrepareEditorMenu then matches the items to the commands the window knows.
// The tag tests put text and a caret into TextBuffer and pass a press to TextBufferMouseDown,
// which sets the TagMark. Where an item's state depends on a command or a mark, PrepareEditorMenu
// has to run after that command was added or that press was made.
QStringList visibleItems(const QMenu *menu)
{
    QStringList out;
    // Hidden actions are skipped. A separator counts as "-", and an item goes by its "menuItem"
    // property, or by its object name if that property is empty.
    for (const QAction *a : menu->actions())
        if (a->isVisible())
            out << (a->isSeparator() ? QStringLiteral("-")
                                     : (a->property("menuItem").toString().isEmpty() ? a->objectName()
                                                                                     : a->property("menuItem").toString()));
    return out;
}

// Stand-ins for the commands the markup and spelling parts add.
void addOtherPartsCommands(TMDIForm &w)
{
    // mid(6) cuts off "Action", so "ActionEditTag" gets the caption "EditTag". The menu finds
    // these commands by their full names, which differ from the names of its items.
    for (const char *n : {"ActionEditTag", "ActionImageMap", "ActionFileSize", "ActionColor", "ActionDecode",
                          "ActionHtmlCode", "ActionWordToIso", "ActionMisspell", "ActionAddDict"})
        w.AddAction(QString::fromLatin1(n), QString::fromLatin1(n).mid(6), QString(), 0, QStringLiteral("Test"));
}

// Both windows get the same commands, so a difference between the two lists can only come from the
// document type.
TEST(EditorMenu, ItemsInOrderForHtmlAndCss)
{
    TMDIForm html(nullptr, ftHtml), css(nullptr, ftCss);
    for (TMDIForm *w : {&html, &css}) {
        addOtherPartsCommands(*w);
        w->PrepareEditorMenu();
    }
    const QStringList common = {"pmiEditTag", "pmiImageMap", "pmiFilesize", "pmiEdColor", "pmiSelectWord",
                                "pmiDecode", "-", "pmiInsertCode", "pmiSymbols", "-", "pmiUpper", "pmiLower",
                                "pmiToIso", "pmiEncoding", "-", "pmiSetBookmark", "pmiGotoBookmark", "-",
                                "pmiEdSetPathI"};
    // The spell checker shows the add item and the suggestions when it has
    // something to offer; without it they stay hidden.
    EXPECT_EQ(visibleItems(html.pmEditor), QStringList({"pmiMisspelling", "pmiSelectLanguage", "-"}) + common);
    // A style sheet has the common items only: no spelling entry, no language entry and no
    // separator left over at the top.
    EXPECT_EQ(visibleItems(css.pmEditor), common);
    EXPECT_TRUE(html.EditorMenuItem("pmiAddToDictionary"));
    // The item exists in a CSS window too and is merely hidden, so looking it up by name still
    // gives an action.
    EXPECT_FALSE(css.EditorMenuItem("pmiMisspelling")->isVisible());
}

TEST(EditorMenu, CaptionsHintsAndKeys)
{
    TMDIForm w(nullptr, ftText);
    struct Row {
        const char *item, *caption, *hint, *keys;
    };
    // An empty hint means that the status tip is not checked, while empty keys are compared and so
    // demand that the item has no shortcut.
    const Row rows[] = {
        {"pmiSelectWord", "&Select word", "Select word at cursor", "Ctrl+W"},
        {"pmiSetBookmark", "Set &bookmark", "New bookmark at current line", "Ctrl+D"},
        {"pmiSymbols", "S&ymbols ..", "", ""},
        {"pmiEncoding", "Change &encoding", "Change text encoding", ""},
        {"pmiGotoBookmark", "&Goto", "", ""},
        {"pmiInsertCode", "Insert &code", "", ""},
        {"pmiEdSetPathI", "Select file &path", "", ""},
        {"pmiUpper", "&Uppercase", "", "Ctrl+Alt+U"},
        {"pmiLower", "&Lowercase", "", "Ctrl+Alt+L"},
    };
    for (const Row &r : rows) {
        QAction *a = w.EditorMenuItem(QString::fromLatin1(r.item));
        // Stops the test on an unknown name, since the checks below dereference the action.
        ASSERT_TRUE(a) << r.item;
        EXPECT_EQ(a->text(), QString::fromLatin1(r.caption)) << r.item;
        if (*r.hint) {
            EXPECT_EQ(a->statusTip(), QString::fromLatin1(r.hint)) << r.item;
        }
        EXPECT_EQ(a->shortcut().toString(QKeySequence::PortableText), QString::fromLatin1(r.keys)) << r.item;
    }
    // The window's own commands of this part.
    EXPECT_EQ(w.ActionClearBookmarks->shortcut().toString(QKeySequence::PortableText), QStringLiteral("Ctrl+Shift+D"));
    EXPECT_EQ(w.ActionMatch->shortcut().toString(QKeySequence::PortableText), QStringLiteral("Ctrl+M"));
    QStringList column;
    // shortcut() gives just the first key, so the whole list is read here to see both keys and
    // their order.
    for (const QKeySequence &k : w.ActionColumn->shortcuts())
        column << k.toString(QKeySequence::PortableText);
    EXPECT_EQ(column, QStringList({"F4", "Ctrl+Shift+C"}));
    EXPECT_EQ(w.ActionColumn->text(), QStringLiteral("Colu&mn mode"));
    EXPECT_EQ(w.ActionMatch->text(), QStringLiteral("&Search bracket"));
}

TEST(EditorMenu, OtherPartsItemsFollowTheirCommands)
{
    TMDIForm w(nullptr, ftHtml);
    w.PrepareEditorMenu();
    // Not there yet: the items stay in place, disabled.
    for (const char *n : {"pmiFilesize", "pmiEdColor", "pmiDecode", "pmiSymbols", "pmiToIso", "pmiEditTag"})
        EXPECT_FALSE(w.EditorMenuItem(QString::fromLatin1(n))->isEnabled()) << n;

    QAction *size = w.AddAction("ActionFileSize", "File &size", "Insert file size as number", 4801, "Other");
    QAction *symbols = w.AddAction("ActionHtmlCode", "&Character entities ..", "Insert a character entity", 0, "");
    int sizeRuns = 0;
    QObject::connect(size, &QAction::triggered, [&] { ++sizeRuns; });
    // The menu is prepared a second time to pick up the two commands added since the first call.
    w.PrepareEditorMenu();
    QAction *item = w.EditorMenuItem("pmiFilesize");
    EXPECT_TRUE(item->isEnabled());
    EXPECT_EQ(item->statusTip(), QStringLiteral("Insert file size as number"));
    item->trigger();
    // Exactly one run: preparing the menu twice must not connect the item to its command twice.
    EXPECT_EQ(sizeRuns, 1);
    // The symbols item keeps its own caption.
    EXPECT_EQ(w.EditorMenuItem("pmiSymbols")->text(), QStringLiteral("S&ymbols .."));
    EXPECT_TRUE(w.EditorMenuItem("pmiSymbols")->isEnabled());
    Q_UNUSED(symbols);
}

// One press and the mark it should give. Coordinates are {column, line}, both counted from 1, and
// end lies one past the ">": in InsideLink the tag fills columns 4 to 20, so end is {21, 1}.
struct TagCase {
    const char *name;
    TFileTypes type;
    const char *text;
    TBufferCoord caret;
    TTagType expected;
    TBufferCoord start, end;
};

class TagMark : public ::testing::TestWithParam<TagCase> {};

TEST_P(TagMark, PressDecidesTheItems)
{
    const TagCase &c = GetParam();
    TMDIForm w(nullptr, c.type);
    addOtherPartsCommands(w);
    w.TextBuffer->SetText(QString::fromUtf8(c.text));
    w.TextBuffer->SetCaretXY(c.caret);
    // A left press leaves the caret where it was set above, so the empty point passed here does
    // not influence the mark.
    w.TextBufferMouseDown(Qt::LeftButton, {});
    EXPECT_EQ(w.TagMark().TagType, c.expected);
    // Without a tag the cases give no positions, so start and end are compared only when a mark is
    // expected.
    if (c.expected != ttNone) {
        EXPECT_EQ(w.TagMark().TagStart, c.start);
        EXPECT_EQ(w.TagMark().TagEnd, c.end);
    }
    w.PrepareEditorMenu();
    // A link or an image enables the tag item, but only an image enables the image map item.
    EXPECT_EQ(w.EditorMenuItem("pmiEditTag")->isEnabled(), c.expected != ttNone);
    EXPECT_EQ(w.EditorMenuItem("pmiImageMap")->isEnabled(), c.expected == ttImg);
}

// An anchor without href gives no mark, and neither does the text between the link tags. An
// unclosed image tag still counts as an image, with its end equal to its start.
INSTANTIATE_TEST_SUITE_P(
    EditorMenu, TagMark,
    ::testing::Values(
        TagCase{"InsideLink", ftHtml, "<p><a href=\"x.html\">Text</a></p>", {8, 1}, ttHRef, {4, 1}, {21, 1}},
        TagCase{"InsideImage", ftHtml, "<IMG src=\"a.png\"\r\n  alt=\"x\">", {3, 2}, ttImg, {1, 1}, {11, 2}},
        TagCase{"LinkText", ftHtml, "<a href=\"x.html\">Text</a>", {19, 1}, ttNone, {}, {}},
        TagCase{"NameOnly", ftHtml, "<a name=\"top\">x</a>", {5, 1}, ttNone, {}, {}},
        TagCase{"Unclosed", ftHtml, "<img src=\"a.png\"", {6, 1}, ttImg, {1, 1}, {1, 1}},
        TagCase{"CssDocument", ftCss, "<a href=\"x\">", {5, 1}, ttNone, {}, {}},
        TagCase{"Empty", ftHtml, "", {1, 1}, ttNone, {}, {}}),
    [](const ::testing::TestParamInfo<TagCase> &i) { return std::string(i.param.name); });

TEST(EditorMenu, RightClickMovesTheCaretButKeepsASelection)
{
    TMDIForm w(nullptr, ftHtml);
    w.resize(600, 300);
    // The view is shown because the presses below need real pixel positions of characters.
    w.show();
    w.TextBuffer->SetText(QStringLiteral("<p>intro text here</p>\r\n<img src=\"pic.png\" alt=\"\">"));
    QsciScintilla *sci = w.TextBuffer->Sci();
    // Takes a line and index counted from 0, unlike TBufferCoord. The small offsets move the point
    // off the character's top left corner, so that the press falls inside it.
    auto pointAt = [sci](int line, int index) {
        const long pos = sci->positionFromLineIndex(line, index);
        return QPoint(int(sci->SendScintilla(QsciScintillaBase::SCI_POINTXFROMPOSITION, 0UL, pos)) + 1,
                      int(sci->SendScintilla(QsciScintillaBase::SCI_POINTYFROMPOSITION, 0UL, pos)) + 2);
    };
    // Outside a selection: the caret goes to the press, the mark follows it.
    w.TextBufferMouseDown(Qt::RightButton, pointAt(1, 7));
    EXPECT_EQ(w.TextBuffer->CaretXY().Line, 2);
    EXPECT_EQ(w.TagMark().TagType, ttImg);
    // Inside a selection: the selection survives.
    w.TextBuffer->SetSelection({4, 1}, {9, 1});
    // Index 6 is the "r" of "intro", inside the selected columns 4 to 8. The image mark of the
    // first press must be gone afterwards, as this place lies in plain text.
    w.TextBufferMouseDown(Qt::RightButton, pointAt(0, 6));
    EXPECT_EQ(w.TextBuffer->SelText(), QStringLiteral("intro"));
    EXPECT_EQ(w.TagMark().TagType, ttNone);
}

} // namespace
