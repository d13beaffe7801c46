// Projects in the main window as a user meets them: the first start, the
// choice between projects, files from the command line, the project
// commands and the documents a project brings back.
#include "app/core/translation.h"
#include "app/core/unicodeinifile.h"
#include "app/shell/documentmanager.h"
#include "app/shell/hauptform.h"
#include "app/shell/projectcontroller.h"
#include "app/ui/edithistlistdialog.h"
#include "common/testutil.h"
#include "mainwindowtest.h"
#include "document/ui/editorcontrol.h"
#include "project/ui/projectdialog.h"
#include "project/ui/selectprojectdialog.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTabBar>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Every main window of this test program meets a first start or a choice of
// projects; unless a test asks otherwise, the project questions are
// answered as a user who accepts what is offered would answer them.
void InstallDefaultAnswers()
{
    // These hooks are static, so an answer stays in force for later windows and tests until
    // another replaces it. A true result stands for an accepted dialog, and the dialog's own
    // preset values are then used as they are.
    TProjectDialog::SetHook([](TProjectDialog &) { return true; });
    TSelectProjectDialog::SetHook([](TSelectProjectDialog &) { return TSelectProjectDialog::mrOpen; });
    // False counts as cancelled, so by default the command for the project order leaves the list
    // as it was.
    TEditHistListDialog::SetHook([](TEditHistListDialog &) { return false; });
    // Saving accepts the proposed path; opening gets an empty string, which means that no file was
    // chosen.
    TProjectController::SetFileAsk(
        [](bool save, const QString &, const QString &start, const QString &) { return save ? start : QString(); });
}

// googletest runs this SetUp before the first test of the whole program, so tests of other
// fixtures get these answers too without calling anything themselves.
class DefaultProjectAnswers : public ::testing::Environment {
public:
    void SetUp() override { InstallDefaultAnswers(); }
};
// The registration has to happen during static initialization, before the tests are run. The
// variable exists only for that side effect, and googletest owns the environment object, so it
// must not be deleted here.
[[maybe_unused]] const auto *const gDefaultAnswers =
    ::testing::AddGlobalTestEnvironment(new DefaultProjectAnswers);

// Gives the UTF-16 code units as hex in the byte order of this machine, two bytes per unit: "s3"
// becomes 73003300 on a little-endian one. That is what lets the result be compared with the hex
// of a UTF-16 LE file.
QString utf16(const QString &s)
{
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(s.utf16()), s.size() * 2).toHex());
}

// The usual path of a test is to write project files, list them in the settings, call start(), act
// on the window, then call quit() and read the files back. File questions do not open a dialog
// here: they are logged in m_fileQuestions and answered from m_fileAnswers.
class ProjectsTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        // Set after the base SetUp to take the place of the program-wide answer. With no answer
        // queued it behaves like that default; otherwise each question uses up the first queued
        // one.
        TProjectController::SetFileAsk([this](bool save, const QString &title, const QString &start, const QString &) {
            m_fileQuestions << QString(save ? "save|" : "open|") + title + "|" + start;
            if (m_fileAnswers.isEmpty())
                return save ? start : QString();
            return m_fileAnswers.takeFirst();
        });
    }
    void TearDown() override
    {
        // The hooks set by this fixture and its tests capture the fixture or locals of the test
        // body by reference. Putting the defaults back keeps the next test from calling into
        // objects that are gone.
        MainWindowTest::TearDown();
        InstallDefaultAnswers();
    }

    QString projFiles() const { return m_sites + "/Tessel-Projects"; }

    // A project file written as the program writes it, listed in the
    // settings file in the given order.
    QString makeProject(const QString &file, const QString &name, const QString &folder)
    {
        QDir().mkpath(folder);
        QDir().mkpath(QFileInfo(file).absolutePath());
        TProjectInfo p(file);
        p.ProjName = name;
        // The stored folder ends in a slash, and tests compare Paths.HtmPath with that same form.
        p.ProjPath = folder + "/";
        p.Changed = true;
        EXPECT_TRUE(WriteProjectFile(p));
        return file;
    }
    // Writes zero-padded keys, so two files become Name00 and Name01. The active value is a
    // zero-based index into the same list, not a key or a file name.
    void listProjects(const QStringList &files, int active)
    {
        writeConfig([&](TUnicodeIniFile &ini) {
            ini.WriteInteger("Projects", "Count", int(files.size()));
            ini.WriteInteger("Projects", "Active", active);
            for (int i = 0; i < files.size(); ++i)
                ini.WriteString("Projects", QStringLiteral("Name%1").arg(i, 2, 10, QLatin1Char('0')), files[i]);
        });
    }

    // False means that the user gave up the start; m_main is set even then. The new window is
    // built before the assignment destroys an old one, so reset m_main or call quit() first if two
    // windows must not exist at the same time.
    bool start(const QStringList &args = {"tessel"})
    {
        m_main = std::make_unique<THauptForm>(args);
        return m_main->Init();
    }
    // Shutdown as the user closes the window: documents are recorded, the
    // settings and the changed project files written.
    void quit()
    {
        m_main->ShowRestored();
        {
            // Answers No to whatever is asked while closing, so modified texts neither stop the
            // close nor get saved.
            testutil::MessageRecorder rec({}, QMessageBox::No);
            m_main->close();
        }
        // Destroying the window makes the next start() depend on what is on disk alone.
        m_main.reset();
    }
    TProjectController *projects() const { return m_main->Projects(); }
    TDocumentManager *docs() const { return m_main->Documents(); }
    QStringList tabTexts() const
    {
        QStringList out;
        for (int i = 0; i < m_main->TabStrip()->count(); ++i)
            out << m_main->TabStrip()->tabText(i);
        return out;
    }
    // Entries in the order of the box, which the tests expect to match the project indexes. Call
    // it only while a started window exists.
    QStringList boxTexts() const
    {
        auto *box = m_main->findChild<QComboBox *>("cbProjects");
        QStringList out;
        for (int i = 0; i < box->count(); ++i)
            out << box->itemText(i);
        return out;
    }
    QComboBox *box() const { return m_main->findChild<QComboBox *>("cbProjects"); }
    QString file(const QString &path, const QByteArray &content = "x\ny\nz\nw\n")
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        EXPECT_TRUE(testutil::writeFile(path, content));
        return path;
    }

    // Questions are kept as "save|title|start path" or "open|title|start path". An empty string
    // among the answers cancels that question, which is not the same as an empty list: for a save
    // question the empty list accepts the proposed path.
    QStringList m_fileQuestions, m_fileAnswers;
};

} // namespace

TEST_F(ProjectsTest, FirstStartCreatesTheDefaultProjectAndOffersANewOne)
{
    // Cancelling the offered project ends the program without writing.
    QStringList titles;
    // The titles are collected to show that the dialog came up exactly once.
    TProjectDialog::SetHook([&](TProjectDialog &d) {
        titles << d.windowTitle();
        return false;
    });
    EXPECT_FALSE(start());
    // The window is destroyed before the settings file is looked for, so a write from its
    // destructor would be caught as well.
    m_main.reset();
    EXPECT_EQ(titles, QStringList{"New project"});
    EXPECT_FALSE(QFile::exists(iniName()));

    // The same folders are used for a second start, which must still count as a first one because
    // the declined start left no settings behind.
    TProjectDialog::SetHook([&](TProjectDialog &d) {
        d.edName->setText("Site");
        d.edPath->setText(m_sites + "/site");
        d.SetTransferIndex(2);
        d.edtFtpPwd->setText("s3cret-Pw");
        return true;
    });
    ASSERT_TRUE(start());
    TProjectController *p = projects();
    // Index 0 is the default project made by the program, index 1 the one entered in the dialog.
    ASSERT_EQ(p->Count(), 2);
    EXPECT_EQ(boxTexts(), (QStringList{"default", "Site"}));
    EXPECT_EQ(p->Project(0)->ProjFileName, projFiles() + "/Default.prj");
    EXPECT_EQ(p->Project(0)->ProjPath, m_sites + "/default/");
    EXPECT_TRUE(QFileInfo(m_sites + "/default").isDir());
    // Only the new project asks for a file name. No answer is queued, so the proposed
    // Projekt02.prj is taken, and the rest of the test relies on that path.
    EXPECT_EQ(m_fileQuestions, QStringList{"save|Save project to file|" + projFiles() + "/Projekt02.prj"});
    const QString prj = projFiles() + "/Projekt02.prj";
    EXPECT_EQ(m_main->ProjectIndex, 1);
    EXPECT_EQ(p->ActProject, p->Project(1));
    EXPECT_EQ(box()->toolTip(), prj);
    // The folder was typed without a slash at its end and comes back with one.
    EXPECT_EQ(m_main->Paths.HtmPath, m_sites + "/site/");
    EXPECT_TRUE(QFileInfo(m_sites + "/site").isDir());
    EXPECT_EQ(tabTexts(), QStringList{"*New1"});

    // The new project is written at once: UTF-16 LE with its mark, and the
    // password only in its encrypted form.
    const QByteArray bytes = testutil::readFile(prj);
    ASSERT_GE(bytes.size(), 2);
    EXPECT_EQ(bytes.left(2), QByteArray("\xff\xfe", 2));
    // The whole file is searched as hex for the UTF-16 form of the password. A match that began in
    // the middle of a byte could only make the test fail, not hide a readable password.
    EXPECT_FALSE(bytes.toHex().contains(utf16("s3cret-Pw").toLatin1()));
    TProjectInfo back(prj);
    // Reading through the program's own reader shows that the stored form can be turned back into
    // the password that was entered.
    ReadProjectFile(0, back, 0);
    EXPECT_EQ(back.ProjName, "Site");
    EXPECT_EQ(back.Password, "s3cret-Pw");
    EXPECT_FALSE(back.Password.isEmpty());

    // The default project is written with the settings.
    EXPECT_FALSE(QFile::exists(projFiles() + "/Default.prj"));
    quit();
    EXPECT_TRUE(QFile::exists(projFiles() + "/Default.prj"));
    auto ini = TUnicodeIniFile::CreateForRead(iniName());
    // The fallback values 0, -1 and "" differ from the expected ones, so a missing key fails the
    // test just as a wrong value does.
    EXPECT_EQ(ini->ReadInteger("Projects", "Count", 0), 2);
    EXPECT_EQ(ini->ReadInteger("Projects", "Active", -1), 1);
    EXPECT_EQ(ini->ReadString("Projects", "Name01", ""), prj);
}

TEST_F(ProjectsTest, DefaultProjectNameIsTranslatedItsFolderIsNot)
{
    TProjectDialog::SetHook([&](TProjectDialog &d) {
        d.edName->setText("Site");
        d.edPath->setText(m_sites + "/site");
        return true;
    });
    // The language is switched before the window is built, because the default project gets its
    // name during the start.
    SetupTranslation({"-lang:de"});
    const bool started = start({"tessel", "-lang:de"});
    // English comes back before the result is asserted. A failing ASSERT leaves the test at once
    // and would otherwise pass German on to the tests that follow.
    SetupTranslation({"-lang:en"});
    ASSERT_TRUE(started);
    ASSERT_GE(projects()->Count(), 1);
    EXPECT_EQ(projects()->Project(0)->ProjName, "Standard");
    EXPECT_EQ(projects()->Project(0)->ProjPath, m_sites + "/default/");
}

TEST_F(ProjectsTest, ClosedProjectReopensItsDocumentsInReverseTabOrderWithTheirCarets)
{
    TProjectDialog::SetHook([&](TProjectDialog &d) {
        d.edName->setText("Site");
        d.edPath->setText(m_sites + "/site");
        return true;
    });
    ASSERT_TRUE(start());
    const QString prj = projFiles() + "/Projekt02.prj";
    const QString a = file(m_sites + "/site/a.html"), b = file(m_sites + "/site/css/b.css"),
                  c = file(m_sites + "/site/c.txt");
    // Not below the project folder, so its entry must keep the full path while the other three are
    // shortened.
    const QString outside = file(m_tmp.filePath("elsewhere/o.txt"));
    for (const QString &f : {a, b, c, outside})
        ASSERT_TRUE(docs()->OpenDocumentFile(f));
    ASSERT_EQ(tabTexts(), (QStringList{"*New1", "a.html", "b.css", "c.txt", "o.txt"}));
    // GotoPos takes the line first, then the column, while TBufferCoord and the stored entries
    // have the column first. GotoPos(3, 2) on a.html therefore appears below as "a.html|2,3" and
    // as the caret {2, 3}.
    docs()->Window(1)->GotoPos(3, 2);
    docs()->Window(2)->GotoPos(4, 1);
    docs()->Window(3)->GotoPos(2, 2);
    // Tab 2 is b.css, which becomes the project's Active entry and must be in front again after
    // loading.
    docs()->ActivateDocument(2);

    {
        testutil::MessageRecorder rec({QMessageBox::Yes});
        projects()->ActionProjectCloseExecute();
        // Only the question about closing is expected: the untouched new text and the unmodified
        // files bring no question about saving.
        EXPECT_EQ(rec.texts(), QStringList{"Close current project?"});
    }
    EXPECT_EQ(boxTexts(), QStringList{"default"});
    EXPECT_EQ(projects()->ActProject, projects()->Project(0));
    EXPECT_EQ(tabTexts(), QStringList{"*New1"});

    // Stored in reverse tab order, relative to the project folder when below
    // it; the unsaved new text has no file and is left out.
    auto ini = TUnicodeIniFile::CreateForRead(prj);
    // Five tabs were open, and the new text drops out. Name00 is then tab 4 (o.txt), whose caret
    // was not moved and stays at 1,1, and Name03 is tab 1 (a.html).
    EXPECT_EQ(ini->ReadInteger("Project", "Count", 0), 4);
    EXPECT_EQ(ini->ReadString("Project", "Name00", ""), outside + "|1,1,0,0");
    EXPECT_EQ(ini->ReadString("Project", "Name01", ""), "c.txt|2,2,0,0");
    EXPECT_EQ(ini->ReadString("Project", "Name02", ""), "css/b.css|1,4,0,0");
    EXPECT_EQ(ini->ReadString("Project", "Name03", ""), "a.html|2,3,0,0");
    EXPECT_EQ(ini->ReadString("Project", "Active", ""), "css/b.css");

    m_fileAnswers = {prj};
    projects()->ActionProjectLoadExecute();
    EXPECT_EQ(m_fileQuestions.last(), "open|Open project file|" + projFiles());
    EXPECT_EQ(boxTexts(), (QStringList{"default", "Site"}));
    EXPECT_EQ(m_main->ProjectIndex, 1);
    // The stored list is opened from its first entry to its last, so the tabs now stand in the
    // opposite order to the one before closing.
    EXPECT_EQ(tabTexts(), (QStringList{"o.txt", "c.txt", "b.css", "a.html"}));
    // Ends the test here if tabs are missing, because the loop below asks for windows up to index
    // 3.
    ASSERT_EQ(docs()->Count(), 4);
    const struct {
        int tab;
        TBufferCoord caret;
    } carets[] = {{0, {1, 1}}, {1, {2, 2}}, {2, {1, 4}}, {3, {2, 3}}};
    for (const auto &c : carets)
        EXPECT_EQ(docs()->Window(c.tab)->TextBuffer->CaretXY(), c.caret) << c.tab;
    EXPECT_EQ(docs()->ActiveDocument()->TextName, b);
    EXPECT_EQ(m_main->IdList.IndexOf(docs()->ActiveDocument()->DocId), 0);
}

TEST_F(ProjectsTest, MissingDocumentsDropOutAndAnUnchangedProjectIsNotRewritten)
{
    const QString site = m_sites + "/site";
    const QString prj = projFiles() + "/site.prj";
    file(site + "/a.html");
    {
        // Built by hand because makeProject() cannot fill the document list. Only a.html exists on
        // disk; gone.html is the entry that has to drop out.
        TProjectInfo p(prj);
        p.ProjName = "Site";
        p.ProjPath = site + "/";
        p.FileList.push_back({"gone.html", TTextFileInfo(1, 1, 0, 0)});
        p.FileList.push_back({"a.html", TTextFileInfo(2, 3, 0, 0)});
        p.ActiveFile = "a.html";
        p.Changed = true;
        QDir().mkpath(projFiles());
        ASSERT_TRUE(WriteProjectFile(p));
    }
    const QString other = makeProject(projFiles() + "/other.prj", "Other", m_sites + "/other");
    // The project under test is second and active. With two projects listed the selection dialog
    // comes up, and the default answer opens the entry already selected in it, index 1.
    listProjects({other, prj}, 1);

    // First run: the missing file leaves the list, so the file is rewritten.
    ASSERT_TRUE(start());
    EXPECT_EQ(tabTexts(), QStringList{"a.html"});
    EXPECT_EQ(docs()->ActiveDocument()->TextBuffer->CaretXY(), (TBufferCoord{2, 3}));
    quit();
    {
        auto ini = TUnicodeIniFile::CreateForRead(prj);
        EXPECT_EQ(ini->ReadInteger("Project", "Count", 0), 1);
        EXPECT_EQ(ini->ReadString("Project", "Name00", ""), "a.html|2,3,0,0");
    }

    // Second run: the same document comes back and nothing differs from the
    // file, so neither the active project nor the other one is written.
    const QDateTime old = QDateTime::currentDateTime().addDays(-30);
    // Both files are dated back 30 days. A rewrite with the same bytes would go unnoticed in the
    // contents but would give the file a new time.
    for (const QString &f : {prj, other}) {
        QFile h(f);
        ASSERT_TRUE(h.open(QIODevice::ReadWrite));
        ASSERT_TRUE(h.setFileTime(old, QFileDevice::FileModificationTime));
    }
    // Taken after the first run, so the second run is compared with the already shortened list.
    const QByteArray bytes = testutil::readFile(prj), otherBytes = testutil::readFile(other);
    ASSERT_TRUE(start());
    EXPECT_EQ(tabTexts(), QStringList{"a.html"});
    quit();
    EXPECT_EQ(testutil::readFile(prj), bytes);
    EXPECT_EQ(testutil::readFile(other), otherBytes);
    // Compared in whole seconds, since a file system may keep times less finely than QDateTime
    // does.
    EXPECT_EQ(QFileInfo(prj).lastModified().toSecsSinceEpoch(), old.toSecsSinceEpoch());
    EXPECT_EQ(QFileInfo(other).lastModified().toSecsSinceEpoch(), old.toSecsSinceEpoch());

    // Moving the caret is a change worth keeping.
    ASSERT_TRUE(start());
    docs()->ActiveDocument()->GotoPos(4, 1);
    quit();
    auto ini = TUnicodeIniFile::CreateForRead(prj);
    EXPECT_EQ(ini->ReadString("Project", "Name00", ""), "a.html|1,4,0,0");
}

TEST_F(ProjectsTest, TwoProjectsShowTheSelectionDialog)
{
    const QString one = makeProject(projFiles() + "/one.prj", "beta", m_sites + "/one");
    // "Alpha" sorts before "beta" but is listed second. The expected indexes below follow the
    // order of the settings file, not that of the names.
    const QString two = makeProject(projFiles() + "/two.prj", "Alpha", m_sites + "/two");
    listProjects({one, two}, 1);
    struct Seen {
        QString title;
        int selected;
    };
    std::vector<Seen> seen;
    // One answer per appearance of the dialog, picked by how many have been seen. A fourth
    // appearance would make at() throw instead of reading past the end.
    std::vector<int> answers{TSelectProjectDialog::mrNew, TSelectProjectDialog::mrOther, TSelectProjectDialog::mrOpen};
    TProjectDialog::SetHook([](TProjectDialog &) { return false; }); // "New" cancelled
    m_fileAnswers = {QString()};                                     // "Other" cancelled
    TSelectProjectDialog::SetHook([&](TSelectProjectDialog &d) {
        // Title and selection are noted before SelectIndex(0) changes them, so the first record
        // shows what the start itself had selected.
        seen.push_back({d.windowTitle(), d.SelectedIndex()});
        const int answer = answers.at(seen.size() - 1);
        if (answer == TSelectProjectDialog::mrOpen)
            d.SelectIndex(0);
        return answer;
    });
    ASSERT_TRUE(start());
    // A cancelled "New" or "Other" brings the dialog back.
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].title, m_main->windowTitle());
    EXPECT_EQ(seen[0].selected, 1);
    // The last answer moved the selection from 1 to 0, so the project chosen in the dialog wins
    // over the active one in the settings.
    EXPECT_EQ(m_main->ProjectIndex, 0);
    EXPECT_EQ(m_main->Paths.HtmPath, m_sites + "/one/");
    EXPECT_EQ(box()->currentIndex(), 0);
    EXPECT_EQ(box()->toolTip(), one);
    m_main.reset();

    // Cancel gives up the start.
    TSelectProjectDialog::SetHook([](TSelectProjectDialog &) { return TSelectProjectDialog::mrCancel; });
    EXPECT_FALSE(start());
}

TEST_F(ProjectsTest, TheOnlyListedProjectOpensWhenTheOfferedNewOneIsDeclined)
{
    // With one project kept from an earlier run, a new one is offered;
    // declining it opens the kept project instead of ending the program.
    const QString only = makeProject(projFiles() + "/only.prj", "only", m_sites + "/only");
    file(m_sites + "/only/index.html");
    // A single project brings no selection dialog to answer; the offer of a new project is the
    // only question that the hook below has to catch.
    listProjects({only}, 0);
    QStringList offered;
    TProjectDialog::SetHook([&](TProjectDialog &d) {
        offered << d.windowTitle();
        return false;
    });
    ASSERT_TRUE(start());
    EXPECT_EQ(offered, QStringList{"New project"});
    EXPECT_EQ(projects()->ActProject, projects()->Project(0));
    EXPECT_EQ(m_main->Paths.HtmPath, m_sites + "/only/");
    // No default project is added beside the kept one.
    EXPECT_EQ(boxTexts(), QStringList{"only"});
}

TEST_F(ProjectsTest, SwitchingProjectsInTheBoxShowsTheNewProjectsDocuments)
{
    const QString one = makeProject(projFiles() + "/one.prj", "one", m_sites + "/one");
    const QString two = makeProject(projFiles() + "/two.prj", "two", m_sites + "/two");
    listProjects({one, two}, 0);
    ASSERT_TRUE(start());
    // A child widget reports itself visible only while its window is shown, so the checks after
    // the switch would mean nothing without this.
    m_main->ShowRestored();
    ASSERT_TRUE(m_main->DocumentArea()->isVisible());
    {
        testutil::MessageRecorder rec({}, QMessageBox::No);
        projects()->SwitchProject(1);
    }
    EXPECT_EQ(projects()->ActProject, projects()->Project(1));
    EXPECT_TRUE(m_main->isVisible());
    EXPECT_TRUE(m_main->DocumentArea()->isVisible());
    // The second project has no stored documents, so it starts with a new page.
    EXPECT_EQ(tabTexts(), QStringList{"*New1"});
}

TEST_F(ProjectsTest, CommandLineFilesOpenInTheProjectWhoseFolderHoldsTheFirstExistingOne)
{
    const QString site = makeProject(projFiles() + "/site.prj", "site", m_sites + "/web/site");
    // The path of this folder begins with the whole path of the first project's folder. A plain
    // comparison of leading text would place files from site2 in site.
    const QString site2 = makeProject(projFiles() + "/site2.prj", "site2", m_sites + "/web/site2");
    const QString upper = makeProject(projFiles() + "/upper.prj", "Upper", m_sites + "/web/Case");
    // Its file is Default.prj but its project name is "fallback", so the cases that expect index 3
    // also show that it is not looked up by its name.
    const QString def = makeProject(projFiles() + "/Default.prj", "fallback", m_sites + "/default");
    listProjects({site, site2, upper, def}, 0);
    // Counts the selection dialogs: four projects are listed, yet a file on the command line must
    // settle the choice without asking.
    int selections = 0;
    TSelectProjectDialog::SetHook([&](TSelectProjectDialog &) {
        ++selections;
        return TSelectProjectDialog::mrOpen;
    });
    // file() creates each page while the table is built, before any start. In the first case the
    // missing page is passed over and x.html decides for project 1. In the second y.html decides
    // for project 0, and z.html still opens there although it lies in another project's folder.
    const struct {
        QStringList files;
        int project;
        int tabs;
    } cases[] = {
        {{m_sites + "/missing.html", file(m_sites + "/web/site2/x.html")}, 1, 1},
        {{file(m_sites + "/web/site/sub/y.html"), file(m_sites + "/web/site2/z.html")}, 0, 2},
        {{file(m_sites + "/web/case/w.html")}, 3, 1}, // names differ in case: not inside
        {{file(m_tmp.filePath("elsewhere/v.html"))}, 3, 1},
    };
    for (const auto &c : cases) {
        ASSERT_TRUE(start(QStringList{"tessel"} + c.files));
        EXPECT_EQ(m_main->ProjectIndex, c.project) << c.files.join(",").toStdString();
        EXPECT_EQ(docs()->Count(), c.tabs + 1) << c.files.join(",").toStdString(); // + the project's new page
        // The window is dropped without quit(), so no case goes through the normal closing steps
        // before the next one.
        m_main.reset();
    }
    EXPECT_EQ(selections, 0);

    // Without any "Default" project one is created for such files.
    listProjects({site}, 0);
    ASSERT_TRUE(start({"tessel", file(m_tmp.filePath("elsewhere/u.html"))}));
    // The created project is added behind the listed one and made active.
    EXPECT_EQ(boxTexts(), (QStringList{"site", "default"}));
    EXPECT_EQ(m_main->ProjectIndex, 1);
}

TEST_F(ProjectsTest, CancelWhileClosingAProjectKeepsItActiveAndListed)
{
    ASSERT_TRUE(start());
    TProjectInfo *active = projects()->ActProject;
    ASSERT_NE(active, nullptr);
    // Paths.HtmPath already ends in a slash, so the name is simply added.
    const QString a = file(m_main->Paths.HtmPath + "a.html");
    ASSERT_TRUE(docs()->OpenDocumentFile(a));
    docs()->ActiveDocument()->TextBuffer->SetText("changed");
    docs()->ActiveDocument()->TextBuffer->SetModified(true);
    {
        // The first answer agrees to close the project, the second cancels the question about the
        // changed file. That cancel must undo the whole command, not just the saving.
        testutil::MessageRecorder rec({QMessageBox::Yes, QMessageBox::Cancel});
        projects()->ActionProjectCloseExecute();
        EXPECT_EQ(rec.texts(), (QStringList{"Close current project?", "Save changed files?"}));
    }
    EXPECT_EQ(projects()->Count(), 2);
    EXPECT_EQ(projects()->ActProject, active);
    EXPECT_EQ(projects()->Project(m_main->ProjectIndex), active);
    EXPECT_EQ(box()->currentIndex(), m_main->ProjectIndex);
    // Both tabs survive the cancel: the new page and a.html.
    EXPECT_EQ(docs()->Count(), 2);

    // Switching by the box and cancelling returns the box to the project.
    {
        testutil::MessageRecorder rec({QMessageBox::Cancel});
        box()->setCurrentIndex(0);
        // setCurrentIndex() called from code does not make QComboBox emit activated(), which is
        // the signal of a user's choice, so it is sent by hand.
        emit box()->activated(0);
    }
    // The box already stood at 0 when the question came, so cancelling has to move it back.
    EXPECT_EQ(box()->currentIndex(), m_main->ProjectIndex);
    EXPECT_EQ(projects()->ActProject, active);

    // Answered No: the changes go, the project is replaced by the next one.
    {
        testutil::MessageRecorder rec({QMessageBox::Yes, QMessageBox::No});
        projects()->ActionProjectCloseExecute();
    }
    EXPECT_EQ(boxTexts(), QStringList{"default"});
    // The edit was dropped and the file still has the content that file() gave it.
    EXPECT_EQ(testutil::readFile(a), "x\ny\nz\nw\n");
}

TEST_F(ProjectsTest, SaveProjectAsCancelledKeepsTheOldFile)
{
    ASSERT_TRUE(start());
    TProjectInfo *p = projects()->ActProject;
    const QString oldName = p->ProjFileName;
    const QString newName = projFiles() + "/renamed.prj";

    // The empty answer has to be queued: with an empty list the hook would accept the proposed
    // path instead of cancelling.
    m_fileAnswers = {QString()};
    projects()->ActionProjectSaveAsExecute();
    EXPECT_EQ(p->ProjFileName, oldName);

    // A name chosen, then the settings cancelled: still the old file, and
    // nothing written to the new one.
    TProjectDialog::SetHook([](TProjectDialog &) { return false; });
    m_fileAnswers = {newName};
    projects()->ActionProjectSaveAsExecute();
    // The proposed path is that of the current file, which also shows that the earlier cancel left
    // nothing behind.
    EXPECT_EQ(m_fileQuestions.last(), "save|Save project to file|" + oldName);
    EXPECT_EQ(p->ProjFileName, oldName);
    EXPECT_FALSE(QFile::exists(newName));
    EXPECT_EQ(box()->toolTip(), oldName);

    TProjectDialog::SetHook([](TProjectDialog &d) {
        d.edName->setText("Renamed");
        return true;
    });
    m_fileAnswers = {newName};
    projects()->ActionProjectSaveAsExecute();
    // The same project object takes the new file name, so the pointer fetched at the start stays
    // valid through the command.
    EXPECT_EQ(p->ProjFileName, newName);
    EXPECT_EQ(box()->toolTip(), newName);
    EXPECT_EQ(box()->currentText(), "Renamed");
    TProjectInfo back(newName);
    ReadProjectFile(0, back, 0);
    EXPECT_EQ(back.ProjName, "Renamed");
}

TEST_F(ProjectsTest, ProjectOrderMovesEntriesAndNeverRemovesTheActiveOne)
{
    const QString one = makeProject(projFiles() + "/one.prj", "one", m_sites + "/one");
    const QString two = makeProject(projFiles() + "/two.prj", "two", m_sites + "/two");
    const QString three = makeProject(projFiles() + "/three.prj", "three", m_sites + "/three");
    listProjects({one, two, three}, 0);
    ASSERT_TRUE(start());
    TProjectInfo *active = projects()->ActProject;
    ASSERT_EQ(active, projects()->Project(0));

    // Moving the active project down keeps it active at its new place.
    TEditHistListDialog::SetHook([](TEditHistListDialog &d) {
        d.SelectRows({0});
        d.MoveSelected(+1);
        return true;
    });
    projects()->ActionProjectManagerExecute();
    EXPECT_EQ(boxTexts(), (QStringList{"two", "one", "three"}));
    // The index follows the project: "one" went from row 0 to row 1, and the index and the box go
    // with it.
    EXPECT_EQ(m_main->ProjectIndex, 1);
    EXPECT_EQ(projects()->Project(1), active);
    EXPECT_EQ(box()->currentIndex(), 1);

    // Removing it is refused with a message; others can go.
    {
        testutil::MessageRecorder rec;
        TEditHistListDialog::SetHook([](TEditHistListDialog &d) {
            // The rows are now two, one, three. Row 1 is the active project and its removal is
            // refused, so "three" is still row 2 for the second removal.
            d.SelectRows({1});
            d.RemoveSelected();
            d.SelectRows({2});
            d.RemoveSelected();
            return true;
        });
        projects()->ActionProjectManagerExecute();
        // One message in all: the refusal. Removing "three" says nothing.
        EXPECT_EQ(rec.texts().size(), 1);
    }
    EXPECT_EQ(boxTexts(), (QStringList{"two", "one"}));
    EXPECT_EQ(projects()->ActProject, active);
    EXPECT_EQ(m_main->ProjectIndex, 1);
    EXPECT_TRUE(QFile::exists(three)); // its file stays

    // Cancel leaves the list alone.
    TEditHistListDialog::SetHook([](TEditHistListDialog &d) {
        // Row 0 is "two", which is not active and could be removed, so only the cancelled dialog
        // keeps it in the list.
        d.SelectRows({0});
        d.RemoveSelected();
        return false;
    });
    projects()->ActionProjectManagerExecute();
    EXPECT_EQ(boxTexts(), (QStringList{"two", "one"}));
}
