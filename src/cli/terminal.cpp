/*
 * Reads secrets from the terminal without echo, makes server text printable and answers an SFTP
 * client's questions. SetupCliSftpClient hangs three callbacks on the client: the one for unknown
 * hosts leads to CliConfirmHostKey, the other two to CliAskPassword. They run later, when the
 * client calls them, so what they refer to must still exist then.
 */
#include "cli/terminal.h"

#include "app/core/cp1252.h"
#include "app/core/textutil.h"
#include "transfer/core/sftpclient.h"

#include <QChar>
#include <QTextStream>

#include <cstdio>
#include <termios.h>
#include <unistd.h>

QByteArray CliAskPassword(const QString &prompt)
{
    // Opened directly and not through standard input, so the prompt works with redirected streams
    // too.
    FILE *tty = fopen("/dev/tty", "r+");
    if (!tty)
        return QByteArray();
    fputs(prompt.toLocal8Bit().constData(), tty);
    fflush(tty);
    termios old{};
    const bool haveTerm = tcgetattr(fileno(tty), &old) == 0;
    if (haveTerm) {
        termios quiet = old;
        // Only ECHO is cleared; line editing such as backspace still works.
        quiet.c_lflag &= ~tcflag_t(ECHO);
        tcsetattr(fileno(tty), TCSAFLUSH, &quiet);
    }
    char buf[1024];
    QByteArray pw;
    if (fgets(buf, sizeof buf, tty))
        pw = QByteArray(buf).trimmed();
    // Without this the terminal would stay without echo after the program ends.
    if (haveTerm)
        tcsetattr(fileno(tty), TCSAFLUSH, &old);
    fputs("\n", tty);
    fclose(tty);
    return pw;
}

bool CliStderrIsTerminal()
{
    return isatty(STDERR_FILENO) != 0;
}

QString CliPrintable(const QString &text)
{
    return PrintableText(text);
}

bool CliStoredPassword(const QByteArray &typed, QByteArray &password)
{
    bool lossless = true;
    // password is written even when false is returned. An é typed on a UTF-8 terminal arrives as
    // C3 A9 and is stored as E9.
    password = cp1252::encode(QString::fromLocal8Bit(typed), &lossless);
    return lossless;
}

void SetupCliSftpClient(TSftpClient &client, bool acceptNewHostKey, QTextStream &err)
{
    // err is captured by reference, so the stream must live as long as the client may call this.
    client.OnUnknownHost = [acceptNewHostKey, &err](const TSftpHostKey &key) {
        return CliConfirmHostKey(key, acceptNewHostKey, err);
    };
    const TSftpSettings s = client.settings();
    client.OnPassphrase = [](const QString &file, int, QByteArray &phrase) {
        phrase = CliAskPassword(QStringLiteral("Enter passphrase for key '%1': ").arg(file));
        // False covers a missing terminal, end of input and a bare Enter alike.
        return !phrase.isEmpty();
    };
    client.OnPassword = [s](int, QByteArray &password) {
        password = CliAskPassword(QStringLiteral("%1@%2's password: ").arg(s.user, s.host));
        return !password.isEmpty();
    };
}

bool CliConfirmHostKey(const TSftpHostKey &key, bool acceptNewHostKey, QTextStream &err)
{
    if (acceptNewHostKey)
        err << "Warning: permanently added " << CliPrintable(key.hostEntry) << " (" << key.keyType << ' '
            << key.fingerprint << ") to the list of known hosts.\n";
    else
        err << "The authenticity of host " << CliPrintable(key.hostEntry) << " can't be established.\n"
            << key.keyType << " key fingerprint is " << key.fingerprint << ".\n"
            << "Check it, then run again with --accept-new-host-key to add it to known_hosts.\n";
    err.flush();
    return acceptNewHostKey;
}
