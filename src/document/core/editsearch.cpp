/*
 * Finds a text line by line and selects, replaces or counts the matches through the TSearchTarget
 * interface. SearchReplace first turns the options, selection and caret into a range, then walks
 * its lines in either direction and asks FindAllInLine for the match columns of each. Without
 * "replace all" it stops after the first match in range, so the caller repeats the call to go on.
 * The range and the columns must follow each replacement, because the text changes under the walk.
 */
#include "document/core/editsearch.h"


bool IsWordBreakChar(QChar c)
{
    // Combining marks belong to the word, so a letter followed by a separate accent does not end
    // it.
    return !(c.isLetterOrNumber() || c == QLatin1Char('_') || c.isMark());
}

QList<int> FindAllInLine(const QString &line, const QString &pattern, TSynSearchOptions options)
{
    QList<int> result;
    if (pattern.isEmpty())
        return result;
    const Qt::CaseSensitivity cs = (options & ssoMatchCase) ? Qt::CaseSensitive : Qt::CaseInsensitive;
    const bool whole = options & ssoWholeWord;
    qsizetype from = 0;
    // A pattern longer than the line makes the right side negative, and the loop does not start.
    while (from <= line.size() - pattern.size()) {
        const qsizetype at = line.indexOf(pattern, from, cs);
        if (at < 0)
            break;
        const qsizetype end = at + pattern.size();
        // The two ends of the line count as word breaks.
        if (whole && ((at > 0 && !IsWordBreakChar(line[at - 1])) || (end < line.size() && !IsWordBreakChar(line[end])))) {
            // Only one step on, since a valid match may overlap the refused one: "a-a" in "ba-a-a"
            // is refused at column 2 and accepted at column 4.
            from = at + 1;
            continue;
        }
        result << int(at + 1);
        from = end; // matches do not overlap
    }
    return result;
}

int SearchReplace(TSearchTarget &target, const QString &search, const QString &replace,
                  TSynSearchOptions options, const TReplaceTextHandler &onReplace)
{
    if (search.isEmpty() || target.LineCount() == 0)
        return 0;
    const bool backward = options & ssoBackwards;
    bool prompt = options & ssoPrompt;
    const bool doReplace = options & ssoReplace;
    bool replaceAll = options & ssoReplaceAll;
    const bool fromCursor = !(options & ssoEntireScope);
    // Without a selection the option is dropped, and the search covers the text from the caret or
    // the entire scope instead.
    if (!target.SelAvail())
        options &= ~TSynSearchOptions(ssoSelectedOnly);
    const TSelectionMode mode = target.SelectionMode();
    const bool selOnly = options & ssoSelectedOnly;

    TBufferCoord ptStart, ptEnd, ptCurrent;
    if (selOnly) {
        ptStart = target.BlockBegin();
        ptEnd = target.BlockEnd();
        if (mode == smLine) {
            ptStart.Char = 1;
            ptEnd.Char = int(target.Line(ptEnd.Line - 1).size()) + 1;
        } else if (mode == smColumn && ptStart.Char > ptEnd.Char) {
            // A column block can run from upper right to lower left; the range test needs the
            // smaller column first.
            std::swap(ptStart.Char, ptEnd.Char);
        }
        ptCurrent = backward ? ptEnd : ptStart;
    } else {
        ptStart = TBufferCoord{1, 1};
        ptEnd.Line = target.LineCount();
        ptEnd.Char = int(target.Line(ptEnd.Line - 1).size()) + 1;
        if (fromCursor) {
            if (backward)
                ptEnd = target.CaretXY();
            else
                ptStart = target.CaretXY();
        }
        ptCurrent = backward ? ptEnd : ptStart;
    }

    // last is the column just behind the match. For a range of columns 3 to 8 on one line, a match
    // of 3 characters at 6 gives last = 9 and is out. In a column block the limits hold on every
    // line, and a block of no width sets no limit.
    auto inRange = [&](int first, int last) {
        if (mode == smColumn && selOnly)
            return (first >= ptStart.Char && last <= ptEnd.Char) || (ptEnd.Char - ptStart.Char < 1);
        return !((ptCurrent.Line == ptStart.Line && first < ptStart.Char)
                 || (ptCurrent.Line == ptEnd.Line && last > ptEnd.Char));
    };

    int result = 0;
    bool undoBlock = false;
    // One "Replace all" is one undo step, whatever was answered in between.
    if (replaceAll) {
        target.BeginUndoBlock();
        undoBlock = true;
    }
    // Closes the undo block on every way out. It refers to undoBlock, so a block opened later by
    // raReplaceAll is closed too.
    struct EndBlock {
        TSearchTarget &t;
        bool &on;
        ~EndBlock()
        {
            if (on)
                t.EndUndoBlock();
        }
    } endBlock{target, undoBlock};

    const int searchLen = int(search.size());
    while (ptCurrent.Line >= ptStart.Line && ptCurrent.Line <= ptEnd.Line) {
        const QList<int> found = FindAllInLine(target.Line(ptCurrent.Line - 1), search, options);
        // The columns in found belong to the line before any replacement. Replacing "ab" by "abcd"
        // in "ab ab" finds 1 and 4; after the first one offset is 2, and the second is handled at
        // 6. Going backward needs no offset, as changes lie to the right of the matches still to
        // come.
        int offset = 0;
        for (int k = 0; k < found.size(); ++k) {
            const int n = backward ? int(found.size()) - 1 - k : k;
            const int at = found[n] + offset;
            if (!inRange(at, at + searchLen))
                continue;
            ++result;
            const TBufferCoord b{at, ptCurrent.Line}, e{at + searchLen, ptCurrent.Line};
            target.SetSelection(b, e, backward ? b : e);
            // A plain search ends here with the match selected, the caret at the side where the
            // next search goes on.
            if (!(doReplace || replaceAll))
                return result;
            TSynReplaceAction action = raReplace;
            if (prompt && onReplace) {
                action = onReplace(search, replace, ptCurrent.Line, at);
                if (action == raCancel)
                    return result - 1; // the match in question was not handled
            }
            int replaceLen = searchLen;
            if (action == raSkip) {
                --result;
            } else {
                // The answer "replace all" also replaces this match, then ends the questions and
                // lets the loop run on.
                if (action == raReplaceAll) {
                    replaceAll = true;
                    prompt = false;
                    if (!undoBlock) {
                        target.BeginUndoBlock();
                        undoBlock = true;
                    }
                }
                target.ReplaceSelection(replace);
                // Measured from the caret, which the target must leave behind the inserted text.
                replaceLen = target.CaretXY().Char - at;
            }
            if (!backward) {
                TBufferCoord c{at + replaceLen, ptCurrent.Line};
                // Puts the caret behind the match even when it was skipped, so the next call from
                // the cursor does not find it again.
                target.SetCaretXY(c);
                if (action != raSkip && replaceLen != searchLen) {
                    offset += replaceLen - searchLen;
                    // The end of the range moves with the text on its last line; the edges of a
                    // column block stay fixed.
                    if (mode != smColumn && ptCurrent.Line == ptEnd.Line)
                        ptEnd.Char += replaceLen - searchLen;
                }
            }
            if (!replaceAll)
                return result;
        }
        ptCurrent.Line += backward ? -1 : 1;
    }
    return result;
}

void TStringSearchTarget::ReplaceSelection(const QString &text)
{
    const int l0 = FBegin.Line - 1, l1 = FEnd.Line - 1;
    // A selection outside the lines changes nothing, neither text nor caret.
    if (l0 < 0 || l1 >= FLines.size())
        return;
    const QString head = FLines[l0].left(FBegin.Char - 1);
    const QString tail = FLines[l1].mid(FEnd.Char - 1);
    QString joined = text;
    // All line breaks become "\n" first, with "\r\n" before "\r" so that a pair does not count as
    // two.
    joined.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const QStringList parts = (head + joined + tail).split(QLatin1Char('\n'));
    // Removed from the last line up, so the indexes still to be removed stay valid.
    for (int i = l1; i >= l0; --i)
        FLines.removeAt(i);
    for (int i = 0; i < parts.size(); ++i)
        FLines.insert(l0 + i, parts[i]);
    const QStringList ins = joined.split(QLatin1Char('\n'));
    TBufferCoord c;
    // The caret goes behind the inserted text: "xyz" at column 3 gives column 6, while "a\nbc"
    // gives the next line, column 3.
    c.Line = FBegin.Line + int(ins.size()) - 1;
    c.Char = (ins.size() == 1 ? FBegin.Char : 1) + int(ins.back().size());
    FCaret = FBegin = FEnd = c;
}
