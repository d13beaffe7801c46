#pragma once
// The offer to restore the unsaved work of a run that did not end normally:
// one row per safety copy (document, file, time of the copy, time of the
// file; rows whose file is newer than the copy start unchecked), checked rows
// are restored or discarded, "Decide later" keeps everything for the next
// start.
#include "document/core/recovery.h"

#include <QDialog>
#include <QList>

class QPushButton;
class QTreeWidget;

enum TRecoveryAction { raLater, raRestore, raDiscard };

struct TRecoveryChoice {
    TRecoveryAction Action = raLater;
    QList<int> Selected; // indices into the offered entries
};

class TRecoveryDialog : public QDialog {
    Q_OBJECT
public:
    explicit TRecoveryDialog(QWidget *parent = nullptr);
    TRecoveryChoice Execute(const QList<TRecoveryEntry> &entries);
    QTreeWidget *List() const { return FList; }

    // The texts of a row: document, file, time of the copy, time of the file.
    static QStringList RowTexts(const TRecoveryEntry &entry);

private:
    void UpdateButtons();
    QTreeWidget *FList = nullptr;
    QPushButton *FRestore = nullptr, *FDiscard = nullptr, *FLater = nullptr;
    TRecoveryAction FAction = raLater;
};
