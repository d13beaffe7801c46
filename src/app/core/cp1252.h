#pragma once
// Code page 1252 ("ANSI" everywhere in this program), whatever the system's
// code page. The five bytes the code page leaves undefined (81, 8D, 8F, 90,
// 9D) map to the C1 controls of the same value, so all 256 bytes round-trip.
#include <QByteArray>
#include <QString>
#include <QStringView>

namespace cp1252 {
QString decode(QByteArrayView bytes);
// Characters the code page cannot hold become '?'; *lossless tells whether any did.
QByteArray encode(QStringView text, bool *lossless = nullptr);
bool canEncode(QStringView text);
char16_t toUnicode(unsigned char byte);
// -1 when the character has no byte in the code page.
int fromUnicode(char16_t ch);
} // namespace cp1252
