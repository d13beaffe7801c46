#pragma once
// The program's colour dialog: 16 basic colours, the 16 additional colours
// the whole program shares (kept in the settings as "CustomColors"), a
// preview, "no color", and the system colour dialog for any other colour.
//
// Colours are TColorRef (red in the lowest byte); NoColor means none.
//
// The main window binds the additional colours to its settings once:
//   BindAdditionalColors(&settings.CustomColors);
// and SelectColor(parent, title, colour) opens the dialog at the mouse.
#include "markup/core/colorvalue.h"

#include <QDialog>
#include <QPoint>
#include <QString>
#include <functional>

class QCheckBox;
class QLabel;
class QPushButton;

class TSelectColorDialog : public QDialog {
    Q_OBJECT
public:
    explicit TSelectColorDialog(QWidget *parent = nullptr);

    // At APos (kept on the screen), titled ATitle ("Select color" when
    // empty). OK: ACol is the selection or NoColor, AList the additional
    // colours. Cancel: false, nothing changes.
    bool Execute(const QPoint &APos, const QString &ATitle, TColorRef &ACol, TColorList &AList);

    // The steps of Execute around exec(), for tests driving the widget.
    void Prepare(const QString &ATitle, TColorRef ACol, const TColorList &AList);
    TColorRef Selection() const; // NoColor while "no color" is checked
    TColorList Additional() const { return FList; }
    void SelectPanel(TColorRef color); // what a click on a panel does

    using THook = std::function<bool(const QPoint &pos, const QString &title, TColorRef &color, TColorList &list)>;
    static THook Hook;
    static bool Ask(QWidget *parent, const QPoint &pos, const QString &title, TColorRef &color, TColorList &list);

    QList<QPushButton *> BasicPanels;
    QList<QPushButton *> AdditionalPanels;
    QLabel *pnlSelection = nullptr;
    QCheckBox *cbNoColor = nullptr;
    QPushButton *btnOther = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;

private:
    void ShowPanels();
    void ShowSelection();
    void OtherColor();
    TColorRef FSelection = 0;
    TColorList FList{};
};

// The additional colours of the whole program: those bound by
// BindAdditionalColors, else a list of the defaults.
TColorList &ProgramAdditionalColors();
void BindAdditionalColors(TColorList *list);

// Removes every "&" from title and opens the colour dialog at the mouse
// position with the program's additional colours (kept on OK).
bool SelectColor(QWidget *parent, const QString &title, TColorRef &color);
