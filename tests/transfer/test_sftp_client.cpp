// The SFTP client against OpenSSH's sshd: logins in ssh's order, host keys
// checked as ssh checks them, and the remote-folder operations.
#include "transfer/core/extftp.h"
#include "transfer/core/sftpclient.h"
#include "transfer/sshdserver.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Runs the client in process against a live sshd and checks both ends: what the client reports,
// and what lies on the server's disk or in its log. A test starts the server, takes settings that
// point into a temporary user folder, prepares known_hosts, and only then connects. Callbacks on
// the client play the user: they answer, count the questions, or fail the test when a question
// must not come. The host key is settled before any login, so refused hosts are also checked for
// an untouched log. Reading a file that cannot be opened gives empty bytes here, not a failure.
QByteArray readAll(const QString &name)
{
    QFile f(name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Replaces the whole content, so a loop can reuse one file for each case. A failed ASSERT leaves
// only this helper; the calling test runs on.
void writeAll(const QString &name, const QByteArray &data)
{
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(data);
}

class SftpClientTest : public ::testing::Test {
protected:
    // Each test calls this first, not SetUp, because the chroot choice has to be made before the
    // server starts.
    void startServer(bool chroot = false)
    {
        server.chroot = chroot;
        REQUIRE_SSHD(server);
        // Opening a file for writing does not create its folder, so without this known_hosts could
        // not be written.
        QDir().mkpath(userHome.filePath(QStringLiteral(".ssh")));
    }
    // The user's own folders, never the host's: ~/.ssh and the global file.
    TSftpSettings settings() const
    {
        // Call it after startServer, since port and user come from the running server. The agent
        // is off unless a test turns it on, so an agent on the machine cannot log in for a test.
        TSftpSettings s;
        s.host = QStringLiteral("127.0.0.1");
        s.port = server.port();
        s.user = server.user();
        s.sshDir = userHome.filePath(QStringLiteral(".ssh"));
        s.globalKnownHostsFile = userHome.filePath(QStringLiteral("ssh_known_hosts"));
        s.useAgent = false;
        s.timeoutMs = 15000;
        return s;
    }
    QString knownHosts() const { return userHome.filePath(QStringLiteral(".ssh/known_hosts")); }
    // Leaves exactly one entry, the server's current key; lines written earlier are lost.
    void trustServer() { writeAll(knownHosts(), server.knownHostsLine().toUtf8() + '\n'); }
    // A client that trusts the server and logs in with the plain key.
    std::unique_ptr<TSftpClient> loggedIn()
    {
        // Trust has to be on disk before Connect, because no callback is set here to accept an
        // unknown host.
        trustServer();
        TSftpSettings s = settings();
        s.keyFile = server.keyFile();
        auto c = std::make_unique<TSftpClient>(s);
        // ASSERT cannot be used in a function that returns a value, so a failed login still hands
        // back the client. Callers that depend on the session check Connected() themselves.
        EXPECT_TRUE(c->Connect()) << c->Error().toStdString() << "\n" << server.log().toStdString();
        return c;
    }

    SshdServer server;
    QTemporaryDir userHome;
};

TEST_F(SftpClientTest, LogsInWithAgentKeyFilePassphraseOrPassword)
{
    startServer();
    trustServer();
    SshAgent agent;
    QString why;
    ASSERT_TRUE(agent.start(&why)) << why.toStdString();
    ASSERT_TRUE(agent.add(server.keyFile(), &why)) << why.toStdString();
    // The default keys of the user's folder.
    QFile::copy(server.lockedKeyFile(), userHome.filePath(QStringLiteral(".ssh/id_ecdsa")));
    // The locked key lies under a default name, so it is found without being named in the
    // settings. That is what the pass phrase case relies on.
    QFile::copy(server.lockedKeyFile() + QStringLiteral(".pub"), userHome.filePath(QStringLiteral(".ssh/id_ecdsa.pub")));

    struct Case {
        const char *name;
        bool agent;
        QString keyFile;
        QByteArray storedPassword;
        // Answers are handed out from the front, one for each question; with none left the
        // callback declines.
        QList<QByteArray> typedPasswords;
        QString expectedMethod;
        int passphraseQuestions;
        int passwordQuestions;
    };
    // A named key file, even a missing one, keeps the default key out of play: the last case
    // expects no pass phrase question although the locked id_ecdsa is there.
    const QString noKeys = userHome.filePath(QStringLiteral("nothing-here"));
    // In each case only the expected method can succeed or is due first. With the agent, the key
    // file and the stored password are both wrong. In the last case the stored "wrong" is refused,
    // "also wrong" is typed and refused, then the right password is typed: two questions.
    const std::vector<Case> cases = {
        {"agent first", true, server.strangerKeyFile(), "wrong", {}, QStringLiteral("publickey (agent)"), 0, 0},
        {"project key file", false, server.keyFile(), "", {}, QStringLiteral("publickey ") + server.keyFile(), 0, 0},
        {"default key with pass phrase", false, QString(), "", {}, QStringLiteral("publickey ") + userHome.filePath(QStringLiteral(".ssh/id_ecdsa")), 1, 0},
        {"stored password", false, server.strangerKeyFile(), server.password(), {}, QStringLiteral("password"), 0, 0},
        {"refused password asked again", false, noKeys, "wrong", {"also wrong", server.password()}, QStringLiteral("password"), 0, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TSftpSettings s = settings();
        s.useAgent = c.agent;
        // The socket is set in each case, so useAgent alone decides. In the second case the agent
        // holds the very same key, and only the method text tells that the file was used.
        s.agentSocket = agent.socket();
        s.keyFile = c.keyFile;
        s.password = c.storedPassword;
        TSftpClient client(s);
        int passphraseAsked = 0, passwordAsked = 0;
        client.OnPassphrase = [&](const QString &, int, QByteArray &p) {
            ++passphraseAsked;
            p = SshdServer::lockedKeyPassphrase();
            return true;
        };
        // A copy, because the cases are const and the callback takes answers out of the list.
        QList<QByteArray> typed = c.typedPasswords;
        client.OnPassword = [&](int, QByteArray &p) {
            ++passwordAsked;
            if (typed.isEmpty())
                return false;
            p = typed.takeFirst();
            return true;
        };
        ASSERT_TRUE(client.Connect()) << client.Error().toStdString();
        EXPECT_EQ(client.AuthMethodUsed(), c.expectedMethod);
        EXPECT_EQ(passphraseAsked, c.passphraseQuestions);
        EXPECT_EQ(passwordAsked, c.passwordQuestions);
        // An empty path resolves to the login folder, which shows that the SFTP session works and
        // not just the login.
        EXPECT_EQ(client.RealPath(QString()), server.remoteHome());
    }

    // Nothing the server takes: a clear refusal, no endless asking.
    TSftpSettings s = settings();
    s.keyFile = server.strangerKeyFile();
    TSftpClient client(s);
    int asked = 0;
    // The callback would go on answering up to ten times, so the expected 3 is the client's own
    // limit. The cap only keeps the test from running forever if that limit were lost.
    client.OnPassword = [&](int, QByteArray &p) {
        p = "nope";
        return ++asked <= 10;
    };
    EXPECT_FALSE(client.Connect());
    EXPECT_EQ(asked, 3);
    EXPECT_TRUE(client.Error().contains(QStringLiteral("refused"))) << client.Error().toStdString();
}

TEST_F(SftpClientTest, UnknownHostIsAskedAndAddedOnlyWhenAccepted)
{
    startServer();
    TSftpSettings s = settings();
    s.keyFile = server.keyFile();
    // Refusal has to come first, since accepting writes the entry and ends the questions. The
    // single question in the second round also shows that the refusal stored nothing.
    for (bool accept : {false, true}) {
        SCOPED_TRACE(accept ? "accepted" : "refused");
        TSftpClient client(s);
        TSftpHostKey asked;
        int questions = 0;
        client.OnUnknownHost = [&](const TSftpHostKey &k) {
            asked = k;
            ++questions;
            return accept;
        };
        EXPECT_EQ(client.Connect(), accept) << client.Error().toStdString();
        EXPECT_EQ(questions, 1);
        EXPECT_EQ(asked.keyType, QStringLiteral("ssh-ed25519"));
        EXPECT_EQ(asked.fingerprint, server.hostKeyFingerprint());
        EXPECT_EQ(asked.hostEntry, QStringLiteral("[127.0.0.1]:%1").arg(server.port()));
        if (!accept) {
            EXPECT_FALSE(QFile::exists(knownHosts()));
            EXPECT_TRUE(client.Error().contains(server.hostKeyFingerprint())) << client.Error().toStdString();
            // Nothing of the login reached the server.
            EXPECT_FALSE(server.log().contains(QStringLiteral("mlsftp"))) << server.log().toStdString();
        }
    }
    // Fields are counted from 0 and split at blanks: host, key type, key. Section 2 onwards
    // compares the key itself and leaves the spelling of the host open.
    EXPECT_TRUE(readAll(knownHosts()).contains(server.knownHostsLine().section(QLatin1Char(' '), 2).toUtf8()));
    // Known now: no question.
    TSftpClient again(s);
    again.OnUnknownHost = [](const TSftpHostKey &) {
        ADD_FAILURE() << "asked for a known host";
        return false;
    };
    EXPECT_TRUE(again.Connect()) << again.Error().toStdString();
    EXPECT_EQ(again.HostKey().state, TSftpHostKeyState::Known);
}

TEST_F(SftpClientTest, KnownHostsAsSshReadsThem)
{
    startServer();
    const QByteArray line = server.knownHostsLine().toUtf8() + '\n';
    const QString hashedFile = userHome.filePath(QStringLiteral("hashed"));
    writeAll(hashedFile, line);
    QString why;
    // ssh-keygen -H rewrites the file in place with hashed host names, which is why a separate
    // copy is used and read back.
    ASSERT_TRUE(RunTool(QStringLiteral("ssh-keygen"), {QStringLiteral("-H"), QStringLiteral("-f"), hashedFile}, &why))
        << why.toStdString();
    const QByteArray hashed = readAll(hashedFile);
    // Makes sure that the hashing took place; otherwise the hashed case would only repeat the
    // plain one.
    ASSERT_TRUE(hashed.startsWith("|1|"));
    struct Case {
        const char *name;
        QByteArray user, global;
    };
    // The first case makes the reader pass over a comment and another host's key. The other two
    // leave one of the files empty, so the match can only come from the file under test.
    const Case cases[] = {
        {"plain line among others", "# mine\nexample.org ssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAAIOMqqnkVzrm0SdG6UOoqKLsabgH5C9okWi0dh2l9GKJl\n" + line, ""},
        {"hashed name", hashed, ""},
        {"system-wide file", "", line},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Both files are rewritten in each round, also with nothing, so an entry of the case
        // before cannot satisfy this one.
        writeAll(knownHosts(), c.user);
        writeAll(settings().globalKnownHostsFile, c.global);
        TSftpSettings s = settings();
        s.keyFile = server.keyFile();
        TSftpClient client(s);
        client.OnUnknownHost = [](const TSftpHostKey &) {
            ADD_FAILURE() << "asked for a known host";
            return false;
        };
        EXPECT_TRUE(client.Connect()) << client.Error().toStdString();
    }
}

TEST_F(SftpClientTest, ChangedHostKeyIsRefusedNamingTheLineAndNothingIsSent)
{
    startServer();
    writeAll(knownHosts(), "# first line\n" + server.knownHostsLine().toUtf8() + '\n');
    QString why;
    ASSERT_TRUE(server.changeHostKey(&why)) << why.toStdString();
    TSftpSettings s = settings();
    // Key and password are both right, so only the host key can be the reason for the refusal.
    s.keyFile = server.keyFile();
    s.password = server.password();
    TSftpClient client(s);
    client.OnUnknownHost = [](const TSftpHostKey &) {
        ADD_FAILURE() << "a changed key must not be offered for acceptance";
        // Accepts on purpose: if the client did ask, Connect would be free to go on and the checks
        // below would fail as well.
        return true;
    };
    client.OnPassword = [](int, QByteArray &) {
        ADD_FAILURE() << "password asked";
        return false;
    };
    EXPECT_FALSE(client.Connect());
    EXPECT_EQ(client.HostKey().state, TSftpHostKeyState::Changed);
    EXPECT_EQ(client.HostKey().knownLine, knownHosts() + QStringLiteral(":2"));
    EXPECT_TRUE(client.Error().contains(knownHosts() + QStringLiteral(":2"))) << client.Error().toStdString();
    EXPECT_TRUE(client.Error().contains(server.hostKeyFingerprint())) << client.Error().toStdString();
    EXPECT_FALSE(server.log().contains(QStringLiteral("mlsftp"))) << server.log().toStdString();
    EXPECT_FALSE(client.Connected());
}

TEST_F(SftpClientTest, FolderAndFileOperationsWithUtf8NamesAndLinks)
{
    startServer();
    auto c = loggedIn();
    ASSERT_TRUE(c->Connected());
    EXPECT_EQ(c->SftpVersion(), 3);
    // A plain rename in version 3 of the protocol does not replace an existing file; replacing it
    // in one step, as tested below, needs this extension.
    EXPECT_TRUE(c->HasPosixRename());

    const QString dir = QStringLiteral("Grüße ß é 🙂");
    ASSERT_TRUE(c->MakeDir(dir)) << c->Error().toStdString();
    EXPECT_FALSE(c->MakeDir(dir)); // exists
    // One line is 15 bytes in UTF-8, as ß takes two, so the page has 300000 bytes.
    const QByteArray page = QByteArray("<p>Straße</p>\n").repeated(20000); // several blocks
    QBuffer src;
    src.setData(page);
    src.open(QIODevice::ReadOnly);
    // Starts at -1, so a progress callback that is not called at all cannot pass for a finished
    // one.
    qint64 lastDone = -1, total = 0;
    const QString file = dir + QStringLiteral("/index page.html");
    ASSERT_EQ(c->Upload(src, file, [&](qint64 d, qint64 t) { lastDone = d, total = t; }), frOk) << c->Error().toStdString();
    EXPECT_EQ(lastDone, page.size());
    EXPECT_EQ(total, page.size());
    // Read from the disk and not through the client, so a mistake made alike in sending and
    // fetching would show. Relative remote paths start at the server's home folder.
    EXPECT_EQ(readAll(server.homeDir() + QLatin1Char('/') + file), page);

    // Whole seconds, because version 3 of the protocol carries no fractions, and UTC, so the time
    // zone of the machine does not matter.
    const QDateTime t = QDateTime(QDate(2021, 3, 4), QTime(5, 6, 7), Qt::UTC);
    ASSERT_TRUE(c->SetModified(file, t)) << c->Error().toStdString();
    EXPECT_EQ(QFileInfo(server.homeDir() + QLatin1Char('/') + file).lastModified().toUTC(), t);

    // A link to a folder outside shows as a link.
    ASSERT_TRUE(QFile::link(QDir::rootPath() + QStringLiteral("etc"), server.homeDir() + QLatin1Char('/') + dir + QStringLiteral("/out")));
    std::vector<TSftpEntry> list;
    ASSERT_TRUE(c->List(dir, list)) << c->Error().toStdString();
    // Exactly two entries: the page and the link, so "." and ".." must not be listed.
    ASSERT_EQ(list.size(), 2u);
    // The server gives no fixed order, so the entries are sorted by name before they are checked
    // by index.
    std::sort(list.begin(), list.end(), [](auto &a, auto &b) { return a.name < b.name; });
    EXPECT_EQ(list[0].name, QStringLiteral("index page.html"));
    EXPECT_EQ(list[0].type, TSftpEntry::File);
    EXPECT_EQ(list[0].size, page.size());
    EXPECT_EQ(list[0].modified, t);
    EXPECT_EQ(list[1].name, QStringLiteral("out"));
    EXPECT_EQ(list[1].type, TSftpEntry::Link);
    TSftpEntry e;
    // Stat must describe the link itself; if it followed it, the type would be that of the folder
    // behind it.
    ASSERT_TRUE(c->Stat(dir + QStringLiteral("/out"), e));
    EXPECT_EQ(e.type, TSftpEntry::Link);

    // Rename over an existing file: only with overwrite, and atomically.
    QBuffer next;
    next.setData("new");
    next.open(QIODevice::ReadOnly);
    const QString part = dir + QStringLiteral("/.part");
    ASSERT_EQ(c->Upload(next, part), frOk);
    // The refused rename must leave both files as they are: the target is compared next, and the
    // source is needed for the second try.
    EXPECT_FALSE(c->Rename(part, file, false));
    EXPECT_EQ(readAll(server.homeDir() + QLatin1Char('/') + file), page);
    ASSERT_TRUE(c->Rename(part, file, true)) << c->Error().toStdString();
    EXPECT_EQ(readAll(server.homeDir() + QLatin1Char('/') + file), QByteArray("new"));
    EXPECT_FALSE(c->Stat(part, e));

    // The folder still holds the page and the link. Both have to be removed before RemoveDir can
    // succeed below.
    EXPECT_FALSE(c->RemoveDir(dir)); // not empty
    ASSERT_TRUE(c->Remove(dir + QStringLiteral("/out")));
    // Removing the link must not touch the folder it points to.
    EXPECT_TRUE(QFileInfo::exists(QStringLiteral("/etc/hostname")) || QFileInfo::exists(QStringLiteral("/etc")));
    ASSERT_TRUE(c->Remove(file));
    EXPECT_FALSE(c->Remove(file));
    ASSERT_TRUE(c->RemoveDir(dir));
    EXPECT_FALSE(QFileInfo::exists(server.homeDir() + QLatin1Char('/') + dir));

    QBuffer back;
    back.open(QIODevice::WriteOnly);
    // A missing file is reported as a failed download, through the result code and not by an empty
    // buffer.
    EXPECT_EQ(c->Download(QStringLiteral("missing"), back), frDownloadFailed);
}

TEST_F(SftpClientTest, CancelStopsAnUploadAfterItsBlock)
{
    startServer();
    auto c = loggedIn();
    QBuffer src;
    // 4 MiB, enough for several progress calls, so that the cancel on the second one comes while
    // data is still to be sent.
    src.setData(QByteArray(4 * 1024 * 1024, 'x'));
    src.open(QIODevice::ReadOnly);
    int calls = 0;
    // Cancel is called from inside the progress callback, on the thread that uploads, so the place
    // where it strikes is the same in each run.
    EXPECT_EQ(c->Upload(src, QStringLiteral("big.bin"), [&](qint64 done, qint64) {
        if (++calls == 2)
            c->Cancel();
    }), frCancelled);
    // A part of the file may stay on the server; the client is only held to stopping before the
    // end.
    EXPECT_LT(QFileInfo(server.homeDir() + QStringLiteral("/big.bin")).size(), 4 * 1024 * 1024);
    // The session stays usable.
    c->ResetCancel();
    std::vector<TSftpEntry> list;
    // Works only after the reset, which clears the cancel request left by the upload.
    EXPECT_TRUE(c->List(QString(), list));
}

TEST_F(SftpClientTest, ChrootedServerShowsItsJailAsRoot)
{
    startServer(/*chroot=*/true);
    auto c = loggedIn();
    ASSERT_TRUE(c->Connected()) << server.log().toStdString();
    // The login folder is given as seen from inside the jail, not as its path on the disk.
    EXPECT_EQ(c->RealPath(QString()), QStringLiteral("/www"));
    // The parent of the root is the root itself, so a path cannot climb out.
    EXPECT_EQ(c->RealPath(QStringLiteral("/..")), QStringLiteral("/"));
    std::vector<TSftpEntry> list;
    ASSERT_TRUE(c->List(QStringLiteral("/"), list));
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].name, QStringLiteral("www"));
    ASSERT_TRUE(c->MakeDir(QStringLiteral("/www/site")));
    // The same folder seen from outside: the remote path is simply appended to the jail's folder.
    EXPECT_TRUE(QFileInfo(server.jailDir() + QStringLiteral("/www/site")).isDir());
    // The jail's root is not the user's; ".." above it stays inside.
    EXPECT_FALSE(c->MakeDir(QStringLiteral("/../../escape")));
    // Two places are checked: beside the jail, where the folder would be if ".." led out, and in
    // the jail's root, where "/../../escape" ends once the ".." parts are dropped.
    EXPECT_FALSE(QFileInfo::exists(server.jailDir() + QStringLiteral("/../escape")));
    EXPECT_FALSE(QFileInfo::exists(server.jailDir() + QStringLiteral("/escape")));
}

} // namespace
