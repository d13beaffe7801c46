#pragma once
// What a run would do, file by file, with the reason: the transfer dialog's
// "Preview", and the question asked once before files at the destination
// are deleted.
#include "transfer/core/publish.h"

#include <QDialog>
#include <functional>
#include <vector>

class QLabel;
class QPushButton;
class QTreeWidget;

class TTransferListDialog : public QDialog {
    Q_OBJECT
public:
    explicit TTransferListDialog(QWidget *parent = nullptr);

    // The list with a "Close" button.
    void ShowPreview(const QString &ATitle, const std::vector<TPlannedAction> &AList);
    // The list of files to delete and the question; true for "Yes".
    bool Confirm(const QString &ATitle, const QString &AQuestion, const std::vector<TPlannedAction> &AList);

    // Tests answer without showing: the hook gets the filled dialog and
    // returns the answer (ignored for a preview). Empty: shown modally.
    using THook = std::function<bool(TTransferListDialog &)>;
    static void SetHook(THook hook);

    // The rows as shown: action, file, reason, size (tab separated).
    QStringList Rows() const;
    bool IsQuestion() const { return FQuestion; }

    QLabel *lblText = nullptr;
    QTreeWidget *lvFiles = nullptr;
    QPushButton *btnYes = nullptr, *btnNo = nullptr, *btnClose = nullptr;

private:
    void Fill(const std::vector<TPlannedAction> &AList);
    bool Run();
    bool FQuestion = false;
};

// "copy", "delete" ... as the lists show the kind of a planned step.
QString PlannedKindText(TPlannedAction::Kind k);
