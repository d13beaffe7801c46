#pragma once
// The TLS side of the FTP client: one client context per connection set-up
// (trust store, root certificate file, optional client certificate) and the
// data of the server certificate that the user sees.
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <functional>

typedef struct ssl_ctx_st SSL_CTX;
typedef struct ssl_st SSL;
typedef struct ssl_session_st SSL_SESSION;
#include <deque>

struct TCerticateInfo {
    int Version = 0;
    qint64 SerialNumber = 0;
    QString Server;
    QString Issuer;
    QString Fingerprint;
    QDateTime ValidUntil = QDateTime::currentDateTime();
    void Init() { *this = TCerticateInfo(); }
};

struct TFtpTlsFiles {
    QString rootFile; // extra trusted root certificate(s), PEM; skipped when missing
    QString certFile; // client certificate; used only when it and keyFile exist
    QString keyFile;
    // Pass phrase of the client key; asked only when the key is encrypted.
    std::function<QByteArray()> passPhrase;
};

class TFtpTlsContext {
public:
    TFtpTlsContext() = default;
    ~TFtpTlsContext();
    TFtpTlsContext(const TFtpTlsContext &) = delete;
    TFtpTlsContext &operator=(const TFtpTlsContext &) = delete;

    // TLS 1.2 at least, peer verification against the system's trust store
    // plus files.rootFile. maxVersion 0 = the library's newest. Throws EFtpError(Tls).
    void create(const TFtpTlsFiles &files, int maxVersion = 0);
    SSL_CTX *ctx() const { return m_ctx; }
    bool hasClientCertificate() const { return m_clientCert; }
    void reset();
    // A session to resume on the next data connection (caller frees it), or
    // null. TLS 1.3 servers with stateful tickets accept each ticket once, so
    // every ticket received on any connection is kept and used only once.
    SSL_SESSION *takeSession();

private:
    static int onNewSession(SSL *ssl, SSL_SESSION *session);
    SSL_CTX *m_ctx = nullptr;
    std::deque<SSL_SESSION *> m_sessions;
    bool m_clientCert = false;
    QByteArray m_pass;
};

// Data of the peer certificate of an established connection.
TCerticateInfo FtpPeerCertificateInfo(SSL *ssl, const QString &serverName);
// Is the TLS library usable (a context can be created)?
bool FtpTlsAvailable();
