// markloom-cli ftp against a real server: exit codes, the password from the
// environment only, certificate data on the way.
#include <gtest/gtest.h>

#include "realftpservers.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "common/testutil.h"

namespace {

// One finished run of the program. The code stays -1 when the process crashed, which cannot be
// mistaken for the exit codes 0, 1 and 2 that the tests below expect.
struct CliRun {
    int code = -1;
    QString out, err;
};

// Runs the program once in its own process and collects both streams. Since nothing stays in
// memory between two calls, a later call sees the work of an earlier one only through the server's
// files.
CliRun runCli(const QStringList &args, const QByteArray &password)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Insert replaces a value inherited from the developer's own environment, so the password
    // given to this function is the one the program sees.
    env.insert(QStringLiteral("MARKLOOM_FTP_PASSWORD"), QString::fromUtf8(password));
    p.setProcessEnvironment(env);
    // MARKLOOM_BINARY_DIR must be a string literal, as it is joined to the path by the compiler.
    // "ftp" goes first, so callers pass only options and the subcommand.
    p.start(QStringLiteral(MARKLOOM_BINARY_DIR "/bin/markloom-cli"), QStringList{QStringLiteral("ftp")} + args);
    // With the write channel closed, a read from standard input meets end of file instead of
    // waiting for a user.
    p.closeWriteChannel();
    p.waitForFinished(60000);
    // exitCode() means something only after a normal exit, hence the check of the status before
    // it.
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

} // namespace

// The steps build on each other: put creates the file, touch sets its time, and ls must then show
// both the size and that time. The failures come last and use the same server, each changing one
// thing about a command line that worked.
TEST(FtpCli, UploadListTouchAndFailures)
{
    REQUIRE_CLI();
    QString why;
    const FtpTestCerts *certs = FtpTestCerts::get(&why);
    // Stops here when there are no certificates, because certs->caFile is read below.
    ASSERT_TRUE(certs) << why.toStdString();
    RealFtpServer srv(FtpServerKind::Pyftpdlib, FtpServerTls::Explicit);
    REQUIRE_SERVER(srv);
    // "--ca" and its value must stay the last two items: noCa is made further down by cutting two
    // items off the end.
    const QStringList common = {QStringLiteral("--host"), QStringLiteral("127.0.0.1"), QStringLiteral("--port"),
                                QString::number(srv.port()), QStringLiteral("--user"), srv.user(),
                                QStringLiteral("--tls"), QStringLiteral("required"), QStringLiteral("--ca"), certs->caFile};
    CliRun r = runCli(common + QStringList{QStringLiteral("test")}, srv.password());
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("TLS: TLSv1.3"))) << r.out.toStdString();
    // Thirty-one pairs with a colon and one without make 32 bytes, the 256 bits of a SHA-256
    // digest, in upper-case hex.
    EXPECT_TRUE(r.out.contains(QRegularExpression(QStringLiteral("fingerprint \\(SHA-256\\): ([0-9A-F]{2}:){31}[0-9A-F]{2}"))));

    QTemporaryDir tmp;
    testutil::writeFile(tmp.filePath(QStringLiteral("page.html")), "<p>hi</p>");
    r = runCli(common + QStringList{QStringLiteral("put"), tmp.filePath(QStringLiteral("page.html")), QStringLiteral("site/page.html")},
               srv.password());
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // Reads the file from the server's own folder, so the upload is proved without relying on the
    // program's listing.
    EXPECT_EQ(testutil::readFile(srv.rootDir() + QStringLiteral("/site/page.html")), QByteArray("<p>hi</p>"));
    r = runCli(common + QStringList{QStringLiteral("touch"), QStringLiteral("site/page.html"), QStringLiteral("2020-01-02T03:04:05")},
               srv.password());
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    r = runCli(common + QStringList{QStringLiteral("ls"), QStringLiteral("site")}, srv.password());
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // The 9 is the length of "<p>hi</p>" in bytes. The time must be the one given to touch, with
    // no shift by a time zone on the way in or out.
    EXPECT_TRUE(r.out.contains(QRegularExpression(QStringLiteral("f +9  2020-01-02 03:04:05  page.html")))) << r.out.toStdString();

    // Failures exit non-zero with the server's reply.
    r = runCli(common + QStringList{QStringLiteral("ls")}, "wrong");
    // Code 1 stands for an operation that failed, here a login with the wrong password; a refused
    // command line gives 2.
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("530"))) << r.err.toStdString();
    r = runCli(common + QStringList{QStringLiteral("rm"), QStringLiteral("nothing.txt")}, srv.password());
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("550"))) << r.err.toStdString();
    // Without the test CA the certificate is refused.
    QStringList noCa = common.mid(0, common.size() - 2);
    r = runCli(noCa + QStringList{QStringLiteral("test")}, srv.password());
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("certificate not accepted"))) << r.err.toStdString();
    // No password on the command line.
    r = runCli(common + QStringList{QStringLiteral("--password"), QStringLiteral("x"), QStringLiteral("test")}, srv.password());
    // The environment holds the right password in this run, so the code 2 comes from the option
    // itself and not from a failed login.
    EXPECT_EQ(r.code, 2);
}

// Names and replies of the server reach the terminal without their control
// characters: escapes cannot recolour, clear or retitle the user's screen.
TEST(FtpCli, ServerTextsAreShownWithoutControlCharacters)
{
    REQUIRE_CLI();
    RealFtpServer srv(FtpServerKind::Pyftpdlib, FtpServerTls::Plain);
    REQUIRE_SERVER(srv);
    // The name holds ESC and BEL. In C++ a hex escape runs on as long as hex digits follow, so a
    // letter from a to f right after \x07 or \x1b would change the character.
    testutil::writeFile(srv.rootDir() + QStringLiteral("/e\x1b]0;owned\x07vil\x1b[2J.txt"), "x");
    // U+202E reverses the direction of the text after it. It lies outside the ASCII control range,
    // so a filter for codes below 32 alone would let it through.
    QDir(srv.rootDir()).mkdir(QStringLiteral("d\x1b[31mir\u202e"));
    const QStringList common = {QStringLiteral("--host"), QStringLiteral("127.0.0.1"), QStringLiteral("--port"),
                                QString::number(srv.port()), QStringLiteral("--user"), srv.user(), QStringLiteral("-v")};
    CliRun r = runCli(common + QStringList{QStringLiteral("ls")}, srv.password());
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // The doubled backslashes make the expected text a visible \x1B, four plain characters in
    // place of the one ESC.
    EXPECT_TRUE(r.out.contains(QStringLiteral("e\\x1B]0;owned\\x07vil\\x1B[2J.txt"))) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("d\\x1B[31mir\\u202E/"))) << r.out.toStdString();
    // The protocol log on standard error shows the listing's reply lines the same way.
    r = runCli(common + QStringList{QStringLiteral("quote"), QStringLiteral("SIZE x\x1b[2Jy")}, srv.password());
    // The exit code of quote is not checked, since the test is about the text shown and not about
    // whether SIZE succeeds.
    for (const QString &text : {r.out, r.err}) {
        EXPECT_FALSE(text.contains(QChar(0x1b))) << text.toStdString();
        EXPECT_FALSE(text.contains(QChar(0x07)));
        EXPECT_FALSE(text.contains(QChar(0x202e)));
    }
    r = runCli(common + QStringList{QStringLiteral("ls")}, srv.password());
    for (const QString &text : {r.out, r.err}) {
        EXPECT_FALSE(text.contains(QChar(0x1b))) << text.toStdString();
        EXPECT_FALSE(text.contains(QChar(0x07)));
        EXPECT_FALSE(text.contains(QChar(0x202e)));
    }
}

// A password typed in the terminal's UTF-8 reaches a UTF-8 server as the
// same characters; one the program could not store is refused plainly.
TEST(FtpCli, PasswordBeyondAscii)
{
    REQUIRE_CLI();
    RealFtpServer srv(FtpServerKind::Pyftpdlib, FtpServerTls::Plain);
    // All three special characters exist in code page 1252 but take 3, 3 and 2 bytes in UTF-8, so
    // the password is 10 bytes here and would be 5 in that code page. Sending the wrong form
    // therefore fails the login.
    const QByteArray pw = QStringLiteral("p\u20ac\u2019\u00dfw").toUtf8();
    srv.setPassword(pw);
    REQUIRE_SERVER(srv);
    const QStringList args = {QStringLiteral("--host"), QStringLiteral("127.0.0.1"), QStringLiteral("--port"),
                              QString::number(srv.port()), QStringLiteral("--user"), srv.user(), QStringLiteral("test")};
    CliRun r = runCli(args, pw);
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    r = runCli(args, QStringLiteral("p\u0151").toUtf8()); // "ő" has no byte in code page 1252
    // A login refused by the server would give 1 and a 530 reply; 2 shows that the password was
    // turned down as input.
    EXPECT_EQ(r.code, 2);
    EXPECT_TRUE(r.err.contains(QStringLiteral("code page 1252"))) << r.err.toStdString();
}
