#pragma once
// TSftpClient: the program's SFTP client, on libssh. It checks the server's
// host key against the user's known_hosts files the way ssh does (unknown:
// ask, changed: refuse, nothing sent before the key is accepted), logs in in
// ssh's order (agent, key files, password) and offers the remote-folder
// operations the publishing engine needs: listings with type, size and time
// (links seen as links, never followed), folders, uploads with progress and
// cancel, renames over an existing file (posix-rename), deletes, file times
// and the server's real path of a folder. Names travel as UTF-8.
//
// One thread at a time uses a client; Cancel() alone may come from another.
#include "transfer/core/ftpcontrol.h" // TFtpLogKind

#include <QByteArray>
#include <QDateTime>
#include <QIODevice>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

struct TSftpSettings {
    QString host;
    quint16 port = 22;
    QString user;
    QString keyFile;              // empty: the user's default keys in sshDir
    QByteArray password;          // empty: asked through OnPassword
    // Where the user's keys and known_hosts live; empty: ~/.ssh.
    QString sshDir;
    QString knownHostsFile;       // empty: sshDir + "/known_hosts"
    QString globalKnownHostsFile = QStringLiteral("/etc/ssh/ssh_known_hosts");
    // The agent's socket; empty: SSH_AUTH_SOCK; useAgent off skips it.
    QString agentSocket;
    bool useAgent = true;
    int timeoutMs = 30000;
};

enum class TSftpHostKeyState {
    Known,    // matches a known_hosts line
    Unknown,  // no line for this host
    Changed,  // a line for this host holds another key
    Error,    // the key or the files could not be read
};

struct TSftpHostKey {
    TSftpHostKeyState state = TSftpHostKeyState::Error;
    QString hostEntry;    // the name known_hosts files use: "host" or "[host]:port"
    QString keyType;      // "ssh-ed25519", "ecdsa-sha2-nistp256", ...
    QString fingerprint;  // "SHA256:..." as ssh shows it
    QString knownLine;    // Changed: "file:line" of the line that holds the other key
};

struct TSftpEntry {
    enum Type { File, Directory, Link, Other };
    QString name;
    Type type = Other;
    qint64 size = 0;
    QDateTime modified;   // UTC, whole seconds; invalid when the server sent none
};

// Results of Upload and Download: the numbers of TFtpResult.
class TSftpClient {
public:
    explicit TSftpClient(const TSftpSettings &settings = {});
    ~TSftpClient();
    TSftpClient(const TSftpClient &) = delete;
    TSftpClient &operator=(const TSftpClient &) = delete;

    TSftpSettings &settings() { return m_settings; }
    const TSftpSettings &settings() const { return m_settings; }

    // ---- questions (all on the connecting thread)
    // An unknown host: true accepts the key and adds it to known_hosts.
    std::function<bool(const TSftpHostKey &key)> OnUnknownHost;
    // The pass phrase of a key file; false skips the key.
    std::function<bool(const QString &keyFile, int attempt, QByteArray &passphrase)> OnPassphrase;
    // The password after the stored one was refused or when none is stored
    // (attempt from 1); false gives up.
    std::function<bool(int attempt, QByteArray &password)> OnPassword;
    // Protocol lines (never a secret).
    TFtpLogSink OnLog;

    // Connects, checks the host key, logs in and starts the SFTP subsystem.
    bool Connect();
    // Connects and checks the host key only (no login): a test of the server.
    bool ConnectHostOnly();
    void Disconnect();
    bool Connected() const;
    // Any thread: breaks the connection off; a call in progress fails at
    // once instead of waiting for its time-out.
    void Abort();
    // The error of the last failed operation, one line, for the user.
    QString Error() const { return m_error; }

    // ---- what the server showed
    const TSftpHostKey &HostKey() const { return m_hostKey; }
    QStringList AuthMethodsOffered() const { return m_methods; }
    QString AuthMethodUsed() const { return m_authUsed; }
    QString ServerBanner() const { return m_banner; }
    int SftpVersion() const;
    QStringList SftpExtensions() const;
    bool HasPosixRename() const;

    // ---- remote folders (paths absolute or relative to the login folder)
    // The server's absolute form of a path (SSH_FXP_REALPATH).
    QString RealPath(const QString &path);
    // The entries of a folder without "." and ".."; links as Link.
    bool List(const QString &dir, std::vector<TSftpEntry> &entries);
    // The entry itself (LSTAT: a link is not followed); false when missing.
    bool Stat(const QString &path, TSftpEntry &entry);
    bool MakeDir(const QString &path);
    bool RemoveDir(const QString &path);
    bool Remove(const QString &path);
    // Plain rename; with overwrite, posix-rename@openssh.com replaces an
    // existing target atomically (a plain SFTP v3 rename refuses it).
    bool Rename(const QString &from, const QString &to, bool overwrite);
    // Access and modification time (SETSTAT).
    bool SetModified(const QString &path, const QDateTime &time);

    // Writes the whole device to path (created or truncated); result code as
    // TFtpResult; progress(done, total) after each block.
    int Upload(QIODevice &source, const QString &path, const std::function<void(qint64, qint64)> &progress = {});
    int Download(const QString &path, QIODevice &dest, const std::function<void(qint64, qint64)> &progress = {});
    // Any thread: the running upload or download stops after its block.
    void Cancel() { m_cancel = true; }
    void ResetCancel() { m_cancel = false; }

    // The known_hosts name of host and port as ssh writes it.
    static QString HostEntry(const QString &host, quint16 port);
    // The line of the first of the files that names host with another key
    // than the one given ("file:line"), empty when none does.
    static QString FindOtherKeyLine(const QStringList &files, const QString &hostEntry, const QString &keyBase64);

private:
    struct Impl;
    bool connectSession();
    bool checkHostKey();
    bool authenticate();
    bool startSftp();
    bool fail(const QString &what);
    bool sftpFail(const QString &what, const QString &path);
    void log(TFtpLogKind kind, const QString &text);
    QString defaultSshDir() const;

    TSftpSettings m_settings;
    std::unique_ptr<Impl> d;
    QString m_error;
    TSftpHostKey m_hostKey;
    QStringList m_methods;
    QString m_authUsed;
    QString m_banner;
    std::atomic<bool> m_cancel{false};
};
