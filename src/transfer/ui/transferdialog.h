#pragma once
// "File transfer": what a run publishes (the current file, its folder, the
// whole project, a chosen folder or the changed documents) and how
// (sub-folders, synchronising the destination, overwriting everything).
#include "transfer/core/publish.h"

#include <QDialog>
#include <QPoint>
#include <QString>
#include <functional>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QToolButton;
class THistoryCombo;

class TTransferDialog : public QDialog {
    Q_OBJECT
public:
    // Most folders the folder list keeps.
    static constexpr int kMaxFolders = 20;

    explicit TTransferDialog(QWidget *parent = nullptr);
    ~TTransferDialog() override;

    // The filter history's place (section "TransferFilter"); written back
    // when the dialog is destroyed.
    void LoadFromIni(const QString &IniName);

    // ADest: "host|remote path" for a server, else the destination folder.
    // APrPath: the project folder. ATransferMode in: the choice to start
    // with; out: the choice. ADirectory in: the current document (may be
    // empty); out: the chosen folder (full path). ASubDirs: the folder list
    // as comma text. AFilter in: the filter to show (empty: keep the box's
    // text); out: the filter ("*.*" unless "All files in" was chosen).
    bool Execute(const QString &ADest, const QString &APrPath, const QPoint &Pos, int &ATransferMode,
                 QString &ADirectory, QString &ASubDirs, QString &AFilter);

    // The choice the controls hold now, and the folder and filter it goes
    // with, as Execute would return them.
    int Choice() const;
    QString ChosenDirectory() const;
    QString ChosenFilter() const;

    // Tests answer the dialog without showing it: the hook gets the filled
    // dialog (its widgets may be changed, buttons clicked) and returns true
    // to press "Start". An empty hook shows the dialog again.
    using THook = std::function<bool(TTransferDialog &)>;
    static void SetHook(THook hook);

    // The folder picker of the folder button (title, home, start in / chosen
    // out); SelectFolder unless replaced.
    std::function<bool(const QString &ATitle, const QString &AHomeDir, QString &ADir)> PickFolder;
    // "Preview": lists what the choice would do; the dialog stays open.
    std::function<void(int AChoice, const QString &ADirectory, const QString &AFilter)> OnPreview;

    QLabel *lblServerCaption = nullptr, *lblServer = nullptr;
    QLabel *lblDirCaption = nullptr, *lblRemoteDir = nullptr;
    QRadioButton *rbCurrent = nullptr, *rbCurDir = nullptr, *rbAll = nullptr, *rbDir = nullptr,
                 *rbChanged = nullptr;
    QLabel *lblFile = nullptr, *lblDir = nullptr;
    QComboBox *edPath = nullptr;
    QToolButton *btnDir = nullptr;
    QCheckBox *cbSubDirs = nullptr, *cbSync = nullptr, *cbOverwrite = nullptr;
    THistoryCombo *edFilter = nullptr;
    QPushButton *btnStart = nullptr, *btnPreview = nullptr;

    // As a click on the radio button (enables and fills the controls);
    // a TTransferSelection.
    void SetSelection(int selection);
    int Selection() const;
    // The folder button: picks a folder and selects "All files in".
    void ChooseFolder();
    // "Start": checks the folder and accepts (used by the button).
    bool CheckAndAccept();

private:
    void SelectionClicked(int selection);
    void PlaceAt(const QPoint &pos);
    void AddFolder(const QString &relative);
    QString FullFolder() const;

    QButtonGroup *FChoices = nullptr;
    QString FPrPath;
    bool FHookAccepted = false;
};
