// markloom-cli ftp: a connection tester and scripting tool on the same FTP
// client the transfer uses. The password never comes from the command line
// (other users can read it there): MARKLOOM_FTP_PASSWORD or a prompt.
#include "cli/cli.h"
#include "cli/terminal.h"
#include "transfer/core/extftp.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>

#include <cstdio>
#include <functional>

namespace {

// Keep this text in step with runFtp: an option is known there through the valued list or the
// chain of comparisons, an action through the arity table and the chain of branches after the
// connection.
const char *kUsage =
    "usage: markloom-cli ftp [options] ACTION [ARGUMENTS]\n\n"
    "actions:\n"
    "  test                 connect, log in and show the server and TLS data\n"
    "  ls [DIR]             list a directory with sizes and times (UTC)\n"
    "  mkdir DIR            create DIR with all missing parents\n"
    "  rmdir DIR            remove an empty directory\n"
    "  put LOCAL [REMOTE]   upload a file (REMOTE may hold a directory part)\n"
    "  get REMOTE [LOCAL]   download a file\n"
    "  rm NAME              delete a file\n"
    "  mv OLD NEW           rename a file\n"
    "  touch NAME TIME      set a file's time (TIME as 2024-01-31T12:00:00, UTC)\n"
    "  mirror LOCAL [DIR]   upload a folder tree over one connection, with file times\n"
    "  quote COMMAND...     send a raw command and print the reply\n\n"
    "options:\n"
    "  --host HOST          server (required)\n"
    "  --port N             port (21; 990 with --tls implicit)\n"
    "  --user NAME          login name (anonymous)\n"
    "  --tls MODE           off, auto (if available), required, implicit (off)\n"
    "  --active             active data connections (default passive)\n"
    "  --ca FILE            extra trusted root certificate (PEM)\n"
    "  --fingerprint FP     accept only a server certificate with this SHA-256 fingerprint\n"
    "  --proxy HOST[:PORT]  FTP proxy (port 2121 when missing)\n"
    "  --proxy-user NAME    proxy login (its password from MARKLOOM_FTP_PROXY_PASSWORD)\n"
    "  --proxy-type N       1 USER user@host, 2 SITE, 3 OPEN, 4 USER user@fwuser@host,\n"
    "                       5 transparent, 6 USER user@host fwuser (1)\n"
    "  --tls-max 1.2        do not negotiate TLS 1.3\n"
    "  --ipv6               prefer IPv6\n"
    "  --timeout MS         connect and reply time-out (30000)\n"
    "  -v, --verbose        protocol log on standard error (logins masked)\n\n"
    "The password comes from MARKLOOM_FTP_PASSWORD, or is asked for on the terminal.\n"
    "Exits 0 on success, 1 with the server's reply on failure, 2 on usage errors.\n";

QString printable(const QString &text)
{
    return CliPrintable(text);
}

// Turns typed password bytes into the stored form the client settings take. False means a usage
// error: the message is already printed, and the callers only have to return 2.
bool storedPassword(const QByteArray &typed, QByteArray &password, QTextStream &err)
{
    if (CliStoredPassword(typed, password))
        return true;
    err << "markloom-cli ftp: the password holds characters that code page 1252 does not have\n";
    return false;
}

// An invalid time becomes a dash padded with blanks, so the names behind it in the ls output stay
// in their column.
QString formatTime(const QDateTime &t)
{
    return t.isValid() ? t.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : QStringLiteral("-                  ");
}

// Common exit for an action that failed on the server. The client's error text is printed before
// Disconnect, while it still belongs to the failed step, and the fixed result 1 lets callers write
// "return fail(...)".
int fail(TExtFtp &ftp, QTextStream &err, const QString &what)
{
    err << "markloom-cli ftp: " << printable(what) << ": " << printable(ftp.IndyError()) << '\n';
    ftp.Disconnect();
    return 1;
}

// Goes from cheap checks to costly ones: sort the arguments, check action and argument count, fill
// the client's settings, get the passwords, and only then connect and run one action. Usage errors
// found before the connection return 2 without any network traffic.
int runFtp(const QStringList &argsIn, QTextStream &out, QTextStream &err)
{
    if (argsIn.isEmpty() || argsIn.contains(QLatin1String("--help")) || argsIn.contains(QLatin1String("-h"))) {
        (argsIn.isEmpty() ? err : out) << kUsage;
        return argsIn.isEmpty() ? 2 : 0;
    }
    QMap<QString, QString> opt;
    QStringList rest;
    bool verbose = false, active = false, ipv6 = false;
    const QStringList valued = {"--host", "--port", "--user", "--tls", "--ca", "--fingerprint", "--proxy",
                                "--proxy-user", "--proxy-type", "--timeout", "--password", "--tls-max"};
    // Options may stand before, between or after the action and its arguments; whatever is not an
    // option is kept in order in rest. An argument with a single dash other than -v also lands
    // there.
    for (int i = 0; i < argsIn.size(); ++i) {
        const QString &a = argsIn[i];
        if (a == QLatin1String("-v") || a == QLatin1String("--verbose"))
            verbose = true;
        else if (a == QLatin1String("--active"))
            active = true;
        else if (a == QLatin1String("--passive"))
            active = false;
        else if (a == QLatin1String("--ipv6"))
            ipv6 = true;
        else if (valued.contains(a)) {
            // The option is in the valued list only so that it reaches this branch and gets a
            // message of its own, not the one for unknown options.
            if (a == QLatin1String("--password")) {
                err << "markloom-cli ftp: no passwords on the command line; set MARKLOOM_FTP_PASSWORD\n";
                return 2;
            }
            if (i + 1 >= argsIn.size()) {
                err << "markloom-cli ftp: " << a << " needs a value\n";
                return 2;
            }
            // The next argument is taken as the value whatever it looks like, and the index moves
            // past it. A repeated option keeps its last value.
            opt[a] = argsIn[++i];
        } else if (a.startsWith(QLatin1String("--"))) {
            err << "markloom-cli ftp: unknown option " << a << '\n';
            return 2;
        } else
            rest << a;
    }
    if (rest.isEmpty() || !opt.contains(QStringLiteral("--host"))) {
        err << kUsage;
        return 2;
    }
    const QString action = rest.takeFirst();
    // Number of arguments after the action: zero or more means exactly that many, -1 at most one,
    // -2 one or two, -3 at least one.
    const QMap<QString, int> arity = {{"test", 0}, {"ls", -1}, {"mkdir", 1}, {"rmdir", 1}, {"put", -2}, {"get", -2},
                                      {"rm", 1}, {"mv", 2}, {"touch", 2}, {"quote", -3}, {"mirror", -2}};
    if (!arity.contains(action)) {
        err << "markloom-cli ftp: unknown action \"" << action << "\"\n";
        return 2;
    }
    const int n = arity.value(action);
    // For example "mv a.htm" has one argument where 2 are needed and is refused, while "put a.htm"
    // passes because -2 accepts one or two. The branches below rely on this check when they read
    // rest[0] and rest[1].
    const bool countOk = n >= 0 ? rest.size() == n : n == -1 ? rest.size() <= 1 : n == -2 ? (rest.size() == 1 || rest.size() == 2) : !rest.isEmpty();
    if (!countOk) {
        err << "markloom-cli ftp: wrong number of arguments for " << action << '\n';
        return 2;
    }

    // The numbers are handed to SetSecureTransfer as they are; 3 (implicit) also changes the
    // default port below.
    const QMap<QString, int> tlsModes = {{"off", 0}, {"auto", 1}, {"required", 2}, {"implicit", 3}};
    const QString tls = opt.value(QStringLiteral("--tls"), QStringLiteral("off"));
    if (!tlsModes.contains(tls)) {
        err << "markloom-cli ftp: --tls must be off, auto, required or implicit\n";
        return 2;
    }
    // The client takes folder and file name of the certificate separately, the folder with a
    // closing slash. From /work, "--ca certs/root.pem" gives "/work/certs/" and "root.pem";
    // without the option both stay empty.
    const QFileInfo ca(opt.value(QStringLiteral("--ca")));
    TExtFtp ftp(opt.contains(QStringLiteral("--ca")) ? ca.absolutePath() + QLatin1Char('/') : QString(),
                opt.contains(QStringLiteral("--ca")) ? ca.fileName() : QString(), QString(), QString(), QByteArray());
    // A reference into the client, so each assignment to s below changes the settings that
    // DoConnect will use.
    TFtpClientSettings &s = ftp.settings();
    s.host = opt.value(QStringLiteral("--host"));
    const int mode = tlsModes.value(tls);
    bool ok = true;
    // The default is put in as text, so a given port and a default one take the same path: "--tls
    // implicit" alone yields 990, the other modes 21. Text that is not a number clears ok.
    s.port = quint16(opt.value(QStringLiteral("--port"), mode == 3 ? QStringLiteral("990") : QStringLiteral("21")).toUInt(&ok));
    if (!ok || s.port == 0) {
        err << "markloom-cli ftp: invalid port\n";
        return 2;
    }
    s.user = opt.value(QStringLiteral("--user"), QStringLiteral("anonymous"));
    s.passive = !active;
    ftp.UseIPv6 = ipv6;
    // toInt gives 0 for text that is no number, so a bad value, zero and a negative number all
    // fall back to 30000 ms. The same limit then serves for connecting and for reading replies.
    const int timeout = opt.value(QStringLiteral("--timeout"), QStringLiteral("30000")).toInt();
    s.connectTimeoutMs = timeout > 0 ? timeout : 30000;
    s.readTimeoutMs = s.connectTimeoutMs;
    ftp.SetSecureTransfer(mode);
    if (opt.value(QStringLiteral("--tls-max")) == QLatin1String("1.2"))
        s.tlsMaxVersion = 0x0303; // TLS1_2_VERSION
    else if (opt.contains(QStringLiteral("--tls-max"))) {
        err << "markloom-cli ftp: --tls-max takes 1.2\n";
        return 2;
    }
    if (opt.contains(QStringLiteral("--fingerprint"))) {
        // The fingerprint and the verify mode that goes with it are set together; without the
        // option the client keeps its own default for both.
        ftp.VerifyPeerMode = 2;
        ftp.PeerFingerprint = opt.value(QStringLiteral("--fingerprint"));
    }
    if (opt.contains(QStringLiteral("--proxy"))) {
        const QString p = opt.value(QStringLiteral("--proxy"));
        // The last colon splits host and port: "fw.local:2122" gives "fw.local" and 2122, while
        // "fw.local" alone gets 2121. A colon in first place does not count as a separator, since
        // no host would be left.
        const int colon = p.lastIndexOf(QLatin1Char(':'));
        s.proxy.Server = colon > 0 ? p.left(colon) : p;
        s.proxy.Port = colon > 0 ? p.mid(colon + 1).toInt() : 2121;
        s.proxy.Username = opt.value(QStringLiteral("--proxy-user"));
        if (!storedPassword(qgetenv("MARKLOOM_FTP_PROXY_PASSWORD"), s.proxy.Password, err))
            return 2;
        s.proxy.Mode = opt.value(QStringLiteral("--proxy-type"), QStringLiteral("1")).toInt();
        // Checked against the first and last proxy type. Text that is not a number arrives here as
        // 0 from toInt.
        if (s.proxy.Mode < fpcmUserSite || s.proxy.Mode > fpcmUserHostFireWallID) {
            err << "markloom-cli ftp: --proxy-type must be 1 to 6\n";
            return 2;
        }
    }
    // Being set is what counts, not having content: a variable set to nothing gives an empty
    // password and no prompt. That keeps scripts from hanging at a question.
    if (qEnvironmentVariableIsSet("MARKLOOM_FTP_PASSWORD"))
    {
        if (!storedPassword(qgetenv("MARKLOOM_FTP_PASSWORD"), s.password, err))
            return 2;
    } else if (s.user != QLatin1String("anonymous") && s.user != QLatin1String("ftp")) {
        // Reached for a named login without the variable. The two usual names for anonymous
        // access, "anonymous" and "ftp", skip the prompt and get a placeholder in the customary
        // form of a mail address.
        if (!storedPassword(CliAskPassword(QStringLiteral("Password for %1@%2: ").arg(s.user, s.host)), s.password, err))
            return 2;
    } else
        s.password = "anonymous@";
    if (verbose) {
        // Holds err by reference, which is fine because the caller's stream outlives the local
        // client. Flushing after each line keeps the log current while a command is still waiting
        // for its reply.
        ftp.OnLog = [&err](TFtpLogKind k, const QString &t) {
            const char *tag = k == TFtpLogKind::Sent ? "> " : k == TFtpLogKind::Received ? "< " : "* ";
            err << tag << printable(t) << '\n';
            err.flush();
        };
    }

    if (!ftp.DoConnect(1, true))
        return fail(ftp, err, QStringLiteral("connection to %1:%2 failed").arg(s.host).arg(s.port));
    // The connection data is the result of "test" but only a side note for the other actions.
    // Sending it to standard error there leaves standard output to the listing or the reply that a
    // script wants to read.
    QTextStream &info = action == QLatin1String("test") ? out : err;
    info << "Connected to " << ftp.ServerName() << '\n';
    if (ftp.tlsActive()) {
        info << "TLS: " << ftp.tlsVersion() << (ftp.dataProtected() ? ", data connections protected" : ", data connections clear") << '\n';
        info << "Certificate fingerprint (SHA-256): " << ftp.Fingerprint() << '\n';
        info << "Certificate issuer: " << printable(ftp.CertInfo().Issuer) << ", valid until "
             << ftp.CertInfo().ValidUntil.toUTC().toString(Qt::ISODate) << '\n';
    } else {
        info << "TLS: none\n";
    }
    // Written out now, so the connection lines show before a long action begins.
    info.flush();

    // Only "quote" changes this; the other actions leave early through a return when they fail.
    int rc = 0;
    if (action == QLatin1String("test")) {
        out << "Directory: " << printable(ftp.RemoteDir()) << '\n';
        out << "Features: " << printable(ftp.CapabilitiesString()) << '\n';
    } else if (action == QLatin1String("ls")) {
        if (!rest.isEmpty() && !ftp.ChangeToDir(rest[0]))
            return fail(ftp, err, QStringLiteral("cannot enter %1").arg(rest[0]));
        TDirectoryList dirs;
        // Folders come back in the local list, files in a list inside the client that FileList()
        // hands out. Both calls must succeed before anything is printed, so a failed listing
        // prints no half result.
        if (!ftp.GetDirList(dirs) || !ftp.GetFileList())
            return fail(ftp, err, QStringLiteral("listing failed"));
        for (int i = 0; i < dirs.Count(); ++i)
            out << "d " << QStringLiteral("-").rightJustified(12) << "  " << formatTime(dirs.Info(i).FModifiedDateGMT)
                << "  " << printable(dirs.Name(i)) << "/\n";
        const TFileList &files = ftp.FileList();
        // Unlike the folders, whose time is read from the list entry, a file's time is asked from
        // the client by name.
        for (int i = 0; i < files.Count(); ++i)
            out << "f " << QString::number(files.Info(i).FSize).rightJustified(12) << "  "
                << formatTime(ftp.GetTimeStamp(files.Name(i), true)) << "  " << printable(files.Name(i)) << '\n';
    } else if (action == QLatin1String("mkdir")) {
        if (!ftp.ForceDir(rest[0]))
            return fail(ftp, err, QStringLiteral("cannot create %1").arg(rest[0]));
    } else if (action == QLatin1String("rmdir")) {
        if (!ftp.DeleteDir(rest[0]))
            return fail(ftp, err, QStringLiteral("cannot remove %1").arg(rest[0]));
    } else if (action == QLatin1String("put")) {
        // Without REMOTE the upload keeps the local file's own name, without its folders.
        QString remote = rest.value(1, QFileInfo(rest[0]).fileName());
        const int slash = remote.lastIndexOf(QLatin1Char('/'));
        // The directory part is entered first and the file then sent under its bare name:
        // "a/b/c.htm" runs ForceDir("a/b") and uploads "c.htm". For "/c.htm" the part before the
        // slash is empty, so the root is named explicitly.
        if (slash >= 0) {
            if (!ftp.ForceDir(slash == 0 ? QStringLiteral("/") : remote.left(slash)))
                return fail(ftp, err, QStringLiteral("cannot enter %1").arg(remote.left(slash)));
            remote = remote.mid(slash + 1);
        }
        const int code = ftp.CopyFile(rest[0], remote);
        if (code != 0)
            return fail(ftp, err, QStringLiteral("upload failed (%1)").arg(code));
        // The file itself has arrived by now, so a server that refuses to set times causes a
        // warning and the exit status stays 0.
        if (!ftp.SetTimeStampFromFile(rest[0], remote, true))
            err << "markloom-cli ftp: warning: time not set: " << printable(ftp.IndyError()) << '\n';
    } else if (action == QLatin1String("get")) {
        // Without LOCAL the last part of the remote path is used, in the current folder:
        // "pub/a.zip" is saved as "a.zip".
        const QString local = rest.value(1, rest[0].section(QLatin1Char('/'), -1));
        QFile f(local);
        // Opened before the transfer, so a place that cannot be written is found before any data
        // is fetched. Opening also empties a file that is already there.
        if (!f.open(QIODevice::ReadWrite | QIODevice::Truncate)) {
            err << "markloom-cli ftp: cannot write " << local << '\n';
            ftp.Disconnect();
            return 1;
        }
        const int code = ftp.Fill(rest[0], f);
        if (code != 0) {
            // A failed download leaves no partial file behind that could pass for a complete one.
            f.close();
            f.remove();
            return fail(ftp, err, QStringLiteral("download failed (%1)").arg(code));
        }
    } else if (action == QLatin1String("rm")) {
        if (!ftp.DeleteFile(rest[0], true))
            return fail(ftp, err, QStringLiteral("cannot delete %1").arg(rest[0]));
    } else if (action == QLatin1String("mv")) {
        if (!ftp.RenameFile(rest[0], rest[1], true))
            return fail(ftp, err, QStringLiteral("cannot rename %1").arg(rest[0]));
    } else if (action == QLatin1String("touch")) {
        // Checked only after the connection is up, so this usage error has to disconnect before it
        // returns 2.
        QDateTime t = QDateTime::fromString(rest[1], Qt::ISODate);
        if (!t.isValid()) {
            err << "markloom-cli ftp: invalid time " << rest[1] << '\n';
            ftp.Disconnect();
            return 2;
        }
        // ISO text without a zone is read as local time. Changing only the time spec keeps the
        // clock reading, so 2024-01-31T12:00:00 means 12:00 UTC and is not shifted by the
        // computer's zone. Text with "Z" or an offset is already definite and stays as it is.
        if (t.timeSpec() == Qt::LocalTime)
            t.setTimeSpec(Qt::UTC);
        if (!ftp.SetTimeStamp(rest[0], t, true))
            return fail(ftp, err, QStringLiteral("cannot set the time of %1").arg(rest[0]));
    } else if (action == QLatin1String("mirror")) {
        if (!QFileInfo(rest[0]).isDir()) {
            err << "markloom-cli ftp: " << printable(rest[0]) << " is not a folder\n";
            ftp.Disconnect();
            return 2;
        }
        int files = 0;
        // Uploads one folder and then calls itself for each sub-folder; a std::function is used
        // because the lambda must be able to name itself. Each call enters its remote directory
        // through ForceDir and climbs out through ForceDirUp, so the caller finds the connection
        // in the directory where it was. That is why sub-folders are passed by bare name.
        std::function<bool(const QString &, const QString &)> upload = [&](const QString &localDir, const QString &remote) {
            if (!ftp.ForceDir(remote))
                return false;
            const int levels = ftp.DCount; // nested ForceDir calls overwrite it
            const QDir dir(localDir);
            // Files go before sub-folders, both sorted by name, so a run has a predictable order.
            // Hidden entries are left out, because QDir lists them only when asked with
            // QDir::Hidden.
            for (const QString &name : dir.entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name)) {
                const int code = ftp.CopyFile(dir.filePath(name), name);
                // The first failed file ends the whole mirror: false travels up through every
                // level and the caller reports "mirror stopped". Files sent before that stay on
                // the server.
                if (code != 0) {
                    err << "markloom-cli ftp: " << dir.filePath(name) << ": upload failed (" << code << ")\n";
                    return false;
                }
                // A time that cannot be set does not stop the mirror.
                ftp.SetTimeStampFromFile(dir.filePath(name), name, true);
                ++files;
            }
            for (const QString &sub : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
                if (!upload(dir.filePath(sub), sub))
                    return false;
            // The calls for the sub-folders have left their own count here. ForceDirUp needs the
            // one that belongs to this call's ForceDir, or it would not return to the caller's
            // directory.
            ftp.DCount = levels;
            return ftp.ForceDirUp();
        };
        // Without DIR the remote directory gets the name of the local folder: "mirror
        // /home/me/site" goes into "site".
        if (!upload(rest[0], rest.value(1, QFileInfo(rest[0]).fileName())))
            return fail(ftp, err, QStringLiteral("mirror stopped"));
        out << files << " files uploaded\n";
    } else if (action == QLatin1String("quote")) {
        try {
            // The remaining arguments are joined again with single blanks, so a command need not
            // be quoted in the shell.
            const TFtpReply r = ftp.quote(rest.join(QLatin1Char(' ')));
            for (const QString &l : r.lines)
                out << printable(l) << '\n';
            // FTP replies from 400 up report a temporary or permanent failure: 550 gives exit
            // status 1, 226 gives 0. The reply text is printed in both cases.
            rc = r.code >= 400 ? 1 : 0;
        } catch (const EFtpError &e) {
            err << "markloom-cli ftp: " << printable(e.message()) << '\n';
            rc = 1;
        }
    }
    ftp.Disconnect();
    out.flush();
    return rc;
}

const bool registered = RegisterCliCommand(
    {QStringLiteral("ftp"), QStringLiteral("test an FTP server and list, upload, download, rename, delete files"), runFtp});

} // namespace
