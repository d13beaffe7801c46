#pragma once
// Plain-text search and replace over the lines of an editor. Scintilla has
// no engine of this shape (line by line, prompt per match, count of matches
// handled), so it is written here against a small target interface; the
// editor control implements the interface, the tests use TStringSearchTarget.
#include "document/core/doctypes.h"

#include <QString>
#include <QStringList>
#include <functional>

enum TSynSearchOption : unsigned {
    ssoMatchCase = 1u << 0,
    ssoWholeWord = 1u << 1,
    ssoBackwards = 1u << 2,
    ssoEntireScope = 1u << 3,
    ssoSelectedOnly = 1u << 4,
    ssoReplace = 1u << 5,
    ssoReplaceAll = 1u << 6,
    ssoPrompt = 1u << 7,
};
using TSynSearchOptions = unsigned; // a set of TSynSearchOption bits

enum TSynReplaceAction { raCancel, raSkip, raReplace, raReplaceAll };

enum TSelectionMode { smNormal, smColumn, smLine };

// Asked before each replacement when ssoPrompt is set: the search text, the
// replacement, and the match's line and column (from 1). The match is
// selected in the target while the question is asked.
using TReplaceTextHandler =
    std::function<TSynReplaceAction(const QString &search, const QString &replace, int line, int column)>;

// What the engine needs of an editor. Lines are indexed from 0 here;
// positions are TBufferCoord (from 1).
class TSearchTarget {
public:
    virtual ~TSearchTarget() = default;
    virtual int LineCount() const = 0;
    virtual QString Line(int index) const = 0;
    virtual TBufferCoord CaretXY() const = 0;
    virtual void SetCaretXY(const TBufferCoord &pos) = 0;
    virtual TBufferCoord BlockBegin() const = 0;
    virtual TBufferCoord BlockEnd() const = 0;
    // Selects from begin to end and puts the caret at caret.
    virtual void SetSelection(const TBufferCoord &begin, const TBufferCoord &end, const TBufferCoord &caret) = 0;
    virtual TSelectionMode SelectionMode() const = 0;
    // Replaces the selection (a range within one line) by text.
    virtual void ReplaceSelection(const QString &text) = 0;
    // Groups the replacements of "replace all" into one undo step.
    virtual void BeginUndoBlock() {}
    virtual void EndUndoBlock() {}
    bool SelAvail() const { return BlockBegin() != BlockEnd(); }
};

// The engine. Returns the number of matches handled: found (search only,
// at most 1), or replaced (a skipped match does not count).
int SearchReplace(TSearchTarget &target, const QString &search, const QString &replace,
                  TSynSearchOptions options, const TReplaceTextHandler &onReplace = {});

// Start columns (from 1) of the matches of pattern in line; a word break
// before and after the match is needed for ssoWholeWord.
QList<int> FindAllInLine(const QString &line, const QString &pattern, TSynSearchOptions options);
bool IsWordBreakChar(QChar c);

// A target over a list of lines, for tests and for searching texts that are
// not shown (files on disk).
class TStringSearchTarget : public TSearchTarget {
public:
    explicit TStringSearchTarget(QStringList lines) : FLines(std::move(lines)) {}
    int LineCount() const override { return FLines.size(); }
    QString Line(int index) const override { return FLines.value(index); }
    TBufferCoord CaretXY() const override { return FCaret; }
    void SetCaretXY(const TBufferCoord &pos) override { FCaret = pos; FBegin = FEnd = pos; }
    TBufferCoord BlockBegin() const override { return FBegin; }
    TBufferCoord BlockEnd() const override { return FEnd; }
    void SetSelection(const TBufferCoord &begin, const TBufferCoord &end, const TBufferCoord &caret) override
    {
        FBegin = begin < end ? begin : end;
        FEnd = begin < end ? end : begin;
        FCaret = caret;
    }
    TSelectionMode SelectionMode() const override { return FMode; }
    void SetSelectionMode(TSelectionMode mode) { FMode = mode; }
    void ReplaceSelection(const QString &text) override;
    const QStringList &Lines() const { return FLines; }

private:
    QStringList FLines;
    TBufferCoord FCaret, FBegin, FEnd;
    TSelectionMode FMode = smNormal;
};
