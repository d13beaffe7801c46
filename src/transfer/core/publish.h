#pragma once
// Publishing a project: the transfer of new and changed files to a folder or
// an FTP server (with synchronisation), and the deletion of the published
// copy. One engine for the window and the command-line tool: the caller fills
// TPublishOptions (what the transfer dialog returns), hands in an observer
// (status window and log, or the terminal) and calls Transfer or
// DeleteServer on the thread that owns the observer. Each file is copied by
// a worker thread (TCopyThread / TWriteFtpThread) while the engine waits in
// 10 ms steps and lets the observer process its events, so a window stays
// live and its Cancel button reaches Cancel().
//
// Every observer call comes on the thread that called Transfer/DeleteServer;
// Cancel() alone may come from anywhere.
#include "project/core/projectinfo.h"
#include "transfer/core/extftp.h"
#include "transfer/core/sftpclient.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <atomic>
#include <memory>
#include <optional>
#include <vector>

class TTransferLog;
class TCopyThread;

// The transfer dialog's choice: selection in bits 0-2, then the flags.
enum TTransferSelection {
    tsCurrentFile = 0,  // "Only current file:"
    tsCurrentDir = 1,   // "All project files in current directory:"
    tsAllFiles = 2,     // "All project files" (the dialog returns 10: with sub-folders)
    tsFolder = 3,       // "All files in"
    tsChangedFiles = 4, // "All changed files"
};
constexpr int tcSelectionMask = 7;
constexpr int tcSubDirs = 8;
constexpr int tcSync = 16;
constexpr int tcOverwrite = 32;

// One run of "Transfer files to server".
struct TPublishOptions {
    int TransferChoice = tsAllFiles | tcSubDirs;
    QString CurrentFile;       // full name of the active document (selections 0, 1)
    QString Directory;         // full folder chosen for "All files in" (selection 3)
    QString Filter = QStringLiteral("*.*"); // name masks of selection 3
    QStringList ChangedFiles;  // documents whose WasChanged was set (selection 4)
    // Files an upload on save did not deliver: sent first, whole, whatever
    // the selection (a half-written copy at the server may look newer).
    QStringList PendingFiles;
    // Lists what would be copied and deleted, and why, without changing
    // anything (no folders made, no templates expanded, no log file).
    bool DryRun = false;
    // Uploads each file under a temporary name in its folder and renames it
    // over the old one after its size was checked (project option).
    bool Atomic = false;
    // Downloads every uploaded file again and compares it.
    bool Verify = false;
    int TransferTimeoutMs = 60000;
};

// One run of "Delete server directory" (the question was already answered).
struct TDeleteOptions {
    bool DryRun = false;
};

// The transfer log file and whether it is written ("UseLogFile").
struct TPublishLogSettings {
    bool UseLog = true;
    QString LogName;           // settings file name with the extension "log"
    QString ProgramVersion = QStringLiteral(MARKLOOM_VERSION);
};

// What a dry run (and the confirmation before deleting) lists.
struct TPlannedAction {
    enum Kind { paCopy, paDelete, paDeleteDir };
    enum Reason { prNew, prNewer, prOverwrite, prOrphan, prTree, prSizeDiffers };
    Kind kind = paCopy;
    Reason reason = prNew;
    QString path;              // below the destination root, "/"-separated
    qint64 size = 0;
};
QString PlannedReasonText(TPlannedAction::Reason r); // "new", "newer", "overwrite", ...

struct TPublishProgress {
    int filesDone = 0;         // files handled (copied, or found current)
    int filesTotal = 0;        // candidates found in the source folders
    qint64 bytesDone = 0;
    qint64 bytesTotal = 0;
    QString currentFile;       // below the project folder
    qint64 fileDone = 0;       // of the file being copied
    qint64 fileSize = 0;
    double bytesPerSecond = 0; // over the copying so far
};

enum class TPublishMessageKind { Warning, Error, Information };

// The status window, the terminal, or a test. Defaults do nothing and answer
// questions with "no".
class TPublishObserver {
public:
    virtual ~TPublishObserver() = default;

    // ---- status window (TTransferStatus)
    virtual void ShowWindow(const QString &title, const QString &action, const QString &target) {}
    virtual void SetAction(const QString &text) {}
    virtual void SetDirectory(const QString &text) {}
    virtual void SetStatus(const QString &text) {}
    virtual void SetError(const QString &text) {}
    virtual void SetPosition(int percent) {}
    virtual void StartDelete() {}
    virtual void StartSync() {}
    virtual void StartCopy() {}
    // Bytes of the current file (UpdateProgress), with the run's totals.
    virtual void Progress(const TPublishProgress &p) {}
    // The end of a run: the result box (NDel < 0: failed run).
    virtual void CloseWindow(int nDel, int nCop, bool stopped) {}
    // The window goes away without a result box (a message follows).
    virtual void HideWindow() {}

    // ---- logs
    // Each line of the transfer log, as it is written (also when the log
    // file is off), indent in blanks.
    virtual void LogLine(int indent, const QString &text) {}
    // The FTP client's protocol lines (status, sent, received, errors).
    virtual void ProtocolLine(TFtpLogKind kind, const QString &text) {}
    // A dry run's findings, in the order the real run would act.
    virtual void Planned(const TPlannedAction &a) {}

    // ---- messages and questions
    // A message that ends the run ("Connection to FTP server: ... failed!").
    virtual void Message(TPublishMessageKind kind, const QString &text) {}
    // Password prompt (title "FTP connection"); false: the run stops.
    virtual bool AskPassword(const QString &title, const QString &text, QByteArray &password) { return false; }
    // A yes/no question; used before deleting or synchronising at the
    // server's root "/".
    virtual bool Confirm(const QString &text) { return false; }
    // SFTP: a host not yet in known_hosts; yes connects and adds its key.
    virtual bool ConfirmHostKey(const TSftpHostKey &key) { return false; }
    // Before synchronisation removes files: the list, asked once. Runs that
    // delete nothing do not ask. Default: yes (the choice was made already).
    virtual bool ConfirmDeletions(const std::vector<TPlannedAction> &list) { return true; }
    // Whether to list the deletions first (one extra pass over the
    // destination) and ask ConfirmDeletions.
    virtual bool PreviewDeletions() const { return false; }

    // Called every 10 ms while a worker copies, and between files: a window
    // processes its events here.
    virtual void ProcessEvents() {}
};

struct TPublishResult {
    int NDel = 0;              // -1: a failed FTP run
    int NCop = 0;
    bool Stopped = false;      // Cancel
    bool Failed = false;       // any file or the connection failed
    bool ConnectionFailed = false;
    QString Message;           // the message that ended the run, if any
    std::vector<TPlannedAction> Plan; // dry run
    bool ok() const { return !Failed && !Stopped; }
};

class TPublisher {
public:
    // The engine uses the project's settings and the given FTP client (the
    // main window's); it keeps no state between runs besides the client.
    TPublisher(TProjectInfo &project, TExtFtp &ftp, TPublishObserver &observer,
               const TPublishLogSettings &log = {});
    ~TPublisher();

    // "Transfer files to server" after the dialog (steps 4 on).
    TPublishResult Transfer(const TPublishOptions &options);
    // "Delete server directory" after the question.
    TPublishResult DeleteServer(const TDeleteOptions &options = {});

    // Any thread: stops the run at the next file, the running copy after its
    // current block, and a connection attempt.
    void Cancel();
    // Where known_hosts and the user's default keys are (empty: ~/.ssh).
    void SetSshDir(const QString &dir);
    bool Stopped() const { return FStopped.load(); }
    // A run is in progress (also while a worker that did not end after
    // Cancel is still finishing): nothing else may use the FTP client.
    bool Busy() const;

    // ---- the workers, public for tests; counters are increased
    bool CopyLocalFiles(const QString &ASourceRoot, const QString &ADestRoot, const QString &ASubDir,
                        const QString &AMask, bool ARecurse, bool AUseTypes, bool AOverwrite,
                        TTextChange ACaseMode, int &NCop);
    void SyncLocalFiles(const QString &ASourceRoot, const QString &ADestRoot, const QString &ASubDir,
                        const QString &AMask, bool ARecurse, bool AUseTypes, TTextChange ACaseMode, int &NDel);
    bool UploadFiles(const QString &ASourceRoot, const QString &ASubDir, const QString &AMask, bool ARecurse,
                     bool AUseTypes, bool AOverwrite, int &NCop);
    void SyncRemoteFiles(const QString &ASourceRoot, const QString &ASubDir, const QString &AMask, bool ARecurse,
                         bool AUseTypes, int &NDel);
    void DeleteLocalTree(const QString &ARoot, const QString &APath, int &NDel, bool ADeleteFiles);
    bool DeleteRemoteTree(const QString &AName, int &NDel);

    // The project's type list as masks ("htm*|htt|css|js|gif|jpg|png").
    static QString ProjectTypeMasks(const TProjectInfo &p);
    // A file a run would publish: inside the project folder, of the
    // project's types, not a working or hidden file.
    static bool IsPublishedFile(const TProjectInfo &p, const QString &file);
    // Why a direct destination must not be used (empty: usable): empty, the
    // file-system root, the home folder, the project folder, inside it or
    // around it.
    static QString CheckDirectDestination(const QString &ADest, const QString &AProjPath);

private:
    struct Impl;
    struct RunClaim;
    // Holds the publisher for one run; none when transfer is off or another
    // run (or a connection still winding down) has it.
    std::optional<RunClaim> ClaimRun(TPublishResult &r, bool ADryRun);

    std::unique_ptr<Impl> d;
    std::atomic<bool> FStopped{false};
    std::atomic<bool> FBusy{false};
};
