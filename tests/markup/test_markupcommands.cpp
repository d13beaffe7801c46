// The command table of the fixed-text markup commands and what it builds:
// actions of a document window, the "&Insert" / "Insert &code" submenus and
// the tool pages.
#include "document/ui/mdiform.h"
#include "markup/core/markupcommands.h"
#include "markup/ui/markupactions.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QSet>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <Qsci/qsciscintilla.h>

namespace {

// The unnamed namespace keeps this helper local, so other test files can have an S of their own.
QString S(const char *s)
{
    return QString::fromUtf8(s);
}

TEST(MarkupCommands, TableIsConsistent)
{
    QSet<QString> names;
    QSet<int> tags;
    // First and last number allowed for each category, both included. A new category in the table
    // needs a row here.
    const struct {
        const char *Category;
        int First, Last;
    } ranges[] = {{"Global", 4401, 4420}, {"Lists", 4501, 4516}, {"Fonts", 4701, 4722}, {"Wrapping", 4951, 4954},
                  {"Tables", 4901, 4912}};
    for (const TMarkupCommand &c : TagPairCommands()) {
        EXPECT_FALSE(names.contains(S(c.Name))) << c.Name;
        EXPECT_FALSE(tags.contains(c.Tag)) << c.Name;
        names.insert(S(c.Name));
        tags.insert(c.Tag);
        // Stays false when no row matches the category, so an unknown or misspelt category fails
        // just like a number outside its range.
        bool inRange = false;
        for (const auto &r : ranges)
            if (qstrcmp(r.Category, c.Category) == 0)
                inRange = c.Tag >= r.First && c.Tag <= r.Last;
        EXPECT_TRUE(inRange) << c.Name << " " << c.Tag;
        // Only this kind has to consist of an opening and a closing tag; entries of other kinds
        // are not held to that form.
        if (c.Kind == mcTagPair) {
            const QString open = S(c.Open), close = S(c.Close);
            EXPECT_TRUE(open.startsWith(u'<') && close.startsWith(S("</"))) << c.Name;
        }
        // An empty text means no shortcut, so Key may be empty but not null. The portable format
        // is read the same way whatever language the system uses.
        if (*c.Key) {
            EXPECT_FALSE(QKeySequence(S(c.Key), QKeySequence::PortableText).isEmpty()) << c.Key;
        }
    }
    // Counts the names of the whole table, so adding or removing a command means changing this
    // number too.
    EXPECT_EQ(names.size(), 47);
}

TEST(MarkupCommands, CommandNumbersOfTheKeyboardLayout)
{
    // Two commands of one category could swap numbers and still be unique and in range. This list
    // notices it, for instance with ActionTabRow 4902 and ActionTabData 4904.
    const std::pair<const char *, int> expected[] = {
        {"ActionHead", 4401}, {"ActionSection", 4404}, {"ActionHorLine", 4409}, {"ActionComment", 4411},
        {"ActionSpan", 4418}, {"ActionListItem", 4503}, {"ActionSummary", 4516}, {"ActionHd1", 4701},
        {"ActionTextAlignRight", 4709}, {"ActionBold", 4712}, {"ActionEmp", 4721}, {"ActionNewline", 4951},
        {"ActionClear", 4954}, {"ActionTabRow", 4902}, {"ActionTabData", 4904}, {"ActionTable", 4912}};
    for (const auto &[name, tag] : expected) {
        const TMarkupCommand *c = FindMarkupCommand(S(name));
        ASSERT_NE(c, nullptr) << name;
        EXPECT_EQ(c->Tag, tag) << name;
    }
    // An unknown name gives nullptr and not some default entry.
    EXPECT_EQ(FindMarkupCommand(u"ActionNothing"), nullptr);
}

TEST(MarkupActions, DocumentWindowGetsEveryCommand)
{
    TMDIForm form(nullptr, ftHtml);
    TMarkupActions *m = CreateTagPairActions(&form);
    // The table commands and the character entities.
    qsizetype asking = 0;
    // A command without an action is passed over in silence here; the comparison of the count with
    // the table's size after the loops reports it.
    for (const TInsertCommand &c : InsertCommands())
        if (QAction *a = m->Action(S(c.Name))) {
            ++asking;
            EXPECT_EQ(a->text(), S(c.Caption));
            // QAction falls back to its text when no tool tip is set, so an entry without a hint
            // cannot be compared with its empty string.
            if (*c.Hint) {
                EXPECT_EQ(a->toolTip(), S(c.Hint));
            }
            EXPECT_EQ(a->property("tag").toInt(), c.Tag);
            // An empty Key yields an empty sequence, so this also proves that commands without a
            // shortcut did not get one.
            EXPECT_EQ(a->shortcut(), QKeySequence(S(c.Key), QKeySequence::PortableText)) << c.Name;
        }
    // Asks for some commands by name, because the count below would also be right for an empty
    // table: 0 equals 0.
    for (const char *name : {"ActionNewTable", "ActionFrameCols", "ActionFrameRef", "ActionIFrames", "ActionForm",
                             "ActionInputRadio", "ActionTextArea", "ActionSelectOpt", "ActionFormValue"})
        EXPECT_NE(m->Action(S(name)), nullptr) << name;
    EXPECT_EQ(asking, qsizetype(InsertCommands().size()));
    for (const TConvertCommand &c : ConvertCommands()) {
        QAction *a = m->Action(S(c.Name));
        ASSERT_NE(a, nullptr) << c.Name;
        EXPECT_EQ(a->text(), S(c.Caption));
        EXPECT_EQ(a->property("tag").toInt(), c.Tag);
        // Conversions have no category of their own in the comparison; they all share "Actions".
        EXPECT_EQ(a->property("category").toString(), S("Actions"));
    }
    ASSERT_NE(m->Action(S("ActionEditTag")), nullptr);
    EXPECT_EQ(m->Action(S("ActionEditTag"))->property("tag").toInt(), 4413);
    ASSERT_NE(m->Action(S("ActionImageMap")), nullptr);
    EXPECT_EQ(m->Action(S("ActionImageMap"))->property("tag").toInt(), 4415);
    // The character entities, the tag editor and the image map.
    ASSERT_EQ(m->Actions().size(), qsizetype(TagPairCommands().size() + AttributeCommands().size() +
                                             CssCommands().size() + asking + ConvertCommands().size() + 3));
    EXPECT_TRUE(form.Actions().contains(m->Action(S("ActionHtmlCode"))));
    // Taken after the actions were created. Being known to the TMarkupActions object is not
    // enough, each command must be in the window's list as well.
    const QList<QAction *> all = form.Actions();
    for (const TMarkupCommand &c : TagPairCommands()) {
        QAction *a = m->Action(S(c.Name));
        ASSERT_NE(a, nullptr) << c.Name;
        EXPECT_TRUE(all.contains(a)) << c.Name;
        EXPECT_EQ(a->objectName(), S(c.Name));
        EXPECT_EQ(a->text(), S(c.Caption));
        // Compared without an exception for an empty hint. Since QAction would then answer with
        // its text, a command in this table needs a hint.
        EXPECT_EQ(a->toolTip(), S(c.Hint));
        EXPECT_EQ(a->property("tag").toInt(), c.Tag);
        EXPECT_EQ(a->property("category").toString(), S(c.Category));
    }
    // Written with Qt's key constants and not taken from the table, so a wrong key text in the
    // table is noticed. The empty sequence for ActionSpan means that it must have no shortcut.
    const std::pair<const char *, QKeySequence> keys[] = {
        {"ActionBold", QKeySequence(Qt::CTRL | Qt::Key_B)},
        {"ActionPre", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P)},
        {"ActionHd4", QKeySequence(Qt::ALT | Qt::Key_4)},
        {"ActionFixSpace", QKeySequence(Qt::CTRL | Qt::Key_Space)},
        {"ActionSoftHyphen", QKeySequence(Qt::CTRL | Qt::Key_Minus)},
        {"ActionComment", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_K)},
        {"ActionSpan", QKeySequence()},
    };
    for (const auto &[name, key] : keys)
        EXPECT_EQ(m->Action(S(name))->shortcut(), key) << name;
}

TEST(MarkupActions, DocumentWindowActionWorksOnItsEditorAndType)
{
    TMDIForm form(nullptr, ftCss);
    TMarkupActions *m = CreateTagPairActions(&form);
    // Set after the actions exist, so the command has to read the tab width when it is triggered.
    // The four spaces in the second and third line of the expected rule come from here.
    form.TextBuffer->SetTabWidth(4);
    m->Action(S("ActionBold"))->trigger();
    EXPECT_EQ(form.TextBuffer->Text(), S("b {\r\n    \r\n    }"));
    // The same action now has to write HTML. This fails if the file type is fixed when the actions
    // are created.
    form.FileType = ftHtml;
    form.TextBuffer->SetText(S("word"));
    form.TextBuffer->SelectAll();
    m->Action(S("ActionBold"))->trigger();
    EXPECT_EQ(form.TextBuffer->Text(), S("<b>word</b>"));
    // The selection covers the word without its new tags.
    EXPECT_EQ(form.TextBuffer->SelText(), S("word"));
}

// Every action once in the "&Insert" menu tree and once on the tool pages
// (drop-down menus included).
void CountActions(const QList<QAction *> &list, QMap<QAction *, int> &counts)
{
    for (QAction *a : list) {
        // Separators are actions as well and would otherwise be counted as commands.
        if (a->isSeparator())
            continue;
        // An action that opens a submenu is no command itself; its entries are counted in its
        // place, at any depth. The counts are added to the map passed in, so several calls can
        // share one.
        if (QMenu *sub = a->menu())
            CountActions(sub->actions(), counts);
        else
            ++counts[a];
    }
}

TEST(MarkupActions, MenusAndToolPagesHoldEveryCommandOnce)
{
    // Declared before the editor and the actions, which get its address, so that it is destroyed
    // after them.
    QWidget window;
    TEditorControl editor(&window);
    // The file type comes from a function, so the actions can be tested without a document window.
    TMarkupActions m(&window, &editor, [] { return ftHtml; });

    QMenu insert(S("&Insert"));
    const QList<QMenu *> menus = AddMarkupMenus(&insert, m.Actions());
    QStringList titles;
    for (QMenu *menu : menus)
        titles << menu->title();
    // Order and mnemonics count too. "Ali&gnment" has no tool page of the same name in the list
    // below, so its commands must turn up on one of the other pages.
    EXPECT_EQ(titles, QStringList({S("&Global"), S("&Font"), S("&Lists"), S("&Tables"), S("&Frames"), S("F&orms"),
                                   S("Ali&gnment"), S("Attri&butes"), S("St&yles"), S("&Other")}));
    EXPECT_EQ(menus[1]->objectName(), S("MenuMarkupFont"));
    QMap<QAction *, int> inMenus;
    CountActions(insert.actions(), inMenus);

    QMap<QAction *, int> onPages;
    for (const char *page :
         {"Global", "Fonts", "Lists", "Tables", "Frames", "Forms", "Attributes", "Styles", "Other"}) {
        // A new bar for each page keeps the pages apart. The pointers in onPages stay valid when
        // the bar goes, because the commands belong to m.
        QToolBar bar;
        FillMarkupToolPage(&bar, S(page), m.Actions());
        EXPECT_FALSE(bar.actions().isEmpty()) << page;
        EXPECT_FALSE(bar.actions().first()->isSeparator()) << page;
        for (QAction *a : bar.actions()) {
            if (a->isSeparator())
                continue;
            // A drop-down sits in the bar as a button with a menu, and its action there only
            // carries the button. So the menu's entries are counted, and the action itself only
            // for plain buttons.
            if (auto *button = qobject_cast<QToolButton *>(bar.widgetForAction(a)); button && button->menu())
                CountActions(button->menu()->actions(), onPages);
            else
                ++onPages[a];
        }
    }
    for (QAction *a : m.Actions()) {
        // The character entities are reached from the document tool bar and
        // the context menu's symbols item instead.
        if (a->objectName() == S("ActionHtmlCode") || a->objectName() == S("ActionEditTag")
            || a->objectName() == S("ActionImageMap"))
            continue;
        // The conversions have the "&Convert" menu of "&Edit" instead.
        if (FindConvertCommand(a->objectName()))
            continue;
        // value() gives 0 for an action that was never counted, so a missing command fails here
        // just like one that appears twice.
        EXPECT_EQ(inMenus.value(a), 1) << a->objectName().toStdString();
        EXPECT_EQ(onPages.value(a), 1) << a->objectName().toStdString();
    }
    QToolBar fonts;
    FillMarkupToolPage(&fonts, S("Fonts"), m.Actions());
    // Looks at the bar's own actions only: bold must be a button on the page, not an entry of a
    // drop-down.
    EXPECT_TRUE(fonts.actions().contains(m.Action(S("ActionBold"))));

    // The drop-down menus of the tool pages carry their names.
    QToolBar styles;
    FillMarkupToolPage(&styles, S("Styles"), m.Actions());
    QStringList dropDowns;
    // A tool bar makes buttons for its plain actions too. The name prefix and the menu pick out
    // the drop-downs.
    for (QToolButton *b : styles.findChildren<QToolButton *>(Qt::FindDirectChildrenOnly))
        if (b->objectName().startsWith(S("tbtn")) && b->menu())
            dropDowns << b->text();
    EXPECT_EQ(dropDowns, QStringList({S("CSS basics"), S("Font formatting"), S("Section formatting"), S("Distances"),
                                      S("Frames"), S("Lists"), S("Backgrounds")}));
    QToolBar attributes;
    FillMarkupToolPage(&attributes, S("Attributes"), m.Actions());
    // The list is used a second time; without this the titles of the styles page would still be in
    // it.
    dropDowns.clear();
    for (QToolButton *b : attributes.findChildren<QToolButton *>(Qt::FindDirectChildrenOnly))
        if (b->objectName().startsWith(S("tbtn")) && b->menu())
            dropDowns << b->text();
    EXPECT_EQ(dropDowns, QStringList({S("Body colors"), S("Alignments"), S("Size"), S("List properties")}));
}

TEST(MarkupActions, ContextMenuHoldsItsSubmenusOnly)
{
    QWidget window;
    TEditorControl editor(&window);
    TMarkupActions m(&window, &editor, [] { return ftHtml; });
    QMenu code(S("Insert &code"));
    QStringList titles;
    // The last argument asks for the short form: six of the ten submenus, without forms,
    // attributes, styles and the rest.
    for (QMenu *menu : AddMarkupMenus(&code, m.Actions(), true))
        titles << menu->title();
    EXPECT_EQ(titles, QStringList({S("&Global"), S("&Font"), S("&Lists"), S("&Tables"), S("&Frames"), S("Ali&gnment")}));
}

} // namespace

namespace {

// The user's road: a word selected in an HTML document, then Ctrl+B.
TEST(MarkupActions, ShortcutReachesTheCommandFromTheEditor)
{
    TMDIForm form(nullptr, ftHtml);
    CreateTagPairActions(&form);
    form.TextBuffer->SetText(S("a word"));
    // Column first, then line, both counted from 1: in "a word" the "w" is at column 3, and column
    // 7 lies behind the "d".
    form.TextBuffer->SetSelection({3, 1}, {7, 1});
    form.show();
    // Qt matches window shortcuts against the active window, so showing the form is not enough.
    // The focus then goes to the editor, where a user would be typing.
    form.activateWindow();
    form.TextBuffer->Sci()->setFocus();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // The key is sent to the widget that shows the text, and the action is not triggered by hand.
    // So the test also fails if the editor keeps Ctrl+B for itself.
    QTest::keyClick(form.TextBuffer->Sci()->viewport(), Qt::Key_B, Qt::ControlModifier);
    EXPECT_EQ(form.TextBuffer->Text(), S("a <b>word</b>"));
    EXPECT_EQ(form.TextBuffer->SelText(), S("word"));
}

} // namespace
