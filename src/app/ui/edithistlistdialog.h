#pragma once
// Editing a list of entries: remove, edit and reorder them. Shared by the
// lists of the program that the user may tidy up (the projects, histories).
#include <QDialog>
#include <QList>
#include <QStringList>
#include <functional>

class QLabel;
class QListWidget;
class QPushButton;

struct TEditHistListOptions {
    bool ShowRemove = true;
    bool ShowEdit = true;
    // Entry (index in the list given) that must not be removed, -1 for none;
    // trying to remove it shows ProtectedMessage and removes nothing.
    int ProtectedIndex = -1;
    QString ProtectedMessage;
};

class TEditHistListDialog : public QDialog {
    Q_OBJECT
public:
    explicit TEditHistListDialog(QWidget *parent = nullptr);
    ~TEditHistListDialog() override;

    // Shows AItems under ADescription with entry AIndex selected. On OK
    // (true) AItems holds the edited list, AOrder the original index of
    // each remaining entry in its new place and AIndex the new place of the
    // entry selected at first (-1 when it was removed). On Cancel nothing
    // changes.
    bool Execute(const QString &ATitle, const QString &ADescription, QStringList &AItems,
                 QList<int> &AOrder, int &AIndex, const TEditHistListOptions &AOptions = {});

    // Tests and headless callers answer the dialog without showing it: the
    // hook gets the filled dialog (it may select entries and press buttons)
    // and returns true to press OK. An empty hook shows the dialog again.
    using THook = std::function<bool(TEditHistListDialog &)>;
    static void SetHook(THook hook);

    // The entries as now shown, and their original indices.
    QStringList Items() const;
    QList<int> Order() const;
    // Selects exactly these rows.
    void SelectRows(const QList<int> &rows);

    // The commands of the buttons; false when nothing was done.
    bool RemoveSelected();
    bool EditSelected();
    bool MoveSelected(int delta); // -1 up, +1 down

    // Asks for the new text of an entry; tests replace it.
    std::function<bool(QString &text)> AskEntryText;

    QLabel *laDescription = nullptr;
    QListWidget *lbEntries = nullptr;
    QPushButton *btnRemove = nullptr;
    QPushButton *btnEdit = nullptr;
    QPushButton *btnUp = nullptr;
    QPushButton *btnDown = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void UpdateButtons();
    TEditHistListOptions FOptions;
};
