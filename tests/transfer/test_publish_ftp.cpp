// Publishing to FTP servers: the real servers of the suite (plain and TLS)
// for a first publish, a re-publish with nothing changed, one changed and
// one deleted file with synchronisation, remote files 5 s / 6 s older, a dry
// run against the real run, atomic uploads, Cancel and deleting the remote
// copy; the scripted server for a connection cut in the middle of an upload.
#include <gtest/gtest.h>

#include "fakeftpserver.h"
#include "publishtestutil.h"
#include "realftpservers.h"
#include "transfer/core/publish.h"

#include <QTemporaryDir>

using namespace publishtest;

namespace {

// One server and TLS mode for the parameterised tests. Each TEST_P below runs once for each pair
// listed in INSTANTIATE_TEST_SUITE_P, so a new server or mode needs only a new entry there.
struct ServerCase {
    FtpServerKind kind;
    FtpServerTls tls;
};

// Builds the suffix GoogleTest appends to the test name. Such names may hold only letters, digits
// and underscores, so hyphens are removed from the server's name.
std::string caseName(const ::testing::TestParamInfo<ServerCase> &info)
{
    std::string n = RealFtpServer::name(info.param.kind).toStdString();
    n.erase(std::remove(n.begin(), n.end(), '-'), n.end());
    return n + (info.param.tls == FtpServerTls::Plain ? "_plain" : "_explicit");
}

// Whole seconds, so that 5 s and 6 s are exactly that after the server's rounding.
QDateTime base()
{
    // The hour's distance keeps the times in the past even after a test adds 5 s or 6 s to them.
    return QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch() - 3600, Qt::UTC);
}

// A small site in a temporary folder. Of its seven files five are expected on the server:
// index.html, style.css, img/logo.png, sub/deep/page.htm and home.htt, which arrives as home.html.
// The counts of 5 in the tests rest on this set, so adding a publishable file here means changing
// them too.
class SiteFixture {
public:
    SiteFixture()
    {
        t0 = base();
        site = tmp.filePath(QStringLiteral("site"));
        write(site + QStringLiteral("/index.html"), "<p>index</p>");
        write(site + QStringLiteral("/style.css"), "p{}");
        write(site + QStringLiteral("/~preview.html"), "working file");
        write(site + QStringLiteral("/notes.txt"), "not a site type");
        // A template: the block at the top sets t to Home and [%t] is replaced by it, so the
        // published home.html must read "<h1>Home</h1>" and a newline, without the block.
        write(site + QStringLiteral("/home.htt"), "<!-- #var\nt=Home\n-->\n<h1>[%t]</h1>\n");
        write(site + QStringLiteral("/img/logo.png"), QByteArray(3000, 'x'));
        write(site + QStringLiteral("/sub/deep/page.htm"), "<p>deep</p>");
        // Only the files meant for publishing get t0. The other two keep the time of writing,
        // which does not matter as they are expected to stay behind.
        for (const QString &f : {QStringLiteral("/index.html"), QStringLiteral("/style.css"), QStringLiteral("/home.htt"),
                                 QStringLiteral("/img/logo.png"), QStringLiteral("/sub/deep/page.htm")})
            setTime(site + f, t0);
        project.ProjPath = site + QLatin1Char('/');
        project.TransferMode = tmFtp;
        project.Host = QStringLiteral("127.0.0.1");
        // Relative to the login folder, which for the real servers makes it rootDir()/www on disk.
        // Most tests with the scripted server replace it by an absolute path.
        project.RemotePath = QStringLiteral("www");
        project.Passive = true;
        log.LogName = tmp.filePath(QStringLiteral("tessel.log"));
    }
    // Deletes the folder with the site and the log when the fixture goes, so a publisher working
    // on them must not outlive the fixture.
    QTemporaryDir tmp;
    QDateTime t0; // the site's file times
    QString site;
    // The braces are needed: with parentheses this line would declare a member function instead of
    // a member.
    TProjectInfo project{QString()};
    TPublishLogSettings log;
};

// Gives each test its own server process object and builds a new client for every run. What a
// second run knows about the first therefore comes from the files on both sides, not from a
// client's memory.
class PublishFtp : public ::testing::TestWithParam<ServerCase> {
protected:
    void SetUp() override
    {
        QString why;
        // Needed for the plain cases as well, because client() reads certs->caFile whatever the
        // mode. A failed assertion in SetUp keeps the test body from running, so the null pointer
        // is not reached.
        certs = FtpTestCerts::get(&why);
        ASSERT_TRUE(certs) << why.toStdString();
        server = std::make_unique<RealFtpServer>(GetParam().kind, GetParam().tls);
    }
    std::unique_ptr<TExtFtp> client()
    {
        const QFileInfo ca(certs->caFile);
        // The CA file is handed over as folder and file name. absolutePath() returns the folder
        // without a final slash, hence the one added here.
        auto ftp = std::make_unique<TExtFtp>(ca.absolutePath() + QLatin1Char('/'), ca.fileName(), QString(), QString(), QByteArray());
        ftp->settings().readTimeoutMs = 10000;
        ftp->settings().connectTimeoutMs = 10000;
        return ftp;
    }
    // Copies the server's port and login into the project. Call it before run(), since SiteFixture
    // sets neither a port nor a user nor a password.
    void connectProject(SiteFixture &s)
    {
        s.project.Port = server->port();
        s.project.Username = server->user();
        s.project.Password = server->password();
        s.project.SecureMode = GetParam().tls == FtpServerTls::Plain ? smNone : smRequire;
    }
    // Publishes once with a fresh client and publisher. The client is declared before the
    // publisher that refers to it and so is destroyed after it. The recorder belongs to the
    // caller, who can still read it after the return.
    TPublishResult run(SiteFixture &s, Recorder &rec, int choice, bool dry = false, bool atomic = false)
    {
        auto ftp = client();
        TPublisher pub(s.project, *ftp, rec, s.log);
        TPublishOptions o;
        o.TransferChoice = choice;
        o.DryRun = dry;
        o.Atomic = atomic;
        return pub.Transfer(o);
    }
    // The published folder as a path on this machine. Tests look at the files there directly, so a
    // check does not depend on the FTP client being tested.
    QString remote() const { return server->rootDir() + QStringLiteral("/www"); }

    const FtpTestCerts *certs = nullptr;
    std::unique_ptr<RealFtpServer> server;
};

// The whole site with its subfolders. Tests add flags with a bitwise or, such as tcSync or
// tcOverwrite.
const int kAll = tsAllFiles | tcSubDirs;

} // namespace

// The steps build on each other: the first run fills the server, the second must find it current,
// and the changes after that are planned by a dry run before the real run carries them out.
TEST_P(PublishFtp, PublishRepublishChangeAndSync)
{
    REQUIRE_SERVER(*server);
    SiteFixture s;
    connectProject(s);

    Recorder first;
    TPublishResult r = run(s, first, kAll);
    ASSERT_TRUE(r.ok()) << first.log.join('\n').toStdString();
    EXPECT_EQ(r.NCop, 5);
    // An exact list, so it also proves that ~preview.html and notes.txt were not sent and that no
    // home.htt lies beside home.html.
    EXPECT_EQ(tree(remote()), QStringList({"home.html", "img/logo.png", "index.html", "style.css", "sub/deep/page.htm"}));
    EXPECT_EQ(testutil::readFile(remote() + QStringLiteral("/home.html")), QByteArray("<h1>Home</h1>\n"));
    EXPECT_EQ(testutil::readFile(remote() + QStringLiteral("/img/logo.png")), QByteArray(3000, 'x'));
    EXPECT_TRUE(first.log.contains(QStringLiteral("  FTP: 127.0.0.1 ==> www")));
    EXPECT_EQ(first.closeCop, 5);

    Recorder again;
    r = run(s, again, kAll);
    ASSERT_TRUE(r.ok()) << again.log.join('\n').toStdString();
    // Depends on the first run having left times on the server that match the local ones;
    // otherwise files would be sent again here.
    EXPECT_EQ(again.copied(), QStringList()) << again.log.join('\n').toStdString();
    EXPECT_TRUE(again.log.contains(QStringLiteral("    Nothing to do!")));

    // Local files 5 s and 6 s newer than the remote ones (the remote ones
    // 5 s / 6 s older); one changed, one gone, synchronised.
    ASSERT_TRUE(write(s.site + QStringLiteral("/index.html"), "<p>new index</p>"));
    // The two sides of the limit: at t0 + 6 s index.html counts as newer and is sent, while
    // style.css at t0 + 5 s still counts as current and must appear neither in the plan nor among
    // the copies.
    ASSERT_TRUE(setTime(s.site + QStringLiteral("/index.html"), s.t0.addSecs(6)));
    ASSERT_TRUE(setTime(s.site + QStringLiteral("/style.css"), s.t0.addSecs(5)));
    ASSERT_TRUE(QFile::remove(s.site + QStringLiteral("/img/logo.png")));

    Recorder dry;
    // Must come before the real run, which would leave nothing to plan.
    r = run(s, dry, kAll | tcSync, true);
    ASSERT_TRUE(r.ok()) << dry.log.join('\n').toStdString();
    QStringList planned;
    // Turns each planned action into one line of kind, path and reason, for example "delete
    // img/logo.png not in project", so that the whole plan can be compared in one go.
    for (const auto &a : r.Plan)
        planned << QString::fromLatin1(a.kind == TPlannedAction::paCopy ? "copy " : "delete ") + a.path + QLatin1Char(' ') +
                       PlannedReasonText(a.reason);
    // The order is part of the check: the deletion is planned ahead of the copy.
    EXPECT_EQ(planned, QStringList({"delete img/logo.png not in project", "copy index.html newer"}));
    // The server still holds the old text, so the dry run only planned the copy.
    EXPECT_EQ(testutil::readFile(remote() + QStringLiteral("/index.html")), QByteArray("<p>index</p>"));

    Recorder sync;
    r = run(s, sync, kAll | tcSync);
    ASSERT_TRUE(r.ok()) << sync.log.join('\n').toStdString();
    EXPECT_EQ(sync.copied(), QStringList({"index.html"})) << sync.log.join('\n').toStdString();
    // The recorder lists the bare file name here, whereas the plan above gives the path from the
    // site's root.
    EXPECT_EQ(sync.deleted(), QStringList({"logo.png"}));
    EXPECT_EQ(sync.closeDel, 1);
    EXPECT_EQ(sync.closeCop, 1);
    EXPECT_EQ(testutil::readFile(remote() + QStringLiteral("/index.html")), QByteArray("<p>new index</p>"));
    EXPECT_FALSE(QFileInfo::exists(remote() + QStringLiteral("/img/logo.png")));
}

TEST_P(PublishFtp, AtomicUploadsAndDeletingTheRemoteCopy)
{
    REQUIRE_SERVER(*server);
    SiteFixture s;
    connectProject(s);
    // Puts an older version in place first, so that the atomic upload has to replace an existing
    // file and not just create one.
    ASSERT_TRUE(write(remote() + QStringLiteral("/index.html"), "old page"));
    // Made by the test (root): the server's login must be able to write there.
    QFile::setPermissions(remote(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                        QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                                        QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther);
    // Read and write for everyone, but no execute right, which only the folder needs so that it
    // can be entered.
    QFile::setPermissions(remote() + QStringLiteral("/index.html"), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                        QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther |
                                        QFileDevice::WriteOther);
    Recorder first;
    // The old page was written just now and is about an hour newer than the local file at t0;
    // tcOverwrite is there so that it is replaced all the same. The last two arguments mean no dry
    // run, and atomic uploads.
    TPublishResult r = run(s, first, kAll | tcOverwrite, false, true);
    ASSERT_TRUE(r.ok()) << first.log.join('\n').toStdString();
    // The exact list also shows that the atomic uploads left no temporary file behind.
    EXPECT_EQ(tree(remote()), QStringList({"home.html", "img/logo.png", "index.html", "style.css", "sub/deep/page.htm"}));
    EXPECT_EQ(testutil::readFile(remote() + QStringLiteral("/index.html")), QByteArray("<p>index</p>"));

    auto ftp = client();
    Recorder del;
    TPublisher pub(s.project, *ftp, del, s.log);
    r = pub.DeleteServer();
    ASSERT_TRUE(r.ok()) << del.log.join('\n').toStdString();
    // Counts files only: the folders are removed too, as the log line for sub/deep shows, but do
    // not add to the 5.
    EXPECT_EQ(r.NDel, 5);
    EXPECT_EQ(tree(remote()), QStringList());
    EXPECT_TRUE(del.log.contains(QStringLiteral("      Directory deleted: sub/deep")));
    EXPECT_EQ(del.closeDel, 5);
}

INSTANTIATE_TEST_SUITE_P(Servers, PublishFtp,
                         ::testing::Values(ServerCase{FtpServerKind::Vsftpd, FtpServerTls::Plain},
                                           ServerCase{FtpServerKind::Vsftpd, FtpServerTls::Explicit},
                                           ServerCase{FtpServerKind::Proftpd, FtpServerTls::Plain},
                                           ServerCase{FtpServerKind::Proftpd, FtpServerTls::Explicit},
                                           ServerCase{FtpServerKind::PureFtpd, FtpServerTls::Plain},
                                           ServerCase{FtpServerKind::PureFtpd, FtpServerTls::Explicit},
                                           ServerCase{FtpServerKind::Pyftpdlib, FtpServerTls::Plain},
                                           ServerCase{FtpServerKind::Pyftpdlib, FtpServerTls::Explicit}),
                         caseName);

TEST(PublishFtpCancel, CancelDuringAnUploadLeavesNoFileTakenForCurrent)
{
    RealFtpServer server(FtpServerKind::Pyftpdlib, FtpServerTls::Plain);
    REQUIRE_SERVER(server);
    SiteFixture s;
    s.project.Port = server.port();
    s.project.Username = server.user();
    s.project.Password = server.password();
    ASSERT_TRUE(write(s.site + QStringLiteral("/big.png"), QByteArray(20 * 1024 * 1024, 'b')));
    Recorder rec;
    TExtFtp ftp;
    TPublisher pub(s.project, ftp, rec, s.log);
    // Cancel as the upload of the file starts.
    rec.onStatus = [&](const QString &t) {
        if (t == QLatin1String("big.png"))
            pub.Cancel();
    };
    TPublishOptions o;
    TPublishResult r = pub.Transfer(o);
    EXPECT_TRUE(r.Stopped);
    EXPECT_TRUE(rec.closeStopped);
    const QString big = server.rootDir() + QStringLiteral("/www/big.png");
    // Either result is fine. A partial file dated to the epoch is older than the local one, so the
    // next run sends it again. The existence test comes first, so the time is read only from a
    // file that is there.
    EXPECT_TRUE(!QFileInfo::exists(big) || QFileInfo(big).lastModified().toSecsSinceEpoch() == 0)
        << rec.log.join('\n').toStdString();

    Recorder next;
    // Reuses the client that was cancelled, with a recorder that has no callback, so this run also
    // shows that the cancel does not carry over into the next transfer.
    TPublisher pub2(s.project, ftp, next, s.log);
    r = pub2.Transfer(o);
    ASSERT_TRUE(r.ok()) << next.log.join('\n').toStdString();
    EXPECT_TRUE(next.copied().contains(QStringLiteral("big.png")));
    EXPECT_EQ(QFileInfo(big).size(), 20 * 1024 * 1024);
}

TEST(PublishFtpCut, ConnectionCutInTheMiddleOfAnUpload)
{
    FakeFtpServer srv;
    SiteFixture s;
    s.project.Port = srv.port();
    s.project.Username = QStringLiteral("user");
    s.project.Password = "secret";
    s.project.RemotePath = QStringLiteral("/www");
    const QByteArray big(20 * 1024 * 1024, 'c');
    ASSERT_TRUE(write(s.site + QStringLiteral("/big.png"), big));
    // Ten minutes back, so a partial file that kept the server's current time would look newer
    // than the local one. That is why the clean-up has to delete it or reset its time.
    const QDateTime bigTime = QDateTime::currentDateTimeUtc().addSecs(-600);
    ASSERT_TRUE(setTime(s.site + QStringLiteral("/big.png"), bigTime));

    // Every attempt is cut: the run fails, and never as "Nothing to do!".
    srv.cutStorAfter = 5 * 1024 * 1024;
    // More cuts than the run makes attempts, so a retry cannot succeed. Each upload breaks off
    // after 5 of its 20 MiB.
    srv.cutStorCount = 100;
    struct Case {
        const char *what;
        bool deleteRefused;
    };
    for (const Case c : {Case{"partial file deleted", false}, Case{"delete refused: time set to the epoch", true}}) {
        // Set again for each case, because the completing run at the end of the previous one
        // turned the cuts off.
        srv.cutStorCount = 100;
        // Answers DELE with 550 in the second case only. For other commands the action is returned
        // with handled unset, and the server carries on as usual.
        srv.hook = [&](const QString &cmd, const QString &, int) {
            FakeFtpServer::Action a;
            if (c.deleteRefused && cmd == QLatin1String("DELE")) {
                a.handled = true;
                a.reply = QStringLiteral("550 Permission denied");
            }
            return a;
        };
        TExtFtp ftp;
        ftp.settings().readTimeoutMs = 5000;
        Recorder rec;
        TPublisher pub(s.project, ftp, rec, s.log);
        TPublishOptions o;
        const TPublishResult r = pub.Transfer(o);
        EXPECT_TRUE(r.Failed) << c.what;
        // Stays at -1, not 0, even in the first case, where the partial file was removed: that
        // clean-up does not count as a deletion of the run.
        EXPECT_EQ(r.NDel, -1) << c.what;
        EXPECT_EQ(rec.closeDel, -1) << c.what;
        EXPECT_FALSE(rec.log.contains(QStringLiteral("    Nothing to do!"))) << c.what;
        EXPECT_TRUE(rec.log.contains(QStringLiteral("    Error on file transfer!"))) << c.what << rec.log.join('\n').toStdString();
        EXPECT_TRUE(rec.lines(QStringLiteral("*** Error copying: ")).contains(QStringLiteral("big.png"))) << c.what << rec.log.join(QLatin1Char('\n')).toStdString();
        if (c.deleteRefused) {
            // An assertion that stops the test, since the next two checks read the file's size and
            // time.
            ASSERT_TRUE(srv.hasFile(QStringLiteral("/www/big.png"))) << c.what;
            EXPECT_LT(srv.file(QStringLiteral("/www/big.png")).data.size(), big.size()) << c.what;
            EXPECT_EQ(srv.file(QStringLiteral("/www/big.png")).mtime.toSecsSinceEpoch(), 0) << c.what;
        } else {
            EXPECT_FALSE(srv.hasFile(QStringLiteral("/www/big.png"))) << c.what;
        }

        // The next run finds the file not current and completes the site.
        srv.cutStorCount = 0;
        Recorder next;
        TPublisher pub2(s.project, ftp, next, s.log);
        const TPublishResult r2 = pub2.Transfer(o);
        EXPECT_TRUE(r2.ok()) << c.what << next.log.join('\n').toStdString();
        EXPECT_TRUE(next.copied().contains(QStringLiteral("big.png"))) << c.what;
        EXPECT_EQ(srv.file(QStringLiteral("/www/big.png")).data, big) << c.what;
        // Has to be cleared before the deletions below, which a refused DELE would defeat, and
        // before c, which the hook holds by reference, goes out of scope.
        srv.hook = nullptr;
        // Start the next case from an empty server folder.
        TExtFtp clean;
        clean.settings().host = QStringLiteral("127.0.0.1");
        clean.settings().port = srv.port();
        clean.settings().user = QStringLiteral("user");
        clean.settings().password = "secret";
        ASSERT_TRUE(clean.DoConnect(1, false));
        ASSERT_TRUE(clean.ChangeToDir(QStringLiteral("/www")));
        clean.InvalidateListing();
        clean.GetFileList();
        // Without this the next case would find big.png complete and current, would upload nothing
        // and so would have no transfer to cut.
        for (const QString &n : clean.FileList().Names())
            clean.DeleteFile(n, false);
        clean.Disconnect();
    }
}

TEST(PublishFtpCut, ShortRemoteFileWithANewTimeIsSentAgain)
{
    // A file cut short whose clean-up also failed carries the server's new
    // time; its size shows it is not current.
    FakeFtpServer srv;
    SiteFixture s;
    s.project.Port = srv.port();
    s.project.Username = QStringLiteral("user");
    s.project.Password = "secret";
    s.project.RemotePath = QStringLiteral("/www");
    srv.addDir(QStringLiteral("/www"));
    // Six bytes against twelve in the local "<p>index</p>", and a time about an hour later than
    // the local t0. By time alone the remote file would pass as current.
    srv.addFile(QStringLiteral("/www/index.html"), "<p>ind", QDateTime::currentDateTimeUtc());
    TExtFtp ftp;
    Recorder rec;
    TPublisher pub(s.project, ftp, rec, s.log);
    TPublishOptions o;
    // Limits the run to the file named in CurrentFile, so exactly one copy is expected although
    // the site has more to publish.
    o.TransferChoice = tsCurrentFile;
    o.CurrentFile = s.site + QStringLiteral("/index.html");
    const TPublishResult r = pub.Transfer(o);
    EXPECT_TRUE(r.ok()) << rec.log.join('\n').toStdString();
    EXPECT_EQ(rec.copied(), QStringList({"index.html"}));
    EXPECT_EQ(srv.file(QStringLiteral("/www/index.html")).data, QByteArray("<p>index</p>"));
}

TEST(PublishFtpRoot, DeletingAtTheServersRootAsksFirst)
{
    FakeFtpServer srv;
    srv.addFile(QStringLiteral("/keep.html"), "keep", QDateTime::currentDateTimeUtc());
    SiteFixture s;
    s.project.Port = srv.port();
    s.project.Username = QStringLiteral("user");
    s.project.Password = "secret";
    s.project.RemotePath = QStringLiteral("/");
    // Both ways of deleting are tried: removing the remote copy, and a transfer whose tcSync flag
    // removes files that are not in the project.
    for (bool deleting : {true, false}) {
        TExtFtp ftp;
        Recorder rec;
        // The user says no. The run must then end as stopped with keep.html untouched.
        rec.confirmAnswer = false;
        TPublisher pub(s.project, ftp, rec, s.log);
        TPublishOptions o;
        o.TransferChoice = kAll | tcSync;
        const TPublishResult r = deleting ? pub.DeleteServer() : pub.Transfer(o);
        EXPECT_TRUE(r.Stopped) << deleting;
        // Exactly one question, and a stopping assertion because the next line reads its first
        // entry.
        ASSERT_EQ(rec.questions.size(), 1) << deleting;
        EXPECT_TRUE(rec.questions[0].contains(QStringLiteral("\"/\""))) << deleting;
        EXPECT_TRUE(srv.hasFile(QStringLiteral("/keep.html"))) << deleting;
    }
}

TEST(PublishFtpPassword, AskedWhenTheProjectHasNoneAndRefusalStops)
{
    FakeFtpServer srv;
    SiteFixture s;
    s.project.Port = srv.port();
    s.project.Username = QStringLiteral("user");
    TExtFtp ftp;
    Recorder rec; // answers the prompt with nothing
    TPublisher pub(s.project, ftp, rec, s.log);
    TPublishResult r = pub.Transfer(TPublishOptions());
    EXPECT_TRUE(r.Failed);
    ASSERT_EQ(rec.questions.size(), 1);
    EXPECT_EQ(rec.questions[0], QStringLiteral("The connection to server:\r\n  127.0.0.1:%1\r\nfor user: \"user\" requires a password!")
                                    .arg(srv.port()));
    // The password is asked for before a connection is opened, so a refusal leaves the server
    // without a single contact.
    EXPECT_EQ(srv.connections(), 0);

    Recorder wrong;
    // This time the prompt is answered, but with a password the server does not accept. The run
    // now gets as far as connecting and reports ConnectionFailed.
    wrong.password = "wrong";
    TPublisher pub2(s.project, ftp, wrong, s.log);
    r = pub2.Transfer(TPublishOptions());
    EXPECT_TRUE(r.ConnectionFailed);
    ASSERT_EQ(wrong.messages.size(), 1);
    EXPECT_EQ(wrong.messages[0], QStringLiteral("Connection to FTP server:\r\n127.0.0.1 failed!"));
    EXPECT_TRUE(wrong.hidden);
}

TEST(PublishFtpTimes, ListingInLocalTimeDoesNotResendTheSite)
{
    // A server without MLSD: its LIST shows its own clock (here only the
    // date), not UTC; the times of the copy come from MDTM, so a re-publish
    // sends nothing, and a file 6 s newer is sent.
    FakeFtpServer srv;
    srv.mlsd = false;
    // MLSD is left out here to match the switch above, while MDTM stays, as the comparison of
    // times relies on it.
    srv.features = QStringList({QStringLiteral("MDTM"), QStringLiteral("SIZE"), QStringLiteral("UTF8")});
    SiteFixture s;
    s.project.Port = srv.port();
    s.project.Username = QStringLiteral("user");
    s.project.Password = "secret";
    s.project.RemotePath = QStringLiteral("/www");
    // One client serves all three publishers in turn. Each run has its own recorder, so the lists
    // of copied files do not mix.
    TExtFtp ftp;
    Recorder first;
    TPublisher pub(s.project, ftp, first, s.log);
    TPublishOptions o;
    o.TransferChoice = kAll;
    ASSERT_TRUE(pub.Transfer(o).ok()) << first.log.join('\n').toStdString();
    EXPECT_EQ(first.copied().size(), 5);
    Recorder again;
    TPublisher pub2(s.project, ftp, again, s.log);
    const TPublishResult r = pub2.Transfer(o);
    ASSERT_TRUE(r.ok()) << again.log.join('\n').toStdString();
    EXPECT_EQ(again.copied(), QStringList()) << again.log.join('\n').toStdString();

    // A file 6 s newer locally is sent.
    ASSERT_TRUE(setTime(s.site + QStringLiteral("/style.css"), s.t0.addSecs(6)));
    Recorder third;
    TPublisher pub3(s.project, ftp, third, s.log);
    pub3.Transfer(o);
    EXPECT_EQ(third.copied(), QStringList({"style.css"}));
}
