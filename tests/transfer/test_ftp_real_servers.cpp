// TExtFtp against real FTP servers started on 127.0.0.1: the whole round of a
// publishing run (login, ForceDir, upload, listing, time stamps, rename,
// delete, remove folders) in passive and active mode, plain and with TLS.
#include <gtest/gtest.h>

#include "realftpservers.h"
#include "transfer/core/extftp.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <openssl/ssl.h>

#include "common/testutil.h"

namespace {

// One row of the test table. tlsMax goes straight into the client's tlsMaxVersion, so 0 leaves the
// newest version open and TLS1_2_VERSION caps the session at TLS 1.2. The row also decides the
// test's name through caseName.
struct ServerCase {
    FtpServerKind kind;
    FtpServerTls tls;
    bool passive;
    int tlsMax; // 0: newest
};

// Builds the name googletest shows for a row. Names may hold letters, digits and underscores and
// must be unique, so hyphens in the server's name are cut out and each field that differs adds its
// own part. An explicit, passive row capped at TLS 1.2 ends in "_explicit_passive_tls12"; without
// the last suffix it would clash with the same row at tlsMax 0.
std::string caseName(const ::testing::TestParamInfo<ServerCase> &info)
{
    const ServerCase &c = info.param;
    std::string n = RealFtpServer::name(c.kind).toStdString();
    n.erase(std::remove(n.begin(), n.end(), '-'), n.end());
    n += c.tls == FtpServerTls::Plain ? "_plain" : c.tls == FtpServerTls::Explicit ? "_explicit" : "_implicit";
    n += c.passive ? "_passive" : "_active";
    if (c.tlsMax == TLS1_2_VERSION)
        n += "_tls12";
    return n;
}

// Makes repeatable test bytes: the same size and seed give the same array, so a failed comparison
// can be run again. The state wraps modulo 2^32, which is well defined for quint32, and the top 8
// bits of each state become one byte. With seed 0 the state starts at 1, the first step gives
// 1015568748, and the first byte is 60.
QByteArray pattern(int size, int seed)
{
    QByteArray b(size, Qt::Uninitialized);
    quint32 x = quint32(seed) * 2654435761u + 1;
    for (int i = 0; i < size; ++i) {
        x = x * 1664525u + 1013904223u;
        b[i] = char(x >> 24);
    }
    return b;
}

// Points a client at the started server; it has to run before DoConnect. The timeouts of 5 seconds
// bound a hanging connection or read. The TLS kind is turned into the number SetSecureTransfer
// takes: Plain 0, Explicit 2, Implicit 3.
void configure(TExtFtp &ftp, const RealFtpServer &srv, const ServerCase &c)
{
    ftp.settings().host = QStringLiteral("127.0.0.1");
    ftp.settings().port = srv.port();
    ftp.settings().user = srv.user();
    ftp.settings().password = srv.password();
    ftp.settings().passive = c.passive;
    ftp.settings().connectTimeoutMs = 5000;
    ftp.settings().readTimeoutMs = 5000;
    ftp.settings().tlsMaxVersion = c.tlsMax;
    ftp.SetSecureTransfer(c.tls == FtpServerTls::Plain ? 0 : c.tls == FtpServerTls::Explicit ? 2 : 3);
}

} // namespace

class FtpRealServer : public ::testing::TestWithParam<ServerCase> {};

// Runs once for each row of the Servers list. The steps build on each other: the files uploaded
// here are listed, stamped, read back, renamed and deleted, and the folders can go only once they
// are empty. ASSERT marks the steps whose failure would make the later ones meaningless, EXPECT
// the rest.
TEST_P(FtpRealServer, PublishingRound)
{
    const ServerCase c = GetParam();
    QString why;
    // The certificates are fetched for plain rows too, because the client below is built with the
    // CA file in any case.
    const FtpTestCerts *certs = FtpTestCerts::get(&why);
    ASSERT_TRUE(certs) << why.toStdString();
    RealFtpServer srv(c.kind, c.tls);
    REQUIRE_SERVER(srv);

    // The test CA is this client's "root certificate file".
    const QFileInfo ca(certs->caFile);
    TExtFtp ftp(ca.absolutePath() + QLatin1Char('/'), ca.fileName(), QStringLiteral("none.crt"),
                QStringLiteral("none.key"), QByteArray());
    configure(ftp, srv, c);
    QStringList log;
    ftp.OnLog = [&](TFtpLogKind, const QString &t) { log << t; };
    ASSERT_TRUE(ftp.DoConnect(1, true)) << ftp.IndyError().toStdString() << "\n" << log.join(QLatin1Char('\n')).toStdString();
    if (c.tls != FtpServerTls::Plain) {
        EXPECT_TRUE(ftp.tlsActive());
        EXPECT_TRUE(ftp.dataProtected());
        // 32 bytes of two hex digits make 64 characters, and the 31 colons between them bring it
        // to 95.
        EXPECT_EQ(ftp.Fingerprint().size(), 95); // SHA-256 as XX:XX:...
        // A row without a cap has to end up at TLS 1.3, so both the server and the linked OpenSSL
        // must offer it.
        EXPECT_EQ(ftp.tlsVersion(), c.tlsMax == TLS1_2_VERSION ? QStringLiteral("TLSv1.2") : QStringLiteral("TLSv1.3"));
    }

    // A random folder from t0 to t99999 keeps the round away from whatever else lies in the login
    // folder. All paths further down are built from it.
    const QString base = QStringLiteral("t%1").arg(QRandomGenerator::global()->bounded(100000));
    // Kept for the check after ForceDirUp, which has to lead back to exactly this folder.
    const QString start = ftp.CurrentDir();
    ASSERT_TRUE(ftp.ForceDir(base + QStringLiteral("/sub/deep"))) << ftp.IndyError().toStdString();
    // One for each part of the path: base, sub and deep.
    EXPECT_EQ(ftp.DCount, 3);
    // Just the end is compared, since the part in front depends on what the server reports as the
    // login folder.
    EXPECT_TRUE(ftp.CurrentDir().endsWith(base + QStringLiteral("/sub/deep"))) << ftp.CurrentDir().toStdString();

    QTemporaryDir local;
    // 1536 * 1024 + 77 is 1572941 bytes, so the last block of the transfer is a partial one. The
    // server kind is the seed, which gives different servers different contents.
    const QByteArray big = pattern(1536 * 1024 + 77, int(c.kind));
    const QByteArray small = "<html><body>Hello</body></html>\n";
    testutil::writeFile(local.filePath(QStringLiteral("big.bin")), big);
    testutil::writeFile(local.filePath(QStringLiteral("a.html")), small);
    // CopyFile reports success as 0, hence the comparison instead of ASSERT_TRUE.
    ASSERT_EQ(ftp.CopyFile(local.filePath(QStringLiteral("big.bin")), QStringLiteral("big.bin")), 0)
        << ftp.IndyError().toStdString() << "\n" << log.join(QLatin1Char('\n')).toStdString();
    ASSERT_EQ(ftp.CopyFile(local.filePath(QStringLiteral("a.html")), QStringLiteral("a.html")), 0) << ftp.IndyError().toStdString();
    // The bytes that arrived on the server's disk.
    const QString onDisk = srv.rootDir() + QLatin1Char('/') + base + QStringLiteral("/sub/deep/");
    // A name with blanks arrives as it is.
    ASSERT_EQ(ftp.CopyFile(local.filePath(QStringLiteral("a.html")), QStringLiteral("my page.html")), 0) << ftp.IndyError().toStdString();
    EXPECT_TRUE(QFileInfo::exists(onDisk + QStringLiteral("my page.html")));
    // This file has to go again: left behind, it would keep the folder "deep" from being empty
    // when DeleteEmptyDirs runs at the end.
    EXPECT_TRUE(ftp.DeleteFile(QStringLiteral("my page.html"), true)) << ftp.IndyError().toStdString();
    // Compared with == inside EXPECT_TRUE so that a failure prints a short text and not two arrays
    // of 1.5 MB.
    EXPECT_TRUE(testutil::readFile(onDisk + QStringLiteral("big.bin")) == big) << "uploaded bytes differ";
    EXPECT_EQ(testutil::readFile(onDisk + QStringLiteral("a.html")), small);

    // Uploads have changed the folder, so the listing is invalidated before GetFileList; the sizes
    // below must describe the state after the uploads.
    ftp.InvalidateListing();
    ASSERT_TRUE(ftp.GetFileList()) << ftp.IndyError().toStdString() << "\n" << log.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(ftp.GetSize(ftp.FileList(), QStringLiteral("big.bin")), big.size());
    EXPECT_EQ(ftp.GetSize(ftp.FileList(), QStringLiteral("a.html")), small.size());
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QDateTime listed = ftp.GetTimeStamp(QStringLiteral("big.bin"), true);
    // A listing may carry the server's local time without naming the zone. The margin of one day
    // and two minutes, 86520 seconds, covers such an offset.
    EXPECT_LT(qAbs(listed.secsTo(now)), 3600 * 24 + 120) << listed.toString(Qt::ISODate).toStdString();

    // A fixed time in whole seconds, as FTP time stamps commonly have no finer part; milliseconds
    // would make the exact comparisons below fail.
    const QDateTime t(QDate(2021, 3, 4), QTime(5, 6, 7), Qt::UTC);
    ASSERT_TRUE(ftp.SetTimeStamp(QStringLiteral("a.html"), t, true)) << ftp.IndyError().toStdString();
    ftp.InvalidateListing();
    ASSERT_TRUE(ftp.GetFileList());
    EXPECT_EQ(ftp.GetTimeStamp(QStringLiteral("a.html"), true), t);
    // The time compared with is 05:06:09, two seconds after the 05:06:07 set on the file, and the
    // expected answer is 2.
    EXPECT_EQ(ftp.CheckTimeStamp(QStringLiteral("a.html"), t.addSecs(2), 2, true), 2);
    // Read from the disk and not through the client, so a stamp that was merely remembered on the
    // client side would not pass.
    EXPECT_EQ(QFileInfo(onDisk + QStringLiteral("a.html")).lastModified().toUTC(), t);

    QBuffer back;
    // Fill writes into the device, so it has to be open before the call. data() returns the whole
    // content wherever the write position stands.
    back.open(QIODevice::ReadWrite);
    ASSERT_EQ(ftp.Fill(QStringLiteral("big.bin"), back), 0) << ftp.IndyError().toStdString();
    EXPECT_TRUE(back.data() == big) << "downloaded bytes differ";

    ASSERT_TRUE(ftp.RenameFile(QStringLiteral("a.html"), QStringLiteral("b.html"), true)) << ftp.IndyError().toStdString();
    EXPECT_TRUE(ftp.FtpFileExists(QStringLiteral("b.html")));
    // Looking for the old name as well tells a rename from a copy.
    EXPECT_FALSE(ftp.FtpFileExists(QStringLiteral("a.html")));
    EXPECT_TRUE(ftp.DeleteFile(QStringLiteral("b.html"), true));
    // The two calls show both answers: 1 while the file exists, then 0 once it is gone. After them
    // the folder is empty.
    EXPECT_EQ(ftp.DeleteExistingFile(QStringLiteral("big.bin")), 1);
    EXPECT_EQ(ftp.DeleteExistingFile(QStringLiteral("big.bin")), 0);

    // Leaves the three folders before they are removed; base is also a name relative to the start
    // folder.
    ASSERT_TRUE(ftp.ForceDirUp());
    EXPECT_EQ(ftp.CurrentDir(), start);
    int removed = 0;
    EXPECT_TRUE(ftp.DeleteEmptyDirs(base, true, removed));
    // deep, sub and base make 3, the same number ForceDir counted on the way in.
    EXPECT_EQ(removed, 3);
    EXPECT_FALSE(ftp.FtpDirExists(base));
    EXPECT_FALSE(QFileInfo::exists(srv.rootDir() + QLatin1Char('/') + base));
    ftp.Disconnect();
}

// Fifteen rows. Adding one needs a combination the server kind supports and a name from caseName
// that no other row has.
INSTANTIATE_TEST_SUITE_P(Servers, FtpRealServer, ::testing::Values(
    ServerCase{FtpServerKind::Vsftpd, FtpServerTls::Plain, true, 0},
    ServerCase{FtpServerKind::Vsftpd, FtpServerTls::Plain, false, 0},
    ServerCase{FtpServerKind::Vsftpd, FtpServerTls::Explicit, true, 0},
    ServerCase{FtpServerKind::Vsftpd, FtpServerTls::Explicit, false, 0},
    ServerCase{FtpServerKind::Vsftpd, FtpServerTls::Explicit, true, TLS1_2_VERSION},
    ServerCase{FtpServerKind::Vsftpd, FtpServerTls::Implicit, true, 0},
    ServerCase{FtpServerKind::Proftpd, FtpServerTls::Explicit, true, 0},
    ServerCase{FtpServerKind::Proftpd, FtpServerTls::Explicit, false, 0},
    ServerCase{FtpServerKind::Proftpd, FtpServerTls::Explicit, true, TLS1_2_VERSION},
    ServerCase{FtpServerKind::PureFtpd, FtpServerTls::Explicit, true, 0},
    ServerCase{FtpServerKind::PureFtpd, FtpServerTls::Explicit, false, 0},
    ServerCase{FtpServerKind::Pyftpdlib, FtpServerTls::Plain, true, 0},
    ServerCase{FtpServerKind::Pyftpdlib, FtpServerTls::Plain, false, 0},
    ServerCase{FtpServerKind::Pyftpdlib, FtpServerTls::Explicit, true, 0},
    ServerCase{FtpServerKind::Pyftpdlib, FtpServerTls::Explicit, false, 0}),
    caseName);

// Goes through the ways a server certificate is judged: by a stored fingerprint, by asking the
// callback, and by the standard check against a root certificate. One server serves all the
// connections.
TEST(FtpRealServerTls, FingerprintCheckAndUntrustedCertificate)
{
    QString why;
    const FtpTestCerts *certs = FtpTestCerts::get(&why);
    ASSERT_TRUE(certs) << why.toStdString();
    RealFtpServer srv(FtpServerKind::Pyftpdlib, FtpServerTls::Explicit);
    REQUIRE_SERVER(srv);
    const QFileInfo ca(certs->caFile);
    const ServerCase c{FtpServerKind::Pyftpdlib, FtpServerTls::Explicit, true, 0};

    // A first connection just to learn the server's fingerprint, which the second client then
    // takes as its expected value.
    TExtFtp probe(ca.absolutePath() + QLatin1Char('/'), ca.fileName(), QString(), QString(), QByteArray());
    configure(probe, srv, c);
    ASSERT_TRUE(probe.DoConnect(1, false)) << probe.IndyError().toStdString();
    const QString fp = probe.Fingerprint();
    probe.Disconnect();

    TExtFtp ftp(ca.absolutePath() + QLatin1Char('/'), ca.fileName(), QString(), QString(), QByteArray());
    configure(ftp, srv, c);
    // In mode 2 the fingerprint decides: the matching one connects, the altered one is refused
    // although the CA is known.
    ftp.VerifyPeerMode = 2;
    // Lower case on purpose: the comparison must not depend on the case of the hex digits.
    ftp.PeerFingerprint = fp.toLower();
    EXPECT_TRUE(ftp.DoConnect(1, true)) << ftp.IndyError().toStdString();
    ftp.Disconnect();
    // Changes the first byte to one that surely differs: "A1:..." becomes "00:...", and "00:..."
    // becomes "11:...". The change is made on a copy, because fp is compared again further down.
    ftp.PeerFingerprint = QString(fp).replace(0, 2, fp.startsWith(QLatin1String("00")) ? QStringLiteral("11") : QStringLiteral("00"));
    EXPECT_FALSE(ftp.DoConnect(1, true));
    EXPECT_FALSE(ftp.Connected());
    EXPECT_EQ(ftp.IndyError(), QStringLiteral("Reported error: Error verifying server certificate"));
    // Mode 1 asks OnConfirmCert; without an answer the certificate is refused.
    ftp.VerifyPeerMode = 1;
    EXPECT_FALSE(ftp.DoConnect(1, true));
    TCerticateInfo seen;
    // PeerFingerprint still holds the altered value here, so it is the callback's true that lets
    // the connection through. The details are copied out for the checks that follow.
    ftp.OnConfirmCert = [&](const TCerticateInfo &info) { seen = info; return true; };
    EXPECT_TRUE(ftp.DoConnect(1, true));
    EXPECT_EQ(seen.Fingerprint, fp);
    EXPECT_TRUE(seen.Issuer.contains(QStringLiteral("Markloom Test CA")));
    // X.509 stores version 3 as the number 2; the value expected here is the readable one.
    EXPECT_EQ(seen.Version, 3);
    ftp.Disconnect();

    // Without the test CA the standard verification refuses the server.
    TExtFtp untrusted;
    configure(untrusted, srv, c);
    EXPECT_FALSE(untrusted.DoConnect(3, false));
    EXPECT_TRUE(untrusted.IndyError().contains(QStringLiteral("certificate not accepted")));
}

// Three clients use the same server and root certificate and differ in the client certificate, its
// key and the pass phrase, so a refusal can be traced to those.
TEST(FtpRealServerTls, ClientCertificateWithPassPhrase)
{
    QString why;
    const FtpTestCerts *certs = FtpTestCerts::get(&why);
    ASSERT_TRUE(certs) << why.toStdString();
    RealFtpServer srv(FtpServerKind::Vsftpd, FtpServerTls::Explicit);
    // Set before REQUIRE_SERVER, as the server has to know the demand when it starts.
    srv.requireClientCert = true;
    REQUIRE_SERVER(srv);
    const ServerCase c{FtpServerKind::Vsftpd, FtpServerTls::Explicit, true, 0};
    // The certificate set lives in one folder, as beside the program.
    QTemporaryDir prog;
    const QString p = prog.path() + QLatin1Char('/');
    // The copies carry the file names that a default TFtpCertSettings holds. If those defaults
    // change, these three names have to follow.
    QFile::copy(certs->caFile, p + QStringLiteral("kestrelroot.pem"));
    QFile::copy(certs->clientCertFile, p + QStringLiteral("kestrel.crt"));
    QFile::copy(certs->clientKeyFile, p + QStringLiteral("kestrel.key"));
    const TFtpCertSettings set; // the defaults of the settings file

    TExtFtp ftp(p, set.RootFile, set.CertFile, set.KeyFile, set.PassPhrase);
    configure(ftp, srv, c);
    ASSERT_TRUE(ftp.DoConnect(1, true)) << ftp.IndyError().toStdString();
    QTemporaryDir local;
    testutil::writeFile(local.filePath(QStringLiteral("x.txt")), "client cert");
    EXPECT_EQ(ftp.CopyFile(local.filePath(QStringLiteral("x.txt")), QStringLiteral("x.txt")), 0) << ftp.IndyError().toStdString();
    ftp.Disconnect();

    // A wrong stored pass phrase: the key cannot be read, no connection.
    TExtFtp wrong(p, set.RootFile, set.CertFile, set.KeyFile, "wrong");
    configure(wrong, srv, c);
    EXPECT_FALSE(wrong.DoConnect(1, true));
    // The text shows that the failure comes from loading the client's own certificate and not from
    // the server's answer.
    EXPECT_TRUE(wrong.IndyError().contains(QStringLiteral("client certificate")));
    // The callback's answer wins over the stored one.
    wrong.OnSSLPassword = [](QByteArray &pw) { pw = "vokimpur"; };
    EXPECT_TRUE(wrong.DoConnect(1, true)) << wrong.IndyError().toStdString();
    wrong.Disconnect();

    // Without the certificate files the server refuses the TLS connection.
    TExtFtp none(p, set.RootFile, QStringLiteral("missing.crt"), QStringLiteral("missing.key"), QByteArray());
    // The root file is still the right one, so what makes this connection fail is the missing
    // client certificate.
    configure(none, srv, c);
    EXPECT_FALSE(none.DoConnect(1, true));
}

// The same upload, listing and delete in both modes, with a new client for each pass of the loop.
TEST(FtpRealServerIPv6, PassiveAndActiveOverIPv6)
{
    RealFtpServer srv(FtpServerKind::Vsftpd, FtpServerTls::Plain);
    srv.ipv6 = true;
    REQUIRE_SERVER(srv);
    for (bool passive : {true, false}) {
        TExtFtp ftp;
        configure(ftp, srv, ServerCase{FtpServerKind::Vsftpd, FtpServerTls::Plain, passive, 0});
        // Has to come after configure, which sets the host to the IPv4 address.
        ftp.settings().host = QStringLiteral("::1");
        ftp.UseIPv6 = true;
        QStringList log;
        ftp.OnLog = [&](TFtpLogKind, const QString &t) { log << t; };
        ASSERT_TRUE(ftp.DoConnect(1, false)) << ftp.IndyError().toStdString();
        EXPECT_EQ(ftp.ServerName(), QStringLiteral("ftp://[::1]:%1").arg(srv.port()));
        QTemporaryDir local;
        // The bool serves as seed, 1 or 0, so the two passes send different bytes and a file left
        // from the first would not match in the second.
        const QByteArray data = pattern(70000, passive);
        testutil::writeFile(local.filePath(QStringLiteral("six.bin")), data);
        ASSERT_EQ(ftp.CopyFile(local.filePath(QStringLiteral("six.bin")), QStringLiteral("six.bin")), 0)
            << ftp.IndyError().toStdString() << "\n" << log.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(testutil::readFile(srv.rootDir() + QStringLiteral("/six.bin")) == data);
        ftp.InvalidateListing();
        ASSERT_TRUE(ftp.GetFileList());
        EXPECT_EQ(ftp.GetSize(ftp.FileList(), QStringLiteral("six.bin")), data.size());
        // PASV and PORT can carry IPv4 addresses only, so the log must show the extended commands.
        // In EPRT the 2 stands for IPv6, followed by the client's address.
        EXPECT_FALSE(log.filter(passive ? QStringLiteral("EPSV") : QStringLiteral("EPRT |2|::1|")).isEmpty());
        EXPECT_TRUE(ftp.DeleteFile(QStringLiteral("six.bin"), true));
        ftp.Disconnect();
    }
}

// One row of the proxy table: the server in between, the server behind it, and the TLS kind both
// are started with.
struct ProxyCase {
    FtpServerKind proxy;
    FtpServerKind target;
    FtpServerTls tls;
};

class FtpRealProxy : public ::testing::TestWithParam<ProxyCase> {};

// "USER user@hostname" through a real proxy: the proxy refuses or hides
// FEAT, EPSV, MLSD and AUTH, so the client falls back to PASV, LIST, MDTM.
TEST_P(FtpRealProxy, UserAtHostRound)
{
    const ProxyCase c = GetParam();
    QString why;
    const FtpTestCerts *certs = FtpTestCerts::get(&why);
    ASSERT_TRUE(certs) << why.toStdString();
    RealFtpServer target(c.target, c.tls);
    REQUIRE_SERVER(target);
    RealFtpServer proxy(c.proxy, c.tls);
    REQUIRE_SERVER(proxy);

    const QFileInfo ca(certs->caFile);
    TExtFtp ftp(ca.absolutePath() + QLatin1Char('/'), ca.fileName(), QString(), QString(), QByteArray());
    // Host and port in the settings stay those of the target; the proxy's address goes into a
    // separate field below.
    configure(ftp, target, ServerCase{c.target, c.tls, true, 0});
    ftp.UseExts = true; // EPSV first: ftp-proxy refuses it
    ftp.settings().proxy = TFtpProxyParams{QStringLiteral("127.0.0.1"), QString(), QByteArray(), proxy.port(), fpcmUserSite};
    QStringList log;
    ftp.OnLog = [&](TFtpLogKind, const QString &t) { log << t; };
    ASSERT_TRUE(ftp.DoConnect(1, true)) << ftp.IndyError().toStdString() << "\n" << log.join(QLatin1Char('\n')).toStdString();
    // The log has to show the login with the user name masked.
    EXPECT_TRUE(log.contains(QStringLiteral("USER xxxxxx")));

    ASSERT_TRUE(ftp.ForceDir(QStringLiteral("via/proxy"))) << ftp.IndyError().toStdString();
    QTemporaryDir local;
    const QByteArray data = pattern(200 * 1024 + 3, 7);
    testutil::writeFile(local.filePath(QStringLiteral("p.bin")), data);
    ASSERT_EQ(ftp.CopyFile(local.filePath(QStringLiteral("p.bin")), QStringLiteral("p.bin")), 0)
        << ftp.IndyError().toStdString() << "\n" << log.join(QLatin1Char('\n')).toStdString();
    // Read from the target's own folder, which proves that the bytes went through the proxy to the
    // right server.
    EXPECT_TRUE(testutil::readFile(target.rootDir() + QStringLiteral("/via/proxy/p.bin")) == data);
    ftp.InvalidateListing();
    ASSERT_TRUE(ftp.GetFileList()) << ftp.IndyError().toStdString() << "\n" << log.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(ftp.GetSize(ftp.FileList(), QStringLiteral("p.bin")), data.size());
    const QDateTime t(QDate(2022, 8, 9), QTime(10, 11, 12), Qt::UTC);
    ASSERT_TRUE(ftp.SetTimeStamp(QStringLiteral("p.bin"), t, true)) << ftp.IndyError().toStdString();
    ftp.InvalidateListing();
    ASSERT_TRUE(ftp.GetFileList());
    EXPECT_EQ(ftp.GetTimeStamp(QStringLiteral("p.bin"), true), t);
    EXPECT_TRUE(ftp.DeleteFile(QStringLiteral("p.bin"), true));
    ASSERT_TRUE(ftp.ForceDirUp());
    // Inner folder first: "via" can be removed once "proxy" is gone. Both paths count from the
    // folder ForceDirUp returned to.
    EXPECT_TRUE(ftp.DeleteDir(QStringLiteral("via/proxy")));
    EXPECT_TRUE(ftp.DeleteDir(QStringLiteral("via")));
    ftp.Disconnect();
}

INSTANTIATE_TEST_SUITE_P(Proxies, FtpRealProxy, ::testing::Values(
    ProxyCase{FtpServerKind::FtpProxy, FtpServerKind::Vsftpd, FtpServerTls::Plain},
    ProxyCase{FtpServerKind::ProftpdProxy, FtpServerKind::Proftpd, FtpServerTls::Explicit}),
    [](const ::testing::TestParamInfo<ProxyCase> &info) {
        // Any proxy kind but FtpProxy gets the second name. A third row needs its own branch here,
        // since googletest wants unique names.
        return info.param.proxy == FtpServerKind::FtpProxy ? std::string("ftpproxy_vsftpd") : std::string("modproxy_proftpd_tls");
    });
