#pragma once
// A text range of a search hit or an anchor, carried by tree entries so that
// opening the entry selects the range.
#include "document/core/doctypes.h"

struct TTextBlockPos {
    TBufferCoord BBegin; // first character
    TBufferCoord BEnd;   // just after the last character
    int FSpaces = 0;     // column of the line's first character that is not a blank or tab; 0: none
    TTextBlockPos() = default;
    TTextBlockPos(const TBufferCoord &begin, const TBufferCoord &end, int spaces)
        : BBegin(begin), BEnd(end), FSpaces(spaces) {}
    friend bool operator==(const TTextBlockPos &, const TTextBlockPos &) = default;
};
