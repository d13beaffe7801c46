#pragma once
// The settings of one project: name, root folder, file types, encoding of
// new documents, dictionary and the destination the site is published to.
#include <QDialog>
#include <QList>
#include <QPair>
#include <QPoint>
#include <QString>
#include <functional>

#include "project/core/projectinfo.h"
#include "project/core/projectsettings.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QButtonGroup;
class QSpinBox;
class QTabWidget;
class QToolButton;
class QWidget;
class THistoryCombo;
class TFtpProxyDialog;

// Dictionary languages offered: display name and language id.
using TDictLangList = QList<QPair<QString, int>>;

class TProjectDialog : public QDialog {
    Q_OBJECT
public:
    explicit TProjectDialog(QWidget *parent = nullptr);
    ~TProjectDialog() override;
    // OK is refused while the password holds a character code page 1252 lacks.
    void accept() override;

    // Where the history boxes keep their lists (sections "FtpServer",
    // "Usernames", "FtpDirs", "Shares"); call once after creating.
    void LoadFromIni(const QString &IniName);

    // Edits PrInfo in place; true on OK. Pos is the top-left corner (moved
    // to fit the screen; centred when a coordinate is negative). APath is
    // the root folder shown when the project has none. ShowSecure enables
    // the TLS choice. The proxy sub-dialog changes PrInfo.ProxyPar at once,
    // even when this dialog is later cancelled.
    bool Execute(const QPoint &Pos, const QString &ATitle, const QString &APath,
                 const TDictLangList &ALangList, bool ShowSecure, TProjectInfo &PrInfo);

    // Tests and headless callers answer the dialog without showing it: the
    // hook gets the filled dialog (its widgets may be changed) and returns
    // true to press OK. An empty hook shows the dialog again.
    using THook = std::function<bool(TProjectDialog &)>;
    static void SetHook(THook hook);

    // The proxy dialog this one opens (tests answer it through its own hook).
    TFtpProxyDialog *ProxyDialog() const { return FProxyDialog; }

    // The folder picker of the two folder buttons: title, default folder,
    // and the start folder in / chosen folder out. SelectFolder unless
    // replaced (tests do).
    std::function<bool(const QString &ATitle, const QString &AHomeDir, QString &ADir)> PickFolder;

    // What the controls hold now, and filling them (no page reload).
    TProjectFormValues Values() const;
    void SetValues(const TProjectFormValues &AValues);

    QLineEdit *edName = nullptr;
    QLineEdit *edPath = nullptr;
    QToolButton *btnPath = nullptr;
    QGroupBox *rgEncoding = nullptr;
    QCheckBox *cbBom = nullptr;
    QComboBox *cbxCase = nullptr;
    QCheckBox *cbreload = nullptr;
    QCheckBox *cbCheckLinks = nullptr;
    QLineEdit *edTextTypes = nullptr;
    QLineEdit *edBintypes = nullptr;
    QGroupBox *rgTransfer = nullptr;
    QTabWidget *pcServer = nullptr;
    QWidget *tsShare = nullptr;
    QWidget *tsFtp = nullptr;
    THistoryCombo *hcbShare = nullptr;
    QToolButton *btnShare = nullptr;
    THistoryCombo *hcbServer = nullptr;
    QSpinBox *edtPort = nullptr;
    THistoryCombo *hcbUser = nullptr;
    QLineEdit *edtFtpPwd = nullptr;
    QToolButton *btnShow = nullptr;
    THistoryCombo *hcbDir = nullptr;
    QComboBox *cbSecure = nullptr;
    QCheckBox *cbPassive = nullptr;
    QCheckBox *cbProxy = nullptr;
    QCheckBox *cbAtomic = nullptr;
    QComboBox *cbProtocol = nullptr;   // "FTP", "SFTP (SSH)"
    QLineEdit *edKeyFile = nullptr;
    QToolButton *btnKeyFile = nullptr;
    QCheckBox *cbUploadOnSave = nullptr;
    QComboBox *cbDictLang = nullptr;

    // Index of the checked item of the two radio groups.
    int EncodingIndex() const;
    void SetEncodingIndex(int index); // as a click: also sets the BOM box
    int TransferIndex() const;
    void SetTransferIndex(int index); // as a click: shows the page, fills it

private:
    void ProxyClicked(bool checked);
    void PickFolderFor(QWidget *edit);
    void ShowTransferPage(int mode);
    // SFTP hides the TLS, passive and proxy choices and shows the key file.
    void ShowProtocol(int protocol);
    void PlaceAt(const QPoint &pos);

    TFtpProxyDialog *FProxyDialog = nullptr;
    QWidget *panTypes = nullptr;
    QString FRootPath;
    bool FFilling = false;
    int FShownTransfer = -1;
    TProjectInfo *FInfo = nullptr;
    QButtonGroup *FEncodings = nullptr;
    QButtonGroup *FTransfers = nullptr;
    class QFormLayout *FFtpForm = nullptr;
    QWidget *FFtpChecks = nullptr;
    class QLayout *FKeyRow = nullptr;
};
