// TExtFtp against real servers where a server's own behaviour showed a fault:
// a login folder whose name is the prefix of another, a pinned certificate on
// a server that refuses TLS, times in the server's clock, logged names that
// look like logins, passwords beyond ASCII, links and cycles in trees.
#include <gtest/gtest.h>

#include "realftpservers.h"
#include "app/core/cp1252.h"
#include "transfer/core/extftp.h"
#include "transfer/core/ftplogfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/stat.h>

#include "common/testutil.h"

namespace {

QString S(const char *s) { return QString::fromUtf8(s); }

// A client for srv, logging every protocol line into `log`.
struct RealClient {
    RealClient(const RealFtpServer &srv, int secureMode, const QString &caFile = QString())
        : ftp(caFile.isEmpty() ? QString() : QFileInfo(caFile).absolutePath() + QLatin1Char('/'),
              caFile.isEmpty() ? QString() : QFileInfo(caFile).fileName(), QString(), QString(), QByteArray())
    {
        ftp.settings().host = QStringLiteral("127.0.0.1");
        ftp.settings().port = srv.port();
        ftp.settings().user = srv.user();
        ftp.settings().password = srv.password();
        ftp.settings().connectTimeoutMs = 5000;
        ftp.settings().readTimeoutMs = 5000;
        ftp.SetSecureTransfer(secureMode);
        ftp.OnLog = [this](TFtpLogKind k, const QString &t) {
            if (k == TFtpLogKind::Sent)
                sent << t;
            log << t;
        };
    }
    std::string trace() const { return log.join(QLatin1Char('\n')).toStdString(); }
    TExtFtp ftp;
    QStringList sent, log;
};

void makeWritableDir(const QString &path)
{
    QDir().mkpath(path);
    ::chmod(QFile::encodeName(path).constData(), 0777);
}

} // namespace

// The login folder "/www" is no prefix of "/www2": a missing "/www2/site" is
// made where it was asked for, not below the login folder.
TEST(FtpRealFaults, ForceDirComparesTheLoginFolderByWholeNames)
{
    RealFtpServer srv(FtpServerKind::Proftpd, FtpServerTls::Plain);
    srv.defaultChdir = S("www");
    REQUIRE_SERVER(srv);
    makeWritableDir(srv.rootDir() + S("/www"));
    RealClient c(srv, 0);
    ASSERT_TRUE(c.ftp.DoConnect(1, false)) << c.ftp.IndyError().toStdString() << "\n" << c.trace();
    ASSERT_EQ(c.ftp.RemoteDir(), S("/www"));

    ASSERT_TRUE(c.ftp.ForceDir(S("/www2/site"))) << c.ftp.IndyError().toStdString() << "\n" << c.trace();
    EXPECT_EQ(c.ftp.CurrentDir(), S("/www2/site"));
    EXPECT_TRUE(QFileInfo(srv.rootDir() + S("/www2/site")).isDir());
    EXPECT_FALSE(QFileInfo::exists(srv.rootDir() + S("/www/site")));
    EXPECT_EQ(c.ftp.DCount, 0); // absolute, folders made on the way

    // Below the login folder itself the short way is still taken.
    ASSERT_TRUE(c.ftp.ForceDir(S("/www/pages/new")));
    EXPECT_TRUE(QFileInfo(srv.rootDir() + S("/www/pages/new")).isDir());
    EXPECT_EQ(c.ftp.CurrentDir(), S("/www/pages/new"));
    c.ftp.Disconnect();
}

TEST(FtpRealFaults, PathBelowComparesWholeComponents)
{
    struct Case {
        const char *path, *dir;
        bool below;
    };
    const Case cases[] = {
        {"/www/site", "/www", true},   {"/www", "/www", true},      {"/WWW/site", "/www", true},
        {"/www2/site", "/www", false}, {"/www2", "/www", false},    {"/ww", "/www", false},
        {"/any", "/", true},           {"/www/x", "/www/", true},  {"/x", "", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FtpPathIsBelow(S(c.path), S(c.dir)), c.below) << c.path << " in " << c.dir;
}

// "If available" against a server that refuses AUTH TLS: with a pinned
// fingerprint or a certificate question the login must not go out in clear.
TEST(FtpRealFaults, CertificateCheckWithoutTlsFailsBeforeTheLogin)
{
    RealFtpServer srv(FtpServerKind::Pyftpdlib, FtpServerTls::Plain);
    REQUIRE_SERVER(srv);
    for (int secureMode : {1, 0}) {
        for (int verify : {2, 1}) {
            RealClient c(srv, secureMode);
            c.ftp.VerifyPeerMode = verify;
            c.ftp.PeerFingerprint = S("AB:CD");
            bool asked = false;
            c.ftp.OnConfirmCert = [&](const TCerticateInfo &) { return asked = true; };
            EXPECT_FALSE(c.ftp.DoConnect(3, true)) << "mode " << secureMode << " verify " << verify;
            EXPECT_FALSE(c.ftp.Connected());
            EXPECT_FALSE(asked);
            EXPECT_TRUE(c.sent.filter(S("USER")).isEmpty()) << c.trace();
            EXPECT_TRUE(c.sent.filter(S("PASS")).isEmpty()) << c.trace();
            if (secureMode == 1) {
                EXPECT_EQ(c.sent.value(0), S("AUTH TLS")) << c.trace();
            }
            EXPECT_TRUE(c.ftp.IndyError().contains(S("Error verifying server certificate: the connection is not secured by TLS")));
        }
    }
    // Without a check "If available" goes on in clear, and says so.
    RealClient c(srv, 1);
    EXPECT_EQ(c.ftp.ServerName(), S("ftp://127.0.0.1:%1").arg(srv.port()));
    ASSERT_TRUE(c.ftp.DoConnect(1, true)) << c.ftp.IndyError().toStdString();
    EXPECT_FALSE(c.ftp.tlsActive());
    EXPECT_EQ(c.ftp.ServerName(), S("ftp://127.0.0.1:%1").arg(srv.port()));
    c.ftp.Disconnect();
}

// With TLS the fingerprint is compared right after the handshake: a wrong
// one ends the connection before USER, and ServerName says "ftps" only then.
TEST(FtpRealFaults, PinnedFingerprintIsCheckedBeforeTheLogin)
{
    QString why;
    const FtpTestCerts *certs = FtpTestCerts::get(&why);
    ASSERT_TRUE(certs) << why.toStdString();
    RealFtpServer srv(FtpServerKind::Pyftpdlib, FtpServerTls::Explicit);
    REQUIRE_SERVER(srv);

    RealClient probe(srv, 1, certs->caFile);
    ASSERT_TRUE(probe.ftp.DoConnect(1, false)) << probe.ftp.IndyError().toStdString();
    EXPECT_EQ(probe.ftp.ServerName(), S("ftps://127.0.0.1:%1").arg(srv.port()));
    const QString fp = probe.ftp.Fingerprint();
    probe.ftp.Disconnect();
    EXPECT_EQ(probe.ftp.ServerName(), S("ftp://127.0.0.1:%1").arg(srv.port())); // "If available", unconnected
    probe.ftp.SetSecureTransfer(2);
    EXPECT_EQ(probe.ftp.ServerName(), S("ftps://127.0.0.1:%1").arg(srv.port()));

    RealClient c(srv, 1, certs->caFile);
    c.ftp.VerifyPeerMode = 2;
    c.ftp.PeerFingerprint = QString(fp).replace(0, 2, fp.startsWith(S("00")) ? S("11") : S("00"));
    EXPECT_FALSE(c.ftp.DoConnect(1, true));
    EXPECT_TRUE(c.sent.filter(S("USER")).isEmpty()) << c.trace();
    EXPECT_EQ(c.ftp.IndyError(), S("Reported error: Error verifying server certificate"));

    // The certificate the user confirmed is asked about once; a reconnection
    // must meet the same certificate again without asking.
    RealClient ok(srv, 1, certs->caFile);
    ok.ftp.VerifyPeerMode = 1;
    int asked = 0;
    QStringList sentWhenAsked;
    ok.ftp.OnConfirmCert = [&](const TCerticateInfo &info) {
        ++asked;
        sentWhenAsked = ok.sent;
        return info.Fingerprint == fp;
    };
    ASSERT_TRUE(ok.ftp.DoConnect(1, true)) << ok.ftp.IndyError().toStdString();
    EXPECT_EQ(sentWhenAsked, QStringList{S("AUTH TLS")});
    ASSERT_TRUE(ok.ftp.ReConnect(QString(), false, false)) << ok.ftp.IndyError().toStdString();
    EXPECT_EQ(asked, 1);
    ok.ftp.Disconnect();
}

// vsftpd answering in its own clock two hours ahead of UTC: with that
// offset configured, MDTM times are read back into the true time, and a
// time set on the server comes back as it was set.
TEST(FtpRealFaults, MdtmInTheServersClockHonoursTheTimeOffset)
{
    RealFtpServer srv(FtpServerKind::Vsftpd, FtpServerTls::Plain);
    srv.localTimeZone = S("XYZ-2");
    REQUIRE_SERVER(srv);
    const QDateTime t(QDate(2023, 6, 7), QTime(8, 9, 10), Qt::UTC);
    const QString onDisk = srv.rootDir() + S("/f.txt");
    testutil::writeFile(onDisk, "x");
    {
        QFile f(onDisk);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(t, QFileDevice::FileModificationTime));
    }
    RealClient c(srv, 0);
    ASSERT_TRUE(c.ftp.DoConnect(1, false)) << c.ftp.IndyError().toStdString();
    ASSERT_FALSE(c.ftp.MdtmIsUtc());
    ASSERT_TRUE(c.ftp.GetFileList());
    // No offset known: the answer is taken as UTC.
    EXPECT_EQ(c.ftp.GetModTime(S("f.txt"), true), t.addSecs(2 * 3600)) << c.trace();
    c.ftp.TimeOffset = 120;
    EXPECT_EQ(c.ftp.GetTimeStamp(S("f.txt"), false), t.toLocalTime()) << c.trace();
    EXPECT_EQ(c.ftp.CheckTimeStamp(S("f.txt"), t.toLocalTime(), 5, false), 2);

    const QDateTime set = QDateTime(QDate(2022, 1, 2), QTime(3, 4, 5), Qt::UTC).toLocalTime();
    ASSERT_TRUE(c.ftp.SetTimeStamp(S("f.txt"), set, false)) << c.ftp.IndyError().toStdString() << "\n" << c.trace();
    EXPECT_EQ(QFileInfo(onDisk).lastModified().toUTC(), set.toUTC());
    EXPECT_EQ(c.ftp.GetTimeStamp(S("f.txt"), false), set);
    c.ftp.Disconnect();
}

TEST(FtpRealFaults, MdtmOfServersThatSetTimesIsUtc)
{
    // proftpd offers MFMT: its MDTM is UTC whatever offset is configured.
    RealFtpServer srv(FtpServerKind::Proftpd, FtpServerTls::Plain);
    REQUIRE_SERVER(srv);
    const QDateTime t(QDate(2023, 6, 7), QTime(8, 9, 10), Qt::UTC);
    testutil::writeFile(srv.rootDir() + S("/g.txt"), "x");
    {
        QFile f(srv.rootDir() + S("/g.txt"));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(t, QFileDevice::FileModificationTime));
    }
    RealClient c(srv, 0);
    ASSERT_TRUE(c.ftp.DoConnect(1, false)) << c.ftp.IndyError().toStdString();
    EXPECT_TRUE(c.ftp.MdtmIsUtc());
    c.ftp.TimeOffset = 120;
    EXPECT_EQ(c.ftp.GetModTime(S("g.txt"), false), t.toLocalTime());
    c.ftp.Disconnect();
}

// The protocol log masks logins by their command word: file names holding
// "user" or "pass" stay readable.
TEST(FtpRealFaults, ProtocolLogMasksByCommandWord)
{
    RealFtpServer srv(FtpServerKind::Pyftpdlib, FtpServerTls::Plain);
    REQUIRE_SERVER(srv);
    QTemporaryDir tmp;
    RealClient c(srv, 0);
    c.ftp.SetLogname(tmp.filePath(S("FtpLog.txt")));
    c.ftp.SetWriteLogFile(true);
    ASSERT_TRUE(c.ftp.DoConnect(1, false)) << c.ftp.IndyError().toStdString();
    testutil::writeFile(tmp.filePath(S("u.html")), "<p>users</p>");
    ASSERT_EQ(c.ftp.CopyFile(tmp.filePath(S("u.html")), S("userlist.html")), 0) << c.ftp.IndyError().toStdString();
    ASSERT_EQ(c.ftp.CopyFile(tmp.filePath(S("u.html")), S("passwords.txt")), 0) << c.ftp.IndyError().toStdString();
    EXPECT_TRUE(c.ftp.DeleteFile(S("passwords.txt"), true));
    c.ftp.Disconnect();
    c.ftp.SetWriteLogFile(false);
    const QString text = QString::fromLatin1(testutil::readFile(tmp.filePath(S("FtpLog.txt"))));
    EXPECT_TRUE(text.contains(S(": STOR userlist.html\r\n"))) << text.toStdString();
    EXPECT_TRUE(text.contains(S(": STOR passwords.txt\r\n")));
    EXPECT_TRUE(text.contains(S(": DELE passwords.txt\r\n")));
    EXPECT_TRUE(text.contains(S(": USER xxxxxx\r\n")));
    EXPECT_TRUE(text.contains(S(": PASS xxxxxx\r\n")));
    EXPECT_FALSE(text.contains(QString::fromLatin1(srv.password())));
    EXPECT_TRUE(QFileInfo::exists(srv.rootDir() + S("/userlist.html")));

    const std::pair<const char *, const char *> masks[] = {
        {"USER test", "USER xxxxxx"}, {"pass secret", "PASS xxxxxx"}, {"ACCT fw", "ACCT xxxxxx"},
        {"PASS", "PASS xxxxxx"},      {"STOR userlist.html", "STOR userlist.html"},
        {"CWD passwords", "CWD passwords"}, {"USERS x", "USERS x"},
    };
    for (const auto &m : masks)
        EXPECT_EQ(TIdLogFile::maskCommand(S(m.first)), S(m.second));
}

// Passwords beyond ASCII, kept as the code page 1252 bytes the user typed:
// a server speaking UTF-8 gets the same characters in UTF-8, any other the
// bytes as they are. Each server checks the password it was given.
TEST(FtpRealFaults, PasswordsWithCharactersBeyondAscii)
{
    const QString typed = S("p\u20ac\u2019\u00dfw"); // "p€’ßw"
    const QByteArray stored = cp1252::encode(typed);
    ASSERT_EQ(stored, QByteArray("p\x80\x92\xdfw"));
    struct Case {
        FtpServerKind kind;
        bool utf8; // does the server announce UTF8?
    };
    for (const Case &k : {Case{FtpServerKind::Pyftpdlib, true}, Case{FtpServerKind::Proftpd, true},
                          Case{FtpServerKind::PureFtpd, true}, Case{FtpServerKind::Proftpd, false}}) {
        RealFtpServer srv(k.kind, FtpServerTls::Plain);
        srv.noUtf8 = !k.utf8;
        srv.setPassword(k.utf8 ? typed.toUtf8() : stored);
        REQUIRE_SERVER(srv);
        RealClient c(srv, 0);
        c.ftp.settings().password = stored;
        ASSERT_TRUE(c.ftp.DoConnect(1, false)) << RealFtpServer::name(k.kind).toStdString() << (k.utf8 ? " UTF-8" : " 8-bit") << ": "
                                               << c.ftp.IndyError().toStdString() << "\n" << c.trace();
        EXPECT_EQ(c.ftp.ServerHasUtf8(), k.utf8) << RealFtpServer::name(k.kind).toStdString();
        EXPECT_FALSE(c.log.join(QLatin1Char('\n')).contains(typed));
        c.ftp.Disconnect();
        if (k.kind == FtpServerKind::Proftpd) { // the others answer refusals late
            c.ftp.settings().password = cp1252::encode(S("p\u20ac\u2019\u00dfx"));
            EXPECT_FALSE(c.ftp.DoConnect(1, false));
            EXPECT_TRUE(c.ftp.IndyError().contains(S("530")));
        }
    }
}

// pure-ftpd lists symbolic links as links: the tree walkers never enter
// them (a link to a folder elsewhere, a link back to its own folder), and a
// deletion removes the link, not what it points to.
TEST(FtpRealFaults, TreeWalkersDoNotFollowLinks)
{
    RealFtpServer srv(FtpServerKind::PureFtpd, FtpServerTls::Plain);
    REQUIRE_SERVER(srv);
    const QString root = srv.rootDir();
    for (const char *d : {"/site", "/site/sub", "/site/sub/deeper", "/keep"})
        makeWritableDir(root + S(d));
    for (const char *f : {"/site/a.html", "/site/sub/b.html", "/site/sub/deeper/c.html", "/keep/precious.html"})
        testutil::writeFile(root + S(f), "x");
    ASSERT_TRUE(QFile::link(S("../keep"), root + S("/site/out")));
    ASSERT_TRUE(QFile::link(S("."), root + S("/site/sub/loop")));

    RealClient c(srv, 0);
    ASSERT_TRUE(c.ftp.DoConnect(1, false)) << c.ftp.IndyError().toStdString();
    const int counted = c.ftp.DirFiles(S("site"));
    EXPECT_GE(counted, 3);
    EXPECT_LE(counted, 5); // the links may count as files
    EXPECT_EQ(c.ftp.CurrentDir(), S("/"));
    int files = 0;
    EXPECT_TRUE(c.ftp.DeleteTree(S("site"), true, files)) << c.ftp.IndyError().toStdString() << "\n" << c.trace();
    EXPECT_EQ(c.ftp.CurrentDir(), S("/"));
    EXPECT_TRUE(QFileInfo::exists(root + S("/keep/precious.html")));
    EXPECT_FALSE(QFileInfo::exists(root + S("/site")));
    EXPECT_EQ(c.ftp.GetCurrentDir(), S("/"));
    c.ftp.Disconnect();
}

// A listing beyond the configured limits (entries, bytes) is refused, and
// the connection stays in step for the next command.
TEST(FtpRealFaults, ListingLimits)
{
    RealFtpServer srv(FtpServerKind::Pyftpdlib, FtpServerTls::Plain);
    REQUIRE_SERVER(srv);
    for (int i = 0; i < 300; ++i)
        testutil::writeFile(srv.rootDir() + S("/file%1.html").arg(i, 3, 10, QLatin1Char('0')), "x");
    RealClient c(srv, 0);
    ASSERT_TRUE(c.ftp.DoConnect(1, false)) << c.ftp.IndyError().toStdString();
    ASSERT_TRUE(c.ftp.GetFileList());
    EXPECT_EQ(c.ftp.FileList().Count(), 300);

    c.ftp.settings().maxListingEntries = 100;
    c.ftp.InvalidateListing();
    EXPECT_FALSE(c.ftp.GetFileList());
    EXPECT_TRUE(c.ftp.IndyError().contains(S("more than 100 entries")));
    EXPECT_EQ(c.ftp.GetCurrentDir(), S("/"));

    c.ftp.settings().maxListingEntries = 100000;
    c.ftp.settings().maxListingBytes = 4096;
    c.ftp.InvalidateListing();
    EXPECT_FALSE(c.ftp.GetFileList());
    EXPECT_TRUE(c.ftp.IndyError().contains(S("more than 4096 bytes"))) << c.trace();
    EXPECT_EQ(c.ftp.GetCurrentDir(), S("/"));
    c.ftp.Disconnect();
}
