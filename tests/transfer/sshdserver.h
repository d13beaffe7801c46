#pragma once
// OpenSSH's sshd started by the tests on 127.0.0.1 with its own
// configuration, host key and test user. The test holds the listening socket
// (port 0, so no port races) and hands each accepted connection to a new
// "sshd -i" (inetd mode). The user "mlsftp" exists only for this sshd
// (nss_wrapper), with a password, two authorised keys (one locked with a
// pass phrase) and a home folder in the server's temporary folder. With
// `chroot` the user is jailed as hosting providers do it: internal-sftp
// with ChrootDirectory, starting in the jail's "/www".
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class SshdServer {
public:
    SshdServer();
    ~SshdServer();
    SshdServer(const SshdServer &) = delete;
    SshdServer &operator=(const SshdServer &) = delete;

    bool chroot = false;

    // False with the reason when sshd cannot run here.
    bool start(QString *why);
    void stop();
    // Listens again after stop(), with the same keys, user and files (the
    // port changes, and with it the known_hosts line).
    bool restart(QString *why);

    quint16 port() const { return m_port; }
    QString user() const { return QStringLiteral("mlsftp"); }
    QByteArray password() const { return QByteArrayLiteral("s3cret pw"); }
    // The login folder on disk (the home folder, or the jail's "/www").
    QString homeDir() const { return m_home; }
    // The jail on disk (chroot only).
    QString jailDir() const { return m_jail; }
    // The path the server shows for the login folder.
    QString remoteHome() const { return chroot ? QStringLiteral("/www") : m_home; }
    // An authorised key without pass phrase, and one locked with "open sesame".
    QString keyFile() const { return m_dir->filePath(QStringLiteral("keys/id_plain")); }
    QString lockedKeyFile() const { return m_dir->filePath(QStringLiteral("keys/id_locked")); }
    static QByteArray lockedKeyPassphrase() { return QByteArrayLiteral("open sesame"); }
    // A key the server does not know.
    QString strangerKeyFile() const { return m_dir->filePath(QStringLiteral("keys/id_stranger")); }
    // The public host key as a known_hosts line for this server.
    QString knownHostsLine() const;
    // "SHA256:..." of the host key, as ssh-keygen -l shows it.
    QString hostKeyFingerprint() const { return m_fingerprint; }
    // Gives the server a new host key (the next connection shows it).
    bool changeHostKey(QString *why);
    QString log() const;
    // sshd processes started so far (one per accepted connection).
    int connections() const { return m_connections; }

private:
    bool makeKey(const QString &file, const QByteArray &passphrase, QString *why);
    bool writeConfig(QString *why);
    bool writeUsers(QString *why);
    bool listenAndAccept(QString *why);
    void acceptLoop();
    void spawn(int fd);

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<QTemporaryDir> m_jailParent; // below the build folder: every part owned by root
    QString m_home, m_jail, m_fingerprint, m_hostPub;
    quint16 m_port = 0;
    unsigned m_uid = 0, m_gid = 0; // the test user's
    int m_listen = -1;
    int m_wake[2] = {-1, -1};
    std::thread m_thread;
    std::mutex m_mutex;
    std::vector<int> m_children;
    std::vector<QByteArray> m_env;
    std::atomic<int> m_connections{0};
};

// ssh-agent with its own socket, for the agent login.
class SshAgent {
public:
    ~SshAgent();
    bool start(QString *why);
    bool add(const QString &keyFile, QString *why);
    QString socket() const { return m_socket; }

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_socket;
    qint64 m_pid = 0;
};

// Runs a program and waits at most 30 s; false with its output on failure.
bool RunTool(const QString &program, const QStringList &args, QString *why, QByteArray *out = nullptr,
             const QStringList &extraEnv = {});

#define REQUIRE_SSHD(server)                                                              \
    do {                                                                                  \
        QString why_;                                                                     \
        ASSERT_TRUE((server).start(&why_)) << "sshd did not start: " << why_.toStdString(); \
    } while (0)
