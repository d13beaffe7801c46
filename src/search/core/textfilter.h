#pragma once
// Which files a run over many files takes in: a text (a file's extension)
// tested against "|"-separated wildcard masks or one regular expression,
// in the mode off, include or exclude.
//
// Mask syntax: a mask matches the whole text; "*" any run (also empty), "?"
// one character, "[...]" one character of a set of characters and ranges
// ("a-z"), "[!...]" its complement; characters above code 255 never belong
// to a set. Letters a..z are compared without regard to case, everything
// else exactly. A set without "]", an empty set and a range without a first
// character make the mask invalid.
//
// A list beginning with "+" combines its pieces with AND (else OR); a piece
// beginning with "!" is negated; an empty piece changes nothing.
#include <QRegularExpression>
#include <QString>
#include <QStringView>
#include <stdexcept>

enum TFilterMode { fmOff, fmInclude, fmExclude };

class EFilterError : public std::runtime_error {
public:
    explicit EFilterError(const QString &message)
        : std::runtime_error(message.toStdString()), FMessage(message) {}
    QString Message() const { return FMessage; }

private:
    QString FMessage;
};

// True when text matches the whole mask; *valid (when given) is false for an
// invalid mask, which matches nothing.
bool MatchesMask(QStringView text, QStringView mask, bool *valid = nullptr);
bool IsValidMask(QStringView mask);

class TTextFilter {
public:
    TTextFilter(bool isFileFilter = false, bool ignoreCase = true);

    // Regular-expression mode off, mode off, mask "*".
    void Reset();

    // The pattern (regular-expression mode) or the mask list as set.
    QString Filter() const;
    // Throws EFilterError ("Illegal regular expression!" / "Illegal mask!")
    // after falling back to the filter that accepts everything.
    void SetFilter(const QString &value);
    // The same without the exception: false (and *error) after a fall-back.
    bool TrySetFilter(const QString &value, QString *error = nullptr);

    TFilterMode Mode() const { return FMode; }
    void SetMode(TFilterMode mode) { FMode = mode; }
    bool Regular() const { return FRegExp; }
    // Switching the kind keeps the filter text; set it again afterwards.
    void SetRegular(bool regular) { FRegExp = regular; }
    // The filter text that accepts everything.
    QString MatchAll() const { return FRegExp ? QStringLiteral(".") : QStringLiteral("*"); }
    QChar Separator() const { return FSep; }
    void SetSeparator(QChar sep) { FSep = sep; }
    bool IsFileFilter() const { return FIsFileFilter; }

    bool MatchesFilter(QStringView text) const;

    // A file-type list as the user writes it ("htm*,php") set as an include
    // filter; an invalid list accepts every type.
    void SetTypeList(const QString &types);
    // The extension test of a run over files: the part of the file name
    // after its last "." (empty for none), without the dot.
    static QString ExtensionOf(QStringView fileName);
    bool MatchesFileName(QStringView fileName) const { return MatchesFilter(ExtensionOf(fileName)); }

private:
    bool FRegExp = false;
    bool FIsFileFilter = false;
    bool FIgnoreCase = true;
    TFilterMode FMode = fmOff;
    QString FMask = QStringLiteral("*");
    QChar FSep = QLatin1Char('|');
    QRegularExpression FExpr;
};
