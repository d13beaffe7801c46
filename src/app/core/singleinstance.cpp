/*
 * Lets a later start of the program pass its files to the one already running, over a local socket
 * whose name is fixed at construction. Start takes a lock, tries HandOver as a client and, if
 * nobody acknowledges, becomes the server through Listen. From then on Accept reads each request,
 * answers with one byte and emits OpenRequested. Where no socket name or lock can be had, the
 * program simply runs alone.
 */
#include "app/core/singleinstance.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QIODevice>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>

#include <algorithm>

namespace {

// Leads every request, and ParseOpenRequest refuses any other value, so a changed layout needs a
// new text here.
const char kMagic[] = "markloom-open-1";
constexpr char kAck = '+';

QString display()
{
    // Wayland first: a program there can still have DISPLAY set for X
    // clients, and the window it raises is on the Wayland display.
    const QString wayland = qEnvironmentVariable("WAYLAND_DISPLAY");
    return wayland.isEmpty() ? qEnvironmentVariable("DISPLAY") : QStringLiteral("wayland:") + wayland;
}

} // namespace

QByteArray OpenRequestText(const QString &folder, const QStringList &files)
{
    QByteArray text;
    QDataStream out(&text, QIODevice::WriteOnly);
    // Pinned on both sides so that programs running with different Qt versions still read the same
    // layout.
    out.setVersion(QDataStream::Qt_6_0);
    out << QByteArray(kMagic) << folder << files;
    return text;
}

bool ParseOpenRequest(const QByteArray &text, QString *folder, QStringList *files)
{
    QDataStream in(text);
    in.setVersion(QDataStream::Qt_6_0);
    QByteArray magic;
    in >> magic >> *folder >> *files;
    // Trailing bytes are refused as well. The outputs may already be filled when this is false, so
    // use them only on true.
    return in.status() == QDataStream::Ok && magic == kMagic && in.atEnd();
}

TSingleInstance::TSingleInstance(const QString &settingsFile, QObject *parent)
    : QObject(parent), FSocket(SocketName(settingsFile))
{
}

TSingleInstance::~TSingleInstance()
{
    if (FServer)
        FServer->close(); // removes the socket file
}

QString TSingleInstance::SocketName(const QString &settingsFile)
{
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtime.isEmpty())
        return QString();
    const QByteArray key = (QFileInfo(settingsFile).absoluteFilePath() + QLatin1Char('\n') + display()).toUtf8();
    // Sixteen hex digits are 8 bytes of the hash; the name stays short because socket paths have a
    // small length limit.
    const QByteArray hash = QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(16);
    return runtime + QStringLiteral("/markloom-") + QString::fromLatin1(hash) + QStringLiteral(".socket");
}

bool TSingleInstance::Listening() const { return FServer && FServer->isListening(); }

TSingleInstance::TStart TSingleInstance::Start(const QString &folder, const QStringList &files, int timeoutMs)
{
    if (FSocket.isEmpty())
        return siAlone;
    // Held until Start returns, so looking for a server and becoming one is a single step.
    // Otherwise two simultaneous starts could both find nobody, and the second would remove the
    // first one's socket in Listen. The timeout applies separately to the lock, the connection and
    // the answer: 1000 ms can add up to about 3 seconds.
    QLockFile lock(FSocket + QStringLiteral(".lock"));
    // A lock of a program that died while deciding is taken over at once;
    // a live one decides within the answer time.
    lock.setStaleLockTime(0);
    if (!lock.tryLock(timeoutMs))
        return siAlone;
    if (HandOver(folder, files, timeoutMs))
        return siHandedOver;
    return Listen() ? siFirst : siAlone;
}

bool TSingleInstance::HandOver(const QString &folder, const QStringList &files, int timeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(FSocket);
    if (!socket.waitForConnected(timeoutMs))
        return false;
    const QByteArray request = OpenRequestText(folder, files);
    QByteArray framed;
    // The size goes ahead as 4 big-endian bytes: a request of 300 bytes starts with 00 00 01 2C.
    QDataStream(&framed, QIODevice::WriteOnly) << quint32(request.size());
    socket.write(framed + request);
    const QDeadlineTimer deadline(timeoutMs);
    while (socket.bytesAvailable() < 1) {
        if (socket.state() != QLocalSocket::ConnectedState || deadline.hasExpired())
            return false;
        // The wait also sends the bytes written above; an early return does no harm, as the loop
        // checks again.
        socket.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime())));
    }
    return socket.read(1) == QByteArray(1, kAck);
}

bool TSingleInstance::Listen()
{
    FServer = std::make_unique<QLocalServer>();
    // The user's own: nobody else may hand files to this program.
    FServer->setSocketOptions(QLocalServer::UserAccessOption);
    connect(FServer.get(), &QLocalServer::newConnection, this, &TSingleInstance::Accept);
    if (FServer->listen(FSocket))
        return true;
    // Nobody answered on it (HandOver came first): a dead program's socket.
    QLocalServer::removeServer(FSocket);
    if (FServer->listen(FSocket))
        return true;
    // Leaves no server behind, so Listening() reports false.
    FServer.reset();
    return false;
}

void TSingleInstance::Accept()
{
    // One signal can stand for several waiting connections, so the queue is emptied.
    while (QLocalSocket *socket = FServer->nextPendingConnection()) {
        socket->setParent(this);
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, socket, [this, socket] {
            // A request may arrive in pieces. Peeking leaves the size in place until all is there,
            // so each readyRead starts over: for 300 bytes it waits for 304.
            const QByteArray head = socket->peek(4);
            if (head.size() < 4)
                return;
            quint32 size = 0;
            QDataStream(head) >> size;
            if (size > 16u * 1024 * 1024) {
                socket->abort();
                return;
            }
            if (socket->bytesAvailable() < qint64(size) + 4)
                return;
            socket->read(4);
            QString folder;
            QStringList files;
            if (!ParseOpenRequest(socket->read(size), &folder, &files)) {
                socket->abort();
                return;
            }
            QStringList absolute;
            // Relative names refer to the sender's folder, not this program's: "/w" and
            // "a/../b.html" give "/w/b.html".
            const QDir base(folder);
            for (const QString &f : files)
                absolute << QDir::cleanPath(base.absoluteFilePath(f));
            // Acknowledged and flushed before the signal, so slow handlers cannot make the sender
            // time out and start on its own.
            socket->write(QByteArray(1, kAck));
            socket->flush();
            emit OpenRequested(absolute);
        });
    }
}
