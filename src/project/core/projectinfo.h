#pragma once
// A project: the site's root folder, its file types, the documents open at
// the last close and the destination it is published to. Each project lives
// in its own INI file (extension "prj"), section "Project".
#include "document/core/doctypes.h"
#include "transfer/core/ftpparams.h"

#include <QByteArray>
#include <QString>
#include <vector>

enum TTransferMode { tmOff = 0, tmDirect = 1, tmFtp = 2 };
// The protocol of a server destination (TransferMode 2), key "Protocol".
enum TTransferProtocol { tpFtp = 0, tpSftp = 1 };

struct TTextProps {
    TBufferCoord CursorPos;  // caret: Char then Line, from 1
    quint16 TxtLangId = 0;   // spelling dictionary of the document, 0 = none
    int DateFormat = 0;      // index of the date format last used
};

// What the project remembers of one open document.
class TTextFileInfo {
public:
    TTextFileInfo(int AChar, int ALine, int ADateFormat, quint16 ALangId);
    explicit TTextFileInfo(const TTextProps &AProps);
    TTextProps Props;
};

struct TFileListEntry {
    QString Name; // relative to ProjPath when below it, else absolute
    TTextFileInfo Info;
};

class TProjectInfo {
public:
    explicit TProjectInfo(const QString &AProjFileName);

    QString ProjFileName;
    QString ProjName;
    QString ProjPath; // with a trailing "/" once set
    QString ActiveFile;
    QString SubDirs;
    std::vector<TFileListEntry> FileList;
    TTextChange CaseMode = tcNone;
    quint16 LangId = 0;
    TTransferMode TransferMode = tmOff;
    QString TextTypes = QStringLiteral("htm*,htt,css,js");
    QString BinTypes = QStringLiteral("gif,jpg,png");
    QString RemotePath;
    QString Host;
    QString Username;
    QByteArray Password; // plain text, only ever in memory
    // SFTP: the pass phrase of the key file as typed in this session (UTF-8),
    // only ever in memory, so that later runs (the uploads on save, which
    // ask nothing) can unlock the key too.
    QByteArray KeyPassphrase;
    int Port = 21;
    int SecureMode = 0;
    bool Reload = true;
    bool Changed = false;
    bool Passive = false;
    // FTP: each file goes up under a temporary name and is renamed over the
    // old one (key "AtomicUpload", off by default).
    bool AtomicUpload = false;
    // Server destinations: FTP or SFTP (SSH); with SFTP the private key
    // file (empty: the agent and the user's default keys). Both keys are
    // written only for SFTP, so older readers see the FTP project they knew.
    TTransferProtocol Protocol = tpFtp;
    QString KeyFile;
    // Server destinations: after a document of the project is saved, that
    // file is published in the background (key "UploadOnSave", written
    // only when on).
    bool UploadOnSave = false;
    // Check the site's links before publishing and warn about broken ones
    // (key "CheckLinks", off by default).
    bool CheckLinks = false;
    TFtpProxyParams ProxyPar;
    TSynEncoding ProjEncoding = seAnsi;
    bool UseBom = true;

    // Appends a non-empty name (made relative) and returns its index, else
    // -1. Always marks the record changed.
    int Add(const QString &AFileName, const TTextProps &ATextProps);
    // The entry's properties, removed from the list; caret (1, 1), language
    // 0 and date format 0 for an unknown name. Always marks the record changed.
    TTextProps Remove(const QString &AFileName);
    void SetActiveFile(const QString &AFileName);
    void ClearFileList() { FileList.clear(); }

    // Empty for the project folder itself, relative below it, else unchanged.
    QString MakeRelative(const QString &AFileName) const;
    // The full name of a recorded (possibly relative) name.
    QString FullName(const QString &ARecorded) const;
};

// Reads the project file into the record; a missing file leaves it as it
// is. Nothing is ever reported: values that are missing or do not convert
// take their defaults, a password that does not decrypt reads as empty.
// AIndex gives the name of a project without one ("Project03");
// ADictLangId is the language of a project that names none.
void ReadProjectFile(int AIndex, TProjectInfo &AProject, quint16 ADictLangId);

// Writes the record when it is marked changed (and only then), keeping the
// file's other sections; clears Changed on success. False with *AError
// ("Error writing to \"...\"") when the file could not be written; the old
// file then stays as it was.
bool WriteProjectFile(TProjectInfo &AProject, QString *AError = nullptr);
