// Publishing against the suite's real FTP servers where a server's own
// behaviour is the fault: a link listed as a folder, a refused rename, a
// file in the way of a folder, pages made from templates published again
// and again.
#include <gtest/gtest.h>

#include "publishtestutil.h"
#include "realftpservers.h"
#include "transfer/core/publish.h"

#include <QTemporaryDir>

using namespace publishtest;

namespace {

const int kAll = tsAllFiles | tcSubDirs;

void openUp(const QString &path)
{
    // Made by the test (root): the server's login must be able to write there.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                    QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                                    QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther);
}

// Folders and files on the server's disk, writable by its login.
void serverFile(const QString &root, const QString &rel, const QByteArray &data)
{
    ASSERT_TRUE(write(root + QLatin1Char('/') + rel, data));
    openUp(root + QLatin1Char('/') + rel);
    QString dir = QFileInfo(root + QLatin1Char('/') + rel).absolutePath();
    while (dir.size() > root.size()) {
        openUp(dir);
        dir = QFileInfo(dir).absolutePath();
    }
}

class RealGuards : public ::testing::Test {
protected:
    // Beside the destination a folder that is not the site's; inside it two
    // orphans and two links a server may list as folders: "out" to that
    // folder outside, "sub/loop" to its own folder.
    void plantLinks(RealFtpServer &srv)
    {
        serverFile(srv.rootDir(), QStringLiteral("keep/precious.html"), "not the site's");
        serverFile(srv.rootDir(), QStringLiteral("www/old.html"), "orphan");
        serverFile(srv.rootDir(), QStringLiteral("www/sub/page.html"), "orphan");
        ASSERT_TRUE(QFile::link(QStringLiteral("../keep"), remote + QStringLiteral("/out")));
        ASSERT_TRUE(QFile::link(QStringLiteral("."), remote + QStringLiteral("/sub/loop")));
    }
    void setUpSite(RealFtpServer &srv)
    {
        site = tmp.filePath(QStringLiteral("site"));
        project.ProjPath = site + QLatin1Char('/');
        project.TransferMode = tmFtp;
        project.Host = QStringLiteral("127.0.0.1");
        project.RemotePath = QStringLiteral("www");
        project.Passive = true;
        project.Port = srv.port();
        project.Username = srv.user();
        project.Password = srv.password();
        logSettings.LogName = tmp.filePath(QStringLiteral("tessel.log"));
        remote = srv.rootDir() + QStringLiteral("/www");
        QDir().mkpath(remote);
        openUp(remote);
    }
    TPublishResult transfer(Recorder &rec, int choice, bool atomic = false)
    {
        TExtFtp ftp;
        ftp.settings().readTimeoutMs = 10000;
        TPublisher pub(project, ftp, rec, logSettings);
        TPublishOptions o;
        o.TransferChoice = choice;
        o.Atomic = atomic;
        return pub.Transfer(o);
    }
    TPublishResult deleteServer(Recorder &rec)
    {
        TExtFtp ftp;
        ftp.settings().readTimeoutMs = 10000;
        TPublisher pub(project, ftp, rec, logSettings);
        return pub.DeleteServer();
    }

    QTemporaryDir tmp;
    QString site, remote;
    TProjectInfo project{QString()};
    TPublishLogSettings logSettings;
};

} // namespace

// proftpd with "ShowSymlinks off" lists a link to a folder as a folder.
// Neither deleting the remote copy nor a synchronisation may go through it
// (to a folder outside the destination, or round in a circle).
TEST_F(RealGuards, LinksListedAsFoldersAreNeverEntered)
{
    for (const bool deleting : {true, false}) {
        RealFtpServer srv(FtpServerKind::Proftpd, FtpServerTls::Plain);
        srv.extraConfig = QStringLiteral("ShowSymlinks off");
        REQUIRE_SERVER(srv);
        setUpSite(srv);
        ASSERT_TRUE(write(site + QStringLiteral("/index.html"), "<p>index</p>"));
        ASSERT_NO_FATAL_FAILURE(plantLinks(srv));

        Recorder rec;
        const TPublishResult r = deleting ? deleteServer(rec) : transfer(rec, kAll | tcSync);
        const std::string trace = rec.log.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(testutil::readFile(srv.rootDir() + QStringLiteral("/keep/precious.html")), QByteArray("not the site's"))
            << deleting << trace;
        EXPECT_FALSE(QFileInfo::exists(remote + QStringLiteral("/old.html"))) << deleting << trace;
        EXPECT_FALSE(QFileInfo::exists(remote + QStringLiteral("/sub/page.html"))) << deleting << trace;
        if (!deleting) {
            EXPECT_TRUE(r.ok()) << trace;
            EXPECT_EQ(testutil::readFile(remote + QStringLiteral("/index.html")), QByteArray("<p>index</p>"));
        }
    }
}

// vsftpd refusing RNFR/RNTO: an atomic upload of a changed page keeps the
// live page, removes its temporary copy and fails the run.
TEST_F(RealGuards, RefusedRenameKeepsTheLivePage)
{
    RealFtpServer srv(FtpServerKind::Vsftpd, FtpServerTls::Plain);
    srv.extraConfig = QStringLiteral("cmds_denied=RNFR,RNTO");
    REQUIRE_SERVER(srv);
    setUpSite(srv);
    ASSERT_TRUE(write(site + QStringLiteral("/about.html"), "<p>new about</p>"));
    serverFile(srv.rootDir(), QStringLiteral("www/about.html"), "<p>live about</p>");
    ASSERT_TRUE(setTime(remote + QStringLiteral("/about.html"), QDateTime::currentDateTimeUtc().addDays(-1)));

    for (int run = 0; run < 2; ++run) {
        Recorder rec;
        const TPublishResult r = transfer(rec, kAll, true);
        const std::string trace = rec.log.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(r.Failed) << run << trace;
        EXPECT_EQ(rec.closeDel, -1) << run;
        EXPECT_EQ(testutil::readFile(remote + QStringLiteral("/about.html")), QByteArray("<p>live about</p>")) << run << trace;
        EXPECT_EQ(tree(remote), QStringList({"about.html"})) << run << trace;
    }
}

// A file where a folder must go: the folder's files cannot be published,
// and the run says so.
TEST_F(RealGuards, FolderBlockedByAFileFailsTheRun)
{
    RealFtpServer srv(FtpServerKind::Vsftpd, FtpServerTls::Plain);
    REQUIRE_SERVER(srv);
    setUpSite(srv);
    ASSERT_TRUE(write(site + QStringLiteral("/index.html"), "<p>index</p>"));
    ASSERT_TRUE(write(site + QStringLiteral("/css/style.css"), "p{}"));
    ASSERT_TRUE(write(site + QStringLiteral("/js/app.js"), "1;"));
    serverFile(srv.rootDir(), QStringLiteral("www/css"), "a file, not a folder");

    Recorder rec;
    const TPublishResult r = transfer(rec, kAll);
    const std::string trace = rec.log.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(r.Failed) << trace;
    EXPECT_EQ(r.NDel, -1);
    EXPECT_TRUE(rec.log.contains(QStringLiteral("      *** Cannot create remote directory: css"))) << trace;
    EXPECT_TRUE(rec.log.contains(QStringLiteral("    Error on file transfer!"))) << trace;
    EXPECT_EQ(rec.errors, QStringList({"Error: css"}));
    // The other folders still went out.
    EXPECT_EQ(tree(remote), QStringList({"css", "index.html", "js/app.js"})) << trace;
}

// A page made from a template is sent once: runs after that find it
// current, also when the expansion ran again in between.
TEST_F(RealGuards, PagesFromTemplatesAreNotSentAgain)
{
    RealFtpServer srv(FtpServerKind::Vsftpd, FtpServerTls::Plain);
    REQUIRE_SERVER(srv);
    setUpSite(srv);
    const QDateTime hourAgo = QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch() - 3600, Qt::UTC);
    ASSERT_TRUE(write(site + QStringLiteral("/home.htt"), "<!-- #var\nt=Home\n-->\n<h1>[%t]</h1>\n"));
    ASSERT_TRUE(write(site + QStringLiteral("/index.html"), "<p>index</p>"));
    ASSERT_TRUE(setTime(site + QStringLiteral("/home.htt"), hourAgo));
    ASSERT_TRUE(setTime(site + QStringLiteral("/index.html"), hourAgo));

    Recorder first;
    ASSERT_TRUE(transfer(first, kAll).ok()) << first.log.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(first.copied(), QStringList({"home.html", "index.html"}));
    // Time passes: the page and its copy are as old as everything else.
    ASSERT_TRUE(setTime(site + QStringLiteral("/home.html"), hourAgo));
    ASSERT_TRUE(setTime(remote + QStringLiteral("/home.html"), hourAgo));

    for (int run = 2; run <= 3; ++run) {
        Recorder rec;
        ASSERT_TRUE(transfer(rec, kAll).ok()) << run;
        EXPECT_EQ(rec.copied(), QStringList()) << run << rec.log.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(rec.log.contains(QStringLiteral("    Nothing to do!"))) << run;
    }
    EXPECT_EQ(mtime(site + QStringLiteral("/home.html")).toSecsSinceEpoch(), hourAgo.toSecsSinceEpoch());
}

// Servers that will not set a file's time keep the time of the upload. Runs
// after that go by size and that time: nothing unchanged is sent again, and
// a page changed since (also to the same size) goes out.
TEST_F(RealGuards, ServersThatKeepTheUploadTimeSendOnlyChanges)
{
    struct Case {
        FtpServerKind kind;
        const char *config;
    };
    const Case cases[] = {
        {FtpServerKind::Proftpd, "<Limit MFMT SITE_UTIME SITE_MFMT>\nDenyAll\n</Limit>"},
        {FtpServerKind::Vsftpd, "mdtm_write=NO"},
    };
    for (const Case &c : cases) {
        const QString server = RealFtpServer::name(c.kind);
        RealFtpServer srv(c.kind, FtpServerTls::Plain);
        srv.extraConfig = QString::fromLatin1(c.config);
        REQUIRE_SERVER(srv);
        setUpSite(srv);
        const QDateTime hourAgo = QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch() - 3600, Qt::UTC);
        for (const char *n : {"index.html", "about.html", "css/site.css"}) {
            ASSERT_TRUE(write(site + QLatin1Char('/') + QLatin1String(n), QByteArray("<p>") + n + "</p>"));
            ASSERT_TRUE(setTime(site + QLatin1Char('/') + QLatin1String(n), hourAgo));
        }

        Recorder first;
        ASSERT_TRUE(transfer(first, kAll).ok()) << server.toStdString() << first.log.join('\n').toStdString();
        EXPECT_EQ(first.copied().size(), 3) << server.toStdString();
        EXPECT_EQ(first.lines(QStringLiteral("*** The server does not take the files' times")).size(), 1)
            << server.toStdString() << first.log.join('\n').toStdString();

        Recorder again;
        ASSERT_TRUE(transfer(again, kAll).ok()) << server.toStdString();
        EXPECT_EQ(again.copied(), QStringList()) << server.toStdString() << again.log.join('\n').toStdString();

        // The copies went up ten seconds ago (not an hour, as the pages'
        // times would have it); two seconds later one page was edited to
        // the same size, and another grew.
        ASSERT_LT(mtime(remote + QStringLiteral("/about.html")).secsTo(QDateTime::currentDateTimeUtc()), 600)
            << "the server kept the local time";
        const QDateTime sent = QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch() - 10, Qt::UTC);
        for (const char *n : {"index.html", "about.html", "css/site.css"})
            ASSERT_TRUE(setTime(remote + QLatin1Char('/') + QLatin1String(n), sent));
        ASSERT_TRUE(write(site + QStringLiteral("/about.html"), "<p>ABOUT.html</p>"));
        ASSERT_TRUE(write(site + QStringLiteral("/css/site.css"), "<p>css/site.css, longer</p>"));
        ASSERT_TRUE(setTime(site + QStringLiteral("/about.html"), sent.addSecs(2)));
        Recorder changed;
        ASSERT_TRUE(transfer(changed, kAll).ok()) << server.toStdString();
        EXPECT_EQ(changed.copied(), QStringList({"site.css", "about.html"}))
            << server.toStdString() << changed.log.join('\n').toStdString();
        EXPECT_EQ(testutil::readFile(remote + QStringLiteral("/about.html")), QByteArray("<p>ABOUT.html</p>"));

        Recorder last;
        ASSERT_TRUE(transfer(last, kAll).ok()) << server.toStdString();
        EXPECT_EQ(last.copied(), QStringList()) << server.toStdString() << last.log.join('\n').toStdString();
    }
}

// proftpd with "ShowSymlinks off" also reports a link's own path once
// inside it, so only the folders' identities tell. A link whose name is a
// folder of the project is not walked by the synchronisation or the upload,
// and no dry run lists what lies behind a link.
TEST_F(RealGuards, LinksNamedLikeProjectFoldersAreNeverWalked)
{
    enum Run { Publish, DryRun, DeleteDryRun };
    for (const Run run : {Publish, DryRun, DeleteDryRun}) {
        RealFtpServer srv(FtpServerKind::Proftpd, FtpServerTls::Plain);
        srv.extraConfig = QStringLiteral("ShowSymlinks off");
        REQUIRE_SERVER(srv);
        setUpSite(srv);
        ASSERT_TRUE(write(site + QStringLiteral("/index.html"), "<p>index</p>"));
        ASSERT_TRUE(write(site + QStringLiteral("/out/a.html"), "<p>a</p>"));
        ASSERT_TRUE(write(site + QStringLiteral("/sub/loop/b.html"), "<p>b</p>"));
        ASSERT_NO_FATAL_FAILURE(plantLinks(srv));

        Recorder rec;
        TPublishResult r;
        {
            TExtFtp ftp;
            ftp.settings().readTimeoutMs = 10000;
            TPublisher pub(project, ftp, rec, logSettings);
            if (run == DeleteDryRun) {
                r = pub.DeleteServer(TDeleteOptions{true});
            } else {
                TPublishOptions o;
                o.TransferChoice = kAll | tcSync;
                o.DryRun = run == DryRun;
                r = pub.Transfer(o);
            }
        }
        const std::string trace = rec.log.join(QLatin1Char('\n')).toStdString();
        QStringList planned;
        for (const TPlannedAction &a : rec.planned)
            planned << QString::number(a.kind) + QLatin1Char(' ') + a.path;
        planned.sort();
        EXPECT_EQ(tree(srv.rootDir() + QStringLiteral("/keep")), QStringList({"precious.html"})) << run << trace;
        EXPECT_EQ(testutil::readFile(srv.rootDir() + QStringLiteral("/keep/precious.html")), QByteArray("not the site's"));
        switch (run) {
        case Publish:
            // The project's out/ and sub/loop/ cannot go where links are.
            EXPECT_TRUE(r.Failed) << trace;
            EXPECT_TRUE(rec.log.contains(QStringLiteral("      *** Directory not entered: out"))) << trace;
            EXPECT_EQ(tree(remote), QStringList({"index.html", "out", "sub/loop"})) << trace;
            break;
        case DryRun:
            EXPECT_EQ(planned, QStringList({"0 index.html", "1 old.html", "1 sub/page.html"})) << trace;
            break;
        case DeleteDryRun:
            EXPECT_EQ(planned, QStringList({"1 old.html", "1 out", "1 sub/loop", "1 sub/page.html", "2 sub"})) << trace;
            break;
        }
    }
}

// The result box waits for the user; the protocol shown behind it already
// holds the run's last commands (the folders removed at the end).
TEST_F(RealGuards, ResultComesAfterTheWholeProtocol)
{
    struct ProtocolRecorder : Recorder {
        QStringList protocol, atResult;
        void ProtocolLine(TFtpLogKind, const QString &text) override { protocol << text; }
        void CloseWindow(int nDel, int nCop, bool stopped) override
        {
            atResult = protocol;
            Recorder::CloseWindow(nDel, nCop, stopped);
        }
    };
    RealFtpServer srv(FtpServerKind::Vsftpd, FtpServerTls::Plain);
    REQUIRE_SERVER(srv);
    setUpSite(srv);
    serverFile(srv.rootDir(), QStringLiteral("www/img/last/pic.png"), "png");
    ProtocolRecorder rec;
    ASSERT_TRUE(deleteServer(rec).ok()) << rec.log.join('\n').toStdString();
    ASSERT_TRUE(rec.closed);
    EXPECT_EQ(tree(remote), QStringList());
    EXPECT_TRUE(rec.atResult.contains(QStringLiteral("RMD img"))) << rec.atResult.join('\n').toStdString();
}

// A destination that is itself a link (a host's public_html pointing into
// the account) is no link inside the site: its folders are entered as usual.
TEST_F(RealGuards, DestinationReachedThroughALinkIsPublished)
{
    RealFtpServer srv(FtpServerKind::Proftpd, FtpServerTls::Plain);
    srv.extraConfig = QStringLiteral("ShowSymlinks off");
    REQUIRE_SERVER(srv);
    setUpSite(srv);
    ASSERT_TRUE(QDir(remote).removeRecursively());
    serverFile(srv.rootDir(), QStringLiteral("real/old/gone.html"), "orphan");
    ASSERT_TRUE(QFile::link(QStringLiteral("real"), remote));
    ASSERT_TRUE(write(site + QStringLiteral("/index.html"), "<p>index</p>"));
    ASSERT_TRUE(write(site + QStringLiteral("/css/site.css"), "p{}"));
    ASSERT_TRUE(write(site + QStringLiteral("/css/print/p.css"), "p{}"));

    for (const bool again : {false, true}) {
        Recorder rec;
        const TPublishResult r = transfer(rec, kAll | tcSync);
        EXPECT_TRUE(r.ok()) << again << rec.log.join('\n').toStdString();
        EXPECT_EQ(tree(srv.rootDir() + QStringLiteral("/real")),
                  QStringList({"css/print/p.css", "css/site.css", "index.html"}))
            << again << rec.log.join('\n').toStdString();
        EXPECT_EQ(rec.copied().size(), again ? 0 : 3) << again;
    }
}

// A link beside the folder it points to shows the same identity: neither is
// walked while both are there. Synchronising removes the link (as a link),
// and then the folder itself is synchronised and published.
TEST_F(RealGuards, LinkBesideItsFolderGoesAndTheFolderIsPublished)
{
    // Listed before and after the folder (the server lists in its disk's order).
    for (const char *link : {"alias", "b", "cs", "d", "x", "zz"}) {
        RealFtpServer srv(FtpServerKind::Proftpd, FtpServerTls::Plain);
        srv.extraConfig = QStringLiteral("ShowSymlinks off");
        REQUIRE_SERVER(srv);
        setUpSite(srv);
        serverFile(srv.rootDir(), QStringLiteral("www/css/style.css"), "old");
        serverFile(srv.rootDir(), QStringLiteral("www/css/orphan.css"), "orphan");
        ASSERT_TRUE(setTime(remote + QStringLiteral("/css/style.css"), QDateTime::currentDateTimeUtc().addDays(-1)));
        ASSERT_TRUE(QFile::link(QStringLiteral("css"), remote + QLatin1Char('/') + QLatin1String(link)));
        ASSERT_TRUE(write(site + QStringLiteral("/css/style.css"), "new"));

        Recorder rec;
        const TPublishResult r = transfer(rec, kAll | tcSync);
        const std::string trace = rec.log.join('\n').toStdString();
        EXPECT_TRUE(r.ok()) << link << trace;
        EXPECT_EQ(tree(remote), QStringList({"css/style.css"})) << link << trace;
        EXPECT_EQ(testutil::readFile(remote + QStringLiteral("/css/style.css")), QByteArray("new")) << link;
    }
}
