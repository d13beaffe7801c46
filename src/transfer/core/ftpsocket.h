#pragma once
// A TCP connection with optional TLS on top, driven with time-outs. Blocking
// calls suit the callers: the transfer thread and the command-line tool both
// wait for each answer anyway.
#include <QByteArray>
#include <QHostAddress>
#include <QString>
#include <atomic>
#include <functional>
#include <mutex>
#include <vector>

typedef struct ssl_st SSL;
typedef struct ssl_ctx_st SSL_CTX;
typedef struct ssl_session_st SSL_SESSION;

class TFtpSocket {
public:
    TFtpSocket() = default;
    ~TFtpSocket();
    TFtpSocket(const TFtpSocket &) = delete;
    TFtpSocket &operator=(const TFtpSocket &) = delete;

    // Resolves host (IPv6 first when preferIPv6) and connects to the first
    // address that answers. Throws EFtpError.
    void connectTo(const QString &host, quint16 port, int timeoutMs, bool preferIPv6);
    void connectTo(const QHostAddress &address, quint16 port, int timeoutMs);
    void adopt(int fd); // an accepted connection

    bool isOpen() const { return m_fd >= 0; }
    QHostAddress peerAddress() const;
    QHostAddress localAddress() const;

    // TLS client handshake; `session` (may be null) is offered for resumption.
    // sniHost is the name checked against the certificate (an address is
    // checked as an IP address).
    void startTls(SSL_CTX *ctx, const QString &sniHost, SSL_SESSION *session, int timeoutMs);
    bool isTls() const { return m_ssl != nullptr; }
    SSL *ssl() const { return m_ssl; }
    bool sessionReused() const;
    QString tlsVersion() const;

    // One line up to LF (the LF and a CR before it removed); throws on timeout/close.
    QByteArray readLine(int timeoutMs, int maxLength = 64 * 1024);
    // Up to maxLen bytes; 0 at the end of the stream. Throws on timeout/error.
    qint64 read(char *data, qint64 maxLen, int timeoutMs);
    void writeAll(const char *data, qint64 len, int timeoutMs);
    void writeAll(const QByteArray &bytes, int timeoutMs) { writeAll(bytes.constData(), bytes.size(), timeoutMs); }
    // Is something waiting to be read (within waitMs)?
    bool waitReadable(int waitMs);

    // Sends close_notify (TLS) and half-closes the TCP connection, so that the
    // server sees a clean end of an upload.
    void finishSending(int timeoutMs);
    void close();
    // Any thread: shuts the connection down so that a blocked connect, read
    // or write of the owning thread fails at once; the owner still closes it.
    void shutdownNow();

private:
    enum class Wait { Read, Write };
    bool pollFd(Wait w, int timeoutMs);
    void failSsl(const char *what, int ret);

    std::atomic<int> m_fd{-1};
    std::mutex m_closing; // between close() and shutdownNow()
    SSL *m_ssl = nullptr;
    QByteArray m_buffer; // read ahead of line reads
    bool m_eof = false;
};

// The host name lookup of TFtpSocket::connectTo: addresses, or empty with
// an error text. It runs on a thread of its own so that the connect time-out
// covers it; tests put a slow one in place (empty function: the system's).
using TFtpResolver = std::function<std::vector<QHostAddress>(const QString &host, QString *error)>;
void FtpSetResolver(TFtpResolver resolver);

// A listening socket for active-mode data connections.
class TFtpListener {
public:
    ~TFtpListener();
    // Listens on `local` (the control connection's own address), any port.
    void listen(const QHostAddress &local);
    quint16 port() const { return m_port; }
    QHostAddress address() const { return m_address; }
    // Accepts the first connection that comes from `allowedPeer`; others are
    // closed at once. Returns the connected descriptor. Throws on timeout.
    int accept(const QHostAddress &allowedPeer, int timeoutMs, QString *rejectedLog = nullptr);
    void close();

private:
    int m_fd = -1;
    quint16 m_port = 0;
    QHostAddress m_address;
};
