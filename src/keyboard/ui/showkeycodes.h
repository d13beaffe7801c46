#pragma once
// "Keyboard layout - Overview": every key of a layout with the category and
// the name of its command; a click on a column header sorts by it.
#include "keyboard/core/keystrokes.h"

#include <QDialog>

class QTreeWidget;

class TShowKeyCodes : public QDialog {
    Q_OBJECT
public:
    explicit TShowKeyCodes(const TTesselCommands *catalogue, QWidget *parent = nullptr);
    void SetKind(TKeyboardKind kind) { FKind = kind; }
    // Fills the list (sorted by key) and shows it modally.
    void Show(const TKeyStrokeList &keys);
    // Fills without showing.
    void Fill(const TKeyStrokeList &keys);

    QTreeWidget *lvKeys = nullptr;

private:
    const TTesselCommands *FCatalogue;
    TKeyboardKind FKind = kbUS;
};
