// Publishing while the link to the server breaks: markloom-cli publish runs
// against the suite's real FTP servers (and the engine against OpenSSH's
// sshd) through a proxy that closes or resets
// every connection, or kills the server process, after a chosen number of
// bytes (during the login, the listings, the uploads). Each such run must end
// with an error in bounded time - never hang, never report success - and the
// next run (server restarted) must complete the site with every remote file
// byte for byte the local one.
#include <gtest/gtest.h>

#include "cutproxy.h"
#include "project/core/projectinfo.h"
#include "transfer/publishtestutil.h"
#include "transfer/realftpservers.h"
#include "transfer/sshdserver.h"
#include "transfer/core/publish.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

using namespace publishtest;

namespace {

using CliRun = testutil::TCliRun;

struct ServerCase {
    FtpServerKind kind;
    friend void PrintTo(const ServerCase &c, std::ostream *os) { *os << RealFtpServer::name(c.kind).toStdString(); }
};

struct CutPoint {
    CutProxy::Cut cut;
    qint64 bytes;
};

// Each kind of fault once early (from `early.first`, within `early.second`
// bytes), then `later` times at random points up to 90 % of a run of
// `run.second` bytes (from `run.first` on).
std::vector<CutPoint> cutPoints(quint32 seed, std::pair<qint64, qint64> early, std::pair<qint64, qint64> run, int later)
{
    std::vector<CutPoint> points;
    QRandomGenerator rng(seed);
    for (const CutProxy::Cut cut : {CutProxy::Cut::Close, CutProxy::Cut::Reset, CutProxy::Cut::Callback}) {
        points.push_back({cut, early.first + rng.bounded(early.second)});
        for (int i = 0; i < later; ++i)
            points.push_back({cut, run.first + rng.bounded(run.second * 9 / 10 - run.first)});
    }
    return points;
}

std::string cutText(const CutPoint &pt, qint64 total, bool atomic)
{
    return (pt.cut == CutProxy::Cut::Close    ? std::string("closed")
            : pt.cut == CutProxy::Cut::Reset ? std::string("reset")
                                              : std::string("server killed"))
           + " after " + std::to_string(pt.bytes) + " of " + std::to_string(total) + " bytes"
           + (atomic ? ", atomic uploads" : "");
}

class PublishFaults : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_CLI();
        site = tmp.filePath(QStringLiteral("site"));
        QRandomGenerator rng(7);
        QByteArray big(700 * 1024, Qt::Uninitialized);
        for (char &c : big)
            c = char(rng.bounded(256));
        ASSERT_TRUE(write(site + QStringLiteral("/img/big.png"), big));
        ASSERT_TRUE(write(site + QStringLiteral("/index.html"), "<p>index</p>"));
        ASSERT_TRUE(write(site + QStringLiteral("/style.css"), "p{}"));
        ASSERT_TRUE(write(site + QStringLiteral("/notes.txt"), "not a site type"));
        for (int i = 0; i < 8; ++i)
            ASSERT_TRUE(write(site + QStringLiteral("/sub/deep/page%1.htm").arg(i), QByteArray(20000 + i * 999, char('a' + i))));
        configHome = tmp.filePath(QStringLiteral("xdg"));
        prj = tmp.filePath(QStringLiteral("site.prj"));
    }

    void writeProject(quint16 port, const QString &remote)
    {
        TProjectInfo p(prj);
        p.ProjName = QStringLiteral("Site");
        p.ProjPath = site + QLatin1Char('/');
        p.TransferMode = tmFtp;
        p.RemotePath = remote;
        p.Host = QStringLiteral("127.0.0.1");
        p.Port = port;
        p.Username = server->user();
        p.Passive = true;
        p.Changed = true;
        ASSERT_TRUE(WriteProjectFile(p));
    }

    CliRun publish(bool atomic)
    {
        QStringList args = {QStringLiteral("publish"), QStringLiteral("--project"), prj, QStringLiteral("--all")};
        if (atomic)
            args << QStringLiteral("--atomic");
        // Far beyond the client's own time-outs (a transfer, then three attempts
        // to reconnect): a run still going then hangs.
        return testutil::RunCli(args,
                                {{QStringLiteral("XDG_CONFIG_HOME"), configHome},
                                 {QStringLiteral("MARKLOOM_FTP_PASSWORD"), QString::fromUtf8(server->password())}},
                                300000);
    }

    // Every file the project publishes, below the site folder.
    QStringList siteFiles() const
    {
        QStringList out = tree(site);
        out.removeAll(QStringLiteral("notes.txt"));
        return out;
    }

    // The remote copy holds exactly the site's files, each byte for byte.
    ::testing::AssertionResult remoteMatches(const QString &remote) const
    {
        const QStringList want = siteFiles(), have = tree(remote);
        if (want != have)
            return ::testing::AssertionFailure() << "remote files: " << have.join(' ').toStdString();
        for (const QString &f : want)
            if (testutil::readFile(site + QLatin1Char('/') + f) != testutil::readFile(remote + QLatin1Char('/') + f))
                return ::testing::AssertionFailure() << f.toStdString() << " differs";
        return ::testing::AssertionSuccess();
    }

    QTemporaryDir tmp;
    QString site, configHome, prj;
    std::unique_ptr<RealFtpServer> server;
};

class PublishFaultsAt : public PublishFaults, public ::testing::WithParamInterface<ServerCase> {};

TEST_P(PublishFaultsAt, CutOrKilledRunFailsAndTheNextCompletesTheSite)
{
    server = std::make_unique<RealFtpServer>(GetParam().kind, FtpServerTls::Plain);
    REQUIRE_SERVER(*server);
    CutProxy proxy(server->port());
    ASSERT_TRUE(proxy.listening());

    // The bytes of a whole publish through the proxy, to place the faults.
    writeProject(proxy.port(), QStringLiteral("measure"));
    CliRun clean = publish(false);
    ASSERT_TRUE(clean.finished);
    ASSERT_EQ(clean.code, 0) << clean.out.toStdString() << clean.err.toStdString();
    ASSERT_TRUE(remoteMatches(server->rootDir() + QStringLiteral("/measure")));
    const qint64 total = proxy.bytesPassed();
    ASSERT_GT(total, 700 * 1024);

    writeProject(proxy.port(), QStringLiteral("www"));
    const QString remote = server->rootDir() + QStringLiteral("/www");
    // In the greeting or the login, then at random points of the run.
    const std::vector<CutPoint> points = cutPoints(quint32(GetParam().kind) * 977 + 3, {20, 100}, {200, total}, 3);
    int n = 0;
    for (const CutPoint &pt : points) {
        const bool atomic = n++ % 2 == 1;
        SCOPED_TRACE(cutText(pt, total, atomic));
        // Each fault hits a publish from scratch.
        QDir(remote).removeRecursively();
        RealFtpServer *srv = server.get();
        proxy.arm(pt.bytes, pt.cut, [srv] { srv->kill(); });
        const CliRun cut = publish(atomic);
        ASSERT_TRUE(cut.finished) << "the run hangs";
        ASSERT_TRUE(proxy.triggered()) << cut.out.toStdString();
        EXPECT_EQ(cut.code, 1) << cut.out.toStdString() << cut.err.toStdString();

        if (pt.cut == CutProxy::Cut::Callback) {
            QString why;
            ASSERT_TRUE(server->restart(&why)) << why.toStdString();
        }
        proxy.reset(server->port());
        const CliRun next = publish(atomic);
        ASSERT_TRUE(next.finished) << "the run hangs";
        EXPECT_EQ(next.code, 0) << cut.out.toStdString() << "\n----\n" << next.out.toStdString() << next.err.toStdString();
        EXPECT_TRUE(remoteMatches(remote)) << cut.out.toStdString() << "\n----\n" << next.out.toStdString();
    }
}

// A link that goes silent (no close, no reset) in the middle of an upload:
// the upload times out, one round of reconnecting finds no server answering,
// and the run ends there - without further rounds of reconnecting for the
// clean-up of the partly sent file, which took minutes with the program's
// time-outs. (In-process, with short time-outs.)
TEST_F(PublishFaults, SilentLinkEndsAfterOneRoundOfReconnecting)
{
    server = std::make_unique<RealFtpServer>(FtpServerKind::Vsftpd, FtpServerTls::Plain);
    REQUIRE_SERVER(*server);
    CutProxy proxy(server->port());
    ASSERT_TRUE(proxy.listening());
    TProjectInfo project{QString()};
    project.ProjPath = site + QLatin1Char('/');
    project.TransferMode = tmFtp;
    project.Host = QStringLiteral("127.0.0.1");
    project.Port = proxy.port();
    project.Username = server->user();
    project.Password = server->password();
    project.RemotePath = QStringLiteral("www");
    project.Passive = true;
    TPublishLogSettings log;
    log.LogName = tmp.filePath(QStringLiteral("tessel.log"));
    TPublishOptions o;
    o.TransferTimeoutMs = 2000;
    const auto run = [&](Recorder &rec) {
        TExtFtp ftp;
        ftp.settings().readTimeoutMs = 2000;
        ftp.settings().connectTimeoutMs = 2000;
        TPublisher pub(project, ftp, rec, log);
        return pub.Transfer(o);
    };

    proxy.arm(300 * 1024, CutProxy::Cut::Stall);
    Recorder rec;
    const TPublishResult r = run(rec);
    ASSERT_TRUE(proxy.triggered());
    EXPECT_TRUE(r.Failed) << rec.log.join('\n').toStdString();
    EXPECT_TRUE(rec.lines(QStringLiteral("*** Error copying: ")).contains(QStringLiteral("big.png")))
        << rec.log.join('\n').toStdString();
    // The first connection, then the three attempts of one reconnection.
    EXPECT_LE(proxy.connectionsAfterFault(), 3) << rec.log.join('\n').toStdString();

    proxy.reset(server->port());
    Recorder next;
    const TPublishResult r2 = run(next);
    EXPECT_TRUE(r2.ok()) << next.log.join('\n').toStdString();
    EXPECT_TRUE(remoteMatches(server->rootDir() + QStringLiteral("/www")));
}

// The link drops while the walk goes back up from a folder, and the next
// connection gets through: every later file still lands in its own folder.
TEST_F(PublishFaults, DropWhileGoingUpKeepsTheWalkInPlace)
{
    for (const FtpServerKind kind : {FtpServerKind::Vsftpd, FtpServerKind::Proftpd}) {
        server = std::make_unique<RealFtpServer>(kind, FtpServerTls::Plain);
        REQUIRE_SERVER(*server);
        CutProxy proxy(server->port());
        ASSERT_TRUE(proxy.listening());
        TProjectInfo project{QString()};
        project.ProjPath = site + QLatin1Char('/');
        project.TransferMode = tmFtp;
        project.Host = QStringLiteral("127.0.0.1");
        project.Port = proxy.port();
        project.Username = server->user();
        project.Password = server->password();
        project.RemotePath = QStringLiteral("www");
        project.Passive = true;
        TPublishLogSettings log;
        log.LogName = tmp.filePath(QStringLiteral("tessel.log"));
        const QString name = RealFtpServer::name(kind);

        // After "img" is done, before "sub" and the root's own files.
        proxy.armOnCommand("CDUP", 1, CutProxy::Cut::Drop);
        Recorder rec;
        TPublishResult r;
        {
            TExtFtp ftp;
            ftp.settings().readTimeoutMs = 5000;
            TPublisher pub(project, ftp, rec, log);
            r = pub.Transfer(TPublishOptions());
        }
        const std::string trace = rec.log.join('\n').toStdString();
        ASSERT_TRUE(proxy.triggered()) << name.toStdString() << trace;
        EXPECT_GE(proxy.connectionsAfterFault(), 1) << name.toStdString();
        EXPECT_TRUE(r.ok()) << name.toStdString() << trace;
        EXPECT_TRUE(remoteMatches(server->rootDir() + QStringLiteral("/www"))) << name.toStdString() << trace;
    }
}

// The same over SFTP: the SSH connection closed, reset, or sshd killed with
// its sessions at points of a publish (the handshake, the uploads); each run
// fails in bounded time, the next completes the site byte for byte.
TEST_F(PublishFaults, SftpCutRunFailsAndTheNextCompletesTheSite)
{
    SshdServer sshd;
    REQUIRE_SSHD(sshd);
    CutProxy proxy(sshd.port(), /*raw=*/true);
    ASSERT_TRUE(proxy.listening());
    // The client knows the host under the proxy's address.
    const QString sshDir = tmp.filePath(QStringLiteral("ssh"));
    ASSERT_TRUE(write(sshDir + QStringLiteral("/known_hosts"),
                      QStringLiteral("[127.0.0.1]:%1 %2\n")
                          .arg(proxy.port())
                          .arg(sshd.knownHostsLine().section(QLatin1Char(' '), 1))
                          .toUtf8()));
    TProjectInfo project{QString()};
    project.ProjPath = site + QLatin1Char('/');
    project.TransferMode = tmFtp;
    project.Protocol = tpSftp;
    project.Host = QStringLiteral("127.0.0.1");
    project.Port = proxy.port();
    project.Username = sshd.user();
    project.KeyFile = sshd.keyFile();
    TPublishLogSettings log;
    log.LogName = tmp.filePath(QStringLiteral("tessel.log"));
    const auto run = [&](const QString &remote, bool atomic, Recorder &rec) {
        project.RemotePath = remote;
        TExtFtp unused;
        TPublisher pub(project, unused, rec, log);
        pub.SetSshDir(sshDir);
        TPublishOptions o;
        o.Atomic = atomic;
        o.TransferTimeoutMs = 10000;
        return pub.Transfer(o);
    };

    Recorder clean;
    ASSERT_TRUE(run(QStringLiteral("measure"), false, clean).ok()) << clean.log.join('\n').toStdString();
    ASSERT_TRUE(remoteMatches(sshd.homeDir() + QStringLiteral("/measure")));
    const qint64 total = proxy.bytesPassed();
    ASSERT_GT(total, 700 * 1024);

    const QString remote = sshd.homeDir() + QStringLiteral("/www");
    // In the key exchange or the login, then at random points of the run.
    const std::vector<CutPoint> points = cutPoints(4242, {100, 2000}, {5000, total}, 2);
    int n = 0;
    for (const CutPoint &pt : points) {
        const bool atomic = n++ % 2 == 1;
        SCOPED_TRACE(cutText(pt, total, atomic));
        QDir(remote).removeRecursively();
        proxy.arm(pt.bytes, pt.cut, [&sshd] { sshd.stop(); });
        Recorder cut;
        QElapsedTimer clock;
        clock.start();
        const TPublishResult r = run(QStringLiteral("www"), atomic, cut);
        ASSERT_TRUE(proxy.triggered()) << cut.log.join('\n').toStdString();
        EXPECT_FALSE(r.ok()) << "a cut run never reports success\n" << cut.log.join('\n').toStdString();
        EXPECT_LT(clock.elapsed(), 60000) << "the cut run ends within the time-outs";

        if (pt.cut == CutProxy::Cut::Callback) {
            QString why;
            ASSERT_TRUE(sshd.restart(&why)) << why.toStdString();
        }
        proxy.reset(sshd.port());
        Recorder next;
        EXPECT_TRUE(run(QStringLiteral("www"), atomic, next).ok()) << cut.log.join('\n').toStdString() << "\n----\n"
                                                                 << next.log.join('\n').toStdString();
        EXPECT_TRUE(remoteMatches(remote)) << next.log.join('\n').toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Servers, PublishFaultsAt,
                         ::testing::Values(ServerCase{FtpServerKind::Vsftpd}, ServerCase{FtpServerKind::Proftpd},
                                           ServerCase{FtpServerKind::PureFtpd}, ServerCase{FtpServerKind::Pyftpdlib}),
                         [](const ::testing::TestParamInfo<ServerCase> &info) {
                             std::string n = RealFtpServer::name(info.param.kind).toStdString();
                             n.erase(std::remove(n.begin(), n.end(), '-'), n.end());
                             return n;
                         });

} // namespace
