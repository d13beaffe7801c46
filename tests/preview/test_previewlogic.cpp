// Decisions of the preview and the reference without a window: refresh,
// the external browser's start, reference addresses and kinds.
#include "preview/core/previewlogic.h"
#include "common/testutil.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

namespace {

// RefreshStep compares the shown document with the one now asked for, since the page address
// cannot tell them apart: here different documents share one temporary page name. The empty
// address is decided first. In the style sheet row shown and org differ, which alone would mean
// rsNavigate, yet the step is rsNothing.
TEST(PreviewRefresh, SameDocumentReloadsAnotherNavigates)
{
    struct Case {
        QString shown, url, org;
        TRefreshStep step;
    } cases[] = {
        {"/s/a.html", "/s/~tessel.html", "/s/a.html", TRefreshStep::rsReload},
        {"/s/a.html", "/s/~tessel.html", "/s/b.html", TRefreshStep::rsNavigate},
        {"", "/s/~tessel.html", "/s/a.html", TRefreshStep::rsNavigate},
        // Names differing only in case are different files here.
        {"/s/a.html", "/s/~tessel.html", "/s/A.html", TRefreshStep::rsNavigate},
        // A style sheet or no document: nothing new to show.
        {"/s/a.html", "", "/s/a.css", TRefreshStep::rsNothing},
        {"/s/a.html", "", "", TRefreshStep::rsNothing},
    };
    for (const Case &c : cases)
        EXPECT_EQ(RefreshStep(c.shown, c.url, c.org), c.step) << c.org.toStdString();
}

// Gives the tests a real program to start, so a start is judged by what the started process
// received and not by how the command looks. TEST_F builds a new fixture for each test, so no
// record is left from the one before.
class ExternalBrowser : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failed ASSERT in SetUp makes the framework skip the test body, so no test runs without
        // its folder and script.
        ASSERT_TRUE(m_dir.isValid());
        // A stand-in browser that writes each argument it got on a line.
        m_stub = m_dir.filePath("browser stub");
        // The script collects the arguments under a .tmp name and renames the file at the end. So
        // .args exists only once it is complete, and the waiting reader cannot catch half a
        // record. The first redirection empties the file, which gives a start without arguments an
        // empty record.
        ASSERT_TRUE(testutil::writeFile(m_stub, "#!/bin/sh\n: > \"$0.tmp\"\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> "
                                                "\"$0.tmp\"; done\nmv \"$0.tmp\" \"$0.args\"\n"));
        QFile::setPermissions(m_stub, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // The browser runs as a process of its own, so its record appears some time after the start.
    // After ten seconds without one, the returned text matches no expected path, and the
    // comparison fails with a readable reason.
    QByteArray recordedArgs()
    {
        const QString args = m_stub + ".args";
        if (!QTest::qWaitFor([&] { return QFileInfo::exists(args); }, 10000))
            return "(not started)";
        return testutil::readFile(args);
    }
    QTemporaryDir m_dir;
    QString m_stub;
};

TEST_F(ExternalBrowser, GetsThePageAsOneArgumentUnquoted)
{
    // The path holds a blank. If it were split there, the record would have two lines, ending in
    // "my" and "site/~tessel.html"; if it were quoted, the quotes would show up in the line.
    const QString page = m_dir.filePath("my site/~tessel.html");
    const TBrowserCommand cmd = ExternalBrowserCommand(m_stub, page);
    QString error;
    ASSERT_TRUE(StartExternalBrowser(cmd, &error)) << error.toStdString();
    EXPECT_EQ(recordedArgs(), (page + "\n").toUtf8());
}

TEST_F(ExternalBrowser, ShellCharactersInThePageStayText)
{
    // A shell would end a command at the semicolon and run what stands in $( ) and in the
    // backticks. The page itself need not exist, as the stub only notes its name.
    const QString page = m_dir.filePath("a;b $(touch pwned) `x`/~tessel.html");
    QString error;
    ASSERT_TRUE(StartExternalBrowser(ExternalBrowserCommand(m_stub, page), &error)) << error.toStdString();
    EXPECT_EQ(recordedArgs(), (page + "\n").toUtf8());
    EXPECT_FALSE(QFileInfo::exists(m_dir.filePath("pwned")));
}

TEST_F(ExternalBrowser, NoneChosenMeansTheDesktopsDefault)
{
    // A name made of blanks counts as no choice and gives an empty program. With no program named,
    // the page is still the single argument.
    EXPECT_TRUE(ExternalBrowserCommand("  ", "/s/p.html").program.isEmpty());
    EXPECT_EQ(ExternalBrowserCommand("", "/s/p.html").arguments, QStringList{"/s/p.html"});
}

TEST_F(ExternalBrowser, FailedStartIsReported)
{
    const QString plain = m_dir.filePath("not-a-program");
    ASSERT_TRUE(testutil::writeFile(plain, "text"));
    // One path leads nowhere, the other to a file that exists but holds only text, so a check for
    // existence alone would not find both failures.
    for (const QString &program : {m_dir.filePath("missing-browser"), plain}) {
        QString error;
        EXPECT_FALSE(StartExternalBrowser(ExternalBrowserCommand(program, "/s/p.html"), &error));
        EXPECT_TRUE(error.contains(program)) << error.toStdString();
    }
}

TEST(ReferenceAddress, LocalNamesBecomeFileAddresses)
{
    // Backslashes become slashes, and the drive letter gets a slash in front where /srv brings its
    // own. Blanks stay as they are and are not written as %20.
    EXPECT_EQ(ReferenceUrl("C:\\Ref\\index.htm"), "file:///C:/Ref/index.htm");
    EXPECT_EQ(ReferenceUrl("/srv/html ref/index.htm"), "file:///srv/html ref/index.htm");
    EXPECT_EQ(ReferenceUrl("https://wiki.example.org/wiki/Startseite"), "https://wiki.example.org/wiki/Startseite");
    EXPECT_EQ(ReferenceUrl(""), "file:///");
}

TEST(ReferenceAddress, KindsUsableOnlyWithTheirFile)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("index.htm");
    ASSERT_TRUE(testutil::writeFile(file, "<p>ref</p>"));
    // Only a name, no file is made for it. hhChm fails on it, while hhOff is refused even with a
    // file that exists.
    const QString gone = dir.filePath("gone.chm");
    EXPECT_FALSE(ReferenceUsable(hhOff, file));
    EXPECT_TRUE(ReferenceUsable(hhChm, file));
    EXPECT_FALSE(ReferenceUsable(hhChm, gone));
    EXPECT_TRUE(ReferenceUsable(hhHtml, file));
    EXPECT_FALSE(ReferenceUsable(hhHtml, dir.path())); // a folder is no start page
    EXPECT_FALSE(ReferenceUsable(hhHtml, ""));
    EXPECT_TRUE(ReferenceUsable(hhWiki, "")); // not checked
}

TEST(ReferenceAddress, HelpPageByLanguageWithTheDefaultBehind)
{
    QTemporaryDir dir;
    ASSERT_TRUE(testutil::writeFile(dir.filePath("tsl-help.html"), "en"));
    ASSERT_TRUE(testutil::writeFile(dir.filePath("tsl-help-de.html"), "de"));
    EXPECT_EQ(HelpPageFile(dir.path(), "tsl-help-de.html"), dir.filePath("tsl-help-de.html"));
    // No Hungarian file was written, so the answer falls back to the plain tsl-help.html of the
    // same folder.
    EXPECT_EQ(HelpPageFile(dir.path(), "tsl-help-hu.html"), dir.filePath("tsl-help.html"));
}

TEST(ReferenceAddress, HowFarAPagesReferencesClimb)
{
    struct TCase {
        const char *html;
        int climb;
    };
    // The result counts the steps up at the start of a reference. In the third row ./ adds nothing
    // and the two ../ give 2. Upper case, single quotes, missing quotes and url( ) in a style are
    // read as well.
    const TCase cases[] = {
        {"<img src=\"a.png\"><a href=\"sub/x.html\">", 0},
        {"<link href=\"../css/site.css\">", 1},
        {"<IMG SRC='./../../p.png'>", 2},
        {"<p style=\"background: url( '../../../bg.png')\">", 3},
        {"<a href=../up.html>", 1},
        {"<p>see ../notes.txt</p>", 0}, // text, not a reference
    };
    for (const TCase &c : cases)
        EXPECT_EQ(ReferenceClimb(QString::fromUtf8(c.html)), c.climb) << c.html;
}

TEST(ReferenceAddress, SiteFolderOfAPage)
{
    EXPECT_EQ(SiteFolder("/site/sub/~tessel.html", "/site/"), "/site");
    // The project folder must match as a whole path part: /sitex begins with the letters of /site
    // but is another folder, so the page's own folder is taken.
    EXPECT_EQ(SiteFolder("/sitex/~tessel.html", "/site"), "/sitex");
    EXPECT_EQ(SiteFolder("/other/~tessel.html", ""), "/other");
    // Outside a project, the page's relative references say where its site is.
    QTemporaryDir dir;
    ASSERT_TRUE(QDir().mkpath(dir.filePath("a/b/c")));
    const QString page = dir.filePath("a/b/c/page.html");
    // The two references climb 2 and 1 folders and the larger one decides: two steps up from a/b/c
    // is a.
    ASSERT_TRUE(testutil::writeFile(page, "<link rel=stylesheet href=\"../../css/s.css\"><img src='../p.png'>"));
    EXPECT_EQ(SiteFolder(page, ""), QDir::cleanPath(dir.filePath("a")));
    // A project folder that does not hold the page has no say; the references decide as if none
    // were given.
    EXPECT_EQ(SiteFolder(page, "/elsewhere"), QDir::cleanPath(dir.filePath("a")));
    EXPECT_TRUE(InsideFolder("/site/img/a.png", "/site"));
    // The .. is resolved before comparing. As plain text this path does begin with /site/.
    EXPECT_FALSE(InsideFolder("/site/../etc/passwd", "/site"));
    EXPECT_FALSE(InsideFolder("/sitex/a.png", "/site"));
}

TEST(ReferenceAddress, PagesLoadLocalFilesOnlyFromTheirSite)
{
    EXPECT_TRUE(LocalFileAllowed(QUrl("file:///site/img/a.png"), "/site", false));
    EXPECT_FALSE(LocalFileAllowed(QUrl("file:///home/u/.ssh/id_rsa"), "/site", false));
    EXPECT_FALSE(LocalFileAllowed(QUrl("file:///site/../etc/passwd"), "/site", false));
    // With no site folder known, a local file is refused. The limit concerns local files only, so
    // the web address below passes.
    EXPECT_FALSE(LocalFileAllowed(QUrl("file:///etc/passwd"), "", false));
    EXPECT_TRUE(LocalFileAllowed(QUrl("file:///etc/hosts"), "/site", true)); // typed by the user
    EXPECT_TRUE(LocalFileAllowed(QUrl("https://example.org/x.css"), "/site", false));
}

} // namespace
