/*
 * A text editor widget built around one Scintilla child. Callers speak in lines and columns
 * counted from 1 in UTF-16 units, or in character offsets of a text with CRLF breaks, while the
 * buffer holds UTF-8 bytes, so nearly every call goes through PosOf or CoordOf, which share a
 * remembered column in FColumnAt. Keys reach the child first, are looked up in the key table and
 * end in ExecuteCommand; what is not taken goes out as KeyDown. Changes come back as Scintilla
 * notifications, which keep that column valid and lead to EmitStatus. FLineBreak has to agree with
 * the breaks in the buffer, because text, offsets and saving are worked out from it.
 */
#include "document/ui/editorcontrol.h"

#include "document/ui/editoraccessible.h"
#include "document/ui/highlighter.h"

#include <Qsci/qscicommandset.h>
#include <Qsci/qscilexer.h>
#include <Qsci/qsciscintilla.h>

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QFontMetrics>
#include <QImage>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QShowEvent>
#include <QPainter>
#include <QScopedValueRollback>
#include <QPrinter>
#include <QVBoxLayout>
#include <memory>

using SB = QsciScintillaBase;

namespace {
// Lines longer than this are laid out with care on every key.
constexpr qint64 kLongLine = 20000;
// Marker numbers of the ten bookmarks: 1..10 (0 is left to others).
constexpr int kFirstBookmarkMarker = 1;
constexpr int kLineNumberMargin = 0;
constexpr int kBookmarkMargin = 1;

// Scintilla gets LF for lbLS as well, so a document of that kind holds plain LF in the buffer.
// Text() relies on this when it widens the breaks of both kinds alike. The return after the switch
// serves a value outside the enumeration.
int eolModeOf(TLineBreak lb)
{
    switch (lb) {
    case lbCRLF:
        return SB::SC_EOL_CRLF;
    case lbCR:
        return SB::SC_EOL_CR;
    case lbLF:
    case lbLS:
        return SB::SC_EOL_LF;
    }
    return SB::SC_EOL_CRLF;
}
} // namespace

// The Scintilla widget itself; it routes keys through the key-stroke table
// and reports repaints.
class TSciWidget : public QsciScintilla {
public:
    explicit TSciWidget(TEditorControl *owner) : QsciScintilla(owner), FOwner(owner)
    {
        // This has to run in the body, once the base constructor is done, so that our factory is
        // the one installed last.
        InstallEditorAccessibility();
        new TEditorAccessEvents(this);
    }

    // Gives len bytes of the buffer in one piece without copying them. The pointer holds only
    // until the text changes, and the bytes are not closed by a zero, so each caller has to pass
    // the length along with it.
    const char *rangePointer(qint64 pos, qint64 len) const
    {
        return reinterpret_cast<const char *>(
            SendScintilla(SCI_GETRANGEPOINTER, static_cast<unsigned long>(pos), static_cast<long>(len)));
    }
    qint64 lineStart(int line) const { return SendScintilla(SCI_POSITIONFROMLINE, line); }
    // The end of the line's text, before its break. The break itself is the stretch from here to
    // lineStart(line + 1), which is what DeleteLine depends on.
    qint64 lineEnd(int line) const { return SendScintilla(SCI_GETLINEENDPOSITION, line); }
    int lineCount() const { return int(SendScintilla(SCI_GETLINECOUNT)); }
    qint64 length() const { return SendScintilla(SCI_GETLENGTH); }

    // A caret placed while the editor was hidden was scrolled into a view
    // of no width, which leaves the text scrolled sideways once it is shown.
    bool ScrollPending = false;
    bool InKey = false; // inside the handling of a key press

protected:
    bool event(QEvent *e) override
    {
        // Qt asks with this event before it lets a menu shortcut have the key; accepting it makes
        // the key arrive as a normal key press. It is accepted for editor commands in our table
        // and for plain typing, so a shortcut on a bare letter can't swallow the letter. Other
        // keys go straight to the scroll area, past QScintilla's own key bindings.
        if (e->type() == QEvent::ShortcutOverride) {
            auto *ke = static_cast<QKeyEvent *>(e);
            if (isReadOnly() == false && ke->key()) {
                const auto mods = ke->modifiers() & ~Qt::KeypadModifier;
                const TEditorKeyStroke *k = FOwner->KeyStrokeOf(ke);
                // Keys that stand for characters have codes below Key_Escape, where Qt's special
                // keys begin: A is 0x41, Escape 0x01000000. A key that has a stroke with some
                // other command is not claimed here, even when it is a character.
                const bool plainText = (mods == Qt::NoModifier || mods == Qt::ShiftModifier) && ke->key() < Qt::Key_Escape;
                if ((k && IsEditorCommand(k->Command)) || (!k && plainText)) {
                    ke->accept();
                    return true;
                }
            }
            return QAbstractScrollArea::event(e);
        }
        return QsciScintilla::event(e);
    }

    void keyPressEvent(QKeyEvent *e) override
    {
        // Only the few changes of one key are styled as they are made; a
        // command that changes a long line in many places leaves styling
        // to the next paint.
        const QScopedValueRollback<bool> typing(InKey, true);
        // The key table comes before typing, so a stroke in it wins over the character the same
        // key would give.
        if (FOwner->HandleKey(e)) {
            e->accept();
            return;
        }
        // Shift and the keypad flag don't stop a key from being text. Ctrl with Alt is let through
        // because AltGr arrives that way on Windows; Ctrl or Alt alone means a command, even if
        // the event carries a printable character.
        const auto mods = e->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
        const bool text = !e->text().isEmpty() && e->text().at(0).isPrint()
                          && (mods == Qt::NoModifier || mods == (Qt::ControlModifier | Qt::AltModifier)
                              || mods == Qt::GroupSwitchModifier);
        if (text) {
            QsciScintilla::keyPressEvent(e);
            return;
        }
        // Handlers accept what they take; the rest goes on to the parents.
        e->ignore();
        // The event is marked as ignored before the signal goes out, so a receiver that calls
        // accept() has the last word. In the other order its answer would be overwritten.
        emit FOwner->KeyDown(e);
    }

    // Holds either the event as it came or a changed copy that it owns. Copy does double duty:
    // when it is set, the Alt key was added by us, which FollowBlockCorner takes as the sign that
    // column mode is at work. The pointer from get() lives no longer than this object.
    struct TMouseEventRef {
        QMouseEvent *Original;
        std::unique_ptr<QMouseEvent> Copy;
        QMouseEvent *get() const { return Copy ? Copy.get() : Original; }
    };
    // Hands back the event untouched unless column mode is on and the left button takes part;
    // otherwise a copy with Alt added. Both button() and buttons() are asked, since a move event
    // names no button of its own and shows a held one only in buttons(). An event that has Alt
    // already needs no copy.
    TMouseEventRef InColumnMode(QMouseEvent *e) const
    {
        const bool left = e->button() == Qt::LeftButton || (e->buttons() & Qt::LeftButton);
        if (FOwner->FSelMode != smColumn || !left || (e->modifiers() & Qt::AltModifier))
            return {e, nullptr};
        return {e, std::make_unique<QMouseEvent>(e->type(), e->position(), e->scenePosition(), e->globalPosition(),
                                                 e->button(), e->buttons(), e->modifiers() | Qt::AltModifier,
                                                 e->pointingDevice())};
    }

    // Column mode holds for the mouse too: a drag with the left button
    // selects a block, as Scintilla does for a drag with Alt held.
    void mousePressEvent(QMouseEvent *e) override { QsciScintilla::mousePressEvent(InColumnMode(e).get()); }
    void mouseMoveEvent(QMouseEvent *e) override
    {
        const TMouseEventRef ref = InColumnMode(e);
        QsciScintilla::mouseMoveEvent(ref.get());
        FollowBlockCorner(ref, e);
    }
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        const TMouseEventRef ref = InColumnMode(e);
        QsciScintilla::mouseReleaseEvent(ref.get());
        FollowBlockCorner(ref, e);
    }
    // Scintilla can leave the block's moving corner a step behind the
    // mouse; it goes where the mouse is.
    void FollowBlockCorner(const TMouseEventRef &ref, const QMouseEvent *e)
    {
        // Nothing is moved for a drag with a real Alt key, nor while the selection is not a
        // rectangle, for instance after a plain click.
        if (!ref.Copy || !SendScintilla(SCI_SELECTIONISRECTANGLE))
            return;
        const QPoint at = e->position().toPoint();
        const long pos = SendScintilla(SCI_POSITIONFROMPOINT, static_cast<unsigned long>(at.x()), static_cast<long>(at.y()));
        SendScintilla(SCI_SETRECTANGULARSELECTIONCARET, static_cast<unsigned long>(pos));
    }

    // Showing and resizing can come in either order, and the widget may still be too narrow at the
    // first of them. Both therefore try the pending scroll, and the one that finds a usable width
    // carries it out.
    void showEvent(QShowEvent *e) override
    {
        QsciScintilla::showEvent(e);
        ScrollToPendingCaret();
    }

    void resizeEvent(QResizeEvent *e) override
    {
        QsciScintilla::resizeEvent(e);
        ScrollToPendingCaret();
    }

    void ScrollToPendingCaret()
    {
        // Below 50 pixels the viewport counts as not laid out yet and the request stays pending
        // for the next resize. The flag is cleared before scrolling, so the work is done once for
        // each request.
        if (!ScrollPending || !isVisible() || viewport()->width() < 50)
            return;
        ScrollPending = false;
        // The sideways scroll is taken back to the left edge first; scrolling to the caret then
        // moves right again only as far as the caret needs.
        SendScintilla(SCI_SETXOFFSET, 0UL);
        SendScintilla(SCI_SCROLLCARET);
    }

    void paintEvent(QPaintEvent *e) override
    {
        QsciScintilla::paintEvent(e);
        // Scintilla counts rows on the screen here, which differ from document lines as soon as
        // lines wrap or are folded, so both ends are translated. The row just after the last full
        // one is included because it may show in part. With 40 rows from row 10, rows 10 to 50 are
        // looked up, and the signal carries line numbers from 1.
        const int firstVis = int(SendScintilla(SCI_GETFIRSTVISIBLELINE));
        const int onScreen = int(SendScintilla(SCI_LINESONSCREEN));
        const int first = int(SendScintilla(SCI_DOCLINEFROMVISIBLE, firstVis));
        int last = int(SendScintilla(SCI_DOCLINEFROMVISIBLE, firstVis + onScreen));
        last = std::min(last, lineCount() - 1);
        emit FOwner->Painted(first + 1, last + 1);
    }

private:
    TEditorControl *FOwner;
};

// The gutter mark of bookmark n: its digit, white on a blue box.
QImage BookmarkImage(int n)
{
    QImage image(14, 14, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x20, 0x40, 0xA0));
    p.drawRoundedRect(QRectF(0.5, 0.5, 13, 13), 3, 3);
    QFont f = QApplication::font();
    f.setBold(true);
    // The size is given in pixels so that the digit fits the 14 pixel box whatever size the
    // application's font has.
    f.setPixelSize(11);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(image.rect(), Qt::AlignCenter, QString::number(n));
    return image;
}

// The search engine's view of the editor.
class TEditorSearchTarget : public TSearchTarget {
public:
    explicit TEditorSearchTarget(TEditorControl &e) : E(e) {}
    int LineCount() const override { return E.LineCount(); }
    QString Line(int index) const override { return E.Lines(index); }
    TBufferCoord CaretXY() const override { return E.CaretXY(); }
    void SetCaretXY(const TBufferCoord &pos) override { E.SetCaretXY(pos); }
    TBufferCoord BlockBegin() const override { return E.BlockBegin(); }
    TBufferCoord BlockEnd() const override { return E.BlockEnd(); }
    void SetSelection(const TBufferCoord &begin, const TBufferCoord &end, const TBufferCoord &caret) override
    {
        // SCI_SETSEL takes the anchor first and leaves the caret at its second position. With
        // begin at column 3, end at 7 and the caret at 3, the anchor becomes 7, and the selection
        // stays a backward one. A caret at neither end gets begin as its anchor.
        const TBufferCoord anchor = (caret == begin) ? end : begin;
        E.FSci->SendScintilla(SB::SCI_SETSEL, static_cast<unsigned long>(E.PosOf(anchor)),
                              static_cast<long>(E.PosOf(caret)));
        E.FSci->SendScintilla(SB::SCI_SCROLLCARET);
    }
    TSelectionMode SelectionMode() const override { return E.SelectionMode(); }
    void ReplaceSelection(const QString &text) override { E.SetSelText(text); }
    void BeginUndoBlock() override { E.BeginUndoBlock(); }
    void EndUndoBlock() override { E.EndUndoBlock(); }

private:
    TEditorControl &E;
};

TEditorControl::TEditorControl(QWidget *parent) : QWidget(parent)
{
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    FSci = new TSciWidget(this);
    lay->addWidget(FSci);
    // Giving focus to the outer widget puts it on the Scintilla child, where the key handlers are.
    setFocusProxy(FSci);

    FSci->setUtf8(true);
    // Keys come from our key-stroke table only.
    FSci->standardCommands()->clearKeys();
    FSci->standardCommands()->clearAlternateKeys();
    FSci->SendScintilla(SB::SCI_CLEARALLCMDKEYS);
    FSci->SendScintilla(SB::SCI_SETEOLMODE, eolModeOf(FLineBreak));
    FSci->SendScintilla(SB::SCI_SETPASTECONVERTENDINGS, 1);
    // Scintilla lays out a changed line whole, measuring its pieces through
    // a cache of short ones; a minified page's line has thousands of
    // different pieces and turned the default cache over on every key.
    FSci->SendScintilla(SB::SCI_SETPOSITIONCACHE, 16384UL);
    // The library keeps by default the layout of one line only, the last it
    // laid out: painting the lines below a minified page's one line, or the
    // spelling asking where the screen's columns fall, threw the long line's
    // layout away and had it made again, whole, several times a key.
    FSci->SendScintilla(SB::SCI_SETLAYOUTCACHE, static_cast<unsigned long>(SB::SC_CACHE_PAGE));
    FSci->setAutoIndent(true);
    FSci->setBraceMatching(QsciScintilla::SloppyBraceMatch);
    FSci->setMarginWidth(kLineNumberMargin, 0);
    FSci->setMarginType(kBookmarkMargin, QsciScintilla::SymbolMargin);
    FSci->setMarginWidth(kBookmarkMargin, 16);
    FSci->setMarginSensitivity(kBookmarkMargin, true);
    // A click on a line number sets or removes a bookmark as well.
    FSci->setMarginSensitivity(kLineNumberMargin, true);
    // Collects one bit for each bookmark marker: numbers 1 to 10 give the bits 0x7FE. The margin
    // draws only markers in this mask, so marker 0 doesn't show up among the bookmarks. A handle
    // of -1 means that the bookmark is not set.
    int mask = 0;
    for (int n = 0; n < 10; ++n) {
        const int marker = kFirstBookmarkMarker + n;
        // A character marker is drawn in a cell as narrow as the digit and
        // clipped by the margin; a picture shows the whole number.
        FSci->markerDefine(BookmarkImage(n), marker);
        mask |= 1 << marker;
        FMarkHandle[n] = -1;
    }
    FSci->setMarginMarkerMask(kBookmarkMargin, mask);
    FKeys = DefaultEditorKeyStrokes();
    // Brings Scintilla in line with the starting value of FOptions. The signals are connected
    // after this, so the set-up itself reports nothing.
    SetOptions(FOptions);

    connect(FSci, &QsciScintillaBase::SCN_MODIFIED, this, [this](int position, int type, const char *, int, int) {
        if (!(type & (SB::SC_MOD_INSERTTEXT | SB::SC_MOD_DELETETEXT)))
            return;
        // The remembered column counts the text up to FColumnAt.Byte, so only a change before that
        // byte spoils it. Typing at byte 500 with 500 remembered keeps the entry, which is what
        // makes the next CoordOf cheap; a change at 499 drops it.
        if (position < FColumnAt.Byte)
            FColumnAt.Byte = -1;
        emit BytesChanged(position);
        // A change in a very long line (a minified page) is laid out again
        // whole to place the caret, and laid out once more when the
        // highlighter has styled it at the next paint. Styled here, before
        // the caret is placed, the paint finds the layout still valid.
        if (FSci->InKey && FSci->lexer()) {
            // From the line's start, as the paint would style it, to the next
            // line's start, where the paint then goes on.
            const qint64 line = FSci->SendScintilla(SB::SCI_LINEFROMPOSITION, static_cast<unsigned long>(position));
            const qint64 start = FSci->SendScintilla(SB::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
            const qint64 end = FSci->SendScintilla(SB::SCI_GETLINEENDPOSITION, static_cast<unsigned long>(line));
            if (end - start > kLongLine) {
                // The last line has no following line to stop at, so styling then runs to the end
                // of the text.
                const qint64 next = line + 1 < FSci->lines()
                                        ? FSci->SendScintilla(SB::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line + 1))
                                        : FSci->length();
                FSci->SendScintilla(SB::SCI_COLOURISE, static_cast<unsigned long>(start), static_cast<long>(next));
            }
        }
    });
    connect(FSci, &QsciScintillaBase::SCN_UPDATEUI, this, [this](int) { EmitStatus(); });
    connect(FSci, &QsciScintillaBase::SCN_SAVEPOINTLEFT, this, [this]() { EmitStatus(); });
    connect(FSci, &QsciScintillaBase::SCN_SAVEPOINTREACHED, this, [this]() { EmitStatus(); });
    connect(FSci, &QsciScintillaBase::SCN_MARGINCLICK, this, [this](int position, int, int margin) {
        if (margin != kBookmarkMargin && margin != kLineNumberMargin)
            return;
        // Scintilla counts lines from 0, the signal from 1. The bookmark number sent along is -1
        // when the line has none, so the receiver can tell setting from removing.
        const int line = int(FSci->SendScintilla(SB::SCI_LINEFROMPOSITION, position)) + 1;
        emit GutterClick(Qt::LeftButton, line, BookmarkAtLine(line));
    });
}

TEditorControl::~TEditorControl()
{
    // The highlighter belongs to someone else: detach before Scintilla goes.
    if (FSci)
        FSci->setLexer(nullptr);
}

QsciScintilla *TEditorControl::Sci() const
{
    return FSci;
}

// ---------------------------------------------------------------- conversions

qint64 TEditorControl::PosOf(const TBufferCoord &pos) const
{
    // Any coordinate is accepted: a line out of range becomes the first or last one, and a column
    // below 2 the line's start. The result stays within the line's text, before its break.
    const int lines = FSci->lineCount();
    const int line = std::clamp(pos.Line - 1, 0, lines - 1);
    qint64 ls = FSci->lineStart(line);
    const qint64 le = FSci->lineEnd(line);
    if (pos.Char <= 1 || le <= ls)
        return ls;
    qsizetype units = pos.Char - 1;
    // Starts from the remembered position if it lies on this line and not beyond the wanted
    // column. With byte 1000 remembered as column 900 after the line's start, Char 951 asks for
    // 950 units, and only the 50 after byte 1000 are left to walk. The entry is used here but not
    // moved; CoordOf does that.
    if (FColumnAt.Line == line && FColumnAt.Byte >= ls && FColumnAt.Byte <= le && FColumnAt.Column <= units) {
        ls = FColumnAt.Byte;
        units -= FColumnAt.Column;
    }
    if (units == 0 || le <= ls)
        return ls;
    const char *p = FSci->rangePointer(ls, le - ls);
    if (!p)
        return ls;
    return ls + Utf8OffsetOfUnits(QByteArrayView(p, le - ls), units);
}

TBufferCoord TEditorControl::CoordOf(qint64 bytePos) const
{
    // Notifications sent in the middle of a change may carry a position of
    // the old text.
    bytePos = std::clamp<qint64>(bytePos, 0, FSci->length());
    const int line = int(FSci->SendScintilla(SB::SCI_LINEFROMPOSITION, static_cast<unsigned long>(bytePos)));
    qint64 from = FSci->lineStart(line);
    if (bytePos <= from)
        return TBufferCoord{1, line + 1};
    // Typing moves the caret a little at a time: count on from the last
    // position asked for on the same line when it is not behind.
    qint64 column = 0;
    // An entry behind the wanted position is no use, since the count only runs forward; it then
    // starts at the line's beginning. Far along a long line the difference is between counting a
    // few bytes and counting all of them at every caret move.
    if (FColumnAt.Line == line && FColumnAt.Byte >= from && FColumnAt.Byte <= bytePos) {
        from = FColumnAt.Byte;
        column = FColumnAt.Column;
    }
    if (bytePos > from) {
        const char *p = FSci->rangePointer(from, bytePos - from);
        if (!p)
            return TBufferCoord{1, line + 1};
        column += Utf16Length(QByteArrayView(p, bytePos - from));
    }
    // Remembered as a count from 0, while the coordinate returned counts from 1. The object is
    // const to its callers, so even a plain question such as CaretXY() moves this entry.
    FColumnAt.Byte = bytePos;
    FColumnAt.Line = line;
    FColumnAt.Column = int(column);
    return TBufferCoord{int(column) + 1, line + 1};
}

QByteArray TEditorControl::ToBuffer(const QString &text) const
{
    // Text on its way into the buffer has to pass through here. Breaks that differ from FLineBreak
    // would leave the document mixed, and the offsets worked out in textIndexOfLine would no
    // longer agree with Text().
    QByteArray b = text.toUtf8();
    NormalizeLineBreaks(b, FLineBreak);
    return b;
}

QByteArrayView TEditorControl::Utf8View() const
{
    // A view of the whole buffer without a copy. Scintilla has to close the gap it keeps in its
    // storage to give one pointer for everything, and the next change may move the bytes, so the
    // view has to be used up before the text is touched.
    const qint64 len = FSci->length();
    const char *p = static_cast<const char *>(FSci->SendScintillaPtrResult(SB::SCI_GETCHARACTERPOINTER));
    return QByteArrayView(p, len);
}

// ---------------------------------------------------------------- text

QString TEditorControl::Text() const
{
    // Callers get CRLF whatever the buffer holds: "a\nb" comes out as four characters. The offsets
    // of SelStart and CharIndexToRowCol count in exactly this form. A document that is CRLF
    // already needs no replacement.
    QString s = QString::fromUtf8(Utf8View());
    if (FLineBreak == lbCR)
        s.replace(QLatin1Char('\r'), QLatin1String("\r\n"));
    else if (FLineBreak == lbLF || FLineBreak == lbLS)
        s.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return s;
}

void TEditorControl::SetText(const QString &text)
{
    const QByteArray b = ToBuffer(text);
    // Clearing and filling are bracketed so that one undo brings back the old text, rather than
    // stopping at an empty document.
    BeginUndoBlock();
    FSci->SendScintilla(SB::SCI_CLEARALL);
    FSci->SendScintilla(SB::SCI_APPENDTEXT, static_cast<unsigned long>(b.size()), b.constData());
    EndUndoBlock();
    FSci->SendScintilla(SB::SCI_GOTOPOS, 0);
}

void TEditorControl::Clear()
{
    FSci->SendScintilla(SB::SCI_CLEARALL);
}

int TEditorControl::LineCount() const
{
    return FSci->lineCount();
}

QString TEditorControl::Lines(int index) const
{
    // An index out of range gives an empty string, which looks the same as an empty line; callers
    // that care have to compare with LineCount().
    if (index < 0 || index >= FSci->lineCount())
        return QString();
    const qint64 ls = FSci->lineStart(index), le = FSci->lineEnd(index);
    return QString::fromUtf8(FSci->rangePointer(ls, le - ls), le - ls);
}

int TEditorControl::LineLength(int index) const
{
    if (index < 0 || index >= FSci->lineCount())
        return 0;
    const qint64 ls = FSci->lineStart(index), le = FSci->lineEnd(index);
    return int(Utf16Length(QByteArrayView(FSci->rangePointer(ls, le - ls), le - ls)));
}

void TEditorControl::SetLine(int index, const QString &text)
{
    if (index < 0 || index >= FSci->lineCount())
        return;
    const QByteArray b = ToBuffer(text);
    // Replacing through the target range leaves the break of the line in place and doesn't select
    // anything. A text that holds breaks of its own turns the one line into several.
    FSci->SendScintilla(SB::SCI_SETTARGETRANGE, static_cast<unsigned long>(FSci->lineStart(index)),
                        static_cast<long>(FSci->lineEnd(index)));
    FSci->SendScintilla(SB::SCI_REPLACETARGET, static_cast<unsigned long>(b.size()), b.constData());
}

void TEditorControl::InsertLine(int index, const QString &text)
{
    const QByteArray eol = ToBuffer(QStringLiteral("\n"));
    const int lines = FSci->lineCount();
    QByteArray b;
    qint64 at;
    // Past the end the break goes in front of the text, elsewhere behind it. Adding "b" to "a"
    // inserts a break and "b" after the last byte; inserting it at index 0 puts "b" and a break at
    // byte 0. An empty document counts as one line, so appending to it leaves that empty line
    // first.
    if (index >= lines) {
        at = FSci->length();
        b = eol + ToBuffer(text);
    } else {
        at = FSci->lineStart(std::max(index, 0));
        b = ToBuffer(text) + eol;
    }
    FSci->SendScintilla(SB::SCI_SETTARGETRANGE, static_cast<unsigned long>(at), static_cast<long>(at));
    FSci->SendScintilla(SB::SCI_REPLACETARGET, static_cast<unsigned long>(b.size()), b.constData());
}

void TEditorControl::AppendLine(const QString &text)
{
    InsertLine(FSci->lineCount(), text);
}

void TEditorControl::DeleteLine(int index)
{
    const int lines = FSci->lineCount();
    if (index < 0 || index >= lines)
        return;
    qint64 from, to;
    // A line goes together with one break. For any but the last that is its own; the last line has
    // none, so the one before it is taken, or an empty line would remain. In "a\nb", deleting
    // index 1 removes from the end of "a". A sole line is just emptied, as a document has at least
    // one line.
    if (index + 1 < lines) {
        from = FSci->lineStart(index);
        to = FSci->lineStart(index + 1);
    } else if (index > 0) {
        from = FSci->lineEnd(index - 1);
        to = FSci->length();
    } else {
        from = 0;
        to = FSci->length();
    }
    FSci->SendScintilla(SB::SCI_DELETERANGE, static_cast<unsigned long>(from), static_cast<long>(to - from));
}

// ---------------------------------------------------------------- indices

namespace {
qint64 textIndexOfLine(const TSciWidget *sci, int line, int extraPerBreak)
{
    const qint64 u = sci->SendScintilla(SB::SCI_INDEXPOSITIONFROMLINE, static_cast<unsigned long>(line),
                                        static_cast<long>(SB::SC_LINECHARACTERINDEX_UTF16));
    return u + qint64(line) * extraPerBreak;
}
} // namespace

void TEditorControl::EnsureCharIndex() const
{
    // Built on first use: most documents never need it, and building it for
    // a large file costs time at load.
    if (!FCharIndex) {
        // Scintilla counts requests for this index, so the flag keeps ours at one. From then on it
        // updates the index itself with each change. Every user of textIndexOfLine has to come
        // through here first.
        FSci->SendScintilla(SB::SCI_ALLOCATELINECHARACTERINDEX, static_cast<unsigned long>(SB::SC_LINECHARACTERINDEX_UTF16));
        FCharIndex = true;
    }
}

TBufferCoord TEditorControl::CharIndexToRowCol(qsizetype index) const
{
    EnsureCharIndex();
    const int extra = FLineBreak == lbCRLF ? 0 : 1;
    int lo = 0, hi = FSci->lineCount() - 1;
    if (index < 0)
        index = 0;
    // Looks for the last line that starts at or before index. The middle is rounded up because lo
    // moves onto mid: with lo 0 and hi 1, rounding down would pick 0 again and never end.
    while (lo < hi) {
        const int mid = (lo + hi + 1) / 2;
        if (textIndexOfLine(FSci, mid, extra) <= index)
            lo = mid;
        else
            hi = mid - 1;
    }
    const qint64 col = index - textIndexOfLine(FSci, lo, extra);
    const int len = LineLength(lo);
    return TBufferCoord{int(std::min<qint64>(col, len)) + 1, lo + 1};
}

qsizetype TEditorControl::RowColToCharIndex(const TBufferCoord &pos) const
{
    EnsureCharIndex();
    const int extra = FLineBreak == lbCRLF ? 0 : 1;
    // Clamped the same way as PosOf does it, so a coordinate beyond the text gives the offset of
    // the nearest place that exists.
    const int line = std::clamp(pos.Line - 1, 0, FSci->lineCount() - 1);
    const int col = std::clamp(pos.Char - 1, 0, LineLength(line));
    return textIndexOfLine(FSci, line, extra) + col;
}

// ---------------------------------------------------------------- caret and selection

TBufferCoord TEditorControl::CaretXY() const
{
    return CoordOf(FSci->SendScintilla(SB::SCI_GETCURRENTPOS));
}

void TEditorControl::SetCaretXY(const TBufferCoord &pos)
{
    FSci->SendScintilla(SB::SCI_GOTOPOS, static_cast<unsigned long>(PosOf(pos)));
    // Up and down keep this column from now on.
    FSci->SendScintilla(SB::SCI_CHOOSECARETX);
    // Scrolling in a hidden editor would be worked out from a view that has no width yet, so it is
    // asked for again once the editor is shown or resized.
    if (!FSci->isVisible())
        FSci->ScrollPending = true;
}

TBufferCoord TEditorControl::BlockBegin() const
{
    return CoordOf(FSci->SendScintilla(SB::SCI_GETSELECTIONSTART));
}

TBufferCoord TEditorControl::BlockEnd() const
{
    return CoordOf(FSci->SendScintilla(SB::SCI_GETSELECTIONEND));
}

void TEditorControl::SetBlockBegin(const TBufferCoord &pos)
{
    const qint64 p = PosOf(pos);
    // The other end stays where it is unless it would fall before the new start. With 10 to 20
    // selected, a start at 25 leaves an empty selection at 25. SetBlockEnd does the same the other
    // way round.
    qint64 e = FSci->SendScintilla(SB::SCI_GETSELECTIONEND);
    if (e < p)
        e = p;
    FSci->SendScintilla(SB::SCI_SETSEL, static_cast<unsigned long>(p), static_cast<long>(e));
}

void TEditorControl::SetBlockEnd(const TBufferCoord &pos)
{
    const qint64 e = PosOf(pos);
    qint64 b = FSci->SendScintilla(SB::SCI_GETSELECTIONSTART);
    if (b > e)
        b = e;
    FSci->SendScintilla(SB::SCI_SETSEL, static_cast<unsigned long>(b), static_cast<long>(e));
}

void TEditorControl::SetSelection(const TBufferCoord &begin, const TBufferCoord &end)
{
    // The caret ends up at the second argument, so passing the later position first makes a
    // backward selection; ConvertCase uses that.
    FSci->SendScintilla(SB::SCI_SETSEL, static_cast<unsigned long>(PosOf(begin)), static_cast<long>(PosOf(end)));
    FSci->SendScintilla(SB::SCI_CHOOSECARETX);
}

bool TEditorControl::SelAvail() const
{
    return FSci->SendScintilla(SB::SCI_GETSELECTIONSTART) != FSci->SendScintilla(SB::SCI_GETSELECTIONEND);
}

qsizetype TEditorControl::SelStart() const
{
    return RowColToCharIndex(BlockBegin());
}

void TEditorControl::SetSelStart(qsizetype index)
{
    SetCaretXY(CharIndexToRowCol(index));
}

qsizetype TEditorControl::SelLength() const
{
    // Counted like Text(), a break being two units: all of "ab\ncd" selected gives 6, although the
    // buffer holds five bytes.
    return RowColToCharIndex(BlockEnd()) - RowColToCharIndex(BlockBegin());
}

void TEditorControl::SetSelLength(qsizetype length)
{
    // The length is counted on from the present start of the selection, so SetSelStart has to be
    // called before this and not after. A negative length selects nothing.
    const qsizetype start = SelStart();
    SetSelection(CharIndexToRowCol(start), CharIndexToRowCol(start + std::max<qsizetype>(length, 0)));
}

QString TEditorControl::SelText() const
{
    const qint64 b = FSci->SendScintilla(SB::SCI_GETSELECTIONSTART);
    const qint64 e = FSci->SendScintilla(SB::SCI_GETSELECTIONEND);
    QString s;
    // An ordinary selection is one stretch of the buffer and can be read in place. The bytes
    // between the two ends of a rectangle would include text outside it.
    if (FSci->SendScintilla(SB::SCI_GETSELECTIONMODE) == SB::SC_SEL_STREAM || FSci->SendScintilla(SB::SCI_GETSELECTIONS) <= 1)
        s = QString::fromUtf8(FSci->rangePointer(b, e - b), e - b);
    else {
        // A rectangle: its lines, each with a break, from Scintilla.
        const long len = FSci->SendScintilla(SB::SCI_GETSELTEXT, 0UL, static_cast<void *>(nullptr));
        // The first call only asks for the size. The buffer has one byte to spare and is filled
        // with zeros, and the text is then cut at the first zero, so it doesn't matter whether the
        // size reported counts the closing zero.
        QByteArray buf(len + 1, '\0');
        FSci->SendScintilla(SB::SCI_GETSELTEXT, 0UL, static_cast<void *>(buf.data()));
        buf.truncate(qstrnlen(buf.constData(), buf.size()));
        s = QString::fromUtf8(buf);
        // The break after the rectangle's last line is dropped, so that two lines give one break
        // between them and none at the end.
        if (s.endsWith(QLatin1Char('\n')) || s.endsWith(QLatin1Char('\r')))
            s.chop(s.endsWith(QLatin1String("\r\n")) ? 2 : 1);
    }
    // All breaks are first brought down to a single LF and only then widened. Widening at once
    // would turn the LF of an existing CRLF into a second CR.
    s.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    s.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return s;
}

void TEditorControl::SetSelText(const QString &text)
{
    const QByteArray b = ToBuffer(text);
    const qint64 start = FSci->SendScintilla(SB::SCI_GETSELECTIONSTART);
    const qint64 end = FSci->SendScintilla(SB::SCI_GETSELECTIONEND);
    FSci->SendScintilla(SB::SCI_SETTARGETRANGE, static_cast<unsigned long>(start), static_cast<long>(end));
    FSci->SendScintilla(SB::SCI_REPLACETARGET, static_cast<unsigned long>(b.size()), b.constData());
    // The caret goes behind the new text, which also drops the selection. The distance is the size
    // after ToBuffer, since bytes and breaks may differ from those in the string. ConvertCase
    // reads the caret afterwards to learn where the new text ends.
    FSci->SendScintilla(SB::SCI_GOTOPOS, static_cast<unsigned long>(start + b.size()));
    FSci->SendScintilla(SB::SCI_CHOOSECARETX);
}

TSelectionMode TEditorControl::SelectionMode() const
{
    return FSelMode;
}

void TEditorControl::SetSelectionMode(TSelectionMode mode)
{
    // Column mode lives only in this field: ExecuteCommand picks the rectangular commands by it,
    // and the mouse handlers add Alt. Scintilla itself is told about line mode alone, and is set
    // back to the stream mode only if line mode is what it was in.
    FSelMode = mode;
    if (mode == smLine)
        FSci->SendScintilla(SB::SCI_SETSELECTIONMODE, static_cast<unsigned long>(SB::SC_SEL_LINES));
    else if (FSci->SendScintilla(SB::SCI_GETSELECTIONMODE) == SB::SC_SEL_LINES)
        FSci->SendScintilla(SB::SCI_SETSELECTIONMODE, static_cast<unsigned long>(SB::SC_SEL_STREAM));
}

std::pair<TBufferCoord, TBufferCoord> TEditorControl::WordRangeAt(const TBufferCoord &pos) const
{
    const qint64 p = PosOf(pos);
    // The last argument makes Scintilla count word characters only. Where pos touches no word both
    // calls return p itself, so the range is empty; WordAt then gives an empty string, and
    // SelectWord merely sets the caret.
    const qint64 b = FSci->SendScintilla(SB::SCI_WORDSTARTPOSITION, static_cast<unsigned long>(p), 1L);
    const qint64 e = FSci->SendScintilla(SB::SCI_WORDENDPOSITION, static_cast<unsigned long>(p), 1L);
    return {CoordOf(b), CoordOf(e)};
}

QString TEditorControl::WordAt(const TBufferCoord &pos) const
{
    const auto [b, e] = WordRangeAt(pos);
    if (b == e)
        return QString();
    const qint64 pb = PosOf(b), pe = PosOf(e);
    return QString::fromUtf8(FSci->rangePointer(pb, pe - pb), pe - pb);
}

QString TEditorControl::WordAtCursor() const
{
    return WordAt(CaretXY());
}

void TEditorControl::SelectWord()
{
    const auto [b, e] = WordRangeAt(CaretXY());
    SetSelection(b, e);
}

void TEditorControl::SelectAll()
{
    FSci->SendScintilla(SB::SCI_SELECTALL);
}

bool TEditorControl::InsertMode() const
{
    return FSci->SendScintilla(SB::SCI_GETOVERTYPE) == 0;
}

// ---------------------------------------------------------------- commands

bool TEditorControl::ExecuteCommand(int command)
{
    const bool col = FSelMode == smColumn;
    auto send = [this](unsigned int msg) { FSci->SendScintilla(msg); };
    // Chooses the rectangular form of a selection command in column mode. Moves by word and to the
    // ends of the document have no such form in Scintilla and are sent directly below, so they
    // extend an ordinary selection even in column mode.
    auto sel = [&](unsigned int stream, unsigned int rect) { send(col && rect ? rect : stream); };
    // Both marker tests and the subtraction need the ten command numbers of each group to follow
    // one another, in the order of the bookmark numbers.
    if (command >= ecGotoMarker0 && command <= ecGotoMarker9) {
        GotoBookmark(command - ecGotoMarker0);
        return true;
    }
    if (command >= ecSetMarker0 && command <= ecSetMarker9) {
        SetBookmark(command - ecSetMarker0, CaretXY());
        return true;
    }
    switch (command) {
    case ecLeft: send(SB::SCI_CHARLEFT); break;
    case ecRight: send(SB::SCI_CHARRIGHT); break;
    case ecUp: send(SB::SCI_LINEUP); break;
    case ecDown: send(SB::SCI_LINEDOWN); break;
    case ecWordLeft: send(SB::SCI_WORDLEFT); break;
    case ecWordRight: send(SB::SCI_WORDRIGHT); break;
    case ecLineStart:
        // With the option on, Home goes to the first character that is not blank, and from there
        // to the line's start; otherwise straight to the start. The options are bit numbers, hence
        // the shift.
        send((FOptions & (1u << eoEnhanceHomeKey)) ? SB::SCI_VCHOME : SB::SCI_HOME);
        break;
    case ecLineEnd: send(SB::SCI_LINEEND); break;
    case ecPageUp: send(SB::SCI_PAGEUP); break;
    case ecPageDown: send(SB::SCI_PAGEDOWN); break;
    case ecPageTop: send(SB::SCI_STUTTEREDPAGEUP); break;
    case ecPageBottom: send(SB::SCI_STUTTEREDPAGEDOWN); break;
    case ecEditorTop: send(SB::SCI_DOCUMENTSTART); break;
    case ecEditorBottom: send(SB::SCI_DOCUMENTEND); break;
    case ecSelLeft: sel(SB::SCI_CHARLEFTEXTEND, SB::SCI_CHARLEFTRECTEXTEND); break;
    case ecSelRight: sel(SB::SCI_CHARRIGHTEXTEND, SB::SCI_CHARRIGHTRECTEXTEND); break;
    case ecSelUp: sel(SB::SCI_LINEUPEXTEND, SB::SCI_LINEUPRECTEXTEND); break;
    case ecSelDown: sel(SB::SCI_LINEDOWNEXTEND, SB::SCI_LINEDOWNRECTEXTEND); break;
    case ecSelWordLeft: send(SB::SCI_WORDLEFTEXTEND); break;
    case ecSelWordRight: send(SB::SCI_WORDRIGHTEXTEND); break;
    case ecSelLineStart: sel(SB::SCI_HOMEEXTEND, SB::SCI_HOMERECTEXTEND); break;
    case ecSelLineEnd: sel(SB::SCI_LINEENDEXTEND, SB::SCI_LINEENDRECTEXTEND); break;
    case ecSelPageUp: sel(SB::SCI_PAGEUPEXTEND, SB::SCI_PAGEUPRECTEXTEND); break;
    case ecSelPageDown: sel(SB::SCI_PAGEDOWNEXTEND, SB::SCI_PAGEDOWNRECTEXTEND); break;
    case ecSelEditorTop: send(SB::SCI_DOCUMENTSTARTEXTEND); break;
    case ecSelEditorBottom: send(SB::SCI_DOCUMENTENDEXTEND); break;
    case ecSelectWord: SelectWord(); break;
    case ecSelectAll: send(SB::SCI_SELECTALL); break;
    case ecCopy: CopyToClipboard(); break;
    case ecScrollUp: send(SB::SCI_LINESCROLLUP); break;
    case ecScrollDown: send(SB::SCI_LINESCROLLDOWN); break;
    case ecToggleMode: send(SB::SCI_EDITTOGGLEOVERTYPE); EmitStatus(); break;
    case ecNormalSelect: SetSelectionMode(smNormal); break;
    case ecColumnSelect: SetSelectionMode(smColumn); break;
    case ecLineSelect: SetSelectionMode(smLine); break;
    case ecDeleteLastChar: send(SB::SCI_DELETEBACK); break;
    case ecDeleteChar: send(SB::SCI_CLEAR); break;
    case ecDeleteWord: send(SB::SCI_DELWORDRIGHT); break;
    case ecDeleteLastWord: send(SB::SCI_DELWORDLEFT); break;
    case ecDeleteBOL: send(SB::SCI_DELLINELEFT); break;
    case ecDeleteEOL: send(SB::SCI_DELLINERIGHT); break;
    case ecDeleteLine: send(SB::SCI_LINEDELETE); break;
    case ecClearAll: send(SB::SCI_CLEARALL); break;
    case ecLineBreak: send(SB::SCI_NEWLINE); break;
    case ecInsertLine: {
        // Breaks the line but keeps the caret where it was: the position is noted before, since
        // the new line command moves the caret to the next line.
        const qint64 p = FSci->SendScintilla(SB::SCI_GETCURRENTPOS);
        send(SB::SCI_NEWLINE);
        FSci->SendScintilla(SB::SCI_GOTOPOS, static_cast<unsigned long>(p));
        break;
    }
    case ecCut: CutToClipboard(); break;
    case ecPaste: PasteFromClipboard(); break;
    case ecBlockIndent:
    case ecTab: send(SB::SCI_TAB); break;
    case ecBlockUnindent:
    case ecShiftTab: send(SB::SCI_BACKTAB); break;
    case ecUpperCase: ConvertCase(true); break;
    case ecLowerCase: ConvertCase(false); break;
    default:
        // False means that the number is not handled here, and HandleKey passes that on, so the
        // key can still be typed as text or reach KeyDown. True only says that the command was
        // known, not that it changed anything.
        return false;
    }
    return true;
}

namespace {
// One normaliser shared by all editors of the program; setting it through any of them changes the
// lookup for every other. It is made on the first call, so it doesn't depend on the order in which
// static objects are set up.
TEditorControl::TKeyNormaliser &KeyNormaliser()
{
    static TEditorControl::TKeyNormaliser normaliser;
    return normaliser;
}
} // namespace

void TEditorControl::SetKeyNormaliser(TKeyNormaliser normaliser)
{
    KeyNormaliser() = std::move(normaliser);
}

const TEditorKeyStroke *TEditorControl::KeyStrokeOf(const QKeyEvent *event) const
{
    // A key of the numeric pad may have an entry of its own; otherwise it
    // counts as the key it gives (the pad's Enter as Return).
    const Qt::Key key = Qt::Key(event->key());
    const auto mods = event->modifiers() & ~Qt::KeypadModifier;
    const TEditorKeyStroke *k = nullptr;
    // The lookups go from the most exact to the loosest, and the first hit wins: the key with its
    // keypad flag, the key without it, Enter read as Return, and last the normaliser's form for
    // strokes with Shift. An entry made for the keypad therefore hides the general one.
    if (event->modifiers() & Qt::KeypadModifier)
        k = FindKeyStroke(FKeys, QKeyCombination(event->modifiers(), key));
    if (!k)
        k = FindKeyStroke(FKeys, QKeyCombination(mods, key));
    if (!k && key == Qt::Key_Enter)
        k = FindKeyStroke(FKeys, QKeyCombination(mods, Qt::Key_Return));
    if (!k && (mods & Qt::ShiftModifier) && KeyNormaliser()) {
        const QKeyCombination stored = KeyNormaliser()(QKeyCombination(mods, key));
        // If the normaliser returns the same combination, it has been looked up already and there
        // is no point in asking again.
        if (stored != QKeyCombination(mods, key))
            k = FindKeyStroke(FKeys, stored);
    }
    return k;
}

bool TEditorControl::HandleKey(QKeyEvent *event)
{
    // In a read-only document a key that carries text is refused before the table is asked, while
    // keys without text, such as the arrows, still move the caret.
    if (FSci->isReadOnly() && event->text().size())
        return false;
    const TEditorKeyStroke *k = KeyStrokeOf(event);
    if (!k || !IsEditorCommand(k->Command))
        return false;
    return ExecuteCommand(k->Command);
}

void TEditorControl::FindMatchingBracket()
{
    // The bracket at the caret, else the one before it; the caret goes onto
    // (before) the matching one.
    const qint64 pos = FSci->SendScintilla(SB::SCI_GETCURRENTPOS);
    // Scintilla answers with a negative position both when there is no bracket at the place and
    // when it has no partner. In either case the character before the caret is tried, and if that
    // fails too the caret stays.
    qint64 match = FSci->SendScintilla(SB::SCI_BRACEMATCH, static_cast<unsigned long>(pos), 0L);
    if (match < 0 && pos > 0)
        match = FSci->SendScintilla(SB::SCI_BRACEMATCH, static_cast<unsigned long>(pos - 1), 0L);
    if (match >= 0) {
        FSci->SendScintilla(SB::SCI_GOTOPOS, static_cast<unsigned long>(match));
        FSci->SendScintilla(SB::SCI_SCROLLCARET);
    }
}

void TEditorControl::ConvertCase(bool upper)
{
    // Scintilla's own conversion leaves many non-ASCII letters alone.
    if (!SelAvail())
        return;
    const TBufferCoord caret = CaretXY();
    const TBufferCoord b = BlockBegin(), e = BlockEnd();
    const QString text = SelText();
    const QString conv = upper ? text.toUpper() : text.toLower();
    // Text that comes out the same is left alone, so that no empty step lands in the undo history
    // and the document isn't marked as changed.
    if (conv == text)
        return;
    SetSelText(conv);
    // The end is taken from the caret that SetSelText left behind, because converting can change
    // the length: an upper-case "ß" becomes "SS". The start hasn't moved. Which end held the caret
    // is kept too, by passing the ends in the matching order.
    const TBufferCoord ne = CaretXY();
    if (caret == b)
        SetSelection(ne, b);
    else
        SetSelection(b, ne);
    Q_UNUSED(e);
}

void TEditorControl::Undo() { FSci->undo(); }
void TEditorControl::Redo() { FSci->redo(); }
bool TEditorControl::CanUndo() const { return FSci->isUndoAvailable(); }
bool TEditorControl::CanRedo() const { return FSci->isRedoAvailable(); }
void TEditorControl::CutToClipboard() { FSci->cut(); }
void TEditorControl::CopyToClipboard() { FSci->copy(); }
void TEditorControl::PasteFromClipboard() { FSci->paste(); }

bool TEditorControl::CanPaste()
{
    const QMimeData *m = QApplication::clipboard()->mimeData();
    return m && m->hasText();
}

// ---------------------------------------------------------------- update and modified

void TEditorControl::BeginUpdate()
{
    // Calls nest: only the outermost one stops the painting and the matching EndUpdate starts it
    // again. EmitStatus is silent in between.
    if (FUpdateCount++ == 0)
        FSci->viewport()->setUpdatesEnabled(false);
}

void TEditorControl::EndUpdate()
{
    // A call without a BeginUpdate is ignored; otherwise the count would go below zero and the
    // next BeginUpdate would not stop the painting.
    if (FUpdateCount == 0)
        return;
    if (--FUpdateCount == 0) {
        FSci->viewport()->setUpdatesEnabled(true);
        FSci->viewport()->update();
        // Status changes held back during the update are reported here in one signal, which
        // compares the state now with the one last reported.
        EmitStatus();
    }
}

bool TEditorControl::Modified() const
{
    // Scintilla knows only whether the text is at its save point. A document declared modified
    // from outside may be at that point, so the declaration is kept in a flag of its own; undoing
    // every edit doesn't clear it, SetModified(false) or a load does.
    return FForcedModified || FSci->SendScintilla(SB::SCI_GETMODIFY) != 0;
}

void TEditorControl::SetModified(bool value)
{
    if (value) {
        FForcedModified = true;
    } else {
        FForcedModified = false;
        FSci->SendScintilla(SB::SCI_SETSAVEPOINT);
    }
    EmitStatus();
}

void TEditorControl::BeginUndoBlock() { FSci->SendScintilla(SB::SCI_BEGINUNDOACTION); }
void TEditorControl::EndUndoBlock() { FSci->SendScintilla(SB::SCI_ENDUNDOACTION); }

void TEditorControl::EmitStatus()
{
    if (FUpdateCount > 0)
        return;
    const TBufferCoord caret = CaretXY();
    const bool mod = Modified();
    const bool ins = InsertMode();
    int changes = 0;
    if (caret.Char != FLastCaret.Char)
        changes |= scCaretX;
    if (caret.Line != FLastCaret.Line)
        changes |= scCaretY;
    if (mod != FLastModified)
        changes |= scModified;
    if (ins != FLastInsert)
        changes |= scInsertMode;
    // The new state is stored before the signal goes out. A receiver that moves the caret gets
    // here again, and the inner call then compares with the present state instead of reporting the
    // same change twice.
    FLastCaret = caret;
    FLastModified = mod;
    FLastInsert = ins;
    if (changes)
        emit StatusChange(changes);
}

// ---------------------------------------------------------------- bookmarks

bool TEditorControl::IsBookmarkSet(int n) const
{
    return GetBookmark(n, nullptr);
}

bool TEditorControl::GetBookmark(int n, TBufferCoord *pos) const
{
    if (n < 0 || n > 9 || FMarkHandle[n] < 0)
        return false;
    // The bookmark is held by its marker's handle, and Scintilla moves the marker along as lines
    // are added or removed above it, so the line has to be asked for each time. A negative line
    // means the marker is gone. The column comes from FMarkChar and stays as it was set, whatever
    // is edited.
    const int line = int(FSci->SendScintilla(SB::SCI_MARKERLINEFROMHANDLE, FMarkHandle[n]));
    if (line < 0)
        return false;
    if (pos)
        *pos = TBufferCoord{FMarkChar[n], line + 1};
    return true;
}

void TEditorControl::SetBookmark(int n, const TBufferCoord &pos)
{
    if (n < 0 || n > 9)
        return;
    // The old marker goes first, so a bookmark number sits on one line at most. Without this the
    // earlier mark would stay in the margin with no handle left to remove it by.
    ClearBookmark(n);
    const int line = std::clamp(pos.Line, 1, LineCount());
    FMarkHandle[n] = int(FSci->SendScintilla(SB::SCI_MARKERADD, static_cast<unsigned long>(line - 1),
                                             static_cast<long>(kFirstBookmarkMarker + n)));
    FMarkChar[n] = pos.Char;
}

void TEditorControl::ClearBookmark(int n)
{
    if (n < 0 || n > 9 || FMarkHandle[n] < 0)
        return;
    FSci->SendScintilla(SB::SCI_MARKERDELETEHANDLE, FMarkHandle[n]);
    FMarkHandle[n] = -1;
}

void TEditorControl::GotoBookmark(int n)
{
    TBufferCoord pos;
    if (!GetBookmark(n, &pos))
        return;
    pos.Char = std::max(pos.Char, 1);
    // The line may be hidden in a fold; it is opened before the caret goes there.
    FSci->SendScintilla(SB::SCI_ENSUREVISIBLEENFORCEPOLICY, pos.Line - 1);
    SetCaretXY(pos);
    FSci->SendScintilla(SB::SCI_SCROLLCARET);
}

int TEditorControl::BookmarkAtLine(int line) const
{
    // Several bookmarks can share a line; the one with the lowest number is reported.
    for (int n = 0; n < 10; ++n) {
        TBufferCoord p;
        if (GetBookmark(n, &p) && p.Line == line)
            return n;
    }
    return -1;
}

// ---------------------------------------------------------------- search

int TEditorControl::SearchReplace(const QString &search, const QString &replace, TSynSearchOptions options)
{
    TEditorSearchTarget target(*this);
    // The leading colons are needed: inside the class the plain name would find this method
    // instead of the free function that does the search.
    return ::SearchReplace(target, search, replace, options, FOnReplaceText);
}

// ---------------------------------------------------------------- highlighting

void TEditorControl::SetHighlighter(THighlighter *highlighter)
{
    FHighlighter = highlighter;
    ApplyHighlighter();
}

void TEditorControl::SetHighlightEnabled(bool on)
{
    FHighlightOn = on;
    ApplyHighlighter();
}

void TEditorControl::ApplyHighlighter()
{
    if (FHighlighter && FHighlightOn) {
        // The highlighter is given font and colours before its lexer is attached, so the editor
        // takes the styles over with the current values. Every change of font, background or
        // highlighter runs through this method for that reason.
        FHighlighter->SetDefaults(FFont, FForeground, FBackground);
        FSci->setLexer(FHighlighter->Lexer());
    } else {
        // The lexer is detached first because QScintilla ignores a default font or colour while a
        // lexer is set.
        FSci->setLexer(nullptr);
        FSci->setFont(FFont);
        FSci->setPaper(FBackground);
        FSci->setColor(FForeground);
    }
    FSci->setMarginsFont(FFont);
    // The margin's width is measured as text in the margin font, so it has to be set again after
    // the font.
    SetGutter(FGutter);
}

QString TEditorControl::TokenKindAt(const TBufferCoord &pos)
{
    if (!FHighlighter || !FHighlightOn)
        return QString();
    const qint64 p = PosOf(pos);
    // Style through the end of the line: a token is only classified once
    // the lexer has seen all of it.
    const int line = int(FSci->SendScintilla(SB::SCI_LINEFROMPOSITION, static_cast<unsigned long>(p)));
    // Goes one byte past the text of the line, so its break is styled too, but not past the
    // document's end. Styling starts where Scintilla has stopped so far, hence a question far down
    // in a file not yet shown can style everything before it.
    const qint64 until = std::min<qint64>(FSci->length(), FSci->lineEnd(line) + 1);
    const qint64 styled = FSci->SendScintilla(SB::SCI_GETENDSTYLED);
    if (styled < until)
        FSci->SendScintilla(SB::SCI_COLOURISE, static_cast<unsigned long>(styled), static_cast<long>(until));
    const int style = int(FSci->SendScintilla(SB::SCI_GETSTYLEAT, static_cast<unsigned long>(p)));
    return FHighlighter->AttributeOfStyle(style);
}

// ---------------------------------------------------------------- keys

void TEditorControl::SetKeyStrokes(const TEditorKeyStrokes &keys)
{
    FKeys = keys;
}

// ---------------------------------------------------------------- paint hook and marks

QRect TEditorControl::LinePixelRect(int line) const
{
    // Takes a line number from 1 and gives a rectangle in the viewport's coordinates, over its
    // full width. Its y is negative for a line scrolled off the top. The height is that of one
    // row, so for a wrapped line the rectangle covers the first row only.
    const qint64 ls = FSci->lineStart(std::max(line - 1, 0));
    const int y = int(FSci->SendScintilla(SB::SCI_POINTYFROMPOSITION, 0UL, static_cast<long>(ls)));
    const int h = int(FSci->SendScintilla(SB::SCI_TEXTHEIGHT, static_cast<unsigned long>(std::max(line - 1, 0))));
    return QRect(0, y, FSci->viewport()->width(), h);
}

QPoint TEditorControl::ScreenPosOf(const TBufferCoord &pos) const
{
    const qint64 p = PosOf(pos);
    const int x = int(FSci->SendScintilla(SB::SCI_POINTXFROMPOSITION, 0UL, static_cast<long>(p)));
    const int y = int(FSci->SendScintilla(SB::SCI_POINTYFROMPOSITION, 0UL, static_cast<long>(p)));
    return FSci->viewport()->mapToGlobal(QPoint(x, y));
}

int TEditorControl::LineHeight() const
{
    return int(FSci->SendScintilla(SB::SCI_TEXTHEIGHT, 0UL));
}

void TEditorControl::SetIndicatorStyle(int indicator, int scintillaStyle, const QColor &colour)
{
    FSci->SendScintilla(SB::SCI_INDICSETSTYLE, static_cast<unsigned long>(indicator), static_cast<long>(scintillaStyle));
    FSci->SendScintilla(SB::SCI_INDICSETFORE, static_cast<unsigned long>(indicator), colour);
}

void TEditorControl::SetIndicator(int indicator, const TBufferCoord &begin, const TBufferCoord &end)
{
    const qint64 b = PosOf(begin), e = PosOf(end);
    // The indicator to draw with is a setting inside Scintilla that all fill and clear calls
    // share. Each method has to name its own right before it fills or clears, or it would write
    // over another's marks.
    FSci->SendScintilla(SB::SCI_SETINDICATORCURRENT, indicator);
    FSci->SendScintilla(SB::SCI_INDICATORFILLRANGE, static_cast<unsigned long>(b), static_cast<long>(e - b));
}

void TEditorControl::ClearIndicator(int indicator, int fromLine, int toLine)
{
    const int lines = LineCount();
    fromLine = std::clamp(fromLine, 1, lines);
    toLine = std::clamp(toLine, fromLine, lines);
    const qint64 b = FSci->lineStart(fromLine - 1);
    const qint64 e = toLine >= lines ? FSci->length() : FSci->lineStart(toLine);
    FSci->SendScintilla(SB::SCI_SETINDICATORCURRENT, indicator);
    FSci->SendScintilla(SB::SCI_INDICATORCLEARRANGE, static_cast<unsigned long>(b), static_cast<long>(e - b));
}

void TEditorControl::SetLineIndicators(int indicator, int line, const QList<std::pair<int, int>> &ranges)
{
    if (line < 1 || line > LineCount())
        return;
    const qint64 ls = FSci->lineStart(line - 1);
    const qint64 le = FSci->lineEnd(line - 1);
    // The wanted runs in bytes, walking the line once.
    QList<std::pair<qint64, qint64>> want;
    if (!ranges.isEmpty()) {
        // Ranges are columns from 1 with the end not included. An empty list skips the walk and
        // leaves nothing wanted, which clears the line's marks.
        const char *text = FSci->rangePointer(ls, le - ls);
        const QByteArrayView bytes(text ? text : "", text ? le - ls : 0);
        qsizetype byte = 0;
        int unit = 1;
        auto advanceTo = [&](int target) {
            // The first byte of a character tells its length in UTF-8, and only a character of
            // four bytes takes two UTF-16 units. In "aé😀b" the range 3 to 5 covers the emoji: "a"
            // and "é" bring unit to 3 at byte 3, and the next four bytes bring it to 5 at byte 7.
            while (unit < target && byte < bytes.size()) {
                const uchar c = uchar(bytes[byte]);
                const int len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
                byte += len;
                unit += len == 4 ? 2 : 1;
            }
            return ls + std::min<qsizetype>(byte, bytes.size());
        };
        for (const auto &[b, e] : ranges) {
            // The walk goes forward only, so the ranges have to be sorted and must not overlap;
            // one that starts before the place already reached is left out, as is an empty one.
            if (e <= b || b < unit)
                continue;
            const qint64 pb = advanceTo(b);
            const qint64 pe = advanceTo(e);
            if (pe > pb)
                want.append({pb, pe});
        }
    }
    SetIndicatorBytes(indicator, ls, le, want);
}

void TEditorControl::SetIndicatorBytes(int indicator, qint64 from, qint64 to, const QList<std::pair<qint64, qint64>> &runs)
{
    from = std::clamp<qint64>(from, 0, FSci->length());
    to = std::clamp<qint64>(to, from, FSci->length());
    // What is set now, as byte runs.
    QList<std::pair<qint64, qint64>> now;
    // Steps from one boundary of the indicator to the next, noting the stretches where it is set.
    // A boundary that doesn't lie ahead of p ends the loop, which would otherwise go round for
    // ever; an empty run noted just before that is dropped when merging.
    for (qint64 p = from; p < to;) {
        const qint64 end = std::min<qint64>(
            to, FSci->SendScintilla(SB::SCI_INDICATOREND, static_cast<unsigned long>(indicator), static_cast<long>(p)));
        if (FSci->SendScintilla(SB::SCI_INDICATORVALUEAT, static_cast<unsigned long>(indicator), static_cast<long>(p)))
            now.append({p, end});
        if (end <= p)
            break;
        p = end;
    }
    // Neighbouring runs merge in Scintilla's view; compare merged ones.
    auto merged = [from, to](const QList<std::pair<qint64, qint64>> &list) {
        QList<std::pair<qint64, qint64>> out;
        // Cuts each run to the range and joins it to the previous one if they touch or overlap.
        // Within 0 to 10, the runs 5 to 8 and 8 to 12 become 5 to 10. Only the last run collected
        // is looked at, so the list has to come in order of start.
        for (auto r : list) {
            r.first = std::max(r.first, from);
            r.second = std::min(r.second, to);
            if (r.second <= r.first)
                continue;
            if (!out.isEmpty() && out.back().second >= r.first)
                out.back().second = std::max(out.back().second, r.second);
            else
                out.append(r);
        }
        return out;
    };
    const QList<std::pair<qint64, qint64>> want = merged(runs);
    // Marks that are right already are not written again, which saves Scintilla the repainting
    // that clearing and filling would bring.
    if (merged(now) == want)
        return;
    FSci->SendScintilla(SB::SCI_SETINDICATORCURRENT, indicator);
    FSci->SendScintilla(SB::SCI_INDICATORCLEARRANGE, static_cast<unsigned long>(from), static_cast<long>(to - from));
    for (const auto &[b, e] : want)
        FSci->SendScintilla(SB::SCI_INDICATORFILLRANGE, static_cast<unsigned long>(b), static_cast<long>(e - b));
}

std::pair<qint64, qint64> TEditorControl::LineBytes(int line) const
{
    // Line numbers from 1, with any other value taken as the nearest line; the range leaves out
    // the break.
    const int l = std::clamp(line - 1, 0, std::max(FSci->lineCount() - 1, 0));
    return {FSci->lineStart(l), FSci->lineEnd(l)};
}

std::pair<qint64, qint64> TEditorControl::VisibleBytes(int line) const
{
    const auto [ls, le] = LineBytes(line);
    // A line shorter than any screen is taken whole.
    if (le - ls <= 4096)
        return {ls, le};
    const int l = line - 1;
    const int width = FSci->viewport()->width(), height = FSci->viewport()->height();
    const int y = int(FSci->SendScintilla(SB::SCI_POINTYFROMPOSITION, 0UL, static_cast<long>(ls)));
    const int lineHeight = int(FSci->SendScintilla(SB::SCI_TEXTHEIGHT, static_cast<unsigned long>(l)));
    const int rows = std::max(1, int(FSci->SendScintilla(SB::SCI_WRAPCOUNT, static_cast<unsigned long>(l))));
    // The part of the line's rows that lies within the viewport. With the line starting at y -300,
    // 50 rows of 20 pixels and a height of 600, top becomes 0 and the bottom, 699 at first,
    // becomes 599.
    const int top = std::clamp(y, 0, std::max(height - 1, 0));
    const int bottom = std::clamp(y + lineHeight * rows - 1, 0, std::max(height - 1, 0));
    // The text at the upper left and lower right corners of that part bounds what can be seen. For
    // a line wholly off the screen both points fall on other lines, and the clamping brings them
    // to the same end of this one, so the range is empty.
    qint64 a = FSci->SendScintilla(SB::SCI_POSITIONFROMPOINT, 0UL, static_cast<long>(top));
    qint64 b = FSci->SendScintilla(SB::SCI_POSITIONFROMPOINT, static_cast<unsigned long>(width), static_cast<long>(bottom));
    a = std::clamp(a, ls, le);
    b = std::clamp(b, ls, le);
    if (b < a)
        std::swap(a, b);
    return {a, b};
}

QByteArrayView TEditorControl::BytesAt(qint64 from, qint64 length) const
{
    // The length is cut to what remains after from, so any pair of numbers gives a range inside
    // the buffer. Like all views of the buffer, the result holds only until the next change of the
    // text.
    from = std::clamp<qint64>(from, 0, FSci->length());
    length = std::clamp<qint64>(length, 0, FSci->length() - from);
    if (length == 0)
        return QByteArrayView();
    const char *p = FSci->rangePointer(from, length);
    return p ? QByteArrayView(p, length) : QByteArrayView();
}

qint64 TEditorControl::ByteLength() const
{
    return FSci->length();
}

// ---------------------------------------------------------------- options

void TEditorControl::SetOptions(quint32 options)
{
    FOptions = options;
    // The eo values are bit numbers and not masks, so each is shifted before the test.
    auto on = [options](int bit) { return (options & (1u << bit)) != 0; };
    FSci->setAutoIndent(on(eoAutoIndent));
    FSci->setIndentationsUseTabs(!on(eoTabsToSpaces));
    FSci->setTabIndents(on(eoSmartTabs));
    FSci->setBackspaceUnindents(on(eoSmartTabDelete));
    FSci->setWhitespaceVisibility(on(eoShowSpecialChars) ? QsciScintilla::WsVisible : QsciScintilla::WsInvisible);
    FSci->setEolVisibility(on(eoShowSpecialChars));
    // Scintilla's setting is the reverse of the option: 1 stops the scrolling at the last line, 0
    // lets it go beyond. The use of tabs for indentation is turned round in the same way above.
    FSci->SendScintilla(SB::SCI_SETENDATLASTLINE, on(eoScrollPastEof) ? 0 : 1);
    // A caret of width 0 is not drawn, though it still exists and moves.
    FSci->setCaretWidth(on(eoNoCaret) ? 0 : 1);
    FSci->SendScintilla(SB::SCI_SETMOUSESELECTIONRECTANGULARSWITCH, on(eoAltSetsColumnMode) ? 1 : 0);
}

void TEditorControl::SetTabWidth(int width)
{
    FSci->setTabWidth(std::max(width, 1));
}

int TEditorControl::TabWidth() const
{
    return FSci->tabWidth();
}

int TEditorControl::RightEdge() const
{
    return FSci->edgeMode() == QsciScintilla::EdgeNone ? 0 : FSci->edgeColumn();
}

void TEditorControl::SetRightEdge(int column)
{
    // Zero or less switches the edge line off, and RightEdge() answers 0 for that state, so a
    // value read can be handed back unchanged.
    if (column <= 0) {
        FSci->setEdgeMode(QsciScintilla::EdgeNone);
        return;
    }
    FSci->setEdgeMode(QsciScintilla::EdgeLine);
    FSci->setEdgeColumn(column);
}

void TEditorControl::SetEditorFont(const QFont &font)
{
    FFont = font;
    ApplyHighlighter();
}

QFont TEditorControl::EditorFont() const
{
    return FFont;
}

void TEditorControl::SetBackgroundColor(const QColor &colour)
{
    FBackground = colour;
    ApplyHighlighter();
}

void TEditorControl::SetGutter(const TGutterSettings &gutter)
{
    FGutter = gutter;
    if (!gutter.Visible) {
        FSci->setMarginWidth(kLineNumberMargin, 0);
        FSci->setMarginWidth(kBookmarkMargin, 0);
        return;
    }
    FSci->setMarginWidth(kBookmarkMargin, 16);
    FSci->setMarginLineNumbers(kLineNumberMargin, gutter.ShowLineNumbers);
    if (gutter.ShowLineNumbers) {
        // Room for the longest line number, or for DigitCount digits if that is more, and one
        // character to spare. With 1200 lines and a DigitCount of 3 the width is that of five
        // nines. The line count is read at the time of the call, which is why a load calls this
        // again.
        const int digits = std::max(gutter.DigitCount, int(QString::number(LineCount()).size()));
        FSci->setMarginWidth(kLineNumberMargin, QString(digits + 1, QLatin1Char('9')));
    } else {
        FSci->setMarginWidth(kLineNumberMargin, 0);
    }
}

void TEditorControl::SetReadOnly(bool readOnly)
{
    FSci->setReadOnly(readOnly);
}

// ---------------------------------------------------------------- files

void TEditorControl::SetLineBreak(TLineBreak lineBreak)
{
    // The field is set before the breaks are converted, because the conversion is an edit that
    // sends notifications, and whoever reads the text on receiving one needs the new kind. The
    // mode covers breaks typed later, the conversion those already there.
    FLineBreak = lineBreak;
    FSci->SendScintilla(SB::SCI_SETEOLMODE, eolModeOf(lineBreak));
    FSci->SendScintilla(SB::SCI_CONVERTEOLS, eolModeOf(lineBreak));
}

bool TEditorControl::LoadFromFile(const QString &fileName, TTextFileFormat *info, QString *error)
{
    // The file is read, not mapped: another program truncating it while we
    // copy from a mapping would kill us with SIGBUS. A UTF-8 file with
    // uniform breaks then goes into the editor from that one buffer; the
    // peak is the same as with a mapping, whose pages count as well.
    TTextFileFormat inf;
    QByteArray data;
    // A file that can't be read ends the load before anything in the editor is touched: text,
    // bookmarks and undo history stay.
    if (!ReadWholeFile(fileName, &data, error))
        return false;
    QByteArray text;
    QByteArrayView direct;
    if (TextFileUsableAsIs(data, &inf)) {
        // The byte order mark takes three bytes in UTF-8 and isn't part of the text. The view
        // points into data, or into text in the other branch, so neither may go before the text
        // has been appended.
        direct = QByteArrayView(data).sliced(inf.HadBom ? 3 : 0);
    } else {
        text = DecodeTextFile(std::move(data), &inf);
        direct = text;
    }
    const bool wasReadOnly = FSci->isReadOnly();
    // Scintilla refuses changes to a read-only document, even those made by the program. The state
    // is put back once the text is in.
    FSci->setReadOnly(false);
    for (int n = 0; n < 10; ++n)
        ClearBookmark(n);
    FLineBreak = inf.LineBreak;
    FSci->SendScintilla(SB::SCI_SETEOLMODE, eolModeOf(FLineBreak));
    // One pass, outside the undo history: a load is not an edit.
    FSci->SendScintilla(SB::SCI_SETUNDOCOLLECTION, 0UL);
    FSci->SendScintilla(SB::SCI_CLEARALL);
    // Without modification events while the text goes in: QScintilla copies
    // every inserted text into its notification, which would double the
    // peak memory of a large file.
    const long eventMask = FSci->SendScintilla(SB::SCI_GETMODEVENTMASK);
    FSci->SendScintilla(SB::SCI_SETMODEVENTMASK, 0UL);
    // Asking for the whole size at once, with a little to spare, keeps the buffer from being
    // enlarged and copied while the text goes in.
    FSci->SendScintilla(SB::SCI_ALLOCATE, static_cast<unsigned long>(direct.size() + 1024));
    FSci->SendScintilla(SB::SCI_APPENDTEXT, static_cast<unsigned long>(direct.size()), direct.data());
    // The view is emptied first and the buffers it may point to after it. Scintilla has its own
    // copy by now, and freeing ours here lowers the memory held while the receivers of the signal
    // below do their work.
    direct = QByteArrayView();
    text = QByteArray();
    data = QByteArray();
    FSci->SendScintilla(SB::SCI_SETMODEVENTMASK, static_cast<unsigned long>(eventMask));
    // With the events switched off, the SCN_MODIFIED handler has not seen the new text. What it
    // would have done is done by hand: the remembered column is dropped and the change reported
    // from byte 0.
    FColumnAt.Byte = -1;
    emit BytesChanged(0);
    FSci->SendScintilla(SB::SCI_SETUNDOCOLLECTION, 1UL);
    // Nothing was recorded during the load, so earlier undo steps would refer to positions of the
    // old text; they are thrown away. The save point then makes the loaded text count as
    // unmodified.
    FSci->SendScintilla(SB::SCI_EMPTYUNDOBUFFER);
    FSci->SendScintilla(SB::SCI_SETSAVEPOINT);
    FSci->SendScintilla(SB::SCI_GOTOPOS, 0UL);
    FSci->setReadOnly(wasReadOnly);
    FForcedModified = false;
    SetGutter(FGutter);
    if (info)
        *info = inf;
    EmitStatus();
    return true;
}

bool TEditorControl::SaveToFile(const QString &fileName, TSynEncoding encoding, bool useBom, QString *error,
                                const QString &appendText)
{
    // Without an addition the buffer is written from where it lies, with no copy. appendText goes
    // into the file only and not into the editor, its breaks matched to the document's. The save
    // point isn't set here, so Modified() answers as before until the caller uses
    // SetModified(false).
    if (appendText.isEmpty())
        return WriteTextFileAtomic(fileName, Utf8View(), FLineBreak, encoding, useBom, error);
    QByteArray all = Utf8View().toByteArray();
    all += ToBuffer(appendText);
    return WriteTextFileAtomic(fileName, all, FLineBreak, encoding, useBom, error);
}

QByteArray TEditorControl::EncodedText(TSynEncoding encoding, bool useBom, const QString &appendText) const
{
    if (appendText.isEmpty())
        return EncodeText(Utf8View(), FLineBreak, encoding, useBom);
    QByteArray all = Utf8View().toByteArray();
    all += ToBuffer(appendText);
    return EncodeText(all, FLineBreak, encoding, useBom);
}

bool TEditorControl::CanEncodeText(TSynEncoding encoding) const
{
    return CanEncode(Utf8View(), encoding);
}

// ---------------------------------------------------------------- printing

int TEditorControl::PrintPageCount(QPrinter &printer, const TEditorPrintSettings &settings)
{
    return PrintPages(printer, settings, 0, 0, false);
}

bool TEditorControl::Print(QPrinter &printer, const TEditorPrintSettings &settings, int fromPage, int toPage)
{
    // PrintPages gives the number of pages or -1 if painting couldn't begin; here that becomes
    // success or failure.
    return PrintPages(printer, settings, fromPage, toPage, true) >= 0;
}

// Formats the document page by page, drawing or only counting. Each page starts where Scintilla
// says the previous one ended, so even pages outside the wanted range have to be measured. The
// return value is the number of the last page formatted, or -1 if the painter couldn't start.
int TEditorControl::PrintPages(QPrinter &printer, const TEditorPrintSettings &s, int fromPage, int toPage, bool draw)
{
    const int res = printer.resolution();
    // Millimetres to device pixels, rounded to the nearest: 10 mm at 600 dots per inch is 236.2
    // and gives 236.
    auto px = [res](double mm) { return int(mm * res / 25.4 + 0.5); };
    const QRect full = printer.pageLayout().fullRectPixels(res);
    const QRect paint = printer.pageLayout().paintRectPixels(res);
    const QPoint off = paint.topLeft();

    // The body is printed in the print font, not the screen's: the styles
    // take it for the run and get the editor's font back after.
    struct TFontSwap {
        TEditorControl *e;
        QFont screen;
        bool swapped = false;
        TFontSwap(TEditorControl *editor, const QFont &print) : e(editor), screen(editor->FFont)
        {
            if (print.family().isEmpty() || print == screen)
                return;
            e->FFont = print;
            e->ApplyHighlighter();
            swapped = true;
        }
        ~TFontSwap()
        {
            if (!swapped)
                return;
            e->FFont = screen;
            e->ApplyHighlighter();
        }
    } fontSwap(this, s.PrintFont);

    // A first pass without drawing counts the pages ("$PAGECOUNT$").
    int pageCount = 0;
    if (draw)
        pageCount = PrintPages(printer, s, 0, 0, false);

    // Counting needs something to paint on but must not start a print job. A tiny image with the
    // printer's resolution, 23622 dots per metre for 600 per inch, makes text measure as it will
    // on paper.
    QImage measure(8, 8, QImage::Format_RGB32);
    measure.setDotsPerMeterX(int(res / 0.0254));
    measure.setDotsPerMeterY(int(res / 0.0254));
    QPainter painter;
    if (draw ? !painter.begin(&printer) : !painter.begin(&measure))
        return -1;

    FSci->SendScintilla(SB::SCI_SETPRINTCOLOURMODE,
                        static_cast<unsigned long>(!s.Highlight || !s.Colour ? SB::SC_PRINT_BLACKONWHITE
                                                                             : SB::SC_PRINT_COLOURONWHITE));
    FSci->SendScintilla(SB::SCI_SETPRINTWRAPMODE, static_cast<unsigned long>(s.WrapLines ? SB::SC_WRAP_WORD : SB::SC_WRAP_NONE));
    FSci->SendScintilla(SB::SCI_SETPRINTMAGNIFICATION, 0UL);
    // The margins belong to the editor on the screen and are borrowed for the print: their widths
    // are noted here and put back at the end. Bookmarks aren't printed.
    const int oldNumberWidth = FSci->marginWidth(kLineNumberMargin);
    const int oldMarkWidth = FSci->marginWidth(kBookmarkMargin);
    FSci->setMarginWidth(kBookmarkMargin, 0);
    if (s.LineNumbers) {
        FSci->setMarginLineNumbers(kLineNumberMargin, true);
        FSci->setMarginWidth(kLineNumberMargin, QStringLiteral("99999"));
    } else {
        FSci->setMarginWidth(kLineNumberMargin, 0);
    }

    // A font without a family counts as not chosen. The header then takes the print font in bold,
    // the footer the print font as it is.
    const QFont headerFont = s.HeaderFont.family().isEmpty() ? [&] {
        QFont f = s.PrintFont;
        f.setBold(true);
        return f;
    }() : s.HeaderFont;
    const QFont footerFont = s.FooterFont.family().isEmpty() ? s.PrintFont : s.FooterFont;

    const qint64 end = FSci->length();
    qint64 pos = 0;
    int page = 1;
    bool firstDrawn = true;
    do {
        const bool mirror = s.MirrorMargins && page % 2 == 0;
        // On even pages the side margins change places, and the gutter stays at the binding. With
        // 20 left, 10 right and 5 gutter, odd pages have 25 and 10, even pages 10 and 25.
        const int left = px((mirror ? s.MarginRight : s.MarginLeft) + (mirror ? 0 : s.MarginGutter));
        const int right = px((mirror ? s.MarginLeft : s.MarginRight) + (mirror ? s.MarginGutter : 0));
        // Margins are measured from the edge of the paper, whereas the area is given relative to
        // the printable part, so the offset between the two is taken off its corner. Width and
        // height come from the whole sheet.
        const QRect area(left - off.x(), px(s.MarginTop) - off.y(), full.width() - left - right,
                         full.height() - px(s.MarginTop) - px(s.MarginBottom));
        // A fromPage of 0 or less means all pages. For 2 to 3 of five, pages 1, 4 and 5 are
        // measured without being drawn, so the page numbers stay those of the whole document.
        const bool drawPage = draw && (fromPage <= 0 || (page >= fromPage && page <= toPage));
        // The painter opens the first sheet by itself; a new one is started only before the second
        // and later drawn pages, or skipped pages would come out as blank sheets.
        if (drawPage && !firstDrawn)
            printer.newPage();
        const qint64 next = FSci->SendScintilla(SB::SCI_FORMATRANGE, drawPage ? 1UL : 0UL, &painter, area,
                                                static_cast<long>(pos), static_cast<long>(end));
        if (drawPage) {
            firstDrawn = false;
            // Takes its text by value, since the replacement changes it and the settings must stay
            // as they are for the next page.
            auto fill = [&](QString t) {
                return t.replace(QLatin1String("$PAGENUM$"), QString::number(page))
                    .replace(QLatin1String("$PAGECOUNT$"), QString::number(pageCount));
            };
            painter.setPen(Qt::black);
            if (s.PrintHeader) {
                painter.setFont(headerFont);
                // The heights are asked for with the printer as the device; metrics for the screen
                // would give rows far too low at print resolution.
                const QRect hr(area.left(), px(s.HeaderMargin) - off.y(), area.width(), QFontMetrics(headerFont, &printer).height());
                // On a mirrored page the left and right texts change sides along with the margins,
                // so the outer text stays outside.
                painter.drawText(hr, Qt::AlignLeft | Qt::AlignVCenter, fill(mirror ? s.HeaderRight : s.HeaderLeft));
                painter.drawText(hr, Qt::AlignRight | Qt::AlignVCenter, fill(mirror ? s.HeaderLeft : s.HeaderRight));
            }
            if (s.PrintFooter) {
                painter.setFont(footerFont);
                const int h = QFontMetrics(footerFont, &printer).height();
                const QRect fr(area.left(), full.height() - px(s.FooterMargin) - h - off.y(), area.width(), h);
                painter.drawText(fr, Qt::AlignLeft | Qt::AlignVCenter, fill(mirror ? s.FooterRight : s.FooterLeft));
                painter.drawText(fr, Qt::AlignRight | Qt::AlignVCenter, fill(mirror ? s.FooterLeft : s.FooterRight));
            }
        }
        // A page that takes in no text would repeat for ever, so the loop ends there. That is also
        // how an empty document finishes, after one page that still gets its header and footer.
        if (next <= pos)
            break;
        pos = next;
        if (pos < end)
            ++page;
    } while (pos < end);
    painter.end();
    FSci->setMarginWidth(kBookmarkMargin, oldMarkWidth);
    FSci->setMarginWidth(kLineNumberMargin, oldNumberWidth);
    return page;
}
