#pragma once
// TDrawAutoSpellCheckPlugin: the red zigzag under misspelt words of one
// editor. After each paint it checks the words of the rows on screen only
// and sets the editor's spelling indicator there; lines whose marks did not
// change are left alone, so the pass costs one more paint at most.
//
// A word is misspelt when the dictionary rejects it and, in a highlighted
// document, the highlighter classes it as one of the checker's kinds ("Text":
// page text, not tags, attribute values, comments or scripts).
#include "document/ui/editorcontrol.h"
#include "document/ui/highlighter.h"
#include "spell/core/spellwords.h"

#include <QObject>
#include <QPointer>
#include <functional>

class TSynEditSpellCheck;

class TDrawAutoSpellCheckPlugin : public QObject {
    Q_OBJECT
public:
    // html: references to letters count as the letters ("Gr&ouml;&szlig;e").
    TDrawAutoSpellCheckPlugin(TEditorControl *editor, TSynEditSpellCheck *checker, bool html);

    static constexpr int Indicator = 8;

    // Called before each pass; false skips it (another document owns the
    // checker's language now).
    std::function<bool()> Prepare;

    // Marks the rows on screen now; ClearAll removes every mark (after a
    // change of language or of the user dictionary).
    void UpdateVisible();
    void ClearAll();

    // The words of a line (from 1) and whether one is misspelt there.
    QList<TSpellWord> LineWords(int line) const;
    bool IsMisspelt(int line, const TSpellWord &word) const;
    // The word the caret stands in or at the end of, with its line.
    TSpellWord WordAtCaret(int *line) const;
    // From the caret to the end of the text, the next misspelt word (the one
    // the caret stands in is passed over); false when there is none.
    bool FindNext(int *line, TSpellWord *word) const;

    TEditorControl *Editor() const { return FEditor; }
    bool Html() const { return FHtml; }

private:
    void Painted(int firstLine, int lastLine);

    QPointer<TEditorControl> FEditor;
    TSynEditSpellCheck *FChecker;
    bool FHtml;
    bool FInPass = false;
    bool FMarked = false; // some line may carry a mark
};
