#pragma once
// The value of the "Value of attribute" dialog as text: which unit a stored
// value carries, the number in front of it, and how a number and a unit are
// written back. The dialog only shows what this computes.
//
//   TAttrValue v = ParseAttrValue(QStringLiteral("100%"), atSize, u'.');
//   // v.UnitIndex == 1 ("Percent"), v.Number == 100
//   FormatAttrValue(1.5, 8) == "1.5em"
#include <QChar>
#include <QString>

enum TAttrType : quint8 {
    atNumber, // a plain whole number, no unit list
    atSize, // a number with a unit from the list
};

struct THtmlUnit {
    const char *ListText; // untranslated; "" for the empty entry
    const char *Unit; // appended to the number
    int Decimals;
};

inline constexpr int HtmlUnitCount = 10;
// In list order; index 0 is the empty entry (no unit, no decimals).
const THtmlUnit &HtmlUnit(int index);

struct TAttrValue {
    int UnitIndex = 0;
    double Number = 0; // 0 when the text is not a number
    bool IsNumber = false;
};

// Finds the first unit (in list order, from index 1) whose text occurs in
// the lower-cased value and reads the part in front of it as a number.
// decimalSeparator is the user's; "." is accepted as well. atNumber always
// gives unit 0.
TAttrValue ParseAttrValue(const QString &value, TAttrType type, QChar decimalSeparator = u'.');

// The number with the unit's decimals and at most 7 significant digits,
// "." as separator, followed by the unit text. Without decimals the number
// is rounded to a whole number, halves to even.
QString FormatAttrValue(double number, int unitIndex);

// The number as the unit writes it (what FormatAttrValue shows before the
// unit), for a field that displays the value.
double RoundAttrNumber(double number, int unitIndex);
