// What the mouse does in a document's editor: column mode (F4) holds for a
// drag as well as for the keys, and a click on a line number sets or
// removes a bookmark as a click on the bookmark margin does.
#include "document/ui/editorcontrol.h"
#include "document/ui/mdiform.h"

#include <QApplication>
#include <QMouseEvent>
#include <Qsci/qsciscintilla.h>
#include <gtest/gtest.h>

namespace {

using SB = QsciScintillaBase;

// Where a character sits in the editor's viewport (line and column from 1).
QPoint pointOf(TEditorControl *e, int line, int column)
{
    QsciScintilla *sci = e->Sci();
    const long pos = sci->positionFromLineIndex(line - 1, column - 1);
    const int x = int(sci->SendScintilla(SB::SCI_POINTXFROMPOSITION, 0UL, pos));
    const int y = int(sci->SendScintilla(SB::SCI_POINTYFROMPOSITION, 0UL, pos));
    return {x + 1, y + int(sci->SendScintilla(SB::SCI_TEXTHEIGHT, 0UL)) / 2};
}

void mouse(QWidget *target, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    QMouseEvent e(type, QPointF(at), QPointF(target->mapToGlobal(at)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(target, &e);
}

void drag(TEditorControl *e, QPoint from, QPoint to)
{
    QWidget *vp = e->Sci()->viewport();
    mouse(vp, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    // A hand moves in steps.
    mouse(vp, QEvent::MouseMove, from + QPoint(1, 0), Qt::NoButton, Qt::LeftButton);
    mouse(vp, QEvent::MouseMove, (from + to) / 2, Qt::NoButton, Qt::LeftButton);
    mouse(vp, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    mouse(vp, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
}

TEST(EditorMouse, DragSelectsColumnsInColumnModeOnly)
{
    struct Case {
        TSelectionMode mode;
        bool rectangular;
        QString selected;
    };
    const Case cases[] = {{smNormal, false, "cdef\nabcdef\nabc"}, {smColumn, true, "c\nc\nc"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.mode));
        TEditorControl e;
        e.resize(500, 300);
        e.show();
        e.SetText("abcdef\nabcdef\nabcdef");
        QApplication::processEvents();
        e.SetSelectionMode(c.mode);
        drag(&e, pointOf(&e, 1, 3), pointOf(&e, 3, 4));
        EXPECT_EQ(e.Sci()->SendScintilla(SB::SCI_SELECTIONISRECTANGLE) != 0, c.rectangular);
        QString text;
        const int n = int(e.Sci()->SendScintilla(SB::SCI_GETSELECTIONS));
        for (int i = 0; i < n; ++i) {
            const long b = e.Sci()->SendScintilla(SB::SCI_GETSELECTIONNSTART, static_cast<unsigned long>(i));
            const long en = e.Sci()->SendScintilla(SB::SCI_GETSELECTIONNEND, static_cast<unsigned long>(i));
            text += (i ? "\n" : "") + e.Text().mid(int(b), int(en - b));
        }
        EXPECT_EQ(text.replace("\r\n", "\n"), c.selected) << n << " selections";
    }
}

TEST(EditorMouse, ClickOnALineNumberTogglesABookmark)
{
    TMDIForm w(nullptr, ftHtml);
    w.resize(600, 400);
    w.show();
    w.TextBuffer->SetText("one\ntwo\nthree\nfour");
    TGutterSettings gutter;
    gutter.Visible = true;
    gutter.ShowLineNumbers = true;
    w.TextBuffer->SetGutter(gutter);
    QApplication::processEvents();
    QsciScintilla *sci = w.TextBuffer->Sci();
    const int numbers = sci->marginWidth(0);
    ASSERT_GT(numbers, 4);
    const QPoint onLine3(numbers / 2, pointOf(w.TextBuffer, 3, 1).y());
    auto click = [&] {
        mouse(sci->viewport(), QEvent::MouseButtonPress, onLine3, Qt::LeftButton, Qt::LeftButton);
        mouse(sci->viewport(), QEvent::MouseButtonRelease, onLine3, Qt::LeftButton, Qt::NoButton);
    };
    click();
    EXPECT_EQ(w.TextBuffer->BookmarkAtLine(3), 0);
    // The jump of a bookmark set there goes to the line's start.
    w.TextBuffer->SetCaretXY({3, 1});
    w.JumpToBookmark(0);
    EXPECT_EQ(w.TextBuffer->CaretXY(), (TBufferCoord{1, 3}));
    click();
    EXPECT_LT(w.TextBuffer->BookmarkAtLine(3), 0);
    EXPECT_FALSE(w.TextBuffer->IsBookmarkSet(0));
}

} // namespace
