#pragma once
// The workers that copy one file each while the engine's thread waits and
// keeps its window live: TCopyThread copies to a local or network folder,
// TWriteFtpThread uploads through the remote folder (FTP or SFTP) and can
// verify the upload by downloading it again. Progress is kept in atomics that the waiting
// thread reads; the only signals between the threads are the user-break
// flag, the client's abort flag and the finished state.
#include <QDateTime>
#include <QString>
#include <QThread>
#include <atomic>

class TRemoteFolder;

enum TFileAction {
    acNone, acCopy, acCompress, acUnCompress, acEncrypt, acDecrypt, acVerify, acZipVerify, acAddVerify,
    acFtpWrite, acFtpRead, acScan, acZipCopy, acSegmentCopy, acPrepare
};

class TCopyThread : public QThread {
public:
    // Created suspended; start() runs it.
    TCopyThread(const QString &ASourceName, const QString &ADestName, int ABufSize = 262144);
    ~TCopyThread() override;

    bool Done() const { return FDone.load(); }
    int ErrorCode() const { return FError.load(); }
    int ErrorType() const { return FErrFlag; }
    QString SysErrorMsg() const { return FSysErrMsg; }
    bool CopyTimeStamp = true;
    bool CheckTime = true;
    QString TempDir;

    // Progress as the waiting thread sees it: the stage and its total, and
    // the bytes done in it.
    TFileAction Action() const { return TFileAction(FAction.load()); }
    qint64 StageSize() const { return FStageSize.load(); }
    qint64 Count() const { return FCount.load(); }

    // Any thread: the copy stops after its current block (result 128).
    virtual void CancelThread();
    // The copy on the calling thread, for a thread that runs copies one
    // after another instead of starting one for each.
    void Execute() { run(); }
    bool UserBreak() const { return FUserBreak.load(); }

    QString SourceName, DestName;

protected:
    void run() override;
    void FinishThread(int code);
    void ReportProgress(TFileAction action, qint64 count);
    void SetSysError(const QString &msg) { FSysErrMsg = msg; }

    int FBufSize;
    std::atomic<bool> FUserBreak{false};
    int FErrFlag = 4096;

private:
    std::atomic<int> FError{0};
    std::atomic<bool> FDone{false};
    std::atomic<int> FAction{acNone};
    std::atomic<qint64> FStageSize{0};
    std::atomic<qint64> FCount{0};
    QString FSysErrMsg;
};

class TWriteFtpThread : public TCopyThread {
public:
    // ADestName: the remote name in the current remote folder, as the
    // server spells it. ATempName: when set, the file goes up under this
    // name and is renamed over ADestName after its size on the server was
    // checked; a refused rename fails the copy and leaves ADestName alone.
    TWriteFtpThread(TRemoteFolder &AFtp, const QString &ASourceName, const QString &ADestDir, const QString &ADestName,
                    bool AVerify, int ABufSize = 262144, const QString &ATempName = QString());
    ~TWriteFtpThread() override;

    qint64 DestSize() const { return FFileSize; }
    QString DestDir() const { return FDestDir; }
    // The name the data went to (the temporary one in atomic mode).
    QString UploadName() const { return FTempName.isEmpty() ? DestName : FTempName; }
    // Set when the upload under the temporary name had completed, so that
    // only the rename is missing.
    bool Renamed() const { return FRenamed.load(); }

    void CancelThread() override;

protected:
    void run() override;

private:
    int compare(class QIODevice &source, class QIODevice &copy);

    TRemoteFolder &FFtp;
    QString FDestDir;
    QString FTempName;
    bool FVerify;
    qint64 FFileSize = 0;
    std::atomic<bool> FRenamed{false};
};
