// Start-up and shutdown of the main window as a user meets them: first
// start, second start, command-line options and a settings folder that
// cannot be written.
#include "app/core/languagefile.h"
#include "app/core/programsettings.h"
#include "app/core/translation.h"
#include "app/core/unicodeinifile.h"
#include "app/shell/documentmanager.h"
#include "app/shell/hauptform.h"
#include "common/testutil.h"
#include "document/ui/editorcontrol.h"
#include "document/ui/mdiform.h"
#include "mainwindowtest.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Each test gets a temporary folder that holds both its settings folder and a home folder, and
// builds its own THauptForm after SetUp has pointed the environment there. The question for the
// root directory goes to a hook, so no dialog opens and a test can check what was asked.
class StartupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_tmp.isValid());
        // Start-up moves the current folder; keep it inside this test's folder.
        QDir::setCurrent(m_tmp.path());
        m_config = m_tmp.filePath("config");
        m_docs = m_tmp.filePath("home/Documents");
        QDir().mkpath(m_config);
        QDir().mkpath(m_docs);
        m_oldConfig = qgetenv("XDG_CONFIG_HOME");
        m_oldHome = qgetenv("HOME");
        qputenv("XDG_CONFIG_HOME", m_config.toUtf8());
        qputenv("HOME", m_tmp.filePath("home").toUtf8());
        m_asked.clear();
        // The hook reads m_answer when the question comes, not now, so a test sets it after SetUp.
        // An empty answer counts as Cancel. Each question is kept as "title|start folder".
        THauptForm::SetFolderAsk([this](const QString &title, const QString &start) {
            m_asked << title + "|" + start;
            return m_answer;
        });
    }
    void TearDown() override
    {
        // The hook is static and holds this fixture's pointer, so it must be gone before the
        // fixture is.
        THauptForm::SetFolderAsk({});
        qputenv("XDG_CONFIG_HOME", m_oldConfig);
        qputenv("HOME", m_oldHome);
    }
    QString iniName() const { return SettingsFileIn(m_config); }

    // Deletes the whole folder when the fixture is destroyed. As the first member it goes last.
    QTemporaryDir m_tmp;
    QString m_config, m_docs;
    QByteArray m_oldConfig, m_oldHome;
    QStringList m_asked;
    QString m_answer;
};

} // namespace

TEST_F(StartupTest, FirstStartAsksForRootAndQuitWritesUnicodeSettings)
{
    m_answer = m_tmp.filePath("sites");
    QDir().mkpath(m_answer);
    {
        // The block destroys the first window before its settings file is read and before the
        // second window starts.
        THauptForm w({"tessel"});
        ASSERT_TRUE(w.Init());
        ASSERT_EQ(m_asked.size(), 1);
        // The proposed start folder is Documents under the replaced HOME, with a closing slash.
        EXPECT_EQ(m_asked[0], "Root directory for projects|" + m_docs + "/");
        EXPECT_EQ(w.Paths.StdPath, m_answer + "/");
        // The folder for project files is derived from the chosen root: ".../sites" gives
        // ".../sites/Tessel-Projects".
        EXPECT_EQ(w.Paths.ProjFilePath, m_answer + "/Tessel-Projects");
        w.ShowRestored();
        w.close();
        EXPECT_TRUE(w.SettingsWritten());
    }
    const QByteArray bytes = testutil::readFile(iniName());
    ASSERT_GE(bytes.size(), 2);
    // FF FE is the byte order mark of little-endian UTF-16, so the file's first bytes must agree
    // with the Encoding value read below.
    EXPECT_EQ(bytes.left(2), QByteArray("\xff\xfe", 2));
    auto ini = TUnicodeIniFile::CreateForRead(iniName());
    EXPECT_EQ(ini->ReadString("Unicode", "Encoding", ""), "UTF-16LE");
    EXPECT_EQ(ini->ReadString("Config", "StdPath", ""), m_answer + "/");
    // The fallback -1 differs from the expected 5, so a key that was never written fails the test
    // instead of passing by default.
    EXPECT_EQ(ini->ReadInteger("Config", "AutoSave", -1), 5);
    EXPECT_EQ(ini->ReadString("HTML", "Types", ""), "html,htm,htt");

    // The second start asks nothing.
    m_asked.clear();
    // This window finds the StdPath written by the first one, and that spares the user the
    // question.
    THauptForm again({"tessel"});
    ASSERT_TRUE(again.Init());
    EXPECT_TRUE(m_asked.isEmpty());
    EXPECT_EQ(again.Paths.StdPath, m_answer + "/");
}

TEST_F(StartupTest, CancelledRootQuestionEndsWithoutWriting)
{
    m_answer.clear();
    THauptForm w({"tessel"});
    EXPECT_FALSE(w.Init());
    // Closing after a failed Init must not leave a settings file behind, or the next start would
    // no longer count as a first one.
    w.close();
    EXPECT_FALSE(QFile::exists(iniName()));
}

TEST_F(StartupTest, IniOptionAndFilesFromTheCommandLine)
{
    const QString other = m_tmp.filePath("elsewhere/work");
    QDir().mkpath(m_tmp.filePath("elsewhere"));
    // No Init here: the constructor alone works out the paths and the file list. "-unknown" and an
    // "-ini" without a colon are dropped and must not be taken for file names.
    THauptForm w({"tessel", "-i:" + other, "a.html", "-unknown", "-ini", "b.css"});
    // A name without an extension gets ".ini", and the log takes the same base name beside it:
    // ".../elsewhere/work" gives work.ini and work.log.
    EXPECT_EQ(w.Paths.IniName, other + ".ini");
    EXPECT_EQ(w.Paths.LogName, other + ".log");
    // Relative names are made absolute against the current folder, which SetUp moved into the
    // temporary one.
    EXPECT_EQ(w.ComLineFiles,
              (QStringList{QDir::current().absoluteFilePath("a.html"), QDir::current().absoluteFilePath("b.css")}));

    THauptForm rel({"tessel", "-ini:other"});
    // A bare name is looked for in the program's own settings folder, not in the current folder.
    EXPECT_EQ(rel.Paths.IniName, m_config + "/Kestrel-Works/other.ini");
}

TEST_F(StartupTest, UnwritableSettingsFolderShowsErrorKeepsOldFileAndEnds)
{
    m_answer = m_tmp.filePath("sites");
    QDir().mkpath(m_answer);
    testutil::RestrictedFolder dir(m_tmp.filePath("cfgdir"));
    const QString ini = dir.path() + "/s.ini";
    // An existing settings file with a value this run will change.
    {
        auto w = TUnicodeIniFile::CreateForWrite(ini, true);
        w->WriteString("Config", "StdPath", m_answer + "/");
        // The window later sets 9, so there is a real change that fails to reach the file.
        w->WriteInteger("Config", "AutoSave", 7);
        ASSERT_TRUE(w->UpdateFile());
    }
    // Read before the folder is locked; the last check compares byte for byte against this copy.
    const QByteArray old = testutil::readFile(ini);
    // Must come after the file is written and before the window starts.
    if (!dir.makeReadOnly())
        GTEST_SKIP() << "no way to make a folder unwritable here";
    testutil::MessageRecorder rec;
    {
        THauptForm w({"tessel", "-ini:" + ini});
        ASSERT_TRUE(w.Init());
        w.SetAutoSaveMinutes(9);
        w.ShowRestored();
        // A failed write does not hold the window open: close() still succeeds, and only
        // SettingsWritten() tells that the values were lost.
        EXPECT_TRUE(w.close());
        EXPECT_FALSE(w.SettingsWritten());
        EXPECT_FALSE(w.isVisible());
    }
    // Exactly one message, even though the window is closed here and destroyed right after.
    ASSERT_EQ(rec.texts().size(), 1);
    EXPECT_EQ(rec.texts()[0], "Error writing to \"" + ini + "\"");
    EXPECT_EQ(rec.requests()[0].kind, TMsgKind::mkError);
    EXPECT_EQ(testutil::readFile(ini), old);
}

TEST_F(StartupTest, MenuBarWithoutDocumentAndMergedMenus)
{
    m_answer = m_tmp.filePath("sites");
    THauptForm w({"tessel"});
    QStringList titles;
    for (QMenu *m : w.MenuBarMenus())
        titles << m->title();
    EXPECT_EQ(titles, (QStringList{"&File", "&Project", "P&references", "&Window", "&Info"}));
    QMenu edit("&Edit"), insert("&Insert"), bookmarks("&Bookmarks");
    // Document menus go in as one group between "&Project" and "P&references", in the order of the
    // list: 5 own menus and 3 merged ones make 8.
    w.MergeDocumentMenus({&edit, &insert, &bookmarks});
    titles.clear();
    for (QMenu *m : w.MenuBarMenus())
        titles << m->title();
    EXPECT_EQ(titles, (QStringList{"&File", "&Project", "&Edit", "&Insert", "&Bookmarks", "P&references",
                                   "&Window", "&Info"}));
    // An empty list takes the document menus out again. It also happens before the three local
    // menus are destroyed, which is earlier than the window, as they were declared after it.
    w.MergeDocumentMenus({});
    EXPECT_EQ(w.MenuBarMenus().size(), 5);
}

TEST_F(StartupTest, ActionsCarryTheirTagsAndKeys)
{
    THauptForm w({"tessel"});
    // A case's keys are the shortcuts in their order, joined by ", "; an empty string demands that
    // the action has none. Tag 0 is also what toInt() gives for an action without data.
    struct Case { const char *name; int tag; const char *caption; const char *keys; };
    const Case cases[] = {
        {"ActionNewHtml", 1001, "&Html document", ""},
        {"ActionSave", 1008, "&Save", "F2, Ctrl+S"},
        {"ActionSaveHtml", 1015, "Save as &HTML", ""},
        {"ActionTransfer", 2003, "&Transfer files ..", "F9"},
        {"ActionPreview", 2002, "Pre&view", "F12"},
        {"ActionExtPreview", 2005, "&ext. preview", "F10"},
        {"ActionShowRef", 2004, "Html &reference", "F11"},
        {"ActionShowHelp", 2001, "&Help", "F1"},
        {"ActionPrint", 2501, "&Print ..", ""},
        {"ActionProjectManager", 3007, "&Project order ..", ""},
        {"ActionShowMacros", 0, "&Text macros", "Ctrl+F10"},
    };
    for (const auto &c : cases) {
        QAction *a = w.Actions[c.name];
        ASSERT_NE(a, nullptr) << c.name;
        EXPECT_EQ(a->data().toInt(), c.tag) << c.name;
        EXPECT_EQ(a->text(), c.caption) << c.name;
        QStringList keys;
        // PortableText keeps the key names the same whatever the platform or language.
        for (const QKeySequence &k : a->shortcuts())
            keys << k.toString(QKeySequence::PortableText);
        EXPECT_EQ(keys.join(", "), c.keys) << c.name;
    }
}

TEST_F(StartupTest, ChoosingALanguageStoresItAndRestartsOnYes)
{
    m_answer = m_tmp.filePath("sites");
    QDir().mkpath(m_answer);
    int restarts = 0;
    // Counts restarts instead of starting a new process. It refers to the local counter, so it is
    // taken out again at the end of the test.
    THauptForm::SetRestarter([&](QString *) {
        ++restarts;
        return true;
    });
    // Without a -lang option no language is forced, so a choice from the menu may be stored.
    SetupTranslation({});
    const QString langFile = TranslationSetup().LangFileName;
    {
        THauptForm w({"tessel"});
        ASSERT_TRUE(w.Init());
        w.ShowRestored();
        testutil::MessageRecorder rec({QMessageBox::No});
        w.LanguageItemClick("hu");
        ASSERT_EQ(rec.texts().size(), 1);
        EXPECT_EQ(rec.texts()[0], "Changing language requires the program to be restarted!");
        // The choice is stored whatever the answer; the answer only decides about the restart.
        EXPECT_EQ(ReadLangId(langFile), "hu");
        EXPECT_EQ(restarts, 0);
        EXPECT_TRUE(w.isVisible()); // No: the new language waits for the next start
    }
    {
        THauptForm w({"tessel"});
        ASSERT_TRUE(w.Init());
        w.ShowRestored();
        testutil::MessageRecorder rec({QMessageBox::Yes});
        w.LanguageItemClick("de");
        EXPECT_EQ(ReadLangId(langFile), "de");
        EXPECT_EQ(restarts, 1);
        EXPECT_FALSE(w.isVisible()); // Yes: the program closes and starts again
        EXPECT_TRUE(w.SettingsWritten());
    }
    {
        // Yes, but the close is refused (a changed document kept): no new
        // start, now or at the next quit.
        THauptForm w({"tessel"});
        ASSERT_TRUE(w.Init());
        w.ShowRestored();
        // The changed text makes close() ask a second question. The recorder answers in order: Yes
        // to the restart, then Cancel to closing.
        w.Documents()->ActiveDocument()->TextBuffer->SetText("unsaved");
        testutil::MessageRecorder rec({QMessageBox::Yes, QMessageBox::Cancel});
        w.LanguageItemClick("de");
        EXPECT_EQ(rec.texts().size(), 2);
        EXPECT_TRUE(w.isVisible());
        // Still the one restart from the block before.
        EXPECT_EQ(restarts, 1);
        // Clears the mark so that the window can go without another question about the unsaved
        // text.
        w.Documents()->ActiveDocument()->TextBuffer->SetModified(false);
    }
    EXPECT_EQ(restarts, 1);
    // A language forced on the command line is never stored.
    SetupTranslation({"-lang:hu"});
    {
        THauptForm w({"tessel", "-lang:hu"});
        ASSERT_TRUE(w.Init());
        testutil::MessageRecorder rec({QMessageBox::No});
        w.LanguageItemClick("en");
        // "de" is left from the earlier blocks; neither the forced "hu" nor the clicked "en" may
        // replace it.
        EXPECT_EQ(ReadLangId(langFile), "de");
    }
    THauptForm::SetRestarter({});
    // The setup outlives this test, so it ends on English, the language of the texts these tests
    // compare.
    SetupTranslation({"-lang:en"});
}

TEST_F(StartupTest, SecondStartRestoresTheWindowAndAMaximisedOneKeepsItsNormalBounds)
{
    m_answer = m_tmp.filePath("sites");
    QDir().mkpath(m_answer);
    // No window has run yet in this test, so the folder for the settings file has to be made by
    // hand.
    QDir().mkpath(QFileInfo(iniName()).absolutePath());
    {
        auto ini = TUnicodeIniFile::CreateForWrite(iniName(), true);
        // With a root already stored, Init asks nothing and the test is about the bounds alone.
        ini->WriteString("Config", "StdPath", m_answer + "/");
        ini->WriteInteger("Form", "Left", 120);
        ini->WriteInteger("Form", "Top", 80);
        ini->WriteInteger("Form", "Width", 700);
        ini->WriteInteger("Form", "Height", 500);
        ASSERT_TRUE(ini->UpdateFile());
    }
    {
        THauptForm w({"tessel"});
        ASSERT_TRUE(w.Init());
        w.ShowRestored();
        EXPECT_EQ(w.size(), QSize(700, 500));
        w.showMaximized();
        // Lets the change to maximised take effect before close() saves the state.
        QApplication::processEvents();
        w.close();
    }
    auto ini = TUnicodeIniFile::CreateForRead(iniName());
    // State 2 stands for maximised. The size beside it must stay 700 x 500, the bounds to return
    // to, and not the size of the screen.
    EXPECT_EQ(ini->ReadInteger("Form", "State", -1), 2);
    EXPECT_EQ(ini->ReadInteger("Form", "Width", -1), 700);
    EXPECT_EQ(ini->ReadInteger("Form", "Height", -1), 500);
    EXPECT_EQ(ini->ReadInteger("Form", "Left", -1), 120);
}

// File names on the command line are kept as a list: a name holding ","
// opens as the one file it names.
TEST_F(StartupTest, CommandLineFileWithACommaInItsNameOpens)
{
    m_answer = m_tmp.filePath("sites");
    QDir().mkpath(m_answer);
    const QString odd = m_tmp.filePath("a,b.html");
    const QString plain = m_tmp.filePath("c.html");
    ASSERT_TRUE(testutil::writeFile(odd, "<p>odd</p>"));
    ASSERT_TRUE(testutil::writeFile(plain, "<p>c</p>"));
    // A file named "a" exists on purpose: if "a,b.html" were split at its comma, the first piece
    // would open and the last check would catch it.
    ASSERT_TRUE(testutil::writeFile(m_tmp.filePath("a"), "a"));
    THauptForm w({"tessel", odd, plain});
    // Absolute names are kept unchanged, one entry for each argument; Init then opens them.
    EXPECT_EQ(w.ComLineFiles, (QStringList{odd, plain}));
    ASSERT_TRUE(w.Init());
    QStringList open;
    for (TMDIForm *d : w.Documents()->Windows())
        open << d->TextName;
    EXPECT_TRUE(open.contains(odd)) << open.join("|").toStdString();
    EXPECT_TRUE(open.contains(plain));
    EXPECT_FALSE(open.contains(m_tmp.filePath("a")));
}
