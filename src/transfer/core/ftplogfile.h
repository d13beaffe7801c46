#pragma once
// The FTP client's protocol log file: status, sent and received lines with
// time stamps, written 8-bit. USER and PASS never appear with their values.
#include <QFile>
#include <QString>

#include "transfer/core/ftpcontrol.h"

class TIdLogFile {
public:
    ~TIdLogFile() { setActive(false); }
    QString fileName() const { return m_name; }
    void setFileName(const QString &name);
    bool active() const { return m_file.isOpen(); }
    // Opening appends an empty line and a line of 46 "=".
    void setActive(bool on);
    void write(TFtpLogKind kind, const QString &text);
    // "USER xxxxxx", "PASS xxxxxx", "ACCT xxxxxx" for those commands; others unchanged.
    static QString maskCommand(const QString &cmd);

private:
    QString m_name;
    QFile m_file;
};
