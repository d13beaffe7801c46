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
}

QList<TSpellWord> TDrawAutoSpellCheckPlugin::LineWords(int line) const
{
    return spellwords::Words(FEditor->Lines(line - 1), FHtml);
}

bool TDrawAutoSpellCheckPlugin::IsMisspelt(int line, const TSpellWord &word) const
{
    if (!word.Checkable || word.Word.isEmpty())
        return false;
    if (FEditor->Highlighter() && FEditor->HighlightEnabled()) {
        QString kind = FEditor->TokenKindAt(TBufferCoord{word.TextAt + 1, line});
        if (kind.isEmpty())
            kind = QStringLiteral("Space");
        if (!FChecker->CheckHighlighterAttribute(kind))
            return false;
    }
    return !FChecker->CheckWord(word.Word);
}

void TDrawAutoSpellCheckPlugin::Painted(int firstLine, int lastLine)
{
    if (FInPass || !FEditor)
        return;
    if (Prepare && !Prepare())
        return;
    const bool on = FChecker->Enabled() && (FChecker->Options() & sscoAutoSpellCheck);
    if (!on && !FMarked)
        return;
    FInPass = true;
    for (int line = firstLine; line <= lastLine; ++line) {
        QList<std::pair<int, int>> marks;
        if (on)
            for (const TSpellWord &w : LineWords(line))
                if (IsMisspelt(line, w))
                    marks.append({w.Start + 1, w.End + 1});
        FEditor->SetLineIndicators(Indicator, line, marks);
        FMarked = FMarked || !marks.isEmpty();
    }
    FInPass = false;
}

void TDrawAutoSpellCheckPlugin::UpdateVisible()
{
    if (!FEditor)
        return;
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
    return spellwords::WordAt(FEditor->Lines(caret.Line - 1), caret.Char - 1, FHtml);
}

bool TDrawAutoSpellCheckPlugin::FindNext(int *line, TSpellWord *word) const
{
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
