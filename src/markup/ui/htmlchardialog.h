#pragma once
// "HTML special characters": the user picks a character reference from the
// groups of the character list. The table itself (and the lookups the
// conversions use) is THtmlCharTable; the dialog only shows it.
#include <QDialog>
#include <QPoint>
#include <QString>

#include "markup/core/htmlchars.h"

class QComboBox;
class QPushButton;
class QTreeWidget;

class THtmlCharDialog : public QDialog {
    Q_OBJECT
public:
    // table: the list shown; by default the program's one.
    explicit THtmlCharDialog(QWidget *parent = nullptr, THtmlCharTable *table = nullptr);

    // Loads the list into the table (see THtmlCharTable::LoadCharList) and
    // chooses the first group.
    bool LoadCharList(const QString &ADirectory, const QString &ADefault, const QString &ACharList);
    // Shows the table's groups again after it was loaded elsewhere.
    void ReloadGroups();

    // The picking dialog at Pos (when Pos.x() > 0); on OK AHtmlStr is the
    // chosen reference, also sent as htmlCodeChosen.
    bool Execute(const QPoint &Pos, QString &AHtmlStr);

    QString IsoName() const { return FTable->IsoName(); }
    QString GetHtmlName(qint32 AValue) const { return FTable->GetHtmlName(AValue); }
    char32_t GetIsoChar(const QString &AName) const { return FTable->GetIsoChar(AName); }
    char32_t GetUnicodeChar(const QString &AName) const { return FTable->GetUnicodeChar(AName); }
    THtmlCharTable &Table() { return *FTable; }

    QComboBox *cbGroups = nullptr;
    QTreeWidget *lvChars = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;

    // The reference of the selected row; empty when none is selected.
    QString SelectedName() const;
    // Fills the list from the group chosen in cbGroups.
    void FillList();

Q_SIGNALS:
    void htmlCodeChosen(const QString &text);

private:
    THtmlCharTable *FTable;
};
