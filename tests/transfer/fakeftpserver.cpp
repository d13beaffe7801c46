/*
 * Plays an FTP server on the loopback interface, with its folders and files held in memory. The
 * constructor opens a listening socket and starts a thread, which accepts one control connection
 * at a time and runs its command loop until the client quits, the connection drops or the server
 * is stopped. A command is recorded first, then offered to the test's hook, and only then handled
 * by the built-in branches, with transfers going over a separate data connection. The tree and the
 * recorded commands are shared with the test's thread under one mutex. That mutex is not
 * recursive, so code that holds it must not call the public accessors, which lock it themselves.
 */
#include "fakeftpserver.h"

#include <QDir>
#include <QRegularExpression>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Loops because send() may take only part of the buffer. MSG_NOSIGNAL turns a connection closed by
// the client into an error return; without it SIGPIPE would end the whole test program.
bool sendAll(int fd, const QByteArray &b)
{
    qint64 done = 0;
    while (done < b.size()) {
        const ssize_t n = ::send(fd, b.constData() + done, size_t(b.size() - done), MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

// Hands out one line per call and leaves the rest in the buffer, so two commands that arrive in
// one packet are still answered one after the other. Returns false when the server is stopping,
// the client has closed or the read fails; an unfinished last line is then dropped.
bool readLine(int fd, QByteArray &buffer, QByteArray &line, std::atomic<bool> &stop)
{
    for (;;) {
        const int lf = buffer.indexOf('\n');
        if (lf >= 0) {
            line = buffer.left(lf);
            buffer.remove(0, lf + 1);
            if (line.endsWith('\r'))
                line.chop(1);
            return true;
        }
        // The short timeout is what lets an idle connection notice the stop flag: the wait ends
        // after at most 100 ms and the flag is tested before anything else.
        pollfd p{fd, POLLIN, 0};
        const int r = ::poll(&p, 1, 100);
        if (stop)
            return false;
        if (r <= 0)
            continue;
        char chunk[4096];
        const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n <= 0)
            return false;
        buffer.append(chunk, int(n));
    }
}

// The port in the address stays 0, so the kernel picks a free one; getsockname() then reads back
// which it was. Used for the control port and for each passive data port.
int listenLocal(quint16 *port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    const int one = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
    ::listen(fd, 8);
    socklen_t l = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr *>(&a), &l);
    *port = ntohs(a.sin_port);
    return fd;
}

// Gives -1 for a timeout as well as for an error, so callers need only one test.
int acceptWithin(int lfd, int ms)
{
    pollfd p{lfd, POLLIN, 0};
    if (::poll(&p, 1, ms) <= 0)
        return -1;
    return ::accept(lfd, nullptr, nullptr);
}

// Takes the address and port in host byte order, the form in which the PORT branch assembles them,
// and converts them here.
int connectTo(quint32 ip, quint16 port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(ip);
    a.sin_port = htons(port);
    if (::connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

// The thread must start last, since run() uses the listening socket at once. The public settings,
// apart from the two atomic cut counters, are read on that thread without the mutex, so a test
// should set them before its client connects.
FakeFtpServer::FakeFtpServer()
{
    m_dirs << QStringLiteral("/");
    features << QStringLiteral("MLST type*;size*;modify*;") << QStringLiteral("MDTM") << QStringLiteral("SIZE")
             << QStringLiteral("UTF8");
    m_listenFd = listenLocal(&m_port);
    m_thread = std::thread([this] { run(); });
}

// The order matters: the thread polls the listening socket until it sees the flag, so the socket
// may be closed only after the join. The wait is short because the idle loops look at the flag
// about every 100 ms.
FakeFtpServer::~FakeFtpServer()
{
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    ::close(m_listenFd);
}

// Adds the missing parents too: "/a/b" adds "/a/b" and then "/a", and stops at "/", which the
// constructor put there. The walk ends at the root, so the path has to be absolute.
void FakeFtpServer::addDir(const QString &path)
{
    std::lock_guard<std::mutex> g(m_mutex);
    QString p = QDir::cleanPath(path);
    while (p != QLatin1String("/") && !p.isEmpty()) {
        if (!m_dirs.contains(p))
            m_dirs << p;
        p = QDir::cleanPath(p + QStringLiteral("/.."));
    }
}

// The key is cleaned in the same way as in abs(), so client paths find it. An existing file is
// replaced. The parent folder is not added: CWD into it needs addDir() as well.
void FakeFtpServer::addFile(const QString &path, const QByteArray &data, const QDateTime &mtimeUtc)
{
    std::lock_guard<std::mutex> g(m_mutex);
    m_files[QDir::cleanPath(path)] = File{data, mtimeUtc};
}

bool FakeFtpServer::hasDir(const QString &path) const
{
    std::lock_guard<std::mutex> g(m_mutex);
    return m_dirs.contains(QDir::cleanPath(path));
}

bool FakeFtpServer::hasFile(const QString &path) const
{
    std::lock_guard<std::mutex> g(m_mutex);
    return m_files.contains(QDir::cleanPath(path));
}

// Returns a copy, which stays valid after the lock is gone. An unknown path gives an empty File
// with an invalid time, so ask hasFile() first where that matters.
FakeFtpServer::File FakeFtpServer::file(const QString &path) const
{
    std::lock_guard<std::mutex> g(m_mutex);
    return m_files.value(QDir::cleanPath(path));
}

QStringList FakeFtpServer::commands() const
{
    std::lock_guard<std::mutex> g(m_mutex);
    return m_commands;
}

QList<QByteArray> FakeFtpServer::rawCommands() const
{
    std::lock_guard<std::mutex> g(m_mutex);
    return m_rawCommands;
}

void FakeFtpServer::clearCommands()
{
    std::lock_guard<std::mutex> g(m_mutex);
    m_commands.clear();
    m_rawCommands.clear();
}

// Resolves a client's name against its current folder: "../b" in "/a" becomes "/b", while a name
// starting with a slash ignores the folder. It takes no lock, so it may be called with the mutex
// held.
QString FakeFtpServer::abs(const QString &cwd, const QString &name) const
{
    if (name.startsWith(QLatin1Char('/')))
        return QDir::cleanPath(name);
    return QDir::cleanPath(cwd + QLatin1Char('/') + name);
}

// serve() runs right here, so a second client waits in the listen queue until the first is done.
// Connections are numbered from 1, and the hook gets that number to tell a reconnect from the
// first attempt.
void FakeFtpServer::run()
{
    while (!m_stop) {
        const int fd = acceptWithin(m_listenFd, 100);
        if (fd < 0)
            continue;
        const int n = ++m_connections;
        serve(fd, n);
        ::close(fd);
    }
}

// Holds the state of one session: folder, login, rename source and data connection settings all
// start afresh with each connection, while the tree outlives it.
void FakeFtpServer::serve(int fd, int connection)
{
    QByteArray buffer, raw;
    auto reply = [fd](const QString &text) { return sendAll(fd, text.toUtf8() + "\r\n"); };
    if (!reply(greeting))
        return;
    QString cwd = root;
    bool loggedIn = false;
    // A passive listener serves a single transfer and is closed once openData() has waited on it.
    // The address from PORT stays in force until PASV or EPSV resets its port to 0.
    int dataListen = -1;
    quint32 portIp = 0;
    quint16 portPort = 0;
    QString renameFrom;

    auto openData = [&]() -> int {
        if (dataListen >= 0) {
            // A client that never connects costs five seconds and yields -1, which the transfer
            // branches answer with 425.
            const int d = acceptWithin(dataListen, 5000);
            ::close(dataListen);
            dataListen = -1;
            return d;
        }
        if (portPort)
            return connectTo(portIp, portPort);
        return -1;
    };

    while (readLine(fd, buffer, raw, m_stop)) {
        const QString line = QString::fromUtf8(raw);
        {
            // Recorded before the hook and the login check, so refused and dropped commands appear
            // in commands() too. The inner block frees the mutex before the branches below lock it
            // again.
            std::lock_guard<std::mutex> g(m_mutex);
            m_commands << line;
            m_rawCommands << raw;
        }
        // Only the first blank separates: "CWD my dir" gives the command CWD and the argument "my
        // dir".
        const int sp = line.indexOf(QLatin1Char(' '));
        const QString cmd = (sp < 0 ? line : line.left(sp)).toUpper();
        const QString arg = sp < 0 ? QString() : line.mid(sp + 1);
        // Called without the mutex, so a hook may use hasFile(), addFile() and the like. A drop
        // wins over a reply, and an Action left at its defaults lets the built-in handling go on.
        if (hook) {
            const Action a = hook(cmd, arg, connection);
            if (a.drop)
                break;
            if (a.handled) {
                if (!reply(a.reply))
                    break;
                continue;
            }
        }
        if (cmd == QLatin1String("USER")) {
            reply(arg == m_user ? QStringLiteral("331 Password required") : QStringLiteral("530 Unknown user"));
        } else if (cmd == QLatin1String("PASS")) {
            // A wrong password also ends a login that succeeded earlier on this connection.
            loggedIn = arg == m_pass;
            reply(loggedIn ? QStringLiteral("230 Logged in") : QStringLiteral("530 Login incorrect"));
        } else if (cmd == QLatin1String("FEAT")) {
            // FEAT stands above the login check, so it is answered before login too. Each feature
            // line starts with a blank, as the multi-line reply form needs.
            if (features.isEmpty()) {
                reply(QStringLiteral("500 FEAT not understood"));
            } else {
                QString r = QStringLiteral("211-Features:\r\n");
                for (const QString &f : features)
                    r += QLatin1Char(' ') + f + QStringLiteral("\r\n");
                r += QStringLiteral("211 End");
                reply(r);
            }
        } else if (!loggedIn && cmd != QLatin1String("QUIT") && cmd != QLatin1String("HOST")) {
            // USER, PASS and FEAT were dealt with above and QUIT and HOST are let through. HOST
            // has no branch of its own, so without a hook it ends in the 502 at the bottom.
            reply(QStringLiteral("530 Please login with USER and PASS"));
        } else if (cmd == QLatin1String("TYPE") || cmd == QLatin1String("NOOP") || cmd == QLatin1String("OPTS")) {
            reply(QStringLiteral("200 OK"));
        } else if (cmd == QLatin1String("PWD")) {
            QString q = cwd;
            // A quote inside a quoted path is doubled: the folder /a"b is sent as "/a""b".
            q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
            reply(QStringLiteral("257 \"%1\" is the current directory").arg(q));
        } else if (cmd == QLatin1String("CWD")) {
            const QString p = abs(cwd, arg);
            if (hasDir(p)) {
                cwd = p;
                reply(QStringLiteral("250 Directory changed to %1").arg(p));
            } else {
                reply(QStringLiteral("550 %1: No such file or directory").arg(arg));
            }
        } else if (cmd == QLatin1String("CDUP")) {
            cwd = QDir::cleanPath(cwd + QStringLiteral("/.."));
            reply(QStringLiteral("250 OK"));
        } else if (cmd == QLatin1String("MKD")) {
            const QString p = abs(cwd, arg);
            // The target must be new and its parent must exist, so MKD makes one level at a time,
            // although addDir() itself could make several. No lock is taken here because both
            // helpers take it.
            if (hasDir(p) || !hasDir(QDir::cleanPath(p + QStringLiteral("/.."))))
                reply(QStringLiteral("550 Cannot create %1").arg(arg));
            else {
                addDir(p);
                QString q = p;
                q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
                reply(QStringLiteral("257 \"%1\" created").arg(q));
            }
        } else if (cmd == QLatin1String("RMD")) {
            const QString p = abs(cwd, arg);
            std::lock_guard<std::mutex> g(m_mutex);
            if (m_dirs.removeAll(p) > 0)
                reply(QStringLiteral("250 Removed"));
            else
                reply(QStringLiteral("550 No such directory"));
        } else if (cmd == QLatin1String("DELE")) {
            const QString p = abs(cwd, arg);
            std::lock_guard<std::mutex> g(m_mutex);
            reply(m_files.remove(p) > 0 ? QStringLiteral("250 Deleted") : QStringLiteral("550 No such file"));
        } else if (cmd == QLatin1String("RNFR")) {
            renameFrom = abs(cwd, arg);
            // The source is kept for the RNTO that follows. Only files are looked up, so a folder
            // gets 550.
            reply(hasFile(renameFrom) ? QStringLiteral("350 Ready") : QStringLiteral("550 No such file"));
        } else if (cmd == QLatin1String("RNTO")) {
            std::lock_guard<std::mutex> g(m_mutex);
            const File f = m_files.take(renameFrom);
            m_files[abs(cwd, arg)] = f;
            reply(QStringLiteral("250 Renamed"));
        } else if (cmd == QLatin1String("MDTM") || cmd == QLatin1String("MFMT")) {
            // Tells setting from asking: "20240102030405 a.txt" sets the time of a.txt, while an
            // argument without the 14 digits and a blank is taken as a file name to query.
            static const QRegularExpression setForm(QStringLiteral("^(\\d{14}) (.+)$"));
            const QRegularExpressionMatch m = setForm.match(arg);
            if (m.hasMatch()) {
                const QString p = abs(cwd, m.captured(2));
                std::lock_guard<std::mutex> g(m_mutex);
                if (!m_files.contains(p)) {
                    reply(QStringLiteral("550 No such file"));
                    continue;
                }
                m_files[p].mtime = QDateTime::fromString(m.captured(1), QStringLiteral("yyyyMMddHHmmss"));
                // setTimeSpec() relabels the time without shifting it, so the digits the client
                // sent are the same ones a later MDTM or MLSD returns, whatever the local time
                // zone.
                m_files[p].mtime.setTimeSpec(Qt::UTC);
                reply(QStringLiteral("213 Modify=%1; %2").arg(m.captured(1), m.captured(2)));
            } else if (cmd == QLatin1String("MDTM") && hasFile(abs(cwd, arg))) {
                reply(QStringLiteral("213 ") + file(abs(cwd, arg)).mtime.toString(QStringLiteral("yyyyMMddHHmmss")));
            } else {
                reply(QStringLiteral("550 No such file"));
            }
        } else if (cmd == QLatin1String("SIZE")) {
            const QString p = abs(cwd, arg);
            reply(hasFile(p) ? QStringLiteral("213 %1").arg(file(p).data.size()) : QStringLiteral("550 No such file"));
        } else if (cmd == QLatin1String("PASV") || cmd == QLatin1String("EPSV")) {
            quint16 dport = 0;
            // A listener from an earlier PASV that was never used is closed before its number is
            // overwritten; otherwise it would leak.
            if (dataListen >= 0)
                ::close(dataListen);
            dataListen = listenLocal(&dport);
            portPort = 0;
            // The PASV reply splits the port into two bytes: 50000 is sent as 195,80, since 195 *
            // 256 + 80 = 50000. EPSV sends it as one number and no address.
            if (cmd == QLatin1String("PASV"))
                // A wrong address on purpose: the client must use the control peer.
                reply(QStringLiteral("227 Entering Passive Mode (10,99,99,99,%1,%2)").arg(dport >> 8).arg(dport & 255));
            else
                reply(QStringLiteral("229 Entering Extended Passive Mode (|||%1|)").arg(dport));
        } else if (cmd == QLatin1String("PORT")) {
            const QStringList n = arg.split(QLatin1Char(','));
            if (n.size() != 6) {
                reply(QStringLiteral("501 Bad PORT"));
                continue;
            }
            // The first number goes into the highest byte, which gives the host order connectTo()
            // expects. The port is the reverse of the PASV split: 195,80 gives 50000.
            portIp = (n[0].toUInt() << 24) | (n[1].toUInt() << 16) | (n[2].toUInt() << 8) | n[3].toUInt();
            portPort = quint16(n[4].toUInt() * 256 + n[5].toUInt());
            reply(QStringLiteral("200 PORT OK"));
        } else if (cmd == QLatin1String("LIST") || cmd == QLatin1String("MLSD")) {
            // Refused before any data connection is opened, so the client can go on to LIST with
            // the passive port it already has.
            if (cmd == QLatin1String("MLSD") && !mlsd) {
                reply(QStringLiteral("500 MLSD not understood"));
                continue;
            }
            reply(QStringLiteral("150 Opening data connection"));
            // The 150 reply goes out first because openData() may block until the client has
            // connected.
            const int d = openData();
            QByteArray out;
            // Raw lines replace the listing altogether: neither the tree nor the current folder is
            // looked at.
            if (!rawListing.isEmpty()) {
                for (const QString &l : rawListing)
                    out += l.toUtf8() + "\r\n";
            } else {
                std::lock_guard<std::mutex> g(m_mutex);
                // The trailing slash keeps "/ab" out of the listing of "/a"; the root already ends
                // in one. Only direct children are listed: for "/a/b/c" the rest "b/c" still holds
                // a slash and is skipped. The test against cwd keeps the root from listing itself.
                const QString prefix = cwd == QLatin1String("/") ? cwd : cwd + QLatin1Char('/');
                for (const QString &dir : m_dirs)
                    if (dir.startsWith(prefix) && dir != cwd && !dir.mid(prefix.size()).contains(QLatin1Char('/'))) {
                        const QString name = dir.mid(prefix.size());
                        out += (cmd == QLatin1String("MLSD") ? QStringLiteral("type=dir;modify=20240101000000; ") + name
                                                             : QStringLiteral("drwxr-xr-x 2 u g 4096 Jan  1  2024 ") + name)
                                   .toUtf8() + "\r\n";
                    }
                for (auto it = m_files.cbegin(); it != m_files.cend(); ++it)
                    if (it.key().startsWith(prefix) && !it.key().mid(prefix.size()).contains(QLatin1Char('/'))) {
                        const QString name = it.key().mid(prefix.size());
                        // The C locale keeps the month names English on every machine, as in the
                        // fixed folder lines above.
                        const QString line = cmd == QLatin1String("MLSD")
                            ? QStringLiteral("type=file;size=%1;modify=%2; %3").arg(it->data.size())
                                  .arg(it->mtime.toString(QStringLiteral("yyyyMMddHHmmss")), name)
                            : QStringLiteral("-rw-r--r-- 1 u g %1 %2 %3").arg(it->data.size())
                                  .arg(QLocale::c().toString(it->mtime, QStringLiteral("MMM dd  yyyy")), name);
                        out += line.toUtf8() + "\r\n";
                    }
            }
            // Closing the data connection is what marks the end of the listing for the client, so
            // it comes before the 226.
            if (d >= 0) {
                sendAll(d, out);
                ::close(d);
            }
            reply(d >= 0 ? QStringLiteral("226 Transfer complete") : QStringLiteral("425 Cannot open data connection"));
        } else if (cmd == QLatin1String("RETR")) {
            const QString p = abs(cwd, arg);
            // An unknown file is refused before the 150, so a waiting passive listener is not used
            // up.
            if (!hasFile(p)) {
                reply(QStringLiteral("550 No such file"));
                continue;
            }
            reply(QStringLiteral("150 Opening data connection"));
            const int d = openData();
            if (d >= 0) {
                // Sends from a copy, so a slow client does not hold the mutex while the test wants
                // to look at the tree.
                sendAll(d, file(p).data);
                ::close(d);
            }
            reply(d >= 0 ? QStringLiteral("226 Transfer complete") : QStringLiteral("425 Cannot open data connection"));
        } else if (cmd == QLatin1String("STOR") || cmd == QLatin1String("APPE")) {
            reply(QStringLiteral("150 Ok to send data"));
            const int d = openData();
            if (d < 0) {
                reply(QStringLiteral("425 Cannot open data connection"));
                continue;
            }
            QByteArray data;
            char chunk[65536];
            ssize_t n;
            // Both counters must be set for a cut: with the defaults, a count of 0 and a limit of
            // -1, uploads run to their end. APPE is never cut, so a client can resume after a cut
            // STOR.
            const bool mayCut = cmd == QLatin1String("STOR") && cutStorCount.load() > 0 && cutStorAfter.load() >= 0;
            bool cut = false;
            while ((n = ::recv(d, chunk, sizeof chunk, 0)) > 0) {
                data.append(chunk, int(n));
                // Checked after each whole chunk, so the partial file may be longer than the
                // limit. An upload that ends below the limit is stored normally and does not use
                // up a cut.
                if (mayCut && data.size() >= cutStorAfter.load()) {
                    cut = true;
                    --cutStorCount;
                    break;
                }
            }
            ::close(d);
            const QString p = abs(cwd, arg);
            if (cut) {
                // The partial data is stored so that a reconnecting client can find its size and
                // resume. The break skips the 226, and run() then closes the control connection.
                std::lock_guard<std::mutex> g(m_mutex);
                File &f = m_files[p];
                f.data = data;
                f.mtime = QDateTime::currentDateTimeUtc();
                break; // the control connection goes too
            }
            {
                std::lock_guard<std::mutex> g(m_mutex);
                File &f = m_files[p];
                // The lookup above creates an empty entry for a new name, so APPE to a missing
                // file acts like STOR.
                if (cmd == QLatin1String("APPE"))
                    f.data += data;
                else
                    f.data = data;
                f.mtime = QDateTime::currentDateTimeUtc();
            }
            reply(QStringLiteral("226 Transfer complete"));
        } else if (cmd == QLatin1String("QUIT")) {
            reply(QStringLiteral("221 Goodbye"));
            break;
        } else {
            reply(QStringLiteral("502 Command not implemented"));
        }
    }
    // Closes a listener that was opened by PASV or EPSV but never used for a transfer.
    if (dataListen >= 0)
        ::close(dataListen);
}
