// TExtFtp against the scripted server: the exact commands sent for each
// operation, and the behaviour after errors and dropped connections.
#include <gtest/gtest.h>

#include "fakeftpserver.h"
#include "app/core/cp1252.h"
#include "transfer/core/extftp.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <arpa/inet.h>
#include <chrono>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include "common/testutil.h"

namespace {

QString S(const char *s) { return QString::fromUtf8(s); }

// A TExtFtp ready to log in to the given fake server as "user" with "secret". The port is read in
// the constructor, so the server must exist first; tests declare it before the Client, which is
// then destroyed first. Settings are only filled in here, so a test can still change them before
// DoConnect.
struct Client {
    explicit Client(FakeFtpServer &srv)
    {
        ftp.settings().host = QStringLiteral("127.0.0.1");
        ftp.settings().port = srv.port();
        ftp.settings().user = QStringLiteral("user");
        ftp.settings().password = "secret";
        ftp.settings().readTimeoutMs = 5000;
        ftp.settings().connectTimeoutMs = 5000;
        // The kind number goes in front of each text, so tests search the log by substring and not
        // by whole line. The lambda holds `this`, which means a Client must stay where it was
        // built.
        ftp.OnLog = [this](TFtpLogKind k, const QString &t) { log << QString::number(int(k)) + QLatin1Char(' ') + t; };
    }
    TExtFtp ftp;
    QStringList log;
};

} // namespace

// The whole command list is compared, so one extra command or another order fails. FEAT comes
// before USER, while OPTS waits until the login is through, and the closing PWD supplies the
// folder that RemoteDir() returns.
TEST(ExtFtpScripted, LoginSendsTheExpectedCommands)
{
    FakeFtpServer srv;
    Client c(srv);
    c.ftp.UseOpts = true;
    ASSERT_TRUE(c.ftp.DoConnect(1, false)) << c.ftp.IndyError().toStdString();
    EXPECT_EQ(srv.commands(), (QStringList{S("FEAT"), S("USER user"), S("PASS secret"), S("TYPE I"), S("OPTS UTF8 ON"), S("PWD")}));
    EXPECT_EQ(c.ftp.RemoteDir(), S("/"));
    EXPECT_TRUE(c.ftp.ServerHasUtf8());
    EXPECT_EQ(c.ftp.Encoding(), feUtf8);
    // The features are joined with commas, and the MLST entry keeps its own semicolons, hence the
    // ";," after "modify*".
    EXPECT_EQ(c.ftp.CapabilitiesString(), S("MLST type*;size*;modify*;,MDTM,SIZE,UTF8"));
}

TEST(ExtFtpScripted, HostIsSentBeforeLoginWhenOffered)
{
    FakeFtpServer srv;
    srv.features << S("HOST");
    // An Action returned unchanged leaves the command to the fake server's own answer. The hook
    // steps in for HOST alone, and the rest of the login runs as usual.
    srv.hook = [](const QString &cmd, const QString &, int) {
        FakeFtpServer::Action a;
        if (cmd == QLatin1String("HOST"))
            a.handled = true, a.reply = S("220 Host accepted");
        return a;
    };
    Client c(srv);
    c.ftp.settings().host = QStringLiteral("localhost");
    ASSERT_TRUE(c.ftp.DoConnect(1, false));
    EXPECT_EQ(srv.commands().mid(0, 3), (QStringList{S("FEAT"), S("HOST localhost"), S("USER user")}));
}

TEST(ExtFtpScripted, WrongPasswordFailsAtOnceWithTheServersReply)
{
    FakeFtpServer srv;
    Client c(srv);
    c.ftp.settings().password = "wrong";
    // Passes 3 where most tests pass 1, to show that a 530 ends the attempt even when further
    // tries are allowed.
    EXPECT_FALSE(c.ftp.DoConnect(3, false));
    // A refused login is not repeated.
    EXPECT_EQ(srv.commands().count(S("PASS wrong")), 1);
    // The recorded error is the fixed prefix followed by the server's reply line, code included.
    EXPECT_EQ(c.ftp.IndyError(), S("Reported error: 530 Login incorrect"));
}

// One proxy login method with the commands that must open the session, in order and without FEAT.
struct ProxyCase {
    int mode;
    QStringList expected;
};

// Runs every login method against a fresh fake proxy. The socket goes to the proxy's port, while
// the real target, ftp.example.org:2100, appears only inside the commands.
TEST(ExtFtpScripted, ProxyLoginMethods)
{
    // The methods differ in how they name the target. fpcmUserPass packs both logins into one
    // pair, "user@puser@host:port" and "secret@ppass"; fpcmSite and fpcmOpen log in to the proxy,
    // name the target, then log in again; fpcmTransparent logs in twice and does not name the
    // target at all.
    const QList<ProxyCase> cases = {
        {fpcmUserSite, {S("USER puser"), S("PASS ppass"), S("USER user@ftp.example.org:2100"), S("PASS secret")}},
        {fpcmSite, {S("USER puser"), S("PASS ppass"), S("SITE ftp.example.org:2100"), S("USER user"), S("PASS secret")}},
        {fpcmOpen, {S("USER puser"), S("PASS ppass"), S("OPEN ftp.example.org:2100"), S("USER user"), S("PASS secret")}},
        {fpcmUserPass, {S("USER user@puser@ftp.example.org:2100"), S("PASS secret@ppass")}},
        {fpcmTransparent, {S("USER puser"), S("PASS ppass"), S("USER user"), S("PASS secret")}},
        {fpcmUserHostFireWallID, {S("USER user@ftp.example.org:2100 puser"), S("PASS secret"), S("ACCT ppass")}},
    };
    for (const ProxyCase &pc : cases) {
        FakeFtpServer proxy;
        proxy.features.clear(); // like ftp-proxy: FEAT refused
        // Only this method sends the proxy password with ACCT, so only here may PASS be answered
        // with 332. With 230 the login would be complete and ACCT would have no reason to follow.
        bool needAcct = pc.mode == fpcmUserHostFireWallID;
        proxy.hook = [needAcct](const QString &cmd, const QString &, int) {
            FakeFtpServer::Action a;
            // Set first and taken back in the last branch, so each listed command needs only its
            // reply and anything else falls through to the server.
            a.handled = true;
            if (cmd == QLatin1String("USER"))
                a.reply = S("331 Password please");
            else if (cmd == QLatin1String("PASS"))
                a.reply = needAcct ? S("332 Need account") : S("230 Logged in");
            else if (cmd == QLatin1String("ACCT"))
                a.reply = S("230 Logged in");
            else if (cmd == QLatin1String("SITE") || cmd == QLatin1String("OPEN"))
                a.reply = S("220 Connected to target");
            else if (cmd == QLatin1String("PWD"))
                a.reply = S("257 \"/\"");
            else if (cmd == QLatin1String("TYPE"))
                a.reply = S("200 Binary");
            else
                a.handled = false;
            return a;
        };
        Client c(proxy);
        c.ftp.settings().host = QStringLiteral("ftp.example.org");
        c.ftp.settings().port = 2100;
        c.ftp.settings().proxy = TFtpProxyParams{S("127.0.0.1"), S("puser"), "ppass", proxy.port(), pc.mode};
        ASSERT_TRUE(c.ftp.DoConnect(1, false)) << "mode " << pc.mode << ": " << c.ftp.IndyError().toStdString();
        QStringList sent = proxy.commands();
        // FEAT is not part of the login methods, so it is dropped before the comparison. Only the
        // leading commands are compared, which leaves TYPE and PWD after the login out of it.
        sent.removeAll(S("FEAT"));
        EXPECT_EQ(sent.mid(0, pc.expected.size()), pc.expected) << "mode " << pc.mode;
        // No login step shows its argument in the protocol log.
        for (const QString &l : c.log) {
            // The commands the proxy received do contain these values, so the log has to be masked
            // separately, including USER arguments that carry the proxy's user name.
            EXPECT_FALSE(l.contains(S("secret")) || l.contains(S("ppass")) || l.contains(S("puser"))) << l.toStdString();
        }
    }
}

// The file has its own masking check: "user" and "secret" differ in length, yet both appear as six
// x, so the log does not even tell how long a value was.
TEST(ExtFtpScripted, ProtocolLogFileMasksLogins)
{
    QTemporaryDir tmp;
    FakeFtpServer srv;
    Client c(srv);
    c.ftp.SetLogname(tmp.filePath(S("FtpLog.txt")));
    c.ftp.SetWriteLogFile(true);
    ASSERT_TRUE(c.ftp.DoConnect(1, false));
    // Logging ends before the file is read, so the checks see a finished session.
    c.ftp.SetWriteLogFile(false);
    const QString text = QString::fromLatin1(testutil::readFile(tmp.filePath(S("FtpLog.txt"))));
    // A session opens with an empty line and a rule of 46 equal signs.
    EXPECT_TRUE(text.startsWith(S("\r\n") + QString(46, QLatin1Char('=')) + S("\r\n")));
    EXPECT_TRUE(text.contains(S(": USER xxxxxx\r\n")));
    EXPECT_TRUE(text.contains(S(": PASS xxxxxx\r\n")));
    EXPECT_FALSE(text.contains(S("secret")));
    EXPECT_TRUE(text.contains(S("Stat ")) && text.contains(S("Connection to FTP server: 127.0.0.1:")));
}

// ForceDir tries the whole path first and goes level by level only if that fails. Here "a" exists,
// "b" and "c" do not: each missing level costs a failed CWD, an MKD and a CWD by absolute path.
// DCount keeps the number of levels entered, and ForceDirUp uses it to send that many CDUP.
TEST(ExtFtpScripted, ForceDirCreatesMissingLevelsAndForceDirUpReturns)
{
    FakeFtpServer srv;
    srv.addDir(S("/a"));
    Client c(srv);
    ASSERT_TRUE(c.ftp.DoConnect(1, false));
    // Drops the login commands, so the list below holds only what the operation itself sent. The
    // other tests do the same.
    srv.clearCommands();
    ASSERT_TRUE(c.ftp.ForceDir(S("a/b/c")));
    EXPECT_EQ(c.ftp.DCount, 3);
    EXPECT_EQ(c.ftp.CurrentDir(), S("/a/b/c"));
    EXPECT_EQ(srv.commands(), (QStringList{S("CWD a/b/c"), S("CWD a"), S("CWD b"), S("MKD b"), S("CWD /a/b"), S("CWD c"),
                                           S("MKD c"), S("CWD /a/b/c"), S("PWD")}));
    srv.clearCommands();
    ASSERT_TRUE(c.ftp.ForceDirUp());
    EXPECT_EQ(srv.commands(), (QStringList{S("CDUP"), S("CDUP"), S("CDUP"), S("PWD")}));
    EXPECT_EQ(c.ftp.CurrentDir(), S("/"));
    // Going back up uses up the count, so a second ForceDirUp would not start from the old 3.
    EXPECT_EQ(c.ftp.DCount, 0);
}

// For an absolute path DCount depends on how the folder was reached. The first call has to create
// /x and /x/y and leaves 0; the second finds both, enters /x/y in one step and counts its 2
// levels.
TEST(ExtFtpScripted, ForceDirAbsoluteCountsOnlyWhenNothingWasCreated)
{
    FakeFtpServer srv;
    Client c(srv);
    ASSERT_TRUE(c.ftp.DoConnect(1, false));
    srv.clearCommands();
    ASSERT_TRUE(c.ftp.ForceDir(S("/x/y")));
    EXPECT_EQ(c.ftp.DCount, 0);
    // The first missing level is made with its absolute name "/x", the next one relative to it as
    // "y", and each new folder is then entered by its full path.
    EXPECT_EQ(srv.commands(), (QStringList{S("CWD /x/y"), S("CWD /x"), S("MKD /x"), S("CWD /x"), S("CWD y"), S("MKD y"),
                                           S("CWD /x/y"), S("PWD")}));
    // Leaves the target again, so the second call has to enter it; this time both folders exist.
    ASSERT_TRUE(c.ftp.ChangeToDir(S("/")));
    ASSERT_TRUE(c.ftp.ForceDir(S("/x/y")));
    EXPECT_EQ(c.ftp.DCount, 2);
    EXPECT_EQ(c.ftp.CurrentDir(), S("/x/y"));
}

// With "new/dir" the walk must end at "new". The error kept is the refusal of MKD and not the
// failed CWD before it, which is the normal sign of a missing folder.
TEST(ExtFtpScripted, ForceDirFailsWhenTheServerRefusesMkd)
{
    FakeFtpServer srv;
    srv.hook = [](const QString &cmd, const QString &, int) {
        FakeFtpServer::Action a;
        if (cmd == QLatin1String("MKD"))
            a.handled = true, a.reply = S("550 Permission denied");
        return a;
    };
    Client c(srv);
    ASSERT_TRUE(c.ftp.DoConnect(1, false));
    EXPECT_FALSE(c.ftp.ForceDir(S("new/dir")));
    EXPECT_EQ(c.ftp.IndyError(), S("Reported error: 550 Permission denied"));
    // Nothing after the failed level was tried.
    EXPECT_FALSE(srv.commands().contains(S("CWD dir")));
}

// One MLSD reply holds both files and folders, so the two list calls share a single transfer. A
// second PASV or MLSD in the command list would mean that the cache was not used.
TEST(ExtFtpScripted, ListingsFillFileAndDirListsAndAreCached)
{
    FakeFtpServer srv;
    srv.addDir(S("/sub"));
    srv.addFile(S("/a.html"), "12345", QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5), Qt::UTC));
    Client c(srv);
    ASSERT_TRUE(c.ftp.DoConnect(1, false));
    srv.clearCommands();
    ASSERT_TRUE(c.ftp.GetFileList());
    TDirectoryList dirs;
    ASSERT_TRUE(c.ftp.GetDirList(dirs));
    EXPECT_EQ(srv.commands(), (QStringList{S("PASV"), S("MLSD")})); // second list from the cache
    EXPECT_EQ(c.ftp.FileList().Names(), QStringList{S("a.html")});
    EXPECT_EQ(dirs.Names(), QStringList{S("sub")});
    // The size is the length of "12345", and the time must come through as UTC, exact to the
    // second.
    EXPECT_EQ(c.ftp.GetSize(c.ftp.FileList(), S("a.html")), 5);
    EXPECT_EQ(c.ftp.FileList().Info(0).FModifiedDateGMT, QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5), Qt::UTC));
    // A directory change invalidates the cache.
    ASSERT_TRUE(c.ftp.ChangeToDir(S("sub")));
    EXPECT_FALSE(c.ftp.ValidDirectoryListing());
}

// The feature list offers no MLST and the server's MLSD is switched off, so the client has to
// choose LIST by itself, without first trying MLSD.
TEST(ExtFtpScripted, ListWithoutMlsdUsesList)
{
    FakeFtpServer srv;
    srv.features = {S("MDTM")};
    srv.mlsd = false;
    srv.addFile(S("/f.txt"), "x", QDateTime(QDate(2020, 5, 6), QTime(0, 0), Qt::UTC));
    Client c(srv);
    ASSERT_TRUE(c.ftp.DoConnect(1, false));
    srv.clearCommands();
    ASSERT_TRUE(c.ftp.GetFileList());
    EXPECT_EQ(srv.commands(), (QStringList{S("PASV"), S("LIST")}));
    EXPECT_EQ(c.ftp.FileList().Names(), QStringList{S("f.txt")});
}

// Listed names come from the server and later end up in commands and paths, so each is checked
// when the listing is read.
TEST(ExtFtpScripted, RefusedListedNamesAreLoggedAndNeverUsed)
{
    FakeFtpServer srv;
    // One usable name and four to refuse: the parent folder, a name with a path in it, one with a
    // backslash and an empty one. They give the four log lines expected below.
    srv.rawListing = {S("type=file;size=1;modify=20240101000000; good.txt"),
                      S("type=file;size=1;modify=20240101000000; .."),
                      S("type=file;size=1;modify=20240101000000; ../escape.txt"),
                      S("type=file;size=1;modify=20240101000000; a\\b.txt"),
                      S("type=file;size=1;modify=20240101000000; ")};
    Client c(srv);
    ASSERT_TRUE(c.ftp.DoConnect(1, false));
    ASSERT_TRUE(c.ftp.GetFileList());
    EXPECT_EQ(c.ftp.FileList().Names(), QStringList{S("good.txt")});
    EXPECT_EQ(c.log.filter(S("Listed name refused")).size(), 4);
    // DeleteMatchingFiles works on the accepted names only.
    srv.addFile(S("/good.txt"), "1", QDateTime::currentDateTimeUtc());
    srv.clearCommands();
    // "*" would match every name, so the count of 1 shows that the refused ones are gone from the
    // list. No PASV or MLSD is sent either: the listing read before is used again.
    EXPECT_EQ(c.ftp.DeleteMatchingFiles(S("*")), 1);
    EXPECT_EQ(srv.commands(), QStringList{S("DELE good.txt")});
}

// A line break ends an FTP command, so "x\r\nDELE victim" would reach the server as two commands.
// CR LF, LF alone and CR alone are each tried, spread over folder change, delete, rename and
// upload.
TEST(ExtFtpScripted, NoCommandCarriesALineBreak)
{
    FakeFtpServer srv;
    srv.addFile(S("/victim"), "x", QDateTime::currentDateTimeUtc());
    Client c(srv);
    ASSERT_TRUE(c.ftp.DoConnect(1, false));
    srv.clearCommands();
    EXPECT_FALSE(c.ftp.ChangeToDir(S("x\r\nDELE victim")));
    EXPECT_FALSE(c.ftp.DeleteFile(S("a\nDELE victim"), true));
    EXPECT_FALSE(c.ftp.RenameFile(S("a\rb"), S("c"), true));
    QBuffer data;
    data.setData("x");
    // The source is open and readable, so the error from Flush can only be due to the name.
    data.open(QIODevice::ReadOnly);
    EXPECT_NE(c.ftp.Flush(data, S("x\r\nDELE victim"), false), 0);
    EXPECT_TRUE(srv.hasFile(S("/victim")));
    for (const QString &cmd : srv.commands())
        EXPECT_FALSE(cmd.contains(S("DELE"))) << cmd.toStdString();
}

// CheckTimeStamp answers 0 for a file that is not listed, 1 when the remote one is older, 2 when
// both count as equal and 3 when the remote one is newer. The third argument is the tolerance in
// seconds.
TEST(ExtFtpScripted, TimeStampsFromListingAndMdtm)
{
    const QDateTime t(QDate(2024, 3, 1), QTime(10, 0, 0), Qt::UTC);
    FakeFtpServer srv;
    srv.addFile(S("/p.html"), "x", t);
    Client c(srv);
    ASSERT_TRUE(c.ftp.DoConnect(1, false));
    ASSERT_TRUE(c.ftp.GetFileList());
    // The remote file is from 10:00:00. Against 10:00:05 the difference is exactly the tolerance
    // and still counts as equal; against 10:00:06 it is one second too much.
    EXPECT_EQ(c.ftp.CheckTimeStamp(S("p.html"), t.addSecs(5), 5, true), 2);  // 5 s older: equal
    EXPECT_EQ(c.ftp.CheckTimeStamp(S("p.html"), t.addSecs(6), 5, true), 1);  // 6 s older
    EXPECT_EQ(c.ftp.CheckTimeStamp(S("p.html"), t.addSecs(-6), 5, true), 3); // remote newer
    EXPECT_EQ(c.ftp.CheckTimeStamp(S("gone.html"), t, 5, true), 0);
    // This overload also hands out the remote time it compared. QDateTime compares moments, so the
    // check holds in whatever time zone the test runs.
    QDateTime fdt;
    c.ftp.CheckTimeStamp(S("p.html"), t, 5, fdt, false);
    EXPECT_EQ(fdt, t.toLocalTime());
}

TEST(ExtFtpScripted, UntimedListingFallsBackToMdtm)
{
    FakeFtpServer srv;
    srv.rawListing = {S("type=file;size=1; p.html"), S("type=file;size=1; q.html")};
    srv.addFile(S("/p.html"), "x", QDateTime(QDate(2023, 7, 8), QTime(9, 10, 11), Qt::UTC));
    Client c(srv);
    ASSERT_TRUE(c.ftp.DoConnect(1, false));
    ASSERT_TRUE(c.ftp.GetFileList());
    srv.clearCommands();
    EXPECT_EQ(c.ftp.GetTimeStamp(S("p.html"), true), QDateTime(QDate(2023, 7, 8), QTime(9, 10, 11), Qt::UTC));
    EXPECT_FALSE(c.ftp.GetTimeStamp(S("q.html"), true).isValid()); // MDTM answered 550
    EXPECT_EQ(srv.commands(), (QStringList{S("MDTM p.html"), S("MDTM q.html")}));
}

// Both commands carry the same argument, the UTC time as 14 digits and then the name: 2024-02-03
// 04:05:06 becomes 20240203040506. Only the offered features decide which command is sent.
TEST(ExtFtpScripted, SetTimeStampUsesMfmtWhenOfferedElseMdtmForm)
{
    const QDateTime t(QDate(2024, 2, 3), QTime(4, 5, 6), Qt::UTC);
    for (bool mfmt : {true, false}) {
        FakeFtpServer srv;
        if (mfmt)
            srv.features << S("MFMT");
        srv.addFile(S("/f.txt"), "x", QDateTime::currentDateTimeUtc());
        Client c(srv);
        ASSERT_TRUE(c.ftp.DoConnect(1, false));
        srv.clearCommands();
        ASSERT_TRUE(c.ftp.SetTimeStamp(S("f.txt"), t, true));
        EXPECT_EQ(srv.commands(), QStringList{(mfmt ? S("MFMT") : S("MDTM")) + S(" 20240203040506 f.txt")});
        // The file was added with the current time, so finding `t` here proves that the server
        // understood the command.
        EXPECT_EQ(srv.file(S("/f.txt")).mtime, t);
    }
}

// Third way to set a time: MFMT is not offered and the MDTM form is refused, so SITE UTIME follows
// with the same argument.
TEST(ExtFtpScripted, SetTimeStampFallsBackToSiteUtime)
{
    FakeFtpServer srv;
    srv.hook = [](const QString &cmd, const QString &arg, int) {
        FakeFtpServer::Action a;
        // A blank in the argument marks the form that sets a time, "MDTM time name". A plain query
        // has just the name, here without a blank, and is not caught.
        if (cmd == QLatin1String("MDTM") && arg.contains(QLatin1Char(' ')))
            a.handled = true, a.reply = S("550 Can't check for file existence");
        else if (cmd == QLatin1String("SITE"))
            a.handled = true, a.reply = S("200 UTIME OK");
        return a;
    };
    Client c(srv);
    ASSERT_TRUE(c.ftp.DoConnect(1, false));
    srv.clearCommands();
    // f.txt need not exist on the fake server, as both commands are answered by the hook.
    ASSERT_TRUE(c.ftp.SetTimeStamp(S("f.txt"), QDateTime(QDate(2024, 2, 3), QTime(4, 5, 6), Qt::UTC), true));
    EXPECT_EQ(srv.commands(), (QStringList{S("MDTM 20240203040506 f.txt"), S("SITE UTIME 20240203040506 f.txt")}));
}

// Sends the same data up and down again in both connection modes, each with a fresh server and
// client.
TEST(ExtFtpScripted, UploadAndDownloadPassiveAndActive)
{
    for (bool passive : {true, false}) {
        FakeFtpServer srv;
        Client c(srv);
        c.ftp.settings().passive = passive;
        ASSERT_TRUE(c.ftp.DoConnect(1, false));
        // Bytes of i * 7 run through all 256 values before they repeat, because 7 is odd. Zero, CR
        // and LF are thus included, and a transfer that changed line ends or stopped at a zero
        // would not compare equal.
        QByteArray payload(300000, '\0');
        for (int i = 0; i < payload.size(); ++i)
            payload[i] = char(i * 7);
        QBuffer src;
        src.setData(payload);
        src.open(QIODevice::ReadOnly);
        // Keeps the value of the latest call only, so equality with the payload size shows that
        // the last report covers the whole file.
        qint64 progressed = 0;
        c.ftp.OnWork = [&](qint64 done, qint64) { progressed = done; };
        srv.clearCommands();
        ASSERT_EQ(c.ftp.Flush(src, S("up.bin"), false), 0) << c.ftp.IndyError().toStdString();
        EXPECT_EQ(srv.file(S("/up.bin")).data, payload);
        EXPECT_EQ(progressed, payload.size());
        // In active mode the port differs from run to run. Only "PORT 127,0,0,1," is really
        // checked; section() copies the two port numbers behind the fourth comma from the command
        // itself.
        EXPECT_EQ(srv.commands().at(0), passive ? S("PASV") : S("PORT 127,0,0,1,") + srv.commands().at(0).section(QLatin1Char(','), 4));
        EXPECT_EQ(srv.commands().at(1), S("STOR up.bin"));
        QBuffer back;
        back.open(QIODevice::ReadWrite);
        ASSERT_EQ(c.ftp.Fill(S("up.bin"), back), 0);
        EXPECT_EQ(back.data(), payload);
        // Fill leaves the buffer at its start, so a caller can read the data without seeking
        // first.
        EXPECT_EQ(back.pos(), 0);
    }
}

// A 5xx reply is final in FTP, so the same STOR would fail again. Flush reports 281 after a single
// try and keeps the server's text.
TEST(ExtFtpScripted, UploadRefusedWith5xxIsNotRepeated)
{
    FakeFtpServer srv;
    srv.hook = [](const QString &cmd, const QString &, int) {
        FakeFtpServer::Action a;
        if (cmd == QLatin1String("STOR"))
            a.handled = true, a.reply = S("553 Could not create file.");
        return a;
    };
    Client c(srv);
    ASSERT_TRUE(c.ftp.DoConnect(1, false));
    QBuffer src;
    src.setData("abc");
    src.open(QIODevice::ReadOnly);
    EXPECT_EQ(c.ftp.Flush(src, S("x.txt"), false), 281);
    EXPECT_EQ(srv.commands().count(S("STOR x.txt")), 1);
    EXPECT_EQ(c.ftp.IndyError(), S("Reported error: 553 Could not create file."));
}

// A 425 to STOR means that no data connection came about. It gets a code of its own, 284, so
// callers can tell it from a refused file, 281.
TEST(ExtFtpScripted, DataConnectionRefusalGives284)
{
    FakeFtpServer srv;
    srv.hook = [](const QString &cmd, const QString &, int) {
        FakeFtpServer::Action a;
        if (cmd == QLatin1String("STOR"))
            a.handled = true, a.reply = S("425 Unable to build data connection: Operation not permitted");
        return a;
    };
    Client c(srv);
    ASSERT_TRUE(c.ftp.DoConnect(1, false));
    QBuffer src;
    src.setData("abc");
    src.open(QIODevice::ReadOnly);
    EXPECT_EQ(c.ftp.Flush(src, S("x.txt"), false), 284);
}

// The whole recovery in one upload: the first STOR loses the connection, the client logs in anew,
// returns to its folder and sends the file from the beginning.
TEST(ExtFtpScripted, DroppedConnectionIsReconnectedAndTheUploadRepeated)
{
    FakeFtpServer srv;
    srv.addDir(S("/web"));
    std::atomic<int> stors{0};
    srv.hook = [&](const QString &cmd, const QString &, int) {
        FakeFtpServer::Action a;
        // The counter moves only for STOR, as && skips its right side for other commands. The
        // first STOR is dropped and the second passes.
        if (cmd == QLatin1String("STOR") && ++stors == 1)
            a.drop = true;
        return a;
    };
    Client c(srv);
    ASSERT_TRUE(c.ftp.DoConnect(1, false));
    // A folder other than the login folder is needed: if the client forgot to go back after the
    // new login, page.html would land in "/".
    ASSERT_TRUE(c.ftp.ChangeToDir(S("web")));
    QBuffer src;
    src.setData("hello");
    src.open(QIODevice::ReadOnly);
    srv.clearCommands();
    ASSERT_EQ(c.ftp.Flush(src, S("page.html"), false), 0) << c.ftp.IndyError().toStdString();
    EXPECT_EQ(srv.file(S("/web/page.html")).data, QByteArray("hello"));
    EXPECT_EQ(srv.connections(), 2);
    const QStringList cmds = srv.commands();
    // After the drop: a fresh login, back into the directory, the same STOR again.
    EXPECT_EQ(cmds.count(S("STOR page.html")), 2);
    // Entered as "web" but restored as "/web": the absolute path does not depend on where the new
    // login starts.
    EXPECT_TRUE(cmds.contains(S("CWD /web")));
    EXPECT_EQ(c.log.filter(S("Trying to reconnect")).size(), 1);
}

// Here every STOR is dropped, so repeating cannot help. Flush gives up with 283 after the first
// try and MaxRepeats further ones.
TEST(ExtFtpScripted, ReconnectLoopIsBounded)
{
    FakeFtpServer srv;
    srv.hook = [](const QString &cmd, const QString &, int) {
        FakeFtpServer::Action a;
        if (cmd == QLatin1String("STOR"))
            a.drop = true;
        return a;
    };
    Client c(srv);
    ASSERT_TRUE(c.ftp.DoConnect(1, false));
    QBuffer src;
    src.setData("hello");
    src.open(QIODevice::ReadOnly);
    EXPECT_EQ(c.ftp.Flush(src, S("page.html"), false), 283);
    EXPECT_EQ(srv.commands().count(S("STOR page.html")), TExtFtp::MaxRepeats + 1);
}

// Each operation loses its connection once, which makes three connections with the first.
TEST(ExtFtpScripted, DroppedConnectionDuringDeleteAndRename)
{
    FakeFtpServer srv;
    srv.addFile(S("/a.txt"), "1", QDateTime::currentDateTimeUtc());
    srv.addFile(S("/b.txt"), "2", QDateTime::currentDateTimeUtc());
    std::atomic<int> deles{0}, rnfrs{0};
    srv.hook = [&](const QString &cmd, const QString &, int) {
        FakeFtpServer::Action a;
        // For the rename the drop comes at RNTO, its second half. The server ties RNTO to the RNFR
        // sent just before, so a repeat on the new connection has to begin with RNFR again.
        if ((cmd == QLatin1String("DELE") && ++deles == 1) || (cmd == QLatin1String("RNTO") && ++rnfrs == 1))
            a.drop = true;
        return a;
    };
    Client c(srv);
    ASSERT_TRUE(c.ftp.DoConnect(1, false));
    EXPECT_TRUE(c.ftp.DeleteFile(S("a.txt"), true));
    EXPECT_FALSE(srv.hasFile(S("/a.txt")));
    EXPECT_TRUE(c.ftp.RenameFile(S("b.txt"), S("c.txt"), true));
    EXPECT_TRUE(srv.hasFile(S("/c.txt")));
    EXPECT_EQ(srv.connections(), 3);
}

TEST(ExtFtpScripted, CopyFileResultCodes)
{
    FakeFtpServer srv;
    Client c(srv);
    ASSERT_TRUE(c.ftp.DoConnect(1, false));
    QTemporaryDir tmp;
    // 258 stands for a local file that does not exist. The next call uses a file that does, so its
    // 257 comes from the empty remote name alone.
    EXPECT_EQ(c.ftp.CopyFile(tmp.filePath(S("missing")), S("x")), 258);
    testutil::writeFile(tmp.filePath(S("f.txt")), "data");
    EXPECT_EQ(c.ftp.CopyFile(tmp.filePath(S("f.txt")), QString()), 257);
    EXPECT_EQ(c.ftp.CopyFile(tmp.filePath(S("f.txt")), S("f.txt")), 0);
    EXPECT_EQ(srv.file(S("/f.txt")).data, QByteArray("data"));
}

TEST(ExtFtpScripted, FlushWithoutServerGives282)
{
    // Borrows a port from a server that is gone again at the end of the block, so nobody should be
    // listening there and the connect fails.
    quint16 deadPort;
    {
        FakeFtpServer srv;
        deadPort = srv.port();
    }
    TExtFtp ftp;
    ftp.settings().host = QStringLiteral("127.0.0.1");
    ftp.settings().port = deadPort;
    ftp.settings().connectTimeoutMs = 2000;
    QBuffer src;
    src.setData("x");
    src.open(QIODevice::ReadOnly);
    // DoConnect was not called: Flush tries to connect by itself, and 282 reports that this
    // failed.
    EXPECT_EQ(ftp.Flush(src, S("x"), false), 282);
    EXPECT_TRUE(ftp.IndyError().startsWith(S("Reported error: ")));
}

// The first recorded error wins, so a later failure does not hide its cause. It is trimmed and
// loses its line breaks without a blank in their place, hence "firstline". Reading it clears it,
// as the last check shows.
TEST(ExtFtpScripted, RecordedErrorRules)
{
    TExtFtp ftp;
    EXPECT_EQ(ftp.IndyError(), S("Last FTP response: 0 "));
    ftp.SetIndyError(S("  first\r\nline  "));
    ftp.SetIndyError(S("second"));
    EXPECT_EQ(ftp.IndyError(), S("Reported error: firstline"));
    EXPECT_FALSE(ftp.HasIndyError());
}

// Works without a server, on one object whose settings carry over from check to check, so the
// order of the lines matters.
TEST(ExtFtpScripted, NameMapping)
{
    TExtFtp ftp;
    ftp.ReplaceChars = S(":");
    // A replaced character becomes "%" and four hex digits of its code: ":" is 003A. RetrieveName
    // turns it back, but leaves text alone where no hex digits follow, as in "%zz12".
    EXPECT_EQ(ftp.ModifyName(S("a:b.htm")), S("a%003Ab.htm"));
    EXPECT_EQ(ftp.RetrieveName(S("a%003Ab.htm")), S("a:b.htm"));
    EXPECT_EQ(ftp.RetrieveName(S("%zz12")), S("%zz12"));
    ftp.CaseMode = tcLower;
    EXPECT_EQ(ftp.ModifyName(S("Index.HTML")), S("index.html"));
    ftp.CaseMode = tcUpper;
    EXPECT_EQ(ftp.ModifyName(S("a:b")), S("A%003AB"));
    // Without characters to replace, "%003A" is taken as part of the real name and stays. The
    // upper-case mode is still on, and RetrieveName does not apply it.
    ftp.ReplaceChars.clear();
    EXPECT_EQ(ftp.RetrieveName(S("a%003Ab")), S("a%003Ab"));
    EXPECT_EQ(ftp.MakeQuotedPath(S("my page.html")), S("my page.html")); // quoting is opt-in
    ftp.UseQuotes = true;
    // Quotes inside the name are doubled before the whole is put in quotes. A name with nothing
    // that needs quoting, such as "plain", stays bare.
    EXPECT_EQ(ftp.MakeQuotedPath(S("my \"dir\"")), S("\"my \"\"dir\"\"\""));
    EXPECT_EQ(ftp.MakeQuotedPath(S("plain")), S("plain"));
    ftp.settings().host = S("example.org");
    ftp.settings().port = 21;
    EXPECT_EQ(ftp.ServerName(), S("ftp://example.org:21"));
    // An IPv6 address has colons itself, so it is put in brackets to keep the port apart.
    ftp.UseIPv6 = true;
    ftp.settings().host = S("::1");
    EXPECT_EQ(ftp.ServerName(), S("ftp://[::1]:21"));
    ftp.SetSecureTransfer(3); // implicit: never without TLS
    EXPECT_EQ(ftp.ServerName(), S("ftps://[::1]:21"));
}

// A cancelled upload gives 128 and is not mistaken for a dropped connection, which would send STOR
// again.
TEST(ExtFtpScripted, CancelStopsTheRunningUpload)
{
    FakeFtpServer srv;
    Client c(srv);
    ASSERT_TRUE(c.ftp.DoConnect(1, false));
    QBuffer src;
    src.setData(QByteArray(2 * 1024 * 1024, 'x'));
    src.open(QIODevice::ReadOnly);
    // Cancels from inside the progress call, while Flush is still running.
    c.ftp.OnWork = [&](qint64, qint64) { c.ftp.CancelTransfer(); };
    EXPECT_EQ(c.ftp.Flush(src, S("big.bin"), false), 128);
    EXPECT_EQ(srv.commands().count(S("STOR big.bin")), 1);
    // The control connection is still in step.
    c.ftp.OnWork = {};
    // If the reply that closes the broken transfer were still unread, PWD would pick it up and the
    // folder would be wrong.
    EXPECT_EQ(c.ftp.GetCurrentDir(), S("/"));
}

// Each NOOP brings a reply on the control connection that mixes with the one closing the transfer.
// All have to be read, or each later command would get the answer to an earlier one.
TEST(ExtFtpScripted, KeepAliveNoopsDuringATransferKeepTheRepliesInStep)
{
    FakeFtpServer srv;
    Client c(srv);
    c.ftp.UseKeepAlive = true;
    c.ftp.settings().keepAliveIdleMs = 0; // a NOOP after every block
    ASSERT_TRUE(c.ftp.DoConnect(1, false));
    QBuffer src;
    const QByteArray payload(300 * 1024, 'k');
    src.setData(payload);
    src.open(QIODevice::ReadOnly);
    ASSERT_EQ(c.ftp.Flush(src, S("k.bin"), false), 0) << c.ftp.IndyError().toStdString();
    // 300 KiB take several blocks, so more than one NOOP must have gone out.
    EXPECT_GE(srv.commands().count(S("NOOP")), 2);
    EXPECT_EQ(srv.file(S("/k.bin")).data, payload);
    EXPECT_FALSE(c.ftp.settings().keepAlive); // only during the transfer
    EXPECT_EQ(c.ftp.GetCurrentDir(), S("/"));
    // 257 is the reply to PWD; a leftover NOOP reply would show its own code here.
    EXPECT_EQ(c.ftp.LastResponseCode(), 257);
}

// A failing local read has its own code, 260, so it is not blamed on the server or the connection.
TEST(ExtFtpScripted, UnreadableSourceGives260)
{
    FakeFtpServer srv;
    Client c(srv);
    ASSERT_TRUE(c.ftp.DoConnect(1, false));
    QBuffer src; // not open: every read fails
    EXPECT_EQ(c.ftp.Flush(src, S("x.bin"), false), 260);
}

// Modes 1 and 2 meet the same server without TLS. AUTH is sent before anything else, so the client
// knows whether the line is encrypted before it sends a name or password.
TEST(ExtFtpScripted, TlsIfAvailableFallsBackAndRequiredFailsClosed)
{
    {
        FakeFtpServer srv; // answers AUTH with 502
        Client c(srv);
        c.ftp.SetSecureTransfer(1);
        // Mode 1 takes the refusal and goes on unencrypted over the same login sequence.
        ASSERT_TRUE(c.ftp.DoConnect(1, false)) << c.ftp.IndyError().toStdString();
        EXPECT_FALSE(c.ftp.tlsActive());
        EXPECT_EQ(srv.commands().mid(0, 3), (QStringList{S("AUTH TLS"), S("FEAT"), S("USER user")}));
    }
    {
        FakeFtpServer srv;
        Client c(srv);
        c.ftp.SetSecureTransfer(2);
        EXPECT_FALSE(c.ftp.DoConnect(3, false));
        // Nothing of the login went out in clear, and the refusal was not retried.
        EXPECT_EQ(srv.commands(), QStringList{S("AUTH TLS")});
        EXPECT_TRUE(c.ftp.IndyError().contains(S("refuses TLS")));
    }
}

// Counts, deletes single files and removes the tree, checking after the walks that the client is
// back in the folder it started from.
TEST(ExtFtpScripted, TreeHelpers)
{
    FakeFtpServer srv;
    const QDateTime t = QDateTime::currentDateTimeUtc();
    srv.addFile(S("/site/index.html"), "1", t);
    srv.addFile(S("/site/css/a.css"), "2", t);
    srv.addFile(S("/site/css/b.css"), "3", t);
    srv.addFile(S("/site/img/x/y.png"), "4", t);
    srv.addDir(S("/site/img/x"));
    srv.addDir(S("/site/css"));
    Client c(srv);
    ASSERT_TRUE(c.ftp.DoConnect(1, false));
    // All levels count: index.html, a.css, b.css and img/x/y.png.
    EXPECT_EQ(c.ftp.DirFiles(S("site")), 4);
    EXPECT_EQ(c.ftp.CurrentDir(), S("/"));
    // The result tells three cases apart: 1 the file was deleted, 2 the folder is there but the
    // file is not, 0 the folder cannot be entered.
    EXPECT_EQ(c.ftp.DeleteSubDirFile(S("site"), S("index.html")), 1);
    EXPECT_EQ(c.ftp.DeleteSubDirFile(S("site"), S("index.html")), 2);
    EXPECT_EQ(c.ftp.DeleteSubDirFile(S("nowhere"), S("index.html")), 0);
    int files = 0;
    EXPECT_TRUE(c.ftp.DeleteTree(S("site"), true, files));
    // One of the four files was already deleted above.
    EXPECT_EQ(files, 3);
    EXPECT_FALSE(srv.hasDir(S("/site")));
    EXPECT_FALSE(srv.hasDir(S("/site/img/x")));
    EXPECT_EQ(c.ftp.CurrentDir(), S("/"));
}

// Proxy passwords go out like the server's: the typed characters in UTF-8
// on a UTF-8 connection, the stored code page 1252 bytes on any other. (The
// real proxies at hand take no password of their own.)
TEST(ExtFtpScripted, ProxyPasswordsKeepTheirCharacters)
{
    // The settings hold passwords as code page 1252 bytes. Both characters are one byte there and
    // three in UTF-8, so a wrong conversion changes the command visibly.
    const QByteArray pw = cp1252::encode(S("s\u20ac"));     // "s€"
    const QByteArray proxyPw = cp1252::encode(S("p\u2019")); // "p’"
    for (bool utf8 : {true, false}) {
        // The two methods cover both places for a proxy password: joined to the server's with "@"
        // in PASS, or alone in ACCT.
        for (int mode : {int(fpcmUserPass), int(fpcmUserHostFireWallID)}) {
            FakeFtpServer proxy;
            // Without UTF8 in its feature list the proxy counts as a connection of the other kind.
            if (!utf8)
                proxy.features.removeAll(S("UTF8"));
            proxy.hook = [mode](const QString &cmd, const QString &, int) {
                FakeFtpServer::Action a;
                a.handled = true;
                if (cmd == QLatin1String("USER"))
                    a.reply = S("331 Password please");
                else if (cmd == QLatin1String("PASS"))
                    a.reply = mode == fpcmUserHostFireWallID ? S("332 Need account") : S("230 Logged in");
                else if (cmd == QLatin1String("ACCT"))
                    a.reply = S("230 Logged in");
                else if (cmd == QLatin1String("PWD"))
                    a.reply = S("257 \"/\"");
                else if (cmd == QLatin1String("TYPE") || cmd == QLatin1String("OPTS"))
                    a.reply = S("200 OK");
                else
                    a.handled = false;
                return a;
            };
            Client c(proxy);
            c.ftp.settings().host = QStringLiteral("ftp.example.org");
            c.ftp.settings().password = pw;
            c.ftp.settings().proxy = TFtpProxyParams{S("127.0.0.1"), S("fw"), proxyPw, proxy.port(), mode};
            ASSERT_TRUE(c.ftp.DoConnect(1, false)) << c.ftp.IndyError().toStdString();
            // Builds the expected bytes from the same text, in the encoding this round calls for.
            auto wire = [utf8](const char *text) {
                return utf8 ? QString::fromUtf8(text).toUtf8() : cp1252::encode(QString::fromUtf8(text));
            };
            // The comparison uses the received bytes, since commands already decoded to text would
            // no longer show which encoding was sent.
            const QList<QByteArray> raw = proxy.rawCommands();
            if (mode == fpcmUserPass) {
                EXPECT_TRUE(raw.contains("PASS " + wire("s\u20ac@p\u2019"))) << "utf8 " << utf8;
            } else {
                EXPECT_TRUE(raw.contains("PASS " + wire("s\u20ac"))) << "utf8 " << utf8;
                EXPECT_TRUE(raw.contains("ACCT " + wire("p\u2019"))) << "utf8 " << utf8;
            }
            for (const QString &l : c.log)
                EXPECT_FALSE(l.contains(S("\u20ac")) || l.contains(S("\u2019"))) << l.toStdString();
        }
    }
}

// Folders that the server lists but that lead elsewhere (a link it lists as
// a folder: "out" lands in "/keep", "loop" back in "/site") are not
// walked; the real sub-folders are. None of the real servers at hand lists a
// link as a folder and then names where it led.
TEST(ExtFtpScripted, TreeWalkersSkipFoldersThatLeadElsewhere)
{
    FakeFtpServer srv;
    const QDateTime t = QDateTime::currentDateTimeUtc();
    srv.addFile(S("/site/a.html"), "1", t);
    srv.addFile(S("/site/ok/b.html"), "2", t);
    srv.addDir(S("/site/ok"));
    srv.addDir(S("/site/out"));
    srv.addDir(S("/site/loop"));
    srv.addFile(S("/keep/precious.html"), "3", t);
    // Links the faked CWD to the PWD that follows it: true only between entering "out" and the
    // next PWD.
    std::atomic<bool> wentOut{false};
    srv.hook = [&](const QString &cmd, const QString &arg, int) {
        FakeFtpServer::Action a;
        if (cmd == QLatin1String("CWD") && (arg == QLatin1String("out") || arg == QLatin1String("loop"))) {
            // For "loop" this is false, so PWD gets the server's real answer, "/site", which is
            // the folder the walk came from.
            wentOut = arg == QLatin1String("out");
            a.handled = true, a.reply = S("250 OK"); // the server stays where it was: "/site"
        } else if (cmd == QLatin1String("PWD") && wentOut.exchange(false)) {
            a.handled = true, a.reply = S("257 \"/keep\" is the current directory");
        }
        return a;
    };
    Client c(srv);
    ASSERT_TRUE(c.ftp.DoConnect(1, false));
    // a.html and ok/b.html; precious.html would make it 3 if "out" were followed.
    EXPECT_EQ(c.ftp.DirFiles(S("site")), 2);
    EXPECT_EQ(c.ftp.CurrentDir(), S("/"));
    int files = 0;
    EXPECT_FALSE(c.ftp.DeleteTree(S("site"), true, files)); // "out" and "loop" stay
    EXPECT_EQ(files, 2);
    EXPECT_TRUE(srv.hasFile(S("/keep/precious.html")));
    EXPECT_FALSE(srv.hasDir(S("/site/ok")));
    EXPECT_EQ(c.log.filter(S("outside")).size(), 4); // out and loop, both walks
    int removed = 0;
    // "ok" went with DeleteTree, and the two remaining folders lead elsewhere, so nothing is
    // removed even though both look empty.
    EXPECT_FALSE(c.ftp.DeleteEmptyDirs(S("site"), true, removed));
    EXPECT_EQ(removed, 0);
    EXPECT_EQ(c.ftp.GetCurrentDir(), S("/"));
}

// A server that lists one more folder at every level (or a cycle the
// server names ever deeper) ends at the depth limit, not in a stack overflow.
TEST(ExtFtpScripted, TreeWalkersStopAtTheDepthLimit)
{
    FakeFtpServer srv;
    QString path = S("/deep");
    // Builds a single chain with one file per level, MaxTreeDepth + 21 of them, which is well past
    // the limit.
    for (int i = 0; i <= TExtFtp::MaxTreeDepth + 20; ++i) {
        srv.addFile(path + S("/f.txt"), "x", QDateTime::currentDateTimeUtc());
        path += S("/d");
    }
    srv.addDir(path);
    Client c(srv);
    ASSERT_TRUE(c.ftp.DoConnect(1, false));
    // The starting folder is level 0 and the limit itself is still walked, so the files of levels
    // 0 to MaxTreeDepth count, one each.
    EXPECT_EQ(c.ftp.DirFiles(S("deep")), TExtFtp::MaxTreeDepth + 1);
    EXPECT_EQ(c.ftp.CurrentDir(), S("/"));
    // The chain has no side branches, so one walk meets the limit once. It is checked before
    // DeleteTree walks the chain again.
    EXPECT_EQ(c.log.filter(S("nested deeper than")).size(), 1);
    int files = 0;
    EXPECT_FALSE(c.ftp.DeleteTree(S("deep"), true, files));
    EXPECT_EQ(files, TExtFtp::MaxTreeDepth + 1);
    EXPECT_EQ(c.ftp.GetCurrentDir(), S("/"));
}

// A reply that never ends (a multi-line block of endless lines) is cut off
// and the connection closed, instead of filling the memory.
TEST(ExtFtpScripted, EndlessReplyIsCutOff)
{
    FakeFtpServer srv;
    srv.hook = [](const QString &cmd, const QString &, int connection) {
        FakeFtpServer::Action a;
        if (cmd == QLatin1String("PWD") && connection == 1) {
            // "257-" marks a line that more lines follow; only "257 " with a blank ends the reply.
            // That line comes after the limit, so the client must give up before it sees the end.
            QString r;
            for (int i = 0; i < TFtpControl::MaxReplyLines + 10; ++i)
                r += S("257-still talking\r\n");
            a.handled = true, a.reply = r + S("257 \"/\"");
        }
        return a;
    };
    Client c(srv);
    EXPECT_FALSE(c.ftp.DoConnect(1, false));
    EXPECT_TRUE(c.ftp.IndyError().contains(S("Reply longer than"))) << c.ftp.LastResponseString().toStdString();
    // The rest of the reply is still on its way, so a connection kept open would answer the next
    // command with old lines.
    EXPECT_FALSE(c.ftp.Connected());
}

// "120 not ready" is accepted a few times, not for ever.
TEST(ExtFtpScripted, RepeatedNotReadyGreetingsAreBounded)
{
    // One count within the limit and one beyond it, so both outcomes are tested.
    for (int delays : {3, TFtpClient::MaxGreetingDelays + 5}) {
        FakeFtpServer srv;
        QStringList greeting;
        for (int i = 0; i < delays; ++i)
            greeting << S("120 Service ready in 1 minute");
        greeting << S("220 Ready now");
        // All lines go out as one greeting. Each has a blank after its code and is thus a complete
        // reply, so the client has to read on after every 120.
        srv.greeting = greeting.join(S("\r\n"));
        Client c(srv);
        const bool ok = c.ftp.DoConnect(1, false);
        EXPECT_EQ(ok, delays <= TFtpClient::MaxGreetingDelays) << delays;
        if (!ok) {
            EXPECT_TRUE(c.ftp.IndyError().contains(S("not getting ready")));
            // The login begins only after the 220, so a client that gives up has sent nothing.
            EXPECT_TRUE(srv.commands().isEmpty());
        }
    }
}

namespace {

// A server that sends one line of its greeting every 150 ms for 3 seconds:
// each line in time, the whole reply not.
class DribblingServer {
public:
    // Binds to port 0, so the system picks a free port, and reads it back with getsockname. The
    // socket listens before the constructor returns, so a client can connect at once, even if the
    // thread has not yet reached accept.
    DribblingServer()
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
        ::listen(m_fd, 1);
        socklen_t l = sizeof a;
        getsockname(m_fd, reinterpret_cast<sockaddr *>(&a), &l);
        port = ntohs(a.sin_port);
        m_thread = std::thread([this] {
            // Waits at most 5 s for a client, so the join in the destructor ends even if nobody
            // connects.
            pollfd p{m_fd, POLLIN, 0};
            if (::poll(&p, 1, 5000) <= 0)
                return;
            const int c = ::accept(m_fd, nullptr, nullptr);
            for (int i = 0; i < 20 && !m_stop; ++i) {
                // "220-" keeps the greeting open, so the client waits for more. With MSG_NOSIGNAL
                // a client that has hung up makes send fail and ends the loop, where SIGPIPE would
                // end the test program.
                if (::send(c, "220-Welcome\r\n", 13, MSG_NOSIGNAL) <= 0)
                    break;
                std::this_thread::sleep_for(std::chrono::milliseconds(150));
            }
            ::send(c, "220 Ready\r\n", 11, MSG_NOSIGNAL);
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            ::close(c);
        });
    }
    ~DribblingServer()
    {
        // Stops the loop first, then joins, and closes the listening socket only when the thread
        // can no longer use it. The wait is short, since the loop looks at the flag after each
        // pause of 150 ms.
        m_stop = true;
        m_thread.join();
        ::close(m_fd);
    }
    quint16 port = 0;

private:
    int m_fd = -1;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

} // namespace

TEST(ExtFtpScripted, OneReplyHasOneTimeOut)
{
    DribblingServer srv;
    TExtFtp ftp;
    ftp.settings().host = S("127.0.0.1");
    ftp.settings().port = srv.port;
    // A line every 150 ms stays far below 800 ms, so a limit that started anew with each line
    // would not run out during the 3 s greeting. Only one limit for the whole reply does.
    ftp.settings().readTimeoutMs = 800;
    ftp.settings().connectTimeoutMs = 800;
    QElapsedTimer t;
    t.start();
    EXPECT_FALSE(ftp.DoConnect(1, false));
    // Lies between the 800 ms limit and the 3 s the full greeting takes, with room for a slow
    // machine.
    EXPECT_LT(t.elapsed(), 2000);
    EXPECT_TRUE(ftp.IndyError().contains(S("timed out"))) << ftp.LastResponseString().toStdString();
}

// Name lookup is part of the connect time-out. (The tests never ask the
// outside network: a slow lookup is put in place.)
TEST(ExtFtpScripted, SlowNameLookupEndsWithTheConnectTimeOut)
{
    FakeFtpServer srv;
    // Shared ownership, because the lookup can still be running when DoConnect has given up; the
    // flag must live as long as the resolver that reads it.
    auto release = std::make_shared<std::atomic<bool>>(false);
    // Up to 100 pauses of 50 ms make a lookup of 5 s, ten times the limit set below, unless the
    // flag ends it sooner.
    FtpSetResolver([release](const QString &, QString *) {
        for (int i = 0; i < 100 && !*release; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return std::vector<QHostAddress>{QHostAddress(QHostAddress::LocalHost)};
    });
    Client c(srv);
    c.ftp.settings().host = S("ftp.example.invalid");
    c.ftp.settings().connectTimeoutMs = 500;
    QElapsedTimer t;
    t.start();
    EXPECT_FALSE(c.ftp.DoConnect(1, false));
    EXPECT_LT(t.elapsed(), 2000);
    // The message has to name the lookup, so the user can tell it from a server that does not
    // answer.
    EXPECT_TRUE(c.ftp.IndyError().contains(S("lookup"))) << c.ftp.IndyError().toStdString();
    *release = true;
    // A quick lookup connects as before.
    c.ftp.settings().connectTimeoutMs = 5000;
    // With the flag set the resolver returns the local address at once, so the made-up host name
    // leads to the fake server.
    EXPECT_TRUE(c.ftp.DoConnect(1, false)) << c.ftp.IndyError().toStdString();
    c.ftp.Disconnect();
    // The resolver is set by a free function and not per client, so it is taken out again before
    // other tests connect.
    FtpSetResolver({});
}
