// The small dialogs of the markup commands, driven as widgets: what they
// show for their input and what OK hands back.
#include "markup/ui/htmlnumdialog.h"
#include "markup/ui/inputnumber.h"
#include "markup/ui/selectcolordialog.h"
#include "markup/ui/styledialog.h"
#include "markup/ui/texteingabe.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include "common/testutil.h"

namespace {

// Turns the literals into QStrings, for the dialogs' input as well as for the comparisons.
QString S(const char *s)
{
    return QString::fromUtf8(s);
}

// Runs `answer` once the dialog runs modally; a test whose answer cannot be
// given fails at once instead of hanging.
template <typename F>
void WhenShown(QDialog &dlg, F answer)
{
    // Has to be called before Execute, which does not return until the dialog is closed; the
    // answer runs in between. Dialogs that are only prepared and read do not need it.
    testutil::AnswerModal(dlg, answer);
}

TEST(HtmlNumDialog, SizeShowsTheRecognisedUnitAndItsDecimals)
{
    THtmlNumDialog dlg;
    // Prepare fills the fields without showing the dialog, and Value puts number and unit together
    // again, so the text must come back as it went in.
    dlg.Prepare(S("Width:"), atSize, S("100%"));
    EXPECT_EQ(dlg.lblCaption->text(), S("Width:"));
    // isHidden and not isVisible: the dialog is not shown here, so isVisible would be false for
    // every field.
    EXPECT_FALSE(dlg.cbUnits->isHidden());
    EXPECT_EQ(dlg.cbUnits->currentText(), S("Percent"));
    EXPECT_EQ(dlg.edValue->decimals(), 0);
    EXPECT_DOUBLE_EQ(dlg.edValue->value(), 100);
    EXPECT_EQ(dlg.Value(), S("100%"));

    // "relative to font" and 1.5
    dlg.cbUnits->setCurrentIndex(8);
    EXPECT_EQ(dlg.edValue->decimals(), 1);
    dlg.edValue->setValue(1.5);
    EXPECT_EQ(dlg.Value(), S("1.5em"));

    dlg.Prepare(S("Font size"), atSize, S("1.0em"));
    EXPECT_EQ(dlg.cbUnits->currentIndex(), 8);
    EXPECT_EQ(dlg.Value(), S("1.0em"));
    // Changing the unit does not convert the number. The 1 stays and only its decimals change, so
    // "1.0em" becomes "1.00cm".
    dlg.cbUnits->setCurrentIndex(6); // centimetres show two decimals
    EXPECT_EQ(dlg.edValue->decimals(), 2);
    EXPECT_EQ(dlg.Value(), S("1.00cm"));
}

TEST(HtmlNumDialog, NumberHidesTheUnitsAndRoundsHalvesToEven)
{
    THtmlNumDialog dlg;
    dlg.Prepare(S("Number of columns:"), atNumber, S("2"));
    EXPECT_TRUE(dlg.cbUnits->isHidden());
    EXPECT_EQ(dlg.cbUnits->currentIndex(), 0);
    EXPECT_EQ(dlg.edValue->decimals(), 0);
    EXPECT_EQ(dlg.Value(), S("2"));
    // Without decimals 2.5 becomes 2 and 3.5 below becomes 4. Rounding halves up would give 3
    // here, so both cases are needed to tell the two ways apart.
    dlg.Prepare(S("x"), atNumber, S("2.5"));
    EXPECT_EQ(dlg.Value(), S("2"));
    dlg.Prepare(S("x"), atSize, S("3.5px"));
    EXPECT_EQ(dlg.Value(), S("4px"));
    // Text that is no size is not refused; it counts as 0 without a unit.
    dlg.Prepare(S("x"), atSize, S("garbage"));
    EXPECT_EQ(dlg.Value(), S("0"));
    // A number without a unit must get none on the way back. The entry 0 stays chosen when the
    // value changes.
    dlg.Prepare(S("Cell spacing (outside)"), atSize, S("2"));
    dlg.edValue->setValue(3);
    EXPECT_EQ(dlg.cbUnits->currentIndex(), 0);
    EXPECT_EQ(dlg.Value(), S("3"));
}

TEST(HtmlNumDialog, ButtonsOfTheRunningDialog)
{
    {
        THtmlNumDialog dlg;
        // "No value" closes the dialog like OK, but with an empty text. The caller must look at
        // the return value to tell it from Cancel.
        WhenShown(dlg, [&dlg] { dlg.btnNoValue->click(); });
        QString v = S("2");
        EXPECT_TRUE(dlg.Execute(S("Number of columns:"), atNumber, v));
        EXPECT_EQ(v, QString());
    }
    {
        THtmlNumDialog dlg;
        WhenShown(dlg, [&dlg] {
            // Only the number is changed; the unit of the start value "10px" has to be kept, which
            // gives "7px".
            dlg.edValue->setValue(7);
            dlg.btnOK->click();
        });
        QString v = S("10px");
        EXPECT_TRUE(dlg.Execute(S("Margin"), atSize, v));
        EXPECT_EQ(v, S("7px"));
    }
    {
        THtmlNumDialog dlg;
        WhenShown(dlg, [&dlg] { dlg.btnCancel->click(); });
        QString v = S("10px");
        EXPECT_FALSE(dlg.Execute(S("Margin"), atSize, v));
        // The text is passed by reference, so it must be untouched after Cancel.
        EXPECT_EQ(v, S("10px"));
    }
}

TEST(SelectColorDialog, PanelsNoColorAndResult)
{
    TSelectColorDialog dlg;
    TColorList list = DefaultAdditionalColors();
    // The lowest byte of a TColorRef is red, so 0x0000FF is shown as QColor(255, 0, 0). The tool
    // tips are written red first: "0000FF" on a panel means blue.
    dlg.Prepare(QString(), 0x0000FF, list);
    // Prepare got an empty title, so the dialog uses its own.
    EXPECT_EQ(dlg.windowTitle(), S("Select color"));
    // Stops the test if the panels are missing, since they are reached by index up to 15 below.
    ASSERT_EQ(dlg.BasicPanels.size(), 16);
    ASSERT_EQ(dlg.AdditionalPanels.size(), 16);
    EXPECT_EQ(dlg.BasicPanels[11]->toolTip(), S("0000FF"));
    EXPECT_EQ(dlg.AdditionalPanels[0]->toolTip(), S("FFFFB8"));
    EXPECT_FALSE(dlg.cbNoColor->isChecked());
    EXPECT_EQ(dlg.pnlSelection->palette().color(QPalette::Window), QColor(255, 0, 0));

    dlg.cbNoColor->setChecked(true);
    EXPECT_EQ(dlg.Selection(), NoColor);
    // Without a colour the preview takes the dialog's own background, so it looks empty.
    EXPECT_EQ(dlg.pnlSelection->palette().color(QPalette::Window), dlg.palette().color(QPalette::Window));
    dlg.BasicPanels[11]->click(); // blue: unchecks "no color"
    EXPECT_FALSE(dlg.cbNoColor->isChecked());
    EXPECT_EQ(ColorToHex(dlg.Selection()), S("0000FF"));
    dlg.AdditionalPanels[15]->click();
    EXPECT_EQ(dlg.Selection(), list[15]);

    // The same dialog is prepared again: title, check box and selection must follow the new input
    // and not the clicks before.
    dlg.Prepare(S("Font color"), NoColor, list);
    EXPECT_EQ(dlg.windowTitle(), S("Font color"));
    EXPECT_TRUE(dlg.cbNoColor->isChecked());
    EXPECT_EQ(dlg.Selection(), NoColor);
}

TEST(SelectColorDialog, OkHandsBackCancelKeeps)
{
    TColorList list = DefaultAdditionalColors();
    {
        TSelectColorDialog dlg;
        WhenShown(dlg, [&dlg] {
            dlg.BasicPanels[8]->click();
            dlg.btnOK->click();
        });
        TColorRef c = NoColor;
        EXPECT_TRUE(dlg.Execute(QPoint(10, 10), S("Select color"), c, list));
        EXPECT_EQ(ColorToHex(c), S("FF0000"));
    }
    {
        TSelectColorDialog dlg;
        WhenShown(dlg, [&dlg] {
            // A panel is clicked before Cancel on purpose: the selection inside the dialog
            // changes, the caller's colour must not.
            dlg.BasicPanels[8]->click();
            dlg.btnCancel->click();
        });
        TColorRef c = 0x123456;
        EXPECT_FALSE(dlg.Execute(QPoint(10, 10), QString(), c, list));
        EXPECT_EQ(c, 0x123456u);
    }
}

// "Select other color": the system dialog gets the additional colours as its
// custom colours and hands back both its choice and the custom colours.
TEST(SelectColorDialog, OtherColorSharesTheAdditionalColours)
{
    TColorList list = DefaultAdditionalColors();
    TSelectColorDialog dlg;
    QColor seenCustom;
    WhenShown(dlg, [&dlg, &seenCustom] {
        // Must be queued before the click on btnOther, because that click does not return while
        // the colour dialog is open. The timer then fires in the event loop of the colour dialog.
        QTimer::singleShot(0, &dlg, [&dlg, &seenCustom] {
            auto *sys = qobject_cast<QColorDialog *>(QApplication::activeModalWidget());
            if (!sys) {
                ADD_FAILURE() << "no colour dialog";
                // Ends the outer dialog so that Execute returns and the test does not wait for
                // ever.
                dlg.reject();
                return;
            }
            seenCustom = QColorDialog::customColor(0);
            // Plays a user who changes a custom colour. It must arrive in the third entry of the
            // list and on its panel, apart from the colour that was chosen.
            QColorDialog::setCustomColor(2, QColor(0x12, 0x34, 0x56));
            sys->setCurrentColor(QColor(0x0A, 0x0B, 0x0C));
            sys->accept();
        });
        dlg.btnOther->click(); // runs the colour dialog to its end
        dlg.btnOK->click();
    });
    TColorRef c = 0;
    ASSERT_TRUE(dlg.Execute(QPoint(10, 10), QString(), c, list));
    EXPECT_EQ(seenCustom, QColor(0xFF, 0xFF, 0xB8)); // B8FFFF written blue first
    EXPECT_EQ(ColorToHex(c), S("0A0B0C"));
    EXPECT_EQ(ColorToHex(list[2]), S("123456"));
    EXPECT_EQ(dlg.AdditionalPanels[2]->toolTip(), S("123456"));
}

TEST(StyleDialog, ItemsFromCommaTextFirstPreselected)
{
    TStyleDialog dlg;
    // The quotes keep the item with the space in one piece and do not appear in the list, so five
    // items come out.
    dlg.Prepare(S("Background position:"), S("\"<user defined>\",top,bottom,left,right"));
    EXPECT_EQ(dlg.windowTitle(), S("Select property"));
    EXPECT_EQ(dlg.lblPrompt->text(), S("Background position:"));
    ASSERT_EQ(dlg.lbItems->count(), 5);
    EXPECT_EQ(dlg.lbItems->item(0)->text(), S("<user defined>"));
    EXPECT_EQ(dlg.Selected(), S("<user defined>"));

    WhenShown(dlg, [&dlg] {
        // The dialog still held the five items from above. Row 2 is "normal" only if Execute has
        // replaced them; with the old list it would be "bottom".
        dlg.lbItems->setCurrentRow(2);
        dlg.btnOK->click();
    });
    QString style;
    EXPECT_TRUE(dlg.Execute(QPoint(20, 20), S("Font style"), S("italic,oblique,normal"), style));
    EXPECT_EQ(style, S("normal"));
}

TEST(InputNumber, FieldsLabelsAndAdaptiveStep)
{
    TInputNumber dlg;
    // The limits have to be set before Prepare. The second number is the maximum and the last one
    // the mode of the step: 1 lets it grow with the value, 0 keeps it fixed.
    dlg.Field1 = TNumberField{1, 1000, 1, 1};
    dlg.Field2 = TNumberField{1, 1000, 1, 1};
    // Value and label of the second field come first: 3 goes to seB, 2 to seA. Execute takes its
    // arguments in the same order.
    dlg.Prepare(S("Table"), 3, 2, S("Number of columns:"), S("Number of rows:"));
    EXPECT_EQ(dlg.windowTitle(), S("Table"));
    EXPECT_EQ(dlg.lblA->text(), S("Number of rows:"));
    EXPECT_EQ(dlg.seA->value(), 2);
    EXPECT_EQ(dlg.seB->value(), 3);
    EXPECT_FALSE(dlg.seB->isHidden());
    EXPECT_EQ(dlg.seA->singleStep(), 1);
    dlg.seA->setValue(150);
    // The step was 1 at the value 2 and is 50 at 150.
    EXPECT_EQ(dlg.seA->singleStep(), 50);
    dlg.seA->setValue(5000);
    EXPECT_EQ(dlg.seA->value(), 1000); // kept to the maximum

    dlg.Field1 = TNumberField{0, 1000, 1, 0};
    // An empty label for the second field makes it a dialog for one number; label and field are
    // both hidden.
    dlg.Prepare(S("One"), 0, 0, QString(), S("Value:"));
    EXPECT_TRUE(dlg.seB->isHidden());
    EXPECT_TRUE(dlg.lblB->isHidden());
    EXPECT_EQ(dlg.seA->value(), 0);
    dlg.seA->setValue(150);
    EXPECT_EQ(dlg.seA->singleStep(), 1); // no adaptive step in mode 0

    TInputNumber run;
    WhenShown(run, [&run] {
        run.seA->setValue(10);
        run.seB->setValue(20);
        run.accept();
    });
    int h = 0, v = 0;
    // The vertical value comes first in the call but belongs to the second field, so the 10 typed
    // into seA arrives in h and the 20 in v.
    EXPECT_TRUE(run.Execute(QPoint(5, 5), S("Background position"), v, h, S("Vertical:"), S("Horizontal:")));
    EXPECT_EQ(h, 10);
    EXPECT_EQ(v, 20);
}

TEST(TextEingabe, OneOrTwoFieldsAndTheSwitch)
{
    TTextEingabe dlg;
    dlg.Prepare(S("Radio button"), S("Group:"), S("Value:"), QString(), S("g"), S("v"), tsNotVis);
    EXPECT_EQ(dlg.windowTitle(), S("Radio button"));
    EXPECT_FALSE(dlg.edB->isHidden());
    EXPECT_EQ(dlg.edA->width(), 166);
    EXPECT_EQ(dlg.edB->width(), 166);
    EXPECT_TRUE(dlg.cbSwitch->isHidden());
    // The start text is selected, so typing replaces it.
    EXPECT_EQ(dlg.edA->selectedText(), S("g"));

    // The same dialog goes from two fields to one and from a hidden to a visible switch, so
    // Prepare must set both ways. A single field is wider than the 166 that each of two gets.
    dlg.Prepare(S("Form"), S("Action:"), QString(), S("Switch"), S("x"), QString(), tsOn);
    EXPECT_TRUE(dlg.edB->isHidden());
    EXPECT_GT(dlg.edA->width(), 166);
    EXPECT_FALSE(dlg.cbSwitch->isHidden());
    EXPECT_TRUE(dlg.cbSwitch->isChecked());

    TTextEingabe run;
    WhenShown(run, [&run] {
        run.edA->setText(S("name"));
        run.edB->setText(S("value"));
        run.cbSwitch->setChecked(false);
        run.accept();
    });
    QString a = S("a"), b = S("b");
    // Goes in and comes out: tsOn shows the switch checked, and unchecking it hands back tsOff.
    // With tsNotVis the switch is hidden.
    TSwitchMode sw = tsOn;
    EXPECT_TRUE(run.Execute(QPoint(5, 5), S("Button"), S("Name:"), S("Value:"), S("Check"), a, b, sw));
    EXPECT_EQ(a, S("name"));
    EXPECT_EQ(b, S("value"));
    EXPECT_EQ(sw, tsOff);

    TTextEingabe cancel;
    WhenShown(cancel, [&cancel] {
        // The field is changed before the dialog is rejected, so the test shows that the edit
        // stays in the dialog and does not reach the caller's text.
        cancel.edA->setText(S("changed"));
        cancel.reject();
    });
    QString keep = S("keep"), none;
    TSwitchMode hidden = tsNotVis;
    EXPECT_FALSE(cancel.Execute(QPoint(5, 5), S("Form"), S("Action:"), QString(), QString(), keep, none, hidden));
    EXPECT_EQ(keep, S("keep"));
}

} // namespace
