// "&View ..": the editor look of a type changed in the dialog reaches every
// open document of that type at once, and comes back after a restart from
// the settings file and the type's highlighter file.
#include "app/core/programsettings.h"
#include "app/shell/documentmanager.h"
#include "app/shell/hauptform.h"
#include "app/shell/prefscontroller.h"
#include "common/testutil.h"
#include "document/core/editorprefs.h"
#include "document/ui/editorcontrol.h"
#include "document/ui/highlighter.h"
#include "document/ui/htmloptionsdialog.h"
#include "mainwindowtest.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The colour and font answers are set through static functions of the dialog class and so outlive
// the main window. They are cleared after each test, or the next one would get answers it never
// set.
class EditorPrefsTest : public MainWindowTest {
protected:
    void TearDown() override
    {
        THtmlOptionsDialog::SetColorAsk({});
        THtmlOptionsDialog::SetFontAsk({});
        MainWindowTest::TearDown();
    }
    // Looked up on each call instead of being kept, because the restart test destroys the main
    // window and builds a new one; a stored pointer would then be stale.
    THtmlOptionsDialog *dialog() const { return m_main->findChild<TPrefsController *>()->Dialog(); }
    QAction *view() const { return m_main->findChild<QAction *>("itmView"); }
    // Writes the file below m_sites, opens it and returns whichever document is active afterwards,
    // so it relies on opening to activate. The checks are EXPECTs, since a function returning a
    // value cannot use ASSERT; after a failure the result may be a different document or null.
    TMDIForm *open(const QString &name, const QByteArray &text)
    {
        const QString f = m_sites + "/" + name;
        EXPECT_TRUE(testutil::writeFile(f, text));
        EXPECT_TRUE(m_docs->OpenDocumentFile(f));
        return m_docs->ActiveDocument();
    }
};

} // namespace

TEST(EditorPrefs, OptionBitsExtensionsAndCaptions)
{
    const bool all[7] = {true, true, true, true, true, true, true};
    const bool none[7] = {};
    // Bits 5 and 30 belong to none of the seven boxes and must come through unchanged.
    const quint32 other = 1u << 5 | 1u << 30;
    EXPECT_EQ(editorprefs::ApplyOptionBoxes(other, all),
              other | 1u << 22 | 1u << 25 | 1u << 1 | 1u << 20 | 1u << 0 | 1u << 18 | 1u << 11);
    const quint32 owned = 1u << 22 | 1u << 25 | 1u << 1 | 1u << 20 | 1u | 1u << 18 | 1u << 11;
    // The opposite direction: starting with all 32 bits set and no box ticked, exactly the seven
    // owned bits are cleared.
    EXPECT_EQ(editorprefs::ApplyOptionBoxes(0xFFFFFFFFu, none), 0xFFFFFFFFu & ~owned);
    EXPECT_EQ(editorprefs::NormalizeExtensions(" HTM,Html , php"), "htm,html,php");
    // Blanks around a field are dropped, a comma inside quotes does not split, and a doubled quote
    // stands for one: the third field becomes say "x".
    EXPECT_EQ(editorprefs::SplitCaptionList("a, \"b, c\",\"say \"\"x\"\"\" ,d"),
              (QStringList{"a", "b, c", "say \"x\"", "d"}));
    // The sample is the text inside the parentheses; a caption without any comes back whole.
    EXPECT_EQ(editorprefs::SampleOfCaption("Tags (<body> <b>)"), "<body> <b>");
    EXPECT_EQ(editorprefs::SampleOfCaption("Symbols"), "Symbols");
    // Every type's captions name as many classes as its highlighter has, in
    // its order (HTML keeps its script class out of the list).
    for (TFileTypes t : {ftHtml, ftCss, ftJs, ftPhp, ftVbs, ftPerl}) {
        const auto hl = THighlighter::Create(t);
        const int extra = t == ftHtml ? 1 : 0;
        EXPECT_EQ(editorprefs::ClassCaptions(t).size() + extra, hl->AttributeCount()) << int(t);
    }
    EXPECT_TRUE(editorprefs::ClassCaptions(ftText).isEmpty());
}

TEST_F(EditorPrefsTest, FontAndTokenColourReachTwoPagesAndSurviveARestart)
{
    ASSERT_NO_FATAL_FAILURE(StartShown());
    TMDIForm *a = open("a.html", "<p>a</p>\n");
    TMDIForm *b = open("b.html", "<p>b</p>\n");
    TMDIForm *css = open("c.css", "p {}\n");
    // "&View .." works on the type of the active document. The CSS file was opened last, so
    // without this the dialog would open for CSS.
    m_docs->ActivateDocument(a->WinIndex);
    ASSERT_TRUE(view()->isEnabled());
    // Kept from before the change, to prove later that the HTML font did not reach the CSS
    // document.
    const QFont cssFont = css->TextBuffer->EditorFont();

    // Stands in for the font dialog: the choice goes back through the reference, and true means
    // that one was made.
    THtmlOptionsDialog::SetFontAsk([](QFont &f) {
        f = QFont("DejaVu Serif", 15);
        return true;
    });
    THtmlOptionsDialog::SetColorAsk([](const QString &title, const QColor &) {
        EXPECT_EQ(title, "Syntax highlighting: foreground color");
        return QColor(0x12, 0x34, 0x56);
    });
    // The answer is prepared before trigger(), because the modal dialog holds up that call until
    // it is accepted or rejected.
    testutil::AnswerModal(*dialog(), [this] {
        THtmlOptionsDialog *d = dialog();
        EXPECT_EQ(d->windowTitle(), "Settings for HTML documents");
        // Makes sure that row 2 is the tag class before it is changed, as the checks further down
        // read the "Tag" attribute.
        EXPECT_EQ(d->ClassList()->item(2)->text(), "Tags (<body> <b>)");
        d->ClassList()->setCurrentRow(2);
        QTest::mouseClick(d->Button("btnForeground"), Qt::LeftButton);
        d->Box("cbBold")->setChecked(true);
        QTest::mouseClick(d->Button("btnFont"), Qt::LeftButton);
        // Capitals and blanks are typed on purpose; the settings below must hold "htm,html,htt".
        d->Extensions()->setText(" HTM,Html,htt ");
        d->Spin("spTabWidth")->setValue(7);
        // "Cursor behind line and" greys out "Keep cursor position".
        d->Box("cbKeepCaretX")->setChecked(true);
        d->Box("cbScrollPastEol")->setChecked(true);
        EXPECT_FALSE(d->Box("cbKeepCaretX")->isEnabled());
        EXPECT_TRUE(d->Box("cbKeepCaretX")->isChecked());
        d->accept();
    });
    view()->trigger();

    const TEditorTypeSettings &html = m_main->Settings().Types[ftHtml];
    EXPECT_EQ(html.Types, "htm,html,htt");
    EXPECT_EQ(html.Font, "DejaVu Serif");
    EXPECT_EQ(html.FontSize, 15);
    EXPECT_EQ(html.TabWidth, 7);
    // The hook chose red 0x12, green 0x34 and blue 0x56. With blue in the high byte that is
    // 0x563412, and the highlighter file holds it in decimal as 5649426.
    const quint32 blue = 0x563412; // 0x00BBGGRR
    // Only a was active when the dialog was accepted; b must have changed as well, without being
    // reopened.
    for (TMDIForm *w : {a, b}) {
        EXPECT_EQ(w->TextBuffer->EditorFont().family(), "DejaVu Serif");
        EXPECT_EQ(w->TextBuffer->TabWidth(), 7);
        const TTokenAttribute tag = w->TextBuffer->Highlighter()->Attribute("Tag");
        EXPECT_EQ(tag.Foreground, blue);
        // Masked with the bold bit, so other style bits of the class do not matter.
        EXPECT_EQ(tag.Style & fsBold, fsBold);
    }
    EXPECT_EQ(css->TextBuffer->EditorFont(), cssFont); // another type stays
    const QString hlt = m_docs->HighlighterFileName(ftHtml);
    EXPECT_TRUE(testutil::readFile(hlt).contains("Foreground=" + QByteArray::number(blue)));

    // Cancel after changing colours leaves everything as it was.
    THtmlOptionsDialog::SetColorAsk([](const QString &, const QColor &) { return QColor(Qt::red); });
    testutil::AnswerModal(*dialog(), [this] {
        dialog()->ClassList()->setCurrentRow(2);
        QTest::mouseClick(dialog()->Button("btnForeground"), Qt::LeftButton);
        dialog()->reject();
    });
    view()->trigger();
    EXPECT_EQ(a->TextBuffer->Highlighter()->Attribute("Tag").Foreground, blue);

    {
        testutil::MessageRecorder rec({}, QMessageBox::No);
        m_main->close();
    }
    // The old window has to be gone before the new one starts, so the values checked below can
    // only come from the disk. The pointers a, b and css must not be used after this.
    m_main.reset();
    ASSERT_NO_FATAL_FAILURE(StartShown());
    TMDIForm *again = open("d.html", "<p>d</p>\n");
    EXPECT_EQ(again->TextBuffer->EditorFont().family(), "DejaVu Serif");
    EXPECT_EQ(again->TextBuffer->TabWidth(), 7);
    EXPECT_EQ(again->TextBuffer->Highlighter()->Attribute("Tag").Foreground, blue);
    EXPECT_EQ(m_main->Settings().Types[ftHtml].Types, "htm,html,htt");
}

// A class without a style of the lexer behind it would change nothing on
// the screen: the dialog leaves it out, and every row it offers paints.
TEST_F(EditorPrefsTest, OnlyClassesThatPaintSomethingAreOffered)
{
    ASSERT_NO_FATAL_FAILURE(StartShown());
    struct TCase {
        const char *file, *text;
        QStringList absent;
    };
    // The captions to be left out, by type: "Spaces" is missing in all three cases, "Colors" and
    // "Numbers" for CSS only.
    const TCase cases[] = {{"a.html", "<p>a</p>\n", {"Spaces"}},
                           {"c.css", "p {}\n", {"Colors", "Numbers", "Spaces"}},
                           {"p.php", "<?php ?>\n", {"Spaces"}}};
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.file);
        TMDIForm *w = open(c.file, c.text);
        QStringList rows;
        // The rows are collected while the dialog is open and checked after it has closed;
        // reject() leaves the settings as they were for the next case.
        testutil::AnswerModal(*dialog(), [&] {
            QListWidget *list = dialog()->ClassList();
            for (int i = 0; i < list->count(); ++i)
                rows << list->item(i)->text();
            dialog()->reject();
        });
        view()->trigger();
        // An empty list would pass every "not contained" check below, so it is ruled out first.
        ASSERT_FALSE(rows.isEmpty());
        for (const QString &absent : c.absent)
            EXPECT_FALSE(rows.contains(absent)) << absent.toStdString();
        // At least one attribute of the highlighter has to be missing from the list, which holds
        // even if the captions are renamed.
        EXPECT_LT(rows.size(), w->TextBuffer->Highlighter()->AttributeCount());
    }
}

TEST_F(EditorPrefsTest, TextDocumentsHaveNoHighlighting)
{
    ASSERT_NO_FATAL_FAILURE(StartShown());
    open("t.txt", "plain\n");
    testutil::AnswerModal(*dialog(), [this] {
        EXPECT_EQ(dialog()->windowTitle(), "Settings for text documents");
        EXPECT_FALSE(dialog()->Box("cbHighlight")->isEnabled());
        EXPECT_EQ(dialog()->ClassList()->count(), 0);
        // Accepted, not cancelled, so the dialog's values go into the settings and Highlight has
        // to stay false even then.
        dialog()->accept();
    });
    view()->trigger();
    EXPECT_FALSE(m_main->Settings().Types[ftText].Highlight);
}
