#pragma once
// A drop-down box that remembers what was typed into it (THistoryList) and
// keeps that list in a section of an INI file.
//
//   box->LoadFromIni(iniName, "FileFind");  // remembers file and section
//   ...                                      // leaving the box adds its text
//   delete box;                              // writes the list back
//
// While the list is empty or the box is read-only it looks like a plain text
// field: no drop-down button, no pop-up.
#include <QComboBox>
#include <QStyleOptionFrame>

#include "app/core/historylist.h"

class THistoryCombo : public QComboBox {
public:
    explicit THistoryCombo(QWidget *parent = nullptr);
    ~THistoryCombo() override;

    // Changes made through the list show in the box at once (the box owns
    // the list's change hook).
    THistoryList &History() { return FHistory; }
    const THistoryList &History() const { return FHistory; }
    int MaxItems() const { return FHistory.MaxLen(); }
    void SetMaxItems(int n);

    const QString &IniFileName() const { return FIniFileName; }
    void SetIniFileName(const QString &name) { FIniFileName = name; }
    const QString &IniSection() const { return FIniSection; }
    void SetIniSection(const QString &section) { FIniSection = section; }
    bool EraseSection() const { return FEraseSection; }
    void SetEraseSection(bool erase) { FEraseSection = erase; }
    bool AutoUpdate() const { return FAutoUpdate; }
    void SetAutoUpdate(bool on) { FAutoUpdate = on; }
    // Whether the text changed (without regard to case) while the box had
    // the focus the last time.
    bool Modified() const { return FModified; }
    void SetModified(bool modified) { FModified = modified; }
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool readOnly);

    // Remembers file and section; when the file exists, loads and shows the list.
    void LoadFromIni(const QString &iniName, const QString &section);
    // Writes the list to the remembered file and section now.
    bool SaveToIni() const;

    void AddItem(const QString &s);
    void DeleteItem(const QString &s);
    // Index of the first entry that begins with text (without regard to case), -1 if none.
    int FindItem(const QString &text) const;
    // Shows the list again, keeping the text being edited.
    void UpdateList();

    void showPopup() override;
    // Shown as a plain text field (empty list or read-only)?
    bool IsPlain() const { return FPlain; }

protected:
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void showEvent(QShowEvent *e) override;
    void changeEvent(QEvent *e) override;
    void focusInEvent(QFocusEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;

private:
    void UpdateLook();
    void FitLineEdit();
    QStyleOptionFrame FrameOption() const;

    THistoryList FHistory;
    QString FIniFileName;
    QString FIniSection;
    QString FFocusText;
    bool FEraseSection = false;
    bool FAutoUpdate = true;
    bool FModified = false;
    bool FReadOnly = false;
    bool FPlain = false;
};
