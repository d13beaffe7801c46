/*
 * Makes a Scintilla editor readable and editable through Qt's accessibility. Clients count in
 * UTF-16 units while Scintilla counts in bytes of its text, taken to be UTF-8 here, so requests
 * and answers pass through EditorPositionOf and EditorOffsetOf. The interface object keeps no copy
 * of the text and asks the editor each time. In the other direction, TEditorAccessEvents turns
 * Scintilla's notifications into Qt events while somebody listens. On ELF systems the program also
 * answers one slow counting message itself.
 */
#include "document/ui/editoraccessible.h"

#include <Qsci/qsciscintillabase.h>

#include <QTextBoundaryFinder>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#if defined(__ELF__)
#include <dlfcn.h>
#endif

using SB = QsciScintillaBase;

namespace {

qint64 send(const SB *sci, unsigned int msg, qint64 w = 0, qint64 l = 0)
{
    return sci->SendScintilla(msg, static_cast<unsigned long>(w), static_cast<long>(l));
}

// Scintilla keeps the UTF-16 start of each line once asked to, and keeps
// it up to date through every edit.
void ensureIndex(const SB *sci)
{
    // Scintilla counts the requests for an index, so asking first keeps repeated calls from
    // raising that count.
    if (!(send(sci, SB::SCI_GETLINECHARACTERINDEX) & SB::SC_LINECHARACTERINDEX_UTF16))
        send(sci, SB::SCI_ALLOCATELINECHARACTERINDEX, SB::SC_LINECHARACTERINDEX_UTF16);
}

// The position behind the line's break, which is the start of the next line; the last line has no
// break and ends with the document.
qint64 lineEndWithBreak(const SB *sci, qint64 line)
{
    return line + 1 < send(sci, SB::SCI_GETLINECOUNT) ? send(sci, SB::SCI_POSITIONFROMLINE, line + 1)
                                                        : send(sci, SB::SCI_GETLENGTH);
}

QString textBetween(const SB *sci, qint64 from, qint64 to)
{
    if (to <= from)
        return QString();
    // The pointer leads into Scintilla's own buffer and holds only until the text changes, so the
    // bytes are turned into a QString at once.
    const auto *p = reinterpret_cast<const char *>(send(sci, SB::SCI_GETRANGEPOINTER, from, to - from));
    return p ? QString::fromUtf8(p, to - from) : QString();
}

// Qt asks for the object's class and then for its base classes in turn, so editors derived from
// QsciScintilla arrive here under that name too. A null result lets Qt try its other factories; an
// interface returned belongs to Qt.
QAccessibleInterface *editorFactory(const QString &className, QObject *object)
{
    if (className != QLatin1String("QsciScintilla") && className != QLatin1String("QsciScintillaBase"))
        return nullptr;
    auto *sci = qobject_cast<SB *>(object);
    return sci ? new TEditorAccessible(sci) : nullptr;
}

} // namespace

// Call it before accessibility first asks about an editor: Qt keeps the interface it has made for
// an object, so a later factory does not replace it.
void InstallEditorAccessibility()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    QAccessible::installFactory(editorFactory);
}

// Adds the UTF-16 start of the line to the units within the line, so the cost follows the length
// of the line and not of the document. In "é", LF, "xé y" the second line starts at byte 3 and
// unit 2; byte 6 lies 2 units further, which gives offset 4.
int EditorOffsetOf(SB *sci, qint64 pos)
{
    ensureIndex(sci);
    pos = std::clamp<qint64>(pos, 0, send(sci, SB::SCI_GETLENGTH));
    const qint64 line = send(sci, SB::SCI_LINEFROMPOSITION, pos);
    const qint64 lineStart = send(sci, SB::SCI_POSITIONFROMLINE, line);
    return int(send(sci, SB::SCI_INDEXPOSITIONFROMLINE, line, SB::SC_LINECHARACTERINDEX_UTF16)
               + send(sci, SB::SCI_COUNTCODEUNITS, lineStart, pos));
}

// The way back: offset 4 in the text above falls into the line that starts at unit 2, so 2 units
// are walked from byte 3, giving byte 6. Offsets below 0 give 0, those past the end give the
// document's end.
qint64 EditorPositionOf(SB *sci, int offset)
{
    ensureIndex(sci);
    if (offset <= 0)
        return 0;
    const qint64 line = send(sci, SB::SCI_LINEFROMINDEXPOSITION, offset, SB::SC_LINECHARACTERINDEX_UTF16);
    const qint64 lineStart = send(sci, SB::SCI_POSITIONFROMLINE, line);
    const qint64 within = offset - send(sci, SB::SCI_INDEXPOSITIONFROMLINE, line, SB::SC_LINECHARACTERINDEX_UTF16);
    // Serves as the limit of the result and as the answer when the walk runs off the document.
    const qint64 lineEnd = lineEndWithBreak(sci, line);
    const qint64 pos = send(sci, SB::SCI_POSITIONRELATIVECODEUNITS, lineStart, within);
    // Past the end of the document Scintilla answers 0.
    return (pos == 0 && within > 0) ? lineEnd : std::min(pos, lineEnd);
}

// ---------------------------------------------------------------- character count

#if defined(__ELF__)
// QScintilla tells Qt's accessibility of every insertion and deletion, with
// or without a listener, and first turns the position into a character
// offset by asking Scintilla to count the characters from the start of the
// document: one step per character, so in a large document each key costs
// milliseconds in proportion to how far down the caret is. There is no
// switch for it and the call goes through the library's exported
// SendScintilla, so the program's own definition takes that call (as it
// takes the calls of the program) and answers a count from the start from
// Scintilla's per-line character index: the index's start of the line plus
// the characters within it. Every other message goes to the library
// unchanged.
namespace {
using TSendFn = long (*)(const SB *, unsigned int, unsigned long, long);

// Finds the library's definition once and keeps it. The string is the mangled name of
// SendScintilla(unsigned int, unsigned long, long) const, and TSendFn passes the object as the
// first argument; both must change together with that signature.
TSendFn librarySend()
{
    static const TSendFn fn = [] {
        // RTLD_NEXT skips the program's own definition; finding that one would make SendScintilla
        // call itself without end.
        void *p = dlsym(RTLD_NEXT, "_ZNK17QsciScintillaBase13SendScintillaEjml");
        if (!p) {
            std::fprintf(stderr, "QScintilla's SendScintilla not found: %s\n", dlerror());
            std::abort();
        }
        return reinterpret_cast<TSendFn>(p);
    }();
    return fn;
}

// Below this the plain count is as quick as the index.
constexpr long kCountFromIndex = 4096;
} // namespace

long QsciScintillaBase::SendScintilla(unsigned int msg, unsigned long wParam, long lParam) const
{
    // This local name hides the file's send, which would lead back here: for position 5000 in a
    // first line that long, the last count below starts at 0 again and would recurse without end.
    const TSendFn send = librarySend();
    if (msg != SCI_COUNTCHARACTERS || wParam != 0 || lParam < kCountFromIndex)
        return send(this, msg, wParam, lParam);
    // SCI_COUNTCHARACTERS counts whole characters, hence the UTF-32 index: a character outside the
    // BMP is one here but two in the UTF-16 index used for offsets.
    if (!(send(this, SCI_GETLINECHARACTERINDEX, 0, 0) & SC_LINECHARACTERINDEX_UTF32))
        send(this, SCI_ALLOCATELINECHARACTERINDEX, SC_LINECHARACTERINDEX_UTF32, 0);
    const long pos = std::min(lParam, send(this, SCI_GETLENGTH, 0, 0));
    const long line = send(this, SCI_LINEFROMPOSITION, static_cast<unsigned long>(pos), 0);
    const long lineStart = send(this, SCI_POSITIONFROMLINE, static_cast<unsigned long>(line), 0);
    // For position 10000 in a line that starts at byte 9950 with 9900 characters before it, 50
    // ASCII bytes are counted and the answer is 9950.
    return send(this, SCI_INDEXPOSITIONFROMLINE, static_cast<unsigned long>(line), SC_LINECHARACTERINDEX_UTF32)
           + send(this, SCI_COUNTCHARACTERS, static_cast<unsigned long>(lineStart), pos);
}
#endif

// ---------------------------------------------------------------- interface

TEditorAccessible::TEditorAccessible(SB *sci) : QAccessibleWidget(sci, QAccessible::EditableText) {}

// The cast holds because the constructor accepts nothing but an SB.
SB *TEditorAccessible::Sci() const
{
    return static_cast<SB *>(widget());
}

// The result is a void pointer, so the cast to the exact base has to happen here: with several
// bases, each one may lie at a different address within the object.
void *TEditorAccessible::interface_cast(QAccessible::InterfaceType t)
{
    if (t == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface *>(this);
    if (t == QAccessible::EditableTextInterface)
        return static_cast<QAccessibleEditableTextInterface *>(this);
    return QAccessibleWidget::interface_cast(t);
}

QAccessible::State TEditorAccessible::state() const
{
    QAccessible::State s = QAccessibleWidget::state();
    const bool readOnly = send(Sci(), SB::SCI_GETREADONLY) != 0;
    s.editable = !readOnly;
    s.readOnly = readOnly;
    s.multiLine = true;
    s.selectableText = true;
    s.focusable = true;
    return s;
}

QString TEditorAccessible::text(QAccessible::Text t) const
{
    if (t == QAccessible::Value)
        return textBetween(Sci(), 0, send(Sci(), SB::SCI_GETLENGTH));
    return QAccessibleWidget::text(t);
}

// Byte ranges of the non-empty selections, in Scintilla's order. Bare carets are left out, so an
// index into this list is not Scintilla's number; SciSelection translates it.
QList<QPair<qint64, qint64>> TEditorAccessible::Selections() const
{
    QList<QPair<qint64, qint64>> list;
    const qint64 n = send(Sci(), SB::SCI_GETSELECTIONS);
    for (qint64 i = 0; i < n; ++i) {
        const qint64 s = send(Sci(), SB::SCI_GETSELECTIONNSTART, i);
        const qint64 e = send(Sci(), SB::SCI_GETSELECTIONNEND, i);
        if (s < e)
            list.append({s, e});
    }
    return list;
}

void TEditorAccessible::selection(int selectionIndex, int *startOffset, int *endOffset) const
{
    *startOffset = *endOffset = 0;
    const auto list = Selections();
    if (selectionIndex < 0 || selectionIndex >= list.size())
        return;
    *startOffset = EditorOffsetOf(Sci(), list[selectionIndex].first);
    *endOffset = EditorOffsetOf(Sci(), list[selectionIndex].second);
}

int TEditorAccessible::selectionCount() const
{
    return int(Selections().size());
}

void TEditorAccessible::addSelection(int startOffset, int endOffset)
{
    // With nothing but carets the new range replaces them; adding it would leave an empty
    // selection beside it.
    if (Selections().isEmpty()) {
        setSelection(0, startOffset, endOffset);
        return;
    }
    // Scintilla takes the caret first and the anchor second, so the caret lands at endOffset.
    send(Sci(), SB::SCI_ADDSELECTION, EditorPositionOf(Sci(), endOffset), EditorPositionOf(Sci(), startOffset));
}

qint64 TEditorAccessible::SciSelection(int selectionIndex) const
{
    // Scintilla counts empty selections (carets) too.
    const qint64 n = send(Sci(), SB::SCI_GETSELECTIONS);
    // found grows only at non-empty selections, since && stops before it at a caret. With a caret,
    // 3 to 7, a caret and 10 to 12, index 1 gives Scintilla's number 3.
    for (qint64 i = 0, found = 0; i < n; ++i)
        if (send(Sci(), SB::SCI_GETSELECTIONNSTART, i) < send(Sci(), SB::SCI_GETSELECTIONNEND, i)
            && found++ == selectionIndex)
            return i;
    return -1;
}

void TEditorAccessible::removeSelection(int selectionIndex)
{
    const qint64 i = SciSelection(selectionIndex);
    if (i < 0)
        return;
    // Scintilla does not drop its last selection, so that one is collapsed to the caret instead.
    if (send(Sci(), SB::SCI_GETSELECTIONS) > 1)
        send(Sci(), SB::SCI_DROPSELECTIONN, i);
    else
        send(Sci(), SB::SCI_SETEMPTYSELECTION, send(Sci(), SB::SCI_GETCURRENTPOS));
}

void TEditorAccessible::setSelection(int selectionIndex, int startOffset, int endOffset)
{
    // The start becomes the anchor and the end the caret, so a start behind the end selects
    // backwards.
    const qint64 anchor = EditorPositionOf(Sci(), startOffset);
    const qint64 caret = EditorPositionOf(Sci(), endOffset);
    if (selectionIndex <= 0 || send(Sci(), SB::SCI_GETSELECTIONS) <= 1) {
        send(Sci(), SB::SCI_SETSELECTION, caret, anchor);
        return;
    }
    // An index with no non-empty selection behind it changes nothing.
    const qint64 i = SciSelection(selectionIndex);
    if (i < 0)
        return;
    send(Sci(), SB::SCI_SETSELECTIONNANCHOR, i, anchor);
    send(Sci(), SB::SCI_SETSELECTIONNCARET, i, caret);
}

int TEditorAccessible::cursorPosition() const
{
    return EditorOffsetOf(Sci(), send(Sci(), SB::SCI_GETCURRENTPOS));
}

void TEditorAccessible::setCursorPosition(int position)
{
    // SCI_GOTOPOS also clears the selection and scrolls the caret into view.
    send(Sci(), SB::SCI_GOTOPOS, EditorPositionOf(Sci(), position));
}

QString TEditorAccessible::text(int startOffset, int endOffset) const
{
    return textBetween(Sci(), EditorPositionOf(Sci(), startOffset), EditorPositionOf(Sci(), endOffset));
}

int TEditorAccessible::characterCount() const
{
    // The offset of the end is the length in UTF-16 units: "é" counts as 1, though it takes two
    // bytes.
    return EditorOffsetOf(Sci(), send(Sci(), SB::SCI_GETLENGTH));
}

// Does the work of the three text...Offset methods: step -1 is the unit before the one at offset,
// 0 that unit itself, 1 the one after. When there is none, the result is empty and both offsets
// stay at the clamped offset.
QString TEditorAccessible::Unit(int offset, QAccessible::TextBoundaryType boundaryType, int step, int *startOffset,
                                int *endOffset) const
{
    SB *sci = Sci();
    const int count = characterCount();
    *startOffset = *endOffset = std::clamp(offset, 0, count);
    if (boundaryType == QAccessible::NoBoundary) {
        if (step != 0)
            return QString();
        *startOffset = 0;
        *endOffset = count;
        return text(0, count);
    }
    const qint64 line = send(sci, SB::SCI_LINEFROMPOSITION, EditorPositionOf(sci, *startOffset));
    const qint64 lines = send(sci, SB::SCI_GETLINECOUNT);
    if (boundaryType == QAccessible::LineBoundary || boundaryType == QAccessible::ParagraphBoundary) {
        // Lines and paragraphs are the same here, a document line together with its break;
        // wrapping plays no part.
        const qint64 l = line + step;
        if (l < 0 || l >= lines)
            return QString();
        const qint64 from = send(sci, SB::SCI_POSITIONFROMLINE, l);
        const qint64 to = lineEndWithBreak(sci, l);
        *startOffset = EditorOffsetOf(sci, from);
        *endOffset = EditorOffsetOf(sci, to);
        return textBetween(sci, from, to);
    }
    // Characters, words and sentences are found in the lines around the
    // offset, never in the whole document.
    const qint64 from = send(sci, SB::SCI_POSITIONFROMLINE, std::max<qint64>(line - 1, 0));
    // The window runs from the line before to the line after, so that a step across a line break
    // still finds its neighbour.
    const qint64 to = lineEndWithBreak(sci, std::min(line + 1, lines - 1));
    // Window indexes and offsets both count UTF-16 units, so they differ by base alone: with base
    // 120, offset 125 is index 5.
    const int base = EditorOffsetOf(sci, from);
    const QString window = textBetween(sci, from, to);
    const QTextBoundaryFinder::BoundaryType kind = boundaryType == QAccessible::CharBoundary
                                                       ? QTextBoundaryFinder::Grapheme
                                                   : boundaryType == QAccessible::WordBoundary
                                                       ? QTextBoundaryFinder::Word
                                                       : QTextBoundaryFinder::Sentence;
    QTextBoundaryFinder finder(kind, window);
    const int at = *startOffset - base;
    finder.setPosition(at);
    // In "ab cd" the word boundaries are 0, 2, 3 and 5. Index 4 lies on none, so a becomes 3 and b
    // 5, giving "cd"; step -1 then gives the space from 2 to 3.
    int a = finder.isAtBoundary() ? at : int(finder.toPreviousBoundary());
    finder.setPosition(a);
    int b = int(finder.toNextBoundary());
    // At the very end of the window b is -1 by now, but a is valid, so the unit before the end is
    // still found.
    if (step < 0) {
        b = a;
        finder.setPosition(a);
        a = int(finder.toPreviousBoundary());
    } else if (step > 0) {
        a = b;
        // The finder answers -1 when no boundary is left; that must not be used as a position.
        if (a >= 0) {
            finder.setPosition(a);
            b = int(finder.toNextBoundary());
        }
    }
    // Catches each -1 from the searches above before it can reach the offsets.
    if (a < 0 || b < 0 || a >= b)
        return QString();
    *startOffset = base + a;
    *endOffset = base + b;
    return window.mid(a, b - a);
}

QString TEditorAccessible::textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                            int *startOffset, int *endOffset) const
{
    return Unit(offset, boundaryType, -1, startOffset, endOffset);
}

QString TEditorAccessible::textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset,
                                           int *endOffset) const
{
    return Unit(offset, boundaryType, 1, startOffset, endOffset);
}

QString TEditorAccessible::textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset,
                                        int *endOffset) const
{
    return Unit(offset, boundaryType, 0, startOffset, endOffset);
}

QRect TEditorAccessible::characterRect(int offset) const
{
    SB *sci = Sci();
    const qint64 pos = EditorPositionOf(sci, offset);
    const qint64 next = send(sci, SB::SCI_POSITIONAFTER, pos);
    const int x = int(send(sci, SB::SCI_POINTXFROMPOSITION, 0, pos));
    const int y = int(send(sci, SB::SCI_POINTYFROMPOSITION, 0, pos));
    const qint64 line = send(sci, SB::SCI_LINEFROMPOSITION, pos);
    const int h = int(send(sci, SB::SCI_TEXTHEIGHT, line));
    // One pixel stands for a place without a character to measure, such as a line's end.
    int w = 1;
    // If x is 40 and the next position 48, the width is 8. When the line wraps between the two,
    // the next one lies further left and the difference is negative; the lower limit of 1 covers
    // that.
    if (next > pos && send(sci, SB::SCI_LINEFROMPOSITION, next) == line)
        w = std::max(1, int(send(sci, SB::SCI_POINTXFROMPOSITION, 0, next)) - x);
    // Scintilla's points are relative to the viewport, accessibility wants screen coordinates.
    return QRect(sci->viewport()->mapToGlobal(QPoint(x, y)), QSize(w, h));
}

int TEditorAccessible::offsetAtPoint(const QPoint &point) const
{
    SB *sci = Sci();
    const QPoint p = sci->viewport()->mapFromGlobal(point);
    // This variant answers -1 when no character is close to the point, and the -1 is passed on.
    const qint64 pos = send(sci, SB::SCI_CHARPOSITIONFROMPOINTCLOSE, p.x(), p.y());
    return pos < 0 ? -1 : EditorOffsetOf(sci, pos);
}

void TEditorAccessible::scrollToSubstring(int startIndex, int endIndex)
{
    // The second position takes precedence when the range does not fit the view, so the end is
    // preferred.
    send(Sci(), SB::SCI_SCROLLRANGE, EditorPositionOf(Sci(), startIndex), EditorPositionOf(Sci(), endIndex));
}

QString TEditorAccessible::attributes(int offset, int *startOffset, int *endOffset) const
{
    Q_UNUSED(offset);
    // No attributes worth telling: the whole text is one run.
    *startOffset = 0;
    *endOffset = characterCount();
    return QString();
}

void TEditorAccessible::deleteText(int startOffset, int endOffset)
{
    replaceText(startOffset, endOffset, QString());
}

void TEditorAccessible::insertText(int offset, const QString &text)
{
    replaceText(offset, offset, text);
}

// Deleting is a replacement by nothing and inserting the replacement of an empty range, so this
// check for read-only covers all three.
void TEditorAccessible::replaceText(int startOffset, int endOffset, const QString &text)
{
    SB *sci = Sci();
    if (send(sci, SB::SCI_GETREADONLY))
        return;
    const QByteArray utf8 = text.toUtf8();
    // The target is separate from the selection, so the range need not be selected for the edit; a
    // target set earlier is overwritten.
    send(sci, SB::SCI_SETTARGETRANGE, EditorPositionOf(sci, startOffset), EditorPositionOf(sci, endOffset));
    // The length is passed along, so a NUL within the text does not cut it short.
    sci->SendScintilla(SB::SCI_REPLACETARGET, static_cast<unsigned long>(utf8.size()), utf8.constData());
}

// ---------------------------------------------------------------- events

TEditorAccessEvents::TEditorAccessEvents(SB *sci) : QObject(sci), FSci(sci)
{
    // This object is a child of the editor and goes with it, so FSci stays valid as long as
    // notifications can arrive.
    connect(sci, &SB::SCN_MODIFIED, this,
            [this](int pos, int type, const char *text, int length, int, int, int, int, int, int) {
                Modified(pos, type, text, length);
            });
    connect(sci, &SB::SCN_UPDATEUI, this, &TEditorAccessEvents::UpdateUi);
}

namespace {
// One listener for the whole program; while set, it gets the events in place of Qt's
// accessibility.
TEditorAccessEvents::TListener listener = nullptr;
}

void TEditorAccessEvents::SetListener(TListener l)
{
    listener = l;
}

// Asked before any offset is worked out, so that typing costs nothing extra while nobody listens.
bool TEditorAccessEvents::Listening()
{
    return listener || QAccessible::isActive();
}

// The callers' events live on their stack, so a listener must not keep the pointer.
void TEditorAccessEvents::Send(QAccessibleEvent *ev)
{
    if (listener)
        listener(ev);
    else
        QAccessible::updateAccessibility(ev);
}

// A deletion takes two notifications: the text and offset are read before it, while they still
// exist, and the event is sent after it, when the document has changed.
void TEditorAccessEvents::Modified(int pos, int type, const char *text, int length)
{
    if (!Listening()) {
        // Forgets a half-noted deletion, so that its end is not reported if listening starts in
        // between.
        FRemovedAt = -1;
        FRemoved.clear();
        return;
    }
    if (type & SB::SC_MOD_INSERTTEXT) {
        QAccessibleTextInsertEvent ev(FSci, EditorOffsetOf(FSci, pos), QString::fromUtf8(text, length));
        Send(&ev);
    } else if (type & SB::SC_MOD_BEFOREDELETE) {
        FRemovedAt = EditorOffsetOf(FSci, pos);
        FRemoved = textBetween(FSci, pos, qint64(pos) + length);
    } else if ((type & SB::SC_MOD_DELETETEXT) && FRemovedAt >= 0) {
        QAccessibleTextRemoveEvent ev(FSci, FRemovedAt, FRemoved);
        // Cleared before sending, so that whatever an edit by the receiver notes here is not wiped
        // afterwards; ev has its own copy.
        FRemovedAt = -1;
        FRemoved.clear();
        Send(&ev);
    }
}

void TEditorAccessEvents::UpdateUi(int updated)
{
    // Scrolling and styling raise this notification too and are passed over.
    if (!Listening() || !(updated & SB::SC_UPDATE_SELECTION))
        return;
    QAccessibleTextCursorEvent cursor(FSci, EditorOffsetOf(FSci, send(FSci, SB::SCI_GETCURRENTPOS)));
    Send(&cursor);
    const qint64 s = send(FSci, SB::SCI_GETSELECTIONSTART);
    const qint64 e = send(FSci, SB::SCI_GETSELECTIONEND);
    // With an empty selection the cursor event alone tells of the move.
    if (s < e) {
        QAccessibleTextSelectionEvent selection(FSci, EditorOffsetOf(FSci, s), EditorOffsetOf(FSci, e));
        Send(&selection);
    }
}
