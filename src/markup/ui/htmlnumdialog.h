#pragma once
// "Value of attribute": a number, and for sizes a unit, for an attribute or
// a CSS property. What the text means (unit recognition, rounding, the
// written form) is markup/core/attrvalue.h; this is the widget around it.
#include "markup/core/attrvalue.h"

#include <QDialog>
#include <QString>
#include <functional>

class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QPushButton;

class THtmlNumDialog : public QDialog {
    Q_OBJECT
public:
    explicit THtmlNumDialog(QWidget *parent = nullptr);

    // Shows the dialog for AVal; OK: AVal is the number with its unit, or
    // empty after "no value". Cancel: false, AVal unchanged.
    bool Execute(const QString &ACaption, TAttrType AType, QString &AVal);

    // The steps of Execute around exec(), for tests driving the widget.
    void Prepare(const QString &ACaption, TAttrType AType, const QString &AVal);
    // What OK would hand back now; empty after "no value".
    QString Value() const;
    int UnitIndex() const;

    // Answers every Ask without showing a dialog while set (tests, headless).
    using THook = std::function<bool(const QString &caption, TAttrType type, QString &value)>;
    static THook Hook;
    // The hook when set, else a dialog.
    static bool Ask(QWidget *parent, const QString &caption, TAttrType type, QString &value);

    QLabel *lblCaption = nullptr;
    QDoubleSpinBox *edValue = nullptr;
    QLabel *lblUnit = nullptr;
    QComboBox *cbUnits = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnNoValue = nullptr;
    QPushButton *btnCancel = nullptr;

private:
    void UnitChanged();
    bool FNoValue = false;
};
