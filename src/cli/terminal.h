#pragma once
// The terminal side of the command-line tool.
#include <QByteArray>
#include <QString>

// Asks on the controlling terminal without echo; empty when there is none.
QByteArray CliAskPassword(const QString &prompt);
// The program keeps passwords as it stores them, in code page 1252; text
// typed on the terminal or set in the environment is turned into that, and
// the connection sends it in its own encoding. False when the text holds a
// character code page 1252 does not have.
bool CliStoredPassword(const QByteArray &typed, QByteArray &password);
// Whether standard error is a terminal (live progress lines).
bool CliStderrIsTerminal();
// Server texts (replies, names, certificate fields) with their control
// characters shown as escapes: a reply or a listed name must not move the
// cursor, recolour the screen or answer back for the server.
QString CliPrintable(const QString &text);

class TSftpClient;
class QTextStream;
// The terminal's answers to an SFTP client's questions: a host not yet known
// is refused with its fingerprint unless acceptNewHostKey (then it is added
// and said so on err), pass phrases and passwords are read from the terminal.
void SetupCliSftpClient(TSftpClient &client, bool acceptNewHostKey, QTextStream &err);
struct TSftpHostKey;
// The answer to a host not yet known, said on err as ssh says it.
bool CliConfirmHostKey(const TSftpHostKey &key, bool acceptNewHostKey, QTextStream &err);
