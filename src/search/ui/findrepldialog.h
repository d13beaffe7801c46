#pragma once
// TFindReplDialog: the one modeless find-and-replace dialog of all document
// windows. It keeps the texts, their histories and the options, and raises
// OnFind / OnReplace; the main window points those at the active document.
//
// TConfirmReplDialog: the question asked before each replacement, placed
// beside the match.
#include "document/core/editsearch.h"

#include <QDialog>
#include <QPoint>
#include <QString>
#include <functional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QWidget;

class TFindReplDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int MaxHistory = 20;

    explicit TFindReplDialog(QWidget *parent = nullptr);

    // Shows the dialog in find (false) or replace (true) mode, or brings it
    // to the front; always true.
    bool Execute(bool AReplace);
    // Histories ("Find", "Replace": Text0..19) and the place and the
    // "Keep this window opened" box ("FindReplaceDialog").
    void LoadFromIni(const QString &AIniName);
    // Program end: both history sections rewritten, position and box.
    bool SaveToIni() const;

    QString FindText() const;
    void SetFindText(const QString &text);
    QString ReplaceText() const;
    void SetReplaceText(const QString &text);
    bool Searching() const { return fSearching; }
    TSynSearchOptions Options() const { return fOptions; }
    void SetOptions(TSynSearchOptions options);
    bool ReplaceMode() const { return fReplace; }
    QStringList FindHistory() const;
    QStringList ReplaceHistory() const;

    std::function<void()> OnFind;
    std::function<void()> OnReplace;

    // The controls, for the main window's tests.
    QComboBox *cbxSearch = nullptr;
    QComboBox *cbxReplace = nullptr;
    QCheckBox *cbConfirm = nullptr;
    QCheckBox *cbCase = nullptr;
    QCheckBox *cbWord = nullptr;
    QRadioButton *rbWholeText = nullptr, *rbSelectedText = nullptr;
    QRadioButton *rbForward = nullptr, *rbBackward = nullptr;
    QRadioButton *rbFromCursor = nullptr, *rbFromBeginning = nullptr;
    QCheckBox *cbAutoclose = nullptr;
    QPushButton *btnSearch = nullptr;
    QPushButton *btnRepeat = nullptr;
    QPushButton *btnReplAll = nullptr;
    QPushButton *CancelBtn = nullptr;

    void btnSearchClick();
    void btnRepeatClick();
    void btnReplAllClick();
    void CancelBtnClick();

signals:
    // The search text changed (the document commands follow it).
    void FindTextChanged(const QString &text);

protected:
    void changeEvent(QEvent *event) override;
    void reject() override;

private:
    void UpdateButtons();
    void SetOption(TSynSearchOption bit, bool on);
    static void UpdateHistory(QComboBox *box);
    void AfterSearch(); // steps 4 and 5 of a search

    QString fIniFileName;
    bool fSearching = false;
    bool fFromCursor = true;
    bool fRepeat = false;
    bool fReplace = false;
    TSynSearchOptions fOptions = ssoPrompt;
    QWidget *pnlReplace = nullptr;
};

class TConfirmReplDialog : public QDialog {
    Q_OBJECT
public:
    explicit TConfirmReplDialog(QWidget *parent = nullptr);
    // Top-left corner at APos; the answer, raCancel when closed otherwise.
    TSynReplaceAction Execute(const QPoint &APos, const QString &APrompt);

    // Tests answer without showing the dialog.
    using THook = std::function<TSynReplaceAction(const QPoint &pos, const QString &prompt)>;
    static THook Hook;
    static TSynReplaceAction Ask(QWidget *parent, const QPoint &pos, const QString &prompt);

    QLabel *lblPrompt = nullptr;
    QPushButton *btnYes = nullptr, *btnNo = nullptr, *btnAll = nullptr, *btnCancel = nullptr;

private:
    TSynReplaceAction FResult = raCancel;
};
