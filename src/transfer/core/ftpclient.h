#pragma once
// The FTP protocol engine under TExtFtp: one connection with its settings,
// features and TLS state. Each command family is a small operation class in
// ftpoperations.h; this class keeps the state they share and offers them as
// plain calls. Errors are thrown as EFtpError.
#include "transfer/core/ftpcontrol.h"
#include "transfer/core/ftplisting.h"
#include "transfer/core/ftpparams.h"
#include "transfer/core/ftptls.h"

#include <QDateTime>
#include <QIODevice>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

struct TFtpClientSettings {
    QString host;
    quint16 port = 21;
    QString user;
    QByteArray password;
    QString account;
    int secureMode = smNone;      // TFtpSecureMode
    bool passive = true;
    bool useExts = false;         // EPSV/EPRT also on IPv4
    bool useHost = true;          // HOST before login when the server offers it
    bool useMlsd = true;          // list by MLSD when the server offers it
    bool preferIPv6 = false;
    int connectTimeoutMs = 10000;
    int readTimeoutMs = 30000;
    int transferTimeoutMs = 0;    // 0: readTimeoutMs
    bool keepAlive = false;       // NOOP on the control connection during transfers
    int keepAliveIdleMs = 30000;
    TFtpProxyParams proxy;
    TFtpTlsFiles tlsFiles;
    int tlsMaxVersion = 0;        // e.g. TLS1_2_VERSION to test old servers; 0: newest
    // Limits of one directory listing: a broken or hostile server must not
    // fill the memory with an endless one.
    qint64 maxListingBytes = qint64(64) << 20;
    int maxListingEntries = 200000;
    // When set, the server's certificate must pass this check right after
    // the TLS handshake, and a connection that ends up without TLS is
    // refused: both before anything of the login is sent.
    std::function<bool(const TCerticateInfo &)> peerCheck;
};

using TFtpProgress = std::function<void(qint64 done, qint64 total)>;

class TFtpClient {
public:
    // "120" replies (not ready yet) accepted before the greeting.
    static constexpr int MaxGreetingDelays = 10;

    TFtpClient();
    ~TFtpClient();

    TFtpClientSettings &settings() { return m_settings; }
    const TFtpClientSettings &settings() const { return m_settings; }
    TFtpControl &control() { return m_control; }
    void setLogSink(TFtpLogSink sink) { m_control.setLogSink(std::move(sink)); }

    // Connects, negotiates TLS, logs in (through the proxy when set), sets
    // data protection and binary mode.
    void connect();
    // QUIT when connected and sendQuit; closes the socket in any case.
    void disconnect(bool sendQuit = true);
    bool isConnected() const { return m_control.socket().isOpen(); }
    // Any thread: breaks the control connection at once (see TFtpSocket::shutdownNow).
    void breakConnection() { m_control.socket().shutdownNow(); }
    // The last connect failed because the server refused the password
    // (a 5xx reply to PASS), not for a reason another try could change.
    bool loginRefused() const { return m_loginRefused; }

    const TFtpReply &lastReply() const { return m_control.lastReply(); }
    QString greeting() const { return m_greeting; }
    const QStringList &features() const { return m_features; }
    bool hasFeature(const QString &name) const;
    bool canMlsd() const { return m_settings.useMlsd && hasFeature(QStringLiteral("MLST")); }

    bool tlsActive() const { return m_control.socket().isTls(); }
    bool dataProtected() const { return m_protectData; }
    void setDataProtected(bool p) { m_protectData = p; }
    QString tlsVersion() const { return m_control.socket().tlsVersion(); }
    const TCerticateInfo &certInfo() const { return m_certInfo; }
    // The host name the certificates are checked against.
    QString tlsPeerName() const { return m_tlsPeer; }
    SSL_CTX *tlsContext() const { return m_tls.ctx(); }
    // The session the next data connection offers (caller frees it).
    SSL_SESSION *dataSession();

    // Stops a running transfer at the next block.
    void setAbortFlag(std::atomic<bool> *flag) { m_abort = flag; }
    bool abortRequested() const { return m_abort && m_abort->load(); }

    // Raw command; the reply is returned whatever its code.
    TFtpReply quote(const QString &line);
    QString pwd();
    void cwd(const QString &dir);
    void cdup();
    TFtpReply mkd(const QString &dir);  // the 257 reply
    void rmd(const QString &dir);
    void dele(const QString &name);
    void rename(const QString &from, const QString &to);
    qint64 size(const QString &name);   // -1 when refused
    // MDTM as UTC; invalid when the reply is not 213.
    QDateTime modTime(const QString &name);
    // Sets the time (UTC) by MFMT, MDTM with time or SITE UTIME, whichever works.
    void setModTime(const QString &name, const QDateTime &utc);
    void noop();

    void store(QIODevice &source, const QString &name, bool append, const TFtpProgress &progress = {});
    void retrieve(const QString &name, QIODevice &dest, const TFtpProgress &progress = {});
    // Entries of the current directory (MLSD when offered, else LIST).
    std::vector<TFtpListEntry> list(bool *usedMlsd = nullptr, TFtpListingIds *ids = nullptr);
    // Name lines sent by LIST/MLSD, raw; the parser lives in ftplisting.
    QStringList listLines(bool mlsd, const QString &path = QString());

    // Used by the operations.
    int transferTimeout() const;
    bool epsvRefused = false;
    // Servers that accept each TLS 1.3 ticket once and hand out no new ones
    // on data connections (proftpd) run out of resumable sessions after two
    // transfers; TLS 1.2 session ids can be reused. Remembered per server.
    void preferTls12ForThisServer();
    bool tls12Preferred() const;

private:
    friend class TFtpLogin;
    void negotiateTls();
    void readFeatures();

    TFtpClientSettings m_settings;
    TFtpControl m_control;
    TFtpTlsContext m_tls;
    TCerticateInfo m_certInfo;
    QString m_greeting;
    QString m_tlsPeer;
    QStringList m_features;
    QStringList m_tls12Servers;
    bool m_protectData = false;
    bool m_loginRefused = false;
    std::atomic<bool> *m_abort = nullptr;
};
