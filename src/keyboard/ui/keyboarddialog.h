#pragma once
// "Keyboard layout": the commands of a category with their keys; a key is
// given to the selected command, taken away, layouts are loaded and saved,
// and the overview lists every key. The dialog works on a copy of the list.
#include "keyboard/core/keystrokes.h"

#include <QDialog>
#include <QLineEdit>
#include <functional>

class QComboBox;
class QLabel;
class QPushButton;
class QTreeWidget;
class TShowKeyCodes;

// A field that records one key with any modifiers as the user presses it;
// keys the layout file cannot hold are not taken.
class THotKeyEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit THotKeyEdit(QWidget *parent = nullptr);
    TKeyStroke Key() const { return FKey; } // the key fields only
    void SetKey(const TKeyStroke &key);
    void SetKind(TKeyboardKind kind) { FKind = kind; }

protected:
    bool event(QEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    TKeyStroke FKey;
    TKeyboardKind FKind = kbUS;
};

class TKeyboardDialog : public QDialog {
    Q_OBJECT
public:
    // catalogue: names and categories; complete: what a loaded layout is
    // completed with; settingsFolder: where Load and Save start.
    TKeyboardDialog(const TTesselCommands *catalogue, std::function<void(TKeyStrokeList &)> complete,
                    const QString &settingsFolder, QWidget *parent = nullptr);
    ~TKeyboardDialog() override;

    void SetKind(TKeyboardKind kind);
    // Keys that commands outside the layout keep (with those commands'
    // names): "Change code" refuses them, as neither command would fire.
    void SetFixedKeys(const QList<std::pair<QKeyCombination, QString>> &keys) { FFixedKeys = keys; }
    // Edits a copy of keys; on OK the copy replaces keys and true returns.
    bool Execute(TKeyStrokeList &keys);

    // The file questions of Load and Save; tests replace them. Get the
    // title and the start folder, return the chosen name (empty: cancelled).
    using TFileAsk = std::function<QString(bool save, const QString &title, const QString &folder)>;
    static void SetFileAsk(TFileAsk ask);

    // The working list and the rows shown (for the tests and the overview).
    const TKeyStrokeList &WorkingList() const { return FList; }
    void SelectCategory(const QString &category);
    bool SelectCommand(const QString &name); // the first row of that name
    void ChangeCode();
    void DeleteCode();
    void LoadLayout();
    void SaveLayout();
    void ShowOverview();
    TShowKeyCodes *Overview() const { return FOverview; }

    QComboBox *cbKat = nullptr;
    QTreeWidget *KeyCmdList = nullptr;
    QLabel *stxCommand = nullptr;
    THotKeyEdit *hkKey = nullptr;
    QPushButton *btnChange = nullptr, *btnDelete = nullptr, *btnLoad = nullptr, *btnSave = nullptr,
                *btnOverview = nullptr, *btnOk = nullptr, *btnCancel = nullptr;

private:
    void FillCommands();
    void RowSelected();
    int SelectedEntry() const;

    const TTesselCommands *FCatalogue;
    std::function<void(TKeyStrokeList &)> FComplete;
    QString FFolder;
    TKeyStrokeList FList;
    TKeyboardKind FKind = kbUS;
    QList<std::pair<QKeyCombination, QString>> FFixedKeys;
    TShowKeyCodes *FOverview = nullptr;
};
