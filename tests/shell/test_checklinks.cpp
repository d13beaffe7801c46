// The link check through the main window: the key and the menus, the
// results tab grouped by page, a double click landing on the reference,
// and the warning before publishing.
#include "app/shell/linkscontroller.h"
#include "app/shell/projectcontroller.h"
#include "document/ui/editorcontrol.h"
#include "mainwindowtest.h"
#include "search/ui/resulttree.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QCheckBox>
#include <QElapsedTimer>

namespace {

// Runs the link check on a small site with two known faults and compares the results tree, the
// status line and the questions asked. SetUp starts the window, finds the controller and its
// panel, and writes three pages: one without links, one with a missing target and one whose link
// differs from the file on disk only in letter case. The tests start a check by key, menu entry,
// button or ConfirmPublish, and read the findings through treeTexts. Checks started from the
// window run on after the call returns, so waitForRun has to come before the tree is read.
class CheckLinksTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(StartShown());
        // The root has to end with a separator, because paths are made by plain joining, as in
        // m_root + "about.html".
        m_root = m_main->Paths.HtmPath;
        ASSERT_FALSE(m_root.isEmpty());
        m_links = m_main->findChild<TLinksController *>();
        ASSERT_NE(m_links, nullptr);
        m_panel = m_links->Panel();
        ASSERT_NE(m_panel, nullptr);
        file("index.html", "<html><body>\n<p><a href=\"about.html\">ok</a>\n   <a href=\"Gone.html\">gone</a></p>\n");
        file("sub/page.html", "<img src=\"../Index.html\">\n");
        file("about.html", "<p>about</p>\n");
    }
    // Writes a page below the root, creating its folder first and replacing a page of the same
    // name. A failed write is reported with EXPECT, because the ASSERT macros cannot be used in a
    // function that returns a value.
    QString file(const QString &rel, const QByteArray &content)
    {
        const QString path = m_root + rel;
        QDir().mkpath(QFileInfo(path).path());
        EXPECT_TRUE(testutil::writeFile(path, content));
        return path;
    }
    void waitForRun()
    {
        m_panel->WaitForRun();
        // Keeps the event loop running until the panel reports the end of the run.
        QTRY_VERIFY(!m_panel->IsRunning());
    }
    // Flattens the tree into one list, with pages flush left and their findings indented by two
    // spaces. Sizes therefore count both: two pages with one finding each give 4.
    QStringList treeTexts() const
    {
        QStringList out;
        for (int i = 0; i < m_panel->tvLinks->topLevelItemCount(); ++i) {
            const QTreeWidgetItem *f = m_panel->tvLinks->topLevelItem(i);
            out << f->text(0);
            for (int k = 0; k < f->childCount(); ++k)
                out << "  " + f->child(k)->text(0);
        }
        return out;
    }

    QString m_root;
    // Found as a child of the main window, so it is gone once TearDown resets m_main.
    TLinksController *m_links = nullptr;
    TLinksPanel *m_panel = nullptr;
};

TEST_F(CheckLinksTest, KeyInADocumentChecksTheProjectAndDoubleClickSelectsTheReference)
{
    ASSERT_TRUE(m_docs->OpenDocumentFile(m_root + "about.html"));
    TMDIForm *doc = m_docs->ActiveDocument();
    ASSERT_NE(doc, nullptr);
    // The key goes to whichever widget has the focus, so the editor needs it first to show that
    // the shortcut works while typing.
    doc->TextBuffer->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F9, Qt::ShiftModifier);
    waitForRun();
    auto *side = m_main->findChild<QTabWidget *>("pcLeft");
    EXPECT_EQ(side->currentWidget()->objectName(), "tsLinks");
    EXPECT_EQ(side->tabText(side->indexOf(side->findChild<QWidget *>("tsSearch")) + 1), "Check links");
    // The open page, about.html, has no faults, yet faults of other pages are listed, so the key
    // checks the whole project. A finding reads line, reference, reason and file.
    EXPECT_EQ(treeTexts(), QStringList({"sub/page.html", "  1: |../Index.html| Other letter case on disk (index.html)",
                                        "index.html", "  3: |Gone.html| Target missing (Gone.html)"}));
    // about.html is checked without a finding and is not in the page count.
    EXPECT_TRUE(m_panel->lblStatus->text().startsWith("2 broken link(s) in 2 page(s)"))
        << m_panel->lblStatus->text().toStdString();

    QTreeWidgetItem *gone = m_panel->tvLinks->topLevelItem(1)->child(0);
    m_panel->tvLinks->setCurrentItem(gone);
    // The signal is emitted directly, which spares the test from finding the item's place on the
    // screen.
    emit m_panel->tvLinks->itemDoubleClicked(gone, 0);
    TMDIForm *page = m_docs->ActiveDocument();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(QFileInfo(page->TextName), QFileInfo(m_root + "index.html"));
    EXPECT_EQ(page->TextBuffer->SelText(), "Gone.html");
    // Column first, then line: three spaces and the nine characters up to the opening quote put
    // the reference at column 13.
    EXPECT_EQ(page->TextBuffer->BlockBegin(), (TBufferCoord{13, 3}));
}

TEST_F(CheckLinksTest, MenusOfferTheCheck)
{
    auto *project = m_main->findChild<QMenu *>("mnuProject");
    ASSERT_NE(project, nullptr);
    EXPECT_TRUE(project->actions().contains(m_main->Actions["ActionCheckLinks"]));
    EXPECT_NE(m_main->findChild<QAction *>("itmTreeCheckLinks"), nullptr);
    QAction *listItem = m_main->findChild<QAction *>("itmListCheckLinks");
    ASSERT_NE(listItem, nullptr);

    // The folder entry checks the folder's pages against the whole site.
    m_main->ShowFolder(m_root + "sub");
    // Only sub/page.html is checked, so Gone.html in the root page is not reported, but the link
    // out of the folder is still resolved against the site.
    m_main->findChild<QAction *>("itmTreeCheckLinks")->trigger();
    waitForRun();
    EXPECT_EQ(treeTexts(), QStringList({"sub/page.html", "  1: |../Index.html| Other letter case on disk (index.html)"}));
    // The button runs the same check again.
    QTest::mouseClick(m_panel->btnCheck, Qt::LeftButton);
    waitForRun();
    // One page and one finding; a check of the whole project would give 4.
    EXPECT_EQ(treeTexts().size(), 2);
}

TEST_F(CheckLinksTest, PublishWarnsOnlyWhenTheProjectAsks)
{
    TProjectInfo *p = m_main->Projects()->ActProject;
    ASSERT_NE(p, nullptr);
    {
        // If a question came up, No would make ConfirmPublish return false, so the true result and
        // the empty list both show that none was asked.
        testutil::MessageRecorder rec({QMessageBox::No});
        EXPECT_TRUE(m_links->ConfirmPublish());
        EXPECT_TRUE(rec.requests().empty());
    }
    p->CheckLinks = true;
    {
        testutil::MessageRecorder rec({QMessageBox::No});
        // No wait is needed here: the findings are complete when ConfirmPublish returns.
        EXPECT_FALSE(m_links->ConfirmPublish());
        ASSERT_EQ(rec.requests().size(), 1u);
        EXPECT_TRUE(rec.texts().value(0).contains("2 broken link(s) in 2 page(s)")) << rec.texts().value(0).toStdString();
        EXPECT_TRUE(rec.texts().value(0).contains("Publish anyway?"));
        EXPECT_EQ(treeTexts().size(), 4) << treeTexts().join("\n").toStdString(); // the findings are shown
    }
    {
        testutil::MessageRecorder rec({QMessageBox::Yes});
        EXPECT_TRUE(m_links->ConfirmPublish());
    }
    // With both faults gone the project still asks for the check, but there is nothing to warn
    // about.
    file("index.html", "<p>fixed</p>\n");
    file("sub/page.html", "<p>fixed</p>\n");
    {
        testutil::MessageRecorder rec({QMessageBox::No});
        EXPECT_TRUE(m_links->ConfirmPublish());
        EXPECT_TRUE(rec.requests().empty());
    }
}

TEST_F(CheckLinksTest, CancelStopsAWaitForAServerThatNeverAnswers)
{
    // A server that takes the connection and never answers holds the check
    // for its whole time-out unless Cancel cuts it short.
    QTcpServer silent;
    // Port 0 lets the system choose a free port, which is then written into the page's link.
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    // Keeps the accepted connections open and unanswered until the end of the test.
    QList<QTcpSocket *> held;
    QObject::connect(&silent, &QTcpServer::newConnection, [&] {
        while (QTcpSocket *s = silent.nextPendingConnection())
            held << s;
    });
    file("index.html", QStringLiteral("<a href=\"http://127.0.0.1:%1/slow.html\">slow</a>\n").arg(silent.serverPort()).toUtf8());
    m_panel->cbExternal->setChecked(true);
    ASSERT_TRUE(m_docs->OpenDocumentFile(m_root + "index.html"));
    m_docs->ActiveDocument()->TextBuffer->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F9, Qt::ShiftModifier);
    // Cancel must come while the check waits for the reply, so the test goes on only after the
    // connection has arrived.
    QTRY_VERIFY_WITH_TIMEOUT(!held.isEmpty(), 5000);
    EXPECT_TRUE(m_panel->btnCancel->isEnabled());
    EXPECT_FALSE(m_panel->btnCheck->isEnabled());

    QElapsedTimer t;
    t.start();
    QTest::mouseClick(m_panel->btnCancel, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!m_panel->IsRunning(), 5000);
    // The limit lies well below the time-out, so a run that merely waited for it would fail here.
    EXPECT_LT(t.elapsed(), 5000); // the time-out is ten seconds
    EXPECT_EQ(m_panel->lblStatus->text(), "Link check was cancelled!");
    EXPECT_TRUE(m_panel->btnCheck->isEnabled());
    EXPECT_FALSE(m_panel->btnCancel->isEnabled());
    // A cancelled run shows no findings, not even those of pages that need no server.
    EXPECT_EQ(m_panel->tvLinks->topLevelItemCount(), 0);

    // The next run is whole again: without the server's link the site is clean
    // but for the known broken reference.
    file("index.html", "<p>no links</p>\n");
    QTest::mouseClick(m_panel->btnCheck, Qt::LeftButton);
    waitForRun();
    EXPECT_EQ(treeTexts(), QStringList({"sub/page.html", "  1: |../Index.html| Other letter case on disk (index.html)"}));
    qDeleteAll(held);
}

} // namespace
