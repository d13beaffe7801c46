// The document manager driven as a user would: new, open, edit, save all,
// close with its questions, save as over an existing file, tab order.
#include "app/core/programsettings.h"
#include "app/shell/documentmanager.h"
#include "app/shell/hauptform.h"
#include "common/testutil.h"
#include "mainwindowtest.h"
#include "document/ui/editorcontrol.h"
#include "document/ui/mdiform.h"
#include "markup/ui/removetagsdialog.h"

#include <QAction>

#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QStackedWidget>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QApplication>
#include <QWindow>
#include <Qsci/qsciscintilla.h>
#include <gtest/gtest.h>

namespace {

// Runs the document manager through the main window's own actions, then compares the tab texts,
// the state of the documents and the bytes on disk. Start() leaves one unchanged page, "*New1", at
// index 0, so the first file a test opens gets index 1. Nothing may wait for a user: a
// MessageRecorder answers the message boxes and keeps their texts, and hooks stand in for the
// save-name and tag-removal dialogs. A recorder works for its scope, while the hooks are static
// and must be reset before the next test.
class DocumentsTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        Start();
    }
    void TearDown() override
    {
        // The hook is static and outlives the test, while the lambdas set below capture locals by
        // reference. Left in place, it would reach destroyed variables in the next test that
        // saves.
        TDocumentManager::SetSaveNameAsk({});
        MainWindowTest::TearDown();
    }
    QString file(const QString &name, const QByteArray &content)
    {
        // The file goes into the test's temporary folder and the full path comes back. A failed
        // write is an EXPECT because ASSERT returns without a value and does not compile in a
        // function that returns one; the test is marked failed but runs on.
        const QString path = m_tmp.filePath(name);
        EXPECT_TRUE(testutil::writeFile(path, content));
        return path;
    }
    QStringList tabTexts() const
    {
        // Read from left to right, so comparing the list checks the order of the tabs as well as
        // their texts.
        QStringList out;
        for (int i = 0; i < m_main->TabStrip()->count(); ++i)
            out << m_main->TabStrip()->tabText(i);
        return out;
    }
};

} // namespace

TEST_F(DocumentsTest, StartOpensOneNewPage)
{
    ASSERT_EQ(m_docs->Count(), 1);
    // The star belongs to the name of a text that has no file yet; it is no mark of unsaved
    // changes.
    EXPECT_EQ(tabTexts(), QStringList{"*New1"});
    EXPECT_EQ(m_docs->ActiveDocument()->FileType, ftHtml);
    // The document's menus are merged into the bar while it is active.
    QStringList titles;
    for (QMenu *m : m_main->MenuBarMenus())
        titles << m->title();
    // Only the number is checked, over the whole bar: a menu added to or taken from either the
    // window or the document changes it.
    EXPECT_EQ(titles.size(), 8);
}

TEST_F(DocumentsTest, TheScreenTitleMarksUnsavedChangesOfTheActiveDocument)
{
    const QString a = file("a.html", "<p>a</p>\r\n");
    ASSERT_TRUE(m_docs->OpenDocumentFile(a));
    m_main->ShowRestored();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_main.get()));
    const QString caption = m_main->windowTitle();
    // windowHandle() is null until the native window exists, so the window has to be shown first.
    // Its title is what the screen shows; windowTitle() is the widget's own caption, and the two
    // differ by the mark.
    QWindow *screen = m_main->windowHandle();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->title(), caption);
    TMDIForm *w = m_docs->ActiveDocument();
    w->TextBuffer->Sci()->setFocus();
    // The caret stands at the start of the freshly opened file, so the "x" lands before "<p>", as
    // the saved bytes show further down.
    QTest::keyClick(w->TextBuffer->Sci(), 'x');
    EXPECT_EQ(screen->title(), caption + " *");
    // Dialogs and messages keep the caption without the mark.
    EXPECT_EQ(m_main->windowTitle(), caption);
    // Another caption keeps the mark; an unchanged document has none.
    m_main->setWindowTitle(caption + " 2");
    EXPECT_EQ(screen->title(), caption + " 2 *");
    m_main->setWindowTitle(caption);
    // Index 0 is the untouched "*New1". The caption stays the same across the switch, so only the
    // mark tells the two documents apart here.
    m_docs->ActivateDocument(0);
    EXPECT_EQ(screen->title(), caption);
    m_docs->ActivateDocument(w->WinIndex);
    EXPECT_EQ(screen->title(), caption + " *");
    m_main->Actions["ActionSave"]->trigger();
    EXPECT_EQ(testutil::readFile(a), "x<p>a</p>\r\n");
    EXPECT_EQ(screen->title(), caption);
}

TEST_F(DocumentsTest, SaveAllWritesExactlyTheChangedDocuments)
{
    const QString a = file("a.html", "<p>a</p>\r\n"), b = file("b.css", "p{}\n"), c = file("c.txt", "c");
    for (const QString &f : {a, b, c})
        ASSERT_TRUE(m_docs->OpenDocumentFile(f));
    EXPECT_EQ(tabTexts(), (QStringList{"*New1", "a.html", "b.css", "c.txt"}));
    // Indexes follow the tabs: 0 is "*New1", 1 a.html, 2 b.css and 3 c.txt. Only 1 and 3 are
    // changed.
    m_docs->Window(1)->TextBuffer->SetText("<p>A</p>\r\n");
    m_docs->Window(3)->TextBuffer->SetText("C");
    // Equal bytes alone would not show that b.css was left alone, as writing the same text again
    // gives the same content; the time of change is compared for that.
    const QDateTime bTime = QFileInfo(b).lastModified();
    m_main->Actions["ActionSaveAll"]->trigger();
    EXPECT_EQ(testutil::readFile(a), "<p>A</p>\r\n");
    EXPECT_EQ(testutil::readFile(c), "C");
    EXPECT_EQ(testutil::readFile(b), "p{}\n");
    EXPECT_EQ(QFileInfo(b).lastModified(), bTime);
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(m_docs->Window(i)->TextBuffer->Modified()) << i;
}

TEST_F(DocumentsTest, ClosingAChangedDocumentAsksAndTheLastLeavesANewOne)
{
    const QString a = file("a.html", "x");
    ASSERT_TRUE(m_docs->OpenDocumentFile(a));
    m_docs->ActiveDocument()->TextBuffer->SetText("changed");
    {
        // Each recorder lives in its own block, so the Cancel is gone before the No of the next
        // one is set up.
        testutil::MessageRecorder rec({QMessageBox::Cancel});
        m_main->Actions["ActionClose"]->trigger();
        ASSERT_EQ(rec.texts().size(), 1);
        EXPECT_EQ(rec.texts()[0], "Save " + a + "?");
    }
    EXPECT_EQ(m_docs->Count(), 2); // Cancel keeps it
    {
        testutil::MessageRecorder rec({QMessageBox::No});
        m_main->Actions["ActionClose"]->trigger();
    }
    // "No" closes the page and drops "changed"; the file keeps its first content.
    EXPECT_EQ(testutil::readFile(a), "x");
    EXPECT_EQ(tabTexts(), QStringList{"*New1"});
    // Closing the last document leaves a new one with the next number.
    m_main->Actions["ActionClose"]->trigger();
    // "*New1" is unchanged and closes without a question, so no recorder is needed here.
    EXPECT_EQ(tabTexts(), QStringList{"*New2"});
    EXPECT_EQ(m_docs->Count(), 1);
}

TEST_F(DocumentsTest, SaveAsOverAnExistingFileAsksAndNoAsksForAnotherName)
{
    const QString existing = file("taken.html", "keep me");
    const QString fresh = m_tmp.filePath("fresh.html");
    // The names are handed out in turn: taken.html exists, the No refuses to overwrite it, and the
    // second request gets fresh.html. Once the list is used up an empty name is returned, as
    // takeFirst() must not be called on an empty list.
    QStringList offered{existing, fresh};
    TDocumentManager::SetSaveNameAsk([&](TMDIForm *, const QString &, const QString &, const QString &) {
        return offered.isEmpty() ? QString() : offered.takeFirst();
    });
    TMDIForm *w = m_docs->ActiveDocument();
    w->TextBuffer->SetText("<p>new</p>");
    testutil::MessageRecorder rec({QMessageBox::No});
    m_main->Actions["ActionSave"]->trigger();
    // One message for two names: fresh.html does not exist and is written without a question.
    ASSERT_EQ(rec.texts().size(), 1);
    EXPECT_TRUE(rec.texts()[0].startsWith("File: \"" + existing + "\" already exists!"));
    EXPECT_EQ(testutil::readFile(existing), "keep me");
    EXPECT_EQ(testutil::readFile(fresh), "<p>new</p>");
    EXPECT_EQ(w->TextName, fresh);
    EXPECT_EQ(tabTexts(), QStringList{"fresh.html"});
}

TEST_F(DocumentsTest, DraggedTabKeepsWindowIndexEqualToTabPosition)
{
    for (const char *n : {"a.html", "b.html", "c.html"})
        ASSERT_TRUE(m_docs->OpenDocumentFile(file(n, n)));
    // Moves "*New1" from the first place to the last; the three files each move one place to the
    // left.
    m_main->TabStrip()->moveTab(0, 3);
    EXPECT_EQ(tabTexts(), (QStringList{"a.html", "b.html", "c.html", "*New1"}));
    // ActivateDocument and Window take this index, so a window whose WinIndex lagged behind its
    // tab would make a command reach another document.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(m_docs->Window(i)->WinIndex, i);
}

TEST_F(DocumentsTest, BackAndForwardFollowTheOrderOfUse)
{
    const QString a = file("a.html", "a"), b = file("b.html", "b"), c = file("c.html", "c");
    for (const QString &f : {a, b, c})
        ASSERT_TRUE(m_docs->OpenDocumentFile(f));
    auto active = [this] { return QFileInfo(m_docs->ActiveDocument()->TextName).fileName(); };
    EXPECT_EQ(active(), "c.html");
    // Last used first, the order is c, b, a. Going back must not move the reached document to the
    // front: with b in front, the second step would return to c instead of going on to a.
    m_docs->PreviousMDI(0);
    EXPECT_EQ(active(), "b.html");
    m_docs->PreviousMDI(0);
    EXPECT_EQ(active(), "a.html");
    m_docs->NextMDI(0);
    EXPECT_EQ(active(), "b.html");
}

TEST_F(DocumentsTest, AutosaveWritesSafetyCopyOfANewText)
{
    testutil::MessageRecorder rec; // "No template found in:" for each new page
    m_main->Actions["ActionNewHtml"]->trigger();
    m_main->Actions["ActionNewHtml"]->trigger();
    TMDIForm *w = m_docs->ActiveDocument();
    // The start page took number 1, so the two pages made here are New2 and New3.
    EXPECT_EQ(w->TextName, "*New3");
    w->TextBuffer->SetText("<p>draft</p>");
    m_docs->AutoSave();
    // A text without a file has no folder of its own; its copy goes to the sites folder, under its
    // name without the star.
    EXPECT_EQ(testutil::readFile(m_sites + "/New3.tsv"), "<p>draft</p>");
}

TEST_F(DocumentsTest, MissingFileIsReportedAndLeavesTheRecentList)
{
    const QString gone = m_tmp.filePath("gone.html");
    // Entered by hand first, because otherwise the check that the name is gone from the list would
    // hold without anything being removed.
    m_main->Settings().RecentFiles.AddString(gone);
    testutil::MessageRecorder rec;
    EXPECT_FALSE(m_docs->OpenDocumentFile(gone));
    ASSERT_EQ(rec.texts().size(), 1);
    EXPECT_EQ(rec.texts()[0], "File: \"" + gone + "\"\nnot found");
    EXPECT_FALSE(m_main->Settings().RecentFiles.Items().contains(gone));
}

TEST_F(DocumentsTest, CtrlBInTheEditorOfTheMainWindowWrapsTheSelection)
{
    m_main->ShowRestored();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_main.get()));
    TMDIForm *w = m_docs->ActiveDocument();
    w->TextBuffer->SetText("Hello world");
    // Columns count from 1 and the end lies behind the last character: in "Hello world" the "w" is
    // column 7 and the "d" column 11, so the selection runs from 7 to 12.
    w->TextBuffer->SetSelection({7, 1}, {12, 1});
    // focusWidget() is null while no window of the program is active; the key then goes straight
    // to the document's editor.
    QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : w->TextBuffer;
    QTest::keyClick(target, Qt::Key_B, Qt::ControlModifier);
    EXPECT_EQ(w->TextBuffer->Text(), "Hello <b>world</b>");
}

TEST_F(DocumentsTest, TabStripIsVisibleBelowTheDocuments)
{
    m_main->ShowRestored();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_main.get()));
    m_docs->OpenDocumentFile(file("a.html", "a"));
    // Lets the waiting layout events run, so that the sizes read below are those of the finished
    // strip.
    QApplication::processEvents();
    QTabBar *tabs = m_main->TabStrip();
    EXPECT_TRUE(tabs->isVisible());
    EXPECT_GE(tabs->height(), 21);
    EXPECT_GT(tabs->tabRect(1).width(), 40);
}

TEST_F(DocumentsTest, MouseBackButtonAndTheDocumentList)
{
    m_main->ShowRestored();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_main.get()));
    const QString b = file("b.html", "b"), a = file("a.css", "a");
    ASSERT_TRUE(m_docs->OpenDocumentFile(b));
    ASSERT_TRUE(m_docs->OpenDocumentFile(a));
    // The list goes by name, neither by opening (b before a) nor by last use (a, b, "*New1").
    EXPECT_EQ(m_docs->DocumentListNames(), (QStringList{"*New1", a, b}));
    QWidget *editor = m_docs->ActiveDocument()->TextBuffer;
    QTest::mouseClick(editor, Qt::BackButton, {}, QPoint(5, 5));
    EXPECT_EQ(m_docs->ActiveDocument()->TextName, b);
    // The back click made another document active, so its editor is fetched anew; the variable
    // above still points to the one of a.css.
    QTest::mouseClick(m_docs->ActiveDocument()->TextBuffer, Qt::ForwardButton, {}, QPoint(5, 5));
    EXPECT_EQ(m_docs->ActiveDocument()->TextName, a);
}

TEST_F(DocumentsTest, RemovedTagsOpenAsATextBesideThePageAndNeverOverwriteAFileUnasked)
{
    // Returning true accepts the dialog with its options untouched, without showing it.
    TRemoveTagsDialog::Hook = [](TRemoveTagsOptions &) { return true; };
    // The destructor clears the hook even when a failed ASSERT leaves the test early.
    struct TUnhook {
        ~TUnhook() { TRemoveTagsDialog::Hook = nullptr; }
    } unhook;
    const QString page = file("club.html", "<h1>Club</h1><p>Read the <b>news</b>.</p>");
    ASSERT_TRUE(m_docs->OpenDocumentFile(page));
    m_docs->ActiveDocument()->findChild<QAction *>("ActionRemoveTags")->trigger();
    TMDIForm *text = m_docs->ActiveDocument();
    EXPECT_EQ(text->FileType, ftText);
    EXPECT_EQ(tabTexts().last(), "club.txt");
    EXPECT_EQ(text->TextName, m_tmp.filePath("club.txt"));
    // The text is only in the editor so far; the mark keeps it from being closed without a
    // question.
    EXPECT_TRUE(text->TextBuffer->Modified());
    EXPECT_EQ(text->Status, tsOld); // saved under that name without a question
    EXPECT_TRUE(text->TextBuffer->Text().startsWith("Club\r\nRead the news."));

    // With a file of that name there, the text is treated as new: saving asks.
    testutil::writeFile(m_tmp.filePath("other.txt"), "keep me");
    const QString other = file("other.html", "<p>x</p>");
    ASSERT_TRUE(m_docs->OpenDocumentFile(other));
    m_docs->ActiveDocument()->findChild<QAction *>("ActionRemoveTags")->trigger();
    // The same command gave tsOld above; the difference is that other.txt already exists when the
    // text is made.
    EXPECT_EQ(m_docs->ActiveDocument()->Status, tsNew);
    EXPECT_EQ(testutil::readFile(m_tmp.filePath("other.txt")), "keep me");
}

// Two removals from the same page: the second text's save must not write
// over the first one saved meanwhile; it asks for a name. The file the first
// save made is no outside change of the second text: switching to it asks
// nothing, and opening that file gives it a tab of its own.
TEST_F(DocumentsTest, SecondRemovedTagsTextAsksWhenTheFirstWasSavedMeanwhile)
{
    TRemoveTagsDialog::Hook = [](TRemoveTagsOptions &) { return true; };
    struct TUnhook {
        ~TUnhook() { TRemoveTagsDialog::Hook = nullptr; }
    } unhook;
    const QString page = file("club.html", "<p>one</p>");
    ASSERT_TRUE(m_docs->OpenDocumentFile(page));
    TMDIForm *source = m_docs->ActiveDocument();
    source->findChild<QAction *>("ActionRemoveTags")->trigger();
    TMDIForm *first = m_docs->ActiveDocument();
    m_docs->ActivateDocument(source->WinIndex);
    // club.txt is not on disk yet, so nothing tells this second text at its creation that the name
    // will be taken.
    source->findChild<QAction *>("ActionRemoveTags")->trigger();
    TMDIForm *second = m_docs->ActiveDocument();
    ASSERT_NE(first, second);
    second->TextBuffer->SetText("second");

    m_docs->ActivateDocument(first->WinIndex);
    m_main->Actions["ActionSave"]->trigger();
    const QString txt = m_tmp.filePath("club.txt");
    const QByteArray firstSaved = testutil::readFile(txt);
    EXPECT_TRUE(firstSaved.startsWith("one"));

    QStringList asked;
    TDocumentManager::SetSaveNameAsk([&](TMDIForm *, const QString &, const QString &start, const QString &) {
        // Keeps the name the dialog would start with; the empty answer stands for a cancelled
        // dialog, so nothing may be written.
        asked << start;
        return QString();
    });
    // Stays in force to the end of the test, so the empty list checked last covers the switches,
    // the cancelled save, the closing and the opening.
    testutil::MessageRecorder rec({QMessageBox::No}, QMessageBox::No);
    m_docs->ActivateDocument(second->WinIndex);
    m_main->Actions["ActionSave"]->trigger();
    EXPECT_EQ(asked, QStringList{txt});
    EXPECT_EQ(testutil::readFile(txt), firstSaved);
    EXPECT_TRUE(second->TextBuffer->Modified());
    EXPECT_EQ(second->TextBuffer->Text(), "second");

    m_docs->ActivateDocument(first->WinIndex);
    // With the first text closed, the second is the one left that was made for club.txt. Opening
    // the file must load it from disk and not just bring that window forward.
    m_docs->CloseActive();
    ASSERT_TRUE(m_docs->OpenDocumentFile(txt));
    TMDIForm *opened = m_docs->ActiveDocument();
    EXPECT_NE(opened, second);
    EXPECT_EQ(opened->TextBuffer->Text().toUtf8(), firstSaved);
    EXPECT_EQ(second->TextBuffer->Text(), "second");
    EXPECT_EQ(rec.texts(), QStringList{});
}

// A "Save as" whose write fails leaves the document under the name it has
// on disk: the safety copy still goes beside it and a later save writes it.
TEST_F(DocumentsTest, FailedSaveAsKeepsTheOldNameForAutosave)
{
    const QString page = file("page.html", "<p>old</p>");
    ASSERT_TRUE(m_docs->OpenDocumentFile(page));
    TMDIForm *w = m_docs->ActiveDocument();
    w->TextBuffer->SetText("<p>edited</p>");
    // The parent folders do not exist, so the write fails whatever rights the user has.
    const QString nowhere = m_tmp.filePath("missing/folder/page.html");
    TDocumentManager::SetSaveNameAsk([&](TMDIForm *, const QString &, const QString &, const QString &) {
        return nowhere;
    });
    {
        testutil::MessageRecorder rec;
        m_main->Actions["ActionSaveAs"]->trigger();
        ASSERT_EQ(rec.texts().size(), 1);
        EXPECT_TRUE(rec.texts()[0].startsWith("Error: ")) << rec.texts()[0].toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(nowhere));
    // Name, status, title and tab have to stay together on the old file; a name changed before the
    // write succeeded would send the next copy and save to the missing folder.
    EXPECT_EQ(w->TextName, page);
    EXPECT_EQ(w->Status, tsOld);
    EXPECT_EQ(w->windowTitle(), page);
    EXPECT_EQ(tabTexts().last(), "page.html");
    EXPECT_TRUE(w->TextBuffer->Modified());
    m_docs->AutoSave();
    // A document with a file gets ".tsv" added to its full name, page.html.tsv, beside the page.
    EXPECT_EQ(testutil::readFile(page + ".tsv"), "<p>edited</p>");
    // The hook still answers with the missing folder, so the page is written only if this save
    // goes to the old name without asking.
    m_main->Actions["ActionSave"]->trigger();
    EXPECT_EQ(testutil::readFile(page), "<p>edited</p>");
}
