/*
 * Asks for a number and, for sizes, a unit, and turns the answer back into attribute text. Ask
 * passes the question to the hook when one is set and otherwise runs a dialog: Execute fills the
 * widgets through Prepare, runs the modal loop and reads Value. The number box's decimals follow
 * the selected unit, so Prepare and UnitChanged both set the decimals before the number.
 */
#include "markup/ui/htmlnumdialog.h"

#include "app/core/translation.h"
#include "markup/ui/dialogplace.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

THtmlNumDialog::THook THtmlNumDialog::Hook;

THtmlNumDialog::THtmlNumDialog(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(tl("Value of attribute"));
    lblCaption = new QLabel(this);
    edValue = new QDoubleSpinBox(this);
    edValue->setRange(-999999, 999999);
    edValue->setAlignment(Qt::AlignRight);
    edValue->setMinimumWidth(110);
    lblCaption->setBuddy(edValue);
    lblUnit = new QLabel(tl("Unit:"), this);
    cbUnits = new QComboBox(this);
    // Rows are added in HtmlUnit order, so a row number is also the unit index that UnitIndex
    // returns.
    for (int i = 0; i < HtmlUnitCount; ++i)
        cbUnits->addItem(*HtmlUnit(i).ListText ? tl(HtmlUnit(i).ListText) : QString());
    cbUnits->setMinimumWidth(140);
    lblUnit->setBuddy(cbUnits);
    connect(cbUnits, &QComboBox::currentIndexChanged, this, [this] { UnitChanged(); });

    btnOK = new QPushButton(tl("OK"), this);
    btnOK->setDefault(true);
    btnNoValue = new QPushButton(tl("no value"), this);
    btnCancel = new QPushButton(tl("Cancel"), this);
    connect(btnOK, &QPushButton::clicked, this, [this] {
        // The flag must be set before accept(), because Value reads it once exec() has returned.
        FNoValue = false;
        accept();
    });
    connect(btnNoValue, &QPushButton::clicked, this, [this] {
        FNoValue = true;
        accept();
    });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto *grid = new QGridLayout;
    grid->addWidget(lblCaption, 0, 0);
    grid->addWidget(edValue, 1, 0);
    grid->addWidget(lblUnit, 0, 1);
    grid->addWidget(cbUnits, 1, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnNoValue);
    buttons->addWidget(btnCancel);
    auto *lay = new QVBoxLayout(this);
    lay->addLayout(grid);
    lay->addSpacing(6);
    lay->addLayout(buttons);
    setSizeGripEnabled(false);
}

void THtmlNumDialog::Prepare(const QString &ACaption, TAttrType AType, const QString &AVal)
{
    FNoValue = false;
    lblCaption->setText(ACaption);
    const TAttrValue v = ParseAttrValue(AVal, AType, edValue->locale().decimalPoint().at(0));
    const bool sized = AType == atSize;
    lblUnit->setVisible(sized);
    cbUnits->setVisible(sized);
    {
        // Without the blocker, a change of row would run UnitChanged on the number left from
        // before.
        const QSignalBlocker block(cbUnits);
        cbUnits->setCurrentIndex(v.UnitIndex);
    }
    // QDoubleSpinBox rounds in setValue to its current decimals, so the unit's decimals must be in
    // place first.
    edValue->setDecimals(HtmlUnit(v.UnitIndex).Decimals);
    edValue->setValue(RoundAttrNumber(v.Number, v.UnitIndex));
    edValue->selectAll();
    edValue->setFocus();
    FitWidthToTitle(this);
}

void THtmlNumDialog::UnitChanged()
{
    // The number is read before setDecimals, which rounds the box's content itself. On a
    // whole-number unit 2.5 then becomes 2 and 3.5 becomes 4.
    const int unit = UnitIndex();
    const double v = edValue->value();
    edValue->setDecimals(HtmlUnit(unit).Decimals);
    // Whole-number units round halves to even, as the written value does.
    edValue->setValue(RoundAttrNumber(v, unit));
}

int THtmlNumDialog::UnitIndex() const
{
    // A combo box without a selection reports -1, which counts as the first unit here.
    return qMax(0, cbUnits->currentIndex());
}

QString THtmlNumDialog::Value() const
{
    if (FNoValue)
        return QString();
    return FormatAttrValue(edValue->value(), UnitIndex());
}

bool THtmlNumDialog::Execute(const QString &ACaption, TAttrType AType, QString &AVal)
{
    Prepare(ACaption, AType, AVal);
    // Prepare may have hidden the unit column, so the size is worked out after it.
    adjustSize();
    if (exec() != QDialog::Accepted)
        return false;
    AVal = Value();
    return true;
}

bool THtmlNumDialog::Ask(QWidget *parent, const QString &caption, TAttrType type, QString &value)
{
    if (Hook)
        return Hook(caption, type, value);
    THtmlNumDialog dlg(parent);
    return dlg.Execute(caption, type, value);
}
