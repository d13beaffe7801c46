/*
 * Turns a marked string into an editor state and back, so that one literal can hold text, caret
 * and selection. Load parses the string and puts it into an editor; StateOf reads the editor and
 * Render writes the marks again, ready to compare with an expected string. The marks themselves
 * never reach the editor, so a text that holds "|" or "«" as content cannot go this way.
 */
#pragma once
// Texts with their selection marked, for tables of editor cases: "«" is the
// anchor of a selection, "|" the caret.
#include "document/ui/editorcontrol.h"
#include "document/ui/highlighter.h"
#include "markup/core/tagpair.h"

#include <QString>

namespace markedtext {

inline const QChar kAnchor(0x00AB);
inline const QChar kCaret('|');

inline TTextState Parse(const QString &marked)
{
    TTextState s;
    TBufferCoord pos;
    bool anchorSeen = false;
    for (QChar c : marked) {
        if (c == kAnchor) {
            s.Anchor = pos;
            anchorSeen = true;
            continue;
        }
        if (c == kCaret) {
            s.Caret = pos;
            continue;
        }
        s.Text += c;
        // The line feed starts the new line and "\r" takes no column, so in "a\r\nb|" the caret
        // stands one column behind the start of the second line.
        if (c == QLatin1Char('\n'))
            pos = TBufferCoord{1, pos.Line + 1};
        else if (c != QLatin1Char('\r'))
            ++pos.Char;
    }
    if (!anchorSeen)
        s.Anchor = s.Caret;
    return s;
}

inline QString Render(const TTextState &s)
{
    QString text = s.Text;
    const qsizetype caret = IndexOfPos(text, s.Caret);
    const qsizetype anchor = IndexOfPos(text, s.Anchor);
    if (anchor == caret)
        return text.insert(caret, kCaret);
    // The later mark goes in first, because an insert shifts the indexes behind it.
    if (anchor > caret)
        return text.insert(anchor, kAnchor).insert(caret, kCaret);
    return text.insert(caret, kCaret).insert(anchor, kAnchor);
}

inline TTextState StateOf(const TEditorControl &e)
{
    TTextState s;
    s.Text = e.Text();
    s.Caret = e.CaretXY();
    // The editor gives the selection as begin and end, so the end that is not the caret is the
    // anchor.
    s.Anchor = !e.SelAvail() ? s.Caret : (s.Caret == e.BlockEnd() ? e.BlockBegin() : e.BlockEnd());
    return s;
}

inline void Load(TEditorControl &e, const QString &marked)
{
    const TTextState s = Parse(marked);
    e.SetText(s.Text);
    e.SetSelection(s.Anchor, s.Caret);
}

} // namespace markedtext
