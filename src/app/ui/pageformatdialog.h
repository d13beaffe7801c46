#pragma once
// TPageFormatDialog, "Page settings for print out": margins, duplex,
// orientation, header distance and the print options.
#include "app/core/programsettings.h"

#include <QDialog>

class QSpinBox;
class QCheckBox;
class QRadioButton;
class QLabel;

class TPageFormatDialog : public QDialog {
    Q_OBJECT
public:
    explicit TPageFormatDialog(QWidget *parent = nullptr);
    // Shows the values (margins rounded to whole millimetres); OK stores
    // them back, the header distance only while "Print header" is checked
    // (else 0). Cancel changes nothing.
    bool Execute(TPrinterSettings &settings);

    // The fields, for tests.
    QSpinBox *Margin(int i) const { return FMargins[i]; } // left, top, right, bottom, gutter
    QCheckBox *Duplex() const { return FDuplex; }
    QRadioButton *Landscape() const { return FLandscape; }
    QCheckBox *PrintHeader() const { return FHeader; }
    QSpinBox *HeaderDistance() const { return FDistance; }
    QCheckBox *Option(int i) const { return FOptions[i]; } // line numbers, wrap, highlighting, colour

    void Show(const TPrinterSettings &settings);
    void Store(TPrinterSettings &settings) const;

private:
    QSpinBox *FMargins[5] = {};
    QCheckBox *FDuplex = nullptr;
    QRadioButton *FPortrait = nullptr, *FLandscape = nullptr;
    QCheckBox *FHeader = nullptr;
    QSpinBox *FDistance = nullptr;
    QLabel *FDistanceLabel = nullptr, *FDistanceUnit = nullptr;
    QCheckBox *FOptions[4] = {};
};
