/*
 * One background thread moves bytes between clients and a server on the loopback interface and
 * breaks the traffic when an armed fault comes due. Each round of run() polls the sockets, accepts
 * connections, fills and empties the buffers of the pipes, and applies a fault last. The
 * connection lists and fault settings sit in State under m_mutex, shared with arm(),
 * armOnCommand() and reset(); the poll itself waits without the lock. A passive reply on a control
 * connection adds a data listener, whose first connection becomes a pipe of its own.
 */
#include "cutproxy.h"

#include <QByteArray>
#include <QRegularExpression>

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

// Binding with port 0 lets the system pick a free port, which getsockname then reads back. The
// port is written only on success; on failure the result is -1 and no descriptor stays open.
int listenLocal(quint16 *port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 || ::listen(fd, 16) != 0
        || ::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len) != 0) {
        ::close(fd);
        return -1;
    }
    *port = ntohs(a.sin_port);
    return fd;
}

// The connect is made while the socket still blocks, so the result is final on return; only then
// is the socket made non-blocking for the poll loop. The caller owns the descriptor.
int connectLocal(quint16 port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    if (::connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
        ::close(fd);
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    return fd;
}

void closeReset(int fd)
{
    // Lingering switched on with a time of zero makes close() abort the TCP connection with a
    // reset and discard unsent data.
    const linger l{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
    ::close(fd);
}

// One client connection and its partner to the server. Each direction has its own buffer and end
// mark, so one side can finish sending while the other still has data under way.
struct Pipe {
    int client = -1, server = -1;
    bool control = false;
    QByteArray toServer, toClient; // waiting to be written
    QByteArray replyLine;          // control: server text not yet a whole line
    bool clientEof = false, serverEof = false;
};

// Waits for the client's data connection after a passive reply; upstream is the port the server
// itself announced in that reply.
struct DataListener {
    int fd = -1;
    quint16 upstream = 0;
};

} // namespace

struct CutProxy::State {
    int listenFd = -1;
    quint16 upstream = 0;
    std::vector<Pipe> pipes;
    std::vector<DataListener> listeners;
    qint64 budget = -1; // bytes until the fault; -1: none armed
    Cut cut = Cut::None;
    std::function<void()> callback;
    QByteArray command;   // armOnCommand: the command word, upper case
    int commandsLeft = 0; // its occurrences until the fault
    bool dead = false;    // after Close/Reset: refuse everything
    bool stalled = false; // after Stall: forward nothing

    // Every connection and data listener gone; with reset the peers get a
    // connection reset instead of an orderly end.
    void closeAll(bool reset)
    {
        // This closes descriptors that run() may be using, so it must be called with m_mutex held.
        // The main listening socket is left open, which lets clients still connect afterwards.
        for (Pipe &p : pipes) {
            if (reset) {
                closeReset(p.client);
                closeReset(p.server);
            } else {
                ::close(p.client);
                ::close(p.server);
            }
        }
        pipes.clear();
        for (DataListener &l : listeners)
            ::close(l.fd);
        listeners.clear();
    }
};

CutProxy::CutProxy(quint16 upstreamPort, bool raw) : m_state(std::make_unique<State>()), m_raw(raw)
{
    m_state->upstream = upstreamPort;
    // Everything the thread reads is set before it starts, so no lock is needed here. Without a
    // listening socket no thread is started and listening() stays false.
    m_state->listenFd = listenLocal(&m_port);
    if (m_state->listenFd < 0)
        m_port = 0;
    else
        m_thread = std::thread([this] { run(); });
}

CutProxy::~CutProxy()
{
    // The thread sees the flag after its current round, where the poll waits at most 50 ms. Once
    // it is joined nobody else uses the state, so the descriptors can be closed without the lock.
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    for (Pipe &p : m_state->pipes) {
        ::close(p.client);
        ::close(p.server);
    }
    for (DataListener &l : m_state->listeners)
        ::close(l.fd);
    if (m_state->listenFd >= 0)
        ::close(m_state->listenFd);
}

void CutProxy::arm(qint64 bytes, Cut cut, std::function<void()> callback)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Zero or a negative count makes the fault come at the next readable data, before any of it is
    // read. The count starts afresh because m_passed is cleared below. A proxy already dead or
    // stalled stays so until reset().
    m_state->budget = cut == Cut::None ? -1 : qMax<qint64>(0, bytes);
    m_state->cut = cut;
    m_state->callback = std::move(callback);
    m_passed = 0;
    m_triggered = false;
    m_lateConnections = 0;
}

void CutProxy::armOnCommand(const QByteArray &command, int occurrence, Cut cut)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_state->budget = -1;
    m_state->cut = cut;
    m_state->callback = nullptr;
    // Incoming text is upper-cased before the comparison, so the case of the command does not
    // matter. An occurrence below 1 counts as the first.
    m_state->command = command.toUpper();
    m_state->commandsLeft = qMax(1, occurrence);
    m_passed = 0;
    m_triggered = false;
    m_lateConnections = 0;
}

void CutProxy::reset(quint16 upstreamPort)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The listening socket and its port are kept, so a client can reconnect to the same address
    // while upstreamPort names another server.
    State &s = *m_state;
    s.closeAll(false);
    s.upstream = upstreamPort;
    s.budget = -1;
    s.cut = Cut::None;
    s.callback = nullptr;
    s.command.clear();
    s.commandsLeft = 0;
    s.dead = s.stalled = false;
    m_passed = 0;
    m_triggered = false;
    m_lateConnections = 0;
}

void CutProxy::run()
{
    // Rewrites a passive reply to a port of a new listener of our own.
    const auto rewrite = [](State &s, QByteArray line) -> QByteArray {
        // Only the port is taken from the reply, as the connection always goes to loopback. With
        // (127,0,0,1,195,80) it is 195 * 256 + 80 = 50000.
        static const QRegularExpression pasv(QStringLiteral("^227 .*\\((\\d+),(\\d+),(\\d+),(\\d+),(\\d+),(\\d+)\\)"));
        static const QRegularExpression epsv(QStringLiteral("^229 .*\\(\\|\\|\\|(\\d+)\\|\\)"));
        const QString text = QString::fromLatin1(line);
        quint16 upstream = 0;
        bool extended = false;
        if (const auto m = pasv.match(text); m.hasMatch())
            upstream = quint16(m.captured(5).toInt() * 256 + m.captured(6).toInt());
        else if (const auto e = epsv.match(text); e.hasMatch()) {
            upstream = quint16(e.captured(1).toInt());
            extended = true;
        }
        // Any other reply passes through unchanged, and so does a passive one when no listener can
        // be opened; the client then connects to the server directly.
        if (upstream == 0)
            return line;
        DataListener l;
        quint16 port = 0;
        l.fd = listenLocal(&port);
        if (l.fd < 0)
            return line;
        l.upstream = upstream;
        s.listeners.push_back(l);
        return extended ? QByteArray("229 Entering Extended Passive Mode (|||") + QByteArray::number(port) + "|)\r\n"
                        : QByteArray("227 Entering Passive Mode (127,0,0,1,") + QByteArray::number(port / 256) + ','
                              + QByteArray::number(port % 256) + ").\r\n";
    };

    while (!m_stop) {
        std::vector<pollfd> fds;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            State &s = *m_state;
            // The order here is relied on below: the main listener, the data listeners, then
            // client and server of each pipe. The index k walks through the results in that same
            // order.
            fds.push_back({s.listenFd, POLLIN, 0});
            for (const DataListener &l : s.listeners)
                fds.push_back({l.fd, POLLIN, 0});
            for (const Pipe &p : s.pipes) {
                short c = 0, v = 0;
                if (!s.stalled) {
                    // A side is read only while the buffer it fills is empty, so a slow receiver
                    // holds back the sender and a buffer cannot grow without limit.
                    if (p.toServer.isEmpty() && !p.clientEof)
                        c |= POLLIN;
                    if (p.toClient.isEmpty() && !p.serverEof)
                        v |= POLLIN;
                    if (!p.toClient.isEmpty())
                        c |= POLLOUT;
                    if (!p.toServer.isEmpty())
                        v |= POLLOUT;
                }
                fds.push_back({p.client, c, 0});
                fds.push_back({p.server, v, 0});
            }
        }
        ::poll(fds.data(), fds.size(), 50);

        // Only this thread adds entries, and reset() can only empty the lists. Comparing the sizes
        // is therefore enough to notice a reset during the wait, after which the poll results
        // belong to closed descriptors.
        std::lock_guard<std::mutex> lock(m_mutex);
        State &s = *m_state;
        // The lists may have been reset while we waited.
        if (fds.size() != 1 + s.listeners.size() + 2 * s.pipes.size())
            continue;
        // An accepted connection is joined to a new one to the server, or
        // closed when the server is gone.
        const auto join = [&s](int c, quint16 upstream, bool control) {
            const int up = s.dead ? -1 : connectLocal(upstream);
            if (up < 0) {
                ::close(c);
                return;
            }
            Pipe p;
            p.client = c;
            p.server = up;
            p.control = control;
            s.pipes.push_back(p);
        };
        size_t k = 0;
        if (fds[k++].revents & POLLIN) {
            const int c = ::accept4(s.listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
            // Counted before join(), so connections that a dead proxy turns away are included.
            // Data connections arrive at other listeners and do not count.
            if (c >= 0 && m_triggered)
                ++m_lateConnections;
            if (c >= 0)
                join(c, s.upstream, !m_raw);
        }
        std::vector<size_t> doneListeners;
        for (size_t i = 0; i < s.listeners.size(); ++i) {
            if (!(fds[k++].revents & POLLIN))
                continue;
            const int c = ::accept4(s.listeners[i].fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (c < 0)
                continue;
            // A data listener serves one connection. It is marked as done even if the server could
            // not be reached, and is erased only after the pipes, since k and the indexes refer to
            // the list as polled.
            join(c, s.listeners[i].upstream, false);
            doneListeners.push_back(i);
        }
        // Pipes joined in this round have no poll result yet and wait for the next one. The number
        // must be fixed before the loop, because a rewritten reply may add a listener and upset
        // the calculation.
        const size_t pipeCount = (fds.size() - 1 - s.listeners.size()) / 2;
        bool fault = false;
        for (size_t i = 0; i < pipeCount && !fault; ++i) {
            Pipe &p = s.pipes[i];
            // Both results are fetched before the stall check, so k stays in step with the pipes.
            const short rc = fds[k++].revents, rs = fds[k++].revents;
            if (s.stalled)
                continue;
            // Reads count against the budget; the part beyond it is dropped.
            const auto take = [&](int from, QByteArray &into, bool &eof) {
                char buf[65536];
                qint64 want = sizeof buf;
                // With a budget of 100 and 80 bytes passed, at most 20 are read; reaching 100 then
                // raises the fault. What was read is still offered to the receiver once before the
                // cut.
                if (s.budget >= 0)
                    want = qMin<qint64>(want, s.budget - m_passed);
                if (want <= 0) {
                    fault = true;
                    return;
                }
                const ssize_t n = ::read(from, buf, size_t(want));
                // EAGAIN and EINTR only mean that nothing was read this time; any other error ends
                // the stream just like an orderly end.
                if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR))
                    eof = true;
                else if (n > 0) {
                    into.append(buf, n);
                    m_passed += n;
                    if (s.budget >= 0 && m_passed >= s.budget)
                        fault = true;
                }
            };
            // poll reports POLLHUP and POLLERR even when no event was asked for; the read then
            // finds the end or the error.
            if (rc & (POLLIN | POLLHUP | POLLERR)) {
                take(p.client, p.toServer, p.clientEof);
                // The armed command: the fault comes instead of it.
                if (p.control && !s.command.isEmpty() && !m_triggered) {
                    const QByteArray upper = p.toServer.toUpper();
                    // Only line starts are compared. For the second CDUP, a read of
                    // "CDUP\r\nCDUP\r\n" counts down from 2 to 1 at offset 0 and to 0 at offset 6,
                    // and the whole buffer is then discarded.
                    for (qsizetype at = 0; at >= 0 && at < upper.size();) {
                        if (upper.mid(at).startsWith(s.command) && --s.commandsLeft == 0) {
                            p.toServer.clear();
                            fault = true;
                            break;
                        }
                        at = upper.indexOf('\n', at);
                        if (at >= 0)
                            ++at;
                    }
                }
            }
            if (!fault && (rs & (POLLIN | POLLHUP | POLLERR))) {
                QByteArray got;
                take(p.server, got, p.serverEof);
                if (p.control) {
                    // A reply may arrive split over several reads, so text is held until its
                    // newline; otherwise the patterns could miss a passive reply.
                    p.replyLine += got;
                    qsizetype nl;
                    while ((nl = p.replyLine.indexOf('\n')) >= 0) {
                        p.toClient += rewrite(s, p.replyLine.left(nl + 1));
                        p.replyLine.remove(0, nl + 1);
                    }
                    if (p.serverEof) {
                        // No newline can follow any more, so the unfinished rest goes out as it
                        // is.
                        p.toClient += p.replyLine;
                        p.replyLine.clear();
                    }
                } else
                    p.toClient += got;
            }
            const auto give = [](int to, QByteArray &from) {
                if (from.isEmpty())
                    return;
                // The socket does not block, so part of the data or none may be accepted; the rest
                // stays for a later round. MSG_NOSIGNAL prevents a SIGPIPE when the peer has gone.
                const ssize_t n = ::send(to, from.constData(), size_t(from.size()), MSG_NOSIGNAL);
                if (n > 0)
                    from.remove(0, n);
            };
            give(p.client, p.toClient);
            give(p.server, p.toServer);
        }
        // Going from the back keeps the remaining indexes valid, and listeners added in this round
        // sit behind all of them.
        for (auto it = doneListeners.rbegin(); it != doneListeners.rend(); ++it) {
            ::close(s.listeners[*it].fd);
            s.listeners.erase(s.listeners.begin() + qsizetype(*it));
        }
        // Pass on the end of a stream once everything before it went out.
        for (size_t i = 0; i < s.pipes.size();) {
            Pipe &p = s.pipes[i];
            if (s.stalled)
                break;
            // Only the writing half is shut, so an upload can end while the server's answer still
            // comes back.
            if (p.clientEof && p.toServer.isEmpty())
                ::shutdown(p.server, SHUT_WR);
            if (p.serverEof && p.toClient.isEmpty() && p.replyLine.isEmpty())
                ::shutdown(p.client, SHUT_WR);
            if (p.clientEof && p.serverEof && p.toServer.isEmpty() && p.toClient.isEmpty()) {
                ::close(p.client);
                ::close(p.server);
                s.pipes.erase(s.pipes.begin() + qsizetype(i));
            } else
                ++i;
        }
        // Applied after the loops because closeAll() empties the lists they walk through. Clearing
        // the budget lets traffic flow without limit after Callback or Drop.
        if (fault && !m_triggered) {
            m_triggered = true;
            s.budget = -1;
            switch (s.cut) {
            case Cut::None:
                break;
            case Cut::Close:
            case Cut::Reset:
                s.closeAll(s.cut == Cut::Reset);
                s.dead = true;
                break;
            case Cut::Stall:
                s.stalled = true;
                break;
            case Cut::Drop:
                s.closeAll(false);
                break;
            case Cut::Callback:
                // Runs on the proxy thread with m_mutex held, so the callback must not call arm(),
                // armOnCommand() or reset(), nor destroy the proxy, whose destructor joins this
                // thread.
                if (s.callback)
                    s.callback();
                break;
            }
        }
    }
}
