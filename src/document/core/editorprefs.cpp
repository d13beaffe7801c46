/*
 * Converts between what the preferences dialog shows and what is stored: option bits to check
 * boxes and back, and extension lists to a normal form. It also supplies the dialog's translated
 * texts per file type. The caption lists are single translated strings that SplitCaptionList cuts
 * into items, and SampleOfCaption then takes the sample text out of one item.
 */
#include "document/core/editorprefs.h"

#include "app/core/translation.h"

namespace editorprefs {

bool OptionChecked(quint32 options, int box) { return options & (1u << kOptionBits[box]); }

quint32 ApplyOptionBoxes(quint32 options, const bool checked[7])
{
    for (int i = 0; i < 7; ++i) {
        // Only the seven listed bits are touched: options 0x6 with no box checked loses bit 1 and
        // keeps bit 2, giving 0x4.
        const quint32 bit = 1u << kOptionBits[i];
        options = checked[i] ? (options | bit) : (options & ~bit);
    }
    return options;
}

QString NormalizeExtensions(const QString &list)
{
    // FileTypeOfExt compares list items exactly, so a blank or capital left in an item would keep
    // it from matching. Empty items stay: "htm,,css" comes back unchanged.
    QStringList out;
    for (const QString &part : list.split(QLatin1Char(',')))
        out << part.trimmed().toLower();
    return out.join(QLatin1Char(','));
}

QStringList SplitCaptionList(const QString &list)
{
    QStringList out;
    QString item;
    // quoted is true between quotes; any records that the current item had a quoted part, so its
    // blanks are kept instead of trimmed.
    bool quoted = false, any = false;
    for (qsizetype i = 0; i < list.size(); ++i) {
        const QChar c = list[i];
        if (quoted) {
            if (c == QLatin1Char('"')) {
                // A doubled quote inside quotes stands for one quote character; the second is
                // skipped here so that it does not close the item.
                if (i + 1 < list.size() && list[i + 1] == QLatin1Char('"')) {
                    item += c;
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                item += c;
            }
        } else if (c == QLatin1Char('"')) {
            // Drops the blanks between a comma and the opening quote, as in: a, "b".
            if (!any && item.trimmed().isEmpty())
                item.clear();
            quoted = true;
            any = true;
        } else if (c == QLatin1Char(',')) {
            out << (any ? item : item.trimmed());
            item.clear();
            any = false;
        } else if (!(any && c.isSpace())) {
            item += c;
        }
    }
    // The last item has no comma after it. An empty list gives no items, but "a," gives "a" and an
    // empty one.
    if (!item.isEmpty() || any || !out.isEmpty())
        out << (any ? item : item.trimmed());
    return out;
}

QString SampleOfCaption(const QString &caption)
{
    // From the first "(" to the last ")", so parentheses inside the sample survive. "Tags (<body>
    // <b>)" has them at 5 and 16 and yields the 10 characters between.
    const qsizetype open = caption.indexOf(QLatin1Char('('));
    const qsizetype close = caption.lastIndexOf(QLatin1Char(')'));
    if (open >= 0 && close > open)
        return caption.mid(open + 1, close - open - 1);
    return caption;
}

QStringList ClassCaptions(TFileTypes type)
{
    // Each list is translated as a whole before it is split, so a translation must keep the
    // number, order and quoting of the items or the captions no longer line up with the classes.
    switch (type) {
    case ftHtml:
        return SplitCaptionList(tl("\"Text (abcdefg)\",\"Comment (<!-- .. --!>)\",\"Tags (<body> <b>)\","
                                   "\"Attributes (width href)\",\"Values (\"\"index.html\"\")\",Symbols,"
                                   "\"Entities  (&nbsp;)\",\"Unknown Tags\",Spaces"));
    case ftCss:
        return SplitCaptionList(tl("Comments,Properties,Colors,Numbers,\"At-rules (@media)\",Selectors,Attributes,"
                                   "Spaces,Strings,Symbols,Text,Values,\"Important Marker\",Undefinined"));
    case ftJs:
        return SplitCaptionList(
            tl("Comments,Identifiers,\"Key Words\",Events,Numbers,Spaces,Strings,Symbols,Undefinined"));
    case ftPhp:
        return SplitCaptionList(
            tl("Comments,Identifiers,\"Key Words\",Numbers,Spaces,Strings,Symbols,Variables,Undefinined"));
    case ftVbs:
        return SplitCaptionList(tl("Comments,Identifiers,\"Key Words\",Numbers,Spaces,Strings,Symbols,Undefinined"));
    case ftPerl:
        return SplitCaptionList(tl(
            "Comments,Identifiers,\"Key Words\",Numbers,Operators,Pragmas,Spaces,Strings,Symbols,Variables,Invalid"));
    default:
        return {};
    }
}

QString DialogTitle(TFileTypes type)
{
    switch (type) {
    case ftHtml: return tl("Settings for HTML documents");
    case ftCss: return tl("Settings for CSS files");
    case ftJs: return tl("Settings for Javascript");
    case ftPhp: return tl("Settings for PHP files");
    case ftVbs: return tl("Settings for Visual Basic scripts");
    case ftPerl: return tl("Settings for Perl scripts");
    default: return tl("Settings for text documents");
    }
}

} // namespace editorprefs
