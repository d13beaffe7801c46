// Upload on save against real servers (OpenSSH's sshd, vsftpd): a saved page
// arrives byte for byte, a template as its page; saving again while the
// upload runs sends the last text; a server that is gone fails the upload
// and marks the file, and the next publish sends it whole whatever it was
// asked for.
#include "project/core/projectinfo.h"
#include "publishtestutil.h"
#include "transfer/core/saveupload.h"
#include "transfer/realftpservers.h"
#include "transfer/sshdserver.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace publishtest;

namespace {

enum class Proto { Sftp, Ftp };

class SaveUpload : public ::testing::TestWithParam<Proto> {
protected:
    void SetUp() override
    {
        site = tmp.filePath(QStringLiteral("site"));
        sshDir = tmp.filePath(QStringLiteral("ssh"));
        QDir().mkpath(sshDir);
        ASSERT_TRUE(write(site + QStringLiteral("/index.html"), "<p>index</p>"));
        log.LogName = tmp.filePath(QStringLiteral("transfer.log"));
    }

    // The server of the case, started; the project reaches it.
    void startServer()
    {
        if (GetParam() == Proto::Sftp) {
            REQUIRE_SSHD(sshd);
            ASSERT_TRUE(write(sshDir + QStringLiteral("/known_hosts"), sshd.knownHostsLine().toUtf8() + '\n'));
            remoteRoot = sshd.homeDir() + QStringLiteral("/www");
        } else {
            ftp = std::make_unique<RealFtpServer>(FtpServerKind::Vsftpd, FtpServerTls::Plain);
            REQUIRE_SERVER(*ftp);
            remoteRoot = ftp->rootDir() + QStringLiteral("/www");
        }
        project = makeProject();
    }
    TProjectInfo makeProject() const
    {
        TProjectInfo p(tmp.filePath(QStringLiteral("site.prj")));
        p.ProjName = QStringLiteral("Site");
        p.ProjPath = site + QLatin1Char('/');
        p.TransferMode = tmFtp;
        p.RemotePath = QStringLiteral("www");
        p.Host = QStringLiteral("127.0.0.1");
        p.UploadOnSave = true;
        if (GetParam() == Proto::Sftp) {
            p.Protocol = tpSftp;
            p.Port = sshd.port();
            p.Username = sshd.user();
            p.KeyFile = sshd.keyFile();
        } else {
            p.Port = ftp->port();
            p.Username = ftp->user();
            p.Password = ftp->password();
            p.Passive = true;
        }
        return p;
    }
    // The server goes away and comes back on another port.
    void serverGone()
    {
        if (GetParam() == Proto::Sftp)
            sshd.stop();
        else
            ftp->kill();
    }
    void serverBack()
    {
        QString why;
        if (GetParam() == Proto::Sftp) {
            ASSERT_TRUE(sshd.restart(&why)) << why.toStdString();
            ASSERT_TRUE(write(sshDir + QStringLiteral("/known_hosts"), sshd.knownHostsLine().toUtf8() + '\n'));
        } else {
            ASSERT_TRUE(ftp->restart(&why)) << why.toStdString();
        }
        project = makeProject();
    }

    // Saves (writes) a file of the site and queues its upload.
    void save(const QString &rel, const QByteArray &text)
    {
        ASSERT_TRUE(write(site + QLatin1Char('/') + rel, text));
        uploader.Enqueue(project, site + QLatin1Char('/') + rel, log, sshDir);
    }
    void waitIdle() { ASSERT_TRUE(uploader.WaitIdle(90000)) << "the uploads do not end"; }

    QByteArray remote(const QString &rel) const { return testutil::readFile(remoteRoot + QLatin1Char('/') + rel); }

    QTemporaryDir tmp;
    QString site, sshDir, remoteRoot;
    SshdServer sshd;
    std::unique_ptr<RealFtpServer> ftp;
    TProjectInfo project{QString()};
    TPublishLogSettings log;
    TSaveUploader uploader;
    std::vector<TSaveUploadResult> results;
};

TEST_P(SaveUpload, SavedPageAndTemplateArrive)
{
    startServer();
    QObject::connect(&uploader, &TSaveUploader::Finished, [this](const TSaveUploadResult &r) { results.push_back(r); });
    save(QStringLiteral("sub dir/page.html"), "<p>first é</p>");
    save(QStringLiteral("news.htt"), "<!-- #var\ntitle=News\n-->\n<h1>[%title]</h1>\n");
    waitIdle();
    ASSERT_EQ(results.size(), 2u);
    for (const TSaveUploadResult &r : results)
        EXPECT_TRUE(r.Ok) << r.File.toStdString() << ": " << r.Message.toStdString() << "\n"
                          << r.Lines.join('\n').toStdString();
    EXPECT_EQ(remote(QStringLiteral("sub dir/page.html")), QByteArray("<p>first é</p>"));
    // The template goes as the page it expands to, never as itself.
    EXPECT_EQ(remote(QStringLiteral("news.html")), testutil::readFile(site + QStringLiteral("/news.html")));
    EXPECT_TRUE(remote(QStringLiteral("news.html")).contains("<h1>News</h1>")) << remote(QStringLiteral("news.html")).toStdString();
    EXPECT_FALSE(QFileInfo::exists(remoteRoot + QStringLiteral("/news.htt")));
    // Nothing else of the site went.
    EXPECT_FALSE(QFileInfo::exists(remoteRoot + QStringLiteral("/index.html")));
    EXPECT_TRUE(uploader.Pending(project.ProjFileName).isEmpty());
    EXPECT_TRUE(testutil::readFile(log.LogName).contains("File copied: news.html")) << "the transfer log has the upload";
}

TEST_P(SaveUpload, SavingAgainWhileUploadingSendsTheLastText)
{
    startServer();
    // Big enough that the second and third saves come while the first is sent.
    QByteArray big(3 * 1024 * 1024, 'a');
    save(QStringLiteral("big.html"), big);
    for (char c : {'b', 'c'}) {
        big.fill(c);
        save(QStringLiteral("big.html"), big);
    }
    waitIdle();
    EXPECT_EQ(remote(QStringLiteral("big.html")), big) << "the last save is what the server has";
    EXPECT_EQ(tree(remoteRoot), QStringList{QStringLiteral("big.html")}) << "no leftovers of a race";
}

TEST_P(SaveUpload, FailedUploadIsMarkedAndTheNextPublishSendsIt)
{
    startServer();
    save(QStringLiteral("page.html"), "<p>one</p>");
    waitIdle();
    ASSERT_EQ(remote(QStringLiteral("page.html")), QByteArray("<p>one</p>"));

    serverGone();
    std::vector<TSaveUploadResult> failed;
    QObject::connect(&uploader, &TSaveUploader::Finished, [&](const TSaveUploadResult &r) { failed.push_back(r); });
    save(QStringLiteral("page.html"), "<p>two</p>");
    waitIdle();
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_FALSE(failed[0].Ok);
    EXPECT_FALSE(failed[0].Message.isEmpty());
    const QString page = site + QStringLiteral("/page.html");
    EXPECT_EQ(uploader.Pending(project.ProjFileName), QStringList{page});

    // The server is back, and the copy there looks newer than the saved page
    // (as a half-sent one may): the time rule alone would skip it.
    ASSERT_NO_FATAL_FAILURE(serverBack());
    ASSERT_TRUE(setTime(remoteRoot + QStringLiteral("/page.html"), QDateTime::currentDateTime().addSecs(3600)));
    // Asked to publish only another file, the run sends the marked one too.
    TExtFtp client;
    Recorder rec;
    TPublisher publisher(project, client, rec, log);
    publisher.SetSshDir(sshDir);
    TPublishOptions options;
    options.TransferChoice = tsCurrentFile;
    options.CurrentFile = site + QStringLiteral("/index.html");
    options.PendingFiles = uploader.Pending(project.ProjFileName);
    const TPublishResult r = publisher.Transfer(options);
    EXPECT_TRUE(r.ok()) << rec.log.join('\n').toStdString() << rec.messages.join('\n').toStdString();
    EXPECT_EQ(remote(QStringLiteral("page.html")), QByteArray("<p>two</p>"));
    EXPECT_EQ(remote(QStringLiteral("index.html")), QByteArray("<p>index</p>"));
    QStringList copied = rec.copied();
    copied.sort();
    EXPECT_EQ(copied, (QStringList{QStringLiteral("index.html"), QStringLiteral("page.html")}));
}

// A key locked with a pass phrase: the upload asks nothing, so it fails
// until the session knows the phrase (typed for a publish), then goes.
class SaveUploadKeys : public SaveUpload {};

TEST_P(SaveUploadKeys, LockedKeyGoesOnceThePhraseIsKnown)
{
    startServer();
    project.KeyFile = sshd.lockedKeyFile();
    std::vector<TSaveUploadResult> got;
    QObject::connect(&uploader, &TSaveUploader::Finished, [&](const TSaveUploadResult &r) { got.push_back(r); });
    save(QStringLiteral("page.html"), "<p>locked</p>");
    waitIdle();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_FALSE(got[0].Ok);
    EXPECT_FALSE(QFileInfo::exists(remoteRoot + QStringLiteral("/page.html")));

    project.KeyPassphrase = SshdServer::lockedKeyPassphrase();
    save(QStringLiteral("page.html"), "<p>unlocked</p>");
    waitIdle();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_TRUE(got[1].Ok) << got[1].Message.toStdString() << "\n" << got[1].Lines.join('\n').toStdString();
    EXPECT_EQ(remote(QStringLiteral("page.html")), QByteArray("<p>unlocked</p>"));
}

INSTANTIATE_TEST_SUITE_P(Servers, SaveUpload, ::testing::Values(Proto::Sftp, Proto::Ftp),
                         [](const ::testing::TestParamInfo<Proto> &i) {
                             return std::string(i.param == Proto::Sftp ? "Sftp" : "Ftp");
                         });
INSTANTIATE_TEST_SUITE_P(Sftp, SaveUploadKeys, ::testing::Values(Proto::Sftp));

} // namespace
