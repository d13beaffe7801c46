#pragma once
// Token classes of a highlighter ("attributes": foreground, background,
// style) as plain values, and their highlighter file: an INI text with one
// section per class and the keys "Background", "Foreground" (0x00BBGGRR as
// decimal; a class without a colour of its own stores 536870911) and "Style"
// (bold 1, italic 2, underline 4, strike-out 8).
#include <QList>
#include <QString>

inline constexpr quint32 clNone = 0x1FFFFFFF;

enum TFontStyleBit : int { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };

struct TTokenAttribute {
    QString Name;
    quint32 Foreground = clNone;
    quint32 Background = clNone;
    int Style = 0;
    friend bool operator==(const TTokenAttribute &, const TTokenAttribute &) = default;
};
using TTokenAttributes = QList<TTokenAttribute>;

// Writes every class; keys already in the file (of other sections too) stay.
// Atomic; false with *error set when the file cannot be written.
bool SaveTokenAttributes(const QString &fileName, const TTokenAttributes &attrs, QString *error = nullptr);
// Reads the classes of attrs from the file: a missing section leaves the
// class unchanged, and only the keys present are applied. A missing file
// changes nothing and gives false.
bool LoadTokenAttributes(const QString &fileName, TTokenAttributes &attrs);
// A highlighter file's bytes as text, in whichever encoding it was written.
QString TokenAttributesText(QByteArray bytes);
// The same on the file's text.
QString TokenAttributesToIni(const QString &oldText, const TTokenAttributes &attrs);
void TokenAttributesFromIni(const QString &text, TTokenAttributes &attrs);
