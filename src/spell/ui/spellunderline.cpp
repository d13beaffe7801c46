/*
 * Runs a spelling pass over the rows shown after each paint, and answers word queries for the
 * caret and for a forward search. SliceWords is the common source: it cuts a byte range out of a
 * line, narrows it to page text in HTML, and yields words with both UTF-16 and byte positions. The
 * pass hands the byte positions to the indicator, while the queries go through LineWords and
 * compare the UTF-16 ones with the caret. FInPass and FMarked carry state from one paint to the
 * next, and the kept page states follow the editor's byte changes.
 */
#include "spell/ui/spellunderline.h"

#include "document/ui/editorcontrol.h"
#include "spell/core/spellcheck.h"

#include <Qsci/qsciscintilla.h>

TDrawAutoSpellCheckPlugin::TDrawAutoSpellCheckPlugin(TEditorControl *editor, TSynEditSpellCheck *checker, bool html)
    : QObject(editor), FEditor(editor), FChecker(checker), FHtml(html)
{
    const quint32 argb = checker->UnderlineColor();
    editor->SetIndicatorStyle(Indicator,
                              checker->UnderlineStyle() == usMicrosoftWord ? QsciScintillaBase::INDIC_SQUIGGLE
                                                                          : QsciScintillaBase::INDIC_SQUIGGLELOW,
                              QColor::fromRgba(argb));
    connect(editor, &TEditorControl::Painted, this, &TDrawAutoSpellCheckPlugin::Painted);
    // The two readers hold a guarded pointer, so once the editor is gone they give an empty view
    // and length 0. FStates is set before the connection is made because the slot uses it
    // unchecked.
    if (html) {
        QPointer<TEditorControl> e(editor);
        FStates = std::make_unique<spellwords::TPageStates>(
            [e](qint64 from, qint64 length) { return e ? e->BytesAt(from, length) : QByteArrayView(); },
            [e] { return e ? e->ByteLength() : 0; });
        connect(editor, &TEditorControl::BytesChanged, this, [this](qint64 from) { FStates->Changed(from); });
    }
}

QList<TDrawAutoSpellCheckPlugin::TSliceWord> TDrawAutoSpellCheckPlugin::SliceWords(int line, qint64 from, qint64 to,
                                                                                  qint64 *sliceStart,
                                                                                  qint64 *sliceEnd) const
{
    QList<TSliceWord> out;
    const auto [ls, le] = FEditor->LineBytes(line);
    from = std::clamp(from, ls, le);
    to = std::clamp(to, from, le);
    // Whole characters: not inside a UTF-8 sequence.
    auto continuation = [this](qint64 at) {
        const QByteArrayView b = FEditor->BytesAt(at, 1);
        return !b.isEmpty() && (uchar(b[0]) & 0xC0) == 0x80;
    };
    // Both ends move outward. With "ö" stored as C3 B6, a start on B6 steps back to C3 and an end
    // on B6 steps behind it.
    while (from > ls && continuation(from))
        --from;
    while (to < le && continuation(to))
        ++to;
    if (sliceStart)
        *sliceStart = from;
    if (sliceEnd)
        *sliceEnd = to;
    if (to <= from)
        return out;

    // The page's text in the slice, in bytes from its start.
    QList<std::pair<qsizetype, qsizetype>> runs;
    if (FHtml && FStates) {
        qint64 stop = from;
        spellwords::TPageState state = FStates->At(from, &stop);
        // Markup begun before the slice can reach over its start, so scanning begins at stop. When
        // it covers the whole slice, no run is added and the result is empty.
        if (stop < to) {
            // The extra bytes let the scan recognise markup that begins just before the end; the
            // scan limit itself stays at the slice's end.
            const qint64 readTo = std::min(FEditor->ByteLength(), to + spellwords::TPageStates::LookAhead);
            const QByteArrayView bytes = FEditor->BytesAt(stop, readTo - stop);
            spellwords::ScanPage(bytes, 0, to - stop, state, [&](qsizetype b, qsizetype e) {
                // Runs come back counted from stop and are shifted to the slice start: with from
                // 100 and stop 103, a run 0..5 becomes 3..8.
                runs.append({b + (stop - from), e + (stop - from)});
            });
        }
    } else {
        runs.append({0, to - from});
    }
    if (runs.isEmpty())
        return out;

    // One conversion of the slice, with the byte offset of each unit.
    const QByteArrayView bytes = FEditor->BytesAt(from, to - from);
    const QString text = QString::fromUtf8(bytes);
    // One entry more than there are units, so that an end index behind the last unit has an offset
    // too: "aö" gives 0, 1, 3.
    QList<qint64> byteOf(text.size() + 1);
    {
        qsizetype byte = 0;
        for (qsizetype u = 0; u < text.size(); ++u) {
            byteOf[u] = byte;
            const char16_t c = text[u].unicode();
            if (c < 0x80)
                byte += 1;
            else if (c < 0x800)
                byte += 2;
            else if (QChar::isHighSurrogate(c) && u + 1 < text.size() && text[u + 1].isLowSurrogate()) {
                // The low half of a pair gets an offset inside the four-byte sequence. That keeps
                // the list ascending, which the binary search in unitOf needs.
                byteOf[++u] = byte + 2;
                byte += 4;
            } else
                byte += 3;
        }
        byteOf[text.size()] = byte;
    }
    const auto unitOf = [&byteOf](qsizetype byte) {
        return qsizetype(std::lower_bound(byteOf.cbegin(), byteOf.cend(), byte) - byteOf.cbegin());
    };
    for (const auto &[rb, re] : std::as_const(runs)) {
        const qsizetype ub = unitOf(rb), ue = unitOf(re);
        for (TSpellWord w : spellwords::Words(QStringView(text).mid(ub, ue - ub), FHtml)) {
            // Words counts from the start of its run. The shift must come before byteOf is
            // indexed, since that list counts from the slice start.
            w.Start += int(ub);
            w.End += int(ub);
            w.TextAt += int(ub);
            out.append(TSliceWord{w, from + byteOf[w.Start], from + byteOf[w.End]});
        }
    }
    return out;
}

QList<TSpellWord> TDrawAutoSpellCheckPlugin::LineWords(int line) const
{
    QList<TSpellWord> words;
    const auto [ls, le] = FEditor->LineBytes(line);
    // The slice is the whole line, so Start and End count from the line's first character, as the
    // caret comparisons below expect.
    for (const TSliceWord &w : SliceWords(line, ls, le))
        words.append(w.Word);
    return words;
}

bool TDrawAutoSpellCheckPlugin::IsMisspelt(int, const TSpellWord &word) const
{
    if (!word.Checkable || word.Word.isEmpty())
        return false;
    return !FChecker->CheckWord(word.Word);
}

void TDrawAutoSpellCheckPlugin::Painted(int firstLine, int lastLine)
{
    // A paint that arrives while a pass is setting indicators returns here instead of starting a
    // second pass.
    if (FInPass || !FEditor)
        return;
    if (Prepare && !Prepare())
        return;
    const bool on = FChecker->Enabled() && (FChecker->Options() & sscoAutoSpellCheck);
    // With checking off, the pass still runs while FMarked is set, to take old marks off the rows
    // shown. Only ClearAll resets the flag.
    if (!on && !FMarked)
        return;
    FInPass = true;
    // Words cut by the edge of a long line's slice are left to the pass
    // that shows them; the margin keeps them off screen.
    constexpr qint64 margin = 256;
    for (int line = firstLine; line <= lastLine; ++line) {
        const auto [ls, le] = FEditor->LineBytes(line);
        auto [from, to] = FEditor->VisibleBytes(line);
        from = std::max(ls, from - margin);
        to = std::min(le, to + margin);
        QList<std::pair<qint64, qint64>> marks;
        qint64 sliceStart = from, sliceEnd = to;
        const QList<TSliceWord> words = on ? SliceWords(line, from, to, &sliceStart, &sliceEnd) : QList<TSliceWord>();
        for (const TSliceWord &w : words) {
            // A slice edge that is also the line's edge cuts nothing, so a word touching it is
            // still checked.
            if ((w.ByteStart == sliceStart && sliceStart > ls) || (w.ByteEnd == sliceEnd && sliceEnd < le))
                continue;
            if (IsMisspelt(line, w.Word))
                marks.append({w.ByteStart, w.ByteEnd});
        }
        // When on, only the slice is replaced and marks elsewhere on a long line stay. When off,
        // the list is empty and the range is the whole line, which clears it.
        FEditor->SetIndicatorBytes(Indicator, on ? sliceStart : ls, on ? sliceEnd : le, marks);
        FMarked = FMarked || !marks.isEmpty();
    }
    FInPass = false;
}

void TDrawAutoSpellCheckPlugin::UpdateVisible()
{
    if (!FEditor)
        return;
    // Nothing is marked here; the repaint leads to Painted, which does the work.
    FEditor->Sci()->viewport()->update();
}

void TDrawAutoSpellCheckPlugin::ClearAll()
{
    if (!FEditor)
        return;
    if (FMarked && FEditor->LineCount() > 0)
        FEditor->ClearIndicator(Indicator, 1, FEditor->LineCount());
    FMarked = false;
    UpdateVisible();
}

TSpellWord TDrawAutoSpellCheckPlugin::WordAtCaret(int *line) const
{
    const TBufferCoord caret = FEditor->CaretXY();
    if (line)
        *line = caret.Line;
    // Only a word of the page's text: never a tag's or a script's.
    for (const TSpellWord &w : LineWords(caret.Line)) {
        // Caret columns count from 1 and word indexes from 0. Behind "Hello" at the line start the
        // caret is at 6, so 5 is compared with End 5 and the word matches. Words come in ascending
        // order, so the first one starting behind the caret ends the search.
        if (w.Start > caret.Char - 1)
            break;
        if (caret.Char - 1 <= w.End)
            return w;
    }
    TSpellWord none;
    // An empty range at the caret that is not checkable, so IsMisspelt answers false for it.
    none.Start = none.End = none.TextAt = caret.Char - 1;
    none.Checkable = false;
    return none;
}

bool TDrawAutoSpellCheckPlugin::FindNext(int *line, TSpellWord *word) const
{
    // The search does not wrap round to the top, and the two outputs are written only when a word
    // is found.
    const TBufferCoord caret = FEditor->CaretXY();
    const int lines = FEditor->LineCount();
    for (int l = caret.Line; l <= lines; ++l) {
        for (const TSpellWord &w : LineWords(l)) {
            // Words before the caret and the one it stands in (or at the
            // end of) are passed over; one it stands at the start of is not.
            if (l == caret.Line && w.Start < caret.Char - 1)
                continue;
            if (IsMisspelt(l, w)) {
                *line = l;
                *word = w;
                return true;
            }
        }
    }
    return false;
}
