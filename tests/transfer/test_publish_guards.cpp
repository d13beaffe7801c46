// What publishing must never do: delete more than the user was shown,
// delete pages whose template is there, take a root for an ordinary folder,
// end a failed run as a success, send the program's working files, map
// names the server listed, or write raw control characters into the log.
// The scripted server stands in where the fault is in a reply a real
// server would not give on demand.
#include <gtest/gtest.h>

#include "fakeftpserver.h"
#include "publishtestutil.h"
#include "transfer/core/publish.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTemporaryDir>

using namespace publishtest;

namespace {

const int kAll = tsAllFiles | tcSubDirs;
const QByteArray kTemplate = "<!-- #var\nt=Home\n-->\n<h1>[%t]</h1>\n";

QDateTime hourAgo()
{
    return QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch() - 3600, Qt::UTC);
}

class Guards : public ::testing::Test {
protected:
    void SetUp() override
    {
        site = tmp.filePath(QStringLiteral("site"));
        QDir().mkpath(site);
        project.ProjPath = site + QLatin1Char('/');
        project.TransferMode = tmFtp;
        project.Host = QStringLiteral("127.0.0.1");
        project.Port = srv.port();
        project.Username = QStringLiteral("user");
        project.Password = "secret";
        project.RemotePath = QStringLiteral("/www");
        project.Passive = true;
        logSettings.LogName = tmp.filePath(QStringLiteral("tessel.log"));
        srv.addDir(QStringLiteral("/www"));
    }
    TPublishResult transfer(TPublishObserver &rec, int choice, bool dry = false)
    {
        TExtFtp ftp;
        ftp.settings().readTimeoutMs = 5000;
        TPublisher pub(project, ftp, rec, logSettings);
        TPublishOptions o;
        o.TransferChoice = choice;
        o.DryRun = dry;
        return pub.Transfer(o);
    }
    TPublishResult deleteServer(TPublishObserver &rec)
    {
        TExtFtp ftp;
        ftp.settings().readTimeoutMs = 5000;
        TPublisher pub(project, ftp, rec, logSettings);
        return pub.DeleteServer();
    }

    FakeFtpServer srv;
    QTemporaryDir tmp;
    QString site;
    TProjectInfo project{QString()};
    TPublishLogSettings logSettings;
};

// Adds a file to the server while the user looks at the list.
class LateFileRecorder : public Recorder {
public:
    std::function<void()> whileAsked;
    bool ConfirmDeletions(const std::vector<TPlannedAction> &list) override
    {
        if (whileAsked)
            whileAsked();
        return Recorder::ConfirmDeletions(list);
    }
};

QStringList paths(const std::vector<TPlannedAction> &list)
{
    QStringList out;
    for (const TPlannedAction &a : list)
        out << (a.kind == TPlannedAction::paDeleteDir ? QStringLiteral("dir ") : QString()) + a.path;
    return out;
}

} // namespace

// Deleting the remote copy always asks, with its folders in the list, and
// deletes only what was listed; what appeared since stays and is logged.
// The list goes to the question, not into the log.
TEST_F(Guards, DeletingTheCopyDeletesWhatWasShown)
{
    const QDateTime t = hourAgo();
    srv.addFile(QStringLiteral("/www/a.html"), "a", t);
    srv.addDir(QStringLiteral("/www/sub"));
    srv.addFile(QStringLiteral("/www/sub/b.html"), "b", t);

    LateFileRecorder rec;
    rec.previewDeletions = true;
    rec.whileAsked = [&] { srv.addFile(QStringLiteral("/www/sub/new.html"), "new", t); };
    const TPublishResult r = deleteServer(rec);
    ASSERT_EQ(rec.deletionLists.size(), 1u);
    EXPECT_EQ(paths(rec.deletionLists[0]), QStringList({"a.html", "sub/b.html", "dir sub"}));
    EXPECT_FALSE(srv.hasFile(QStringLiteral("/www/a.html")));
    EXPECT_FALSE(srv.hasFile(QStringLiteral("/www/sub/b.html")));
    EXPECT_TRUE(srv.hasFile(QStringLiteral("/www/sub/new.html")));
    EXPECT_TRUE(rec.log.contains(QStringLiteral("        Not in the confirmed list, left: sub/new.html")))
        << rec.log.join('\n').toStdString();
    EXPECT_EQ(r.NDel, 2);
    EXPECT_TRUE(rec.lines(QStringLiteral("Would delete")).isEmpty());
    EXPECT_EQ(rec.log.filter(QStringLiteral("Directory: sub")).size(), 1) << rec.log.join('\n').toStdString();
    EXPECT_TRUE(rec.planned.empty());

    // An empty copy is asked about too.
    Recorder again;
    again.previewDeletions = true;
    again.confirmDeletions = false;
    srv.addFile(QStringLiteral("/www/sub/new.html"), "new", t);
    deleteServer(again);
    EXPECT_EQ(again.deletionLists.size(), 1u);
}

// A listing that fails while the deletions are being listed ends the run
// before anything is deleted.
TEST_F(Guards, FailedListOfDeletionsDeletesNothing)
{
    const QDateTime t = hourAgo();
    srv.addFile(QStringLiteral("/www/a.html"), "a", t);
    srv.addDir(QStringLiteral("/www/sub"));
    srv.addFile(QStringLiteral("/www/sub/b.html"), "b", t);
    int listings = 0;
    srv.hook = [&](const QString &cmd, const QString &, int) {
        FakeFtpServer::Action a;
        if ((cmd == QLatin1String("MLSD") || cmd == QLatin1String("LIST")) && ++listings == 2) {
            a.handled = true;
            a.reply = QStringLiteral("450 Listing not available");
        }
        return a;
    };
    Recorder rec;
    rec.previewDeletions = true;
    const TPublishResult r = deleteServer(rec);
    EXPECT_TRUE(r.Failed);
    EXPECT_TRUE(rec.deletionLists.empty());
    EXPECT_TRUE(srv.hasFile(QStringLiteral("/www/a.html")));
    EXPECT_TRUE(srv.hasFile(QStringLiteral("/www/sub/b.html")));
    EXPECT_EQ(srv.commands().filter(QStringLiteral("DELE")).size(), 0);
}

// A page not yet made from its template is not an orphan: neither on the
// server nor in a local copy.
TEST_F(Guards, SynchronisationKeepsPagesOfTemplates)
{
    ASSERT_TRUE(write(site + QStringLiteral("/x.htt"), kTemplate));
    ASSERT_TRUE(write(site + QStringLiteral("/y.HTT"), kTemplate));
    srv.addFile(QStringLiteral("/www/x.html"), "old x", hourAgo());
    srv.addFile(QStringLiteral("/www/y.html"), "old y", hourAgo());
    srv.addFile(QStringLiteral("/www/gone.html"), "orphan", hourAgo());
    Recorder dry;
    transfer(dry, kAll | tcSync, true);
    EXPECT_EQ(dry.lines(QStringLiteral("Would delete: ")), QStringList({"gone.html"}));

    const QString dest = tmp.filePath(QStringLiteral("dest"));
    ASSERT_TRUE(write(dest + QStringLiteral("/x.html"), "old x"));
    ASSERT_TRUE(write(dest + QStringLiteral("/gone.html"), "orphan"));
    project.TransferMode = tmDirect;
    project.RemotePath = dest;
    Recorder local;
    transfer(local, kAll | tcSync, true);
    EXPECT_EQ(local.lines(QStringLiteral("Would delete: ")), QStringList({"gone.html"}));
}

// Empty, ".", "/" and the login folder are roots: deleting or
// synchronising there asks first; an ordinary folder does not.
TEST_F(Guards, RootsOfTheServerOrTheLoginAskFirst)
{
    srv.root = QStringLiteral("/home/u");
    srv.addDir(QStringLiteral("/home"));
    srv.addDir(QStringLiteral("/home/u"));
    srv.addDir(QStringLiteral("/home/u/www"));
    srv.addFile(QStringLiteral("/home/u/keep.html"), "keep", hourAgo());
    struct Case {
        const char *remotePath;
        bool asks;
    };
    for (const Case c : {Case{"", true}, Case{".", true}, Case{"/", true}, Case{"/home/u", true}, Case{"/home/u/", true},
                         Case{"www", false}, Case{"/home/u/www", false}}) {
        for (const bool deleting : {true, false}) {
            project.RemotePath = QString::fromLatin1(c.remotePath);
            Recorder rec;
            rec.confirmAnswer = false;
            const TPublishResult r = deleting ? deleteServer(rec) : transfer(rec, kAll | tcSync);
            EXPECT_EQ(rec.questions.size(), c.asks ? 1 : 0) << c.remotePath << deleting;
            if (c.asks) {
                EXPECT_TRUE(r.Stopped) << c.remotePath << deleting;
            }
            EXPECT_TRUE(srv.hasFile(QStringLiteral("/home/u/keep.html"))) << c.remotePath << deleting;
        }
    }
}

// A server that will not set file times: said once in the log, not per file.
TEST_F(Guards, RefusedFileTimesAreLoggedOnce)
{
    for (const char *n : {"a.html", "b.html", "c.css"})
        ASSERT_TRUE(write(site + QLatin1Char('/') + QLatin1String(n), "x"));
    srv.hook = [](const QString &cmd, const QString &arg, int) {
        FakeFtpServer::Action a;
        const bool setting = cmd == QLatin1String("MFMT") || cmd == QLatin1String("SITE")
                             || (cmd == QLatin1String("MDTM") && arg.contains(QLatin1Char(' ')));
        if (setting) {
            a.handled = true;
            a.reply = QStringLiteral("502 Command not implemented");
        }
        return a;
    };
    Recorder rec;
    const TPublishResult r = transfer(rec, kAll);
    EXPECT_TRUE(r.ok()) << rec.log.join('\n').toStdString();
    EXPECT_EQ(rec.copied().size(), 3);
    EXPECT_EQ(rec.lines(QStringLiteral("*** The server does not take the files' times")).size(), 1)
        << rec.log.join('\n').toStdString();
}

// Names the server listed are used as listed: a mixed-case orphan is
// deleted under its own name even when the project maps names to lower case.
TEST_F(Guards, ListedNamesAreNotMappedAgain)
{
    project.CaseMode = tcLower;
    ASSERT_TRUE(write(site + QStringLiteral("/Index.html"), "i"));
    srv.addFile(QStringLiteral("/www/Old.HTML"), "orphan", hourAgo());
    srv.addDir(QStringLiteral("/www/Gone"));
    srv.addFile(QStringLiteral("/www/Gone/Page.html"), "orphan", hourAgo());
    Recorder rec;
    const TPublishResult r = transfer(rec, kAll | tcSync);
    EXPECT_TRUE(r.ok()) << rec.log.join('\n').toStdString();
    EXPECT_FALSE(srv.hasFile(QStringLiteral("/www/Old.HTML")));
    EXPECT_FALSE(srv.hasFile(QStringLiteral("/www/Gone/Page.html")));
    EXPECT_TRUE(srv.hasFile(QStringLiteral("/www/index.html")));
    EXPECT_TRUE(srv.commands().contains(QStringLiteral("DELE Old.HTML")));
}

// Control characters in a name from the server reach the log escaped.
TEST_F(Guards, ServerNamesAreEscapedInTheLog)
{
    srv.addFile(QStringLiteral("/www/a\x1b[2Jb\tc.html"), "orphan", hourAgo());
    Recorder rec;
    transfer(rec, kAll | tcSync);
    EXPECT_TRUE(rec.log.contains(QStringLiteral("        File deleted: a\\x1B[2Jb\\x09c.html"))) << rec.log.join('\n').toStdString();
    const QByteArray file = testutil::readFile(logSettings.LogName);
    EXPECT_FALSE(file.contains('\x1b'));
    EXPECT_TRUE(file.contains("File deleted: a\\x1B[2Jb\\x09c.html"));
}

// Messages that end a run are in the log as well.
TEST_F(Guards, MessagesThatEndARunAreLogged)
{
    project.RemotePath = QStringLiteral("/nowhere/www"); // "/nowhere" cannot be made
    srv.hook = [](const QString &cmd, const QString &, int) {
        FakeFtpServer::Action a;
        if (cmd == QLatin1String("MKD")) {
            a.handled = true;
            a.reply = QStringLiteral("550 Permission denied");
        }
        return a;
    };
    Recorder rec;
    EXPECT_TRUE(transfer(rec, kAll).Failed);
    EXPECT_FALSE(rec.lines(QStringLiteral("*** Cannot create remote directory: /nowhere/www!")).isEmpty())
        << rec.log.join('\n').toStdString();

    project.TransferMode = tmDirect;
    project.RemotePath = QStringLiteral("/");
    Recorder direct;
    EXPECT_TRUE(transfer(direct, kAll).Failed);
    EXPECT_FALSE(direct.lines(QStringLiteral("*** Destination folder: / cannot be used:")).isEmpty())
        << direct.log.join('\n').toStdString();
}

// Hidden folders and files, the expansion's old pages, the editor's safety
// copies and links are not published; links are logged.
TEST_F(Guards, WorkingFilesHiddenEntriesAndLinksStayHome)
{
    QTemporaryDir outside;
    ASSERT_TRUE(write(outside.filePath(QStringLiteral("secret.html")), "outside"));
    ASSERT_TRUE(write(site + QStringLiteral("/index.html"), "i"));
    ASSERT_TRUE(write(site + QStringLiteral("/data.tsv"), "a\tb"));
    for (const char *f : {".git/config.html", ".svn/entries.html", ".hidden.html", "index.html.bak", "index.html.tsv",
                          "sub/.DS_Store.html"})
        ASSERT_TRUE(write(site + QLatin1Char('/') + QLatin1String(f), "no"));
    ASSERT_TRUE(QFile::link(outside.filePath(QStringLiteral("secret.html")), site + QStringLiteral("/linked.html")));
    ASSERT_TRUE(QFile::link(outside.path(), site + QStringLiteral("/linkdir")));
    project.TransferMode = tmDirect;
    const QString dest = tmp.filePath(QStringLiteral("dest"));
    project.RemotePath = dest;
    project.TextTypes.clear();
    project.BinTypes.clear();
    Recorder rec;
    const TPublishResult r = transfer(rec, kAll);
    EXPECT_TRUE(r.ok()) << rec.log.join('\n').toStdString();
    EXPECT_EQ(tree(dest), QStringList({"data.tsv", "index.html"}));
    EXPECT_EQ(rec.lines(QStringLiteral("Symbolic link not followed: ")), QStringList({"linkdir", "linked.html"}));
}

// Cancel while the server has not even greeted: the connection is broken
// off instead of waiting for the client's time-out.
TEST_F(Guards, CancelWhileConnectingDoesNotWaitForTheTimeOut)
{
    QTcpServer silent; // accepts, never greets
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    project.Port = silent.serverPort();
    Recorder rec;
    TExtFtp ftp;
    ftp.settings().readTimeoutMs = 60000;
    TPublisher pub(project, ftp, rec, logSettings);
    QElapsedTimer clock;
    clock.start();
    rec.onEvents = [&] {
        if (clock.elapsed() > 300)
            pub.Cancel();
    };
    TPublishOptions o;
    o.TransferChoice = kAll;
    const TPublishResult r = pub.Transfer(o);
    EXPECT_TRUE(r.Stopped);
    EXPECT_LT(clock.elapsed(), 30000);
    EXPECT_FALSE(pub.Busy());
}

// A Cancel that comes before the transfer starts is not lost.
TEST(PublishCancel, CancelBeforeTheUploadStopsIt)
{
    FakeFtpServer srv;
    TExtFtp ftp;
    ftp.settings().host = QStringLiteral("127.0.0.1");
    ftp.settings().port = srv.port();
    ftp.settings().user = QStringLiteral("user");
    ftp.settings().password = "secret";
    ASSERT_TRUE(ftp.DoConnect(1, false));
    QBuffer src;
    src.setData(QByteArray(4 * 1024 * 1024, 'x'));
    src.open(QIODevice::ReadOnly);
    ftp.CancelTransfer();
    EXPECT_EQ(ftp.Upload(src, QStringLiteral("big.bin"), {}), 128);
    EXPECT_LT(srv.file(QStringLiteral("/big.bin")).data.size(), 4 * 1024 * 1024);
    ftp.Disconnect();
}
