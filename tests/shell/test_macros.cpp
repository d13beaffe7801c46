// Text macros in the running main window: the commands on a real page's
// editor through their keys, the pane's buttons and the list, and the macro
// file across a restart.
#include "app/shell/documentmanager.h"
#include "app/shell/hauptform.h"
#include "app/shell/macrocontroller.h"
#include "common/testutil.h"
#include "document/ui/editorcontrol.h"
#include "mainwindowtest.h"

#include <QAction>
#include <QApplication>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QTest>
#include <QToolButton>
#include <Qsci/qsciscintilla.h>
#include <gtest/gtest.h>

namespace {

// Runs the macro commands against the page of a started main window. The question for a macro's
// name is answered from m_names, while m_asked and m_offers keep what was asked.
class MacroTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        // Names are handed out in the order they were queued. An empty queue returns false, as a
        // cancelled question does, so a test that expects a question has to fill m_names first.
        TMacroController::SetNameAsk([this](const QString &title, const QString &, QString &name,
                                            const QStringList &offers) {
            m_asked << title;
            m_offers = offers;
            if (m_names.isEmpty())
                return false;
            name = m_names.takeFirst();
            return true;
        });
    }
    void TearDown() override
    {
        // The installed lambda holds this fixture's pointer and the hook is static, so it is
        // removed before the fixture goes away.
        TMacroController::SetNameAsk({});
        MainWindowTest::TearDown();
    }
    // The macro file is read at the start, so it has to be in place before StartShown(). A failed
    // assertion leaves only this helper, which is why callers wrap it in ASSERT_NO_FATAL_FAILURE.
    void StartWithMacroFile(const QByteArray &bytes)
    {
        QDir().mkpath(QFileInfo(iniName()).path());
        ASSERT_TRUE(testutil::writeFile(TMacroController::MacroFileName(iniName()), bytes));
        ASSERT_NO_FATAL_FAILURE(StartShown());
    }
    TMacroController *macros() const { return m_main->Macros(); }
    TEditorControl *editor() const { return m_docs->ActiveDocument()->TextBuffer; }
    // Takes the first key combination of the text: "Ctrl+Alt+M" becomes the key M with two
    // modifiers. The editor gets the focus first, so that the command acts on the page.
    void press(const char *key)
    {
        editor()->Sci()->setFocus();
        const QKeyCombination k = QKeySequence(QString::fromLatin1(key))[0];
        QTest::keyClick(editor()->Sci(), k.key(), k.keyboardModifiers());
    }
    QStringList names() const
    {
        QStringList out;
        for (const TTextMacro &m : macros()->List().Items())
            out << m.Name;
        return out;
    }

    // Answers still to be given, titles of the questions so far, and the names offered with the
    // last question.
    QStringList m_names, m_asked, m_offers;
};

} // namespace

TEST_F(MacroTest, KeysStoreAndInsertMacrosInARealPage)
{
    ASSERT_NO_FATAL_FAILURE(StartShown());
    ASSERT_NE(m_docs->ActiveDocument(), nullptr);
    editor()->SetText("Hello\r\nWorld rest");
    editor()->SetSelection({1, 1}, {6, 2});

    // The blanks around the name have to be gone when it is stored.
    m_names = {" Greeting "};
    press("Ctrl+Alt+M");
    EXPECT_EQ(m_asked, QStringList{"New text macro"});
    ASSERT_EQ(names(), QStringList{"Greeting"});
    EXPECT_EQ(macros()->List().At(0).Text, "Hello\r\nWorld");
    // The stored macro keeps CRLF, but the preview's text comes back with plain line feeds.
    EXPECT_EQ(macros()->Preview()->toPlainText(), "Hello\nWorld");

    // Insert replaces the selection.
    editor()->SetSelection({7, 2}, {11, 2});
    // Columns 7 to 11 of "World rest" are the word "rest". The macro just stored is inserted
    // without choosing it in the list first, and the focus goes back to the editor afterwards.
    press("Ctrl+Shift+M");
    EXPECT_EQ(editor()->Text(), "Hello\r\nWorld Hello\r\nWorld");
    EXPECT_TRUE(editor()->Sci()->hasFocus());

    // The same name in other capitals: asked to replace, then renamed.
    editor()->SetSelection({1, 1}, {6, 1});
    m_names = {"GREETING"};
    {
        testutil::MessageRecorder rec({QMessageBox::Yes});
        press("Ctrl+Alt+M");
        EXPECT_EQ(rec.texts(), QStringList{"Replace text macro \"Greeting\"?"});
    }
    EXPECT_EQ(names(), QStringList{"GREETING"});
    EXPECT_EQ(macros()->List().At(0).Text, "Hello");
    // The offers were collected before the replacement, so they still show the old spelling.
    EXPECT_EQ(m_offers, QStringList{"Greeting"});

    // Without a selection nothing is asked.
    editor()->SetCaretXY({1, 1});
    // The earlier questions are in the list too; without clearing it the check could not show that
    // no new one came.
    m_asked.clear();
    press("Ctrl+Alt+M");
    EXPECT_TRUE(m_asked.isEmpty());
}

// A macro without a name could not be told apart in the file; a line of
// its text starting with "#" would split it when the file is read again.
TEST_F(MacroTest, EmptyNamesAreRefusedAndNameLinesWarnedOf)
{
    ASSERT_NO_FATAL_FAILURE(StartShown());
    editor()->SetText("a\r\n#b\r\nc");
    editor()->SetSelection({1, 1}, {2, 3});
    testutil::MessageRecorder rec;
    // Only blanks, so nothing is left after trimming and the macro is refused.
    m_names = {"   "};
    press("Ctrl+Alt+M");
    EXPECT_TRUE(names().isEmpty());
    ASSERT_EQ(rec.texts().size(), 1);
    EXPECT_EQ(rec.texts()[0], "A text macro needs a description.");
    m_names = {"Mine"};
    // The selection has survived the refusal, so the same key can be pressed again. This time the
    // message is only a warning: the macro is stored all the same, and the recorder now holds two
    // texts.
    press("Ctrl+Alt+M");
    EXPECT_EQ(names(), QStringList{"Mine"});
    ASSERT_EQ(rec.texts().size(), 2);
    EXPECT_TRUE(rec.texts()[1].startsWith("Line 2 of this text macro starts with \"#\".")) << rec.texts()[1].toStdString();
}

TEST_F(MacroTest, PaneCommandsAndTheFileAcrossARestart)
{
    // The names are deliberately out of alphabetical order: the list has to keep the order of the
    // file, with the first macro selected.
    ASSERT_NO_FATAL_FAILURE(StartWithMacroFile("#b\r\ntwo\r\n#a\r\none\r\n#c\r\nthree\r\n"));
    EXPECT_EQ(names(), (QStringList{"b", "a", "c"}));
    EXPECT_EQ(macros()->Selected(), 0);
    EXPECT_EQ(macros()->Preview()->toPlainText(), "two");

    m_main->Actions["ActionShowMacros"]->trigger();
    auto *split = m_main->findChild<QSplitter *>("pnlSplit");
    EXPECT_GT(split->sizes().value(0), 0);

    // Buttons of the pane.
    auto button = [this](const char *name) { return m_main->findChild<QToolButton *>(name); };
    // Row 1 is "a". Moving it up swaps it with "b", and the selection goes along with the moved
    // macro to row 0.
    macros()->Select(1);
    QTest::mouseClick(button("btnMacroUp"), Qt::LeftButton);
    EXPECT_EQ(names(), (QStringList{"a", "b", "c"}));
    EXPECT_EQ(macros()->Selected(), 0);
    QTest::mouseClick(button("btnMacroUp"), Qt::LeftButton); // first: nothing
    EXPECT_EQ(names(), (QStringList{"a", "b", "c"}));
    macros()->Select(2);
    QTest::mouseClick(button("btnMacroDown"), Qt::LeftButton); // last: nothing
    EXPECT_EQ(names(), (QStringList{"a", "b", "c"}));

    // Renames "c" in row 2. Unlike storing a new macro, renaming to a name already in use neither
    // asks nor replaces.
    m_names = {"b"};
    QTest::mouseClick(button("btnMacroRename"), Qt::LeftButton);
    EXPECT_EQ(names(), (QStringList{"a", "b", "b"})); // doubles allowed

    {
        testutil::MessageRecorder rec({QMessageBox::Yes});
        QTest::mouseClick(button("btnMacroDelete"), Qt::LeftButton);
        EXPECT_EQ(rec.texts(), QStringList{"Delete text macro \"b\"?"});
    }
    EXPECT_EQ(names(), (QStringList{"a", "b"}));
    EXPECT_EQ(macros()->Selected(), 1); // the deleted one was last

    // Editing the preview: the toggle button, then leaving the preview.
    QTest::mouseClick(button("btnMacroEdit"), Qt::LeftButton);
    ASSERT_FALSE(macros()->Preview()->isReadOnly());
    // The focus may arrive only through the event loop, so the test waits for it before typing.
    ASSERT_TRUE(QTest::qWaitFor([this] { return macros()->Preview()->hasFocus(); }));
    macros()->Preview()->selectAll();
    QTest::keyClicks(macros()->Preview(), "first");
    QTest::keyClick(macros()->Preview(), Qt::Key_Return);
    QTest::keyClicks(macros()->Preview(), "second");
    // Taking the focus away ends the edit. That may need the event loop as well, so the stored
    // text is looked at only once the preview is read-only again.
    macros()->ListBox()->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([this] { return macros()->Preview()->isReadOnly(); }));
    EXPECT_FALSE(m_main->Actions["ActionMacroEdit"]->isChecked());
    // The Return key gives a plain line break in the preview; the macro gets it back as CRLF.
    EXPECT_EQ(macros()->List().At(1).Text, "first\r\nsecond");

    // Double click inserts into the page.
    editor()->SetText("");
    auto *item = macros()->ListBox()->item(0);
    const QRect r = macros()->ListBox()->visualItemRect(item);
    // Row 1 was selected until now. The double click has to insert the macro under the mouse,
    // which is "a" with the text "one".
    QTest::mouseClick(macros()->ListBox()->viewport(), Qt::LeftButton, {}, r.center());
    QTest::mouseDClick(macros()->ListBox()->viewport(), Qt::LeftButton, {}, r.center());
    EXPECT_EQ(editor()->Text(), "one");

    // Written at shutdown, read at the next start.
    {
        // The page was changed, so closing can ask about saving; the answer is No.
        testutil::MessageRecorder rec({}, QMessageBox::No);
        m_main->close();
    }
    const QByteArray file = testutil::readFile(TMacroController::MacroFileName(iniName()));
    // A UTF-8 byte order mark, then for each macro a line of "#" and its name followed by its
    // text. The last text line ends with a break too.
    EXPECT_EQ(file, QByteArray("\xEF\xBB\xBF#a\r\none\r\n#b\r\nfirst\r\nsecond\r\n"));
    // The old window has to be gone before the second start, so that the list can only come from
    // the file.
    m_main.reset();
    ASSERT_NO_FATAL_FAILURE(StartShown());
    EXPECT_EQ(names(), (QStringList{"a", "b"}));
}

TEST_F(MacroTest, AnUntouchedDamagedFileIsNotRewritten)
{
    // Text ahead of the first "#" line, a "#" line without a name, and bytes that are not valid
    // UTF-8. Writing the list back would at least put a byte order mark in front, so a rewrite
    // could not go unnoticed.
    QByteArray junk("no macro line\x01\x02\r\n#\r\n\xFF\xFE\xFD");
    ASSERT_NO_FATAL_FAILURE(StartWithMacroFile(junk));
    {
        testutil::MessageRecorder rec({}, QMessageBox::No);
        m_main->close();
    }
    EXPECT_EQ(testutil::readFile(TMacroController::MacroFileName(iniName())), junk);
}

TEST_F(MacroTest, ChoosingAnotherMacroEndsTheEditIntoTheFirstOne)
{
    ASSERT_NO_FATAL_FAILURE(StartWithMacroFile("#a\r\none\r\n#b\r\ntwo\r\n"));
    m_main->Actions["ActionShowMacros"]->trigger();
    m_main->Actions["ActionMacroEdit"]->setChecked(true);
    ASSERT_FALSE(macros()->Preview()->isReadOnly());
    macros()->Preview()->setPlainText("changed");
    // The edit has to be stored in row 0 before the preview loads row 1. In the other order
    // "changed" would be lost or land in "b".
    macros()->ListBox()->setCurrentRow(1);
    EXPECT_TRUE(macros()->Preview()->isReadOnly());
    EXPECT_EQ(macros()->List().At(0).Text, "changed");
    EXPECT_EQ(macros()->List().At(1).Text, "two");
    EXPECT_EQ(macros()->Preview()->toPlainText(), "two");
    // Folding the pane ends an edit too.
    m_main->Actions["ActionMacroEdit"]->setChecked(true);
    macros()->Preview()->setPlainText("three");
    // The pane was opened by the first trigger, so this one folds it. The edit may end a little
    // later, hence the wait.
    m_main->Actions["ActionShowMacros"]->trigger();
    ASSERT_TRUE(QTest::qWaitFor([this] { return macros()->Preview()->isReadOnly(); }));
    EXPECT_EQ(macros()->List().At(1).Text, "three");
}
