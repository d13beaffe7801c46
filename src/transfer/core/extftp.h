#pragma once
// TExtFtp: the program's FTP client as the transfer commands use it. It adds
// to the protocol engine the name mapping, remote folder creation with a
// count of levels, cached listings, time stamps, delete/rename helpers,
// uploads and downloads that reconnect and retry with numeric result codes,
// the recorded error and the protocol log.
#include "transfer/core/ftpclient.h"
#include "transfer/core/ftperror.h"
#include "transfer/core/ftplogfile.h"
#include "transfer/core/ftpparams.h"
#include "transfer/core/ftptls.h"
#include "transfer/core/remotefolder.h"

#include <QDateTime>
#include <QHash>
#include <QIODevice>
#include <QSet>
#include <QString>
#include <atomic>
#include <functional>
#include <utility>
#include <vector>

class TFtpFileInfo {
public:
    QString FFileName;
    qint64 FSize = 0;
    QDateTime FModifiedDate;    // local
    QDateTime FModifiedDateGMT; // UTC
};

// Names (case-sensitive) with their listing data.
class TFileList {
public:
    void Clear() { m_items.clear(); }
    int Count() const { return int(m_items.size()); }
    int IndexOf(const QString &name) const;
    void Add(const QString &name, const TFtpFileInfo &info) { m_items.emplace_back(name, info); }
    const QString &Name(int i) const { return m_items.at(size_t(i)).first; }
    const TFtpFileInfo &Info(int i) const { return m_items.at(size_t(i)).second; }
    QStringList Names() const;

private:
    std::vector<std::pair<QString, TFtpFileInfo>> m_items;
};
using TDirectoryList = TFileList;

enum TFtpEncoding { feASCII, fe8Bit, feUtf8 };

// Result codes of Flush, Fill and CopyFile (also used by the copy threads).
enum TFtpResult {
    frOk = 0,
    frCancelled = 128,
    frNoDestName = 257,
    frSourceMissing = 258,
    frSourceRead = 260,
    frSizeDiffers = 277,
    frDownloadFailed = 280,
    frUploadFailed = 281,
    frNoConnection = 282,
    frConnectionLost = 283,
    frDataConnection = 284,
    frTimeout = 285,
    frContentDiffers = 286,
    frVerifyRead = 772,
};

// The client certificate set: settings "ClientRootCertFile", "ClientCertFile",
// "ClientKeyFile" and "ClientKeyPassPhrase", names relative to the program's
// folder. No key ships with the program; the files are used only when present.
struct TFtpCertSettings {
    QString RootFile = QStringLiteral("kestrelroot.pem");
    QString CertFile = QStringLiteral("kestrel.crt");
    QString KeyFile = QStringLiteral("kestrel.key");
    QByteArray PassPhrase = QByteArrayLiteral("vokimpur");
};

// Is path dir itself or inside it? Whole path components, case ignored.
bool FtpPathIsBelow(const QString &path, const QString &dir);

using TGetPassword = std::function<void(QByteArray &password)>;
using TConfirmPeerCert = std::function<bool(const TCerticateInfo &info)>;

class TExtFtp : public TFtpClient, public TRemoteFolder {
public:
    // Path: the program's folder (with trailing "/"); the others as in TFtpCertSettings.
    TExtFtp(const QString &Path, const QString &Root, const QString &Cert, const QString &Key, const QByteArray &Pwd);
    TExtFtp();

    // Limit on reconnect-and-repeat rounds of one operation.
    static constexpr int MaxRepeats = 3;
    // Sub-folder levels the tree walkers (DirFiles, DeleteTree,
    // DeleteEmptyDirs) enter below the folder they were given.
    static constexpr int MaxTreeDepth = MaxFolderDepth;

    // ---- properties
    TFileList &FileList() { return FList; }
    TTextChange CaseMode = tcNone;
    // Off by default: RFC 959 servers take quotes as part of the name.
    bool UseQuotes = false;
    bool CanUseTls() const { return fTLS; }
    bool UseOpts = false;
    bool ForceUtf8 = false;
    bool UseIPv6 = false;
    bool UseExts = false;
    bool UseKeepAlive = false;
    bool ServerHasUtf8() const { return fUTF8; }
    QString RemoteDir() const { return fDir; }
    QString CurrentDir() const { return fCurrentDir; }
    QString ChangeDirResponse() const { return FChangeDirResponse; }
    QString ReplaceChars;
    QString Fingerprint() const { return fFingerPrint; }
    const TCerticateInfo &CertInfo() const { return fCertInfo; }
    TGetPassword OnSSLPassword;
    TConfirmPeerCert OnConfirmCert;
    QString PeerFingerprint;
    QString TempDir;
    int VerifyPeerMode = 0;
    int TimeOffset = 0;
    int DCount = 0;
    bool ValidDirectoryListing() const { return fValidDirectoryListing; }
    void InvalidateListing() { fValidDirectoryListing = false; }
    // Observers of the protocol lines (also when no log file is written).
    TFtpLogSink OnLog;
    TFtpProgress OnWork;

    int LastResponseCode() const { return lastReply().code; }
    QString LastResponseString() const;
    QString CapabilitiesString() const { return features().join(QLatin1Char(',')); }
    QString ServerName() const;
    QString Logname() const { return fIdLogFile.fileName(); }
    void SetLogname(const QString &name) { fIdLogFile.setFileName(name); }
    void SetWriteLogFile(bool on) { fIdLogFile.setActive(on); }
    void SetSecureTransfer(int Value);
    void SetParams(const TFtpParams &FtpPar);

    // ---- errors
    void SetIndyError(const QString &msg);
    QString IndyError(); // reading clears it
    bool HasIndyError() const { return !fIdError.isEmpty(); }
    void LogReconnect(const QString &text);

    // ---- names
    QString ModifyName(const QString &FName) const;
    QString RetrieveName(const QString &FName) const;
    QString MakeQuotedPath(const QString &s) const;

    // ---- connection
    bool Connected() const { return isConnected(); }
    bool DoConnect(int NRepeat, bool Verify);
    bool ReConnect(const QString &Dir, bool Check, bool UpdateList);
    // Lets a running upload or download finish its command, then stop retrying.
    void AbortTransfer() { fAborted = true; }
    void Disconnect() { disconnect(true); }

    // ---- encoding
    TFtpEncoding Encoding();
    void SetEncoding(TFtpEncoding Value);
    void ForceEncoding(TFtpEncoding Value, bool AUseOpts);

    // ---- directories
    void FtpChangeDir(const QString &DName); // throws EFtpError
    bool ChangeToDir(const QString &DName);
    int ChangeToNewDir(const QString &DName);
    bool ForceDir(const QString &DName);
    bool ForceDirUp();
    bool ChangeOneDirUp();
    bool SetRemoteDir(const QString &Dir);
    bool ReadCurrentDir(QString &Dir);
    QString GetCurrentDir();
    bool DeleteDir(const QString &DName);
    bool FtpDirExists(const QString &DName);

    // ---- listings
    bool CheckDirectoryListing();
    bool GetFileList(TFileList &List);
    bool GetFileList() { return GetFileList(FList); }
    bool GetDirList(TDirectoryList &List);

    // ---- time stamps (an invalid QDateTime stands for "no time")
    QDateTime GetModTime(const QString &AFileName, bool AsGMT);
    // Does the server's MDTM answer in UTC rather than in its own clock?
    bool MdtmIsUtc() const;
    QDateTime GetTimeStamp(const TFileList &List, const QString &FName, bool AsGMT);
    QDateTime GetTimeStamp(const QString &FName, bool AsGMT) { return GetTimeStamp(FList, FName, AsGMT); }
    // 0 missing/no time, 1 remote older, 2 equal within DeltaSecs, 3 remote newer.
    int CheckTimeStamp(const QString &FName, const QDateTime &tm, int DeltaSecs, QDateTime &fdt, bool AsGMT);
    int CheckTimeStamp(const QString &FName, const QDateTime &tm, int DeltaSecs, bool AsGMT);
    bool SetTimeStamp(const QString &FName, const QDateTime &ATime, bool UseGMT);
    bool SetTimeStampFromFile(const QString &ASourceFile, const QString &FName, bool CheckTime);

    // ---- files
    bool FtpFileExists(const QString &FName);
    qint64 GetSize(const TFileList &List, const QString &FName) const;
    bool CheckSize(const QString &FName, qint64 ASize) const { return GetSize(FList, FName) != ASize; }
    bool DeleteFile(const QString &FName, bool InitListing);
    int DeleteExistingFile(const QString &FName);
    int DeleteSubDirFile(const QString &ADir, const QString &FName);
    int DeleteMatchingFiles(const QString &AMask);
    bool RenameFile(const QString &OldName, const QString &NewName, bool InitListing);
    int DirFiles(const QString &DName);
    bool DeleteTree(const QString &DName, bool DelRoot, int &FCount);
    bool DeleteEmptyDirs(const QString &DName, bool DelRoot, int &DCountOut, const std::function<bool()> &WasCanceled = {});

    // ---- transfers (result codes of TFtpResult)
    int Flush(QIODevice &ASource, const QString &ADestFile, bool AAppend);
    int Fill(const QString &ASourceFile, QIODevice &ADest);
    int CopyFile(const QString &ASourceFile, const QString &ADestFile);

    // Pass phrase of the client key (settings value).
    void SetCertPassword(const QByteArray &pwd) { fCertPwd = pwd; }

    // ---- the remote folder of a publishing run (names as the server spells them)
    bool IsConnected() const override { return isConnected(); }
    void Abort() override;
    int TakeReconnects() override { return fReconnects.exchange(0); }
    QString TakeError() override { return IndyError(); }
    QString LoginFolder() const override { return fDir; }
    QString ServerFolder() override;
    QString KnownFolder() const override { return fCurrentDir; }
    bool EnterPath(const QString &path, bool create) override;
    bool EnterFolder(const QString &name, int depth) override;
    bool LeaveFolder() override;
    bool ListFolder(TRemoteListing &entries) override;
    bool MakeFolder(const QString &name) override;
    bool RemoveFolder(const QString &name) override;
    int Upload(QIODevice &source, const QString &name, const TRemoteProgress &progress) override;
    int Download(const QString &name, QIODevice &dest, const TRemoteProgress &progress) override;
    void CancelTransfer() override { fCancel = true; }
    qint64 FileSize(const QString &name) override;
    QDateTime FileTime(const TRemoteEntry &entry) override;
    bool RenameOver(const QString &from, const QString &to) override;
    bool RemoveFile(const QString &name) override;
    bool SetFileTime(const QString &name, const QDateTime &utc) override;
    QString MapLocalName(const QString &localName) const override { return ModifyName(localName); }
    // A new run: a Cancel of the previous one no longer applies.
    void ClearCancel() { fCancel = false; }

private:
    // Runs one transfer, reconnecting and repeating it (at most MaxRepeats
    // times) after a lost connection or a time-out; `final` may end the
    // repeats for other errors of that transfer.
    int RepeatTransfer(const QString &what, int failCode, const std::function<void()> &transfer,
                       const std::function<bool(const EFtpError &)> &final);
    void init();
    void log(TFtpLogKind kind, const QString &text);
    void recordError(const EFtpError &e) { SetIndyError(e.message()); }
    bool reconnectAndChangeDir(const QString &DName);
    // The raw forms: `name` goes to the server as it is.
    int flushRaw(QIODevice &ASource, const QString &name, bool AAppend);
    int fillRaw(const QString &name, QIODevice &ADest);
    bool deleteRaw(const QString &name);
    // Back to an absolute folder after a lost connection.
    bool reconnectInto(const QString &dir, const QString &what);
    void takeDirFromReply(const QString &DName);
    bool fillList(TFileList &List, bool dirs);
    // Tree walkers: depth 0 is the caller's folder, deeper ones come from listings.
    bool enterTreeDir(const QString &DName, int depth);
    int dirFiles(const QString &DName, int depth);
    bool deleteTree(const QString &DName, bool DelRoot, int &FCount, int depth);
    bool deleteEmptyDirs(const QString &DName, bool DelRoot, int &DCountOut, const std::function<bool()> &WasCanceled,
                         int depth);
    void applyConnectionSettings();
    static void sleepMs(int ms);

    TFileList FList;
    bool fTLS = false;
    bool fUTF8 = false;
    std::atomic<bool> fAborted{false};
    std::atomic<bool> fCancel{false};
    std::atomic<int> fReconnects{0};
    QString fDir;
    QString fCurrentDir;
    QString FChangeDirResponse;
    QString fFingerPrint;
    QString fVerifiedFingerprint; // the certificate checked at the last verified connect
    TCerticateInfo fCertInfo;
    QByteArray fCertPwd;
    TFtpEncoding fEncoding = fe8Bit;
    TIdLogFile fIdLogFile;
    QString fRoot, fCert, fKey;
    QString fIdError;
    bool fValidDirectoryListing = false;
    std::vector<TFtpListEntry> fListing; // the cached listing of the current directory
    bool fListingMlsd = false;
    TFtpListingIds fListingIds;          // of that listing
    // Identities of folders (MLSD "unique") by path, from the listings of the
    // walk since EnterPath: a link listed as a folder carries its target's.
    QHash<QString, QString> fFolderIds;
    // Folders whose identity the listing gave to another name as well: the
    // folder itself, its parent or a folder beside it (one is a link).
    QSet<QString> fAliasFolders;
    void noteFolderIds();
    void forgetFolder(const QString &path);
    QString linkedElsewhere(const QString &parent, const QString &folder);
};
