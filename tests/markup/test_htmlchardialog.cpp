// The picking dialog of the special-character table, driven as a user would.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include "app/core/cp1252.h"
#include "common/testutil.h"
#include "markup/ui/htmlchardialog.h"

namespace {

// Rows are read in display order, so comparing the result with a list checks the sort order as
// well as the texts.
QStringList column(const QTreeWidget *list, int col)
{
    QStringList out;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        out << list->topLevelItem(i)->text(col);
    return out;
}

// Runs f once the dialog is showing modally; a dialog f leaves open fails
// the test and is cancelled so that a failing step cannot hang it.
void whenShown(QDialog &dialog, std::function<void()> f)
{
    // Has to be called before Execute: that call returns only once the dialog is closed, so the
    // steps must already be waiting by then.
    testutil::AnswerModal(dialog, std::move(f));
}

// Gives each test a freshly filled table with three groups, the first of them the ISO group.
class HtmlCharDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The ISO and arrow entries stand in reverse order of their descriptions, so a list that
        // is not sorted shows up. The entry with an empty description must stay out of the list
        // and still answer lookups.
        table.LoadFromBytes(cp1252::encode(QString::fromUtf8(
            "##ISO\n"
            "u umlaut|&uuml;|252\n"
            "a umlaut|&auml;|228\n"
            "|&hidden;|160\n"
            "#Arrows\n"
            "right arrow|&rarr;|8594\n"
            "left arrow|&larr;|8592\n"
            "#Emoji\n"
            "rocket|&#128640;|128640\n")));
    }
    THtmlCharTable table;
};

} // namespace

TEST_F(HtmlCharDialogTest, GroupsAndSortedRowsWithoutUndescribed)
{
    THtmlCharDialog dialog(nullptr, &table);
    EXPECT_EQ(dialog.windowTitle(), "HTML special characters");
    ASSERT_EQ(dialog.cbGroups->count(), 3);
    EXPECT_EQ(dialog.cbGroups->currentText(), "ISO");
    EXPECT_EQ(column(dialog.lvChars, 0), (QStringList{"a umlaut", "u umlaut"}));
    EXPECT_EQ(column(dialog.lvChars, 1), (QStringList{"&auml;", "&uuml;"}));
    EXPECT_EQ(column(dialog.lvChars, 2), (QStringList{QString::fromUtf8("ä"), QString::fromUtf8("ü")}));
    // The constructor alone fills the list and selects a row; nothing has been shown yet.
    EXPECT_EQ(dialog.SelectedName(), "&auml;"); // the first row is selected

    dialog.cbGroups->setCurrentIndex(2);
    EXPECT_EQ(column(dialog.lvChars, 1), QStringList{"&#128640;"});
    // 128640 is U+1F680, above U+FFFF, so the text is one character but two UTF-16 units in a
    // QString.
    EXPECT_EQ(column(dialog.lvChars, 2), QStringList{QString::fromUtf8("\xF0\x9F\x9A\x80")});
    // The lookups answer through the dialog as well.
    EXPECT_EQ(dialog.GetHtmlName(160), "&hidden;");
    // The arrow belongs to the second group: the Unicode lookup searches all groups and finds it,
    // the ISO lookup answers 0.
    EXPECT_EQ(dialog.GetUnicodeChar("&rarr;"), 8594u);
    EXPECT_EQ(dialog.GetIsoChar("&rarr;"), 0u);
}

TEST_F(HtmlCharDialogTest, DoubleClickChoosesTheRow)
{
    THtmlCharDialog dialog(nullptr, &table);
    QSignalSpy chosen(&dialog, &THtmlCharDialog::htmlCodeChosen);
    whenShown(dialog, [&] {
        dialog.cbGroups->setCurrentIndex(1);
        // Sorted by description, "left arrow" is row 0 and "right arrow" row 1, the reverse of the
        // table's order. That is why &rarr; is expected below.
        QTreeWidgetItem *row = dialog.lvChars->topLevelItem(1);
        const QRect r = dialog.lvChars->visualItemRect(row);
        // visualItemRect answers in viewport coordinates, so the clicks must go to the viewport
        // and not to the tree widget itself.
        QTest::mouseClick(dialog.lvChars->viewport(), Qt::LeftButton, {}, r.center());
        QTest::mouseDClick(dialog.lvChars->viewport(), Qt::LeftButton, {}, r.center());
    });
    QString text;
    ASSERT_TRUE(dialog.Execute(QPoint(50, 60), text));
    EXPECT_EQ(text, "&rarr;");
    // The choice is reported twice over, through the text argument and through the signal. The
    // signal must come once, although a single click preceded the double click.
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen.at(0).at(0).toString(), "&rarr;");
}

TEST_F(HtmlCharDialogTest, EnterTakesTheSelectionAndCancelGivesNothing)
{
    THtmlCharDialog dialog(nullptr, &table);
    whenShown(dialog, [&] {
        // Row 0, &auml;, is selected at the start, so one step down reaches &uuml;.
        QTest::keyClick(dialog.lvChars, Qt::Key_Down);
        QTest::keyClick(&dialog, Qt::Key_Return);
    });
    QString text;
    ASSERT_TRUE(dialog.Execute(QPoint(), text));
    EXPECT_EQ(text, "&uuml;");

    // The same dialog object is run a second time, so an earlier acceptance must not carry over
    // into the new result.
    whenShown(dialog, [&] { dialog.btnCancel->click(); });
    // Filled beforehand, so that the check below can tell a text left alone from one that was
    // cleared.
    QString untouched = "keep";
    EXPECT_FALSE(dialog.Execute(QPoint(), untouched));
    EXPECT_EQ(untouched, "keep");
}

TEST(HtmlCharDialogEmpty, ReportsAMissingTable)
{
    THtmlCharTable empty;
    THtmlCharDialog dialog(nullptr, &empty);
    // Must be in place before Execute, which reports the empty table through a message box instead
    // of showing the list.
    testutil::MessageRecorder boxes;
    QString text;
    EXPECT_FALSE(dialog.Execute(QPoint(30, 40), text));
    ASSERT_EQ(boxes.requests().size(), 1u);
    EXPECT_EQ(boxes.requests()[0].text, "No character table loaded!");
    EXPECT_EQ(boxes.requests()[0].title, "HTML special characters");
    EXPECT_EQ(boxes.requests()[0].kind, TMsgKind::mkError);
    ASSERT_TRUE(boxes.requests()[0].at.has_value());
    // The message appears at the position that was meant for the dialog.
    EXPECT_EQ(*boxes.requests()[0].at, QPoint(30, 40));
}

TEST(HtmlCharDialogLoad, LoadsTheShippedListAndOpensOnTheIsoGroup)
{
    THtmlCharTable table;
    THtmlCharDialog dialog(nullptr, &table);
    // The dialog was built on an empty table, so loading through it must also fill the group box
    // and the rows.
    ASSERT_TRUE(dialog.LoadCharList(testutil::sourcePath("resources"), "html-codes.txt", "html-codes-de.txt"));
    EXPECT_EQ(dialog.cbGroups->currentIndex(), 0);
    EXPECT_EQ(dialog.cbGroups->currentText(), dialog.IsoName());
    // One row for each value from 160 to 255: 255 - 160 + 1 = 96.
    EXPECT_EQ(dialog.lvChars->topLevelItemCount(), 96);
    EXPECT_EQ(dialog.GetHtmlName(0xE4), "&auml;");
}
