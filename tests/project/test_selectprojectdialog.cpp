// The project selection at start-up and the tidy-up options of the
// project list.
#include "common/testutil.h"
#include "project/ui/projectorder.h"
#include "project/ui/selectprojectdialog.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QTreeWidget>

namespace {

// The title and button captions aside, the tests share this one dialog and list, whose list
// indexes are beta 0, Alpha 1 and gamma 2.
class SelectProjectTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        // The hook is set on the class and the lambdas capture locals of a test by reference, so
        // it must not outlast the test.
        TSelectProjectDialog::SetHook({});
        dlg.SetAlphabetical(true); // the mode outlives the dialog
    }
    TSelectProjectDialog dlg;
    const QStringList names{QStringLiteral("beta"), QStringLiteral("Alpha"), QStringLiteral("gamma")};
};

TEST_F(SelectProjectTest, SortedByNameThenInListOrderOpenGivesTheListIndex)
{
    // The alphabetical pass comes first and leaves the mode alone; the second pass switches it and
    // has to switch it back itself.
    for (const bool alphabetical : {true, false}) {
        int index = 0;
        TSelectProjectDialog::SetHook([&](TSelectProjectDialog &d) {
            EXPECT_EQ(d.windowTitle(), QStringLiteral("Markloom"));
            EXPECT_EQ(d.SelectedIndex(), 0) << "AIndex is selected first";
            // The values are list indexes in display order: Alpha (1), beta (0), gamma (2). The
            // selected index 0 is therefore in the second row.
            EXPECT_EQ(d.ShownOrder(), (QList<int>{1, 0, 2}));
            if (!alphabetical) {
                d.btnUnsorted->click();
                EXPECT_EQ(d.ShownOrder(), (QList<int>{0, 1, 2}));
                EXPECT_EQ(d.SelectedIndex(), 0) << "selection survives the re-sort";
            }
            // This takes a list index, not a row: 1 means Alpha in both orders, though row 1 holds
            // beta when sorted by name.
            d.SelectIndex(1);
            d.btnOpen->click();
            return d.result();
        });
        EXPECT_EQ(dlg.Execute(QStringLiteral("Markloom"), names, index), TSelectProjectDialog::mrOpen);
        EXPECT_EQ(index, 1);
        if (!alphabetical) {
            // The mode lasts for the run: the next opening is still unsorted.
            TSelectProjectDialog::SetHook([](TSelectProjectDialog &d) {
                EXPECT_EQ(d.ShownOrder(), (QList<int>{0, 1, 2}));
                EXPECT_TRUE(d.btnUnsorted->isChecked());
                return int(TSelectProjectDialog::mrCancel);
            });
            EXPECT_EQ(dlg.Execute(QStringLiteral("Markloom"), names, index), TSelectProjectDialog::mrCancel);
            // Clicked with no dialog run in progress, the button must still change the mode that
            // the static getter reports.
            dlg.btnAlpha->click();
            EXPECT_TRUE(TSelectProjectDialog::Alphabetical());
        }
    }
}

TEST_F(SelectProjectTest, ButtonsGiveTheirResultsAndKeepTheIndex)
{
    struct Case {
        // A pointer to member lets the table name a button before the hook receives the dialog it
        // is pressed on.
        QPushButton *TSelectProjectDialog::*button;
        int result;
    };
    for (const Case &c : {Case{&TSelectProjectDialog::btnNew, TSelectProjectDialog::mrNew},
                          Case{&TSelectProjectDialog::btnOther, TSelectProjectDialog::mrOther},
                          Case{&TSelectProjectDialog::btnCancel, TSelectProjectDialog::mrCancel}}) {
        int index = 2;
        TSelectProjectDialog::SetHook([&](TSelectProjectDialog &d) {
            // Selecting an entry other than the starting index 2 would expose a button that wrote
            // the selection back.
            d.SelectIndex(0);
            (d.*c.button)->click();
            return d.result();
        });
        EXPECT_EQ(dlg.Execute(QStringLiteral("t"), names, index), c.result);
        EXPECT_EQ(index, 2);
    }
}

TEST_F(SelectProjectTest, RealWindowDoubleClickOpens)
{
    int index = 0;
    testutil::AnswerModal(dlg, [this] {
        EXPECT_TRUE(dlg.isVisible());
        EXPECT_FALSE(dlg.windowFlags() & Qt::WindowCloseButtonHint);
        EXPECT_TRUE(dlg.btnOpen->isDefault());
        // gamma is in row 2 in both orders, so this lookup does not depend on the sort mode.
        QTreeWidgetItem *gamma = dlg.lvProjects->topLevelItem(2);
        ASSERT_EQ(gamma->text(0), QStringLiteral("gamma"));
        // The lambda never selects gamma itself, so the index 2 expected below has to come from
        // the item passed with the signal.
        emit dlg.lvProjects->itemDoubleClicked(gamma, 0);
    });
    EXPECT_EQ(dlg.Execute(QStringLiteral("t"), names, index), TSelectProjectDialog::mrOpen);
    EXPECT_EQ(index, 2) << "a double click opens the entry clicked";
}

TEST(ProjectOrderOptions, EditHiddenAndActiveProjectProtected)
{
    const TEditHistListOptions o = ProjectOrderOptions(3);
    EXPECT_FALSE(o.ShowEdit);
    EXPECT_TRUE(o.ShowRemove);
    EXPECT_EQ(o.ProtectedIndex, 3);
    EXPECT_EQ(o.ProtectedMessage, ActiveProjectRemoveMessage());
    // The comparison above would also pass if both texts were empty.
    EXPECT_FALSE(o.ProtectedMessage.isEmpty());
}

} // namespace
