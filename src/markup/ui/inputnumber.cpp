/*
 * Asks for one or two whole numbers at a given screen position. Ask answers through the hook when
 * one is set; otherwise it copies the two field descriptions into a dialog and calls Execute,
 * which prepares the boxes, shows them and writes the numbers back after OK. Field1 and Field2
 * must be set before Prepare, which takes range and step from them.
 */
#include "markup/ui/inputnumber.h"

#include "app/core/translation.h"
#include "markup/core/attrcommands.h"
#include "markup/ui/dialogplace.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

TInputNumber::THook TInputNumber::Hook;

TInputNumber::TInputNumber(QWidget *parent) : QDialog(parent)
{
    lblA = new QLabel(this);
    seA = new QSpinBox(this);
    lblB = new QLabel(this);
    seB = new QSpinBox(this);
    lblA->setBuddy(seA);
    lblB->setBuddy(seB);
    for (QSpinBox *b : {seA, seB}) {
        b->setMinimumWidth(90);
        b->setAlignment(Qt::AlignRight);
    }
    auto *grid = new QGridLayout;
    grid->addWidget(lblA, 0, 0);
    grid->addWidget(seA, 0, 1);
    grid->addWidget(lblB, 1, 0);
    grid->addWidget(seB, 1, 1);
    QDialogButtonBox *box = OkCancelButtons(this);
    auto *lay = new QVBoxLayout(this);
    lay->addLayout(grid);
    lay->addWidget(box);
    grid->setColumnStretch(1, 1);
}

// Sets a box's range and makes its step follow the value. The previous connection is cut first, or
// a second Prepare would leave the old handler running with outdated settings.
void TInputNumber::ApplyField(QSpinBox *box, const TNumberField &f, QMetaObject::Connection &conn)
{
    QObject::disconnect(conn);
    box->setRange(f.Min, f.Max);
    box->setSingleStep(AdaptiveStep(f.Mode, box->value(), f.Step));
    // The step follows the value, so large numbers are reached in few clicks.
    const int mode = f.Mode, step = f.Step;
    conn = connect(box, &QSpinBox::valueChanged, box,
                   [box, mode, step](int v) { box->setSingleStep(AdaptiveStep(mode, v, step)); });
}

void TInputNumber::Prepare(const QString &Titel, int BVal, int AVal, const QString &Desc2, const QString &Desc1)
{
    setWindowTitle(Titel);
    lblA->setText(Desc1);
    lblB->setText(Desc2);
    // Ranges come before values because QSpinBox clamps: with the default maximum of 1000 still
    // set, 1500 would turn into 1000.
    ApplyField(seA, Field1, FConnA);
    ApplyField(seB, Field2, FConnB);
    seA->setValue(AVal);
    seB->setValue(BVal);
    seA->setSingleStep(AdaptiveStep(Field1.Mode, seA->value(), Field1.Step));
    seB->setSingleStep(AdaptiveStep(Field2.Mode, seB->value(), Field2.Step));
    const bool two = !Desc2.isEmpty();
    lblB->setVisible(two);
    seB->setVisible(two);
    seA->selectAll();
    seA->setFocus();
    FitWidthToTitle(this);
}

bool TInputNumber::Execute(const QPoint &APos, const QString &Titel, int &BVal, int &AVal, const QString &Desc2,
                           const QString &Desc1)
{
    Prepare(Titel, BVal, AVal, Desc2, Desc1);
    PlaceDialogAt(this, APos);
    if (exec() != QDialog::Accepted)
        return false;
    // BVal is written back only when its field was shown. The hidden box may hold a clamped
    // number: a BVal of 0 becomes 1 under the default minimum.
    AVal = seA->value();
    if (!Desc2.isEmpty())
        BVal = seB->value();
    return true;
}

bool TInputNumber::Ask(QWidget *parent, const TInputNumberRequest &request, int &BVal, int &AVal)
{
    if (Hook)
        return Hook(request, BVal, AVal);
    TInputNumber dlg(parent);
    dlg.Field1 = request.Field1;
    dlg.Field2 = request.Field2;
    return dlg.Execute(request.Pos, request.Title, BVal, AVal, request.Desc2, request.Desc1);
}
