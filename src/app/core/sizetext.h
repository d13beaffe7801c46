#pragma once
// Byte counts as people read them, and back.
//
//   SizeText(999, 1000)                  -> "999 B"
//   SizeText(1536, 1000, QChar(','))     -> "1,54 kB"
//   SizeText(1536, 1024, QChar('.'))     -> "1.50 KiB"
//   SizeText(2048, 1024, '.', true)      -> "2 KiB"   (no ".00")
//   ReadSizeText("1,54 kB", QChar(','))  -> 1540
//
// Writing: below the base the count and " B"; otherwise divided by the base
// while the result is still at least the base, at most three times; 2
// decimals below 10, 1 below 100, none from 100 on, always 2 after the third
// division; units kB/MB/GB (base 1000) or KiB/MiB/GiB (base 1024). A null
// separator means the locale's.
#include <QChar>
#include <QString>
#include <optional>

QString SizeText(qint64 bytes, int base = 1000, QChar decimalSeparator = QChar(),
                 bool omitZeroFraction = false);

// Reads a size text: a final "B" and then a final "i" (which selects base
// 1024, else 1000) are dropped, a last letter K, M, G or T (any case) gives
// the factor base^1..base^4, and the text before the first blank is the
// number with the given separator (null: the locale's). Rounded to bytes;
// nothing when the text is not a size.
std::optional<qint64> ReadSizeText(const QString &text, QChar decimalSeparator = QChar());
