// The radio menus of "P&references" show the stored settings and store the
// user's choice: "&Dictionary language", "HTML &Reference", "Pre&view" and
// "File &transfer log".
#include "app/core/unicodeinifile.h"
#include "app/shell/hauptform.h"
#include "common/testutil.h"
#include "mainwindowtest.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

// Drives the radio entries of the preferences menu through their QAction objects, found by object
// name, and checks both directions between menu and settings. Each test writes section "Config"
// first and only then calls Start, because the window takes its check marks from what is stored at
// that moment. Choices are made with trigger(), and the question for a reference path is answered
// by a hook instead of a dialog. Settings reach the file when the main window closes, so stored
// values are read back through closeAndRead at the end of a test.
class PreferenceMenus : public MainWindowTest {
protected:
    void TearDown() override
    {
        // The hook is static and outlives the window, while the test's lambda refers to local
        // variables of the test body. Clearing it keeps a later test from calling into variables
        // that are gone.
        THauptForm::SetReferenceAsk({});
        MainWindowTest::TearDown();
    }
    QAction *item(const char *name) const { return m_main->findChild<QAction *>(QString::fromLatin1(name)); }
    // The names of the checked entries among the given ones.
    QStringList checked(std::initializer_list<const char *> names) const
    {
        QStringList out;
        // The result follows the order of the names passed in, not the order in the menu. A
        // missing action counts as unchecked, so an empty result does not prove that the entries
        // exist; the first test checks that separately.
        for (const char *n : names)
            if (QAction *a = item(n); a && a->isChecked())
                out << QString::fromLatin1(n);
        return out;
    }
    // Ends the program (which writes the settings) and reads section "Config".
    std::unique_ptr<TUnicodeIniFile> closeAndRead()
    {
        {
            // Lives only for the close, so that a question raised there is answered with No
            // instead of waiting for a user.
            testutil::MessageRecorder rec({}, QMessageBox::No);
            m_main->close();
        }
        return TUnicodeIniFile::CreateForRead(iniName());
    }
};

const std::initializer_list<const char *> kReference = {"itmChmHelp", "itmHtmlHelp", "itmWikiHelp"};
const std::initializer_list<const char *> kEngines = {"itmClassicBrowser", "itmEdgeBrowser"};
const std::initializer_list<const char *> kLog = {"itmLogActive", "itmLogOff"};

TEST_F(PreferenceMenus, CheckedEntriesFollowTheSettings)
{
    const QString chm = m_tmp.filePath("ref.chm");
    // The temporary QFile closes again at the end of the statement and leaves an empty file. The
    // first case needs no more than that to get "itmChmHelp" checked.
    QFile(chm).open(QIODevice::WriteOnly);
    struct Case {
        int help;
        QString path;
        bool edge;
        bool log;
        QStringList reference, engine, logItem;
    };
    // HTMLHelp 1 checks "itmChmHelp" and 3 checks "itmWikiHelp". The address of the second row is
    // no file on disk and still counts, unlike the missing file given with 2.
    const Case cases[] = {
        {1, chm, true, false, {"itmChmHelp"}, {"itmEdgeBrowser"}, {"itmLogOff"}},
        {3, "https://example.invalid/wiki", false, true, {"itmWikiHelp"}, {"itmClassicBrowser"}, {"itmLogActive"}},
        // A reference file that is gone turns the reference off: nothing checked.
        {2, m_tmp.filePath("gone/index.htm"), false, true, {}, {"itmClassicBrowser"}, {"itmLogActive"}},
        {0, "", false, true, {}, {"itmClassicBrowser"}, {"itmLogActive"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.help);
        // Each row writes all four keys, so no value is left over from the row before.
        writeConfig([&](TUnicodeIniFile &ini) {
            ini.WriteInteger("Config", "HTMLHelp", c.help);
            ini.WriteString("Config", "HTMLRefPath", c.path);
            ini.WriteBool("Config", "EdgeBrowser", c.edge);
            ini.WriteBool("Config", "UseLogFile", c.log);
        });
        Start();
        EXPECT_EQ(checked(kReference), c.reference);
        EXPECT_EQ(checked(kEngines), c.engine);
        EXPECT_EQ(checked(kLog), c.logItem);
        // Each of them is something a user can choose.
        for (const char *n : {"itmChmHelp", "itmHtmlHelp", "itmWikiHelp", "itmClassicBrowser", "itmEdgeBrowser",
                              "itmLogActive", "itmLogOff", "itmDictNone"})
            EXPECT_TRUE(item(n) && item(n)->isEnabled()) << n;
        // The window has to go before the next row is written and Start builds another one on the
        // same settings file.
        m_main.reset();
    }
}

TEST_F(PreferenceMenus, ChoicesAreStored)
{
    writeConfig([](TUnicodeIniFile &ini) {
        // The engine and log values start as the opposite of what is clicked below, so the stored
        // result can only come from the clicks.
        ini.WriteBool("Config", "EdgeBrowser", false);
        ini.WriteBool("Config", "UseLogFile", true);
        ini.WriteInteger("Config", "DictionaryLanguage", 0x0407);
    });
    Start();
    EXPECT_EQ(checked({"itmDictNone"}), QStringList());

    // Engine and log: the click is the choice.
    item("itmEdgeBrowser")->trigger();
    EXPECT_EQ(checked(kEngines), QStringList{"itmEdgeBrowser"});
    item("itmLogOff")->trigger();
    EXPECT_EQ(checked(kLog), QStringList{"itmLogOff"});

    // The reference: a file for "as &HTML files ..", preset "index.htm" in
    // the program's folder; a cancelled address question changes nothing.
    const QString page = m_tmp.filePath("ref/index.htm");
    QList<std::tuple<int, QString, QString, QString>> asked;
    // One answer is taken per question: the page for the first, a null string, meaning cancelled,
    // for the second.
    QStringList answers{page, QString()};
    THauptForm::SetReferenceAsk([&](int kind, const QString &title, const QString &start, const QString &filter) {
        asked.append({kind, title, start, filter});
        return answers.takeFirst();
    });
    item("itmHtmlHelp")->trigger();
    EXPECT_EQ(checked(kReference), QStringList{"itmHtmlHelp"});
    item("itmWikiHelp")->trigger();
    EXPECT_EQ(checked(kReference), QStringList{"itmHtmlHelp"});
    // Has to be fatal, since the checks below index both entries.
    ASSERT_EQ(asked.size(), 2);
    EXPECT_EQ(std::get<0>(asked[0]), 2);
    EXPECT_EQ(std::get<1>(asked[0]), QStringLiteral("Search for HTML reference"));
    EXPECT_EQ(std::get<2>(asked[0]), m_main->Paths.ProgPath + "index.htm");
    EXPECT_EQ(std::get<3>(asked[0]), QStringLiteral("HTML document (*.htm *.html)"));
    EXPECT_EQ(std::get<0>(asked[1]), 3);
    EXPECT_EQ(std::get<1>(asked[1]), QStringLiteral("Insert URL of HTML reference"));
    EXPECT_TRUE(std::get<2>(asked[1]).endsWith("/wiki/Startseite"));

    // The dictionary language: the loaded languages after "&None".
    m_main->DictLangList = {{"Deutsch (Deutschland)", 0x0407}, {"English (United States)", 0x0409}};
    m_main->RebuildDictionaryMenu();
    // The language stored before the start is checked as soon as its entry exists, although the
    // entry was added later.
    EXPECT_EQ(checked({"itmDictNone", "itmDict1031", "itmDict1033"}), QStringList{"itmDict1031"});
    item("itmDict1033")->trigger();
    EXPECT_EQ(m_main->DictLangId, 0x0409);
    EXPECT_EQ(checked({"itmDictNone", "itmDict1031", "itmDict1033"}), QStringList{"itmDict1033"});

    const auto ini = closeAndRead();
    // The defaults here and below differ from the expected values, so a key that was not written
    // fails the check.
    EXPECT_TRUE(ini->ReadBool("Config", "EdgeBrowser", false));
    EXPECT_FALSE(ini->ReadBool("Config", "UseLogFile", true));
    EXPECT_EQ(ini->ReadInteger("Config", "HTMLHelp", 0), 2);
    EXPECT_EQ(ini->ReadString("Config", "HTMLRefPath", ""), page);
    EXPECT_EQ(ini->ReadInteger("Config", "DictionaryLanguage", 0), 0x0409);
}

TEST_F(PreferenceMenus, NoneTurnsTheDictionaryLanguageOff)
{
    writeConfig([](TUnicodeIniFile &ini) { ini.WriteInteger("Config", "DictionaryLanguage", 0x0407); });
    Start();
    item("itmDictNone")->trigger();
    EXPECT_EQ(m_main->DictLangId, 0);
    EXPECT_EQ(checked({"itmDictNone"}), QStringList{"itmDictNone"});
    // The default of -1 tells a stored 0 from a missing key.
    EXPECT_EQ(closeAndRead()->ReadInteger("Config", "DictionaryLanguage", -1), 0);
}

} // namespace
