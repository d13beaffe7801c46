#pragma once
// Real FTP servers started by the tests on 127.0.0.1: vsftpd, proftpd and
// pure-ftpd unpacked by scripts/test-fixtures.sh, and pyftpdlib. Each runs in
// its own process group and is stopped with it.
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <memory>

enum class FtpServerKind {
    Vsftpd, Proftpd, PureFtpd, Pyftpdlib,
    FtpProxy,     // Debian ftp-proxy: "USER user@host:port", plain FTP only
    ProftpdProxy, // proftpd mod_proxy as forward proxy, TLS on both sides
};
enum class FtpServerTls { Plain, Explicit, Implicit };

// A CA and a server certificate for 127.0.0.1/localhost, made once per run.
struct FtpTestCerts {
    QString caFile, certFile, keyFile, combinedFile; // combined: key + certificate
    QString clientCertFile, clientKeyFile;           // key encrypted with "vokimpur"
    static const FtpTestCerts *get(QString *why);
};

class RealFtpServer {
public:
    RealFtpServer(FtpServerKind kind, FtpServerTls tls);
    ~RealFtpServer();
    // False with a reason when the server cannot run here.
    bool start(QString *why);
    void stop();
    // SIGKILL to the server and all its sessions at once, as a crash would
    // (callable from any thread).
    void kill();
    // Starts the server again after stop() or kill(), on the same root
    // folder (the port may change).
    bool restart(QString *why);

    quint16 port() const { return m_port; }
    QString user() const { return m_user; }
    QByteArray password() const { return m_password; }
    // The folder the login lands in, on disk.
    QString rootDir() const { return m_root; }
    // vsftpd only: ask for a client certificate signed by the test CA.
    bool requireClientCert = false;
    // vsftpd only: listen on ::1 instead of 127.0.0.1.
    bool ipv6 = false;
    // proftpd only: do not offer UTF8 (the connection stays 8-bit).
    bool noUtf8 = false;
    // proftpd only: the folder (below the root) a login starts in.
    QString defaultChdir;
    // vsftpd only: answer times in this zone's clock (a TZ value like "XYZ-2").
    QString localTimeZone;
    // vsftpd and proftpd: lines added to the server's configuration (say
    // "cmds_denied=RNFR,RNTO" or "ShowSymlinks off").
    QString extraConfig;
    // The password the server expects, as bytes on the wire (proftpd,
    // pure-ftpd and pyftpdlib; pyftpdlib reads UTF-8).
    void setPassword(const QByteArray &pw) { m_password = pw; }
    static QString name(FtpServerKind kind);

private:
    bool holdAndStart(QString *why);
    void releasePort();
    bool startKind(QString *why);
    bool startVsftpd(QString *why);
    bool startProftpd(QString *why);
    bool startPureFtpd(QString *why);
    bool startPyftpdlib(QString *why);
    bool startFtpProxy(QString *why);
    bool startProftpdProxy(QString *why);
    bool launch(const QString &program, const QStringList &args, QString *why);
    bool waitForGreeting(QString *why);

    FtpServerKind m_kind;
    FtpServerTls m_tls;
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_root;
    quint16 m_port = 0;
    int m_portFd = -1; // keeps m_port from anyone but the server (see holdPort)
    QString m_user = QStringLiteral("test");
    QByteArray m_password = "secret";
    QProcess m_process;
};

// Folder of the unpacked Debian server packages.
QString FtpServersDir();
// Missing servers fail on CI (CI=true) and skip elsewhere.
bool FtpOnCi();

// Starts a test server; on CI a missing server is a failure, elsewhere the test is skipped.
// The command-line tool the end-to-end tests run, built beside the tests.
#define REQUIRE_CLI()                                                                           \
    do {                                                                                        \
        if (!QFileInfo(QStringLiteral(MARKLOOM_BINARY_DIR "/bin/markloom-cli")).isExecutable()) { \
            if (FtpOnCi())                                                                      \
                FAIL() << "markloom-cli not built";                                             \
            GTEST_SKIP() << "markloom-cli not built";                                           \
        }                                                                                       \
    } while (0)

#define REQUIRE_SERVER(server)                                                                  \
    do {                                                                                        \
        QString why_;                                                                           \
        if (!(server).start(&why_)) {                                                           \
            if (FtpOnCi())                                                                      \
                FAIL() << "FTP test server not available on CI: " << why_.toStdString();        \
            GTEST_SKIP() << why_.toStdString();                                                 \
        }                                                                                       \
    } while (0)
