/*
 * Asks for one or two short texts and, if wanted, a yes/no choice. An empty Desc2 switches the
 * second field off and tsNotVis the check box; Prepare shows the widgets by these two tests, and
 * Execute repeats them to decide what to write back. Cancel in the dialog leaves the caller's
 * variables as they were.
 */
#include "markup/ui/texteingabe.h"

#include "app/core/translation.h"
#include "markup/ui/dialogplace.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TTextEingabe::THook TTextEingabe::Hook;

namespace {
constexpr int kHalfWidth = 166;
}

TTextEingabe::TTextEingabe(QWidget *parent) : QDialog(parent)
{
    lblA = new QLabel(this);
    edA = new QLineEdit(this);
    lblB = new QLabel(this);
    edB = new QLineEdit(this);
    lblA->setBuddy(edA);
    lblB->setBuddy(edB);
    cbSwitch = new QCheckBox(this);
    auto *grid = new QGridLayout;
    grid->addWidget(lblA, 0, 0);
    grid->addWidget(edA, 1, 0);
    grid->addWidget(lblB, 0, 1);
    grid->addWidget(edB, 1, 1);
    QDialogButtonBox *box = OkCancelButtons(this);
    auto *lay = new QVBoxLayout(this);
    lay->addLayout(grid);
    lay->addWidget(cbSwitch);
    lay->addWidget(box);
    // Column 2 holds no widget. It takes up spare width, so the fixed-width fields stay together
    // on the left.
    grid->setColumnStretch(2, 1);
}

void TTextEingabe::Prepare(const QString &Titel, const QString &Desc1, const QString &Desc2, const QString &SwDesc,
                           const QString &AText, const QString &BText, TSwitchMode TSw)
{
    setWindowTitle(Titel);
    lblA->setText(Desc1);
    lblB->setText(Desc2);
    edA->setText(AText);
    edB->setText(BText);
    const bool two = !Desc2.isEmpty();
    lblB->setVisible(two);
    edB->setVisible(two);
    // A single field covers both columns and a gap of 6 pixels: 2 * 166 + 6 = 338.
    edA->setFixedWidth(two ? kHalfWidth : 2 * kHalfWidth + 6);
    edB->setFixedWidth(kHalfWidth);
    cbSwitch->setText(SwDesc);
    cbSwitch->setVisible(TSw != tsNotVis);
    cbSwitch->setChecked(TSw == tsOn);
    edB->selectAll();
    edA->selectAll();
    // The first field is shown in both layouts, so it can take the focus; typing replaces its
    // selected text.
    edA->setFocus();
    FitWidthToTitle(this);
}

bool TTextEingabe::Execute(const QPoint &APos, const QString &Titel, const QString &Desc1, const QString &Desc2,
                           const QString &SwDesc, QString &AText, QString &BText, TSwitchMode &TSw)
{
    Prepare(Titel, Desc1, Desc2, SwDesc, AText, BText, TSw);
    PlaceDialogAt(this, APos);
    if (exec() != QDialog::Accepted)
        return false;
    AText = edA->text();
    // With one field the hidden edB is not read and BText keeps the caller's value.
    if (!Desc2.isEmpty())
        BText = edB->text();
    // A hidden box must leave tsNotVis in place; writing tsOff would make the box appear if the
    // caller passed the variable in again.
    if (TSw != tsNotVis)
        TSw = cbSwitch->isChecked() ? tsOn : tsOff;
    return true;
}

bool TTextEingabe::Ask(QWidget *parent, const TTextEingabeRequest &request, QString &AText, QString &BText,
                       TSwitchMode &TSw)
{
    if (Hook)
        return Hook(request, AText, BText, TSw);
    TTextEingabe dlg(parent);
    return dlg.Execute(request.Pos, request.Title, request.Desc1, request.Desc2, request.SwDesc, AText, BText, TSw);
}
