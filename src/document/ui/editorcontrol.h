#pragma once
// TEditorControl: the source editor of every document window, the search in
// files and the anchor search. It wraps a QsciScintilla and is the only place
// that knows Scintilla counts positions in bytes of UTF-8; everything outside
// speaks characters.
//
// Conventions
//   Positions  TBufferCoord{Char, Line}, both from 1; Char counts UTF-16 code
//              units of the line (QString indices). Lines are indexed from 0.
//   Breaks     The buffer holds one kind of line break, LineBreak() (a U+2028
//              document is held with LF). Text() joins the lines with "\r\n";
//              every text handed in (SetText, SetSelText, InsertLine, ...) may
//              use CR LF, LF or CR and is converted to the buffer's break.
//   Lines      LineCount() counts the buffer's lines: a text that ends with a
//              line break has an empty last line (the final break of a file is
//              kept as it was).
//   Indices    0-based character indices always refer to Text() (so a break
//              counts 2): CharIndexToRowCol / RowColToCharIndex, SelStart.
//
// Operations
//   Text       Text, SetText, Clear, LineCount, Lines, SetLine, InsertLine,
//              DeleteLine, AppendLine, LineLength
//   Positions  CharIndexToRowCol, RowColToCharIndex, Utf8OffsetToRowCol
//   Caret      CaretXY/SetCaretXY (selection dropped), GotoPos(line, char)
//   Selection  BlockBegin/BlockEnd (set: SetBlockBegin/SetBlockEnd or
//              SetSelection(begin, end)), SelAvail, SelStart/SetSelStart,
//              SelLength/SetSelLength, SelText, SetSelText (inserts at the
//              caret when nothing is selected; caret after the insert),
//              SelectionMode/SetSelectionMode (smNormal/smColumn/smLine),
//              WordAtCursor, WordAt, WordRangeAt, SelectWord, SelectAll
//   Commands   ExecuteCommand(number) with the editor numbers of
//              editorcommands.h; shorthands LineStart, LineEnd,
//              SelectToLineEnd, InsertLineBreak (Enter, with auto-indent),
//              UpperCase, LowerCase, FindMatchingBracket, Undo, Redo,
//              CanUndo, CanRedo, CutToClipboard, CopyToClipboard,
//              PasteFromClipboard, CanPaste
//   Update     BeginUpdate/EndUpdate (nested; no repaint in between)
//   Modified   Modified/SetModified; signal StatusChange(changes) for caret,
//              insert mode, modified flag (TStatusChange bits)
//   Bookmarks  0..9: IsBookmarkSet, GetBookmark, SetBookmark, ClearBookmark,
//              GotoBookmark, BookmarkAtLine; signal GutterClick
//   Search     SearchReplace(search, replace, options) -> matches handled,
//              with the prompt handler SetOnReplaceText (editsearch.h)
//   Highlight  SetHighlighter (not owned; nullptr = none), Highlighter,
//              SetHighlightEnabled, TokenKindAt(pos) ("Text", "Comment", ...)
//   Keys       SetKeyStrokes/KeyStrokes: the key-stroke table; keys of editor
//              commands run here, keys of higher numbers are left to actions
//   Paint      signal Painted(firstLine, lastLine) after every repaint (lines
//              from 1); LinePixelRect for overlays; SetIndicator/ClearIndicators
//              for marks such as misspellings; SetLineIndicators sets a
//              line's marks only when they change
//   Printing   PrintPageCount, Print (TEditorPrintSettings)
//   Options    SetOptions (bit set eo...), SetTabWidth, SetRightEdge,
//              SetEditorFont, SetBackgroundColor, SetGutter
//   Files      LoadFromFile (detection as in textfile.h), SaveToFile (atomic),
//              LineBreak/SetLineBreak
//   Widget     Sci() gives the QsciScintilla for what is not listed here.
#include "document/core/doctypes.h"
#include "document/core/editorcommands.h"
#include "document/core/editsearch.h"
#include "document/core/textfile.h"

#include <QColor>
#include <QList>
#include <QFont>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>
#include <functional>
#include <utility>

class QsciScintilla;
class QPrinter;
class QPainter;
class THighlighter;
class TSciWidget;

// Bits of TEditorControl::StatusChange.
enum TStatusChange : int {
    scCaretX = 1,
    scCaretY = 2,
    scInsertMode = 4,
    scModified = 8,
    scSelection = 16,
};

// Editor option bits as stored in the settings ("Options").
enum TEditorOptionBit : int {
    eoAltSetsColumnMode = 0, eoAutoIndent = 1, eoAutoSizeMaxScrollWidth = 2,
    eoDisableScrollArrows = 3, eoDragDropEditing = 4, eoDropFiles = 5,
    eoEnhanceHomeKey = 6, eoEnhanceEndKey = 7, eoGroupUndo = 8,
    eoHalfPageScroll = 9, eoHideShowScrollbars = 10, eoKeepCaretX = 11,
    eoNoCaret = 12, eoNoSelection = 13, eoRightMouseMovesCursor = 14,
    eoScrollByOneLess = 15, eoScrollHintFollows = 16, eoScrollPastEof = 17,
    eoScrollPastEol = 18, eoShowScrollHint = 19, eoShowSpecialChars = 20,
    eoSmartTabDelete = 21, eoSmartTabs = 22, eoSpecialLineDefaultFg = 23,
    eoTabIndent = 24, eoTabsToSpaces = 25, eoTrimTrailingSpaces = 26,
};
inline constexpr quint32 DefaultEditorOptions = 40632723u; // 0x026C0193

struct TGutterSettings {
    bool Visible = true;
    bool ShowLineNumbers = false;
    bool LeadingZeros = false;
    int DigitCount = 4;
};

// What the print component needs; margins in millimetres.
struct TEditorPrintSettings {
    double MarginLeft = 20, MarginRight = 15, MarginTop = 25, MarginBottom = 25, MarginGutter = 0;
    bool MirrorMargins = false;
    double HeaderMargin = 15; // from the paper edge to the header line
    double FooterMargin = 15;
    bool LineNumbers = false;
    bool WrapLines = true;
    bool Highlight = true;
    bool Colour = true;
    QFont PrintFont = QFont(QStringLiteral("Tahoma"), 8);
    QFont HeaderFont; // default: PrintFont, bold
    QFont FooterFont; // default: PrintFont
    // One line each; "$PAGENUM$" and "$PAGECOUNT$" are replaced.
    QString HeaderLeft, HeaderRight, FooterLeft, FooterRight;
    bool PrintHeader = true;
    bool PrintFooter = true;
};

class TEditorControl : public QWidget {
    Q_OBJECT
public:
    explicit TEditorControl(QWidget *parent = nullptr);
    ~TEditorControl() override;

    QsciScintilla *Sci() const;

    // ---- text
    QString Text() const;
    void SetText(const QString &text); // one undoable edit
    void Clear();
    int LineCount() const;
    QString Lines(int index) const; // without its break
    int LineLength(int index) const; // UTF-16 units
    void SetLine(int index, const QString &text);
    void InsertLine(int index, const QString &text); // index == LineCount() appends
    void DeleteLine(int index);
    void AppendLine(const QString &text);

    // ---- positions
    TBufferCoord CharIndexToRowCol(qsizetype index) const;
    qsizetype RowColToCharIndex(const TBufferCoord &pos) const;
    // For searches run on Utf8View(): a byte offset there as a position.
    TBufferCoord Utf8OffsetToRowCol(qint64 offset) const { return CoordOf(offset); }

    // ---- caret and selection
    TBufferCoord CaretXY() const;
    void SetCaretXY(const TBufferCoord &pos);
    void GotoPos(int line, int ch) { SetCaretXY(TBufferCoord{ch, line}); }
    TBufferCoord BlockBegin() const;
    TBufferCoord BlockEnd() const;
    void SetBlockBegin(const TBufferCoord &pos);
    void SetBlockEnd(const TBufferCoord &pos);
    // Selects begin..end; the caret goes to end.
    void SetSelection(const TBufferCoord &begin, const TBufferCoord &end);
    bool SelAvail() const;
    qsizetype SelStart() const; // index into Text()
    void SetSelStart(qsizetype index); // also drops the selection
    qsizetype SelLength() const;
    void SetSelLength(qsizetype length); // from SelStart
    QString SelText() const;
    void SetSelText(const QString &text);
    TSelectionMode SelectionMode() const;
    void SetSelectionMode(TSelectionMode mode);
    QString WordAtCursor() const;
    QString WordAt(const TBufferCoord &pos) const;
    // Start and end (exclusive) of the word at pos; equal when there is none.
    std::pair<TBufferCoord, TBufferCoord> WordRangeAt(const TBufferCoord &pos) const;
    void SelectWord();
    void SelectAll();
    bool InsertMode() const;

    // ---- commands
    // Runs an editor command (editorcommands.h); false for unknown numbers.
    bool ExecuteCommand(int command);
    void LineStart() { ExecuteCommand(ecLineStart); }
    void LineEnd() { ExecuteCommand(ecLineEnd); }
    void SelectToLineEnd() { ExecuteCommand(ecSelLineEnd); }
    void InsertLineBreak() { ExecuteCommand(ecLineBreak); }
    void UpperCase() { ExecuteCommand(ecUpperCase); }
    void LowerCase() { ExecuteCommand(ecLowerCase); }
    void FindMatchingBracket();
    void Undo();
    void Redo();
    bool CanUndo() const;
    bool CanRedo() const;
    void CutToClipboard();
    void CopyToClipboard();
    void PasteFromClipboard();
    static bool CanPaste(); // the clipboard holds text

    // ---- update bracket and modified flag
    void BeginUpdate();
    void EndUpdate();
    bool IsUpdating() const { return FUpdateCount > 0; }
    bool Modified() const;
    void SetModified(bool value);
    // Undo steps: everything between the calls is undone at once.
    void BeginUndoBlock();
    void EndUndoBlock();

    // ---- bookmarks 0..9
    bool IsBookmarkSet(int n) const;
    bool GetBookmark(int n, TBufferCoord *pos) const;
    void SetBookmark(int n, const TBufferCoord &pos); // moves an existing one
    void ClearBookmark(int n);
    void GotoBookmark(int n); // nothing when unset
    int BookmarkAtLine(int line) const; // first mark on that line (from 1), -1 none

    // ---- search
    int SearchReplace(const QString &search, const QString &replace, TSynSearchOptions options);
    void SetOnReplaceText(TReplaceTextHandler handler) { FOnReplaceText = std::move(handler); }

    // ---- highlighting
    void SetHighlighter(THighlighter *highlighter);
    THighlighter *Highlighter() const { return FHighlighter; }
    void SetHighlightEnabled(bool on);
    bool HighlightEnabled() const { return FHighlightOn; }
    // Name of the token class at pos ("Text", "Comment", "String", ...);
    // empty without highlighter.
    QString TokenKindAt(const TBufferCoord &pos);

    // ---- keys
    void SetKeyStrokes(const TEditorKeyStrokes &keys);
    // How a pressed key is written in the key-stroke table: with Shift held
    // the toolkit may report the shifted character (Ctrl+Shift+"!" for
    // Ctrl+Shift+1 under X11), which the table holds by its key. Set once
    // by the keyboard layout for every editor; none compares literally.
    using TKeyNormaliser = std::function<QKeyCombination(QKeyCombination)>;
    static void SetKeyNormaliser(TKeyNormaliser normaliser);
    const TEditorKeyStrokes &KeyStrokes() const { return FKeys; }

    // ---- paint hook and marks
    // Pixel rectangle of a line's text (line from 1) in viewport coordinates.
    QRect LinePixelRect(int line) const;
    // Screen position of a character's top-left corner, and the height of
    // one line (dialogs placed beside a match use both).
    QPoint ScreenPosOf(const TBufferCoord &pos) const;
    int LineHeight() const;
    // Indicators 8..31 (Scintilla's container range); squiggle for spelling.
    void SetIndicatorStyle(int indicator, int scintillaStyle, const QColor &colour);
    void SetIndicator(int indicator, const TBufferCoord &begin, const TBufferCoord &end);
    void ClearIndicator(int indicator, int fromLine, int toLine);
    // Puts the indicator on exactly these parts of a line (from 1; chars
    // from 1, end exclusive, ascending) and nowhere else on it. The buffer
    // is touched only when that differs from what is set, so a paint hook
    // may call it without causing another paint.
    void SetLineIndicators(int indicator, int line, const QList<std::pair<int, int>> &ranges);
    // The same in buffer bytes: within from..to exactly these runs
    // (ascending), touching the buffer only when that differs.
    void SetIndicatorBytes(int indicator, qint64 from, qint64 to, const QList<std::pair<qint64, qint64>> &runs);
    // Byte offsets of a line's start and end (line from 1, without its
    // break), and of the part of it on screen now (the whole line when it
    // is short); for work that need not look at a long line off screen.
    std::pair<qint64, qint64> LineBytes(int line) const;
    std::pair<qint64, qint64> VisibleBytes(int line) const;
    // Bytes of the buffer; valid until the next change or call.
    QByteArrayView BytesAt(qint64 from, qint64 length) const;
    qint64 ByteLength() const;

    // ---- printing
    int PrintPageCount(QPrinter &printer, const TEditorPrintSettings &settings);
    // Prints the pages fromPage..toPage (from 1; 0, 0 for all); false on error.
    bool Print(QPrinter &printer, const TEditorPrintSettings &settings, int fromPage = 0, int toPage = 0);

    // ---- options
    void SetOptions(quint32 options);
    quint32 Options() const { return FOptions; }
    void SetTabWidth(int width);
    int TabWidth() const;
    void SetRightEdge(int column); // 0: none
    int RightEdge() const; // 0: none
    void SetEditorFont(const QFont &font);
    QFont EditorFont() const;
    void SetBackgroundColor(const QColor &colour);
    void SetGutter(const TGutterSettings &gutter);
    void SetReadOnly(bool readOnly);

    // ---- files
    // Replaces the text by the file's (not undoable, not modified). False
    // with *error (the system's message) when it cannot be read.
    bool LoadFromFile(const QString &fileName, TTextFileFormat *info, QString *error);
    // Atomic write; appendText (editor text, any breaks) is written after
    // the buffer without entering it.
    bool SaveToFile(const QString &fileName, TSynEncoding encoding, bool useBom, QString *error,
                    const QString &appendText = QString());
    // Writes into memory (for backups and tests).
    QByteArray EncodedText(TSynEncoding encoding, bool useBom, const QString &appendText = QString()) const;
    bool CanEncodeText(TSynEncoding encoding) const;
    TLineBreak LineBreak() const { return FLineBreak; }
    void SetLineBreak(TLineBreak lineBreak); // converts the buffer
    // The raw editor bytes (UTF-8, the buffer's breaks); valid until the next change.
    QByteArrayView Utf8View() const;

signals:
    void StatusChange(int changes);
    void Painted(int firstLine, int lastLine);
    // The text changed from this byte offset on (an insertion or deletion).
    void BytesChanged(qint64 from);
    // Left/right button in the bookmark margin at a line (from 1); mark is
    // the bookmark there or -1.
    void GutterClick(Qt::MouseButton button, int line, int mark);
    // A key no entry of the key-stroke table took (after the editor).
    void KeyDown(QKeyEvent *event);

private:
    friend class TSciWidget;
    friend class TEditorSearchTarget;
    // conversions at the Scintilla boundary
    qint64 PosOf(const TBufferCoord &pos) const;
    TBufferCoord CoordOf(qint64 bytePos) const;
    QByteArray ToBuffer(const QString &text) const;
    void EmitStatus();
    bool HandleKey(QKeyEvent *event);
    // The entry of the key-stroke table for a key press, nullptr for none.
    const TEditorKeyStroke *KeyStrokeOf(const QKeyEvent *event) const;
    void ApplyHighlighter();
    void ConvertCase(bool upper);
    void EnsureCharIndex() const;
    int PrintPages(QPrinter &printer, const TEditorPrintSettings &settings, int fromPage, int toPage, bool draw);

    TSciWidget *FSci = nullptr;
    QPointer<THighlighter> FHighlighter;
    bool FHighlightOn = true;
    TEditorKeyStrokes FKeys;
    TReplaceTextHandler FOnReplaceText;
    TLineBreak FLineBreak = lbCRLF;
    quint32 FOptions = DefaultEditorOptions;
    int FUpdateCount = 0;
    TSelectionMode FSelMode = smNormal;
    // last state reported by StatusChange
    TBufferCoord FLastCaret;
    bool FLastModified = false;
    bool FLastInsert = true;
    int FMarkHandle[10];
    int FMarkChar[10] = {};
    bool FForcedModified = false;
    // The last position turned into a column, so the caret's column in a
    // long line is counted from there rather than from the line's start.
    mutable struct {
        qint64 Byte = -1;
        int Line = -1;
        int Column = 0; // UTF-16 units before Byte in its line
    } FColumnAt;
    mutable bool FCharIndex = false;
    QFont FFont = QFont(QStringLiteral("Monospace"), 10);
    QColor FForeground = Qt::black;
    QColor FBackground = Qt::white;
    TGutterSettings FGutter;
};
