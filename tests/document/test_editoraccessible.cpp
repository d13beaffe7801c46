// What a screen reader gets from an editor: offsets in UTF-16 units from
// the start of the document over text with umlauts, the euro sign and a
// character outside the BMP, the caret and selections both ways, the text
// units around an offset, and the events a key press sends while
// accessibility is on (and none while it is off).
#include "document/ui/editoraccessible.h"
#include "document/ui/editorcontrol.h"
#include "document/ui/highlighter.h"

#include <QAccessible>
#include <QApplication>
#include <QTest>
#include <Qsci/qsciscintilla.h>
#include <gtest/gtest.h>

namespace {

using SB = QsciScintillaBase;

// Two lines breaks (the editor keeps CR/LF), a two-byte, a three-byte and a four-byte
// character (the last one two UTF-16 units).
const QString kText = QStringLiteral("Größe 5 €\r\n\U0001F600 ok\r\nend line");

struct TEditorFixture {
    TEditorControl Editor;
    TEditorFixture()
    {
        Editor.resize(500, 300);
        Editor.show();
        Editor.SetText(kText);
        QApplication::processEvents();
    }
    QsciScintilla *Sci() { return Editor.Sci(); }
    QAccessibleInterface *Iface() { return QAccessible::queryAccessibleInterface(Sci()); }
    QAccessibleTextInterface *Text() { return Iface()->textInterface(); }
};

TEST(EditorAccessible, EditorsGetTheirOwnInterfaceWithEditableText)
{
    TEditorFixture f;
    QAccessibleInterface *iface = f.Iface();
    ASSERT_NE(iface, nullptr);
    // Not QScintilla's: that one counts the whole document on every caret move.
    EXPECT_NE(dynamic_cast<TEditorAccessible *>(iface), nullptr);
    EXPECT_EQ(iface->role(), QAccessible::EditableText);
    EXPECT_TRUE(iface->state().editable);
    EXPECT_TRUE(iface->state().multiLine);
    ASSERT_NE(iface->textInterface(), nullptr);
    ASSERT_NE(iface->editableTextInterface(), nullptr);
    EXPECT_EQ(iface->text(QAccessible::Value), kText);
    f.Editor.SetReadOnly(true);
    EXPECT_TRUE(iface->state().readOnly);
    EXPECT_FALSE(iface->state().editable);
}

TEST(EditorAccessible, OffsetsAreUtf16UnitsFromTheStart)
{
    TEditorFixture f;
    QAccessibleTextInterface *t = f.Text();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->characterCount(), kText.size());
    // Every offset that starts a character maps to a position and back, and
    // the text between two offsets is what QString holds there.
    for (int o = 0; o <= kText.size(); ++o) {
        if (o < kText.size() && kText.at(o).isLowSurrogate())
            continue;
        SCOPED_TRACE(o);
        EXPECT_EQ(EditorOffsetOf(f.Sci(), EditorPositionOf(f.Sci(), o)), o);
        EXPECT_EQ(t->text(o, kText.size()), kText.mid(o));
    }
    EXPECT_EQ(t->text(2, 9), kText.mid(2, 7));
    // Beyond the end is the end.
    EXPECT_EQ(EditorPositionOf(f.Sci(), kText.size() + 10), f.Sci()->SendScintilla(SB::SCI_GETLENGTH));
}

TEST(EditorAccessible, CaretAndSelectionBothWays)
{
    TEditorFixture f;
    QAccessibleTextInterface *t = f.Text();
    // Line 2 after the emoji (two units): column 3.
    f.Editor.SetCaretXY(TBufferCoord{3, 2});
    const int emojiLine = int(kText.indexOf(QChar(0xD83D)));
    EXPECT_EQ(t->cursorPosition(), emojiLine + 2);

    t->setCursorPosition(int(kText.indexOf(QStringLiteral("end"))) + 2);
    EXPECT_EQ(f.Editor.CaretXY(), (TBufferCoord{3, 3}));

    EXPECT_EQ(t->selectionCount(), 0);
    t->setSelection(0, 2, 5);
    EXPECT_EQ(f.Editor.SelText(), QStringLiteral("öße"));
    int s = -1, e = -1;
    ASSERT_EQ(t->selectionCount(), 1);
    t->selection(0, &s, &e);
    EXPECT_EQ(s, 2);
    EXPECT_EQ(e, 5);
    t->removeSelection(0);
    EXPECT_EQ(t->selectionCount(), 0);
}

TEST(EditorAccessible, TextUnitsAroundAnOffset)
{
    TEditorFixture f;
    QAccessibleTextInterface *t = f.Text();
    const int second = int(kText.indexOf(QChar(0xD83D)));
    struct Case {
        const char *name;
        int offset;
        QAccessible::TextBoundaryType kind;
        int step;
        QString text;
    };
    const Case cases[] = {
        {"line at", 3, QAccessible::LineBoundary, 0, QStringLiteral("Größe 5 €\r\n")},
        {"line after", 3, QAccessible::LineBoundary, 1, QString(QChar(0xD83D)) + QChar(0xDE00) + " ok\r\n"},
        {"line before the first", 3, QAccessible::LineBoundary, -1, QString()},
        {"last line", second + 5, QAccessible::LineBoundary, 1, QStringLiteral("end line")},
        {"word at", 2, QAccessible::WordBoundary, 0, QStringLiteral("Größe")},
        {"word after a line break", second + 4, QAccessible::WordBoundary, 0, QStringLiteral("ok")},
        {"character outside the BMP", second, QAccessible::CharBoundary, 0, QString(QChar(0xD83D)) + QChar(0xDE00)},
        {"character before it", second, QAccessible::CharBoundary, -1, QStringLiteral("\r\n")},
        {"whole text", 4, QAccessible::NoBoundary, 0, kText},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        int s = -1, e = -1;
        const QString got = c.step < 0   ? t->textBeforeOffset(c.offset, c.kind, &s, &e)
                            : c.step > 0 ? t->textAfterOffset(c.offset, c.kind, &s, &e)
                                         : t->textAtOffset(c.offset, c.kind, &s, &e);
        EXPECT_EQ(got, c.text);
        if (!c.text.isEmpty()) {
            EXPECT_EQ(kText.mid(s, e - s), c.text);
        }
    }
}

TEST(EditorAccessible, EditingThroughTheInterface)
{
    TEditorFixture f;
    QAccessibleEditableTextInterface *ed = f.Iface()->editableTextInterface();
    ed->replaceText(0, 5, QStringLiteral("Maß"));
    ed->insertText(0, QStringLiteral("€ "));
    ed->deleteText(int(QStringLiteral("€ Maß").size()), int(QStringLiteral("€ Maß 5").size()));
    EXPECT_EQ(f.Editor.Lines(0), QStringLiteral("€ Maß €"));
    f.Editor.SetReadOnly(true);
    ed->insertText(0, QStringLiteral("x"));
    EXPECT_EQ(f.Editor.Lines(0), QStringLiteral("€ Maß €"));
}

// Records the text events accessibility sends.
struct TEventLog {
    struct TEntry {
        QAccessible::Event Type;
        int Offset;
        QString Text;
    };
    static inline QList<TEntry> Entries;
    static void Handler(QAccessibleEvent *ev)
    {
        switch (ev->type()) {
        case QAccessible::TextInserted: {
            auto *e = static_cast<QAccessibleTextInsertEvent *>(ev);
            Entries.append({ev->type(), e->changePosition(), e->textInserted()});
            break;
        }
        case QAccessible::TextRemoved: {
            auto *e = static_cast<QAccessibleTextRemoveEvent *>(ev);
            Entries.append({ev->type(), e->changePosition(), e->textRemoved()});
            break;
        }
        case QAccessible::TextCaretMoved:
            Entries.append({ev->type(), static_cast<QAccessibleTextCursorEvent *>(ev)->cursorPosition(), {}});
            break;
        default:
            break;
        }
    }
    TEventLog() { Entries.clear(); }
    ~TEventLog() { TEditorAccessEvents::SetListener(nullptr); }
    bool Has(QAccessible::Event type, int offset, const QString &text = QString()) const
    {
        for (const TEntry &e : Entries)
            if (e.Type == type && e.Offset == offset && (text.isNull() || e.Text == text))
                return true;
        return false;
    }
};

TEST(EditorAccessible, KeysSendTextAndCaretEventsOnlyWhileSomeoneListens)
{
    TEditorFixture f;
    const int end = int(kText.size());
    f.Editor.SetCaretXY(TBufferCoord{9, 3});
    QApplication::processEvents();
    f.Sci()->setFocus();

    // Nobody listening: a key and a caret move compute no offsets at all
    // (the per-line index they need is never even made).
    TEventLog log;
    QTest::keyClick(f.Sci(), Qt::Key_X);
    f.Editor.SetCaretXY(TBufferCoord{1, 1});
    f.Editor.SetCaretXY(TBufferCoord{10, 3});
    QApplication::processEvents();
    EXPECT_EQ(f.Sci()->SendScintilla(SB::SCI_GETLINECHARACTERINDEX), SB::SC_LINECHARACTERINDEX_NONE);

    // As a screen reader starts listening (the offscreen platform has no
    // bridge to switch on).
    TEditorAccessEvents::SetListener(&TEventLog::Handler);
    QTest::keyClick(f.Sci(), Qt::Key_Y);
    QApplication::processEvents();
    EXPECT_TRUE(log.Has(QAccessible::TextInserted, end + 1, QStringLiteral("y")));

    TEventLog::Entries.clear();
    const int emoji = int(kText.indexOf(QChar(0xD83D)));
    f.Editor.SetCaretXY(TBufferCoord{4, 2});
    QApplication::processEvents();
    EXPECT_TRUE(log.Has(QAccessible::TextCaretMoved, emoji + 3));
    // The emoji goes with one Backspace: two units removed.
    f.Editor.SetCaretXY(TBufferCoord{3, 2});
    QTest::keyClick(f.Sci(), Qt::Key_Backspace);
    QApplication::processEvents();
    EXPECT_TRUE(log.Has(QAccessible::TextRemoved, emoji, QString(QChar(0xD83D)) + QChar(0xDE00)));
}

} // namespace

namespace {

// Characters in the first pos bytes of UTF-8 text, a character cut at pos
// not counted (as Scintilla counts).
long plainCount(const QByteArray &utf8, long pos)
{
    const auto continuation = [&](long i) { return (uchar(utf8.at(qsizetype(i))) & 0xC0) == 0x80; };
    long n = 0;
    for (long i = 0; i < pos; ++i)
        if (!continuation(i))
            ++n;
    if (pos < utf8.size() && continuation(pos))
        --n;
    return n;
}

TEST(EditorAccessible, KeysFarIntoALargeDocumentCountCharactersByLine)
{
    TEditorControl e;
    e.resize(500, 300);
    e.show();
    QString text;
    for (int i = 0; i < 4000; ++i)
        text += QStringLiteral("Zeile %1: Größe 5 € \U0001F600 and some words\r\n").arg(i);
    e.SetText(text);
    QApplication::processEvents();
    QsciScintilla *sci = e.Sci();
    ASSERT_EQ(sci->SendScintilla(SB::SCI_GETLINECHARACTERINDEX), SB::SC_LINECHARACTERINDEX_NONE);

    // A key typed far down: what the library does with it (it counts the
    // characters up to the key for accessibility) now goes by line.
    e.SetCaretXY(TBufferCoord{13, 3500});
    sci->setFocus();
    QTest::keyClick(sci, Qt::Key_A);
    EXPECT_TRUE(sci->SendScintilla(SB::SCI_GETLINECHARACTERINDEX) & SB::SC_LINECHARACTERINDEX_UTF32);
    EXPECT_EQ(e.Lines(3499).mid(11, 3), QStringLiteral(" aG"));

    // The counts are the plain counts, inside characters and at the ends too.
    const QByteArray utf8 = e.Text().toUtf8();
    const long length = long(sci->SendScintilla(SB::SCI_GETLENGTH));
    ASSERT_EQ(length, utf8.size());
    for (long pos : {0L, 100L, 4095L, 4096L, 5000L, 5001L, 5002L, 5003L, length / 2, length / 2 + 1, length - 1,
                     length, length + 50}) {
        SCOPED_TRACE(pos);
        EXPECT_EQ(sci->SendScintilla(SB::SCI_COUNTCHARACTERS, 0UL, pos), plainCount(utf8, std::min(pos, length)));
    }
}

} // namespace
