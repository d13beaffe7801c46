#pragma once
// The one error type of the FTP protocol layer. Its kind decides what the
// callers do: a dropped connection or a timeout may be retried after a
// reconnection, a refusal by the server never is.
#include <QString>
#include <stdexcept>

class EFtpError : public std::runtime_error {
public:
    enum Kind {
        Reply,     // the server answered with an error code
        Socket,    // the network failed (refused, reset, unreachable)
        Closed,    // the peer closed the connection
        Timeout,   // no answer in time
        Tls,       // handshake or certificate failure
        Protocol,  // an answer the client cannot use
        Aborted,   // the user stopped the transfer
        Argument,  // the caller passed something that must not be sent
        LocalIo,   // reading or writing the local side of a transfer failed
    };
    EFtpError(Kind kind, const QString &message, int code = 0)
        : std::runtime_error(message.toStdString()), m_kind(kind), m_code(code), m_message(message) {}
    Kind kind() const { return m_kind; }
    int code() const { return m_code; }
    const QString &message() const { return m_message; }
    // Socket failures and closed connections are worth a reconnection.
    bool isConnectionLoss() const { return m_kind == Socket || m_kind == Closed; }

private:
    Kind m_kind;
    int m_code;
    QString m_message;
};
