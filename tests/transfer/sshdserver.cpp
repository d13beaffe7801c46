/*
 * Runs an OpenSSH server and an ssh-agent for the tests, without touching the machine's own
 * accounts or sshd configuration. The server's start() writes keys, a private user database and a
 * configuration into a temporary folder, then listens on a free loopback port. A background thread
 * accepts the connections and hands each one to a new sshd process, so the configuration and the
 * host key are read afresh per connection. The session list is shared between that thread and its
 * callers under a mutex. stop() ends the thread first and the sessions after it, and restart()
 * listens again on the same folder.
 */
#include "transfer/sshdserver.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>

#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {
// An absolute path, also passed as argv[0]: sshd refuses to run when it was called by a relative
// name.
const char *kSshd = "/usr/sbin/sshd";
const char *kSftpServer = "/usr/lib/openssh/sftp-server";

// Takes the first path that exists. An empty result means the library was not found, which start()
// reports as a reason not to run.
QString nssWrapper()
{
    for (const char *p : {"/usr/lib/x86_64-linux-gnu/libnss_wrapper.so", "/usr/lib/aarch64-linux-gnu/libnss_wrapper.so",
                          "/usr/lib/libnss_wrapper.so", "/usr/lib64/libnss_wrapper.so"})
        if (QFileInfo::exists(QLatin1String(p)))
            return QLatin1String(p);
    return QString();
}

// Replaces the whole file. Permissions are set only when some are given; the empty default leaves
// what the umask gave. On failure the reason goes to why, which must not be null.
bool writeFile(const QString &name, const QByteArray &data, QString *why, QFileDevice::Permissions perms = {})
{
    QFile f(name);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(data) != data.size()) {
        *why = QStringLiteral("cannot write ") + name;
        return false;
    }
    f.close();
    if (perms)
        f.setPermissions(perms);
    return true;
}
} // namespace

// Runs a tool to its end and succeeds only on a normal exit with code 0. The entries of extraEnv
// are "NAME=value" and override the inherited ones. If the tool ran to its end, out is filled even
// when it failed; it may be null, why may not.
bool RunTool(const QString &program, const QStringList &args, QString *why, QByteArray *out, const QStringList &extraEnv)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Splits at the first '=' only, so a value may hold more of them: "A=b=c" sets A to "b=c".
    for (const QString &kv : extraEnv)
        env.insert(kv.section(QLatin1Char('='), 0, 0), kv.section(QLatin1Char('='), 1));
    p.setProcessEnvironment(env);
    // Error output lands in the same buffer, so the failure text below can show what the tool
    // complained about.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    if (!p.waitForStarted(10000)) {
        *why = program + QStringLiteral(" did not start");
        return false;
    }
    // The tool sees end of file on its input, so one that asks a question does not wait for an
    // answer until the timeout.
    p.closeWriteChannel();
    if (!p.waitForFinished(30000)) {
        // The second wait reaps the killed process before the QProcess is destroyed.
        p.kill();
        p.waitForFinished();
        *why = program + QStringLiteral(" did not end");
        return false;
    }
    const QByteArray o = p.readAll();
    if (out)
        *out = o;
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        *why = program + QStringLiteral(" failed: ") + QString::fromLocal8Bit(o);
        return false;
    }
    return true;
}

SshdServer::SshdServer() = default;

// The accept thread uses members of this object and a joinable std::thread must not be destroyed,
// so it has to be ended before the members go.
SshdServer::~SshdServer() { stop(); }

// Makes an ed25519 key pair, file and file.pub. An empty passphrase leaves the private key
// unencrypted. The old pair is removed first because ssh-keygen asks before it overwrites a key,
// and RunTool gives it no input to answer with.
bool SshdServer::makeKey(const QString &file, const QByteArray &passphrase, QString *why)
{
    QFile::remove(file);
    QFile::remove(file + QStringLiteral(".pub"));
    return RunTool(QStringLiteral("ssh-keygen"),
                   {QStringLiteral("-q"), QStringLiteral("-t"), QStringLiteral("ed25519"), QStringLiteral("-N"),
                    QString::fromUtf8(passphrase), QStringLiteral("-C"), QStringLiteral("markloom-test"),
                    QStringLiteral("-f"), file},
                   why);
}

bool SshdServer::writeUsers(QString *why)
{
    // The test user, the privilege-separation user and root, for this sshd
    // only: nss_wrapper answers its lookups from these files.
    QByteArray hash;
    if (!RunTool(QStringLiteral("openssl"), {QStringLiteral("passwd"), QStringLiteral("-6"), QStringLiteral("-salt"),
                                             QStringLiteral("mltestsalt"), QString::fromUtf8(password())},
                 why, &hash))
        return false;
    // Run as root, the test user is an ordinary one, as on a host: a jail's
    // root is then not its to write.
    const uid_t uid = m_uid;
    const gid_t gid = m_gid;
    QByteArray users = "root:x:0:0:root:/root:/bin/sh\n";
    // The test process itself runs without the wrapper, so this asks the host's real user
    // database. If the host has no such user, the line is left out.
    if (const struct passwd *pw = getpwnam("sshd"))
        users += QByteArray("sshd:x:") + QByteArray::number(pw->pw_uid) + ':' + QByteArray::number(pw->pw_gid)
                  + "::/run/sshd:/usr/sbin/nologin\n";
    // Inside the jail the home is seen from the new root, so <jail>/www on disk becomes /www here.
    const QByteArray home = (chroot ? QByteArray("/www") : m_home.toUtf8());
    // The hash stands in the password field itself, so no shadow file is needed. It is trimmed
    // because openssl ends it with a newline, which would cut the entry in two.
    users += "mlsftp:" + hash.trimmed() + ':' + QByteArray::number(uid) + ':' + QByteArray::number(gid)
              + ":Markloom test:" + home + ":/bin/sh\n";
    QByteArray group = "root:x:0:\nnogroup:x:65534:\n";
    // Groups 0 and 65534 already have a line above. A gid of 1000, say, adds "mltest:x:1000:".
    if (gid != 0 && gid != 65534)
        group += "mltest:x:" + QByteArray::number(gid) + ":\n";
    return writeFile(m_dir->filePath(QStringLiteral("passwd")), users, why)
           && writeFile(m_dir->filePath(QStringLiteral("group")), group, why);
}

bool SshdServer::writeConfig(QString *why)
{
    QByteArray c;
    c += "HostKey " + m_dir->filePath(QStringLiteral("host/ssh_host_ed25519_key")).toUtf8() + '\n';
    // Without PAM sshd checks the password against the hash that writeUsers() put in the passwd
    // file. StrictModes would refuse the keys over the owner or mode of the folders above them.
    c += "PidFile none\nUsePAM no\nPermitRootLogin yes\nStrictModes no\nUseDNS no\n";
    c += "PubkeyAuthentication yes\nPasswordAuthentication yes\nKbdInteractiveAuthentication no\n";
    c += "AuthorizedKeysFile " + m_dir->filePath(QStringLiteral("authorized_keys")).toUtf8() + '\n';
    c += "MaxAuthTries 20\nMaxSessions 10\nAllowTcpForwarding no\nX11Forwarding no\nPrintMotd no\n";
    c += "LogLevel VERBOSE\nAllowUsers mlsftp\n";
    // The jail holds no sftp-server program, so the server built into sshd has to do the work. It
    // starts in /www, the one folder in the jail that the user owns.
    if (chroot) {
        c += "Subsystem sftp internal-sftp\n";
        c += "ChrootDirectory " + m_jail.toUtf8() + '\n';
        c += "ForceCommand internal-sftp -d /www\n";
    } else
        c += QByteArray("Subsystem sftp ") + kSftpServer + '\n';
    return writeFile(m_dir->filePath(QStringLiteral("sshd_config")), c, why);
}

// Prepares everything on disk, checks it with sshd itself and only then listens. The order
// matters: the configuration names the host key and the authorized keys, and the check needs the
// user files as well.
bool SshdServer::start(QString *why)
{
    if (!QFileInfo(QLatin1String(kSshd)).isExecutable()) {
        *why = QStringLiteral("sshd is not installed (package openssh-server)");
        return false;
    }
    const QString wrapper = nssWrapper();
    if (wrapper.isEmpty()) {
        *why = QStringLiteral("nss_wrapper is not installed (package libnss-wrapper)");
        return false;
    }
    // sshd's privilege separation needs its empty folder.
    if (!QFileInfo::exists(QStringLiteral("/run/sshd")))
        ::mkdir("/run/sshd", 0755);
    m_dir = std::make_unique<QTemporaryDir>();
    if (!m_dir->isValid()) {
        *why = QStringLiteral("no temporary folder");
        return false;
    }
    // An sshd without root rights can only log in the user it runs as, so the test user then takes
    // the ids of the test process. As root it gets 65534.
    m_uid = getuid() == 0 ? 65534 : getuid();
    m_gid = getuid() == 0 ? 65534 : getgid();
    // The user reads its authorized_keys and works in its home below here.
    ::chmod(QFile::encodeName(m_dir->path()).constData(), 0755);
    QDir root(m_dir->path());
    root.mkpath(QStringLiteral("host"));
    root.mkpath(QStringLiteral("keys"));
    if (chroot) {
        // Every part of a chroot path must belong to root and be writable by
        // no one else, which the world-writable /tmp is not.
        m_jailParent = std::make_unique<QTemporaryDir>(QStringLiteral(MARKLOOM_BINARY_DIR "/sshd-jail-XXXXXX"));
        if (!m_jailParent->isValid()) {
            *why = QStringLiteral("no jail folder");
            return false;
        }
        // QTemporaryDir makes its folder for the owner alone; mode 0755 lets the test user pass
        // through it while only the owner can write.
        QFile::setPermissions(m_jailParent->path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                        | QFileDevice::ExeOwner | QFileDevice::ReadGroup
                                                        | QFileDevice::ExeGroup | QFileDevice::ReadOther
                                                        | QFileDevice::ExeOther);
        m_jail = m_jailParent->path() + QStringLiteral("/jail");
        QDir().mkpath(m_jail + QStringLiteral("/www"));
        m_home = m_jail + QStringLiteral("/www");
    } else {
        m_home = m_dir->filePath(QStringLiteral("home"));
        root.mkpath(QStringLiteral("home"));
    }
    // Only root can give a folder away. For anyone else the folder already belongs to the right
    // user, so a failure is ignored.
    if (::chown(QFile::encodeName(m_home).constData(), m_uid, m_gid) != 0 && getuid() == 0) {
        *why = QStringLiteral("cannot give the home folder to the test user");
        return false;
    }
    QByteArray pub;
    QByteArray authorized;
    for (const char *k : {"id_plain", "id_locked"}) {
        const QString f = m_dir->filePath(QStringLiteral("keys/") + QLatin1String(k));
        if (!makeKey(f, qstrcmp(k, "id_locked") == 0 ? lockedKeyPassphrase() : QByteArray(), why))
            return false;
        QFile p(f + QStringLiteral(".pub"));
        if (!p.open(QIODevice::ReadOnly)) {
            *why = QStringLiteral("no public key");
            return false;
        }
        // Each .pub file ends with a newline, so joining them gives one key per line.
        authorized += p.readAll();
    }
    // This key is made but never added to authorized_keys, so the server turns it down.
    if (!makeKey(strangerKeyFile(), QByteArray(), why))
        return false;
    if (!writeFile(m_dir->filePath(QStringLiteral("authorized_keys")), authorized, why,
                   QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther)
        || !changeHostKey(why)
        || !writeUsers(why) || !writeConfig(why))
        return false;
    QByteArray out;
    const QStringList env = {QStringLiteral("LD_PRELOAD=") + wrapper,
                             QStringLiteral("NSS_WRAPPER_PASSWD=") + m_dir->filePath(QStringLiteral("passwd")),
                             QStringLiteral("NSS_WRAPPER_GROUP=") + m_dir->filePath(QStringLiteral("group"))};
    // With -t sshd only checks its configuration and keys and exits. A mistake is reported here
    // with sshd's own words instead of showing up later as dropped connections.
    if (!RunTool(QLatin1String(kSshd), {QStringLiteral("-t"), QStringLiteral("-f"), m_dir->filePath(QStringLiteral("sshd_config"))},
                 why, &out, env))
        return false;

    // The environment of every sshd: ours plus the wrapper.
    for (char **e = environ; *e; ++e) {
        const QByteArray kv(*e);
        // Inherited values are dropped so that each name occurs once, with the value set here.
        if (!kv.startsWith("LD_PRELOAD=") && !kv.startsWith("NSS_WRAPPER_"))
            m_env.push_back(kv);
    }
    for (const QString &kv : env)
        m_env.push_back(kv.toUtf8());
    return listenAndAccept(why);
}

bool SshdServer::restart(QString *why)
{
    // The environment is filled last in start(), so a non-empty one means that the folder, keys
    // and configuration were completed.
    if (!m_dir || m_env.empty()) {
        *why = QStringLiteral("the server never started");
        return false;
    }
    // The old thread must be joined before a new one is assigned to m_thread, or std::terminate is
    // called.
    stop();
    return listenAndAccept(why);
}

bool SshdServer::listenAndAccept(QString *why)
{
    // Close-on-exec keeps the listening socket out of the sshd processes, which could otherwise
    // hold the port open after stop().
    m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel pick a free one, which getsockname() reads back below. The port can
    // therefore differ after a restart.
    a.sin_port = 0;
    socklen_t len = sizeof a;
    if (m_listen < 0 || ::bind(m_listen, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 || ::listen(m_listen, 16) != 0
        || ::getsockname(m_listen, reinterpret_cast<sockaddr *>(&a), &len) != 0 || ::pipe2(m_wake, O_CLOEXEC) != 0) {
        *why = QStringLiteral("cannot listen on 127.0.0.1");
        return false;
    }
    m_port = ntohs(a.sin_port);
    m_thread = std::thread([this] { acceptLoop(); });
    return true;
}

// Makes a new host key and refreshes the public key and fingerprint kept for the tests.
// Connections accepted afterwards get the new key without a restart, as each sshd loads it when it
// starts.
bool SshdServer::changeHostKey(QString *why)
{
    const QString key = m_dir->filePath(QStringLiteral("host/ssh_host_ed25519_key"));
    if (!makeKey(key, QByteArray(), why))
        return false;
    QFile p(key + QStringLiteral(".pub"));
    if (!p.open(QIODevice::ReadOnly)) {
        *why = QStringLiteral("no host key");
        return false;
    }
    // The file reads "type key comment"; the first two fields are kept, which is what a
    // known_hosts line needs after the host.
    const QList<QByteArray> parts = p.readAll().trimmed().split(' ');
    m_hostPub = QString::fromLatin1(parts.value(0) + ' ' + parts.value(1));
    QByteArray fp;
    if (!RunTool(QStringLiteral("ssh-keygen"), {QStringLiteral("-l"), QStringLiteral("-E"), QStringLiteral("sha256"),
                                                QStringLiteral("-f"), key + QStringLiteral(".pub")},
                 why, &fp))
        return false;
    // ssh-keygen prints the key size, the fingerprint, the comment and the type, so field 1 is the
    // "SHA256:..." part.
    m_fingerprint = QString::fromLatin1(fp.split(' ').value(1));
    return true;
}

// Uses the current port and host key, so a line fetched before restart() or changeHostKey() may no
// longer match.
QString SshdServer::knownHostsLine() const
{
    return QStringLiteral("[127.0.0.1]:%1 %2").arg(m_port).arg(m_hostPub);
}

// What all sessions have logged so far, as they share one file. Empty when there is no folder or
// no log yet.
QString SshdServer::log() const
{
    QFile f(m_dir ? m_dir->filePath(QStringLiteral("sshd.log")) : QString());
    return f.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(f.readAll()) : QString();
}

// Starts one sshd in inetd mode (-i), with the connection as its standard input and output. Takes
// over fd and closes this process's copy whether or not the start worked; otherwise the client
// would not see the connection end when sshd exits.
void SshdServer::spawn(int fd)
{
    const QByteArray config = m_dir->filePath(QStringLiteral("sshd_config")).toUtf8();
    const QByteArray logFile = m_dir->filePath(QStringLiteral("sshd.log")).toUtf8();
    std::vector<char *> argv = {const_cast<char *>(kSshd), const_cast<char *>("-i"), const_cast<char *>("-f"),
                                const_cast<char *>(config.constData()), const_cast<char *>("-E"),
                                const_cast<char *>(logFile.constData()), nullptr};
    std::vector<char *> envp;
    // The pointers refer to the strings in m_env, which must stay unchanged until posix_spawn()
    // returns.
    for (QByteArray &kv : m_env)
        envp.push_back(kv.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, fd, 0);
    posix_spawn_file_actions_adddup2(&fa, fd, 1);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // Group 0 means a new group whose id is the child's pid, which lets stop() signal the session
    // together with its helper processes.
    posix_spawnattr_setpgroup(&attr, 0);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
    pid_t pid = 0;
    if (posix_spawn(&pid, kSshd, &fa, &attr, argv.data(), envp.data()) == 0) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_children.push_back(pid);
        ++m_connections;
    }
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&fa);
    ::close(fd);
}

// Runs in m_thread until stop() writes to the wake pipe or poll() fails for good. An interrupted
// poll() leaves revents at 0, so the loop just goes round again.
void SshdServer::acceptLoop()
{
    for (;;) {
        pollfd p[2] = {{m_listen, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        // The 200 ms limit makes the loop come round to reap ended sessions even when nobody
        // connects.
        const int r = ::poll(p, 2, 200);
        {
            // Reap the sessions that ended.
            std::lock_guard<std::mutex> lock(m_mutex);
            // Reaping and erasing happen under one lock, so stop() never signals a pid that was
            // already reaped and could belong to another process.
            for (auto it = m_children.begin(); it != m_children.end();)
                it = ::waitpid(*it, nullptr, WNOHANG) > 0 ? m_children.erase(it) : it + 1;
        }
        if (r < 0 && errno != EINTR)
            return;
        if (p[1].revents)
            return;
        if (p[0].revents & POLLIN) {
            const int fd = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd >= 0)
                spawn(fd);
        }
    }
}

// Can be called repeatedly. The thread is joined before the descriptors are closed, so it cannot
// use a closed or reused number, and no session can be added once the list is being cleared.
void SshdServer::stop()
{
    if (m_thread.joinable()) {
        const char c = 'x';
        (void)!::write(m_wake[1], &c, 1);
        m_thread.join();
    }
    for (int &fd : {std::ref(m_listen), std::ref(m_wake[0]), std::ref(m_wake[1])})
        if (fd >= 0) {
            ::close(fd);
            fd = -1;
        }
    std::lock_guard<std::mutex> lock(m_mutex);
    // A negative pid addresses the whole process group made in spawn(). All groups are signalled
    // before the first wait, so the sessions end side by side.
    for (int pid : m_children)
        ::kill(-pid, SIGKILL);
    for (int pid : m_children)
        ::waitpid(pid, nullptr, 0);
    m_children.clear();
    m_port = 0;
}

// The agent is ended and reaped here, before the members are destroyed and the folder with its
// socket is removed.
SshAgent::~SshAgent()
{
    if (m_pid > 0) {
        ::kill(pid_t(m_pid), SIGTERM);
        ::waitpid(pid_t(m_pid), nullptr, 0);
    }
}

// Option -D keeps the agent in the foreground, so the pid from posix_spawnp() is the agent itself
// and not a parent that exits at once.
bool SshAgent::start(QString *why)
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_socket = m_dir->filePath(QStringLiteral("agent.sock"));
    const QByteArray sock = m_socket.toUtf8();
    char *argv[] = {const_cast<char *>("ssh-agent"), const_cast<char *>("-D"), const_cast<char *>("-a"),
                    const_cast<char *>(sock.constData()), nullptr};
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    // The agent prints shell commands for its variables on start, which would clutter the test
    // output.
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, "ssh-agent", &fa, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&fa);
    if (rc != 0) {
        *why = QStringLiteral("ssh-agent did not start");
        return false;
    }
    // Set before the wait below, so the destructor also ends an agent that never made its socket.
    m_pid = pid;
    // The socket appears some time after the start; this waits for it at most 500 times 10 ms,
    // about 5 seconds.
    for (int i = 0; i < 500 && !QFileInfo::exists(m_socket); ++i)
        QThread::msleep(10);
    if (!QFileInfo::exists(m_socket)) {
        *why = QStringLiteral("ssh-agent made no socket");
        return false;
    }
    return true;
}

// Reaches this agent through SSH_AUTH_SOCK, set for the ssh-add call alone, so an agent of the
// person running the tests is left untouched.
bool SshAgent::add(const QString &keyFile, QString *why)
{
    return RunTool(QStringLiteral("ssh-add"), {QStringLiteral("-q"), keyFile}, why, nullptr,
                   {QStringLiteral("SSH_AUTH_SOCK=") + m_socket});
}
