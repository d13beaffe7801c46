#pragma once
// Replies of the control connection: "123 text" or a multi-line block from
// "123-first" to a line starting with "123 ".
#include <QString>
#include <QStringList>

struct TFtpReply {
    int code = 0;
    QStringList lines; // as received, code prefixes included

    QString firstLine() const; // text of the first line without the code
    QString text() const;      // every line's text without the code prefixes, joined by "\n"
    QStringList textLines() const;
    bool isPositive() const { return code >= 100 && code < 400; }
    bool isPreliminary() const { return code >= 100 && code < 200; }
    bool isPermanentError() const { return code >= 500 && code < 600; }
    QString summary() const { return QString::number(code) + QLatin1Char(' ') + firstLine(); }
};

class TFtpReplyParser {
public:
    // Feeds one decoded line without its line break; true when a reply is complete.
    // A first line without a valid three-digit code throws EFtpError(Protocol).
    bool feed(const QString &line);
    TFtpReply take();
    bool inProgress() const { return m_code != 0; }

private:
    int m_code = 0;
    bool m_multi = false;
    TFtpReply m_reply;
};

// Three digits at the start followed by ' ', '-' or the end; -1 otherwise.
int FtpReplyCode(const QString &line);
