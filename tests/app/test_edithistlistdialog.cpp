// The shared list-editing dialog: moving blocks of entries, removing,
// editing, and the entry that must not be removed.
#include "app/ui/edithistlistdialog.h"
#include "common/testutil.h"

#include <gtest/gtest.h>

#include <QDialogButtonBox>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

namespace {

// Holds the arguments that Execute takes and writes back. GoogleTest builds a new fixture for each
// test, so each starts with five entries, an empty order and place 1 (entry "b").
class EditHistListTest : public ::testing::Test {
protected:
    // The hook belongs to the class, not to one dialog object, so it would outlive the test.
    // Without this reset, the tests that open the real window would run an old hook instead.
    void TearDown() override { TEditHistListDialog::SetHook({}); }

    bool run(TEditHistListDialog::THook hook, const TEditHistListOptions &options = {})
    {
        // The hook must be in place before Execute, which runs it in place of the modal window.
        // Its return value stands for the user's answer: true accepts the changes, false cancels.
        TEditHistListDialog::SetHook(std::move(hook));
        return dlg.Execute(QStringLiteral("Order of Projects"), QStringLiteral("Projects"), items, order, index,
                           options);
    }

    TEditHistListDialog dlg;
    QStringList items{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d"),
                      QStringLiteral("e")};
    QList<int> order;
    // Goes in as the row to select first. After acceptance it holds the new place of that same
    // entry, or -1 if the entry was removed.
    int index = 1;
};

TEST_F(EditHistListTest, MovesSelectedBlocksOnePlace)
{
    ASSERT_TRUE(run([](TEditHistListDialog &d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Order of Projects"));
        EXPECT_EQ(d.lbEntries->currentRow(), 1);
        // Fails only if Up is enabled while nothing is selected; either condition alone is fine.
        EXPECT_FALSE(d.btnUp->isEnabled() && d.lbEntries->selectedItems().isEmpty());
        d.SelectRows({1, 3});
        // Rows 1 and 3 each change places with the entry above: a b c d e becomes b a d c e, and
        // the selection is now rows 0 and 2.
        EXPECT_TRUE(d.MoveSelected(-1));
        EXPECT_EQ(d.Items(), (QStringList{"b", "a", "d", "c", "e"}));
        EXPECT_FALSE(d.btnUp->isEnabled()) << "the block is at the top";
        // The move is refused as a whole once one selected entry is in row 0, although "d" in row
        // 2 still has room above it.
        EXPECT_FALSE(d.MoveSelected(-1));
        // The first step down gives a b c d e again, the second gives a c b e d.
        EXPECT_TRUE(d.MoveSelected(1));
        EXPECT_TRUE(d.MoveSelected(1));
        EXPECT_EQ(d.Items(), (QStringList{"a", "c", "b", "e", "d"}));
        EXPECT_FALSE(d.MoveSelected(1)) << "the block is at the bottom";
        EXPECT_FALSE(d.btnDown->isEnabled());
        EXPECT_EQ(d.lbEntries->selectedItems().size(), 2) << "the moved entries stay selected";
        return true;
    }));
    EXPECT_EQ(items, (QStringList{"a", "c", "b", "e", "d"}));
    // Each element is the original index of the entry now at that place: "c" was 2 and stands at
    // 1, so order[1] is 2.
    EXPECT_EQ(order, (QList<int>{0, 2, 1, 4, 3}));
    EXPECT_EQ(index, 2) << "the entry selected at first moved to place 2";
}

TEST_F(EditHistListTest, ProtectedEntryIsNotRemoved)
{
    testutil::MessageRecorder messages;
    TEditHistListOptions options;
    // Counts in the list as passed in, so 1 protects "b".
    options.ProtectedIndex = 1;
    options.ProtectedMessage = QStringLiteral("in use");
    ASSERT_TRUE(run(
        [](TEditHistListDialog &d) {
            d.SelectRows({0, 1});
            EXPECT_FALSE(d.RemoveSelected()) << "nothing of the selection goes";
            EXPECT_EQ(d.Items().size(), 5);
            d.SelectRows({0, 4});
            EXPECT_TRUE(d.RemoveSelected());
            return true;
        },
        options));
    // One message for two removals: only the selection that contained "b" was refused.
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("in use")});
    EXPECT_EQ(items, (QStringList{"b", "c", "d"}));
    EXPECT_EQ(order, (QList<int>{1, 2, 3}));
    // "b" was at 1 and moves to 0 because "a" before it was removed.
    EXPECT_EQ(index, 0);
}

TEST_F(EditHistListTest, RemovingTheSelectedEntryGivesNoIndex)
{
    ASSERT_TRUE(run([](TEditHistListDialog &d) {
        d.SelectRows({1});
        return d.RemoveSelected();
    }));
    EXPECT_EQ(order, (QList<int>{0, 2, 3, 4}));
    EXPECT_EQ(index, -1);
}

TEST_F(EditHistListTest, EditAndItsButton)
{
    // Replaces the question to the user, so no input window opens. The text is passed in and out
    // by reference, and true confirms the edit.
    dlg.AskEntryText = [](QString &text) {
        text = text.toUpper() + QStringLiteral("!");
        return true;
    };
    ASSERT_TRUE(run([](TEditHistListDialog &d) {
        EXPECT_FALSE(d.btnEdit->isHidden());
        d.SelectRows({2});
        return d.EditSelected();
    }));
    EXPECT_EQ(items.at(2), QStringLiteral("C!"));

    TEditHistListOptions noEdit;
    noEdit.ShowEdit = false;
    run(
        [](TEditHistListDialog &d) {
            EXPECT_TRUE(d.btnEdit->isHidden());
            EXPECT_FALSE(d.btnRemove->isHidden());
            return false;
        },
        noEdit);
}

TEST_F(EditHistListTest, CancelChangesNothing)
{
    const QStringList before = items;
    // The hook edits the dialog's own working list; since it returns false, none of this reaches
    // items, order or index.
    EXPECT_FALSE(run([](TEditHistListDialog &d) {
        d.SelectRows({0});
        d.RemoveSelected();
        d.SelectRows({2});
        d.MoveSelected(1);
        return false;
    }));
    EXPECT_EQ(items, before);
    EXPECT_TRUE(order.isEmpty());
    EXPECT_EQ(index, 1);
}

TEST_F(EditHistListTest, RealWindowButtons)
{
    // Set up before Execute, because Execute does not return until the window is closed. The steps
    // run while it is open, with no hook set.
    testutil::AnswerModal(dlg, [this] {
        dlg.SelectRows({4});
        // Up takes "e" from row 4 to row 3 and keeps it selected, so Remove needs no new
        // selection.
        dlg.btnUp->click();
        dlg.btnRemove->click(); // removes "e" from its new place
        dlg.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
    });
    ASSERT_TRUE(dlg.Execute(QString(), QStringLiteral("List"), items, order, index));
    EXPECT_EQ(items, (QStringList{"a", "b", "c", "d"}));
    EXPECT_EQ(index, 1);
}

TEST_F(EditHistListTest, KeysOfTheList)
{
    // Ctrl+Up and Ctrl+Down move like the buttons; Delete removes.
    testutil::AnswerModal(dlg, [this] {
        // Qt checks shortcuts against the active window and the focus widget, so both are set
        // before the first key is sent.
        dlg.activateWindow();
        dlg.lbEntries->setFocus();
        dlg.SelectRows({2});
        QTest::keyClick(dlg.lbEntries, Qt::Key_Up, Qt::ControlModifier);
        QTest::keyClick(dlg.lbEntries, Qt::Key_Up, Qt::ControlModifier);
        QTest::keyClick(dlg.lbEntries, Qt::Key_Up, Qt::ControlModifier); // already at the top
        // "c" went from row 2 to row 0, and this takes it to row 1: a c b d e. Row 4 is therefore
        // still "e" when Delete is sent.
        QTest::keyClick(dlg.lbEntries, Qt::Key_Down, Qt::ControlModifier);
        dlg.SelectRows({4});
        QTest::keyClick(dlg.lbEntries, Qt::Key_Delete);
        dlg.accept();
    });
    ASSERT_TRUE(dlg.Execute(QString(), QStringLiteral("List"), items, order, index));
    EXPECT_EQ(items, (QStringList{"a", "c", "b", "d"}));
}

} // namespace
