/*
 * Gives the FTP client sockets that behave as blocking calls with time-outs, although the
 * descriptors themselves are non-blocking. A TFtpSocket gets its descriptor from connectTo() or
 * adopt(), may then be wrapped by startTls(), and from there on reads and writes go through
 * OpenSSL instead of recv() and send(). Operations try the system call first and wait in pollFd()
 * when it cannot go on, against one deadline per call. The read-ahead buffer is shared by
 * readLine(), read() and waitReadable(). TFtpListener waits for an incoming connection and returns
 * a bare descriptor, which adopt() can take over.
 */
#include "transfer/core/ftpsocket.h"

#include "transfer/core/ftperror.h"

#include <QDeadlineTimer>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

QString sysError(int err) { return QString::fromLocal8Bit(strerror(err)); }

// Takes every entry out of the thread's OpenSSL error queue, joined by "; ", so nothing stays
// behind to colour the next SSL_get_error(). Empty when nothing was queued.
QString sslErrorText()
{
    QString out;
    unsigned long e;
    while ((e = ERR_get_error()) != 0) {
        char buf[256];
        ERR_error_string_n(e, buf, sizeof buf);
        if (!out.isEmpty())
            out += QStringLiteral("; ");
        out += QString::fromLatin1(buf);
    }
    return out;
}

// The time-outs rest on O_NONBLOCK: a blocking recv() or connect() would not come back to check
// the deadline. FD_CLOEXEC keeps a started program from inheriting the connection and holding it
// open.
void setNonBlocking(int fd)
{
    const int fl = fcntl(fd, F_GETFL, 0);
    fcntl(fd, F_SETFL, fl | O_NONBLOCK);
    fcntl(fd, F_SETFD, FD_CLOEXEC);
}

QHostAddress addressOf(const sockaddr_storage &ss)
{
    return QHostAddress(reinterpret_cast<const sockaddr *>(&ss));
}

// Turns a deadline into a poll() time-out: -1 for one that does not expire, 0 for one that has
// passed, otherwise the milliseconds left, capped so that they fit an int.
int remainingMs(const QDeadlineTimer &t)
{
    const qint64 r = t.remainingTime();
    return r < 0 ? -1 : int(qMin<qint64>(r, INT_MAX));
}

} // namespace

TFtpSocket::~TFtpSocket() { close(); }

// Returns true when the descriptor is ready and false when the time is up. An error or hang-up
// also counts as ready; the caller's next call on the socket then brings out the actual failure.
bool TFtpSocket::pollFd(Wait w, int timeoutMs)
{
    pollfd p{m_fd, short(w == Wait::Read ? POLLIN : POLLOUT), 0};
    for (;;) {
        const int r = ::poll(&p, 1, timeoutMs);
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0)
            throw EFtpError(EFtpError::Socket, sysError(errno));
        return r > 0;
    }
}

namespace {

// Guards customResolver, which may be replaced while another thread starts a connection.
std::mutex resolverMutex;
TFtpResolver customResolver;

// Asks for both address families and leaves the order to the system. The stream hint keeps the
// same address from coming back once per socket type. On failure the list is empty and the reason
// is in error.
std::vector<QHostAddress> systemResolve(const QString &host, QString *error)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *res = nullptr;
    const QByteArray h = host.toUtf8();
    const int rc = getaddrinfo(h.constData(), nullptr, &hints, &res);
    std::vector<QHostAddress> addrs;
    if (rc != 0) {
        *error = QString::fromLocal8Bit(gai_strerror(rc));
        return addrs;
    }
    for (addrinfo *a = res; a; a = a->ai_next)
        addrs.emplace_back(a->ai_addr);
    freeaddrinfo(res);
    return addrs;
}

// The lookup's result; shared with its thread, which may outlive the wait.
struct TLookup {
    // Guards the fields below, which the lookup thread writes and the waiting thread reads.
    std::mutex mutex;
    std::condition_variable done;
    // The condition to wait for: it covers a wake-up without cause as well as a lookup that ended
    // before the wait began.
    bool finished = false;
    std::vector<QHostAddress> addrs;
    QString error;
};

} // namespace

// An empty resolver brings back the system lookup. A lookup already running keeps the copy it
// started with.
void FtpSetResolver(TFtpResolver resolver)
{
    std::lock_guard<std::mutex> g(resolverMutex);
    customResolver = std::move(resolver);
}

// Resolves the host, then tries its addresses in turn until one connects. One deadline covers it
// all: with 10000 ms and a lookup of 3000 ms, the first address has 7000 ms, and the next one
// whatever that leaves.
void TFtpSocket::connectTo(const QString &host, quint16 port, int timeoutMs, bool preferIPv6)
{
    close();
    const QDeadlineTimer deadline(timeoutMs);
    std::vector<QHostAddress> addrs;
    // An address written as a number needs neither lookup nor thread.
    const QHostAddress literal(host);
    if (!literal.isNull()) {
        addrs.push_back(literal);
    } else {
        // getaddrinfo cannot be given a time-out: it runs on its own thread
        // and is left to finish alone when the time is up.
        TFtpResolver resolve;
        {
            std::lock_guard<std::mutex> g(resolverMutex);
            resolve = customResolver ? customResolver : TFtpResolver(systemResolve);
        }
        auto lookup = std::make_shared<TLookup>();
        // Everything is captured by value, because this function may have thrown and returned by
        // the time the resolver ends.
        std::thread([lookup, resolve, host] {
            QString error;
            // Runs before the mutex is taken. With the mutex held during the lookup, the waiting
            // thread could not get it back at its time-out and would be stuck until the resolver
            // returned.
            std::vector<QHostAddress> found = resolve(host, &error);
            std::lock_guard<std::mutex> g(lookup->mutex);
            lookup->addrs = std::move(found);
            lookup->error = error;
            lookup->finished = true;
            lookup->done.notify_all();
        }).detach();
        std::unique_lock<std::mutex> lock(lookup->mutex);
        const int waitMs = remainingMs(deadline);
        const auto finished = [&] { return lookup->finished; };
        if (waitMs < 0)
            lookup->done.wait(lock, finished);
        else if (!lookup->done.wait_for(lock, std::chrono::milliseconds(waitMs), finished))
            throw EFtpError(EFtpError::Timeout, QStringLiteral("Host name lookup of %1 timed out").arg(host));
        if (lookup->addrs.empty())
            throw EFtpError(EFtpError::Socket, QStringLiteral("Host not found: %1 (%2)").arg(host, lookup->error));
        addrs = lookup->addrs;
    }
    // Only the family decides, and the stable sort keeps the resolver's order within each. Without
    // preferIPv6, the order 6a, 4a, 6b, 4b becomes 4a, 4b, 6a, 6b.
    std::stable_sort(addrs.begin(), addrs.end(), [preferIPv6](const QHostAddress &x, const QHostAddress &y) {
        const bool x6 = x.protocol() == QAbstractSocket::IPv6Protocol;
        const bool y6 = y.protocol() == QAbstractSocket::IPv6Protocol;
        return preferIPv6 ? (x6 && !y6) : (!x6 && y6);
    });
    QString lastError = QStringLiteral("no address");
    for (const QHostAddress &a : addrs) {
        try {
            const int left = remainingMs(deadline);
            if (left == 0)
                throw EFtpError(EFtpError::Timeout, QStringLiteral("Connect timed out"));
            connectTo(a, port, left);
            return;
        } catch (const EFtpError &e) {
            lastError = e.message();
            // A host with a single address keeps the Timeout kind. With several, each failure is
            // only remembered, and the last message ends up in the Socket error below.
            if (e.kind() == EFtpError::Timeout && addrs.size() == 1)
                throw;
        }
    }
    throw EFtpError(EFtpError::Socket, QStringLiteral("Could not connect to %1:%2: %3").arg(host).arg(port).arg(lastError));
}

// Starts a non-blocking connect and waits for its outcome. A connect that succeeds at once skips
// the wait. Any earlier connection of this object is closed first.
void TFtpSocket::connectTo(const QHostAddress &address, quint16 port, int timeoutMs)
{
    close();
    sockaddr_storage ss{};
    socklen_t len = 0;
    if (address.protocol() == QAbstractSocket::IPv6Protocol) {
        auto *s6 = reinterpret_cast<sockaddr_in6 *>(&ss);
        s6->sin6_family = AF_INET6;
        s6->sin6_port = htons(port);
        const Q_IPV6ADDR a = address.toIPv6Address();
        memcpy(&s6->sin6_addr, &a, 16);
        s6->sin6_scope_id = address.scopeId().toUInt();
        len = sizeof(sockaddr_in6);
    } else {
        auto *s4 = reinterpret_cast<sockaddr_in *>(&ss);
        s4->sin_family = AF_INET;
        s4->sin_port = htons(port);
        s4->sin_addr.s_addr = htonl(address.toIPv4Address());
        len = sizeof(sockaddr_in);
    }
    m_fd = ::socket(ss.ss_family, SOCK_STREAM, 0);
    if (m_fd < 0)
        throw EFtpError(EFtpError::Socket, sysError(errno));
    setNonBlocking(m_fd);
    const int one = 1;
    // Sends short commands at once instead of holding them back until earlier data is
    // acknowledged.
    setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    if (::connect(m_fd, reinterpret_cast<sockaddr *>(&ss), len) < 0) {
        if (errno != EINPROGRESS) {
            // Saved first, since close() may overwrite errno.
            const int err = errno;
            close();
            throw EFtpError(EFtpError::Socket, sysError(err));
        }
        if (!pollFd(Wait::Write, timeoutMs)) {
            close();
            throw EFtpError(EFtpError::Timeout, QStringLiteral("Connect timed out"));
        }
        // Writable only means that the attempt is over, whether it worked or not. SO_ERROR tells
        // which; 0 is success.
        int err = 0;
        socklen_t el = sizeof err;
        getsockopt(m_fd, SOL_SOCKET, SO_ERROR, &err, &el);
        if (err != 0) {
            close();
            throw EFtpError(EFtpError::Socket, sysError(err));
        }
    }
}

// Takes ownership: close() or the destructor will close the descriptor. It is made non-blocking
// here because accept() on Linux does not pass that flag on from the listener.
void TFtpSocket::adopt(int fd)
{
    close();
    m_fd = fd;
    setNonBlocking(m_fd);
}

// Returns a null address when there is no connection.
QHostAddress TFtpSocket::peerAddress() const
{
    sockaddr_storage ss{};
    socklen_t len = sizeof ss;
    if (m_fd < 0 || getpeername(m_fd, reinterpret_cast<sockaddr *>(&ss), &len) != 0)
        return {};
    return addressOf(ss);
}

QHostAddress TFtpSocket::localAddress() const
{
    sockaddr_storage ss{};
    socklen_t len = sizeof ss;
    if (m_fd < 0 || getsockname(m_fd, reinterpret_cast<sockaddr *>(&ss), &len) != 0)
        return {};
    return addressOf(ss);
}

// Always throws. SSL_get_error() has to come first because it looks at the error queue, which
// sslErrorText() empties. A close_notify becomes Closed, a protocol failure Tls, and the rest
// Socket.
void TFtpSocket::failSsl(const char *what, int ret)
{
    const int err = SSL_get_error(m_ssl, ret);
    QString text = sslErrorText();
    if (err == SSL_ERROR_SYSCALL && text.isEmpty())
        text = errno ? sysError(errno) : QStringLiteral("connection closed");
    if (err == SSL_ERROR_ZERO_RETURN)
        throw EFtpError(EFtpError::Closed, QStringLiteral("Connection closed gracefully"));
    throw EFtpError(err == SSL_ERROR_SSL ? EFtpError::Tls : EFtpError::Socket,
                    QStringLiteral("%1: %2").arg(QLatin1String(what), text));
}

// Performs the client handshake on the connected descriptor, with one deadline for all its round
// trips. The context decides whether the certificate is verified; this method sets the name or
// address it has to match. After a failure m_ssl stays set until close().
void TFtpSocket::startTls(SSL_CTX *ctx, const QString &sniHost, SSL_SESSION *session, int timeoutMs)
{
    // OpenSSL writes with write(), not send(MSG_NOSIGNAL): a server that
    // drops a data connection would end the whole program with SIGPIPE.
    static const bool pipeIgnored = [] {
        // Replaces only the default action, so a handler the program has installed is kept. The
        // static initialiser runs this once per process.
        struct sigaction sa {};
        if (sigaction(SIGPIPE, nullptr, &sa) == 0 && sa.sa_handler == SIG_DFL)
            signal(SIGPIPE, SIG_IGN);
        return true;
    }();
    (void)pipeIgnored;
    // An error left in the queue by an earlier call would make SSL_get_error() misjudge this one.
    ERR_clear_error();
    m_ssl = SSL_new(ctx);
    if (!m_ssl)
        throw EFtpError(EFtpError::Tls, sslErrorText());
    SSL_set_fd(m_ssl, m_fd);
    const QHostAddress ip(sniHost);
    const QByteArray name = sniHost.toUtf8();
    X509_VERIFY_PARAM *param = SSL_get0_param(m_ssl);
    // A host name is sent as SNI and matched against the certificate's names. SNI does not allow
    // numeric addresses, so those are only matched against the certificate's IP entries.
    if (ip.isNull()) {
        SSL_set_tlsext_host_name(m_ssl, name.constData());
        // A wildcard must fill a whole label: "*" can match, "ftp*" cannot.
        X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
        SSL_set1_host(m_ssl, name.constData());
    } else {
        X509_VERIFY_PARAM_set1_ip_asc(param, ip.toString().toLatin1().constData());
    }
    // This is only an offer. The server may insist on a full handshake, which sessionReused()
    // shows afterwards.
    if (session)
        SSL_set_session(m_ssl, session);
    const QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        const int r = SSL_connect(m_ssl);
        if (r == 1)
            break;
        const int err = SSL_get_error(m_ssl, r);
        if (err == SSL_ERROR_WANT_READ || err == SSL_ERROR_WANT_WRITE) {
            // The direction to wait for comes from OpenSSL, as a handshake both sends and
            // receives.
            if (!pollFd(err == SSL_ERROR_WANT_READ ? Wait::Read : Wait::Write, remainingMs(deadline)))
                throw EFtpError(EFtpError::Timeout, QStringLiteral("TLS handshake timed out"));
            continue;
        }
        // A rejected certificate is reported with its own reason, which the general OpenSSL error
        // text would not give as clearly.
        const long vr = SSL_get_verify_result(m_ssl);
        if (vr != X509_V_OK)
            throw EFtpError(EFtpError::Tls, QStringLiteral("TLS handshake failed: certificate not accepted (%1)")
                                                .arg(QString::fromLatin1(X509_verify_cert_error_string(vr))));
        failSsl("TLS handshake failed", r);
    }
}

bool TFtpSocket::sessionReused() const { return m_ssl && SSL_session_reused(m_ssl); }

QString TFtpSocket::tlsVersion() const
{
    return m_ssl ? QString::fromLatin1(SSL_get_version(m_ssl)) : QString();
}

// Looks at the buffers first, because poll() sees only the kernel's side and would sleep while
// decrypted or read-ahead bytes are waiting. Under TLS, true may mean just part of a record, so
// the read() that follows can still have to wait.
bool TFtpSocket::waitReadable(int waitMs)
{
    if (!m_buffer.isEmpty() || (m_ssl && SSL_pending(m_ssl) > 0))
        return true;
    if (m_fd < 0)
        return false;
    return pollFd(Wait::Read, waitMs);
}

// Returns between 1 and maxLen bytes, or 0 at the end of the stream. It reads before it waits, so
// bytes already there are returned even with a time-out of 0.
qint64 TFtpSocket::read(char *data, qint64 maxLen, int timeoutMs)
{
    // Bytes that readLine() fetched beyond its line come first; otherwise they would be skipped or
    // handed out in the wrong order.
    if (!m_buffer.isEmpty()) {
        const qint64 n = qMin<qint64>(maxLen, m_buffer.size());
        memcpy(data, m_buffer.constData(), size_t(n));
        m_buffer.remove(0, n);
        return n;
    }
    if (m_fd < 0)
        throw EFtpError(EFtpError::Closed, QStringLiteral("Not connected"));
    // The end is remembered until close(), so further reads return 0 without touching the
    // connection.
    if (m_eof)
        return 0;
    const QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        if (m_ssl) {
            ERR_clear_error();
            const int r = SSL_read(m_ssl, data, int(qMin<qint64>(maxLen, INT_MAX)));
            if (r > 0)
                return r;
            const int err = SSL_get_error(m_ssl, r);
            // The peer's close_notify is the regular end of a TLS stream.
            if (err == SSL_ERROR_ZERO_RETURN) {
                m_eof = true;
                return 0;
            }
            if (err == SSL_ERROR_WANT_READ || err == SSL_ERROR_WANT_WRITE) {
                if (!pollFd(err == SSL_ERROR_WANT_READ ? Wait::Read : Wait::Write, remainingMs(deadline)))
                    throw EFtpError(EFtpError::Timeout, QStringLiteral("Read timed out"));
                continue;
            }
            if (err == SSL_ERROR_SYSCALL && ERR_peek_error() == 0 && errno == 0) {
                // TCP end without close_notify: many servers end listings so.
                m_eof = true;
                return 0;
            }
            failSsl("TLS read failed", r);
        } else {
            const ssize_t r = ::recv(m_fd, data, size_t(maxLen), 0);
            if (r > 0)
                return r;
            if (r == 0) {
                m_eof = true;
                return 0;
            }
            if (errno == EINTR)
                continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                if (!pollFd(Wait::Read, remainingMs(deadline)))
                    throw EFtpError(EFtpError::Timeout, QStringLiteral("Read timed out"));
                continue;
            }
            // A reset by the peer is reported as Closed, so callers can tell a lost connection
            // from other socket errors.
            throw EFtpError(errno == ECONNRESET ? EFtpError::Closed : EFtpError::Socket, sysError(errno));
        }
    }
}

// Returns one line without its LF and a CR before it, and keeps the rest: from "220 Hi\r\n331" it
// returns "220 Hi" and leaves "331" in the buffer. The deadline covers the whole line, however
// many reads it takes.
QByteArray TFtpSocket::readLine(int timeoutMs, int maxLength)
{
    const QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        const int lf = m_buffer.indexOf('\n');
        if (lf >= 0) {
            QByteArray line = m_buffer.left(lf);
            m_buffer.remove(0, lf + 1);
            if (line.endsWith('\r'))
                line.chop(1);
            return line;
        }
        // Tested only while no line break is buffered. It bounds the memory a server can fill and
        // is not an exact limit, since the last chunk may complete a longer line.
        if (m_buffer.size() > maxLength)
            throw EFtpError(EFtpError::Protocol, QStringLiteral("Line too long"));
        char chunk[4096];
        qint64 n;
        {
            QByteArray keep;
            keep.swap(m_buffer); // read() would hand back the buffer first
            n = read(chunk, sizeof chunk, remainingMs(deadline));
            keep.swap(m_buffer);
        }
        // An unfinished line at the end of the stream is not returned.
        if (n == 0)
            throw EFtpError(EFtpError::Closed, QStringLiteral("Connection closed by server"));
        m_buffer.append(chunk, int(n));
    }
}

// Returns once OpenSSL or the kernel has taken all the bytes, which does not mean that the peer
// has received them. When it throws, part of the data may already be out.
void TFtpSocket::writeAll(const char *data, qint64 len, int timeoutMs)
{
    if (m_fd < 0)
        throw EFtpError(EFtpError::Closed, QStringLiteral("Not connected"));
    const QDeadlineTimer deadline(timeoutMs);
    qint64 done = 0;
    while (done < len) {
        if (m_ssl) {
            ERR_clear_error();
            // Pieces of at most 1048576 bytes keep the length within an int. 3000000 bytes go out
            // as 1048576, 1048576 and 902848 when each call takes its full piece.
            const int r = SSL_write(m_ssl, data + done, int(qMin<qint64>(len - done, 1 << 20)));
            if (r > 0) {
                done += r;
                continue;
            }
            const int err = SSL_get_error(m_ssl, r);
            if (err == SSL_ERROR_WANT_READ || err == SSL_ERROR_WANT_WRITE) {
                if (!pollFd(err == SSL_ERROR_WANT_READ ? Wait::Read : Wait::Write, remainingMs(deadline)))
                    throw EFtpError(EFtpError::Timeout, QStringLiteral("Write timed out"));
                // OpenSSL wants an interrupted write repeated with the same data and length. As
                // done has not moved, the next round passes exactly those.
                continue;
            }
            failSsl("TLS write failed", r);
        } else {
            // With MSG_NOSIGNAL a vanished peer shows up as EPIPE, reported as Closed below,
            // instead of a signal.
            const ssize_t r = ::send(m_fd, data + done, size_t(len - done), MSG_NOSIGNAL);
            if (r >= 0) {
                done += r;
                continue;
            }
            if (errno == EINTR)
                continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                if (!pollFd(Wait::Write, remainingMs(deadline)))
                    throw EFtpError(EFtpError::Timeout, QStringLiteral("Write timed out"));
                continue;
            }
            throw EFtpError(errno == EPIPE || errno == ECONNRESET ? EFtpError::Closed : EFtpError::Socket, sysError(errno));
        }
    }
}

// Tells the peer that no more data will come, while the receiving side stays open. The
// close_notify has to go out before SHUT_WR, after which nothing can be sent. Time-outs and TLS
// errors only end the wait; they are not thrown.
void TFtpSocket::finishSending(int timeoutMs)
{
    if (m_fd < 0)
        return;
    if (m_ssl) {
        const QDeadlineTimer deadline(timeoutMs);
        for (;;) {
            ERR_clear_error();
            const int r = SSL_shutdown(m_ssl);
            // 1 means both sides have sent their close_notify, so there is nothing to wait for.
            if (r == 1)
                break;
            if (r == 0) {
                // close_notify is out. Wait briefly for the peer's, which also
                // takes in the session tickets the server sent meanwhile.
                const QDeadlineTimer brief(qMin(timeoutMs, 1000));
                for (;;) {
                    ERR_clear_error();
                    const int r2 = SSL_shutdown(m_ssl);
                    if (r2 == 1)
                        break;
                    const int e2 = SSL_get_error(m_ssl, r2);
                    if ((e2 == SSL_ERROR_WANT_READ || e2 == SSL_ERROR_WANT_WRITE)
                        && pollFd(e2 == SSL_ERROR_WANT_READ ? Wait::Read : Wait::Write, remainingMs(brief)))
                        continue;
                    // Our own close_notify has gone out, so a peer that does not answer is no
                    // reason to fail.
                    break;
                }
                break;
            }
            // Our close_notify is still unsent: wait for the socket and try again until the
            // deadline.
            const int err = SSL_get_error(m_ssl, r);
            if ((err == SSL_ERROR_WANT_READ || err == SSL_ERROR_WANT_WRITE)
                && pollFd(err == SSL_ERROR_WANT_READ ? Wait::Read : Wait::Write, remainingMs(deadline)))
                continue;
            break;
        }
    }
    ::shutdown(m_fd, SHUT_WR);
}

// Can be called repeatedly and makes the object ready for a new connection. SSL_free() leaves the
// descriptor open, because SSL_set_fd() does not hand over its ownership, so it is closed
// separately. No close_notify is sent here; that is finishSending()'s part.
void TFtpSocket::close()
{
    if (m_ssl) {
        SSL_free(m_ssl);
        m_ssl = nullptr;
    }
    if (m_fd >= 0) {
        // Closing and forgetting the number are one step for shutdownNow(), which might otherwise
        // shut down an unrelated descriptor that was given the same number.
        std::lock_guard<std::mutex> lock(m_closing);
        ::close(m_fd);
        m_fd = -1;
    }
    // Leftover bytes or an old end mark would otherwise show up in the next connection.
    m_buffer.clear();
    m_eof = false;
}

// Meant for a second thread: it wakes one that is waiting in poll() but leaves the descriptor
// open. The thread using the socket then sees an end or an error and remains the one to call
// close().
void TFtpSocket::shutdownNow()
{
    std::lock_guard<std::mutex> lock(m_closing);
    if (m_fd >= 0)
        ::shutdown(m_fd, SHUT_RDWR);
}

TFtpListener::~TFtpListener() { close(); }

// Binds to the given local address with the port left at 0, so that the system picks a free one. A
// listener still open from before is closed first.
void TFtpListener::listen(const QHostAddress &local)
{
    close();
    sockaddr_storage ss{};
    socklen_t len;
    if (local.protocol() == QAbstractSocket::IPv6Protocol) {
        auto *s6 = reinterpret_cast<sockaddr_in6 *>(&ss);
        s6->sin6_family = AF_INET6;
        const Q_IPV6ADDR a = local.toIPv6Address();
        memcpy(&s6->sin6_addr, &a, 16);
        len = sizeof(sockaddr_in6);
    } else {
        auto *s4 = reinterpret_cast<sockaddr_in *>(&ss);
        s4->sin_family = AF_INET;
        s4->sin_addr.s_addr = htonl(local.toIPv4Address());
        len = sizeof(sockaddr_in);
    }
    m_fd = ::socket(ss.ss_family, SOCK_STREAM, 0);
    if (m_fd < 0)
        throw EFtpError(EFtpError::Socket, sysError(errno));
    setNonBlocking(m_fd);
    if (::bind(m_fd, reinterpret_cast<sockaddr *>(&ss), len) != 0 || ::listen(m_fd, 1) != 0) {
        const int err = errno;
        close();
        throw EFtpError(EFtpError::Socket, sysError(err));
    }
    // Only now is the chosen port known. It is read back together with the address, so the server
    // can be told where to connect.
    sockaddr_storage bound{};
    socklen_t bl = sizeof bound;
    getsockname(m_fd, reinterpret_cast<sockaddr *>(&bound), &bl);
    m_address = addressOf(bound);
    m_port = bound.ss_family == AF_INET6 ? ntohs(reinterpret_cast<sockaddr_in6 *>(&bound)->sin6_port)
                                         : ntohs(reinterpret_cast<sockaddr_in *>(&bound)->sin_port);
}

// Waits for a connection from allowedPeer and returns its descriptor, which the caller then owns.
// Connections from elsewhere are closed and, if rejectedLog is given, noted there; they do not
// restart the deadline. The listener itself stays open.
int TFtpListener::accept(const QHostAddress &allowedPeer, int timeoutMs, QString *rejectedLog)
{
    const QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        pollfd p{m_fd, POLLIN, 0};
        const int r = ::poll(&p, 1, remainingMs(deadline));
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            throw EFtpError(EFtpError::Timeout, QStringLiteral("Data connection not opened by the server in time"));
        sockaddr_storage ss{};
        socklen_t len = sizeof ss;
        const int fd = ::accept(m_fd, reinterpret_cast<sockaddr *>(&ss), &len);
        if (fd < 0)
            continue;
        const QHostAddress peer = addressOf(ss);
        if (peer.isEqual(allowedPeer, QHostAddress::TolerantConversion))
            return fd;
        if (rejectedLog)
            *rejectedLog += QStringLiteral("Data connection from %1 refused\n").arg(peer.toString());
        ::close(fd);
    }
}

// Can be repeated; the address and port of the last listen() keep their values.
void TFtpListener::close()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}
