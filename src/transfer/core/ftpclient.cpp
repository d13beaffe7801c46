/*
 * Client side of an FTP control connection. connect() opens the socket, secures it as the settings
 * ask, has the certificate checked and logs in; the other calls then work over that same control
 * connection. Simple commands go through m_control, where expect() names the reply codes a command
 * accepts, while uploads, downloads and listings are handed to TFtpTransfer objects that work on
 * this client. Features, encoding, certificate data and the data protection flag are set during
 * connect() and shared by what follows, so connect() has to come first.
 */
#include "transfer/core/ftpclient.h"

#include "transfer/core/ftperror.h"
#include "transfer/core/ftpoperations.h"

#include <QBuffer>
#include <QDeadlineTimer>

#include <openssl/ssl.h>

TFtpClient::TFtpClient() = default;

TFtpClient::~TFtpClient()
{
    // Closes without QUIT, so destruction does not wait for a server's reply.
    m_control.close();
}

int TFtpClient::transferTimeout() const
{
    // Zero or a negative value means that no separate transfer time-out is set, and the reply
    // time-out applies.
    return m_settings.transferTimeoutMs > 0 ? m_settings.transferTimeoutMs : m_settings.readTimeoutMs;
}

bool TFtpClient::hasFeature(const QString &name) const
{
    for (const QString &f : m_features) {
        if (f.compare(name, Qt::CaseInsensitive) == 0)
            return true;
        // A feature line may carry parameters: "REST STREAM" matches "REST", but "RESTX" does not,
        // because a space must follow the name. The size test keeps at() inside the string.
        if (f.size() > name.size() && f.startsWith(name, Qt::CaseInsensitive) && f.at(name.size()) == QLatin1Char(' '))
            return true;
    }
    return false;
}

static QString serverKey(const TFtpClientSettings &s)
{
    // Built from the configured host and port, for example "ftphost:21", even when connectHost()
    // gives another host to connect to.
    return s.host + QLatin1Char(':') + QString::number(s.port);
}

void TFtpClient::preferTls12ForThisServer()
{
    // connect() does not clear these marks, so the preference still holds when the same server is
    // connected again.
    if (!tls12Preferred())
        m_tls12Servers << serverKey(m_settings);
}

bool TFtpClient::tls12Preferred() const
{
    return m_tls12Servers.contains(serverKey(m_settings));
}

void TFtpClient::negotiateTls()
{
    TFtpTlsFiles files = m_settings.tlsFiles;
    int maxVersion = m_settings.tlsMaxVersion;
    // The preference only ever lowers the limit: 0 (no limit set) or TLS 1.3 becomes TLS 1.2,
    // while a limit already at or below 1.2 stays as configured.
    if (tls12Preferred() && (maxVersion == 0 || maxVersion > TLS1_2_VERSION))
        maxVersion = TLS1_2_VERSION;
    m_tls.create(files, maxVersion);
    m_control.socket().startTls(m_tls.ctx(), m_tlsPeer, nullptr, m_settings.connectTimeoutMs);
    m_certInfo = FtpPeerCertificateInfo(m_control.socket().ssl(), m_tlsPeer);
    m_control.log(TFtpLogKind::Status, QStringLiteral("TLS connection established (%1)").arg(tlsVersion()));
}

SSL_SESSION *TFtpClient::dataSession()
{
    if (SSL_SESSION *s = m_tls.takeSession())
        return s;
    // SSL_get1_session adds a reference, so the caller has to release this session with
    // SSL_SESSION_free.
    return SSL_get1_session(m_control.socket().ssl());
}

void TFtpClient::readFeatures()
{
    m_features.clear();
    const TFtpReply r = m_control.command(QStringLiteral("FEAT"));
    m_features = FtpParseFeatures(r);
}

void TFtpClient::connect()
{
    // Drops a previous connection without QUIT; the lines below reset what it left behind, so that
    // its features, certificate or protection flag cannot be taken for those of the new one.
    disconnect(false);
    m_features.clear();
    m_greeting.clear();
    m_certInfo.Init();
    m_protectData = false;
    m_loginRefused = false;
    epsvRefused = false;
    m_control.setEncoding(TFtpTextEncoding::EightBit);
    m_control.setReplyTimeout(m_settings.readTimeoutMs);
    const QString host = TFtpLogin::connectHost(m_settings);
    const quint16 port = TFtpLogin::connectPort(m_settings);
    m_tlsPeer = host;
    m_control.log(TFtpLogKind::Status, QStringLiteral("Connecting to %1:%2").arg(host).arg(port));
    try {
        m_control.socket().connectTo(host, port, m_settings.connectTimeoutMs, m_settings.preferIPv6);
        const int mode = m_settings.secureMode;
        // With implicit TLS the handshake comes before the greeting; the explicit modes read the
        // greeting in clear and send AUTH first.
        if (mode >= smImplicit)
            negotiateTls();
        // "120 ready in n minutes" may repeat, but the whole greeting gets
        // one reply time-out, and a server that never gets ready is left.
        const QDeadlineTimer greetingDeadline(m_settings.readTimeoutMs);
        // Gives the time left of one shared deadline. With a time-out of 30000 ms and a "120"
        // after 20000 ms, the next reply gets 10000 ms. A negative remainder means a timer that
        // never expires, so the setting is passed on unchanged.
        auto remaining = [&] {
            const qint64 ms = greetingDeadline.remainingTime();
            if (ms == 0)
                throw EFtpError(EFtpError::Timeout, QStringLiteral("No greeting from the server in time"));
            return ms < 0 ? m_settings.readTimeoutMs : int(qMin<qint64>(ms, INT_MAX));
        };
        TFtpReply greet = m_control.readReply(remaining());
        // The limit is tested before the next read: MaxGreetingDelays replies of 120 are
        // tolerated, and one more ends the attempt.
        for (int delays = 0; greet.code == 120; ++delays) {
            if (delays >= MaxGreetingDelays)
                throw EFtpError(EFtpError::Protocol, QStringLiteral("The server is not getting ready: %1").arg(greet.summary()));
            greet = m_control.readReply(remaining());
        }
        m_greeting = greet.text();
        if (greet.code != 220)
            FtpThrowReply(greet);
        if (mode == smExplicit || mode == smRequire) {
            const TFtpReply r = m_control.command(QStringLiteral("AUTH"), QStringLiteral("TLS"));
            if (r.code == 234) {
                negotiateTls();
            } else if (mode == smRequire) {
                throw EFtpError(EFtpError::Tls, QStringLiteral("The server refuses TLS: %1").arg(r.summary()), r.code);
            } else {
                m_control.log(TFtpLogKind::Status, QStringLiteral("TLS not available, continuing without it"));
            }
        }
        if (m_settings.peerCheck) {
            // A certificate the user pinned or confirms is worthless on a
            // clear connection: whoever refused AUTH would read the login.
            if (!tlsActive())
                throw EFtpError(EFtpError::Tls,
                                QStringLiteral("Error verifying server certificate: the connection is not secured by TLS"));
            // Runs before the login, so no user name or password is sent until the certificate has
            // been accepted.
            if (!m_settings.peerCheck(m_certInfo))
                throw EFtpError(EFtpError::Tls, QStringLiteral("Error verifying server certificate"));
        }
        readFeatures();
        // The encoding is switched before the login, so that the user name and later file names
        // already travel as UTF-8.
        if (hasFeature(QStringLiteral("UTF8")))
            m_control.setEncoding(TFtpTextEncoding::Utf8);
        // HOST must precede the login, since it selects the virtual host the account belongs to.
        // Its reply is not examined, so a refusal does not end the connect.
        if (m_settings.useHost && m_settings.proxy.Mode == fpcmNone && hasFeature(QStringLiteral("HOST")))
            m_control.command(QStringLiteral("HOST"), m_settings.host);
        TFtpLogin(*this).run();
        if (tlsActive()) {
            // The protocol requires PBSZ before PROT; over TLS its value is 0. Only a 200 to PROT
            // turns on m_protectData.
            m_control.command(QStringLiteral("PBSZ"), QStringLiteral("0"));
            const TFtpReply r = m_control.command(QStringLiteral("PROT"), QStringLiteral("P"));
            if (r.code == 200)
                m_protectData = true;
            else if (mode == smRequire || mode >= smImplicit)
                FtpThrowReply(r);
        }
        // In binary type file bytes pass without line-end conversion, and SIZE counts bytes.
        m_control.expect(QStringLiteral("TYPE"), QStringLiteral("I"), {200});
    } catch (...) {
        // A failed attempt leaves no open socket. m_certInfo keeps what the handshake delivered,
        // so a caller can still show a refused certificate.
        m_control.close();
        throw;
    }
}

void TFtpClient::disconnect(bool sendQuit)
{
    if (sendQuit && isConnected()) {
        try {
            m_control.send(QStringLiteral("QUIT"));
            // Waits at most two seconds for the farewell; an EFtpError here is dropped so that
            // close() is still reached.
            m_control.readReply(2000);
        } catch (const EFtpError &) {
        }
    }
    m_control.close();
}

TFtpReply TFtpClient::quote(const QString &line)
{
    // Splits at the first space only: "SITE CHMOD 644 a" becomes the command "SITE" with the
    // argument "CHMOD 644 a".
    const int sp = line.indexOf(QLatin1Char(' '));
    if (sp < 0)
        return m_control.command(line);
    return m_control.command(line.left(sp), line.mid(sp + 1));
}

QString TFtpClient::pwd()
{
    const TFtpReply r = m_control.expect(QStringLiteral("PWD"), QString(), {257});
    const QString dir = FtpParsePathReply(r.firstLine());
    // An unreadable path is an error, so callers never receive an empty folder name.
    if (dir.isEmpty())
        throw EFtpError(EFtpError::Protocol, QStringLiteral("Cannot read PWD reply: %1").arg(r.summary()));
    return dir;
}

void TFtpClient::cwd(const QString &dir)
{
    m_control.expect(QStringLiteral("CWD"), dir, {250, 200});
}

void TFtpClient::cdup()
{
    m_control.expect(QStringLiteral("CDUP"), QString(), {250, 200});
}

TFtpReply TFtpClient::mkd(const QString &dir)
{
    return m_control.expect(QStringLiteral("MKD"), dir, {257, 250, 200});
}

void TFtpClient::rmd(const QString &dir)
{
    m_control.expect(QStringLiteral("RMD"), dir, {250, 200});
}

void TFtpClient::dele(const QString &name)
{
    m_control.expect(QStringLiteral("DELE"), name, {250, 200});
}

void TFtpClient::rename(const QString &from, const QString &to)
{
    // RNTO must directly follow its RNFR. If the server refuses the old name, expect() throws and
    // RNTO is not sent.
    m_control.expect(QStringLiteral("RNFR"), from, {350});
    m_control.expect(QStringLiteral("RNTO"), to, {250, 200});
}

qint64 TFtpClient::size(const QString &name)
{
    const TFtpReply r = m_control.command(QStringLiteral("SIZE"), name);
    // A refusal and an unreadable number both give -1, which keeps them apart from an empty file
    // with size 0.
    if (r.code != 213)
        return -1;
    bool ok = false;
    const qint64 s = r.firstLine().trimmed().toLongLong(&ok);
    return ok ? s : -1;
}

QDateTime TFtpClient::modTime(const QString &name)
{
    const TFtpReply r = m_control.command(QStringLiteral("MDTM"), name);
    // An invalid QDateTime tells the caller that the server gave no time.
    if (r.code != 213)
        return {};
    return FtpParseModTime(r.firstLine());
}

void TFtpClient::setModTime(const QString &name, const QDateTime &utc)
{
    TFtpSetModTime(*this, name, utc).run();
}

void TFtpClient::noop()
{
    m_control.expect(QStringLiteral("NOOP"), QString(), {200});
}

void TFtpClient::store(QIODevice &source, const QString &name, bool append, const TFtpProgress &progress)
{
    TFtpTransfer(*this, append ? QStringLiteral("APPE") : QStringLiteral("STOR"), name, TFtpTransfer::Upload)
        .run(source, progress);
}

void TFtpClient::retrieve(const QString &name, QIODevice &dest, const TFtpProgress &progress)
{
    TFtpTransfer(*this, QStringLiteral("RETR"), name, TFtpTransfer::Download).run(dest, progress);
}

QStringList TFtpClient::listLines(bool mlsd, const QString &path)
{
    QBuffer buf;
    buf.open(QIODevice::WriteOnly);
    TFtpTransfer transfer(*this, mlsd ? QStringLiteral("MLSD") : QStringLiteral("LIST"), path, TFtpTransfer::Download);
    // The listing is collected in memory, so the byte limit has to be set before run(); the entry
    // limit applies afterwards, when the data is split into lines.
    transfer.setByteLimit(m_settings.maxListingBytes);
    transfer.run(buf, {});
    return FtpListingLines(buf.data(), m_control.encoding(), m_settings.maxListingEntries);
}

std::vector<TFtpListEntry> TFtpClient::list(bool *usedMlsd, TFtpListingIds *ids)
{
    const bool mlsd = canMlsd();
    // Set before the transfer starts, so the caller knows the format even if listing throws; a
    // null pointer is allowed.
    if (usedMlsd)
        *usedMlsd = mlsd;
    const QStringList lines = listLines(mlsd);
    return ParseFtpListing(lines, mlsd, QDateTime::currentDateTime(), [this](const QString &name, const QString &why) {
        QString shown = name;
        // Control characters are shown as escapes, so a refused name cannot break the log line or
        // start a new one.
        shown.replace(QLatin1Char('\r'), QStringLiteral("\\r")).replace(QLatin1Char('\n'), QStringLiteral("\\n"));
        shown.replace(QChar(0), QStringLiteral("\\0"));
        m_control.log(TFtpLogKind::Error, QStringLiteral("*** Listed name refused (%1): \"%2\"").arg(why, shown));
    }, ids);
}
