// markloom-cli publish and delete-remote: usage errors, the stored project
// password, the dry run against the real run, exit codes.
#include <gtest/gtest.h>

#include "project/core/passwordcrypt.h"
#include "project/core/projectinfo.h"
#include "publishtestutil.h"
#include "realftpservers.h"

#include <QProcess>
#include <QTemporaryDir>

using namespace publishtest;

namespace {

using CliRun = testutil::TCliRun;

// Set by SetUp for the running test and read by runCli, which is a free function and cannot see
// the fixture's folder.
QString gConfigHome;

// Runs the program as a separate process and hands back its exit code and both outputs. Without a
// password argument the variable is passed with empty text, which replaces a value set in the
// tester's own environment.
CliRun runCli(const QStringList &args, const QByteArray &envPassword = QByteArray())
{
    // The window's own settings file is looked for there: never the host's.
    return testutil::RunCli(args, {{QStringLiteral("XDG_CONFIG_HOME"), gConfigHome},
                                   {QStringLiteral("MARKLOOM_FTP_PASSWORD"), QString::fromLatin1(envPassword)}});
}

// Gives each test a small site of three files in nested folders, a settings file and a path for
// the project file, all in a temporary folder of its own. The project itself is written by the
// test through writeProject, because destination and mode differ.
class PublishCli : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_CLI();
        site = tmp.filePath(QStringLiteral("site"));
        ASSERT_TRUE(write(site + QStringLiteral("/index.html"), "<p>index</p>"));
        ASSERT_TRUE(write(site + QStringLiteral("/a/page.htm"), "<p>a</p>"));
        ASSERT_TRUE(write(site + QStringLiteral("/a/b/deep.css"), "p{}"));
        gConfigHome = tmp.filePath(QStringLiteral("xdg"));
        ini = tmp.filePath(QStringLiteral("tessel.ini"));
        // A key of its own: the stored password decrypts only with it.
        for (int m = 0; m < 256 && mask < 0; ++m) {
            // Takes the first mask other than the default for which the key text unscrambles to
            // something usable. The call fills usable before && reads it, and the loop ends as
            // soon as mask is no longer -1.
            bool usable = false;
            if (m != TPasswordKeySettings::kDefaultMask &&
                !UnscrambleKeyText(QString::fromLatin1(TPasswordKeySettings::kDefaultKeyText), quint8(m), &usable).isEmpty() && usable)
                mask = m;
        }
        ASSERT_GE(mask, 0);
        // UseLogFile=1 is what makes the run write tessel.log, which a later test reads. The mask
        // found above goes in as a decimal number.
        ASSERT_TRUE(write(ini, "[Config]\r\nUseLogFile=1\r\n[Passwords]\r\nPasswordKeyText=" +
                                   QByteArray(TPasswordKeySettings::kDefaultKeyText) + "\r\nKeyTextMask=" +
                                   QByteArray::number(mask) + "\r\n"));
        prj = tmp.filePath(QStringLiteral("site.prj"));
    }

    // Writes the project file anew, so a test can call it again to move the destination. Port and
    // password matter for FTP and may be left out for a direct destination.
    void writeProject(TTransferMode mode, const QString &remote, quint16 port = 0, const QByteArray &password = {})
    {
        TProjectInfo p(prj);
        p.ProjName = QStringLiteral("Site");
        p.ProjPath = site + QLatin1Char('/');
        p.TransferMode = mode;
        p.RemotePath = remote;
        p.Host = QStringLiteral("127.0.0.1");
        p.Port = port;
        p.Username = QStringLiteral("test");
        p.Passive = true;
        // The key settings are shared by the whole process. The test's mask is in force while the
        // password is set and the file written, then the saved copy is put back. The program can
        // therefore read the password only with the same mask from the ini file.
        const TPasswordKeySettings keep = PasswordKeySettings();
        PasswordKeySettings().KeyTextMask = quint8(mask);
        p.Password = password;
        p.Changed = true;
        ASSERT_TRUE(WriteProjectFile(p));
        PasswordKeySettings() = keep;
    }

    // -1 means that no mask has been found yet; quint8 could not express that.
    int mask = -1;
    QTemporaryDir tmp;
    QString site, ini, prj;
};

// Picks the file names out of the program's output, in the order printed. Lines without the prefix
// are skipped, and the rest is cut at the first " - " or " (", so with the prefix "Would copy: " a
// line "Would copy: a.css (new)" gives "a.css". A file name containing one of these separators
// would be cut too.
QStringList names(const QString &out, const QString &prefix)
{
    QStringList n;
    for (const QString &l : out.split(QLatin1Char('\n'))) {
        const QString t = l.trimmed();
        if (t.startsWith(prefix))
            n << t.mid(prefix.size()).section(QStringLiteral(" - "), 0, 0).section(QStringLiteral(" ("), 0, 0);
    }
    return n;
}

} // namespace

TEST_F(PublishCli, UsageErrorsExitWithTwo)
{
    // The project has to be valid, so that the rows naming it fail because of their arguments.
    writeProject(tmDirect, tmp.filePath(QStringLiteral("dest")));
    const QStringList bad[] = {
        {"publish"},
        {"publish", "--project", prj},                                  // no selection
        {"publish", "--project", prj, "--all", "--current", "x.html"}, // two selections
        {"publish", "--project", prj, "--all", "--password", "x"},     // never on the command line
        {"publish", "--project", prj, "--all", "--subdirs"},            // --subdirs only with --dir
        {"publish", "--project", tmp.filePath("none.prj"), "--all"},
        {"publish", "--project", prj, "--all", "--bogus"},
        {"delete-remote", "--project", prj},                            // without --yes
    };
    for (const QStringList &args : bad) {
        const CliRun r = runCli(args);
        EXPECT_EQ(r.code, 2) << args.join(' ').toStdString() << "\n" << r.err.toStdString();
        // The complaint must not go to standard output, where a script would take it for a result.
        EXPECT_TRUE(r.out.isEmpty()) << args.join(' ').toStdString();
    }
    EXPECT_EQ(runCli({"publish", "--help"}).code, 0);
}

TEST_F(PublishCli, DirectDestinationDryRunMatchesTheRun)
{
    const QString dest = tmp.filePath(QStringLiteral("dest"));
    writeProject(tmDirect, dest);
    // A file the site does not have: --sync must delete it in the real run, and the dry run must
    // merely announce it.
    ASSERT_TRUE(write(dest + QStringLiteral("/old.css"), "orphan"));
    CliRun dry = runCli({"publish", "--project", prj, "--ini", ini, "--all", "--sync", "--dry-run"});
    ASSERT_EQ(dry.code, 0) << dry.err.toStdString();
    // The orphan is still there and nothing has been added, so the dry run changed nothing.
    EXPECT_EQ(tree(dest), QStringList({"old.css"}));
    CliRun real = runCli({"publish", "--project", prj, "--ini", ini, "--all", "--sync"});
    ASSERT_EQ(real.code, 0) << real.err.toStdString();
    // Same names in the same order, so the dry run is a true forecast of the run after it.
    EXPECT_EQ(names(dry.out, QStringLiteral("Would copy: ")), names(real.out, QStringLiteral("File copied: ")));
    EXPECT_EQ(names(dry.out, QStringLiteral("Would delete: ")), names(real.out, QStringLiteral("File deleted: ")));
    // The order is part of the check: the deepest folder comes first and the site's root last.
    EXPECT_EQ(names(real.out, QStringLiteral("File copied: ")), QStringList({"deep.css", "page.htm", "index.html"}));
    EXPECT_EQ(tree(dest), QStringList({"a/b/deep.css", "a/page.htm", "index.html"}));
    // Written to the log beside the settings file too, and no progress line
    // on a standard error that is not a terminal.
    EXPECT_TRUE(QString::fromLatin1(testutil::readFile(tmp.filePath(QStringLiteral("tessel.log")))).contains(QStringLiteral("File copied: index.html")));
    EXPECT_FALSE(real.err.contains(QLatin1Char('\r')));

    // A folder with a filter; a destination that is the project folder is refused.
    QDir(dest).removeRecursively();
    // The destination was emptied just before, so the tree shows this run alone. Of the three
    // files, index.html lies outside "a" and page.htm does not match the filter, which leaves
    // deep.css.
    CliRun dir = runCli({"publish", "--project", prj, "--ini", ini, "--dir", "a", "--subdirs", "--filter", "*.css"});
    ASSERT_EQ(dir.code, 0) << dir.err.toStdString();
    EXPECT_EQ(tree(dest), QStringList({"a/b/deep.css"}));
    writeProject(tmDirect, site);
    CliRun refused = runCli({"publish", "--project", prj, "--ini", ini, "--all"});
    // 1 stands for a run that failed, as against 2 for wrong usage.
    EXPECT_EQ(refused.code, 1);
    EXPECT_FALSE(refused.err.isEmpty());

    // Points the project away from the site folder again before delete-remote runs.
    writeProject(tmDirect, dest);
    CliRun del = runCli({"delete-remote", "--project", prj, "--ini", ini, "--yes"});
    EXPECT_EQ(del.code, 0) << del.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(dest));
}

TEST_F(PublishCli, FtpWithTheStoredPasswordAndExitCodes)
{
    RealFtpServer server(FtpServerKind::Pyftpdlib, FtpServerTls::Plain);
    QString why;
    // A server that cannot start fails the test on the CI machine but skips it elsewhere, so a
    // developer without the server can still run the suite.
    if (!server.start(&why)) {
        if (FtpOnCi())
            FAIL() << why.toStdString();
        GTEST_SKIP() << why.toStdString();
    }
    // The password goes into the project file; the runs with --ini get it from there and not from
    // the environment.
    writeProject(tmFtp, QStringLiteral("www"), server.port(), server.password());
    CliRun dry = runCli({"publish", "--project", prj, "--ini", ini, "--all", "--dry-run"});
    ASSERT_EQ(dry.code, 0) << dry.err.toStdString() << dry.out.toStdString();
    // Not even the remote folder may be created by a dry run.
    EXPECT_FALSE(QFileInfo::exists(server.rootDir() + QStringLiteral("/www")));
    CliRun real = runCli({"publish", "--project", prj, "--ini", ini, "--all", "--atomic"});
    ASSERT_EQ(real.code, 0) << real.err.toStdString() << real.out.toStdString();
    EXPECT_EQ(names(dry.out, QStringLiteral("Would copy: ")), names(real.out, QStringLiteral("File copied: ")));
    EXPECT_EQ(tree(server.rootDir() + QStringLiteral("/www")), QStringList({"a/b/deep.css", "a/page.htm", "index.html"}));
    // Nothing has changed since the last upload, so the files count as up to date, and having
    // nothing to do is still a success with exit 0.
    CliRun again = runCli({"publish", "--project", prj, "--ini", ini, "--all"});
    EXPECT_EQ(again.code, 0);
    EXPECT_TRUE(again.out.contains(QStringLiteral("Nothing to do!"))) << again.out.toStdString();

    // Without the settings' key text the stored password does not decrypt:
    // the environment's wrong one fails the login (exit 1).
    CliRun wrong = runCli({"publish", "--project", prj, "--all"}, "wrong");
    EXPECT_EQ(wrong.code, 1) << wrong.out.toStdString();
    EXPECT_TRUE(wrong.err.contains(QStringLiteral("Connection to FTP server: 127.0.0.1 failed!"))) << wrong.err.toStdString();

    CliRun del = runCli({"delete-remote", "--project", prj, "--ini", ini, "--yes"});
    EXPECT_EQ(del.code, 0) << del.err.toStdString();
    // The three files of the site are all that was uploaded, so three deletions are expected.
    EXPECT_EQ(names(del.out, QStringLiteral("File deleted: ")).size(), 3);
    EXPECT_EQ(tree(server.rootDir() + QStringLiteral("/www")), QStringList());
}

// One file asked for that cannot go out ends with exit 1 and the reason.
TEST_F(PublishCli, CurrentFileThatCannotGoOutFails)
{
    const QString dest = tmp.filePath(QStringLiteral("dest"));
    writeProject(tmDirect, dest);
    // This file exists but its type is not published, while broken.htt has a publishable type but
    // lacks the header a template needs. With the missing file that makes three different reasons.
    ASSERT_TRUE(write(site + QStringLiteral("/notes.txt"), "not a site type"));
    ASSERT_TRUE(write(site + QStringLiteral("/broken.htt"), "<p>no header</p>\n"));
    struct Case {
        const char *file;
        const char *reason;
    };
    for (const Case c : {Case{"missing.html", "not found"}, Case{"notes.txt", "not of a type the project publishes"},
                         Case{"broken.htt", "No header found in HTML template: broken.htt"}}) {
        const CliRun r = runCli({"publish", "--project", prj, "--ini", ini, "--current", site + QLatin1Char('/') + QLatin1String(c.file)});
        EXPECT_EQ(r.code, 1) << c.file << r.out.toStdString() << r.err.toStdString();
        // The reason may appear on either output, so both are searched.
        EXPECT_TRUE((r.out + r.err).contains(QLatin1String(c.reason))) << c.file << r.out.toStdString() << r.err.toStdString();
    }
    // A template is published under the name .html, so that is the name that must not turn up.
    EXPECT_FALSE(QFileInfo::exists(dest + QStringLiteral("/broken.html")));
}

// At the root of the login, --yes alone does not delete: that needs --yes-root.
TEST_F(PublishCli, DeletingAtARootNeedsItsOwnAnswer)
{
    RealFtpServer server(FtpServerKind::Pyftpdlib, FtpServerTls::Plain);
    QString why;
    if (!server.start(&why)) {
        if (FtpOnCi())
            FAIL() << why.toStdString();
        GTEST_SKIP() << why.toStdString();
    }
    // Put there directly and not by a publishing run, so it shows that deleting at the root also
    // reaches files the project never uploaded.
    ASSERT_TRUE(write(server.rootDir() + QStringLiteral("/precious.html"), "keep"));
    // The empty remote path makes the login folder itself the target.
    writeProject(tmFtp, QString(), server.port(), server.password());
    const CliRun refused = runCli({"delete-remote", "--project", prj, "--ini", ini, "--yes"});
    EXPECT_EQ(refused.code, 1) << refused.out.toStdString();
    // The refusal has to name the missing option, so the user learns how to go on.
    EXPECT_TRUE(refused.err.contains(QStringLiteral("--yes-root"))) << refused.err.toStdString();
    EXPECT_TRUE(QFileInfo::exists(server.rootDir() + QStringLiteral("/precious.html")));
    // Both options together: the same call that was refused above now deletes the file.
    const CliRun done = runCli({"delete-remote", "--project", prj, "--ini", ini, "--yes", "--yes-root"});
    EXPECT_EQ(done.code, 0) << done.out.toStdString() << done.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(server.rootDir() + QStringLiteral("/precious.html")));
}
