// markloom-cli publish / delete-remote: the window's "Transfer files to
// server" and "Delete server directory" on the same engine, for scripts.
// Passwords come from the project (decrypted with the settings' key text),
// else from MARKLOOM_FTP_PASSWORD / MARKLOOM_FTP_PROXY_PASSWORD, else from
// a prompt on the terminal; never from the command line.
#include "cli/cli.h"
#include "cli/terminal.h"

#include "app/core/paths.h"
#include "app/core/sizetext.h"
#include "app/core/unicodeinifile.h"
#include "project/core/passwordcrypt.h"
#include "project/core/projectinfo.h"
#include "transfer/core/publish.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMap>

#include <atomic>
#include <csignal>
#include <memory>

namespace {

const char *kPublishUsage =
    "usage: markloom-cli publish --project FILE.prj [--ini SETTINGS]\n"
    "         (--all | --current FILE | --folder FILE | --dir FOLDER [--subdirs] [--filter MASKS])\n"
    "         [--sync] [--overwrite] [--dry-run] [--atomic] [--verify] [--yes]\n\n"
    "Publishes the project's new and changed files to its destination (a folder\n"
    "or an FTP server), as \"Transfer files to server\" does in the window:\n"
    "  --all            all project files (with sub-folders)\n"
    "  --current FILE   only FILE\n"
    "  --folder FILE    the project files in the folder of FILE\n"
    "  --dir FOLDER     all files in FOLDER (--subdirs: and below; --filter: name\n"
    "                   masks such as \"*.htm|*.css\", default *.*)\n"
    "  --sync           first delete files at the destination that the project no\n"
    "                   longer has (not with --current)\n"
    "  --overwrite      copy every file, also when the destination is current\n"
    "  --dry-run        list what would be copied and deleted, and why; change nothing\n"
    "  --atomic         upload each file under a temporary name and rename it\n"
    "  --verify         download each uploaded file again and compare it\n"
    "  --yes            answer yes when the remote directory is the server's root \"/\"\n"
    "  --accept-new-host-key  SFTP: add the key of a host not yet in ~/.ssh/known_hosts\n"
    "                   (a changed key is always refused)\n"
    "  --ini SETTINGS   the program's settings file (key text of stored passwords,\n"
    "                   transfer log switch); the log goes to SETTINGS with \".log\"\n\n"
    "The transfer log lines go to standard output; on a terminal a progress line\n"
    "shows on standard error. Exits 0 on success, 1 when a file or the connection\n"
    "failed, 2 on usage errors.\n";

const char *kDeleteUsage =
    "usage: markloom-cli delete-remote --project FILE.prj [--ini SETTINGS] [--dry-run] --yes [--yes-root]\n\n"
    "Deletes every file and folder below the project's destination (\"Delete\n"
    "server directory\"). Refuses to run without --yes; --dry-run lists what\n"
    "would be deleted. When the destination is the root of the server or of the\n"
    "login (an empty path, \".\", \"/\" or the login folder) it also needs --yes-root.\n"
    "Exits 0 on success, 1 on failures, 2 on usage errors.\n";

// Set by the signal handler and read in TCliObserver::ProcessEvents; the only link between the
// two.
std::atomic<bool> gInterrupted{false};

// Does no more than set the flag, because little else is allowed inside a signal handler. The
// cancelling itself happens later, in normal program flow.
void onSignal(int)
{
    gInterrupted = true;
}

// Connects the publisher's callbacks to the two text streams: log lines go to standard output,
// progress, messages and questions to standard error. The progress line is redrawn in place, and
// FLastWidth remembers how much of it is on the screen, so that other output can wipe it first.
class TCliObserver : public TPublishObserver {
public:
    // When standard error is not a terminal, FLive is false and no progress is drawn, so a
    // redirected log gets no carriage returns.
    TCliObserver(QTextStream &out, QTextStream &err, bool yes) : FOut(out), FErr(err), FYes(yes)
    {
        FLive = CliStderrIsTerminal();
        FTick.start();
    }
    // Set after construction, because the publisher's constructor already needs the observer.
    // Until then it is null, which ProcessEvents checks.
    TPublisher *Publisher = nullptr;

    void LogLine(int indent, const QString &text) override
    {
        clearLive();
        // The indent is raised to at least zero, so a negative one simply prints the text at the
        // margin.
        FOut << QString(qMax(0, indent), QLatin1Char(' ')) << CliPrintable(text) << '\n';
        FOut.flush();
    }
    void Progress(const TPublishProgress &p) override
    {
        // Redraws at most every 200 ms. The timer starts in the constructor, so a very short run
        // may show no progress line at all.
        if (!FLive || FTick.elapsed() < 200)
            return;
        FTick.restart();
        // The bytes are those of the finished files plus the part of the current one, so the
        // figure moves during a large file too. The last four values are filled in by one arg
        // call, so a "%1" inside a file name is not taken for a placeholder.
        QString line = QStringLiteral("%1/%2 files, %3 of %4, %5/s  %6")
                           .arg(p.filesDone)
                           .arg(p.filesTotal)
                           .arg(SizeText(p.bytesDone + p.fileDone, 1024), SizeText(p.bytesTotal, 1024),
                                SizeText(qint64(p.bytesPerSecond), 1024), CliPrintable(p.currentFile));
        // Keeps the line at 100 characters, 97 of text and three dots. A carriage return goes back
        // only to the start of the current screen row, so a line that wraps could not be
        // overwritten.
        if (line.size() > 100)
            line = line.left(97) + QStringLiteral("...");
        // Blanks up to the previous width cover what is left of a longer line: 60 characters after
        // 80 are followed by 20 blanks. The width is then set to the new text alone, because the
        // rest is already blank.
        FErr << '\r' << line.leftJustified(FLastWidth) << Qt::flush;
        FLastWidth = int(line.size());
    }
    void Message(TPublishMessageKind, const QString &text) override
    {
        clearLive();
        QString t = text;
        t.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
        // simplified() also turns single line feeds and runs of blanks into one blank, so each
        // message takes one line.
        FErr << "markloom-cli: " << CliPrintable(t.simplified()) << '\n' << Qt::flush;
    }
    bool AskPassword(const QString &, const QString &text, QByteArray &password) override
    {
        clearLive();
        QString prompt = text;
        prompt.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
        // The text of the question, put on one line, becomes the prompt. A password that cannot be
        // stored and an empty one both return false, which the publisher receives as no password
        // given.
        if (!CliStoredPassword(CliAskPassword(prompt.simplified() + QStringLiteral(" Password: ")), password)) {
            FErr << "markloom-cli: the password holds characters that code page 1252 does not have\n" << Qt::flush;
            return false;
        }
        return !password.isEmpty();
    }
    bool Confirm(const QString &text) override
    {
        // Nothing is asked here: the answer was fixed on the command line. A "no" names the option
        // that would have allowed the step, so the user of a script can see why it was refused.
        if (!FYes) {
            QString t = text;
            t.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
            FErr << "markloom-cli: " << CliPrintable(t.simplified()) << " (not without " << FYesOption << ")\n" << Qt::flush;
        }
        return FYes;
    }
    bool ConfirmHostKey(const TSftpHostKey &key) override
    {
        clearLive();
        return CliConfirmHostKey(key, FAcceptNewHostKey, FErr);
    }
    // Set from --accept-new-host-key after construction; CliConfirmHostKey gets it together with
    // the key.
    bool FAcceptNewHostKey = false;
    // The option that answers the question about the root.
    QString FYesOption = QStringLiteral("--yes");
    void ProcessEvents() override
    {
        // The place where Ctrl+C takes effect: the flag is looked at each time the publisher calls
        // in, and Cancel then runs outside the signal handler.
        if (gInterrupted.load() && Publisher)
            Publisher->Cancel();
    }
    void Finish() { clearLive(); }

private:
    // Overwrites the progress line with blanks and returns to its start. The width goes back to 0,
    // so a second call writes nothing, and neither does a call before the first progress line.
    void clearLive()
    {
        if (FLive && FLastWidth > 0) {
            FErr << '\r' << QString(FLastWidth, QLatin1Char(' ')) << '\r' << Qt::flush;
            FLastWidth = 0;
        }
    }
    QTextStream &FOut;
    QTextStream &FErr;
    bool FYes;
    bool FLive = false;
    int FLastWidth = 0;
    QElapsedTimer FTick;
};

struct TCliSetup {
    TProjectInfo project{QString()};
    TPublishLogSettings log;
};

// Settings file, project file and passwords. Empty text: ready; else the
// usage error.
QString loadProject(const QString &projectFile, const QString &iniOption, TCliSetup &setup)
{
    QString ini = iniOption;
    if (ini.isEmpty()) {
        // The window's own settings file, when there is one.
        TProgramPaths p;
        p.ProgName = QStringLiteral("tessel");
        // This file is optional. When it is missing, ini stays empty, the password key settings
        // are not touched and no log is kept.
        const QString candidate = paths::ComputeAppPath(p) + p.ProgName + QStringLiteral(".ini");
        if (QFileInfo(candidate).isFile())
            ini = candidate;
    } else {
        // A settings file named on the command line has to exist. The error shows the name as it
        // was typed, not the absolute path.
        ini = QFileInfo(ini).absoluteFilePath();
        if (!QFileInfo(ini).isFile())
            return QStringLiteral("settings file not found: ") + iniOption;
    }
    // Without a settings file there is no log; with one, the log is on unless the file switches it
    // off.
    setup.log.UseLog = false;
    if (!ini.isEmpty()) {
        const auto file = TUnicodeIniFile::CreateForRead(ini);
        // Must come before ReadProjectFile, because the key settings are shared state that the
        // decryption of the project's passwords relies on.
        PasswordKeySettings() = ReadPasswordKeySettings(*file);
        setup.log.UseLog = file->ReadBool(QStringLiteral("Config"), QStringLiteral("UseLogFile"), true);
        // The log stands beside the settings file, "tessel.ini" giving "tessel.log".
        setup.log.LogName = paths::ChangeFileExt(ini, QStringLiteral(".log"));
    }
    const QFileInfo pf(projectFile);
    if (!pf.isFile())
        return QStringLiteral("project file not found: ") + projectFile;
    // The name has to be in place before ReadProjectFile, which gets nothing but the project
    // object to tell it what to read.
    setup.project.ProjFileName = pf.absoluteFilePath();
    ReadProjectFile(0, setup.project, 0);
    if (setup.project.ProjPath.isEmpty())
        return QStringLiteral("the project names no folder: ") + projectFile;
    if (setup.project.TransferMode == tmOff)
        return QStringLiteral("the project has no destination (transfer is off)");
    const QString badPassword = QStringLiteral("%1 holds characters that code page 1252 does not have");
    // Each protocol has a variable of its own, so a script can hold both passwords at once. The
    // error text below names the variable that was really used.
    const char *passwordVar = setup.project.Protocol == tpSftp ? "MARKLOOM_SFTP_PASSWORD" : "MARKLOOM_FTP_PASSWORD";
    // The variable only fills a gap: a password from the project wins. If neither exists the field
    // stays empty and no error is raised, which leaves the question to TCliObserver::AskPassword.
    if (setup.project.Password.isEmpty() && qEnvironmentVariableIsSet(passwordVar)
        && !CliStoredPassword(qgetenv(passwordVar), setup.project.Password))
        return badPassword.arg(QLatin1String(passwordVar));
    // Same order for the proxy password, which has one variable for both protocols.
    if (setup.project.ProxyPar.Password.isEmpty() && qEnvironmentVariableIsSet("MARKLOOM_FTP_PROXY_PASSWORD")
        && !CliStoredPassword(qgetenv("MARKLOOM_FTP_PROXY_PASSWORD"), setup.project.ProxyPar.Password))
        return badPassword.arg(QStringLiteral("MARKLOOM_FTP_PROXY_PASSWORD"));
    return QString();
}

// Result of parse(). When error is set, the other two members hold only what came before the
// faulty argument, so callers test it first.
struct TParsed {
    QMap<QString, QString> values;
    QStringList flags;
    QString error;
};

// Sorts the arguments by two lists of allowed names. Names must match exactly, so
// "--project=x.prj" is unknown, and there are no free arguments. It stops at the first error and
// prints nothing; the caller adds the command's name.
TParsed parse(const QStringList &args, const QStringList &valued, const QStringList &flags)
{
    TParsed p;
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        // Tested before everything else, so that "--password=..." does not end in the message for
        // unknown arguments, which would repeat the password on the screen.
        if (a == QLatin1String("--password") || a.startsWith(QLatin1String("--password="))) {
            p.error = QStringLiteral("no passwords on the command line; set MARKLOOM_FTP_PASSWORD");
            return p;
        }
        if (valued.contains(a)) {
            if (i + 1 >= args.size()) {
                p.error = a + QStringLiteral(" needs a value");
                return p;
            }
            // Values may be given once only, since a second --project would silently replace the
            // first. A repeated flag does no harm: callers only ask whether it is contained.
            if (p.values.contains(a)) {
                p.error = a + QStringLiteral(" given twice");
                return p;
            }
            p.values[a] = args[++i];
        } else if (flags.contains(a)) {
            p.flags << a;
        } else {
            p.error = QStringLiteral("unknown argument ") + a;
            return p;
        }
    }
    return p;
}

void installSignals()
{
    // Cleared before the handlers are installed; the other way round, a signal arriving between
    // the two steps would be lost. Both callers do this only after their checks have passed, so
    // until then Ctrl+C ends the program in the usual way.
    gInterrupted = false;
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
}

// Checks the combination of options first, loads settings and project next, then translates the
// options into TPublishOptions and lets a TPublisher do the work. Everything wrong before the
// transfer returns 2; from then on the result decides between 0 and 1.
int runPublish(const QStringList &args, QTextStream &out, QTextStream &err)
{
    if (args.isEmpty() || args.contains(QLatin1String("--help")) || args.contains(QLatin1String("-h"))) {
        (args.isEmpty() ? err : out) << kPublishUsage;
        return args.isEmpty() ? 2 : 0;
    }
    const TParsed a = parse(args, {"--project", "--ini", "--current", "--folder", "--dir", "--filter"},
                            {"--all", "--subdirs", "--sync", "--overwrite", "--dry-run", "--atomic", "--verify", "--yes",
                             "--accept-new-host-key"});
    if (!a.error.isEmpty()) {
        err << "markloom-cli publish: " << a.error << '\n';
        return 2;
    }
    // Counts how many of the four choices were made. Exactly one is valid: "--all --dir img"
    // counts 2 and is refused, just like none at all.
    const int selections = int(a.flags.contains(QStringLiteral("--all"))) + int(a.values.contains(QStringLiteral("--current"))) +
                           int(a.values.contains(QStringLiteral("--folder"))) + int(a.values.contains(QStringLiteral("--dir")));
    if (!a.values.contains(QStringLiteral("--project")) || selections != 1) {
        err << "markloom-cli publish: give --project and one of --all, --current, --folder, --dir\n" << kPublishUsage;
        return 2;
    }
    // Both options would have no effect with the other choices, so they are refused instead of
    // being ignored.
    if ((a.flags.contains(QStringLiteral("--subdirs")) || a.values.contains(QStringLiteral("--filter"))) &&
        !a.values.contains(QStringLiteral("--dir"))) {
        err << "markloom-cli publish: --subdirs and --filter go with --dir\n";
        return 2;
    }
    if (a.flags.contains(QStringLiteral("--sync")) && a.values.contains(QStringLiteral("--current"))) {
        err << "markloom-cli publish: --sync does not go with --current\n";
        return 2;
    }
    TCliSetup setup;
    const QString why = loadProject(a.values.value(QStringLiteral("--project")), a.values.value(QStringLiteral("--ini")), setup);
    if (!why.isEmpty()) {
        err << "markloom-cli publish: " << why << '\n';
        return 2;
    }
    TPublishOptions o;
    if (a.flags.contains(QStringLiteral("--all"))) {
        // The choice and its modifiers share one value joined by "or": "--all --sync" ends up as
        // tsAllFiles, tcSubDirs and tcSync together.
        o.TransferChoice = tsAllFiles | tcSubDirs;
    } else if (a.values.contains(QStringLiteral("--current"))) {
        o.TransferChoice = tsCurrentFile;
        o.CurrentFile = QFileInfo(a.values.value(QStringLiteral("--current"))).absoluteFilePath();
    } else if (a.values.contains(QStringLiteral("--folder"))) {
        o.TransferChoice = tsCurrentDir;
        o.CurrentFile = QFileInfo(a.values.value(QStringLiteral("--folder"))).absoluteFilePath();
    } else {
        o.TransferChoice = tsFolder | (a.flags.contains(QStringLiteral("--subdirs")) ? tcSubDirs : 0);
        const QString dir = a.values.value(QStringLiteral("--dir"));
        // Relative to the project folder first, as the dialog's folder box.
        const QString inProject = QDir(setup.project.ProjPath).filePath(dir);
        // With the project in /site, "--dir img" means /site/img if that folder exists, otherwise
        // img below the current folder. An absolute path is used as given. The lookup does not
        // fail here when neither folder exists.
        o.Directory = QFileInfo(dir).isAbsolute() || !QFileInfo(inProject).isDir() ? QFileInfo(dir).absoluteFilePath()
                                                                                     : QFileInfo(inProject).absoluteFilePath();
        o.Filter = a.values.value(QStringLiteral("--filter"), QStringLiteral("*.*"));
    }
    if (a.flags.contains(QStringLiteral("--sync")))
        o.TransferChoice |= tcSync;
    if (a.flags.contains(QStringLiteral("--overwrite")))
        o.TransferChoice |= tcOverwrite;
    o.DryRun = a.flags.contains(QStringLiteral("--dry-run"));
    // The project can switch this on for good; the command line can add it but has no option to
    // turn it off.
    o.Atomic = a.flags.contains(QStringLiteral("--atomic")) || setup.project.AtomicUpload;
    o.Verify = a.flags.contains(QStringLiteral("--verify"));

    // A copy or connection attempt that does not end after Ctrl+C keeps
    // using the client on its own thread until the process exits.
    auto *ftp = new TExtFtp;
    TCliObserver obs(out, err, a.flags.contains(QStringLiteral("--yes")));
    obs.FAcceptNewHostKey = a.flags.contains(QStringLiteral("--accept-new-host-key"));
    // The publisher refers to project, client and observer, so all three are created before it.
    // The observer gets its pointer back in the next step, before the signal handlers that depend
    // on it are installed.
    auto publisher = std::make_unique<TPublisher>(setup.project, *ftp, obs, setup.log);
    obs.Publisher = publisher.get();
    installSignals();
    const TPublishResult r = publisher->Transfer(o);
    // Asked while the publisher still exists, since it is destroyed right after. The client may go
    // only after the publisher, and not at all while a thread is still using it; the end of the
    // process then reclaims the memory.
    const bool lingers = publisher->Busy();
    publisher.reset();
    if (!lingers)
        delete ftp;
    // Wipes the last progress line, so that the closing message and the shell prompt start on an
    // empty line.
    obs.Finish();
    out.flush();
    if (r.Stopped)
        err << "markloom-cli publish: stopped\n";
    return r.ok() ? 0 : 1;
}

// Follows the same path as runPublish, with fewer options and DeleteServer in place of Transfer.
// Consent comes in two steps: --yes is needed to get past the checks here, --yes-root answers the
// publisher's question about a root directory.
int runDeleteRemote(const QStringList &args, QTextStream &out, QTextStream &err)
{
    if (args.isEmpty() || args.contains(QLatin1String("--help")) || args.contains(QLatin1String("-h"))) {
        (args.isEmpty() ? err : out) << kDeleteUsage;
        return args.isEmpty() ? 2 : 0;
    }
    const TParsed a = parse(args, {"--project", "--ini"}, {"--dry-run", "--yes", "--yes-root", "--accept-new-host-key"});
    if (!a.error.isEmpty()) {
        err << "markloom-cli delete-remote: " << a.error << '\n';
        return 2;
    }
    if (!a.values.contains(QStringLiteral("--project"))) {
        err << kDeleteUsage;
        return 2;
    }
    // Tested before the project is read and without regard to --dry-run, so a trial run needs
    // --yes as well.
    if (!a.flags.contains(QStringLiteral("--yes"))) {
        err << "markloom-cli delete-remote: this deletes the whole published copy; confirm with --yes\n";
        return 2;
    }
    TCliSetup setup;
    const QString why = loadProject(a.values.value(QStringLiteral("--project")), a.values.value(QStringLiteral("--ini")), setup);
    if (!why.isEmpty()) {
        err << "markloom-cli delete-remote: " << why << '\n';
        return 2;
    }
    TDeleteOptions o;
    o.DryRun = a.flags.contains(QStringLiteral("--dry-run"));
    auto *ftp = new TExtFtp;
    // --yes answers the deletion; only --yes-root the deletion at a root.
    TCliObserver obs(out, err, a.flags.contains(QStringLiteral("--yes-root")));
    // Changes the hint that Confirm prints. Whoever gets this far has already given --yes, so
    // naming that option again would not help.
    obs.FYesOption = QStringLiteral("--yes-root");
    obs.FAcceptNewHostKey = a.flags.contains(QStringLiteral("--accept-new-host-key"));
    auto publisher = std::make_unique<TPublisher>(setup.project, *ftp, obs, setup.log);
    obs.Publisher = publisher.get();
    installSignals();
    const TPublishResult r = publisher->DeleteServer(o);
    // Same order as in runPublish: ask whether the client is still in use, destroy the publisher,
    // then delete the client if it is free.
    const bool lingers = publisher->Busy();
    publisher.reset();
    if (!lingers)
        delete ftp;
    obs.Finish();
    out.flush();
    if (r.Stopped)
        err << "markloom-cli delete-remote: stopped\n";
    return r.ok() ? 0 : 1;
}

// The value is not read again; the constant exists so that the registration runs during start-up.
const bool registeredPublish = RegisterCliCommand(
    {QStringLiteral("publish"), QStringLiteral("publish a project's new and changed files to its folder or FTP server"),
     runPublish});
const bool registeredDelete = RegisterCliCommand(
    {QStringLiteral("delete-remote"), QStringLiteral("delete the published copy of a project"), runDeleteRemote});

} // namespace
