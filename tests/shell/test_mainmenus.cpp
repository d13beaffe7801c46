// The main window's menus as a user reads them, with a document active:
// order, captions and keys; the document list of "&Window"; the file
// browser's pop-up menus; the information box.
#include "app/shell/documentmanager.h"
#include "app/shell/hauptform.h"
#include "common/testutil.h"
#include "mainwindowtest.h"
#include "document/ui/mdiform.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QTemporaryDir>
#include <QToolBar>
#include <gtest/gtest.h>

namespace {

// Flattens a menu into texts that can be compared in one go: "-" for a separator, else the caption
// with its key in brackets, as in "&Save [F2]". The ampersands stay, so the access keys are
// compared as well.
QStringList entries(const QMenu *m)
{
    QStringList out;
    for (const QAction *a : m->actions()) {
        if (a->isSeparator()) {
            out << QStringLiteral("-");
            continue;
        }
        QString t = a->text();
        // shortcut() gives only the first key of a command, so further ones do not show in the
        // list. The portable form keeps the expected texts the same on each platform and in each
        // language.
        if (!a->shortcut().isEmpty())
            t += QStringLiteral(" [") + a->shortcut().toString(QKeySequence::PortableText) + QLatin1Char(']');
        out << t;
    }
    return out;
}

// Starts the main window for each test, so a test begins with one document, "*New1", already open.
class MainMenus : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        Start();
    }
    // Compares the title with its ampersand and returns null when there is no such menu, so
    // callers assert the result before they use it.
    QMenu *menu(const QString &title) const
    {
        for (QMenu *m : m_main->MenuBarMenus())
            if (m->title() == title)
                return m;
        return nullptr;
    }
};

TEST_F(MainMenus, BarFileAndWindowMenus)
{
    QStringList titles;
    for (QMenu *m : m_main->MenuBarMenus())
        titles << m->title();
    EXPECT_EQ(titles, QStringList({"&File", "&Project", "&Edit", "&Insert", "&Bookmarks", "P&references", "&Window",
                                   "&Info"}));
    QMenu *file = menu("&File");
    ASSERT_TRUE(file);
    EXPECT_EQ(entries(file), QStringList({"&New", "&Open ..", "&Close", "-", "&Save [F2]", "Save &as ..", "Save &all",
                                          "Save as &HTML", "Save as &template", "-", "&Print ..", "-",
                                          "Recover unsaved work …", "&Root directory ..", "-", "&Quit"}));
    // "&New" is itself a submenu, reached through the first action of the file menu.
    EXPECT_EQ(entries(file->actions().first()->menu()),
              QStringList({"&Html file", "&Central style sheets", "&Javascript", "&Visual Basic script",
                           "&Perl script", "P&hp file", "&Text document"}));
    // The HTML entry runs the command that keeps its own caption.
    QAction *html = file->actions().first()->menu()->actions().first();
    const int before = m_main->Documents()->Count();
    {
        testutil::MessageRecorder rec;
        html->trigger();
    }
    EXPECT_EQ(m_main->Documents()->Count(), before + 1);
    EXPECT_EQ(m_main->Documents()->ActiveDocument()->FileType, ftHtml);
    // The menu entry reads "&Html file", the command behind it "&Html document". Renaming the
    // command to suit the menu would break this check.
    EXPECT_EQ(m_main->Actions["ActionNewHtml"]->text(), QStringLiteral("&Html document"));
    // Save has two keys, though the menu text above shows only F2.
    EXPECT_EQ(m_main->Actions["ActionSave"]->shortcuts().size(), 2);

    EXPECT_EQ(entries(menu("&Project")),
              QStringList({"&New project", "&Edit project", "&Load project ..", "Save project &as ..", "&Close project",
                           "-", "&Transfer files .. [F9]", "&Delete remote directory", "Check &links [Shift+F9]"}));
    EXPECT_EQ(entries(menu("&Info")), QStringList({"&Help [F1]", "Html &reference [F11]", "About &program"}));

    // "&Window": its own entries, then the documents, the active one checked.
    QMenu *window = menu("&Window");
    ASSERT_TRUE(window);
    // The document entries are filled in when the menu is about to open. It is not really opened
    // here, so the signal is sent by hand.
    emit window->aboutToShow();
    const QStringList items = entries(window);
    const QStringList own = {"Pre&view [F12]", "&ext. preview [F10]", "&Text macros [Ctrl+F10]", "&Show log file",
                             "-", "&Close all", "-"};
    // Seven entries of its own, separators counted, plus two documents make nine, so index 7 is
    // the first document.
    ASSERT_EQ(items.size(), own.size() + 2);
    EXPECT_EQ(items.mid(0, own.size()), own);
    EXPECT_EQ(items.mid(own.size()), QStringList({"*New1", "*New2"}));
    QAction *first = window->actions().at(own.size());
    EXPECT_FALSE(first->isChecked());
    // The second document was created last and is therefore the active one.
    EXPECT_TRUE(window->actions().last()->isChecked());
    first->trigger();
    EXPECT_EQ(m_main->Documents()->ActiveDocument()->TextName, QStringLiteral("*New1"));
    // Opening again lists the same documents once.
    emit window->aboutToShow();
    // The document entries have to be replaced and not appended: a second opening still gives nine
    // entries, not eleven.
    EXPECT_EQ(entries(window).size(), own.size() + 2);
    EXPECT_TRUE(window->actions().at(own.size())->isChecked());
}

TEST_F(MainMenus, ClosedDocumentTakesItsToolsAlong)
{
    auto *slot = m_main->findChild<QWidget *>(QStringLiteral("DocToolSlot"));
    ASSERT_TRUE(slot);
    // Counts direct children only, since a document's panel has child widgets of its own that
    // would be counted too.
    auto panels = [slot] { return slot->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly).size(); };
    TDocumentManager *docs = m_main->Documents();
    {
        testutil::MessageRecorder rec;
        docs->NewDocument(ftCss, false);
        docs->NewDocument(ftText, false);
    }
    // One document from the start and two new ones, yet the slot holds a single panel: it shows
    // the tools of one document at a time.
    ASSERT_EQ(docs->Count(), 3);
    EXPECT_EQ(panels(), 1);
    {
        testutil::MessageRecorder rec({}, QMessageBox::No);
        docs->CloseActive();
    }
    // Widgets released with deleteLater() go only when their deferred delete event is delivered.
    // Sending these events now makes sure that a panel still counted below is one that really
    // stays.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(docs->Count(), 2);
    EXPECT_EQ(panels(), 1);
    // The panel that is left must be the one of the document that became active, not a leftover of
    // the closed one.
    EXPECT_EQ(slot->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly).first(),
              docs->ActiveDocument()->LokPanel);
}

TEST_F(MainMenus, DocumentToolBarKeepsItsOrderAsCommandsArrive)
{
    // The markup commands arrive after the window's own; the colour and the
    // character entities still sit before the window switches.
    TMDIForm *w = m_main->Documents()->ActiveDocument();
    ASSERT_TRUE(w);
    QStringList names;
    for (const QAction *a : w->tbMain->actions()) {
        names << a->objectName();
        // A bar of pictures: none is left as a bare caption.
        EXPECT_FALSE(a->icon().isNull()) << a->objectName().toStdString();
    }
    // The order is compared as a whole, so a command that is added, dropped or moved in the tool
    // bar needs this list changed as well.
    EXPECT_EQ(names, QStringList({"ActionUndo", "ActionRedo", "ActionCut", "ActionCopy", "ActionPaste", "ActionFind",
                                  "ActionReplace", "ActionFindPrev", "ActionFindNext", "ActionMatch",
                                  "ActionMisspell", "ActionColumn", "ActionUpperCase", "ActionLowerCase", "ActionEditTag", "ActionImageMap", "ActionColor",
                                  "ActionHtmlCode", "ActionPreviousWin", "ActionNextWin"}));
    // The context menu's symbols item now runs a command that exists.
    w->PrepareEditorMenu();
    // The menu has to be prepared first, as it would be before it pops up, so that the item's
    // state is the current one.
    ASSERT_TRUE(w->EditorMenuItem("pmiSymbols"));
    EXPECT_TRUE(w->EditorMenuItem("pmiSymbols")->isEnabled());
}

TEST_F(MainMenus, BrowserPopupMenus)
{
    auto *tree = m_main->findChild<QMenu *>(QStringLiteral("pmFolderTree"));
    auto *list = m_main->findChild<QMenu *>(QStringLiteral("pmFileList"));
    // Both menus are looked up by object name; a renamed one gives null and stops the test here.
    ASSERT_TRUE(tree && list);
    EXPECT_EQ(entries(tree), QStringList({"&Update view", "Check &links"}));
    EXPECT_EQ(entries(list), QStringList({"&Edit", "&Delete", "Check &links", "-", "&Update view", "-", "&Cancel"}));
}

TEST_F(MainMenus, InformationBox)
{
    auto *about = m_main->findChild<QAction *>(QStringLiteral("itmAbout"));
    ASSERT_TRUE(about);
    // Catches the information box as a request, so trigger() returns without anyone having to
    // close a box.
    testutil::MessageRecorder rec;
    about->trigger();
    ASSERT_EQ(rec.requests().size(), 1u);
    const TMessageRequest &r = rec.requests()[0];
    EXPECT_EQ(r.title, QStringLiteral("Tessel"));
    EXPECT_EQ(r.kind, TMsgKind::mkInformation);
    const QStringList lines = r.text.split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 3);
    // The first line is put together from the window's own fields, so a new version number does
    // not break the test.
    EXPECT_EQ(lines[0], m_main->ProgVersName + m_main->ProgVers + " - " + m_main->ProgVersDate);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Markloom (Version ")));
    EXPECT_FALSE(lines[1].isEmpty());
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("E-Mail: ")));
}

} // namespace
