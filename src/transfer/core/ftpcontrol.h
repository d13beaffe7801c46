#pragma once
// The control connection: commands out, replies in, every line through the
// protocol log. It never sends an argument that holds CR, LF or NUL, so no
// name from a listing or a caller can smuggle in a second command.
#include "transfer/core/ftpreply.h"
#include "transfer/core/ftpsocket.h"

#include <QString>
#include <functional>

enum class TFtpTextEncoding { Ascii, EightBit, Utf8 };

// Kinds of protocol log lines.
enum class TFtpLogKind { Status, Error, Sent, Received };
using TFtpLogSink = std::function<void(TFtpLogKind, const QString &)>;

class TFtpControl {
public:
    // Limits of one reply; a server beyond them is disconnected.
    static constexpr int MaxReplyLines = 1000;
    static constexpr int MaxReplyBytes = 1 << 20;

    TFtpSocket &socket() { return m_socket; }
    const TFtpSocket &socket() const { return m_socket; }

    void setLogSink(TFtpLogSink sink) { m_log = std::move(sink); }
    void log(TFtpLogKind kind, const QString &text) const;

    void setEncoding(TFtpTextEncoding e) { m_encoding = e; }
    TFtpTextEncoding encoding() const { return m_encoding; }
    QByteArray encode(const QString &text) const;
    QString decode(const QByteArray &bytes) const;

    void setReplyTimeout(int ms) { m_replyTimeout = ms; }
    int replyTimeout() const { return m_replyTimeout; }

    // Sends "CMD arg". maskArgument writes "CMD xxxxxx" to the log instead.
    // Throws EFtpError(Argument) for CR, LF or NUL in the text.
    void send(const QString &cmd, const QString &arg = QString(), bool maskArgument = false);
    // Reads one complete reply within the time-out (the whole reply, not
    // each line); throws on timeout, closed connection, garbage, excess.
    TFtpReply readReply(int timeoutMs = -1);
    // send + readReply; a preliminary 1xx reply is returned as it is.
    TFtpReply command(const QString &cmd, const QString &arg = QString(), bool maskArgument = false);
    // The same with an argument sent as these bytes, untouched by the text
    // encoding (passwords); always masked in the log.
    TFtpReply commandBytes(const QString &cmd, const QByteArray &arg);
    // command, then EFtpError(Reply) unless the code is one of okCodes.
    TFtpReply expect(const QString &cmd, const QString &arg, std::initializer_list<int> okCodes,
                     bool maskArgument = false);

    const TFtpReply &lastReply() const { return m_last; }
    void setLastReply(const TFtpReply &r) { m_last = r; }
    void close();

private:
    TFtpSocket m_socket;
    TFtpLogSink m_log;
    TFtpTextEncoding m_encoding = TFtpTextEncoding::EightBit;
    int m_replyTimeout = 30000;
    TFtpReply m_last;
};

// Bytes of the control connection and of listings as text, in the
// connection's encoding (8-bit: code page 1252).
QString FtpDecodeText(const QByteArray &bytes, TFtpTextEncoding encoding);
// A listing's bytes as lines: split at LF, a CR before it dropped, empty
// lines left out. Throws EFtpError(Protocol) beyond maxEntries lines.
QStringList FtpListingLines(const QByteArray &data, TFtpTextEncoding encoding, int maxEntries);

// Throws EFtpError(Reply) carrying the reply's code and summary.
[[noreturn]] void FtpThrowReply(const TFtpReply &reply);
