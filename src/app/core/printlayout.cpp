/*
 * Turns the printer settings into the page layout, working out where the header and the text
 * start.
 */
#include "app/core/printlayout.h"

#include <cmath>

TPrintLayout MakePrintLayout(const TPrinterSettings &s, const QString &documentTitle, const QString &dateText,
                             double headerLineMm)
{
    TPrintLayout l;
    l.MarginLeft = s.LeftMargin;
    l.MarginRight = s.RightMargin;
    l.MarginTop = s.TopMargin;
    l.MarginBottom = s.BottomMargin;
    l.MarginGutter = s.Gutter;
    l.Mirror = s.Mirror;
    const int distance = std::max(0, s.HeadLine);
    // With a top margin of 20 and a distance of 5 the header sits at 15 and the text at 20; with
    // distance 0 and a 4 mm line, at 20 and 24.
    l.HeaderMargin = std::max(0.0, s.TopMargin - distance);
    l.TextTop = distance > 0 ? s.TopMargin : s.TopMargin + headerLineMm;
    l.HeaderLeft = documentTitle;
    l.HeaderRight = QStringLiteral("$PAGENUM$/$PAGECOUNT$");
    l.FooterRight = dateText;
    l.LineNumbers = s.LineNumbers;
    l.Wrap = s.Wrap;
    l.Highlight = s.Highlight;
    l.Colour = s.Color;
    l.Landscape = s.Orientation == 1;
    return l;
}
