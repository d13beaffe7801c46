#pragma once
// Ascii85 without delimiters, the form of stored passwords: "z" for a group
// of four zero bytes, a final short group written as its first n + 1 digits.
#include <QByteArray>
#include <optional>

namespace ascii85 {
QByteArray encode(const QByteArray &bytes);
// nullopt when the text holds anything but "!".."u" and "z", a "z" inside a
// group, a group beyond 32 bits or a final group of a single character.
std::optional<QByteArray> decode(const QByteArray &text);
} // namespace ascii85
