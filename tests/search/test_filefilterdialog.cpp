// The filter-list dialog: parsing the chooser string into rows, the list
// commands and the string OK returns.
#include "search/ui/filefilterdialog.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>

namespace {

// Execute runs without a user here: the hook gets the dialog, and its result stands for OK (true)
// or Cancel (false). The hook is static and the lambdas hold references to locals of a test, so
// the destructor takes it out even when an assertion returns early.
struct HookGuard {
    explicit HookGuard(TFileFilterDialog::THook h) { TFileFilterDialog::SetHook(std::move(h)); }
    ~HookGuard() { TFileFilterDialog::SetHook({}); }
};

// A chooser string, the number of rows it must parse into, and the string OK gives back when
// nothing was edited.
struct ParseCase {
    const char *in;
    int rows;
    const char *out;
};

class FilterDialogParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(FilterDialogParse, OkWithoutChanges)
{
    const ParseCase &c = GetParam();
    TFileFilterDialog dlg;
    // No case expects -1, so it shows when the hook did not run.
    int rows = -1;
    HookGuard g([&](TFileFilterDialog &d) {
        rows = d.LineCount();
        return true;
    });
    QString filter = QString::fromUtf8(c.in);
    EXPECT_TRUE(dlg.Execute(QString(), filter));
    EXPECT_EQ(rows, c.rows);
    EXPECT_EQ(filter, QString::fromUtf8(c.out));
}

// A name without parentheses gets its mask appended, one that has them stays as it is. "Other|"
// has an empty mask, which becomes *.*, while "Other" without the bar is taken as a mask with an
// empty name.
INSTANTIATE_TEST_SUITE_P(
    Strings, FilterDialogParse,
    ::testing::Values(ParseCase{"Text files|*.txt|All|*.*", 2, "Text files (*.txt)|*.txt|All (*.*)|*.*"},
                      ParseCase{"HTML (web)|*.htm", 1, "HTML (web)|*.htm"},
                      ParseCase{"Docs|*.doc|Other|", 2, "Docs (*.doc)|*.doc|Other (*.*)|*.*"},
                      ParseCase{"Docs|*.doc|Other", 2, "Docs (*.doc)|*.doc| (Other)|Other"},
                      ParseCase{"", 0, ""}));

TEST(FilterDialog, CancelKeepsTheStringAndTitleDefaults)
{
    TFileFilterDialog dlg;
    QString title;
    // The row added here must not reach the caller's string, because the hook answers Cancel. The
    // empty title passed to Execute gives the default one.
    HookGuard g([&](TFileFilterDialog &d) {
        title = d.windowTitle();
        d.FilterNameEdit->setText(QStringLiteral("X"));
        d.AddRow();
        return false;
    });
    QString filter = QStringLiteral("A|*.a");
    EXPECT_FALSE(dlg.Execute(QString(), filter));
    EXPECT_EQ(filter, QStringLiteral("A|*.a"));
    EXPECT_EQ(title, QStringLiteral("File filter dialog"));
}

TEST(FilterDialog, ListCommands)
{
    TFileFilterDialog dlg;
    HookGuard g([&](TFileFilterDialog &d) {
        // Rows count from 1, and the first is selected on opening.
        EXPECT_EQ(d.CurrentRow(), 1);
        EXPECT_EQ(d.FilterNameEdit->text(), QStringLiteral("A"));
        d.MoveDown(); // A below B
        EXPECT_EQ(d.CurrentRow(), 2);
        EXPECT_EQ(d.Description(1), QStringLiteral("B"));
        d.MoveUp();
        EXPECT_EQ(d.Description(1), QStringLiteral("A"));
        d.SelectRow(3);
        d.RemoveRow(); // C goes, selection moves up to B
        EXPECT_EQ(d.LineCount(), 2);
        EXPECT_EQ(d.CurrentRow(), 2);
        // Typing alone changes no row: B is still whole in the final string.
        d.FilterNameEdit->setText(QStringLiteral("N"));
        d.FilterEdit->setText(QStringLiteral("*.n"));
        d.SelectRow(1);
        d.FilterNameEdit->setText(QStringLiteral("N"));
        d.FilterEdit->setText(QStringLiteral("*.n"));
        // The new row goes in before the selected one, so A moves from 1 to 2.
        d.AddRow(); // before A
        EXPECT_EQ(d.LineCount(), 3);
        EXPECT_EQ(d.Description(1), QStringLiteral("N"));
        EXPECT_EQ(d.Description(2), QStringLiteral("A"));
        // Enter in the filter box on the last entry appends
        d.SelectRow(3);
        d.FilterNameEdit->setText(QStringLiteral("Z"));
        d.FilterEdit->setText(QStringLiteral("*.z"));
        QTest::keyClick(d.FilterEdit, Qt::Key_Return);
        EXPECT_EQ(d.LineCount(), 4);
        EXPECT_EQ(d.CurrentRow(), 4);
        // ... and before the last entry replaces
        d.SelectRow(1);
        // Only the name is typed; selecting row 1 had put its mask *.n back into the filter box,
        // hence "R (*.n)" at the end.
        d.FilterNameEdit->setText(QStringLiteral("R"));
        QTest::keyClick(d.FilterEdit, Qt::Key_Return);
        EXPECT_EQ(d.LineCount(), 4);
        EXPECT_EQ(d.Description(1), QStringLiteral("R"));
        return true;
    });
    QString filter = QStringLiteral("A|*.a|B|*.b|C|*.c");
    ASSERT_TRUE(dlg.Execute(QStringLiteral("File filter for links"), filter));
    EXPECT_EQ(filter, QStringLiteral("R (*.n)|*.n|A (*.a)|*.a|B (*.b)|*.b|Z (*.z)|*.z"));
}

TEST(FilterDialog, FullListAndReopening)
{
    QString many;
    for (int i = 0; i < 16; ++i)
        many += QStringLiteral("D%1|*.%1|").arg(i);
    // Drops the last bar so that the string ends with a mask.
    many.chop(1);
    TFileFilterDialog dlg;
    HookGuard g([&](TFileFilterDialog &d) {
        EXPECT_EQ(d.LineCount(), TFileFilterDialog::MaxRows);
        // Adding to a full list does nothing.
        d.AddRow();
        EXPECT_EQ(d.LineCount(), TFileFilterDialog::MaxRows);
        d.SelectRow(14);
        d.FilterNameEdit->setText(QStringLiteral("Last"));
        // Enter on the last row would append, but the list is full, so it overwrites D13 in row
        // 14.
        QTest::keyClick(d.FilterEdit, Qt::Key_Return);
        EXPECT_EQ(d.LineCount(), TFileFilterDialog::MaxRows);
        EXPECT_EQ(d.Description(14), QStringLiteral("Last"));
        return true;
    });
    ASSERT_TRUE(dlg.Execute(QString(), many));
    // D14 and D15 did not fit when the string was parsed, so they are missing from what OK
    // returns.
    EXPECT_FALSE(many.contains(QStringLiteral("D14")));
    // Takes the place of the first hook. The dialog is used again, and nothing of the 14 earlier
    // rows may show: asking for row 3 of two gives an empty string.
    HookGuard g2([&](TFileFilterDialog &d) {
        EXPECT_EQ(d.LineCount(), 2);
        EXPECT_EQ(d.Description(3), QString());
        return false;
    });
    QString two = QStringLiteral("A|*.a|B|*.b");
    dlg.Execute(QString(), two);
}

} // namespace
