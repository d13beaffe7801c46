// Closing every document at once (quit, closing the window, "&Close all",
// switching, closing, loading and creating a project) answered "Yes" while
// a document cannot be saved: the closing stops, the program and the
// project stay, and the document keeps its edits and its safety copy.
#include "app/shell/documentmanager.h"
#include "app/shell/hauptform.h"
#include "app/shell/projectcontroller.h"
#include "common/testutil.h"
#include "document/ui/editorcontrol.h"
#include "mainwindowtest.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Tries to close all documents in several ways while one of them cannot be saved, and checks that
// nothing is lost or half closed. Roads lists the ways together with the answers that lead up to
// the save, and the first test runs each of them on a file on a full disk and on a new text
// without a name. The second test refuses the write with a read-only folder, then quits without
// saving. The name and file questions are answered by functions set on the classes themselves, so
// TearDown replaces them before the window is closed.
class ClosingTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(StartShown());
    }
    void TearDown() override
    {
        TDocumentManager::SetSaveNameAsk({});
        // Saving accepts the offered name and opening returns an empty one, which counts as
        // cancelled, so no later test meets the answers set here.
        TProjectController::SetFileAsk(
            [](bool save, const QString &, const QString &start, const QString &) { return save ? start : QString(); });
        MainWindowTest::TearDown();
    }
    TProjectController *projects() const { return m_main->Projects(); }
};

// One way to close everything, run on the window it is given, so the list holds no pointer to the
// window of a finished test.
struct TRoad {
    const char *name;
    std::function<void(THauptForm &)> run;
    std::vector<int> answers; // the questions before the save
};

// Built once and shared. Closing a project needs two Yes answers, one more than the other roads,
// because another question comes before the save.
const std::vector<TRoad> &Roads()
{
    static const std::vector<TRoad> roads = {
        {"quit", [](THauptForm &m) { m.Actions["ActionExit"]->trigger(); }, {QMessageBox::Yes}},
        {"window closed", [](THauptForm &m) { m.close(); }, {QMessageBox::Yes}},
        {"close all", [](THauptForm &m) { m.Actions["ActionCloseall"]->trigger(); }, {QMessageBox::Yes}},
        {"project switched",
         [](THauptForm &m) {
             auto *box = m.findChild<QComboBox *>("cbProjects");
             // Picks any project but the current one: from 0 it goes to 1, from any other index to
             // 0.
             const int other = m.ProjectIndex == 0 ? 1 : 0;
             box->setCurrentIndex(other);
             // Setting the index from code does not send activated, which Qt keeps for choices
             // made by the user, so it is sent by hand.
             emit box->activated(other);
         },
         {QMessageBox::Yes}},
        {"project closed", [](THauptForm &m) { m.Projects()->ActionProjectCloseExecute(); },
         {QMessageBox::Yes, QMessageBox::Yes}},
        {"project loaded", [](THauptForm &m) { m.Projects()->ActionProjectLoadExecute(); }, {QMessageBox::Yes}},
        {"new project", [](THauptForm &m) { m.Projects()->ActionProjectNewExecute(); }, {QMessageBox::Yes}},
    };
    return roads;
}

} // namespace

// Each road tried on a document that cannot be written and on a new text
// whose name question is cancelled.
TEST_F(ClosingTest, FailedOrCancelledSaveStopsEveryRoadAndKeepsTheDocument)
{
    // Switching needs a second project to go to.
    ASSERT_GE(projects()->Count(), 2);
    // Loading a project offers the first project's file.
    const QString otherProject = projects()->Project(0)->ProjFileName;
    // Opening gets the first project's file, and saving accepts the name offered.
    TProjectController::SetFileAsk([otherProject](bool save, const QString &, const QString &start, const QString &) {
        return save ? start : otherProject;
    });
    TDocumentManager::SetSaveNameAsk([](TMDIForm *, const QString &, const QString &, const QString &) {
        return QString(); // the name question is cancelled
    });

    testutil::RestrictedFolder full(m_tmp.filePath("full"));
    const QString onDisk = full.path() + "/page.html";
    ASSERT_TRUE(testutil::writeFile(onDisk, "<p>old</p>"));
    ASSERT_TRUE(m_docs->OpenDocumentFile(onDisk));
    TMDIForm *stuck = m_docs->ActiveDocument();
    stuck->TextBuffer->SetText("<p>edited</p>");
    // The safety copy has to be written before fill uses up the space, like the file itself.
    m_docs->AutoSave();
    const QString stuckCopy = onDisk + ".tsv";
    ASSERT_TRUE(QFile::exists(stuckCopy));
    // False where the folder cannot be filled; the loop then leaves out the stuck document.
    const bool diskFull = full.fill();

    TMDIForm *fresh = m_docs->Window(0);
    // The window at index 0 must be a new text that was never saved, so that saving it has to ask
    // for a name.
    ASSERT_EQ(fresh->Status, tsNew);
    fresh->TextBuffer->SetText("<p>draft</p>");
    m_docs->AutoSave();
    // The copy lies in the document's folder, under its name without the first character.
    const QString freshCopy = fresh->TextPath + fresh->TextName.mid(1) + ".tsv";
    ASSERT_TRUE(QFile::exists(freshCopy));

    // Kept to show after each road that neither the project nor its place in the list has changed.
    TProjectInfo *const project = projects()->ActProject;
    const int projectIndex = m_main->ProjectIndex;
    for (const TRoad &road : Roads()) {
        SCOPED_TRACE(road.name);
        for (TMDIForm *w : {diskFull ? stuck : nullptr, fresh}) {
            if (!w)
                continue;
            // Only this document is changed and it is the one in front.
            m_docs->ActivateDocument(w->WinIndex);
            (w == stuck ? fresh : stuck)->TextBuffer->SetModified(false);
            // The flag is set anew on every pass, because the pass for the other document cleared
            // it. With exactly one changed document, the scripted answers fit the questions that
            // come.
            w->TextBuffer->SetModified(true);
            // The listed answers are used first; any later message, such as the failed save, gets
            // Ok.
            testutil::MessageRecorder rec(road.answers, QMessageBox::Ok);
            road.run(*m_main);
            // This has to be an ASSERT: if the window were gone, the checks below would use a dead
            // pointer.
            ASSERT_TRUE(m_docs->Windows().contains(w))
                << (w == stuck ? "full disk: " : "cancelled name: ") << rec.texts().join("|").toStdString();
            EXPECT_TRUE(w->TextBuffer->Modified());
            EXPECT_EQ(m_docs->ActiveDocument(), w);
            EXPECT_TRUE(m_main->isVisible());
            // Settings are written when the program really ends, as the next test shows, so a
            // stopped quit must leave this false.
            EXPECT_FALSE(m_main->SettingsWritten());
            EXPECT_EQ(projects()->ActProject, project);
            EXPECT_EQ(m_main->ProjectIndex, projectIndex);
            // The unchanged document stays open too, so a failed save leaves no partly closed set
            // behind.
            EXPECT_EQ(m_docs->Count(), 2);
            if (w == stuck) {
                EXPECT_TRUE(rec.texts().last().contains("Saving of " + onDisk + " canceled!")) << rec.texts().join("|").toStdString();
                EXPECT_EQ(stuck->TextBuffer->Text(), "<p>edited</p>");
            } else {
                EXPECT_EQ(fresh->TextBuffer->Text(), "<p>draft</p>");
            }
        }
    }
    // The failed saves have not cut short or emptied the file on disk.
    EXPECT_EQ(testutil::readFile(onDisk), "<p>old</p>");
    EXPECT_TRUE(QFile::exists(stuckCopy));
    EXPECT_TRUE(QFile::exists(freshCopy));
    // Skipping comes last, so the cancelled name question has been tested by now in any case.
    if (!diskFull)
        GTEST_SKIP() << "no small file system to fill here; only the cancelled name question was tried";
}

// A read-only file written on "&Quit": the program stays open; answering
// "No" afterwards ends it without writing the file.
TEST_F(ClosingTest, ReadOnlyFileKeepsTheProgramOpenUntilNoIsAnswered)
{
    testutil::RestrictedFolder ro(m_tmp.filePath("ro"));
    const QString name = ro.path() + "/page.html";
    ASSERT_TRUE(testutil::writeFile(name, "<p>old</p>"));
    ASSERT_TRUE(m_docs->OpenDocumentFile(name));
    TMDIForm *w = m_docs->ActiveDocument();
    // The folder is locked only after the page has been written and opened. Where the lock has no
    // effect, the save would succeed and the test could show nothing.
    if (!ro.makeReadOnly())
        GTEST_SKIP() << "writes cannot be refused here";
    w->TextBuffer->SetText("<p>edited</p>");
    {
        // Yes answers the question about saving, and the message about the failed save gets Ok,
        // which makes exactly two texts.
        testutil::MessageRecorder rec({QMessageBox::Yes}, QMessageBox::Ok);
        m_main->Actions["ActionExit"]->trigger();
        ASSERT_EQ(rec.texts().size(), 2);
        EXPECT_EQ(rec.texts()[0], "Save changed files?");
        EXPECT_TRUE(rec.texts()[1].contains("Saving of " + name + " canceled!"));
    }
    ASSERT_TRUE(m_docs->Windows().contains(w));
    EXPECT_TRUE(w->TextBuffer->Modified());
    EXPECT_TRUE(m_main->isVisible());
    {
        testutil::MessageRecorder rec({QMessageBox::No});
        m_main->Actions["ActionExit"]->trigger();
    }
    // After No the window is hidden but not yet destroyed, as m_main holds it until TearDown, so
    // it can still be asked about its settings.
    EXPECT_FALSE(m_main->isVisible());
    EXPECT_TRUE(m_main->SettingsWritten());
    // Neither the refused save nor the quit without saving has touched the file.
    EXPECT_EQ(testutil::readFile(name), "<p>old</p>");
}
