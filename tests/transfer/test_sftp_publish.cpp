// Publishing an SFTP project with markloom-cli (the window's engine) to
// OpenSSH's sshd: first publish, nothing changed, a change and a deletion
// with --sync, the dry run against the real run, atomic pages, delete-remote
// beside a link to a folder outside, host keys, and a jailed login.
#include "project/core/projectinfo.h"
#include "publishtestutil.h"
#include "transfer/sshdserver.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace publishtest;

namespace {

// Publishes a small site through the command-line program to a local SSH server and judges each
// run by exit code, printed lines and the files on the server's disk. A test calls startServer,
// which fills the site, home and project paths, then writeProject, which needs those paths and the
// server's port, and then publish or cli. The runs of a test build on each other, since each one
// compares the site with what the run before it left on the server.
QStringList linesWith(const QString &out, const QString &prefix)
{
    QStringList n;
    // A line counts only if it starts with the prefix once trimmed. The rest is cut at the first "
    // - " and then at the first " (", so "File copied: index.html (9 B)" gives index.html.
    for (const QString &l : out.split(QLatin1Char('\n'))) {
        const QString t = l.trimmed();
        if (t.startsWith(prefix))
            n << t.mid(prefix.size()).section(QStringLiteral(" - "), 0, 0).section(QStringLiteral(" ("), 0, 0);
    }
    // Sorted, so two runs can be compared by what they did and not by the order in which they did
    // it.
    n.sort();
    return n;
}

class SftpPublish : public ::testing::Test {
protected:
    // Must run first in a test: the paths below stay empty until then. It returns void because the
    // ASSERT macros can only leave a void function.
    void startServer(bool chroot = false)
    {
        // Set before REQUIRE_SSHD, so that the mode is known when the macro deals with the server.
        server.chroot = chroot;
        REQUIRE_SSHD(server);
        site = tmp.filePath(QStringLiteral("site"));
        home = tmp.filePath(QStringLiteral("home"));
        QDir().mkpath(home + QStringLiteral("/.ssh"));
        // Makes the server a known host, without which a publish is refused, as
        // HostKeysAsSshChecksThem shows by removing this file.
        ASSERT_TRUE(write(home + QStringLiteral("/.ssh/known_hosts"), server.knownHostsLine().toUtf8() + '\n'));
        ASSERT_TRUE(write(site + QStringLiteral("/index.html"), "<p>index</p>"));
        // Folder and file name hold spaces and letters beyond ASCII, so a wrong conversion of a
        // path shows up in the comparison of the trees.
        ASSERT_TRUE(write(site + QStringLiteral("/Grüße ß/é page.html"), "<p>é</p>"));
        // The byte 0x89 alone is not valid UTF-8, so treating this file as text anywhere on the
        // way would change it and fail the byte comparison.
        ASSERT_TRUE(write(site + QStringLiteral("/img/🙂 smile.png"), QByteArray(300000, '\x89')));
        // Two folders deep, so the upload has to create a parent before its child.
        ASSERT_TRUE(write(site + QStringLiteral("/a/b/deep.css"), "p{}"));
        prj = tmp.filePath(QStringLiteral("site.prj"));
    }
    // Writes to the same project file each time, so a second call within a test aims the project
    // at another remote folder. An empty keyFile leaves the login to the default key in the home
    // folder.
    void writeProject(const QString &remote, const QString &keyFile)
    {
        TProjectInfo p(prj);
        p.ProjName = QStringLiteral("Site");
        p.ProjPath = site + QLatin1Char('/');
        p.TextTypes = QStringLiteral("htm*,css");
        p.BinTypes = QStringLiteral("png");
        p.TransferMode = tmFtp;
        p.Protocol = tpSftp;
        p.Host = QStringLiteral("127.0.0.1");
        p.Port = server.port();
        p.Username = server.user();
        p.KeyFile = keyFile;
        p.RemotePath = remote;
        p.Changed = true;
        ASSERT_TRUE(WriteProjectFile(p));
    }
    // HOME is the test's folder: its known_hosts, no agent.
    testutil::TCliRun cli(const QStringList &args, const QByteArray &password = {})
    {
        // The environment is set for each run, so neither the tester's own ssh files nor their
        // settings decide the result. The password travels in a variable and is empty unless a
        // test passes one.
        return testutil::RunCli(args, {{QStringLiteral("HOME"), home},
                                       {QStringLiteral("XDG_CONFIG_HOME"), tmp.filePath(QStringLiteral("xdg"))},
                                       {QStringLiteral("SSH_AUTH_SOCK"), QString()},
                                       {QStringLiteral("MARKLOOM_SFTP_PASSWORD"), QString::fromUtf8(password)}},
                                60000);
    }
    // Passes no password, so it suits key logins only; the jailed login calls cli itself with the
    // same arguments.
    testutil::TCliRun publish(const QStringList &extra = {})
    {
        return cli(QStringList{QStringLiteral("publish"), QStringLiteral("--project"), prj, QStringLiteral("--all")} + extra);
    }

    SshdServer server;
    QTemporaryDir tmp;
    QString site, home, prj;
};

TEST_F(SftpPublish, FirstPublishRepublishChangeAndSync)
{
    startServer();
    writeProject(QStringLiteral("www/site"), server.keyFile()); // relative to the login folder
    const QString remote = server.homeDir() + QStringLiteral("/www/site");
    // In code unit order, as tree must return it: the capital G comes before the small letters,
    // and "img" before "index.html".
    const QStringList all = {QStringLiteral("Grüße ß/é page.html"), QStringLiteral("a/b/deep.css"),
                             QStringLiteral("img/🙂 smile.png"), QStringLiteral("index.html")};

    testutil::TCliRun r = publish();
    ASSERT_EQ(r.code, 0) << r.out.toStdString() << r.err.toStdString();
    EXPECT_EQ(tree(remote), all);
    for (const QString &f : all) {
        EXPECT_EQ(testutil::readFile(remote + QLatin1Char('/') + f), testutil::readFile(site + QLatin1Char('/') + f)) << f.toStdString();
        // The exact second of the local file: the next run compares it.
        EXPECT_EQ(mtime(remote + QLatin1Char('/') + f).toSecsSinceEpoch(), mtime(site + QLatin1Char('/') + f).toSecsSinceEpoch());
    }
    EXPECT_TRUE(r.out.contains(QStringLiteral("SFTP: 127.0.0.1 ==> www/site"))) << r.out.toStdString();

    // Nothing changed: nothing uploaded.
    r = publish();
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // Rests on the file times kept by the first run: with equal seconds on both sides there is
    // nothing to copy.
    EXPECT_TRUE(linesWith(r.out, QStringLiteral("File copied: ")).isEmpty()) << r.out.toStdString();

    // A change (one second newer is enough over SFTP) and a deletion; the
    // dry run lists exactly what the run then does.
    const QString page = site + QStringLiteral("/Grüße ß/é page.html");
    ASSERT_TRUE(write(page, "<p>é changed</p>"));
    // The test may reach this point within the second of the first upload, so the time is set from
    // the remote copy and not left to the clock.
    ASSERT_TRUE(setTime(page, mtime(remote + QStringLiteral("/Grüße ß/é page.html")).addSecs(2)));
    QFile::remove(site + QStringLiteral("/a/b/deep.css"));
    // The dry run has to come before the real one, which leaves nothing to list.
    const testutil::TCliRun dry = publish({QStringLiteral("--sync"), QStringLiteral("--dry-run")});
    ASSERT_EQ(dry.code, 0) << dry.err.toStdString();
    EXPECT_EQ(tree(remote), all) << "a dry run changes nothing";
    r = publish({QStringLiteral("--sync")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // The log names the file without its folder, so the expected text is "é page.html" and not the
    // whole relative path.
    EXPECT_EQ(linesWith(r.out, QStringLiteral("File copied: ")), QStringList{QStringLiteral("é page.html")});
    EXPECT_EQ(linesWith(r.out, QStringLiteral("File deleted: ")), QStringList{QStringLiteral("deep.css")});
    EXPECT_EQ(linesWith(dry.out, QStringLiteral("Would copy: ")), linesWith(r.out, QStringLiteral("File copied: ")));
    EXPECT_EQ(linesWith(dry.out, QStringLiteral("Would delete: ")), linesWith(r.out, QStringLiteral("File deleted: ")));
    EXPECT_EQ(testutil::readFile(remote + QStringLiteral("/Grüße ß/é page.html")), QByteArray("<p>é changed</p>"));
    EXPECT_FALSE(QFileInfo::exists(remote + QStringLiteral("/a/b/deep.css")));

    // Atomic pages: the new page replaces the old one by a rename; nothing
    // of the temporary names stays.
    ASSERT_TRUE(write(site + QStringLiteral("/index.html"), "<p>index 2</p>"));
    // Five seconds ahead of the clock, so the page is newer than the copy uploaded moments ago.
    ASSERT_TRUE(setTime(site + QStringLiteral("/index.html"), QDateTime::currentDateTime().addSecs(5)));
    r = publish({QStringLiteral("--atomic")});
    ASSERT_EQ(r.code, 0) << r.out.toStdString() << r.err.toStdString();
    EXPECT_EQ(testutil::readFile(remote + QStringLiteral("/index.html")), QByteArray("<p>index 2</p>"));
    EXPECT_EQ(tree(remote).filter(QStringLiteral(".mlpart")), QStringList());
}

TEST_F(SftpPublish, DeleteRemoteLeavesWhatALinkPointsTo)
{
    startServer();
    // An absolute remote path this time, and no key file in the project.
    writeProject(server.remoteHome() + QStringLiteral("/pub"), QString());
    // The user's default key in ~/.ssh.
    QFile::copy(server.keyFile(), home + QStringLiteral("/.ssh/id_ed25519"));
    // OpenSSH does not use a private key that others can read, so the copy is limited to its
    // owner.
    QFile::setPermissions(home + QStringLiteral("/.ssh/id_ed25519"), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const QString remote = server.homeDir() + QStringLiteral("/pub");
    ASSERT_EQ(publish().code, 0);
    const QString outside = server.homeDir() + QStringLiteral("/keep");
    ASSERT_TRUE(write(outside + QStringLiteral("/precious.html"), "mine"));
    // The link is made after publishing and lies inside the remote folder, so a deletion that
    // followed it would reach precious.html.
    ASSERT_TRUE(QFile::link(outside, remote + QStringLiteral("/link-out")));

    const testutil::TCliRun r = cli({QStringLiteral("delete-remote"), QStringLiteral("--project"), prj, QStringLiteral("--yes")});
    EXPECT_EQ(r.code, 0) << r.out.toStdString() << r.err.toStdString();
    EXPECT_EQ(testutil::readFile(outside + QStringLiteral("/precious.html")), QByteArray("mine"));
    EXPECT_TRUE(tree(remote).isEmpty()) << tree(remote).join(QLatin1Char(',')).toStdString();
}

TEST_F(SftpPublish, HostKeysAsSshChecksThem)
{
    startServer();
    writeProject(QStringLiteral("www"), server.keyFile());
    // Unknown: refused with the fingerprint, then accepted with the option.
    QFile::remove(home + QStringLiteral("/.ssh/known_hosts"));
    testutil::TCliRun r = publish();
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains(server.hostKeyFingerprint())) << r.err.toStdString();
    // The refusal must come before any work on the server: not even the target folder may exist.
    EXPECT_FALSE(QFileInfo::exists(server.homeDir() + QStringLiteral("/www")));
    r = publish({QStringLiteral("--accept-new-host-key")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(tree(server.homeDir() + QStringLiteral("/www")).size(), 4);

    // Changed: refused even with the option; nothing sent.
    QString why;
    // The known_hosts file now holds the key accepted by the run above, so the new key contradicts
    // an entry instead of being unknown.
    ASSERT_TRUE(server.changeHostKey(&why)) << why.toStdString();
    ASSERT_TRUE(write(site + QStringLiteral("/new.html"), "<p>new</p>"));
    r = publish({QStringLiteral("--accept-new-host-key")});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains(home + QStringLiteral("/.ssh/known_hosts:1")) || r.out.contains(home + QStringLiteral("/.ssh/known_hosts:1")))
        << r.err.toStdString() << r.out.toStdString();
    EXPECT_FALSE(QFileInfo::exists(server.homeDir() + QStringLiteral("/www/new.html")));
}

TEST_F(SftpPublish, JailedLoginWithPassword)
{
    startServer(/*chroot=*/true);
    // Inside the jail: published; outside it: a clear error, nothing made.
    writeProject(QStringLiteral("/www/site"), tmp.filePath(QStringLiteral("no-such-key")));
    // The project names a key file that does not exist, which leaves the password as the way to
    // log in.
    testutil::TCliRun r = cli({QStringLiteral("publish"), QStringLiteral("--project"), prj, QStringLiteral("--all")}, server.password());
    ASSERT_EQ(r.code, 0) << r.out.toStdString() << r.err.toStdString();
    // The login sees /www/site, but on disk the files lie below the jail folder, where the test
    // looks for them.
    EXPECT_EQ(tree(server.jailDir() + QStringLiteral("/www/site")).size(), 4);

    // A path as seen from outside the jail. The error has to name the login folder, /www, so the
    // user can correct the project.
    writeProject(QStringLiteral("/home/mlsftp/www"), tmp.filePath(QStringLiteral("no-such-key")));
    r = cli({QStringLiteral("publish"), QStringLiteral("--project"), prj, QStringLiteral("--all")}, server.password());
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE((r.out + r.err).contains(QStringLiteral("login folder is /www"))) << r.out.toStdString() << r.err.toStdString();
}

} // namespace
