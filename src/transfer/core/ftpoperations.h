#pragma once
// One class per protocol operation of TFtpClient. Each one knows its commands,
// the replies it accepts and its fall-backs; the client only keeps the state.
#include "transfer/core/ftpclient.h"

#include <QElapsedTimer>

// The login sequence, directly or through one of the proxy methods. Every
// argument of a proxy step and every USER/PASS/ACCT is masked in the log.
class TFtpLogin {
public:
    explicit TFtpLogin(TFtpClient &c) : m_c(c) {}
    // Where the control connection goes: the proxy, or the server itself.
    static QString connectHost(const TFtpClientSettings &s);
    static quint16 connectPort(const TFtpClientSettings &s);
    void run();

private:
    int user(const QString &name);           // USER; returns the code (230, 331, 332)
    int pass(const QByteArray &password);    // PASS; returns the code (230, 202, 332)
    QByteArray secret(const QByteArray &password) const; // a password's bytes on this connection
    void account(const QString &acct);
    void userPass(const QString &name, const QByteArray &password, bool needAll = true);
    QString target() const;                  // host, with ":port" when not 21
    TFtpClient &m_c;
};

// Features from a FEAT reply: one trimmed line per feature.
QStringList FtpParseFeatures(const TFtpReply &reply);

// Directory name of a 257 reply: the text between the first quote and the
// closing one, with doubled quotes standing for one. Empty when unquoted.
QString FtpParsePathReply(const QString &firstLine);

// The data port of a 227 reply ("(h1,h2,h3,h4,p1,p2)": p1 * 256 + p2, each
// part a number up to 255) and of a 229 reply ("(|||port|)" with any one
// delimiter). -1 when the line holds no such port (or port 0).
int FtpParsePasvPort(const QString &firstLine);
int FtpParseEpsvPort(const QString &firstLine);

// "YYYYMMDDHHMMSS[.fff]" (MDTM reply text) as UTC; invalid otherwise.
QDateTime FtpParseModTime(const QString &text);
QString FtpFormatModTime(const QDateTime &utc);

// A data connection: set up by PASV/EPSV (connecting to the control
// connection's peer, never to the address in the reply) or PORT/EPRT
// (accepting only the control peer), then protected by TLS after the
// transfer command was accepted, reusing the control connection's session.
class TFtpDataChannel {
public:
    explicit TFtpDataChannel(TFtpClient &c) : m_c(c) {}
    void prepare();  // before the transfer command
    void attach();   // after its preliminary reply
    TFtpSocket &socket() { return m_socket; }
    void close() { m_socket.close(); m_listener.close(); }

private:
    void preparePassive();
    void prepareActive();
    TFtpClient &m_c;
    TFtpSocket m_socket;
    TFtpListener m_listener;
    bool m_active = false;
};

// STOR/APPE/RETR/LIST/MLSD with progress, abort and keep-alive NOOPs.
class TFtpTransfer {
public:
    enum Direction { Upload, Download };
    TFtpTransfer(TFtpClient &c, const QString &cmd, const QString &arg, Direction dir)
        : m_c(c), m_cmd(cmd), m_arg(arg), m_dir(dir) {}
    void run(QIODevice &io, const TFtpProgress &progress);
    // A download that grows beyond this many bytes is stopped (-1: no limit).
    void setByteLimit(qint64 bytes) { m_byteLimit = bytes; }

private:
    void keepAlive();
    TFtpReply finalReply();
    void checkResumptionRefused(bool freshTlsSession);
    TFtpClient &m_c;
    QString m_cmd, m_arg;
    Direction m_dir;
    QElapsedTimer m_idle;
    int m_pendingNoops = 0;
    qint64 m_byteLimit = -1;
};

// Setting a file's time: MFMT, else "MDTM time name", else SITE UTIME.
class TFtpSetModTime {
public:
    TFtpSetModTime(TFtpClient &c, const QString &name, const QDateTime &utc) : m_c(c), m_name(name), m_utc(utc) {}
    void run();

private:
    TFtpClient &m_c;
    QString m_name;
    QDateTime m_utc;
};
