#pragma once
// The print-out of a document as the "Printer" settings describe it: the
// margins, the header line (document title left, "$PAGENUM$/$PAGECOUNT$"
// right) and its distance above the text, the footer line (the date on the
// right) and the options. The print component fills the placeholders.
#include "app/core/programsettings.h"

#include <QString>

struct TPrintLayout {
    double MarginLeft = 0, MarginRight = 0, MarginTop = 0, MarginBottom = 0, MarginGutter = 0; // mm
    bool Mirror = false;
    // The header's line sits this far from the paper's top edge (mm).
    double HeaderMargin = 0;
    // Where the text starts: the top margin, or below the header when the
    // header stands at the top margin itself.
    double TextTop = 0;
    QString HeaderLeft, HeaderRight, FooterRight;
    bool LineNumbers = false, Wrap = true, Highlight = false, Colour = false;
    bool Landscape = false;
};

// headerLineMm: the height of the header's line, used when the header sits
// on the top margin so the text does not run over it.
TPrintLayout MakePrintLayout(const TPrinterSettings &settings, const QString &documentTitle, const QString &dateText,
                             double headerLineMm);
