#pragma once
// Edits the filter string of a file chooser ("Description|masks|Description|
// masks...") as a list of at most 14 rows of description and masks.
#include <QDialog>
#include <QStringList>
#include <functional>

class QLineEdit;
class QTableWidget;
class QToolButton;

class TFileFilterDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int MaxRows = 14;

    explicit TFileFilterDialog(QWidget *parent = nullptr);

    // True and filter replaced when the user confirmed with OK.
    bool Execute(const QString &title, QString &filter);

    // Tests and headless callers answer without showing the dialog: the hook
    // gets the filled dialog and returns true to press OK.
    using THook = std::function<bool(TFileFilterDialog &)>;
    static void SetHook(THook hook);

    // The list as rows 1..LineCount (index 0 is row 1).
    int LineCount() const { return FLineCount; }
    QString Description(int row) const; // row from 1
    QString FilterOf(int row) const;
    int CurrentRow() const; // from 1
    void SelectRow(int row);
    // The string the list stands for, as OK returns it.
    QString BuildFilter() const;

    // The commands of the buttons and of Enter in the edit boxes.
    void MoveUp();
    void MoveDown();
    void RemoveRow();
    void AddRow();
    void ReplaceRow();
    void EnterInFilter();

    QTableWidget *FilterListe = nullptr;
    QLineEdit *FilterNameEdit = nullptr;
    QLineEdit *FilterEdit = nullptr;
    QToolButton *btnUp = nullptr;
    QToolButton *btnDown = nullptr;
    QToolButton *btnRemove = nullptr;
    QToolButton *btnAdd = nullptr;
    QToolButton *btnReplace = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Fill(const QString &filter);
    void SetRow(int row, const QString &desc, const QString &filter);
    void ShowRow(int row);
    int FLineCount = 0;
};
