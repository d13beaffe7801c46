#pragma once
// Colours of the markup commands. A colour is a 32-bit value with red in the
// lowest byte, green in the next and blue in the third (the settings file's
// form, TColorRef); NoColor stands for "no color". In the text a colour is
// written RRGGBB, upper case.
#include "app/core/programsettings.h"

#include <QString>
#include <array>

inline constexpr TColorRef NoColor = 0x1FFFFFFF;
using TColorList = std::array<TColorRef, 16>;

// The six hex digits of a colour (red first).
QString ColorToHex(TColorRef color);
// A colour from a text such as "12AB34": characters 1-2, 3-4 and 5-6 are red,
// green and blue; a pair that is missing or not hexadecimal counts as 0.
TColorRef ColorFromHexWord(const QString &word);
// The two rows of the dialog's basic colours.
const TColorList &BasicColors();
// The additional colours before the user changed any.
TColorList DefaultAdditionalColors();
