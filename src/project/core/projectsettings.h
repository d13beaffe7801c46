#pragma once
// The rules behind the project settings dialog, kept apart from its widgets:
// which record fields the controls show, what OK takes back, the byte order
// mark choice per encoding and the proxy's port and login method.
#include "project/core/projectinfo.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

// What the controls of the dialog hold.
struct TProjectFormValues {
    QString Name;
    QString Path;
    int Encoding = seAnsi;  // TSynEncoding ordinal = item index
    bool UseBom = false;
    int CaseMode = tcNone;  // item index
    bool Reload = true;
    bool CheckLinks = false;
    QString TextTypes;
    QString BinTypes;
    int TransferMode = tmOff;
    QString Share;          // destination folder of a direct transfer
    QString Host;
    int Port = 21;
    QString Username;
    QByteArray Password;    // code page 1252, as the record keeps it
    QString FtpDir;
    int SecureMode = 0;     // item index 0..3
    bool Passive = false;
    bool AtomicUpload = false;
    int Protocol = tpFtp;   // item index: "FTP", "SFTP (SSH)"
    QString KeyFile;
    bool UploadOnSave = false;
    bool Proxy = false;
    int LangId = 0;
};

// The port box after the protocol was switched: the other protocol's
// standard port (21, 22) is replaced by the new one's; any other port stays.
int PortForProtocol(int AProtocol, int APort);

// Port range of the server port box.
constexpr int kProjectPortMin = 1;
constexpr int kProjectPortMax = 65535;

// The controls' contents for a record; APath stands in for a record
// without a root folder.
TProjectFormValues ProjectFormValues(const TProjectInfo &AInfo, const QString &APath);
// OK: the record takes the values. Only the page of the chosen transfer
// kind is taken; the other kind's fields stay as they were. The path gets a
// trailing "/". Marks nothing changed (the caller does).
void ApplyProjectFormValues(const TProjectFormValues &AValues, TProjectInfo &AInfo);
// Loads the page of a transfer kind from the record again, dropping what
// was typed there before ("Direct": the share; "FTP": the server page).
void ReloadTransferPage(int ATransferMode, const TProjectInfo &AInfo, TProjectFormValues &AValues);

// The byte order mark box for an encoding picked by the user: UTF-8 leaves
// it to the user (unchecked at first), UTF-16 always has a mark, ANSI never.
struct TBomChoice {
    bool Enabled;
    bool Checked;
};
TBomChoice BomChoiceForEncoding(int AEncoding);
// The same when the dialog is shown: a UTF-8 record keeps its own choice.
TBomChoice BomChoiceForRecord(int AEncoding, bool AUseBom);

// Item of the dictionary box for a language id: 0 is "None", item i + 1 is
// ALangList[i]; an id not in the list selects "None".
int DictLangItem(const QList<QPair<QString, int>> &ALangList, int ALangId);

// The folder the folder picker starts in: the typed folder or its nearest
// existing parent, else AFallback.
QString FolderPickerStart(const QString &ATyped, const QString &AFallback);

// Proxy login methods as radio items: item = Mode - 1; Mode 0 (no proxy)
// and unknown values show the first item.
int ProxyMethodItem(int AMode);
int ProxyModeOfItem(int AItem);
// A proxy port as typed: an integer from 0 to 65535 (blanks around it
// allowed). False for anything else.
bool ParseProxyPort(const QString &AText, int &APort);
// "Invalid port number (%s)" with the typed text.
QString InvalidPortMessage(const QString &AText);
