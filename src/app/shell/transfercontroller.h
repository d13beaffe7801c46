#pragma once
// Publishing from the main window: "Transfer files" (F9) with its dialog and
// preview, "Delete remote directory", the status window, the FTP client the
// runs share, and the rules while a run is going: commands that would start
// another run or change the project are off, and closing the window asks
// first and stops the run before the window goes. With the project's upload
// on save, each saved file of the project is sent in the background; the
// status bar shows how it went, and a file that did not arrive goes with the
// next publish.
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <memory>

struct TPublishLogSettings;

class QAction;
class QLabel;
class QWidget;
class TMDIForm;
class TSaveUploader;
struct TSaveUploadResult;
class THauptForm;
class TExtFtp;
class TPasswordDialog;
class TPublisher;
class TPublishWindowObserver;
class TTransferDialog;
class TTransferStatus;
struct TPublishResult;

class TTransferController : public QObject {
    Q_OBJECT
public:
    explicit TTransferController(THauptForm *host);
    ~TTransferController() override;

    void ActionTransferExecute();
    // Asked after the documents are saved, before a publish starts; false
    // stops it (the link check's warning).
    std::function<bool()> BeforePublish;
    void ActionClearServerExecute();

    // A transfer or deletion is in progress.
    bool Running() const { return FPublisher != nullptr; }
    // Any thread: stops the run (the status window's Cancel).
    void CancelRun();

    TTransferDialog *Dialog();
    TTransferStatus *StatusWindow();
    // The password prompt of runs to a server whose project holds none.
    TPasswordDialog *PasswordDialog();
    TExtFtp &Ftp();
    // The transfer-log lines of the last run, preview or deletion.
    QStringList LastRunLines() const { return FLastLines; }

    // Where runs from the window find known_hosts and the user's default
    // keys (empty: ~/.ssh).
    QString SshDir;
    // The uploads on save and the status bar field that shows them.
    TSaveUploader *Uploader();
    QLabel *UploadLabel();

    // How long closing the window waits for a stopped run to end before it
    // reports that the run does not end (tests shorten it).
    static void SetCloseWaitMs(int ms);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Runs the engine with the status window as its observer; the commands
    // that would disturb it are off meanwhile.
    template <typename Run>
    TPublishResult RunEngine(TPublishWindowObserver &observer, Run run);
    void SetRunning(bool on);
    void Preview(int choice, const QString &directory, const QString &filter);
    void CheckStoppedRun();
    TPublishLogSettings LogSettings() const;
    void DocumentSaved(TMDIForm *doc);
    void UploadStarted(const QString &file);
    void UploadFinished(const TSaveUploadResult &r);
    // Lets the uploads on save end before a run or the window's close;
    // false when they did not within the time.
    bool WaitForUploads(int ms);

    THauptForm *Host;
    TTransferDialog *FDialog = nullptr;
    TTransferStatus *FStatus = nullptr;
    TPasswordDialog *FPassword = nullptr;
    std::unique_ptr<TExtFtp> FFtp;
    TPublisher *FPublisher = nullptr;
    TPublishWindowObserver *FObserver = nullptr;
    QList<QPointer<QObject>> FDisabled; // what SetRunning(true) switched off
    bool FCloseRequested = false;
    QElapsedTimer FStopClock;
    QStringList FLastLines;
    TSaveUploader *FUploader = nullptr;
    QLabel *FUploadLabel = nullptr;
    // Saved while a run goes: uploaded once it has ended.
    QStringList FHeldUploads;
    // The run's own "save all": those files go with the run.
    bool FSavingForRun = false;
    QStringList FSavedForRun;
};
