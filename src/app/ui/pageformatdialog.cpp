/*
 * Edits a set of printer settings in a modal dialog. Execute copies the settings into the fields
 * with Show, runs the dialog and, after OK, reads the fields back with Store. Margins and options
 * live in arrays whose order is fixed by the caption lists in the constructor, and Show and Store
 * must use that same order.
 */
#include "app/ui/pageformatdialog.h"

#include "app/ui/dialogbuttons.h"
#include "app/core/translation.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <cmath>

namespace {
// The range starts at 0 and the spin box clamps to it, so a negative or too large setting is
// pulled to the nearest limit when shown.
QSpinBox *mmBox(QWidget *parent, int max)
{
    auto *b = new QSpinBox(parent);
    b->setRange(0, max);
    return b;
}
} // namespace

TPageFormatDialog::TPageFormatDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("PageFormatDialog"));
    setWindowTitle(tld("dialogs", "Page settings for print out"));
    // Wide enough for its title.
    setMinimumWidth(460);
    auto *lay = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    auto *margins = new QGroupBox(tld("dialogs", "Margins"), this);
    auto *mg = new QGridLayout(margins);
    // The position here is the index into FMargins. Changing the order means changing Show, Store
    // and the order promised for Margin().
    const char *captions[] = {TLD_NOOP("dialogs", "Left:"), TLD_NOOP("dialogs", "Top:"),
                              TLD_NOOP("dialogs", "Right:"), TLD_NOOP("dialogs", "Bottom:"),
                              TLD_NOOP("dialogs", "Gutter:")};
    for (int i = 0; i < 5; ++i) {
        FMargins[i] = mmBox(margins, 200);
        auto *l = new QLabel(tld("dialogs", captions[i]), margins);
        l->setBuddy(FMargins[i]);
        mg->addWidget(l, i, 0);
        mg->addWidget(FMargins[i], i, 1);
        mg->addWidget(new QLabel(tld("dialogs", "mm"), margins), i, 2);
    }
    FDuplex = new QCheckBox(tld("dialogs", "Duplex print"), margins);
    // Row 5 follows the five margin rows 0 to 4, and the box spans the caption, value and unit
    // columns.
    mg->addWidget(FDuplex, 5, 0, 1, 3);
    top->addWidget(margins);
    auto *right = new QVBoxLayout;
    auto *ori = new QGroupBox(tld("dialogs", "Orientation"), this);
    auto *ol = new QVBoxLayout(ori);
    FPortrait = new QRadioButton(tld("dialogs", "Portrait"), ori);
    FLandscape = new QRadioButton(tld("dialogs", "Landscape"), ori);
    ol->addWidget(FPortrait);
    ol->addWidget(FLandscape);
    right->addWidget(ori);
    auto *opts = new QGroupBox(tld("dialogs", "Options"), this);
    auto *og = new QGridLayout(opts);
    FHeader = new QCheckBox(tld("dialogs", "Print header"), opts);
    og->addWidget(FHeader, 0, 0, 1, 3);
    FDistanceLabel = new QLabel(tld("dialogs", "Distance to text:"), opts);
    FDistance = mmBox(opts, 100);
    FDistanceLabel->setBuddy(FDistance);
    FDistanceUnit = new QLabel(tld("dialogs", "mm"), opts);
    og->addWidget(FDistanceLabel, 1, 0);
    og->addWidget(FDistance, 1, 1);
    og->addWidget(FDistanceUnit, 1, 2);
    // The position here is the index into FOptions, which Show and Store use without looking at
    // the captions.
    const char *options[] = {TLD_NOOP("dialogs", "Print line numbers"), TLD_NOOP("dialogs", "Line break on long lines"),
                             TLD_NOOP("dialogs", "Syntax highlighting"), TLD_NOOP("dialogs", "Color print")};
    for (int i = 0; i < 4; ++i) {
        FOptions[i] = new QCheckBox(tld("dialogs", options[i]), opts);
        // Rows 0 and 1 belong to the header box and its distance, so the options take rows 2 to 5.
        og->addWidget(FOptions[i], 2 + i, 0, 1, 3);
    }
    right->addWidget(opts);
    right->addStretch(1);
    top->addLayout(right);
    lay->addLayout(top);
    auto *bb = OkCancelButtons(this);
    lay->addWidget(bb);
    // The distance shows only while a header is printed.
    connect(FHeader, &QCheckBox::toggled, this, [this](bool on) {
        FDistanceLabel->setVisible(on);
        FDistance->setVisible(on);
        FDistanceUnit->setVisible(on);
    });
}

void TPageFormatDialog::Show(const TPrinterSettings &s)
{
    // The same order as the captions in the constructor. A margin of 12.6 is shown as 13, and 250
    // is held at the limit of 200.
    const double m[5] = {s.LeftMargin, s.TopMargin, s.RightMargin, s.BottomMargin, s.Gutter};
    for (int i = 0; i < 5; ++i)
        FMargins[i]->setValue(int(std::lround(m[i])));
    FDuplex->setChecked(s.Mirror);
    (s.Orientation == 1 ? FLandscape : FPortrait)->setChecked(true);
    // HeadLine is both switch and distance: above 0 it means a header at that many millimetres,
    // while 0 or less means no header.
    FHeader->setChecked(s.HeadLine > 0);
    FDistance->setValue(std::max(0, s.HeadLine));
    // The toggled signal comes only when the check mark changes. A new dialog starts unchecked, so
    // showing settings without a header would emit nothing and leave the distance visible. The
    // visibility is therefore set here as well.
    const bool on = FHeader->isChecked();
    FDistanceLabel->setVisible(on);
    FDistance->setVisible(on);
    FDistanceUnit->setVisible(on);
    const bool opts[4] = {s.LineNumbers, s.Wrap, s.Highlight, s.Color};
    for (int i = 0; i < 4; ++i)
        FOptions[i]->setChecked(opts[i]);
}

void TPageFormatDialog::Store(TPrinterSettings &s) const
{
    s.LeftMargin = FMargins[0]->value();
    s.TopMargin = FMargins[1]->value();
    s.RightMargin = FMargins[2]->value();
    s.BottomMargin = FMargins[3]->value();
    s.Gutter = FMargins[4]->value();
    s.Mirror = FDuplex->isChecked();
    // Writes 0 or 1 only. Show takes every value other than 1 as portrait.
    s.Orientation = FLandscape->isChecked() ? 1 : 0;
    // With the header unchecked the distance left in the hidden field is ignored, so 0 reads back
    // as header off.
    s.HeadLine = FHeader->isChecked() ? FDistance->value() : 0;
    s.LineNumbers = FOptions[0]->isChecked();
    s.Wrap = FOptions[1]->isChecked();
    s.Highlight = FOptions[2]->isChecked();
    s.Color = FOptions[3]->isChecked();
}

// The settings are touched after OK alone, and then all of them are written, including margins
// that Show has rounded.
bool TPageFormatDialog::Execute(TPrinterSettings &settings)
{
    Show(settings);
    if (exec() != QDialog::Accepted)
        return false;
    Store(settings);
    return true;
}
