// markloom-cli sftp test against sshd: an unknown host refused with its
// fingerprint, then added with --accept-new-host-key; a changed key refused
// naming the known_hosts line; the server's data shown.
#include "transfer/sshdserver.h"

#include "common/testutil.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Drives the sftp command of the command-line program as a whole and judges it by exit code, its
// two output streams and the server's log. Each fixture test has its own server and home folder,
// and known_hosts in that home is the state one run leaves for the next, so the order of runs
// within a test matters. Exit code 0 means the session worked, 1 a refused host, 2 arguments that
// were not accepted. The usage cases need neither server nor home and run outside the fixture.
class SftpCliTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_SSHD(server);
        // Only the folder is made, not known_hosts, so a test starts with no host known.
        QDir().mkpath(home.filePath(QStringLiteral(".ssh")));
    }
    // The user's HOME is a temporary folder; no agent, no terminal answers.
    testutil::TCliRun run(const QStringList &extra, const QByteArray &password = {})
    {
        // The caller's words are put after the connection options, so extra may add further
        // options and has to end with the command word.
        QStringList args = {QStringLiteral("sftp"), QStringLiteral("--host"), QStringLiteral("127.0.0.1"),
                            QStringLiteral("--port"), QString::number(server.port()), QStringLiteral("--user"),
                            server.user()};
        return testutil::RunCli(args + extra, {{QStringLiteral("HOME"), home.path()},
                                               {QStringLiteral("SSH_AUTH_SOCK"), QString()},
                                               {QStringLiteral("MARKLOOM_SFTP_PASSWORD"), QString::fromUtf8(password)}},
                                60000);
    }
    QString knownHosts() const { return home.filePath(QStringLiteral(".ssh/known_hosts")); }

    SshdServer server;
    QTemporaryDir home;
};

TEST_F(SftpCliTest, UnknownHostRefusedThenAcceptedWithTheOption)
{
    const QStringList keyTest = {QStringLiteral("--key"), server.keyFile(), QStringLiteral("test")};
    testutil::TCliRun r = run(keyTest);
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains(server.hostKeyFingerprint())) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("--accept-new-host-key"))) << r.err.toStdString();
    // The refusal must leave nothing behind, or the second run would meet a known host and prove
    // nothing about the option.
    EXPECT_FALSE(QFile::exists(knownHosts()));
    EXPECT_FALSE(server.log().contains(QStringLiteral("mlsftp")));

    // The same arguments as before with one option added, so the different outcome can only come
    // from that option.
    r = run(QStringList{QStringLiteral("--accept-new-host-key")} + keyTest);
    ASSERT_EQ(r.code, 0) << r.err.toStdString() << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("Host key: ssh-ed25519 ") + server.hostKeyFingerprint())) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("Authentication methods: publickey, password"))) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("SFTP version: 3"))) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("posix-rename@openssh.com 1"))) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("Login folder: ") + server.remoteHome())) << r.out.toStdString();
    EXPECT_TRUE(testutil::readFile(knownHosts()).contains(QStringLiteral("[127.0.0.1]:%1 ").arg(server.port()).toUtf8()));

    // Known now; the password from the environment (no key on offer).
    r = run({QStringLiteral("test")}, server.password());
    // The accepting option is not passed this time: success shows that the entry written by the
    // run before is found.
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("Host key: ssh-ed25519 ") + server.hostKeyFingerprint() + QStringLiteral(" (known)")));
    EXPECT_TRUE(r.out.contains(QStringLiteral("Logged in: password")));
}

TEST_F(SftpCliTest, ChangedHostKeyRefusedEvenWithTheOption)
{
    // Written before the key changes, so the file holds the old key and the server then shows
    // another.
    testutil::writeFile(knownHosts(), server.knownHostsLine().toUtf8() + '\n');
    QString why;
    ASSERT_TRUE(server.changeHostKey(&why)) << why.toStdString();
    const testutil::TCliRun r = run({QStringLiteral("--accept-new-host-key"), QStringLiteral("test")}, server.password());
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.code, 1);
    // The file has a single line, so the entry in conflict is at number 1.
    EXPECT_TRUE(r.err.contains(knownHosts() + QStringLiteral(":1"))) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(server.hostKeyFingerprint())) << r.err.toStdString();
    EXPECT_FALSE(server.log().contains(QStringLiteral("mlsftp")));
}

TEST(SftpCli, UsageErrors)
{
    // Each list breaks one rule: the user is missing, a password is given on the command line, the
    // port is above 65535, or the command is unknown.
    const std::vector<QStringList> cases = {
        {QStringLiteral("sftp"), QStringLiteral("--host"), QStringLiteral("h"), QStringLiteral("test")}, // no user
        {QStringLiteral("sftp"), QStringLiteral("--host"), QStringLiteral("h"), QStringLiteral("--user"), QStringLiteral("u"),
         QStringLiteral("--password"), QStringLiteral("x"), QStringLiteral("test")},
        {QStringLiteral("sftp"), QStringLiteral("--host"), QStringLiteral("h"), QStringLiteral("--user"), QStringLiteral("u"),
         QStringLiteral("--port"), QStringLiteral("70000"), QStringLiteral("test")},
        {QStringLiteral("sftp"), QStringLiteral("--host"), QStringLiteral("h"), QStringLiteral("--user"), QStringLiteral("u"),
         QStringLiteral("ls")},
    };
    for (const QStringList &args : cases) {
        const testutil::TCliRun r = testutil::RunCli(args, {}, 30000);
        EXPECT_EQ(r.code, 2) << args.join(QLatin1Char(' ')).toStdString();
    }
}

} // namespace
