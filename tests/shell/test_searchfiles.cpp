// Search and replace in files and the anchor list through the main window:
// the side tabs, the results tree, opening a hit, replacing with the
// question per hit, and the anchor export.
#include "app/core/unicodeinifile.h"
#include "app/shell/projectcontroller.h"
#include "app/shell/searchcontroller.h"
#include "app/ui/historycombo.h"
#include "common/answerqueue.h"
#include "document/ui/editorcontrol.h"
#include "mainwindowtest.h"
#include "search/ui/anchorpanel.h"
#include "search/ui/filereplacedialog.h"
#include "search/ui/resulttree.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <deque>

namespace {

// Answers the per-hit questions in order (each asked as "file|line|from|to").
class ReplaceAnswers {
public:
    // Takes the scripted answers by value and moves them into the queue. The object has to be
    // alive for as long as a search with replacement runs, because the hook set here keeps a
    // pointer to it.
    explicit ReplaceAnswers(std::deque<int> answers) : m_queue(std::move(answers), TFileReplaceDialog::mrCancel)
    {
        // Hook belongs to the dialog class and not to one dialog, so this one assignment answers
        // each hit question until the destructor clears it.
        TFileReplaceDialog::Hook = [this](const TFileReplaceRequest &r) {
            // Only the bare file name goes into the record, so expectations such as "a.htm|m1
            // m2|m|W" don't depend on the temporary folder. Passing the four texts in one arg call
            // also means that a "%1" inside a searched line is not replaced again.
            return m_queue.Next(
                QStringLiteral("%1|%2|%3|%4").arg(QFileInfo(r.File).fileName(), r.Line, r.From, r.To));
        };
    }
    // Without this the hook would still point to the destroyed object when the next block or test
    // starts a run.
    ~ReplaceAnswers() { TFileReplaceDialog::Hook = {}; }

private:
    TAnswerQueue<int> m_queue;

public:
    // Must stay declared below m_queue: members are initialised in order of declaration, and this
    // reference binds to a part of that one.
    QStringList &asked = m_queue.asked;
};

// The tests write files below the project's folder, set the panel's boxes as a user would, call
// run() and then compare the results tree, the status label and the files on disk.
class SearchFilesTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        // A fatal failure in a called function ends only that function. The wrapper ends SetUp
        // too, before it reads from a window that did not start.
        ASSERT_NO_FATAL_FAILURE(StartShown());
        // File names are appended to this path without a separator, so it has to end with one.
        m_root = m_main->Paths.HtmPath;
        ASSERT_FALSE(m_root.isEmpty());
        // Panel and tree belong to the main window; these pointers are good only as long as m_main
        // is.
        m_panel = m_main->Search()->FilesPanel();
        m_tree = m_main->Search()->ResultsPage()->tvSearchresults;
        ASSERT_NE(m_panel, nullptr);
    }
    // Writes a file below the project's folder, creating subfolders as for "sub/x.html", and
    // returns its full path. It uses EXPECT because ASSERT can't be used in a function that
    // returns a value.
    QString file(const QString &rel, const QByteArray &content)
    {
        const QString path = m_root + rel;
        QDir().mkpath(QFileInfo(path).path());
        EXPECT_TRUE(testutil::writeFile(path, content));
        return path;
    }
    void showTab(const char *name)
    {
        auto *side = m_main->findChild<QTabWidget *>("pcLeft");
        side->setCurrentWidget(side->findChild<QWidget *>(name));
        // Lets work posted by the tab change finish before the test looks at the panes.
        QApplication::processEvents();
    }
    void run()
    {
        // A real mouse click, so a disabled button would start nothing. The tree and the status
        // may be read only after WaitForRun has returned.
        QTest::mouseClick(m_panel->btnStartSearch, Qt::LeftButton);
        m_panel->WaitForRun();
    }
    // Flattens the tree into one list: each file's bare name, followed by its hits indented by two
    // spaces. One comparison then covers the order, the grouping and the text.
    QStringList treeTexts() const
    {
        QStringList out;
        for (int i = 0; i < m_tree->topLevelItemCount(); ++i) {
            const QTreeWidgetItem *f = m_tree->topLevelItem(i);
            // The nodes show paths with the platform's separators; they are turned into slashes
            // first so that QFileInfo can cut off the folder.
            out << QFileInfo(QDir::fromNativeSeparators(f->text(0))).fileName();
            for (int k = 0; k < f->childCount(); ++k)
                out << "  " + f->child(k)->text(0);
        }
        return out;
    }
    QString status() const { return m_panel->lblSearchStatus->text(); }

    QString m_root;
    TSearchFilesPanel *m_panel = nullptr;
    TResultTree *m_tree = nullptr;
};

} // namespace

TEST_F(SearchFilesTest, TheTabTakesThePaneAboveTheDocumentsAndGivesItBack)
{
    auto *top = m_main->findChild<QStackedWidget *>("pcTop");
    auto *split = m_main->findChild<QSplitter *>("pnlSplit");
    showTab("tsSearch");
    EXPECT_EQ(top->currentWidget()->objectName(), "tsResults");
    // QSplitter gives a collapsed pane the size 0, so this shows that the upper pane is really
    // open. value(0) also yields 0 for an empty list, which fails here instead of crashing.
    EXPECT_GT(split->sizes().value(0), 0);
    // The macros can't be shown while the search holds the upper pane. Button and action are
    // checked separately, here and again after leaving the tab.
    EXPECT_FALSE(m_main->findChild<QToolButton *>("btnMacros")->isEnabled());
    EXPECT_FALSE(m_main->Actions["ActionShowMacros"]->isEnabled());
    EXPECT_EQ(m_panel->hcSearchDir->currentText(), m_root);
    // Only a new page is open: the project is the scope, with its types.
    EXPECT_FALSE(m_panel->rbSearchOpen->isEnabled());
    EXPECT_TRUE(m_panel->rbSearchProject->isChecked());
    // The file types follow the scope: the project brings its own list, and the folder scope
    // chosen below brings "htm*".
    EXPECT_EQ(m_panel->hcSearchTypes->currentText(), m_main->Projects()->ActProject->TextTypes);
    EXPECT_FALSE(m_panel->cbSearchSubDir->isEnabled());
    m_panel->rbSearchFolder->click();
    EXPECT_EQ(m_panel->hcSearchTypes->currentText(), "htm*");
    EXPECT_TRUE(m_panel->cbSearchSubDir->isEnabled());
    // Replace switches the confirmation and the replacement box together.
    EXPECT_FALSE(m_panel->hcReplace->isEnabled());
    // The first click enables both boxes and ticks the confirmation, so replacing starts out with
    // a question per hit. The second click takes the tick away again.
    m_panel->cbReplace->click();
    EXPECT_TRUE(m_panel->hcReplace->isEnabled());
    EXPECT_TRUE(m_panel->cbConfirm->isEnabled());
    EXPECT_TRUE(m_panel->cbConfirm->isChecked());
    m_panel->cbReplace->click();
    EXPECT_FALSE(m_panel->cbConfirm->isChecked());
    showTab("tsProject");
    EXPECT_EQ(top->currentIndex(), 0);
    EXPECT_TRUE(m_main->findChild<QToolButton *>("btnMacros")->isEnabled());
    EXPECT_TRUE(m_main->Actions["ActionShowMacros"]->isEnabled());
}

TEST_F(SearchFilesTest, SearchAProjectFillsTheTreeInFolderOrder)
{
    file("a.htm", "foo\r\n  a foo b\r\n");
    file("sub/x.html", "<p>FOO</p>");
    // Contains the word, but css is not among the types searched.
    file("c.css", "foo {}");
    // Contains the word and has a matching type, yet must not turn up in the results.
    file("~preview.htm", "foo");
    // Its type is searched but it has no hit, so it gets no node and doesn't count as one of the
    // "2 file(s)".
    file("d.php", "no hit");
    showTab("tsSearch");
    m_panel->rbSearchProject->click();
    m_panel->hcSearchTypes->setEditText("htm*,php");
    m_panel->hcSearch->setEditText("foo");
    run();
    // The subfolder's file comes before the one in the root. Bars enclose the hit in its original
    // case, and the indent of "  a foo b" is dropped.
    EXPECT_EQ(treeTexts(), (QStringList{"x.html", "  1: <p>|FOO|</p>", "a.htm", "  1: |foo|", "  2: a |foo| b"}));
    // One hit in x.html and two in a.htm.
    EXPECT_EQ(status(), "3 matches found in\n2 file(s)!");
    // The texts went into their histories.
    EXPECT_EQ(m_panel->hcSearch->History()[0], "foo");
    EXPECT_EQ(m_panel->hcSearchTypes->History()[0], "htm*,php");
    // Case and whole words narrow the hits.
    m_panel->cbCase->setChecked(true);
    run();
    EXPECT_EQ(status(), "2 matches found in\n1 file(s)!");
    // Without whole words "fo" is found inside both "foo"; with them it matches nothing.
    m_panel->hcSearch->setEditText("fo");
    run();
    EXPECT_EQ(status(), "2 matches found in\n1 file(s)!");
    m_panel->cbWord->setChecked(true);
    run();
    EXPECT_EQ(status(), "Found no matches");
    // A run without hits also clears away the nodes of the run before.
    EXPECT_EQ(m_tree->topLevelItemCount(), 0);
}

TEST_F(SearchFilesTest, DoubleClickOnAHitOpensTheFileWithTheHitSelected)
{
    const QString a = file("a.htm", "x\r\n\tsay foo here\r\n");
    showTab("tsSearch");
    m_panel->hcSearch->setEditText("foo");
    run();
    ASSERT_EQ(m_tree->topLevelItemCount(), 1);
    m_tree->expandAll();
    QTreeWidgetItem *hit = m_tree->topLevelItem(0)->child(0);
    m_tree->setCurrentItem(hit);
    // Emitting the signal runs the tree's handler directly, with no need to know where the item is
    // on screen.
    emit m_tree->itemDoubleClicked(hit, 0);
    TMDIForm *doc = m_docs->ActiveDocument();
    ASSERT_NE(doc, nullptr);
    // Canonical paths are compared because a temporary folder may be reached through a symbolic
    // link.
    EXPECT_EQ(QFileInfo(doc->TextName).canonicalFilePath(), QFileInfo(a).canonicalFilePath());
    EXPECT_EQ(doc->TextBuffer->SelText(), "foo");
    // Column first, then line. The tab counts as one column: tab 1, "say" 2 to 4, space 5, so
    // "foo" starts at 6.
    EXPECT_EQ(doc->TextBuffer->BlockBegin(), (TBufferCoord{6, 2}));
    // A file node opens the file at its start; the scope now offers it.
    m_tree->setCurrentItem(m_tree->topLevelItem(0));
    // The button acts on the current item, hence the setCurrentItem before it. The caret is then
    // read from the same document as above, so the open file is reused.
    m_main->Search()->ResultsPage()->btnOpen->click();
    QApplication::processEvents();
    EXPECT_EQ(doc->TextBuffer->CaretXY(), (TBufferCoord{1, 1}));
    EXPECT_TRUE(m_panel->rbSearchOpen->isEnabled());
}

TEST_F(SearchFilesTest, ReplaceAsksPerHitYesNoAllInThisFileCancel)
{
    // Each word holds one "m", so the files have four, three and two hits, and the digit tells in
    // the result which of them was replaced.
    const QString a = file("a.htm", "m1 m2\r\nm3 m4\r\n");
    const QString b = file("b.htm", "m5 m6 m7\r\n");
    const QString c = file("c.htm", "m8 m9\r\n");
    showTab("tsSearch");
    m_panel->rbSearchProject->click();
    m_panel->hcSearchTypes->setEditText("htm");
    m_panel->hcSearch->setEditText("m");
    m_panel->cbReplace->click();
    m_panel->hcReplace->setEditText("W");
    ASSERT_TRUE(m_panel->cbConfirm->isChecked());
    using D = TFileReplaceDialog;
    {
        // a: No, Yes, then "All in this file" for the rest; b asks again:
        // Yes, No, No; c: Cancel at the first question.
        testutil::MessageRecorder rec({QMessageBox::Yes});
        // Seven answers serve nine hits: m1 No, m2 Yes, m3 the rest of the file and so m4 unasked,
        // m5 Yes, m6 and m7 No, m8 Cancel. m9 is never asked.
        ReplaceAnswers answers({D::mrNo, D::mrYes, D::mrAllInFile, D::mrYes, D::mrNo, D::mrNo, D::mrCancel});
        run();
        ASSERT_GE(rec.texts().size(), 1);
        EXPECT_EQ(rec.texts()[0], "Are you sure to change the selected files?");
        ASSERT_EQ(answers.asked.size(), 7);
        EXPECT_EQ(answers.asked[0], "a.htm|m1 m2|m|W");
        // File a used up three questions, so index 3 is the first one of b. "All in this file"
        // must not carry over to it.
        EXPECT_EQ(answers.asked[3], "b.htm|m5 m6 m7|m|W");
        EXPECT_EQ(answers.asked[6], "c.htm|m8 m9|m|W");
    }
    EXPECT_EQ(testutil::readFile(a), "m1 W2\r\nW3 W4\r\n");
    // The cancel in c comes later and doesn't undo what was already replaced in a and b.
    EXPECT_EQ(testutil::readFile(b), "W5 m6 m7\r\n");
    EXPECT_EQ(testutil::readFile(c), "m8 m9\r\n"); // cancelled: untouched
    EXPECT_EQ(status(), "Searching was cancelled!");
    // The filter keeps the file nodes, since no hit text contains ".htm". The cancelled file is
    // not listed although it has hits.
    EXPECT_EQ(treeTexts().filter(".htm"), (QStringList{"a.htm", "b.htm"}));
    {
        // "No" to every hit leaves the file byte for byte.
        m_panel->rbSearchFolder->click();
        m_panel->hcSearchDir->setEditText(m_root);
        m_panel->hcSearchTypes->setEditText("htm");
        // Only c.htm contains "m8", so a single answer is enough.
        m_panel->hcSearch->setEditText("m8");
        // Taken before the run, because a rewrite with equal bytes would escape the comparison of
        // the content.
        const QDateTime before = QFileInfo(c).lastModified();
        testutil::MessageRecorder rec({QMessageBox::Yes});
        ReplaceAnswers answers({D::mrNo});
        run();
        EXPECT_EQ(testutil::readFile(c), "m8 m9\r\n");
        EXPECT_EQ(QFileInfo(c).lastModified(), before);
    }
    {
        // Answering "No" to the question before the run changes nothing.
        testutil::MessageRecorder rec({QMessageBox::No});
        ReplaceAnswers answers({});
        run();
        EXPECT_EQ(testutil::readFile(c), "m8 m9\r\n");
    }
}

TEST_F(SearchFilesTest, OpenFilesAreSearchedAsTheEditorShowsThemAndReloadedAfterAReplacement)
{
    const QString a = file("a.htm", "old text\r\n");
    const QString b = file("b.css", "p { old: 1 }\r\n");
    ASSERT_TRUE(m_docs->OpenDocumentFile(a));
    TMDIForm *docA = m_docs->ActiveDocument();
    // Opened last and therefore active, which is why the scope of open files proposes "css" below.
    ASSERT_TRUE(m_docs->OpenDocumentFile(b));
    TMDIForm *docB = m_docs->ActiveDocument();
    showTab("tsSearch");
    // The active document's bare extension; only that type is searched.
    m_panel->rbSearchOpen->click();
    EXPECT_EQ(m_panel->hcSearchTypes->currentText(), "css");
    m_panel->hcSearchTypes->setEditText("htm,css");
    // An edit not yet saved is found: the search reads the editors.
    docA->TextBuffer->SetText("old text\r\nold too\r\n");
    m_panel->hcSearch->setEditText("old");
    run();
    // Two hits come from the editor of a.htm, whose file still has only one, and one from b.css.
    EXPECT_EQ(status(), "3 matches found in\n2 file(s)!");
    // Replacing saves the documents first, rewrites the files and reloads
    // the documents, which were unmodified after the save.
    m_panel->cbReplace->click();
    // Must follow the click on cbReplace, which ticks the confirmation. With it cleared no hit is
    // asked about, so no scripted answers are needed.
    m_panel->cbConfirm->setChecked(false);
    m_panel->hcReplace->setEditText("new");
    testutil::MessageRecorder rec({QMessageBox::Yes});
    run();
    // The second line existed only in the editor, so finding it here proves that the document was
    // saved before the replacement.
    EXPECT_EQ(testutil::readFile(a), "new text\r\nnew too\r\n");
    EXPECT_EQ(testutil::readFile(b), "p { new: 1 }\r\n");
    EXPECT_EQ(docA->TextBuffer->Text(), "new text\r\nnew too\r\n");
    EXPECT_EQ(docB->TextBuffer->Text(), "p { new: 1 }\r\n");
    EXPECT_FALSE(docA->TextBuffer->Modified());
}

TEST_F(SearchFilesTest, AMissingFolderIsReportedAndFindsNothing)
{
    // A file with a hit exists in the parent folder, so an empty result means that the search did
    // not fall back to it.
    file("a.htm", "foo");
    showTab("tsSearch");
    m_panel->rbSearchFolder->click();
    const QString gone = m_root + "gone/";
    m_panel->hcSearchDir->setEditText(gone);
    m_panel->hcSearch->setEditText("foo");
    testutil::MessageRecorder rec;
    run();
    ASSERT_EQ(rec.texts().size(), 1);
    EXPECT_EQ(rec.texts()[0], "Directory:\n" + gone + "\nnot found!");
    EXPECT_EQ(status(), "Found no matches");
    // A folder that could not be searched must not be offered again from the history.
    EXPECT_FALSE(m_panel->hcSearchDir->History().Items().contains(gone));
}

TEST_F(SearchFilesTest, HistoriesAndTheReplaceSwitchAreKeptInTheSettingsFile)
{
    file("a.htm", "foo");
    showTab("tsSearch");
    m_panel->hcSearch->setEditText("foo");
    m_panel->cbReplace->click();
    m_panel->cbConfirm->setChecked(false);
    m_panel->hcReplace->setEditText("bar");
    {
        // The block ends the recorder before the window is closed, so it covers only the question
        // before the run.
        testutil::MessageRecorder rec({QMessageBox::Yes});
        run();
    }
    // The settings are read only after the close. The defaults given below differ from the
    // expected values, so a missing key fails the test.
    m_main->close();
    const auto ini = TUnicodeIniFile::CreateForRead(iniName());
    EXPECT_EQ(ini->ReadString("FileFind", "History0", ""), "foo");
    EXPECT_EQ(ini->ReadString("FileReplace", "History0", ""), "bar");
    EXPECT_TRUE(ini->ReadBool("FileSearch", "FileReplace", false));
}

// ---------------------------------------------------------------- anchors

TEST_F(SearchFilesTest, AnchorsOfTheActivePageJumpAndExport)
{
    const QString page = file("page.htm",
                              "<html>\r\n<body>\r\n<a name=\"top\">Top</a>\r\n<p>x</p>\r\n"
                              "<A NAME=\"b\">Bee <i>b</i></a>\r\n<a href=\"#top\" name=\"no\">x</a>\r\n");
    file("sub/other.html", "<a name=\"deep\">Deep</a>\r\n");
    ASSERT_TRUE(m_docs->OpenDocumentFile(page));
    showTab("tsAnchors");
    TAnchorPanel *panel = m_main->Search()->AnchorPanel();
    panel->btnAnchorSearch->click();
    ASSERT_EQ(panel->tvAnchors->topLevelItemCount(), 1);
    QTreeWidgetItem *node = panel->tvAnchors->topLevelItem(0);
    EXPECT_EQ(node->text(0), "page.htm");
    ASSERT_EQ(node->childCount(), 2);
    EXPECT_EQ(node->child(0)->text(0), "|top| (3): Top");
    // Shown as name, line and text; the tags inside the anchor are removed, so "Bee <i>b</i>"
    // becomes "Bee b".
    EXPECT_EQ(node->child(1)->text(0), "|b| (5): Bee b");
    EXPECT_EQ(panel->lblAnchorStatus->text(), "2 anchor(s) found in 1 file(s)!");
    // Double click: the page with exactly the name selected.
    m_docs->NewDocument(ftText, false);
    panel->tvAnchors->setCurrentItem(node->child(0));
    emit panel->tvAnchors->itemDoubleClicked(node->child(0), 0);
    TMDIForm *doc = m_docs->ActiveDocument();
    EXPECT_EQ(QFileInfo(doc->TextName).fileName(), "page.htm");
    EXPECT_EQ(doc->TextBuffer->SelText(), "top");

    // The whole project, alphabetical; a page in a subfolder shows relative.
    panel->rbAnchorProject->click();
    panel->rbSortAlpha->click();
    panel->btnAnchorSearch->click();
    QStringList shown;
    for (int i = 0; i < panel->tvAnchors->topLevelItemCount(); ++i) {
        shown << panel->tvAnchors->topLevelItem(i)->text(0);
        for (int k = 0; k < panel->tvAnchors->topLevelItem(i)->childCount(); ++k)
            shown << panel->tvAnchors->topLevelItem(i)->child(k)->text(0);
    }
    // Sorting applies within each file: "b" now precedes "top" although it stands further down the
    // page.
    EXPECT_EQ(shown, (QStringList{"sub/other.html", "|deep| (1): Deep", "page.htm", "|b| (5): Bee b",
                                  "|top| (3): Top"}));
    panel->tvAnchors->setCurrentItem(panel->tvAnchors->topLevelItem(0)->child(0));
    panel->tvAnchorsDblClick();
    EXPECT_EQ(QFileInfo(m_docs->ActiveDocument()->TextName).fileName(), "other.html");
    EXPECT_EQ(m_docs->ActiveDocument()->TextBuffer->SelText(), "deep");

    // Export: ANSI, CR LF, one empty line between files.
    const QString target = m_tmp.filePath("anchors.txt");
    QString proposed;
    // Stands in for the file dialog and captures local variables by reference, so it has to be
    // cleared before the test ends.
    TAnchorPanel::SaveAsk = [&](const QString &, const QString &, const QString &name) {
        proposed = name;
        return target;
    };
    panel->btnAnchorExportClick();
    TAnchorPanel::SaveAsk = {};
    const QString name = m_main->Projects()->ActProject->ProjName;
    EXPECT_EQ(proposed, name + ".txt");
    const QByteArray head = ("Project: " + name).toLatin1();
    // The underline is as long as the heading: "Project: " gives nine signs, plus one for each
    // letter of the name. No empty line follows the last file.
    const QByteArray expected = head + "\r\n" + QByteArray(head.size(), '=') + "\r\nDirectory: "
                                + m_root.toLatin1() + "\r\n\r\nLocal anchors:\r\n--------------\r\n"
                                + "  File: sub/other.html\r\n    -> deep (1): Deep\r\n\r\n"
                                + "  File: page.htm\r\n    -> b (5): Bee b\r\n    -> top (3): Top\r\n";
    EXPECT_EQ(testutil::readFile(target), expected);
}

TEST_F(SearchFilesTest, AnchorExportWithoutAnchorsWritesNothing)
{
    file("a.htm", "<p>none</p>");
    showTab("tsAnchors");
    TAnchorPanel *panel = m_main->Search()->AnchorPanel();
    panel->rbAnchorProject->click();
    // Reaching this means a file name was asked for with nothing to export. ADD_FAILURE is used
    // because it doesn't return, and the function has to deliver a string.
    TAnchorPanel::SaveAsk = [](const QString &, const QString &, const QString &) {
        ADD_FAILURE() << "no file to ask for";
        return QString();
    };
    testutil::MessageRecorder rec;
    // No search was started before, so the export has to look for the anchors itself, and it
    // updates the status label as well.
    panel->btnAnchorExportClick();
    TAnchorPanel::SaveAsk = {};
    EXPECT_EQ(rec.texts(), QStringList{"Found no anchors"});
    EXPECT_EQ(panel->lblAnchorStatus->text(), "Found no anchors");
}
