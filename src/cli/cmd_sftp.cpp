// markloom-cli sftp: checks an SFTP server with the client publishing uses:
// its host key against the user's known_hosts (as ssh does), the logins it
// offers and takes, the SFTP version and extensions. The password never
// comes from the command line: MARKLOOM_SFTP_PASSWORD or a prompt.
#include "cli/cli.h"
#include "cli/terminal.h"
#include "transfer/core/sftpclient.h"

#include <QMap>

namespace {

const char *kUsage =
    "usage: markloom-cli sftp --host HOST [options] test\n\n"
    "actions:\n"
    "  test                    check the host key, log in and show the server's SFTP version and extensions\n\n"
    "options:\n"
    "  --host HOST             server (required)\n"
    "  --port N                port (22)\n"
    "  --user NAME             login name (required)\n"
    "  --key FILE              private key file (default: the agent, then ~/.ssh/id_ed25519, id_ecdsa, id_rsa)\n"
    "  --accept-new-host-key   add the key of a host not yet known to ~/.ssh/known_hosts (a changed key is\n"
    "                          always refused)\n"
    "  --timeout MS            connect time-out (30000)\n"
    "  -v, --verbose           protocol lines on standard error\n\n"
    "A key's pass phrase is asked for on the terminal; the password comes from MARKLOOM_SFTP_PASSWORD or\n"
    "the terminal. Exits 0 on success, 1 on failure, 2 on usage errors.\n";

// Reads the options into a map, checks them, connects once and prints what the client learnt.
// Facts go to out, errors and protocol lines to err.
int runSftp(const QStringList &args, QTextStream &out, QTextStream &err)
{
    if (args.isEmpty() || args.contains(QLatin1String("--help")) || args.contains(QLatin1String("-h"))) {
        (args.isEmpty() ? err : out) << kUsage;
        return args.isEmpty() ? 2 : 0;
    }
    QMap<QString, QString> opt;
    QStringList rest;
    bool verbose = false, acceptNew = false;
    // --password is listed only to get a message of its own instead of "unknown option"; it is
    // refused before its value is looked at, since command lines show up in process lists and
    // shell histories.
    const QStringList valued = {"--host", "--port", "--user", "--key", "--timeout", "--password"};
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        if (a == QLatin1String("-v") || a == QLatin1String("--verbose"))
            verbose = true;
        else if (a == QLatin1String("--accept-new-host-key"))
            acceptNew = true;
        else if (valued.contains(a)) {
            if (a == QLatin1String("--password")) {
                err << "markloom-cli sftp: no passwords on the command line; set MARKLOOM_SFTP_PASSWORD\n";
                return 2;
            }
            if (i + 1 >= args.size()) {
                err << "markloom-cli sftp: " << a << " needs a value\n";
                return 2;
            }
            // A repeated option overwrites the earlier one: --port 22 --port 2222 uses 2222.
            opt[a] = args[++i];
        } else if (a.startsWith(QLatin1String("-"))) {
            err << "markloom-cli sftp: unknown option " << a << '\n';
            return 2;
        } else
            rest << a;
    }
    // The bare words must be exactly one "test"; none, two or another word show the usage.
    if (rest != QStringList{QStringLiteral("test")} || !opt.contains(QStringLiteral("--host"))
        || !opt.contains(QStringLiteral("--user"))) {
        err << kUsage;
        return 2;
    }
    TSftpSettings s;
    s.host = opt.value(QStringLiteral("--host"));
    s.user = opt.value(QStringLiteral("--user"));
    s.keyFile = opt.value(QStringLiteral("--key"));
    bool ok = true;
    // ok catches text that is no unsigned number, such as abc or -1. The range has to be checked
    // before the narrowing to quint16, where 65558 would wrap round to 22.
    const uint port = opt.value(QStringLiteral("--port"), QStringLiteral("22")).toUInt(&ok);
    if (!ok || port == 0 || port > 65535) {
        err << "markloom-cli sftp: invalid port\n";
        return 2;
    }
    s.port = quint16(port);
    // toInt gives 0 for text that is no number, so abc, 0 and -5 all end up as 30000.
    const int timeout = opt.value(QStringLiteral("--timeout"), QStringLiteral("30000")).toInt();
    s.timeoutMs = timeout > 0 ? timeout : 30000;
    s.password = qgetenv("MARKLOOM_SFTP_PASSWORD");

    TSftpClient client(s);
    // Must come before Connect, during which the client may need an answer about the host key, a
    // pass phrase or a password.
    SetupCliSftpClient(client, acceptNew, err);
    if (verbose)
        client.OnLog = [&err](TFtpLogKind k, const QString &t) {
            const char *tag = k == TFtpLogKind::Sent ? "> " : k == TFtpLogKind::Received ? "< " : "* ";
            err << tag << CliPrintable(t) << '\n';
            // Flushed line by line, so the last step is visible while the connection waits.
            err.flush();
        };
    // The result is kept and not acted on at once: host key, banner and offered methods are
    // printed for a failed login too, where they help to find the cause.
    const bool connected = client.Connect();
    const TSftpHostKey &key = client.HostKey();
    if (!key.fingerprint.isEmpty())
        out << "Host key: " << key.keyType << ' ' << key.fingerprint
            << (key.state == TSftpHostKeyState::Known ? " (known)" : "") << '\n';
    if (!client.ServerBanner().isEmpty())
        out << "Server: " << CliPrintable(client.ServerBanner()) << '\n';
    if (!client.AuthMethodsOffered().isEmpty())
        out << "Authentication methods: " << client.AuthMethodsOffered().join(QStringLiteral(", ")) << '\n';
    if (!connected) {
        // Puts the facts gathered so far ahead of the error when both streams go to one terminal.
        out.flush();
        err << "markloom-cli sftp: " << CliPrintable(client.Error()) << '\n';
        return 1;
    }
    out << "Logged in: " << client.AuthMethodUsed() << '\n';
    out << "SFTP version: " << client.SftpVersion() << '\n';
    out << "Extensions:";
    const QStringList ext = client.SftpExtensions();
    if (ext.isEmpty())
        out << " none";
    out << '\n';
    for (const QString &e : ext)
        out << "  " << CliPrintable(e) << '\n';
    // Asks the server, so it has to stay ahead of Disconnect.
    out << "Login folder: " << CliPrintable(client.RealPath(QString())) << '\n';
    client.Disconnect();
    return 0;
}

const bool registered = RegisterCliCommand(
    {QStringLiteral("sftp"), QStringLiteral("test an SFTP server: host key, logins, SFTP version"), runSftp});

} // namespace
