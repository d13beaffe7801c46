#pragma once
// TDrawAutoSpellCheckPlugin: the red zigzag under misspelt words of one
// editor. After each paint it checks the words of the rows on screen only
// (of a long line, the part on screen) and sets the editor's spelling
// indicator there; lines whose marks did not change are left alone, so the
// pass costs one more paint at most.
//
// A word is misspelt when the dictionary rejects it; in an HTML document
// only the page's text is checked (spellwords::ScanPage: not tags,
// attribute values, comments, scripts or style sheets), whether highlighted
// or not. The find command, the context menu and the command line use the
// same words.
#include "document/ui/editorcontrol.h"
#include "document/ui/highlighter.h"
#include "spell/core/spellwords.h"

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>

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

    // The words of a line (from 1) to check and whether one is misspelt
    // there.
    QList<TSpellWord> LineWords(int line) const;
    bool IsMisspelt(int line, const TSpellWord &word) const;
    // The word the caret stands in or at the end of, with its line.
    TSpellWord WordAtCaret(int *line) const;
    // From the caret to the end of the text, the next misspelt word (the one
    // the caret stands in is passed over); false when there is none.
    bool FindNext(int *line, TSpellWord *word) const;

    TEditorControl *Editor() const { return FEditor; }
    bool Html() const { return FHtml; }

    // The words to check in bytes from..to of a line (widened to whole
    // characters, within the line); Start and End of each are UTF-16 units
    // from *sliceStart, the buffer offset the slice begins at.
    struct TSliceWord {
        TSpellWord Word;
        qint64 ByteStart, ByteEnd;
    };
    QList<TSliceWord> SliceWords(int line, qint64 from, qint64 to, qint64 *sliceStart = nullptr,
                                 qint64 *sliceEnd = nullptr) const;

private:
    void Painted(int firstLine, int lastLine);

    QPointer<TEditorControl> FEditor;
    TSynEditSpellCheck *FChecker;
    bool FHtml;
    bool FInPass = false;
    bool FMarked = false; // some line may carry a mark
    mutable std::unique_ptr<spellwords::TPageStates> FStates; // HTML only
};
