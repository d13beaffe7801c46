/*
 * Speaks SFTP through libssh for one connection: login, folder calls, transfers and renames.
 * Connect goes through connectSession, checkHostKey, authenticate and startSftp in that order, so
 * the host key is accepted before any key or password is offered. File and folder calls need
 * d->sftp, which startSftp sets, and fail as "Not connected" without it. Errors pass into m_error
 * and the log, mostly through fail and sftpFail, whose false result can be returned directly.
 * Transfers return TFtpResult codes and look at m_cancel between blocks, while Abort may cut the
 * socket from another thread.
 */
#include "transfer/core/sftpclient.h"
#include "transfer/core/extftp.h" // TFtpResult

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <libssh/libssh.h>
#include <libssh/sftp.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>

namespace {

// The SFTP messages the side channel speaks (draft-ietf-secsh-filexfer-02).
constexpr quint8 kFxpInit = 1;
// These type bytes stand first in a packet body, right after the length. Rename sends kFxpInit and
// kFxpExtended and expects kFxpVersion and kFxpStatus in return.
constexpr quint8 kFxpVersion = 2;
constexpr quint8 kFxpStatus = 101;
constexpr quint8 kFxpExtended = 200;

// Requests of servers that do not announce their limits stay at 32 KiB,
// the size every SFTP server takes.
constexpr int kSmallBlock = 32 * 1024;
// OpenSSH's sftp-server takes messages of up to 256 KiB; fewer round trips
// count on every file.
constexpr int kLargeBlock = 252 * 1024;

// Codes without a text of their own keep their number, so an unusual server answer can still be
// told apart in the log.
QString fxText(int code)
{
    switch (code) {
    case SSH_FX_OK: return QStringLiteral("ok");
    case SSH_FX_EOF: return QStringLiteral("end of file");
    case SSH_FX_NO_SUCH_FILE: return QStringLiteral("no such file or folder");
    case SSH_FX_PERMISSION_DENIED: return QStringLiteral("permission denied");
    case SSH_FX_FAILURE: return QStringLiteral("failure");
    case SSH_FX_BAD_MESSAGE: return QStringLiteral("bad message");
    case SSH_FX_NO_CONNECTION: return QStringLiteral("no connection");
    case SSH_FX_CONNECTION_LOST: return QStringLiteral("connection lost");
    case SSH_FX_OP_UNSUPPORTED: return QStringLiteral("operation not supported");
    case SSH_FX_FILE_ALREADY_EXISTS: return QStringLiteral("file already exists");
    default: return QStringLiteral("error %1").arg(code);
    }
}

QByteArray u8(const QString &s) { return s.toUtf8(); }

// Most significant byte first, as SFTP wants it: 258 becomes 00 00 01 02.
void putU32(QByteArray &b, quint32 v)
{
    b.append(char(v >> 24)).append(char(v >> 16)).append(char(v >> 8)).append(char(v));
}
// The length counts UTF-8 bytes, not characters: "ü" is written with length 2. Callers must
// therefore convert with u8 before, not after, measuring.
void putString(QByteArray &b, const QByteArray &s)
{
    putU32(b, quint32(s.size()));
    b.append(s);
}
// The inverse of putU32. A read past the end gives 0, which looks like a real value, so callers
// check the packet's size first where 0 would mean something.
quint32 getU32(const QByteArray &b, int at)
{
    if (at + 4 > b.size())
        return 0;
    const auto *p = reinterpret_cast<const unsigned char *>(b.constData() + at);
    return (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | quint32(p[3]);
}

} // namespace

// Owns the libssh handles. The SFTP session and the side channel both live on the SSH session,
// which sets the order in close().
struct TSftpClient::Impl {
    ssh_session session = nullptr;
    sftp_session sftp = nullptr;
    // A second SFTP channel for the requests libssh has no call for
    // (posix-rename@openssh.com); opened on first use.
    ssh_channel side = nullptr;
    // Number of the last request on the side channel; Rename counts it up and expects the same
    // number back in the reply.
    quint32 sideId = 0;
    // Size of one Upload block. startSftp sets it anew for each connection; Download keeps to
    // kSmallBlock.
    int block = kSmallBlock;
    std::atomic<int> fd{-1}; // the socket, for Abort from another thread

    // Frees from the inside out: the channel and the SFTP session need the SSH session, so that
    // goes last. Each pointer is cleared after its release, so a second call does nothing. The
    // socket number goes first, so that an Abort arriving later does not shut down a number the
    // system may have given to something else.
    void close()
    {
        fd = -1;
        if (side) {
            ssh_channel_close(side);
            ssh_channel_free(side);
            side = nullptr;
        }
        if (sftp) {
            sftp_free(sftp);
            sftp = nullptr;
        }
        if (session) {
            ssh_disconnect(session);
            ssh_free(session);
            session = nullptr;
        }
    }
};

TSftpClient::TSftpClient(const TSftpSettings &settings) : m_settings(settings), d(std::make_unique<Impl>()) {}

TSftpClient::~TSftpClient() { Disconnect(); }

void TSftpClient::log(TFtpLogKind kind, const QString &text)
{
    if (OnLog)
        OnLog(kind, text);
}

// Adds libssh's own reason unless the text already contains it, and flattens line breaks so that
// one error stays one log line. It reads the reason from the session, so it has to be called
// before d->close().
bool TSftpClient::fail(const QString &what)
{
    m_error = what;
    if (d->session) {
        const QString detail = QString::fromUtf8(ssh_get_error(d->session));
        if (!detail.isEmpty() && !m_error.contains(detail))
            m_error += QStringLiteral(": ") + detail;
    }
    m_error.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
    log(TFtpLogKind::Error, QStringLiteral("*** ") + m_error);
    return false;
}

// For failed SFTP requests: the reason is the server's status code, not the session's error text.
// When the connection is gone the code says nothing useful, so "connection lost" is given instead.
// The three values go into one arg() call, so a "%1" inside a path is not taken for a placeholder.
bool TSftpClient::sftpFail(const QString &what, const QString &path)
{
    const int code = d->sftp ? sftp_get_error(d->sftp) : SSH_FX_NO_CONNECTION;
    m_error = QStringLiteral("%1 %2: %3").arg(what, path, Connected() ? fxText(code) : fxText(SSH_FX_CONNECTION_LOST));
    log(TFtpLogKind::Error, QStringLiteral("*** ") + m_error);
    return false;
}

QString TSftpClient::defaultSshDir() const
{
    if (!m_settings.sshDir.isEmpty())
        return m_settings.sshDir;
    return QDir::homePath() + QStringLiteral("/.ssh");
}

// The form known_hosts uses: the bare name for port 22, otherwise brackets and port, so "web" on
// 2222 becomes "[web]:2222".
QString TSftpClient::HostEntry(const QString &host, quint16 port)
{
    return port == 22 ? host : QStringLiteral("[%1]:%2").arg(host).arg(port);
}

// Finds where the conflicting key is stored, for the message about a changed key. It returns the
// first line that matches the host but holds another key, as "file:line", or an empty string when
// there is none. Files that cannot be opened are passed over, which also covers an unset global
// file.
QString TSftpClient::FindOtherKeyLine(const QStringList &files, const QString &hostEntry, const QString &keyBase64)
{
    const QByteArray host = u8(hostEntry);
    for (const QString &name : files) {
        QFile f(name);
        if (!f.open(QIODevice::ReadOnly))
            continue;
        int lineNo = 0;
        while (!f.atEnd()) {
            // Counted before blank, comment and "@" lines are skipped, so the number is the one an
            // editor shows.
            ++lineNo;
            const QByteArray line = f.readLine().trimmed();
            if (line.isEmpty() || line.startsWith('#') || line.startsWith('@'))
                continue;
            ssh_knownhosts_entry *entry = nullptr;
            if (ssh_known_hosts_parse_line(host.constData(), line.constData(), &entry) != SSH_OK || !entry)
                continue;
            char *b64 = nullptr;
            QString known;
            // A key that cannot be exported leaves known empty, so the line counts as a different
            // key.
            if (entry->publickey && ssh_pki_export_pubkey_base64(entry->publickey, &b64) == SSH_OK) {
                known = QString::fromLatin1(b64);
                ssh_string_free_char(b64);
            }
            ssh_knownhosts_entry_free(entry);
            if (known != keyBase64)
                return QStringLiteral("%1:%2").arg(name).arg(lineNo);
        }
    }
    return QString();
}

// Starts from a clean state, so the host key, methods and banner read afterwards belong to this
// attempt. All options have to be set before ssh_connect, which uses them. A true result means
// that the host key was accepted too; nobody is logged in yet.
bool TSftpClient::connectSession()
{
    Disconnect();
    m_error.clear();
    m_hostKey = TSftpHostKey();
    m_methods.clear();
    m_authUsed.clear();
    m_banner.clear();
    d->session = ssh_new();
    if (!d->session)
        return fail(QStringLiteral("Cannot start an SSH session"));
    ssh_session s = d->session;
    const QByteArray host = u8(m_settings.host);
    unsigned int port = m_settings.port ? m_settings.port : 22;
    const QString dir = defaultSshDir();
    const QByteArray known = u8(m_settings.knownHostsFile.isEmpty() ? dir + QStringLiteral("/known_hosts")
                                                                    : m_settings.knownHostsFile);
    // An empty name keeps libssh from reading the system's file behind our back.
    const QByteArray global = u8(m_settings.globalKnownHostsFile.isEmpty() ? QStringLiteral("/nonexistent")
                                                                           : m_settings.globalKnownHostsFile);
    const QByteArray sshDir = u8(dir);
    // libssh takes whole seconds here. 2500 ms becomes 2, and anything under a second is raised to
    // 1, since the division would give 0.
    long timeoutSec = qMax(1, m_settings.timeoutMs / 1000);
    bool noConfig = false;
    int noDelay = 1;
    // The host, port and files come from the project, not from ssh_config:
    // a connection behaves the same on every machine.
    ssh_options_set(s, SSH_OPTIONS_PROCESS_CONFIG, &noConfig);
    if (ssh_options_set(s, SSH_OPTIONS_HOST, host.constData()) != SSH_OK)
        return fail(QStringLiteral("Invalid host name \"%1\"").arg(m_settings.host));
    ssh_options_set(s, SSH_OPTIONS_PORT, &port);
    if (!m_settings.user.isEmpty())
        ssh_options_set(s, SSH_OPTIONS_USER, u8(m_settings.user).constData());
    ssh_options_set(s, SSH_OPTIONS_SSH_DIR, sshDir.constData());
    ssh_options_set(s, SSH_OPTIONS_KNOWNHOSTS, known.constData());
    ssh_options_set(s, SSH_OPTIONS_GLOBAL_KNOWNHOSTS, global.constData());
    ssh_options_set(s, SSH_OPTIONS_TIMEOUT, &timeoutSec);
    // Without this the system may hold back small packets to join them, which delays a protocol of
    // many short requests.
    ssh_options_set(s, SSH_OPTIONS_NODELAY, &noDelay);
    log(TFtpLogKind::Status, QStringLiteral("Connection to SFTP server: %1:%2").arg(m_settings.host).arg(port));
    if (ssh_connect(s) != SSH_OK)
        return fail(QStringLiteral("Connection to %1:%2 failed").arg(m_settings.host).arg(port));
    // Published only once connected; before that an Abort finds -1 and just sets m_cancel.
    d->fd = int(ssh_get_fd(s));
    if (const char *b = ssh_get_serverbanner(s))
        m_banner = QString::fromUtf8(b);
    log(TFtpLogKind::Received, m_banner);
    return checkHostKey();
}

// Collects type, fingerprint and key text first, then lets libssh compare the key with the
// known_hosts files. m_hostKey is filled in before any refusal, so the caller can show the details
// after a failure. Every outcome other than a known or newly accepted key closes the session.
bool TSftpClient::checkHostKey()
{
    ssh_session s = d->session;
    m_hostKey.hostEntry = HostEntry(m_settings.host, m_settings.port ? m_settings.port : 22);
    ssh_key key = nullptr;
    if (ssh_get_server_publickey(s, &key) != SSH_OK || !key)
        return fail(QStringLiteral("The server sent no host key"));
    m_hostKey.keyType = QString::fromLatin1(ssh_key_type_to_char(ssh_key_type(key)));
    unsigned char *hash = nullptr;
    size_t hlen = 0;
    if (ssh_get_publickey_hash(key, SSH_PUBLICKEY_HASH_SHA256, &hash, &hlen) == SSH_OK) {
        if (char *fp = ssh_get_fingerprint_hash(SSH_PUBLICKEY_HASH_SHA256, hash, hlen)) {
            m_hostKey.fingerprint = QString::fromLatin1(fp);
            ssh_string_free_char(fp);
        }
        ssh_clean_pubkey_hash(&hash);
    }
    // Taken before the key is freed; FindOtherKeyLine later compares the stored lines with it.
    QString keyB64;
    char *b64 = nullptr;
    if (ssh_pki_export_pubkey_base64(key, &b64) == SSH_OK) {
        keyB64 = QString::fromLatin1(b64);
        ssh_string_free_char(b64);
    }
    ssh_key_free(key);
    log(TFtpLogKind::Status, QStringLiteral("Host key: %1 %2").arg(m_hostKey.keyType, m_hostKey.fingerprint));

    const QString dir = defaultSshDir();
    // The user's file must stay first: it is the one named in the messages about adding a key.
    const QStringList files = {m_settings.knownHostsFile.isEmpty() ? dir + QStringLiteral("/known_hosts")
                                                                    : m_settings.knownHostsFile,
                               m_settings.globalKnownHostsFile};
    switch (ssh_session_is_known_server(s)) {
    case SSH_KNOWN_HOSTS_OK:
        m_hostKey.state = TSftpHostKeyState::Known;
        return true;
    case SSH_KNOWN_HOSTS_CHANGED:
    case SSH_KNOWN_HOSTS_OTHER: {
        // A host known with another key, also of another type, is refused
        // before anything is sent: it may be someone in between.
        m_hostKey.state = TSftpHostKeyState::Changed;
        m_hostKey.knownLine = FindOtherKeyLine(files, m_hostKey.hostEntry, keyB64);
        m_error = QStringLiteral("The host key of %1 has changed (%2 %3); the known key is in %4. "
                                 "Remove that line only when you know why the key changed.")
                      .arg(m_hostKey.hostEntry, m_hostKey.keyType, m_hostKey.fingerprint,
                           m_hostKey.knownLine.isEmpty() ? QStringLiteral("known_hosts") : m_hostKey.knownLine);
        log(TFtpLogKind::Error, QStringLiteral("*** ") + m_error);
        d->close();
        return false;
    }
    case SSH_KNOWN_HOSTS_UNKNOWN:
    case SSH_KNOWN_HOSTS_NOT_FOUND:
        m_hostKey.state = TSftpHostKeyState::Unknown;
        // With no callback the answer is no, so a run that cannot ask refuses an unknown host
        // instead of adding it.
        if (!OnUnknownHost || !OnUnknownHost(m_hostKey)) {
            m_error = QStringLiteral("The host %1 is not known; its %2 key has the fingerprint %3")
                          .arg(m_hostKey.hostEntry, m_hostKey.keyType, m_hostKey.fingerprint);
            log(TFtpLogKind::Error, QStringLiteral("*** ") + m_error);
            d->close();
            return false;
        }
        // Accepting includes storing. When the key cannot be written the connection is given up,
        // although the user agreed.
        if (ssh_session_update_known_hosts(s) != SSH_OK) {
            fail(QStringLiteral("Cannot add the host key to %1").arg(files.first()));
            d->close();
            return false;
        }
        log(TFtpLogKind::Status, QStringLiteral("Host key added to %1").arg(files.first()));
        m_hostKey.state = TSftpHostKeyState::Known;
        return true;
    case SSH_KNOWN_HOSTS_ERROR:
    default:
        m_hostKey.state = TSftpHostKeyState::Error;
        // The message is made before the close because fail() reads the reason from the session.
        fail(QStringLiteral("Cannot check the host key"));
        d->close();
        return false;
    }
}

// Tries the methods from the least to the most bothersome: none, agent, key files, password. A
// refusal moves on to the next one; an error ends the login only when the connection is gone as
// well, since the agent or a single key may fail while the session still works. m_authUsed names
// the method that succeeded.
bool TSftpClient::authenticate()
{
    ssh_session s = d->session;
    // Some servers let a user in with this alone. Otherwise the refusal brings the list of
    // methods, so it has to come before ssh_userauth_list.
    int rc = ssh_userauth_none(s, nullptr);
    if (rc == SSH_AUTH_SUCCESS) {
        m_authUsed = QStringLiteral("none");
        return true;
    }
    if (rc == SSH_AUTH_ERROR)
        return fail(QStringLiteral("Login failed"));
    const int methods = ssh_userauth_list(s, nullptr);
    if (methods & SSH_AUTH_METHOD_PUBLICKEY)
        m_methods << QStringLiteral("publickey");
    if (methods & SSH_AUTH_METHOD_INTERACTIVE)
        m_methods << QStringLiteral("keyboard-interactive");
    if (methods & SSH_AUTH_METHOD_PASSWORD)
        m_methods << QStringLiteral("password");
    log(TFtpLogKind::Received, QStringLiteral("Authentication methods: ") + m_methods.join(QLatin1Char(',')));

    // 1. The agent.
    if ((methods & SSH_AUTH_METHOD_PUBLICKEY) && m_settings.useAgent) {
        QString sock = m_settings.agentSocket;
        if (sock.isEmpty())
            sock = qEnvironmentVariable("SSH_AUTH_SOCK");
        if (!sock.isEmpty()) {
            ssh_options_set(s, SSH_OPTIONS_IDENTITY_AGENT, u8(sock).constData());
            log(TFtpLogKind::Sent, QStringLiteral("publickey (agent)"));
            rc = ssh_userauth_agent(s, nullptr);
            if (rc == SSH_AUTH_SUCCESS) {
                m_authUsed = QStringLiteral("publickey (agent)");
                return true;
            }
            if (rc == SSH_AUTH_ERROR && !ssh_is_connected(s))
                return fail(QStringLiteral("Login failed"));
        }
    }

    // 2. The project's key file, or the user's default keys.
    if (methods & SSH_AUTH_METHOD_PUBLICKEY) {
        // A key file set in the project replaces the default keys, it does not join them. Its
        // absence is logged, while missing default keys are passed over silently.
        QStringList keys;
        if (!m_settings.keyFile.isEmpty())
            keys << m_settings.keyFile;
        else
            for (const char *n : {"id_ed25519", "id_ecdsa", "id_rsa"})
                keys << defaultSshDir() + QLatin1Char('/') + QLatin1String(n);
        for (const QString &file : keys) {
            if (!QFileInfo(file).isFile()) {
                if (!m_settings.keyFile.isEmpty())
                    log(TFtpLogKind::Error, QStringLiteral("*** Key file not found: ") + file);
                continue;
            }
            const QByteArray name = u8(file);
            // The public half first: a key the server does not take is not
            // unlocked (no pass phrase asked for in vain).
            ssh_key pub = nullptr;
            // Without a readable ".pub" file this test is skipped, and the private key is loaded
            // and offered directly.
            if (ssh_pki_import_pubkey_file(u8(file + QStringLiteral(".pub")).constData(), &pub) == SSH_OK && pub) {
                rc = ssh_userauth_try_publickey(s, nullptr, pub);
                ssh_key_free(pub);
                if (rc != SSH_AUTH_SUCCESS) {
                    log(TFtpLogKind::Received, QStringLiteral("Key not accepted: ") + file);
                    continue;
                }
            }
            ssh_key priv = nullptr;
            // The first try goes without a pass phrase, so an unprotected key loads without a
            // question. After that the callback is asked up to three times; no callback, or a
            // false answer, ends the questions and this key is left out.
            if (ssh_pki_import_privkey_file(name.constData(), nullptr, nullptr, nullptr, &priv) != SSH_OK) {
                priv = nullptr;
                for (int attempt = 1; attempt <= 3 && !priv; ++attempt) {
                    QByteArray phrase;
                    if (!OnPassphrase || !OnPassphrase(file, attempt, phrase))
                        break;
                    if (ssh_pki_import_privkey_file(name.constData(), phrase.constData(), nullptr, nullptr, &priv)
                        != SSH_OK)
                        priv = nullptr;
                    phrase.fill('\0');
                }
            }
            if (!priv) {
                log(TFtpLogKind::Error, QStringLiteral("*** Key not usable: ") + file);
                continue;
            }
            log(TFtpLogKind::Sent, QStringLiteral("publickey ") + file);
            rc = ssh_userauth_publickey(s, nullptr, priv);
            ssh_key_free(priv);
            if (rc == SSH_AUTH_SUCCESS) {
                m_authUsed = QStringLiteral("publickey ") + file;
                return true;
            }
            if (rc == SSH_AUTH_ERROR && !ssh_is_connected(s))
                return fail(QStringLiteral("Login failed"));
        }
    }

    // 3. The password: the stored one, then asked (a refused one again).
    const bool password = methods & SSH_AUTH_METHOD_PASSWORD;
    const bool interactive = methods & SSH_AUTH_METHOD_INTERACTIVE;
    if (password || interactive) {
        QByteArray pw = m_settings.password;
        int asked = 0;
        for (;;) {
            // A password at hand is used first; the question comes only when pw is empty. With a
            // stored password there are up to four tries: the stored one is refused and cleared,
            // then asked runs through 1, 2 and 3, and the next pass stops at asked >= 3. An empty
            // answer also ends the loop, and so does a missing callback.
            if (pw.isEmpty() && (asked >= 3 || !OnPassword || !OnPassword(++asked, pw) || pw.isEmpty()))
                break;
            log(TFtpLogKind::Sent, password ? QStringLiteral("password xxxxxx") : QStringLiteral("keyboard-interactive xxxxxx"));
            if (password)
                rc = ssh_userauth_password(s, nullptr, pw.constData());
            else {
                rc = ssh_userauth_kbdint(s, nullptr, nullptr);
                // The server may send several rounds of prompts, and a round may hold none, so
                // this goes on until the state is no longer SSH_AUTH_INFO. Each prompt gets the
                // same password.
                while (rc == SSH_AUTH_INFO) {
                    const int n = ssh_userauth_kbdint_getnprompts(s);
                    for (int i = 0; i < n; ++i)
                        ssh_userauth_kbdint_setanswer(s, unsigned(i), pw.constData());
                    rc = ssh_userauth_kbdint(s, nullptr, nullptr);
                }
            }
            if (rc == SSH_AUTH_SUCCESS) {
                // Kept for later connections of this object, which then log in without asking
                // again.
                m_settings.password = pw;
                m_authUsed = password ? QStringLiteral("password") : QStringLiteral("keyboard-interactive");
                return true;
            }
            if (rc == SSH_AUTH_ERROR && !ssh_is_connected(s))
                return fail(QStringLiteral("Login failed"));
            log(TFtpLogKind::Received, QStringLiteral("Password refused"));
            pw.clear();
        }
    }
    m_error = QStringLiteral("Login as \"%1\" refused (the server offers: %2)")
                  .arg(m_settings.user, m_methods.isEmpty() ? QStringLiteral("nothing") : m_methods.join(QStringLiteral(", ")));
    log(TFtpLogKind::Error, QStringLiteral("*** ") + m_error);
    return false;
}

bool TSftpClient::startSftp()
{
    d->sftp = sftp_new(d->session);
    if (!d->sftp)
        return fail(QStringLiteral("The server has no SFTP service"));
    if (sftp_init(d->sftp) != SSH_OK) {
        fail(QStringLiteral("The server's SFTP service did not start"));
        return false;
    }
    // The announced extension serves as the sign that large blocks are taken. 252 KiB leaves 4 KiB
    // of a 256 KiB message for the header and the file handle.
    d->block = sftp_extension_supported(d->sftp, "limits@openssh.com", "1") ? kLargeBlock : kSmallBlock;
    log(TFtpLogKind::Received, QStringLiteral("SFTP version %1, extensions: %2")
                                   .arg(SftpVersion()).arg(SftpExtensions().join(QLatin1Char(','))));
    return true;
}

bool TSftpClient::Connect()
{
    // Clears an earlier cancel or Abort; otherwise the flag would stop the next transfer before
    // its first block.
    m_cancel = false;
    if (!connectSession())
        return false;
    if (!authenticate()) {
        // The error text was stored in m_error before this, and close() does not touch it, so the
        // caller can still read it.
        d->close();
        return false;
    }
    log(TFtpLogKind::Status, QStringLiteral("Logged in: ") + m_authUsed);
    if (!startSftp()) {
        d->close();
        return false;
    }
    return true;
}

// For looking at a server without logging in: it leaves the host key, banner and methods filled in
// and the SSH session open. No SFTP session is started, so file and folder calls still report "Not
// connected".
bool TSftpClient::ConnectHostOnly()
{
    if (!connectSession())
        return false;
    // Asking for "none" brings the list of methods; nothing secret is sent.
    if (ssh_userauth_none(d->session, nullptr) == SSH_AUTH_SUCCESS)
        m_authUsed = QStringLiteral("none");
    const int methods = ssh_userauth_list(d->session, nullptr);
    if (methods & SSH_AUTH_METHOD_PUBLICKEY)
        m_methods << QStringLiteral("publickey");
    if (methods & SSH_AUTH_METHOD_INTERACTIVE)
        m_methods << QStringLiteral("keyboard-interactive");
    if (methods & SSH_AUTH_METHOD_PASSWORD)
        m_methods << QStringLiteral("password");
    return true;
}

void TSftpClient::Disconnect()
{
    if (d)
        d->close();
}

// May run on another thread, so it leaves the libssh handles alone. Shutting down the socket makes
// a blocked read or write return with an error; the thread that uses the client frees the session
// later through close().
void TSftpClient::Abort()
{
    m_cancel = true;
    const int fd = d->fd.load();
    if (fd >= 0)
        ::shutdown(fd, SHUT_RDWR);
}

bool TSftpClient::Connected() const
{
    // Needs only the SSH session, so it is also true after ConnectHostOnly, when d->sftp is still
    // null.
    return d->session && ssh_is_connected(d->session);
}

int TSftpClient::SftpVersion() const
{
    return d->sftp ? sftp_server_version(d->sftp) : 0;
}

QStringList TSftpClient::SftpExtensions() const
{
    QStringList list;
    if (!d->sftp)
        return list;
    const unsigned n = sftp_extensions_get_count(d->sftp);
    for (unsigned i = 0; i < n; ++i) {
        const char *name = sftp_extensions_get_name(d->sftp, i);
        const char *data = sftp_extensions_get_data(d->sftp, i);
        list << QStringLiteral("%1 %2").arg(QString::fromUtf8(name ? name : ""), QString::fromUtf8(data ? data : ""));
    }
    return list;
}

// Decides in Rename whether a target can be replaced in one step. The answer holds for the current
// connection only and is false without one.
bool TSftpClient::HasPosixRename() const
{
    return d->sftp && sftp_extension_supported(d->sftp, "posix-rename@openssh.com", "1");
}

// An empty path is sent as ".", which the server resolves to its current folder, normally the
// login folder. The result is empty on failure.
QString TSftpClient::RealPath(const QString &path)
{
    if (!d->sftp) {
        m_error = QStringLiteral("Not connected");
        return QString();
    }
    char *p = sftp_canonicalize_path(d->sftp, u8(path.isEmpty() ? QStringLiteral(".") : path).constData());
    if (!p) {
        sftpFail(QStringLiteral("Cannot resolve"), path);
        return QString();
    }
    const QString r = QString::fromUtf8(p);
    ssh_string_free_char(p);
    return r;
}

namespace {
// Size and time are taken over only when the server's flags say they were sent; otherwise the
// entry keeps its defaults, so a missing size is not mistaken for a real one. Types that are
// neither file, folder nor link become Other.
TSftpEntry toEntry(sftp_attributes a)
{
    TSftpEntry e;
    e.name = QString::fromUtf8(a->name ? a->name : "");
    switch (a->type) {
    case SSH_FILEXFER_TYPE_REGULAR: e.type = TSftpEntry::File; break;
    case SSH_FILEXFER_TYPE_DIRECTORY: e.type = TSftpEntry::Directory; break;
    case SSH_FILEXFER_TYPE_SYMLINK: e.type = TSftpEntry::Link; break;
    default: e.type = TSftpEntry::Other; break;
    }
    if (a->flags & SSH_FILEXFER_ATTR_SIZE)
        e.size = qint64(a->size);
    if (a->flags & SSH_FILEXFER_ATTR_ACMODTIME)
        e.modified = QDateTime::fromSecsSinceEpoch(qint64(a->mtime), Qt::UTC);
    return e;
}
} // namespace

bool TSftpClient::List(const QString &dir, std::vector<TSftpEntry> &entries)
{
    entries.clear();
    if (!d->sftp)
        return fail(QStringLiteral("Not connected"));
    const QString path = dir.isEmpty() ? QStringLiteral(".") : dir;
    log(TFtpLogKind::Sent, QStringLiteral("ls ") + path);
    sftp_dir h = sftp_opendir(d->sftp, u8(path).constData());
    if (!h)
        return sftpFail(QStringLiteral("Cannot list"), path);
    while (sftp_attributes a = sftp_readdir(d->sftp, h)) {
        const char *n = a->name ? a->name : "";
        if (qstrcmp(n, ".") != 0 && qstrcmp(n, "..") != 0)
            entries.push_back(toEntry(a));
        sftp_attributes_free(a);
    }
    // A null from sftp_readdir means either the end or an error, and only this call tells them
    // apart. It has to be asked before the handle is closed.
    const bool complete = sftp_dir_eof(h);
    sftp_closedir(h);
    if (!complete) {
        // A partial list must not reach the caller, who would take the absent names for files that
        // do not exist.
        entries.clear();
        return sftpFail(QStringLiteral("Listing broken off"), path);
    }
    return true;
}

bool TSftpClient::Stat(const QString &path, TSftpEntry &entry)
{
    if (!d->sftp)
        return fail(QStringLiteral("Not connected"));
    // lstat describes a link itself, not what it points to. Rename relies on that: a link as
    // target is not of type File and so is not removed.
    sftp_attributes a = sftp_lstat(d->sftp, u8(path).constData());
    if (!a)
        return sftpFail(QStringLiteral("Cannot read"), path);
    entry = toEntry(a);
    // The last part of the path becomes the name: "/www/a.html" gives "a.html". The caller's entry
    // is left untouched when the request fails.
    entry.name = path.section(QLatin1Char('/'), -1);
    sftp_attributes_free(a);
    return true;
}

bool TSftpClient::MakeDir(const QString &path)
{
    if (!d->sftp)
        return fail(QStringLiteral("Not connected"));
    log(TFtpLogKind::Sent, QStringLiteral("mkdir ") + path);
    // sftpFail always returns false, so the || both records the error and gives the result. The
    // remove calls below use the same form.
    return sftp_mkdir(d->sftp, u8(path).constData(), 0755) == SSH_OK || sftpFail(QStringLiteral("Cannot create"), path);
}

bool TSftpClient::RemoveDir(const QString &path)
{
    if (!d->sftp)
        return fail(QStringLiteral("Not connected"));
    log(TFtpLogKind::Sent, QStringLiteral("rmdir ") + path);
    return sftp_rmdir(d->sftp, u8(path).constData()) == SSH_OK || sftpFail(QStringLiteral("Cannot remove"), path);
}

bool TSftpClient::Remove(const QString &path)
{
    if (!d->sftp)
        return fail(QStringLiteral("Not connected"));
    log(TFtpLogKind::Sent, QStringLiteral("rm ") + path);
    return sftp_unlink(d->sftp, u8(path).constData()) == SSH_OK || sftpFail(QStringLiteral("Cannot delete"), path);
}

// Goes one of three ways. Without overwrite it sends a plain rename. With overwrite and the
// server's extension it sends posix-rename over the side channel, which replaces the target in one
// step. With overwrite but no extension it tries the plain rename first and removes the target
// only if that is refused.
bool TSftpClient::Rename(const QString &from, const QString &to, bool overwrite)
{
    if (!d->sftp)
        return fail(QStringLiteral("Not connected"));
    if (!overwrite || !HasPosixRename()) {
        log(TFtpLogKind::Sent, QStringLiteral("rename %1 %2").arg(from, to));
        if (sftp_rename(d->sftp, u8(from).constData(), u8(to).constData()) == SSH_OK)
            return true;
        if (!overwrite)
            return sftpFail(QStringLiteral("Cannot rename"), from);
        // Without the extension an existing target has to go first; the
        // name is missing for a moment.
        TSftpEntry e;
        // Only an existing plain file is cleared out of the way. If the target is missing, the
        // first refusal had another cause, and a folder or link is left as it is.
        if (!Stat(to, e) || e.type != TSftpEntry::File || !Remove(to))
            return sftpFail(QStringLiteral("Cannot rename"), from);
        return sftp_rename(d->sftp, u8(from).constData(), u8(to).constData()) == SSH_OK
               || sftpFail(QStringLiteral("Cannot rename"), from);
    }
    log(TFtpLogKind::Sent, QStringLiteral("posix-rename %1 %2").arg(from, to));
    const int t = qMax(1000, m_settings.timeoutMs);
    // A channel read may return fewer bytes than asked for, so it repeats until n are there. The
    // time limit t applies to each read, not to the whole packet; a time-out, an error or the end
    // of the stream all give false.
    auto readExact = [&](QByteArray &buf, int n) {
        buf.resize(n);
        int got = 0;
        while (got < n) {
            const int r = ssh_channel_read_timeout(d->side, buf.data() + got, uint32_t(n - got), 0, t);
            if (r <= 0)
                return false;
            got += r;
        }
        return true;
    };
    auto readPacket = [&](QByteArray &body) {
        QByteArray len;
        if (!readExact(len, 4))
            return false;
        const quint32 n = getU32(len, 0);
        // The length comes from the server, so it is bounded before the buffer is sized by it.
        // Zero is refused as well, because the callers read the type byte at position 0.
        return n > 0 && n < 256 * 1024 && readExact(body, int(n));
    };
    auto sendPacket = [&](const QByteArray &body) {
        QByteArray p;
        putU32(p, quint32(body.size()));
        p.append(body);
        return ssh_channel_write(d->side, p.constData(), uint32_t(p.size())) == p.size();
    };
    // Opened once and then reused by later renames on this connection.
    if (!d->side) {
        ssh_channel ch = ssh_channel_new(d->session);
        bool ok = ch && ssh_channel_open_session(ch) == SSH_OK && ssh_channel_request_subsystem(ch, "sftp") == SSH_OK;
        // Set before the handshake because sendPacket and readPacket work on d->side. The && chain
        // keeps them from running when the channel did not open.
        d->side = ch;
        QByteArray init(1, char(kFxpInit)), reply;
        // Offers protocol version 3. The packet on the wire is 00 00 00 05 for the length, then 01
        // and 00 00 00 03.
        putU32(init, 3);
        ok = ok && sendPacket(init) && readPacket(reply) && quint8(reply.at(0)) == kFxpVersion;
        if (!ok) {
            if (ch) {
                ssh_channel_close(ch);
                ssh_channel_free(ch);
            }
            d->side = nullptr;
            return fail(QStringLiteral("Cannot rename %1").arg(from));
        }
    }
    QByteArray req(1, char(kFxpExtended)), reply;
    const quint32 id = ++d->sideId;
    putU32(req, id);
    putString(req, QByteArrayLiteral("posix-rename@openssh.com"));
    putString(req, u8(from));
    putString(req, u8(to));
    // A status reply holds at least 9 bytes: type at 0, request number at 1 to 4, code at 5 to 8.
    // If anything does not fit, the position in the stream is no longer certain, so the channel is
    // dropped and the next rename opens a new one. The server may have renamed the file even so.
    if (!sendPacket(req) || !readPacket(reply) || reply.size() < 9 || quint8(reply.at(0)) != kFxpStatus
        || getU32(reply, 1) != id) {
        ssh_channel_close(d->side);
        ssh_channel_free(d->side);
        d->side = nullptr;
        return fail(QStringLiteral("Cannot rename %1").arg(from));
    }
    const quint32 code = getU32(reply, 5);
    // A proper refusal leaves the stream in step, so the channel stays open. The text is built
    // here because sftp_get_error knows only the main SFTP session.
    if (code != SSH_FX_OK) {
        m_error = QStringLiteral("Cannot rename %1: %2").arg(from, fxText(int(code)));
        log(TFtpLogKind::Error, QStringLiteral("*** ") + m_error);
        return false;
    }
    return true;
}

bool TSftpClient::SetModified(const QString &path, const QDateTime &time)
{
    if (!d->sftp)
        return fail(QStringLiteral("Not connected"));
    sftp_attributes_struct attr{};
    // This flag covers both times, so the access time has to be sent along and is set to the same
    // value.
    attr.flags = SSH_FILEXFER_ATTR_ACMODTIME;
    // The field is unsigned, so a time before 1970 is raised to 0 instead of wrapping to a date
    // far in the future.
    attr.atime = attr.mtime = uint32_t(qMax<qint64>(0, time.toSecsSinceEpoch()));
    log(TFtpLogKind::Sent, QStringLiteral("setstat %1 %2").arg(path, time.toUTC().toString(Qt::ISODate)));
    return sftp_setstat(d->sftp, u8(path).constData(), &attr) == SSH_OK
           || sftpFail(QStringLiteral("Cannot set the time of"), path);
}

// Reads from the source's current position and returns frOk or the code of the first failure. The
// caller must stay on one thread with the other calls, because all of them share the SFTP session.
int TSftpClient::Upload(QIODevice &source, const QString &path, const std::function<void(qint64, qint64)> &progress)
{
    if (path.isEmpty())
        return frNoDestName;
    if (!d->sftp) {
        fail(QStringLiteral("Not connected"));
        return frNoConnection;
    }
    log(TFtpLogKind::Sent, QStringLiteral("put ") + path);
    // O_TRUNC empties an existing file as soon as it is opened. After a cancel or an error the
    // server holds only the part sent so far; nothing here removes it or brings the old content
    // back.
    sftp_file f = sftp_open(d->sftp, u8(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (!f) {
        sftpFail(QStringLiteral("Cannot write"), path);
        return Connected() ? frUploadFailed : frConnectionLost;
    }
    const qint64 total = source.size();
    qint64 done = 0;
    QByteArray buf(d->block, Qt::Uninitialized);
    int result = frOk;
    if (progress)
        progress(0, total);
    for (;;) {
        // Looked at once per block, so a cancel takes effect after the write in progress. Abort
        // also breaks that write off.
        if (m_cancel) {
            result = frCancelled;
            break;
        }
        const qint64 n = source.read(buf.data(), buf.size());
        if (n < 0) {
            m_error = QStringLiteral("Cannot read the local file");
            result = frSourceRead;
            break;
        }
        if (n == 0)
            break;
        qint64 off = 0;
        // One call may take less than the whole block. If each took 32 KiB, a block of 258048
        // bytes would need eight writes, the last one of 28672.
        while (off < n) {
            const ssize_t w = sftp_write(f, buf.constData() + off, size_t(n - off));
            if (w <= 0) {
                sftpFail(QStringLiteral("Cannot write"), path);
                result = Connected() ? frUploadFailed : frConnectionLost;
                break;
            }
            off += w;
        }
        // The break above leaves only the inner loop; this one ends the transfer before the failed
        // block is counted as done.
        if (result != frOk)
            break;
        done += n;
        if (progress)
            progress(done, total);
    }
    // The server may report a failed write only when the file is closed, so this result counts as
    // well. An earlier error or a cancel keeps its own code.
    if (sftp_close(f) != SSH_OK && result == frOk) {
        sftpFail(QStringLiteral("Cannot write"), path);
        result = Connected() ? frUploadFailed : frConnectionLost;
    }
    return result;
}

int TSftpClient::Download(const QString &path, QIODevice &dest, const std::function<void(qint64, qint64)> &progress)
{
    if (!d->sftp) {
        fail(QStringLiteral("Not connected"));
        return frNoConnection;
    }
    log(TFtpLogKind::Sent, QStringLiteral("get ") + path);
    sftp_file f = sftp_open(d->sftp, u8(path).constData(), O_RDONLY, 0);
    if (!f) {
        sftpFail(QStringLiteral("Cannot read"), path);
        return Connected() ? frDownloadFailed : frConnectionLost;
    }
    // Stays -1 when the server does not give the attributes; progress then gets that as the total
    // and must not divide by it.
    qint64 total = -1;
    if (sftp_attributes a = sftp_fstat(f)) {
        total = qint64(a->size);
        sftp_attributes_free(a);
    }
    QByteArray buf(kSmallBlock, Qt::Uninitialized);
    qint64 done = 0;
    int result = frOk;
    for (;;) {
        if (m_cancel) {
            result = frCancelled;
            break;
        }
        const ssize_t n = sftp_read(f, buf.data(), size_t(buf.size()));
        if (n < 0) {
            sftpFail(QStringLiteral("Cannot read"), path);
            result = Connected() ? frDownloadFailed : frConnectionLost;
            break;
        }
        // Zero bytes is the end of the file. An empty file therefore succeeds without a single
        // progress call, unlike Upload, which reports once before it starts.
        if (n == 0)
            break;
        // A short write means the local side cannot take the data, for instance on a full disk. It
        // counts as a failed download, since going on would leave a gap in the copy.
        if (dest.write(buf.constData(), n) != n) {
            m_error = QStringLiteral("Cannot write the local copy");
            result = frDownloadFailed;
            break;
        }
        done += n;
        if (progress)
            progress(done, total);
    }
    // Nothing was written on the server, so the result of closing does not change the outcome.
    sftp_close(f);
    return result;
}
