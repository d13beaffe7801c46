// Bookmarks of a document window: numbering and recycling, the menus, the
// gutter; select word, matching bracket and column mode.
#include "document/ui/editorcontrol.h"
#include "document/ui/mdiform.h"

#include <QAction>
#include <QMenu>
#include <gtest/gtest.h>

namespace {

class Bookmarks : public ::testing::Test {
protected:
    void SetUp() override
    {
        QStringList lines;
        for (int i = 1; i <= 30; ++i)
            lines << QStringLiteral("    line %1 (text)").arg(i);
        w.TextBuffer->SetText(lines.join(QStringLiteral("\r\n")));
    }
    TBufferCoord mark(int n) const
    {
        TBufferCoord p{-1, -1};
        w.TextBuffer->GetBookmark(n, &p);
        return p;
    }
    QAction *item(const char *name) const { return w.findChild<QAction *>(QString::fromLatin1(name)); }
    void setAllTen()
    {
        for (int n = 0; n < 10; ++n) {
            w.TextBuffer->SetCaretXY({2, n + 1});
            w.ActionSetBookmark->trigger();
        }
    }

    TMDIForm w{nullptr, ftHtml};
};

TEST_F(Bookmarks, SetBookmarkTakesTheLowestFreeNumberAtCaretColumnAndLine)
{
    w.TextBuffer->SetCaretXY({7, 4});
    w.ActionSetBookmark->trigger();
    EXPECT_EQ(mark(0), (TBufferCoord{7, 4}));
    w.TextBuffer->SetCaretXY({3, 9});
    w.ActionSetBookmark->trigger();
    EXPECT_EQ(mark(1), (TBufferCoord{3, 9}));
    EXPECT_EQ(w.MarkCount(), 0);
}

TEST_F(Bookmarks, AllTenSetRecyclesInTurnWhateverTheirAge)
{
    setAllTen();
    // Eleven more: 0, 1, ... 9, then 0 again.
    for (int k = 0; k <= 10; ++k) {
        const int expected = k % 10;
        w.TextBuffer->SetCaretXY({5, 20 + k % 10});
        w.ActionSetBookmark->trigger();
        EXPECT_EQ(mark(expected), (TBufferCoord{5, 20 + k % 10})) << "round " << k;
        EXPECT_EQ(w.MarkCount(), (expected + 1) % 10);
        for (int n = 0; n < 10; ++n)
            EXPECT_TRUE(w.TextBuffer->IsBookmarkSet(n));
    }
}

TEST_F(Bookmarks, AFreedNumberIsReusedAndMarkCountStays)
{
    setAllTen();
    w.TextBuffer->SetCaretXY({1, 25});
    w.ActionSetBookmark->trigger(); // recycles 0, MarkCount -> 1
    ASSERT_EQ(w.MarkCount(), 1);
    w.TextBuffer->ClearBookmark(3);
    w.TextBuffer->SetCaretXY({4, 26});
    w.ActionSetBookmark->trigger();
    EXPECT_EQ(mark(3), (TBufferCoord{4, 26}));
    EXPECT_EQ(w.MarkCount(), 1);
    EXPECT_EQ(mark(1), (TBufferCoord{2, 2})); // untouched
}

TEST_F(Bookmarks, GutterClickRemovesOrAddsAtLineStart)
{
    w.TextBuffer->SetCaretXY({6, 12});
    w.ActionSetBookmark->trigger(); // bookmark 0 on line 12
    // Left click on the marked line removes the mark.
    emit w.TextBuffer->GutterClick(Qt::LeftButton, 12, 0);
    EXPECT_FALSE(w.TextBuffer->IsBookmarkSet(0));
    // Left click on a line without one sets the first free number there,
    // and jumping to it lands at the line's first column.
    emit w.TextBuffer->GutterClick(Qt::LeftButton, 15, -1);
    ASSERT_TRUE(w.TextBuffer->IsBookmarkSet(0));
    EXPECT_EQ(mark(0).Line, 15);
    w.TextBuffer->SetCaretXY({3, 1});
    item("itmGoto0")->trigger();
    EXPECT_EQ(w.TextBuffer->CaretXY(), (TBufferCoord{1, 15}));
    // Other buttons do nothing.
    emit w.TextBuffer->GutterClick(Qt::RightButton, 15, 0);
    emit w.TextBuffer->GutterClick(Qt::RightButton, 16, -1);
    EXPECT_TRUE(w.TextBuffer->IsBookmarkSet(0));
    EXPECT_FALSE(w.TextBuffer->IsBookmarkSet(1));
}

TEST_F(Bookmarks, GutterClickWithAllTenSetRecycles)
{
    setAllTen();
    emit w.TextBuffer->GutterClick(Qt::LeftButton, 28, -1);
    EXPECT_EQ(mark(0).Line, 28);
    EXPECT_EQ(w.MarkCount(), 1);
}

TEST_F(Bookmarks, MenuItemsGotoAndSet)
{
    // "&Goto" on an unset number does nothing.
    w.TextBuffer->SetSelection({2, 3}, {6, 3});
    item("itmGoto5")->trigger();
    item("pmiGoto5")->trigger();
    EXPECT_EQ(w.TextBuffer->CaretXY(), (TBufferCoord{6, 3}));
    EXPECT_TRUE(w.TextBuffer->SelAvail());

    // "&Set" places its number at column 0 of the caret's line and moves an
    // existing mark of that number.
    w.TextBuffer->SetCaretXY({9, 7});
    item("itmSet2")->trigger();
    EXPECT_EQ(mark(2).Line, 7);
    w.TextBuffer->SetCaretXY({4, 18});
    item("itmSet2")->trigger();
    EXPECT_EQ(mark(2).Line, 18);
    EXPECT_EQ(w.TextBuffer->BookmarkAtLine(7), -1);

    // Both goto menus jump, the selection dropped.
    w.TextBuffer->SetSelection({1, 1}, {5, 2});
    item("pmiGoto2")->trigger();
    EXPECT_EQ(w.TextBuffer->CaretXY(), (TBufferCoord{1, 18}));
    EXPECT_FALSE(w.TextBuffer->SelAvail());
}

TEST_F(Bookmarks, ItemNumberIsTheCaptionsLastDigit)
{
    // Translated captions keep working when they end in the digit; any
    // other ending means bookmark 0.
    QAction *set4 = item("itmSet4");
    set4->setText(QStringLiteral("Lesezeichen &7"));
    w.TextBuffer->SetCaretXY({1, 10});
    set4->trigger();
    EXPECT_TRUE(w.TextBuffer->IsBookmarkSet(7));
    EXPECT_FALSE(w.TextBuffer->IsBookmarkSet(4));
    set4->setText(QStringLiteral("Marque"));
    w.TextBuffer->SetCaretXY({1, 11});
    set4->trigger();
    EXPECT_EQ(mark(0).Line, 11);
}

TEST_F(Bookmarks, DeleteAllClearsEveryNumber)
{
    setAllTen();
    w.ActionClearBookmarks->trigger();
    for (int n = 0; n < 10; ++n)
        EXPECT_FALSE(w.TextBuffer->IsBookmarkSet(n));
    // The next one starts again at 0.
    w.ActionSetBookmark->trigger();
    EXPECT_TRUE(w.TextBuffer->IsBookmarkSet(0));
}

TEST_F(Bookmarks, BookmarksMenuLayout)
{
    const QList<QAction *> top = w.MenuBookmarks->actions();
    ASSERT_EQ(top.size(), 4);
    EXPECT_EQ(top[0]->text(), QStringLiteral("&Goto"));
    EXPECT_TRUE(top[1]->isSeparator());
    EXPECT_EQ(top[2]->text(), QStringLiteral("&Set"));
    EXPECT_EQ(top[3], w.ActionClearBookmarks);
    for (QAction *sub : {top[0], top[2]}) {
        const QList<QAction *> items = sub->menu()->actions();
        ASSERT_EQ(items.size(), 10);
        for (int n = 0; n < 10; ++n)
            EXPECT_EQ(items[n]->text(), QStringLiteral("Bookmark &%1").arg(n));
    }
}

TEST(DocumentCaret, SelectWordMatchingBracketAndColumnMode)
{
    TMDIForm w(nullptr, ftHtml);
    w.TextBuffer->SetText(QStringLiteral("call(first, second)\r\nnext"));
    w.TextBuffer->SetCaretXY({15, 1}); // inside "second"
    w.ActionSelectWord->trigger();
    EXPECT_EQ(w.TextBuffer->SelText(), QStringLiteral("second"));

    w.TextBuffer->SetCaretXY({5, 1}); // on "("
    w.ActionMatch->trigger();
    EXPECT_EQ(w.TextBuffer->CaretXY(), (TBufferCoord{19, 1}));

    // Column mode stays on when chosen again; only the editor's normal-mode
    // command switches back.
    w.ActionColumn->trigger();
    EXPECT_EQ(w.TextBuffer->SelectionMode(), smColumn);
    w.ActionColumn->trigger();
    EXPECT_EQ(w.TextBuffer->SelectionMode(), smColumn);
    w.TextBuffer->ExecuteCommand(ecNormalSelect);
    EXPECT_EQ(w.TextBuffer->SelectionMode(), smNormal);
}

} // namespace
