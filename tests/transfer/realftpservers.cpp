/*
 * Runs real FTP servers and proxies as child processes, so the client can be tested against them
 * on the loopback interface. start() makes a temporary folder with the served root, reserves a
 * control port and passes on to the function for the chosen kind, which writes the configuration
 * and launches the program; start() succeeds once the port accepts a connection. The server runs
 * in a process group of its own, which stop() and kill() signal as a whole. restart() keeps the
 * folder and its files but takes a new port. Failures come back as false with the reason in `why`,
 * and the test certificates are made once and shared.
 */
#include "realftpservers.h"

#include "common/testutil.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTcpSocket>
#include <QThread>

#include <arpa/inet.h>
#include <csignal>
#include <netinet/in.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

// The environment variable overrides the default folder; set but empty, it counts as not set.
QString FtpServersDir()
{
    const QByteArray env = qgetenv("MARKLOOM_FTP_SERVERS");
    return env.isEmpty() ? QStringLiteral("/var/cache/markloom/ftp-servers") : QString::fromLocal8Bit(env);
}

// Only the exact value "true" counts; "1" does not.
bool FtpOnCi()
{
    return qgetenv("CI") == "true";
}

namespace {

// For short helper programs that must end with exit code 0. On failure `why` gets the program's
// error output, which is the only trace of what went wrong.
bool run(const QString &program, const QStringList &args, QString *why, const QByteArray &input = {})
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForStarted(5000)) {
        *why = program + QStringLiteral(" not found");
        return false;
    }
    if (!input.isEmpty())
        p.write(input);
    // Closing the channel gives the program an end of file, so one that reads its standard input
    // does not wait for more.
    p.closeWriteChannel();
    p.waitForFinished(30000);
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        *why = program + QStringLiteral(" failed: ") + QString::fromLocal8Bit(p.readAllStandardError());
        return false;
    }
    return true;
}

// Control ports come from a range of their own: below the kernel's ephemeral
// range (client sockets, passive and active data connections all take theirs
// from there) and even only, as proftpd sends active-mode data from its
// control port minus one. The port is bound without SO_REUSEADDR, so no other
// test's reservation can win it, then kept bound (never listening) with
// SO_REUSEADDR set until the server is stopped: the server, which sets
// SO_REUSEADDR itself, can bind and listen on it, and nothing else can.
constexpr int kTestPortFirst = 20000, kTestPortEnd = 32000;

// Tries up to 200 random even ports: 20000 plus twice a number from 0 to 5999, so 20000 to 31998.
// The caller owns the returned socket and must keep it open for as long as the port is to stay
// reserved.
int holdPort(bool ipv6, quint16 *port)
{
    for (int i = 0; i < 200; ++i) {
        const int candidate = kTestPortFirst + 2 * int(QRandomGenerator::global()->bounded((kTestPortEnd - kTestPortFirst) / 2));
        // SOCK_CLOEXEC keeps the launched server from inheriting this socket; otherwise closing it
        // here would not free the port while the server lives.
        const int fd = ::socket(ipv6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return -1;
        int ok = -1;
        if (ipv6) {
            sockaddr_in6 a{};
            a.sin6_family = AF_INET6;
            a.sin6_addr = in6addr_loopback;
            a.sin6_port = htons(quint16(candidate));
            ok = ::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
        } else {
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            a.sin_port = htons(quint16(candidate));
            ok = ::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
        }
        const int one = 1;
        if (ok == 0 && ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) == 0) {
            *port = quint16(candidate);
            return fd;
        }
        ::close(fd);
    }
    return -1;
}

// Permissions are applied after the content is written; left empty, the file keeps the ones it was
// created with.
bool writeText(const QString &path, const QString &text, QFile::Permissions perms = {})
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    f.write(text.toUtf8());
    f.close();
    if (perms)
        f.setPermissions(perms);
    return true;
}

// An empty result means failure, with the reason already in `why`, so callers can simply return
// false.
QString hashPassword(const QByteArray &pw, QString *why)
{
    // Through standard input: the bytes exactly, whatever the locale.
    QProcess p;
    p.start(QStringLiteral("openssl"), {QStringLiteral("passwd"), QStringLiteral("-6"), QStringLiteral("-stdin")});
    p.write(pw + '\n');
    p.closeWriteChannel();
    if (!p.waitForFinished(10000) || p.exitCode() != 0) {
        *why = QStringLiteral("openssl passwd failed");
        return QString();
    }
    // The output ends in a line feed, which would split the one-line account entry the hash is put
    // into.
    return QString::fromLatin1(p.readAllStandardOutput()).trimmed();
}

} // namespace

// Makes the certificates at the first call and returns the same set from then on. A failure is
// remembered as well, so later calls give the same reason at once without running openssl again.
// The set and its folder belong to the static variables; callers must not delete the result.
const FtpTestCerts *FtpTestCerts::get(QString *why)
{
    static std::unique_ptr<QTemporaryDir> dir;
    static std::unique_ptr<FtpTestCerts> certs;
    static QString failure;
    if (certs)
        return certs.get();
    if (!failure.isEmpty()) {
        *why = failure;
        return nullptr;
    }
    // QTemporaryDir opens its folder to the owner only; the chmod below lets servers that have
    // switched to another login pass through it.
    dir = std::make_unique<QTemporaryDir>(QStringLiteral("/tmp/markloom-certs-XXXXXX"));
    ::chmod(QFile::encodeName(dir->path()).constData(), 0755);
    auto path = [&](const char *n) { return dir->filePath(QString::fromLatin1(n)); };
    // Clients match the server's name against subjectAltName, so it must cover the loopback
    // address the tests connect to.
    const QString ext = path("ext.cnf");
    writeText(ext, QStringLiteral("subjectAltName=IP:127.0.0.1,DNS:localhost\nbasicConstraints=CA:FALSE\n"
                                  "extendedKeyUsage=serverAuth\n"));
    const QString openssl = QStringLiteral("openssl");
    // The order is fixed: the CA comes first because it signs the other two, and each request must
    // exist before it is signed. The first failing step ends the chain with its reason in
    // `failure`. The CA and server keys are unencrypted, so servers can start without a prompt,
    // while the client key is protected by a passphrase.
    if (!run(openssl, {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", path("ca.key"), "-out", path("ca.pem"),
                       "-days", "3", "-subj", "/CN=Markloom Test CA", "-addext", "basicConstraints=critical,CA:TRUE",
                       "-addext", "keyUsage=keyCertSign,cRLSign"}, &failure)
        || !run(openssl, {"req", "-newkey", "rsa:2048", "-nodes", "-keyout", path("srv.key"), "-out", path("srv.csr"),
                          "-subj", "/CN=127.0.0.1"}, &failure)
        || !run(openssl, {"x509", "-req", "-in", path("srv.csr"), "-CA", path("ca.pem"), "-CAkey", path("ca.key"),
                          "-CAcreateserial", "-out", path("srv.pem"), "-days", "3", "-extfile", ext}, &failure)
        || !run(openssl, {"req", "-newkey", "rsa:2048", "-keyout", path("client.key"), "-passout", "pass:vokimpur",
                          "-out", path("client.csr"), "-subj", "/CN=markloom client"}, &failure)
        || !run(openssl, {"x509", "-req", "-in", path("client.csr"), "-CA", path("ca.pem"), "-CAkey", path("ca.key"),
                          "-CAcreateserial", "-out", path("client.crt"), "-days", "3"}, &failure)) {
        *why = failure;
        return nullptr;
    }
    // pure-ftpd is given a single file, so the key and the certificate are joined, key first.
    const QByteArray combined = testutil::readFile(path("srv.key")) + testutil::readFile(path("srv.pem"));
    testutil::writeFile(path("combined.pem"), combined);
    // Files that hold the server key are for the owner only, while the certificates below may be
    // read by all.
    for (const char *n : {"srv.key", "combined.pem"})
        QFile::setPermissions(path(n), QFile::ReadOwner | QFile::WriteOwner);
    for (const char *n : {"srv.pem", "ca.pem"})
        QFile::setPermissions(path(n), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    // Set only after every step has succeeded, so the early return at the top never hands out a
    // partial set.
    certs = std::make_unique<FtpTestCerts>();
    certs->caFile = path("ca.pem");
    certs->certFile = path("srv.pem");
    certs->keyFile = path("srv.key");
    certs->combinedFile = path("combined.pem");
    certs->clientCertFile = path("client.crt");
    certs->clientKeyFile = path("client.key");
    return certs.get();
}

// Starts nothing. Options such as ipv6, extraConfig or localTimeZone are read when the server is
// started, so set them between construction and start().
RealFtpServer::RealFtpServer(FtpServerKind kind, FtpServerTls tls) : m_kind(kind), m_tls(tls) {}

// The server goes first and the port after it, so the port stays reserved for as long as the
// server may use it.
RealFtpServer::~RealFtpServer()
{
    stop();
    releasePort();
}

QString RealFtpServer::name(FtpServerKind kind)
{
    switch (kind) {
    case FtpServerKind::Vsftpd: return QStringLiteral("vsftpd");
    case FtpServerKind::Proftpd: return QStringLiteral("proftpd");
    case FtpServerKind::PureFtpd: return QStringLiteral("pure-ftpd");
    case FtpServerKind::Pyftpdlib: return QStringLiteral("pyftpdlib");
    case FtpServerKind::FtpProxy: return QStringLiteral("ftp-proxy");
    case FtpServerKind::ProftpdProxy: return QStringLiteral("proftpd-mod-proxy");
    }
    return {};
}

bool RealFtpServer::start(QString *why)
{
    // The servers switch to an unprivileged login: every folder above the
    // root must be traversable by it, so stay out of per-user temp folders.
    m_dir = std::make_unique<QTemporaryDir>(QStringLiteral("/tmp/markloom-ftp-XXXXXX"));
    if (!m_dir->isValid()) {
        *why = QStringLiteral("cannot create a temporary folder");
        return false;
    }
    ::chmod(QFile::encodeName(m_dir->path()).constData(), 0755);
    // With this variable set the folder outlives the object, so it has to be removed by hand.
    if (!qEnvironmentVariableIsEmpty("MARKLOOM_FTP_KEEP"))
        m_dir->setAutoRemove(false); // for reading the server's logs afterwards
    // The served folder is opened to everyone below, because uploads are written under the
    // server's unprivileged login and not by the user running the test.
    m_root = m_dir->filePath(QStringLiteral("root"));
    QDir().mkpath(m_root);
    ::chmod(QFile::encodeName(m_root).constData(), 0777);
    return holdAndStart(why);
}

// The port has to be known before startKind(), since the number is written into each configuration
// or argument list.
bool RealFtpServer::holdAndStart(QString *why)
{
    releasePort();
    m_portFd = holdPort(ipv6, &m_port);
    if (m_portFd < 0) {
        *why = QStringLiteral("no free test port");
        return false;
    }
    return startKind(why);
}

// May be called again at any time: the -1 marks that nothing is held, so a number is not closed
// twice.
void RealFtpServer::releasePort()
{
    if (m_portFd >= 0)
        ::close(m_portFd);
    m_portFd = -1;
}

// The temporary folder is not made anew, so files uploaded before a restart are still there after
// it. Without that folder start() was never called.
bool RealFtpServer::restart(QString *why)
{
    stop();
    if (!m_dir) {
        *why = QStringLiteral("the server was never started");
        return false;
    }
    // A fresh port: sessions of the old server may still hold the old one.
    return holdAndStart(why);
}

void RealFtpServer::kill()
{
    // Only the signal: this may come from another thread than the one that
    // owns the process object; stop() or restart() collects the process.
    const pid_t pid = pid_t(m_process.processId());
    // A negative number addresses the whole process group, which has the server's pid because
    // launch() calls setsid(). With no process the pid is 0, and kill(0) would hit the test
    // program's own group, hence the check.
    if (pid > 0)
        ::kill(-pid, SIGKILL);
}

bool RealFtpServer::startKind(QString *why)
{
    switch (m_kind) {
    case FtpServerKind::Vsftpd: return startVsftpd(why);
    case FtpServerKind::Proftpd: return startProftpd(why);
    case FtpServerKind::PureFtpd: return startPureFtpd(why);
    case FtpServerKind::Pyftpdlib: return startPyftpdlib(why);
    case FtpServerKind::FtpProxy: return startFtpProxy(why);
    case FtpServerKind::ProftpdProxy: return startProftpdProxy(why);
    }
    return false;
}

// Expects the port to be held and the configuration to be written. Checking the file first gives a
// clear reason when the servers have not been installed.
bool RealFtpServer::launch(const QString &program, const QStringList &args, QString *why)
{
    if (!QFileInfo(program).isExecutable()) {
        *why = program + QStringLiteral(" is missing (run scripts/test-fixtures.sh)");
        return false;
    }
    m_process.setProgram(program);
    m_process.setArguments(args);
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    // Both output streams go to this file, and waitForGreeting() quotes it when the port does not
    // open.
    m_process.setStandardOutputFile(m_dir->filePath(QStringLiteral("server-output.log")));
    // Own process group, so stop() reaches the per-session children too.
    // Ended with the test program too, should that crash before stop().
    m_process.setChildProcessModifier([] {
        ::setsid();
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    });
    m_process.start();
    if (!m_process.waitForStarted(5000)) {
        *why = program + QStringLiteral(" did not start");
        return false;
    }
    return waitForGreeting(why);
}

// Only tests that the port accepts a connection; no greeting is read. It gives up after ten
// seconds, or sooner when the process no longer counts as running.
bool RealFtpServer::waitForGreeting(QString *why)
{
    const QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired()) {
        if (m_process.state() != QProcess::Running)
            break;
        // Each try takes a new socket and waits up to 200 ms; after a refusal there is a pause of
        // 50 ms, so the loop does not spin while the server starts.
        QTcpSocket s;
        s.connectToHost(ipv6 ? QHostAddress::LocalHostIPv6 : QHostAddress::LocalHost, m_port);
        if (s.waitForConnected(200)) {
            s.abort();
            return true;
        }
        QThread::msleep(50);
    }
    *why = name(m_kind) + QStringLiteral(" did not open its port: ")
         + QString::fromLocal8Bit(testutil::readFile(m_dir->filePath(QStringLiteral("server-output.log"))));
    return false;
}

void RealFtpServer::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    // Read before the waits, because processId() is 0 once the process has ended and the group
    // could no longer be addressed.
    const pid_t pid = pid_t(m_process.processId());
    if (pid > 0)
        ::kill(-pid, SIGTERM);
    // The server gets three seconds to end in good order before the whole group is killed; the
    // second wait then collects the process.
    if (!m_process.waitForFinished(3000)) {
        if (pid > 0)
            ::kill(-pid, SIGKILL);
        m_process.waitForFinished(3000);
    }
    if (pid > 0)
        ::kill(-pid, SIGKILL); // leftover session processes of the group
}

// This kind does not ask for root: vsftpd runs as the user who launched it and offers anonymous
// login only. The login fields are therefore overwritten, and a test must read them after start().
bool RealFtpServer::startVsftpd(QString *why)
{
    m_user = QStringLiteral("anonymous");
    m_password = "test@example.org";
    // vsftpd wants an empty folder for secure_chroot_dir, so nothing else may be put here.
    const QString empty = m_dir->filePath(QStringLiteral("empty"));
    QDir().mkpath(empty);
    // The first arg() fills %1 with the port; the second fills %2, %3 and %4 in a single pass with
    // the root, the empty folder and the listen lines. %4 stands first in the text but is still
    // the last argument.
    QString conf = QStringLiteral(
        "%4listen_port=%1\nbackground=NO\n"
        "run_as_launching_user=YES\nseccomp_sandbox=NO\nftp_username=nobody\n"
        "anonymous_enable=YES\nno_anon_password=NO\nlocal_enable=NO\nanon_root=%2\n"
        "write_enable=YES\nanon_upload_enable=YES\nanon_mkdir_write_enable=YES\nanon_other_write_enable=YES\n"
        "anon_world_readable_only=NO\nanon_umask=022\nallow_writeable_chroot=YES\nsecure_chroot_dir=%3\n"
        "xferlog_enable=NO\nport_enable=YES\nconnect_from_port_20=NO\npasv_address=127.0.0.1\n")
                       .arg(m_port).arg(m_root, empty,
                            ipv6 ? QStringLiteral("listen=NO\nlisten_ipv6=YES\nlisten_address6=::1\n")
                                 : QStringLiteral("listen=YES\nlisten_address=127.0.0.1\n"));
    // The fixed passive address is an IPv4 one, so the line is taken out again for IPv6.
    if (ipv6)
        conf.remove(QStringLiteral("pasv_address=127.0.0.1\n"));
    // The zone is set in the server's environment only, so the test program keeps its own. It
    // makes listings show local times.
    if (!localTimeZone.isEmpty()) {
        conf += QStringLiteral("use_localtime=YES\n");
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TZ"), localTimeZone);
        m_process.setProcessEnvironment(env);
    }
    // The certificates are fetched only when TLS is wanted, so plain tests do not depend on
    // openssl making them.
    if (m_tls != FtpServerTls::Plain) {
        QString certWhy;
        const FtpTestCerts *c = FtpTestCerts::get(&certWhy);
        if (!c) {
            *why = certWhy;
            return false;
        }
        // require_ssl_reuse stays at its default YES: that is the point.
        conf += QStringLiteral("ssl_enable=YES\nallow_anon_ssl=YES\nforce_anon_logins_ssl=YES\nforce_anon_data_ssl=YES\n"
                               "rsa_cert_file=%1\nrsa_private_key_file=%2\n")
                    .arg(c->certFile, c->keyFile);
        if (m_tls == FtpServerTls::Implicit)
            conf += QStringLiteral("implicit_ssl=YES\n");
        // Lies inside the TLS branch, so it has no effect on a plain server. The CA given here is
        // the one that signed the test client certificate.
        if (requireClientCert)
            conf += QStringLiteral("require_cert=YES\nvalidate_cert=YES\nca_certs_file=%1\n").arg(c->caFile);
    }
    if (!extraConfig.isEmpty())
        conf += extraConfig + QLatin1Char('\n');
    const QString confFile = m_dir->filePath(QStringLiteral("vsftpd.conf"));
    writeText(confFile, conf);
    return launch(FtpServersDir() + QStringLiteral("/usr/sbin/vsftpd"), {confFile}, why);
}

// Users come from files written here and not from the system. The configuration turns IPv6 off, so
// ipv6 must stay false for this kind: waitForGreeting() would otherwise knock at an address nobody
// listens on.
bool RealFtpServer::startProftpd(QString *why)
{
    if (::geteuid() != 0) {
        *why = QStringLiteral("proftpd needs root to switch to its login");
        return false;
    }
    const QString hash = hashPassword(m_password, why);
    if (hash.isEmpty())
        return false;
    const QString passwd = m_dir->filePath(QStringLiteral("passwd"));
    const QString group = m_dir->filePath(QStringLiteral("group"));
    // The served root is the account's home folder, and "DefaultRoot ~" below locks the login into
    // it, so the client sees it as "/".
    writeText(passwd, QStringLiteral("%1:%2:65534:65534::%3:/bin/sh\n").arg(m_user, hash, m_root),
              QFile::ReadOwner | QFile::WriteOwner);
    writeText(group, QStringLiteral("nogroup:x:65534:\n"), QFile::ReadOwner | QFile::WriteOwner);
    const QString d = m_dir->path();
    // AuthOrder names the file module alone, so accounts of the machine are not consulted. The
    // markers are, in order, the port, the server folder, the temporary folder, the user file and
    // the group file; %3 is used several times and each use is filled.
    QString conf = QStringLiteral(
        "ServerType standalone\nDefaultServer on\nServerName \"markloom test\"\nPort %1\nDefaultAddress 127.0.0.1\n"
        "SocketBindTight on\nUseIPv6 off\nUser nobody\nGroup nogroup\nModulePath %2/usr/lib/proftpd\n"
        "PidFile %3/proftpd.pid\nScoreboardFile %3/scoreboard\nDelayTable %3/delay\nWtmpLog off\nTransferLog none\n"
        "SystemLog %3/system.log\nAuthOrder mod_auth_file.c\nAuthUserFile %4\nAuthGroupFile %5\nRequireValidShell off\n"
        "DefaultRoot ~\nUseReverseDNS off\nUmask 022\nAllowOverwrite on\nMaxInstances 30\n")
                       .arg(m_port).arg(FtpServersDir(), d, passwd, group);
    if (!defaultChdir.isEmpty())
        conf += QStringLiteral("DefaultChdir %1\n").arg(defaultChdir);
    if (noUtf8)
        conf += QStringLiteral("<IfModule mod_lang.c>\nLangEngine off\n</IfModule>\n");
    // TLS is made mandatory, so a client that tries to log in without it is refused. Implicit mode
    // differs by a single option line, which is put inside the module block through %4.
    if (m_tls != FtpServerTls::Plain) {
        QString certWhy;
        const FtpTestCerts *c = FtpTestCerts::get(&certWhy);
        if (!c) {
            *why = certWhy;
            return false;
        }
        conf += QStringLiteral("LoadModule mod_tls.c\n<IfModule mod_tls.c>\nTLSEngine on\nTLSRequired on\n"
                               "TLSProtocol TLSv1.2 TLSv1.3\nTLSRSACertificateFile %1\nTLSRSACertificateKeyFile %2\n"
                               "TLSVerifyClient off\nTLSLog %3/tls.log\n%4</IfModule>\n")
                    .arg(c->certFile, c->keyFile, d,
                         m_tls == FtpServerTls::Implicit ? QStringLiteral("TLSOptions UseImplicitSSL\n") : QString());
    }
    if (!extraConfig.isEmpty())
        conf += extraConfig + QLatin1Char('\n');
    const QString confFile = m_dir->filePath(QStringLiteral("proftpd.conf"));
    writeText(confFile, conf);
    // "-n" keeps proftpd in the foreground. If it went into the background, the process started by
    // launch() would end and stop() would find nothing to stop.
    return launch(FtpServersDir() + QStringLiteral("/usr/sbin/proftpd"), {QStringLiteral("-n"), QStringLiteral("-c"), confFile}, why);
}

bool RealFtpServer::startPureFtpd(QString *why)
{
    if (::geteuid() != 0) {
        *why = QStringLiteral("pure-ftpd needs root for its virtual users");
        return false;
    }
    const QString hash = hashPassword(m_password, why);
    if (hash.isEmpty())
        return false;
    const QString pwFile = m_dir->filePath(QStringLiteral("pureftpd.passwd"));
    const QString pdb = m_dir->filePath(QStringLiteral("pureftpd.pdb"));
    // The "/./" after the home folder is pure-ftpd's mark for locking the user into that folder.
    writeText(pwFile, QStringLiteral("%1:%2:65534:65534::%3/./::::::::::::\n").arg(m_user, hash, m_root));
    // The server reads the compiled database and not the text file, so this step has to come
    // before the launch.
    if (!run(FtpServersDir() + QStringLiteral("/usr/bin/pure-pw"), {QStringLiteral("mkdb"), pdb, QStringLiteral("-f"), pwFile}, why))
        return false;
    // Everything is passed as arguments, so no configuration file is written and extraConfig is
    // not used. The passive range starts at 40000, well above the highest control port of 31998,
    // so data connections cannot collide with a reserved one.
    QStringList args = {QStringLiteral("-S"), QStringLiteral("127.0.0.1,%1").arg(m_port), QStringLiteral("-l"),
                        QStringLiteral("puredb:") + pdb, QStringLiteral("-E"), QStringLiteral("-A"), QStringLiteral("-H"),
                        QStringLiteral("-p"), QStringLiteral("40000:60000")};
    if (m_tls != FtpServerTls::Plain) {
        QString certWhy;
        const FtpTestCerts *c = FtpTestCerts::get(&certWhy);
        if (!c) {
            *why = certWhy;
            return false;
        }
        // "-Y 2" refuses sessions without TLS, and "-2" names the file with key and certificate
        // together.
        args << QStringLiteral("-Y") << QStringLiteral("2") << QStringLiteral("-2") << c->combinedFile;
    }
    return launch(FtpServersDir() + QStringLiteral("/usr/sbin/pure-ftpd"), args, why);
}

bool RealFtpServer::startPyftpdlib(QString *why)
{
    // The script takes its arguments by position, so their order must match it. The certificate
    // and key are added at the end, and only for TLS.
    QStringList args = {testutil::fixturePath(QStringLiteral("ftp/pyftpd_server.py")), QString::number(m_port), m_root,
                        m_user, QString::fromUtf8(m_password)};
    if (m_tls != FtpServerTls::Plain) {
        QString certWhy;
        const FtpTestCerts *c = FtpTestCerts::get(&certWhy);
        if (!c) {
            *why = certWhy;
            return false;
        }
        args << c->certFile << c->keyFile;
    }
    // Tries the imports in a run of its own, so a missing module is reported as such and not as a
    // port that did not open.
    QProcess probe;
    probe.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QStringLiteral("import pyftpdlib, OpenSSL")});
    if (!probe.waitForFinished(20000) || probe.exitCode() != 0) {
        *why = QStringLiteral("python3-pyftpdlib or python3-openssl is not installed");
        return false;
    }
    return launch(QStringLiteral("/usr/bin/python3"), args, why);
}

bool RealFtpServer::startFtpProxy(QString *why)
{
    if (::geteuid() != 0) {
        *why = QStringLiteral("ftp-proxy needs root for its chroot");
        return false;
    }
    // ftp-proxy chroots into ServerRoot and then reads its copy of the
    // configuration and the user database from there.
    const QString d = m_dir->path();
    const QString run = d + QStringLiteral("/run");
    // The temporary folder's full path is repeated inside the new root: for /tmp/x that is
    // /tmp/x/run/tmp/x. A path in the configuration, such as that of the pid file, therefore leads
    // to an existing folder after the chroot too.
    QDir().mkpath(run + d);
    QDir().mkpath(run + QStringLiteral("/etc"));
    ::chmod(QFile::encodeName(run + d).constData(), 0777);
    // Only the entries for nobody and nogroup are copied, the two names the configuration switches
    // to. Without these files they could not be looked up inside the chroot.
    QString passwd, group;
    for (const QByteArray &l : testutil::readFile(QStringLiteral("/etc/passwd")).split('\n'))
        if (l.startsWith("nobody:"))
            passwd = QString::fromLatin1(l) + QLatin1Char('\n');
    for (const QByteArray &l : testutil::readFile(QStringLiteral("/etc/group")).split('\n'))
        if (l.startsWith("nogroup:"))
            group = QString::fromLatin1(l) + QLatin1Char('\n');
    writeText(run + QStringLiteral("/etc/passwd"), passwd);
    writeText(run + QStringLiteral("/etc/group"), group);
    // AllowMagicUser lets the client name the target server within its user name, so no fixed
    // destination is configured. The data connection to the target uses the same mode, active or
    // passive, as the client's.
    const QString conf = QStringLiteral("[-Global-]\nListen 127.0.0.1\nPort %1\nAllowMagicUser yes\nUser nobody\n"
                                        "Group nogroup\nPidFile %2/ftp-proxy.pid\nServerRoot %3\n"
                                        "DestinationTransferMode client\n")
                             .arg(m_port).arg(d, run);
    const QString confFile = d + QStringLiteral("/ftp-proxy.conf");
    writeText(confFile, conf);
    return launch(FtpServersDir() + QStringLiteral("/usr/sbin/ftp-proxy"),
                  {QStringLiteral("-d"), QStringLiteral("-n"), QStringLiteral("-f"), confFile}, why);
}

// Needs the certificates whatever TLS mode was chosen, as its configuration demands TLS from the
// client in every case. It has no accounts of its own: the login is passed on to the server named
// after the '@'.
bool RealFtpServer::startProftpdProxy(QString *why)
{
    if (::geteuid() != 0) {
        *why = QStringLiteral("proftpd needs root");
        return false;
    }
    QString certWhy;
    const FtpTestCerts *c = FtpTestCerts::get(&certWhy);
    if (!c) {
        *why = certWhy;
        return false;
    }
    const QString d = m_dir->path();
    // The proxy keeps its state here while running as nobody, so the folder is opened to all
    // before the launch.
    QDir().mkpath(d + QStringLiteral("/tables"));
    ::chmod(QFile::encodeName(d + QStringLiteral("/tables")).constData(), 0777);
    // The proxy checks the certificate of the server behind it against the test CA in %6, so a
    // server started with the shared certificates is accepted. Forwarding is allowed only for
    // clients in the class at the end, which covers the loopback address.
    const QString conf = QStringLiteral(
        "ServerType standalone\nDefaultServer on\nServerName \"markloom proxy\"\nPort %1\nDefaultAddress 127.0.0.1\n"
        "SocketBindTight on\nUseIPv6 off\nUser nobody\nGroup nogroup\nModulePath %2/usr/lib/proftpd\n"
        "PidFile %3/proftpd.pid\nScoreboardFile %3/scoreboard\nDelayTable %3/delay\nWtmpLog off\nTransferLog none\n"
        "SystemLog %3/system.log\nUseReverseDNS off\nMaxInstances 30\n"
        "LoadModule mod_tls.c\nLoadModule mod_proxy.c\n"
        "<IfModule mod_tls.c>\nTLSEngine on\nTLSRequired on\nTLSProtocol TLSv1.2 TLSv1.3\n"
        "TLSRSACertificateFile %4\nTLSRSACertificateKeyFile %5\nTLSVerifyClient off\nTLSLog %3/tls.log\n</IfModule>\n"
        "<IfModule mod_proxy.c>\nProxyEngine on\nProxyRole forward\nProxyForwardMethod user@host\n"
        "ProxyTables %3/tables\nProxyLog %3/proxy.log\nProxyTLSEngine on\nProxyTLSCACertificateFile %6\n"
        "ProxyTLSVerifyServer on\nProxyDataTransferPolicy client\n</IfModule>\n"
        "<Class local>\nFrom 127.0.0.1\nProxyForwardEnabled on\n</Class>\n")
                             .arg(m_port).arg(FtpServersDir(), d, c->certFile, c->keyFile, c->caFile);
    const QString confFile = d + QStringLiteral("/proxy.conf");
    writeText(confFile, conf);
    return launch(FtpServersDir() + QStringLiteral("/usr/sbin/proftpd"), {QStringLiteral("-n"), QStringLiteral("-c"), confFile}, why);
}
