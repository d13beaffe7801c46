/*
 * Carries out the FTP steps that need more than one command: login with or without a proxy,
 * opening a data connection, transfers and setting file times. The operations work on the client
 * they are given and use its control connection, settings and remembered server quirks. A transfer
 * prepares the data connection, sends its command, attaches the channel after the preliminary
 * reply, moves the data and then reads the final reply. That last step keeps commands and replies
 * paired, so it also runs after errors and cancellation. The parsers in between turn reply text
 * into ports, paths and times without touching the connection.
 */
#include "transfer/core/ftpoperations.h"

#include "app/core/cp1252.h"
#include "transfer/core/ftperror.h"

#include <QBuffer>
#include <QRegularExpression>
#include <QTimeZone>

#include <openssl/ssl.h>

// ---------------------------------------------------------------- login

QString TFtpLogin::connectHost(const TFtpClientSettings &s)
{
    // A proxy mode without a server name connects directly. connectPort uses the same test, so
    // host and port come from the same side.
    if (s.proxy.Mode != fpcmNone && !s.proxy.Server.isEmpty())
        return s.proxy.Server;
    return s.host;
}

quint16 TFtpLogin::connectPort(const TFtpClientSettings &s)
{
    if (s.proxy.Mode != fpcmNone && !s.proxy.Server.isEmpty())
        return quint16(s.proxy.Port);
    return s.port;
}

QString TFtpLogin::target() const
{
    const TFtpClientSettings &s = m_c.settings();
    // The port is added only when it differs from 21, for example "host:2121", as plain targets
    // are understood by more proxies without it.
    if (s.port == 21)
        return s.host;
    return s.host + QLatin1Char(':') + QString::number(s.port);
}

int TFtpLogin::user(const QString &name)
{
    const TFtpReply r = m_c.control().command(QStringLiteral("USER"), name, true);
    // The returned code tells the caller what comes next: 331 asks for a password, 332 for an
    // account, and 230 or 232 means the login is done.
    if (r.code != 230 && r.code != 232 && r.code != 331 && r.code != 332)
        FtpThrowReply(r);
    return r.code;
}

QByteArray TFtpLogin::secret(const QByteArray &password) const
{
    // Passwords are kept as the code page 1252 bytes the user typed. A
    // UTF-8 connection gets the same characters in UTF-8; any other gets
    // the bytes unchanged (never "?" for what the text encoding lacks).
    if (m_c.control().encoding() == TFtpTextEncoding::Utf8)
        return cp1252::decode(password).toUtf8();
    return password;
}

int TFtpLogin::pass(const QByteArray &password)
{
    const TFtpReply r = m_c.control().commandBytes(QStringLiteral("PASS"), secret(password));
    if (r.code != 230 && r.code != 202 && r.code != 332) {
        // A 530 marks the password as refused, while a 421 is temporary and leaves the flag false,
        // so that another try still makes sense. It must be set before the throw.
        m_c.m_loginRefused = r.code >= 500 && r.code < 600;
        FtpThrowReply(r);
    }
    return r.code;
}

void TFtpLogin::account(const QString &acct)
{
    m_c.control().expect(QStringLiteral("ACCT"), acct, {230, 202}, true);
}

void TFtpLogin::userPass(const QString &name, const QByteArray &password, bool needAll)
{
    // The server leads the way: USER may answer 331, PASS may then answer 332, and only then is
    // ACCT sent. A 230 at either step ends the login early.
    int code = user(name);
    if (code == 331)
        code = pass(password);
    if (code == 332) {
        // With needAll a missing account fails here without asking the server; otherwise ACCT is
        // sent even without an argument.
        if (m_c.settings().account.isEmpty() && needAll)
            throw EFtpError(EFtpError::Reply, QStringLiteral("332 Account required"), 332);
        account(m_c.settings().account);
    }
}

void TFtpLogin::run()
{
    const TFtpClientSettings &s = m_c.settings();
    const TFtpProxyParams &p = s.proxy;
    const QString &u = s.user;
    const QByteArray &pw = s.password;
    // The proxy's own login comes first in the modes that call this, and is left out when no proxy
    // user is set.
    auto proxyLogin = [&] {
        if (!p.Username.isEmpty())
            userPass(p.Username, p.Password);
    };
    switch (p.Mode) {
    case fpcmUserSite:
        proxyLogin();
        userPass(u + QLatin1Char('@') + target(), pw);
        break;
    case fpcmSite:
        proxyLogin();
        // The proxy must know the target before the user's login is sent, since the USER after it
        // is meant for the target. 220, the greeting code, counts as success too.
        m_c.control().expect(QStringLiteral("SITE"), target(), {200, 220, 230, 250}, true);
        userPass(u, pw);
        break;
    case fpcmOpen:
        proxyLogin();
        m_c.control().expect(QStringLiteral("OPEN"), target(), {200, 220, 230, 250}, true);
        userPass(u, pw);
        break;
    case fpcmUserPass: {
        // Both logins go out in one pair of commands: "USER joe@proxyuser@host", then "PASS
        // pw@proxypw". Without a proxy password only the user's own is sent.
        int code = user(u + QLatin1Char('@') + p.Username + QLatin1Char('@') + target());
        if (code == 331)
            code = pass(p.Password.isEmpty() ? pw : pw + '@' + p.Password);
        if (code == 332)
            account(s.account);
        break;
    }
    case fpcmTransparent:
        proxyLogin();
        userPass(u, pw);
        break;
    case fpcmUserHostFireWallID: {
        // USER carries the proxy user after a blank, as in "joe@host:2121 fwuser", and PASS the
        // user's own password. The proxy password follows as ACCT if the server asks for it with
        // 332.
        QString name = u + QLatin1Char('@') + target();
        if (!p.Username.isEmpty())
            name += QLatin1Char(' ') + p.Username;
        int code = user(name);
        if (code == 331)
            code = pass(pw);
        if (code == 332) {
            // commandBytes instead of account(), so that this password gets the same byte handling
            // and masking as one sent by PASS.
            const TFtpReply r = m_c.control().commandBytes(QStringLiteral("ACCT"), secret(p.Password));
            if (r.code != 230 && r.code != 202)
                FtpThrowReply(r);
        }
        break;
    }
    default:
        userPass(u, pw);
        break;
    }
}

// ---------------------------------------------------------------- replies

QStringList FtpParseFeatures(const TFtpReply &reply)
{
    QStringList out;
    if (reply.code != 211)
        return out;
    const QStringList lines = reply.lines;
    for (int i = 1; i < lines.size(); ++i) {
        if (i == lines.size() - 1 && FtpReplyCode(lines.at(i)) == 211)
            break;
        const QString f = lines.at(i).trimmed();
        if (!f.isEmpty())
            out << f;
    }
    return out;
}

int FtpParsePasvPort(const QString &firstLine)
{
    // Parentheses are not required, as some servers leave them out. Only the last two numbers make
    // the port: 195,80 gives 195 * 256 + 80 = 50000.
    static const QRegularExpression re(
        QStringLiteral("(\\d+),\\s*(\\d+),\\s*(\\d+),\\s*(\\d+),\\s*(\\d+),\\s*(\\d+)"));
    const QRegularExpressionMatch m = re.match(firstLine);
    if (!m.hasMatch())
        return -1;
    // Each part is a byte: checked before the arithmetic, so no number a
    // server sends can overflow it.
    int parts[6];
    for (int i = 0; i < 6; ++i) {
        bool ok = false;
        parts[i] = m.capturedView(i + 1).toInt(&ok);
        if (!ok || parts[i] < 0 || parts[i] > 255)
            return -1;
    }
    const int port = parts[4] * 256 + parts[5];
    return port > 0 ? port : -1;
}

int FtpParseEpsvPort(const QString &firstLine)
{
    // The delimiter may be any character but has to be the same in all four places, as in
    // "(|||50000|)". A number too large for int clears ok and gives -1.
    static const QRegularExpression re(QStringLiteral("\\((.)\\1\\1(\\d+)\\1\\)"));
    const QRegularExpressionMatch m = re.match(firstLine);
    if (!m.hasMatch())
        return -1;
    bool ok = false;
    const int port = m.capturedView(2).toInt(&ok);
    return ok && port > 0 && port <= 65535 ? port : -1;
}

QString FtpParsePathReply(const QString &firstLine)
{
    const int start = firstLine.indexOf(QLatin1Char('"'));
    if (start < 0)
        return QString();
    QString out;
    for (int i = start + 1; i < firstLine.size(); ++i) {
        const QChar c = firstLine.at(i);
        if (c == QLatin1Char('"')) {
            // A doubled quote stands for one quote in the path: "/a ""b""" gives /a "b". If the
            // closing quote is missing, the rest of the line is the path.
            if (i + 1 < firstLine.size() && firstLine.at(i + 1) == QLatin1Char('"')) {
                out += c;
                ++i;
                continue;
            }
            return out;
        }
        out += c;
    }
    return out;
}

QDateTime FtpParseModTime(const QString &text)
{
    // The text must be the time alone, without the reply code in front: "20240105123456.5" gives
    // 12:34:56.500 UTC.
    static const QRegularExpression re(QStringLiteral("^(\\d{4})(\\d{2})(\\d{2})(\\d{2})(\\d{2})(\\d{2})(?:\\.(\\d+))?$"));
    const QRegularExpressionMatch m = re.match(text.trimmed());
    if (!m.hasMatch())
        return {};
    const QDate d(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    const QTime t(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
    if (!d.isValid() || !t.isValid())
        return {};
    QDateTime dt(d, t, Qt::UTC);
    if (m.hasCaptured(7)) {
        QString frac = m.captured(7).left(3);
        while (frac.size() < 3)
            frac += QLatin1Char('0');
        dt = dt.addMSecs(frac.toInt());
    }
    return dt;
}

QString FtpFormatModTime(const QDateTime &utc)
{
    // Whole seconds only; a time given in another zone is converted first.
    return utc.toUTC().toString(QStringLiteral("yyyyMMddHHmmss"));
}

// ---------------------------------------------------------------- data channel

void TFtpDataChannel::prepare()
{
    // Has to run before the transfer command, since the server must know by then which way the
    // data connection is made. attach() reads the mode kept here.
    m_active = !m_c.settings().passive;
    if (m_active)
        prepareActive();
    else
        preparePassive();
}

void TFtpDataChannel::preparePassive()
{
    TFtpControl &ctl = m_c.control();
    const QHostAddress peer = ctl.socket().peerAddress();
    // An IPv4 address in its IPv6-mapped form counts as IPv4, so PASV stays possible for it.
    const bool v6 = peer.protocol() == QAbstractSocket::IPv6Protocol && !peer.toIPv4Address();
    int port = -1;
    if ((v6 || m_c.settings().useExts) && !m_c.epsvRefused) {
        const TFtpReply r = ctl.command(QStringLiteral("EPSV"));
        if (r.code == 229) {
            port = FtpParseEpsvPort(r.firstLine());
            if (port < 0)
                throw EFtpError(EFtpError::Protocol, QStringLiteral("Cannot read EPSV reply: %1").arg(r.summary()));
        } else if (r.isPermanentError() && !v6) {
            // The port is still -1, so PASV follows at once, and later transfers skip EPSV
            // altogether. A temporary error, or a refusal on real IPv6, throws instead, as PASV
            // cannot express an IPv6 address.
            m_c.epsvRefused = true; // e.g. through a proxy that knows only PASV
        } else {
            FtpThrowReply(r);
        }
    }
    if (port < 0) {
        const TFtpReply r = ctl.command(QStringLiteral("PASV"));
        if (r.code != 227)
            FtpThrowReply(r);
        // The address in the reply is ignored: a server behind NAT names its
        // private address, and a hostile one could aim us at a third host.
        port = FtpParsePasvPort(r.firstLine());
        if (port < 0)
            throw EFtpError(EFtpError::Protocol, QStringLiteral("Cannot read PASV reply: %1").arg(r.summary()));
    }
    // Connected before the transfer command goes out, because a server may wait for the data
    // connection before it sends its preliminary reply.
    m_socket.connectTo(peer, quint16(port), m_c.settings().connectTimeoutMs);
}

void TFtpDataChannel::prepareActive()
{
    TFtpControl &ctl = m_c.control();
    const QHostAddress local = ctl.socket().localAddress();
    // Listening comes before PORT or EPRT, as the port number is known only then and the server
    // may connect as soon as it has it. The control connection's local address is one the server
    // already reaches.
    m_listener.listen(local);
    const quint16 port = m_listener.port();
    const bool v6 = local.protocol() == QAbstractSocket::IPv6Protocol && !local.toIPv4Address();
    if (v6 || m_c.settings().useExts) {
        const QString arg = QStringLiteral("|%1|%2|%3|").arg(v6 ? 2 : 1).arg(local.toString()).arg(port);
        const TFtpReply r = ctl.command(QStringLiteral("EPRT"), arg);
        if (r.code == 200)
            return;
        // PORT has no room for an IPv6 address, so there a refused EPRT is final; on IPv4 it falls
        // through to PORT.
        if (v6)
            FtpThrowReply(r);
    }
    const quint32 a = local.toIPv4Address();
    // The address goes out as four bytes and the port as two: 50000 becomes 195,80.
    const QString arg = QStringLiteral("%1,%2,%3,%4,%5,%6")
                            .arg(a >> 24).arg((a >> 16) & 255).arg((a >> 8) & 255).arg(a & 255)
                            .arg(port >> 8).arg(port & 255);
    ctl.expect(QStringLiteral("PORT"), arg, {200});
}

void TFtpDataChannel::attach()
{
    if (m_active) {
        QString rejected;
        // In active mode the server connects to us, and the control connection's peer address is
        // given as the one to expect. The listener is closed afterwards, since one transfer needs
        // one connection.
        const int fd = m_listener.accept(m_c.control().socket().peerAddress(), m_c.settings().connectTimeoutMs, &rejected);
        if (!rejected.isEmpty())
            m_c.control().log(TFtpLogKind::Error, QStringLiteral("*** ") + rejected.trimmed());
        m_socket.adopt(fd);
        m_listener.close();
    }
    if (m_c.tlsActive() && m_c.dataProtected()) {
        // The session is offered so that the server can tie the data connection to the control
        // connection. dataSession hands over ownership, so it is freed on both the failing and the
        // normal path.
        SSL_SESSION *session = m_c.dataSession();
        try {
            m_socket.startTls(m_c.tlsContext(), m_c.tlsPeerName(), session, m_c.settings().connectTimeoutMs);
        } catch (...) {
            if (session)
                SSL_SESSION_free(session);
            throw;
        }
        if (session)
            SSL_SESSION_free(session);
    }
}

// ---------------------------------------------------------------- transfers

void TFtpTransfer::keepAlive()
{
    const TFtpClientSettings &s = m_c.settings();
    // Called after each block, so a transfer that stalls inside a read or write sends nothing. The
    // NOOP's answer is not read here, only counted for finalReply.
    if (!s.keepAlive || m_idle.elapsed() < s.keepAliveIdleMs)
        return;
    m_c.control().send(QStringLiteral("NOOP"));
    ++m_pendingNoops;
    m_idle.restart();
}

TFtpReply TFtpTransfer::finalReply()
{
    TFtpControl &ctl = m_c.control();
    // NOOP answers may come before or after the transfer's own reply.
    for (;;) {
        // With one NOOP pending, "200, 226" skips the 200 and returns the 226, while "226, 200"
        // returns the 226 after the loop below has consumed the 200.
        const TFtpReply r = ctl.readReply(m_c.transferTimeout());
        if (r.code == 200 && m_pendingNoops > 0) {
            --m_pendingNoops;
            continue;
        }
        while (m_pendingNoops > 0) {
            --m_pendingNoops;
            try {
                // A server that does not answer its NOOPs costs one wait of two seconds, as the
                // first failure ends the loop.
                ctl.readReply(2000);
            } catch (const EFtpError &) {
                break;
            }
        }
        // The late NOOP answers have overwritten the last reply; checkResumptionRefused and
        // callers need the transfer's own.
        ctl.setLastReply(r);
        return r;
    }
}

void TFtpTransfer::checkResumptionRefused(bool freshTlsSession)
{
    const int code = m_c.control().lastReply().code;
    // All conditions must hold: the data connection did a full handshake, the reply is 425 or 522,
    // and TLS 1.3 is in use. Otherwise the caller reports the server's reply as usual.
    if (!freshTlsSession || (code != 425 && code != 522) || m_c.tlsVersion() != QLatin1String("TLSv1.3"))
        return;
    // The server wanted the data connection to resume the control session
    // and had no TLS 1.3 ticket left for us: reconnect with TLS 1.2.
    m_c.preferTls12ForThisServer();
    m_c.control().log(TFtpLogKind::Error, QStringLiteral("*** TLS session not resumed on the data connection; "
                                                         "reconnecting with TLS 1.2"));
    m_c.control().close();
    // The kind Closed makes isConnectionLoss() true, so a caller that reconnects on lost
    // connections tries again, now with TLS 1.2.
    throw EFtpError(EFtpError::Closed, QStringLiteral("TLS session resumption refused: %1")
                                           .arg(m_c.control().lastReply().summary()));
}

void TFtpTransfer::run(QIODevice &io, const TFtpProgress &progress)
{
    TFtpControl &ctl = m_c.control();
    TFtpDataChannel data(m_c);
    data.prepare();
    const TFtpReply pre = ctl.command(m_cmd, m_arg);
    // Without a 1xx reply no transfer has begun and no further reply is due, so finalReply must
    // not be called here.
    if (!pre.isPreliminary()) {
        data.close();
        FtpThrowReply(pre);
    }
    m_idle.start();
    const int timeout = m_c.transferTimeout();
    // Counts from the current position: a file of 1000 bytes resumed at 400 reports 600. Downloads
    // and sequential sources report -1 for unknown.
    const qint64 total = m_dir == Upload && !io.isSequential() ? io.size() - io.pos() : -1;
    qint64 done = 0;
    bool aborted = false;
    bool freshTls = false;
    try {
        data.attach();
        // Stays false if attach throws, so a failed handshake is not mistaken for a refused
        // resumption.
        freshTls = data.socket().isTls() && !data.socket().sessionReused();
        QByteArray buf(64 * 1024, Qt::Uninitialized);
        if (m_dir == Upload) {
            for (;;) {
                // Checked once per block of up to 64 KB, so a blocked read or write delays the
                // stop until it returns or times out.
                if (m_c.abortRequested()) {
                    aborted = true;
                    break;
                }
                const qint64 n = io.read(buf.data(), buf.size());
                if (n < 0)
                    throw EFtpError(EFtpError::LocalIo, QStringLiteral("Source read error: %1").arg(io.errorString()));
                if (n == 0)
                    break;
                data.socket().writeAll(buf.constData(), n, timeout);
                done += n;
                if (progress)
                    progress(done, total);
                keepAlive();
            }
            // close_notify first: vsftpd truncates TLS 1.3 uploads without it.
            data.socket().finishSending(timeout);
        } else {
            for (;;) {
                if (m_c.abortRequested()) {
                    aborted = true;
                    break;
                }
                const qint64 n = data.socket().read(buf.data(), buf.size(), timeout);
                if (n == 0)
                    break;
                // Tested before the write, so the destination never receives more than the limit.
                // A negative limit means none.
                if (m_byteLimit >= 0 && done + n > m_byteLimit)
                    throw EFtpError(EFtpError::Protocol,
                                    QStringLiteral("%1 stopped: more than %2 bytes").arg(m_cmd).arg(m_byteLimit));
                if (io.write(buf.constData(), n) != n)
                    throw EFtpError(EFtpError::LocalIo, QStringLiteral("Write error: %1").arg(io.errorString()));
                done += n;
                if (progress)
                    progress(done, total);
                keepAlive();
            }
            // Some servers (pure-ftpd, vsftpd) send the transfer reply only
            // after our side of the data connection is closed as well.
            data.socket().finishSending(timeout);
            data.close();
        }
    } catch (const EFtpError &e) {
        data.close();
        // The server still owes the transfer's reply unless the control
        // connection is gone too; read it so the next command is in step.
        if (e.kind() != EFtpError::Closed || ctl.socket().isOpen()) {
            try {
                // Errors from this read are swallowed so that the caller gets the original one,
                // unless checkResumptionRefused replaces it with its own.
                finalReply();
            } catch (const EFtpError &) {
            }
            checkResumptionRefused(freshTls);
        }
        throw;
    }
    if (aborted) {
        // Closing the data connection is what stops the server, as no ABOR is sent. The reply it
        // then gives is read and ignored, and the caller sees Aborted whatever its code.
        data.close();
        try {
            finalReply();
        } catch (const EFtpError &) {
        }
        throw EFtpError(EFtpError::Aborted, QStringLiteral("Transfer cancelled"));
    }
    const TFtpReply r = finalReply();
    data.close();
    // The server's reply has the last word: even when all bytes have moved, a 451 here makes the
    // transfer fail.
    if (r.code < 200 || r.code >= 300) {
        checkResumptionRefused(freshTls);
        FtpThrowReply(r);
    }
}

// ---------------------------------------------------------------- times

void TFtpSetModTime::run()
{
    TFtpControl &ctl = m_c.control();
    const QString t = FtpFormatModTime(m_utc);
    // A server that lists MFMT gets only that command, and its refusal is final.
    if (m_c.hasFeature(QStringLiteral("MFMT"))) {
        ctl.expect(QStringLiteral("MFMT"), t + QLatin1Char(' ') + m_name, {213, 200, 250});
        return;
    }
    // The remaining forms are tried in turn, since servers differ in which they take. command()
    // returns a refusal instead of throwing, so the next form follows, but a lost connection ends
    // the attempts. If all fail, the error carries the reply to the last one.
    TFtpReply r = ctl.command(QStringLiteral("MDTM"), t + QLatin1Char(' ') + m_name);
    if (r.code == 213 || r.code == 200 || r.code == 250)
        return;
    r = ctl.command(QStringLiteral("SITE"), QStringLiteral("UTIME ") + t + QLatin1Char(' ') + m_name);
    if (r.code == 200 || r.code == 213 || r.code == 250)
        return;
    // This form puts the name first and gives the same time three times, followed by the zone.
    r = ctl.command(QStringLiteral("SITE"), QStringLiteral("UTIME ") + m_name + QLatin1Char(' ') + t + QLatin1Char(' ') + t
                                                + QLatin1Char(' ') + t + QStringLiteral(" UTC"));
    if (r.code == 200 || r.code == 213 || r.code == 250)
        return;
    FtpThrowReply(r);
}
