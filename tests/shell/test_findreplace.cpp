// Find and replace in a document through the main window: the shared
// dialog, its buttons and options, the confirmation beside each match, and
// F3 / Shift+F3 pressed in the editor.
#include "app/core/unicodeinifile.h"
#include "app/shell/searchcontroller.h"
#include "common/answerqueue.h"
#include "document/ui/editorcontrol.h"
#include "mainwindowtest.h"
#include "search/ui/findrepldialog.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QCheckBox>
#include <QTest>
#include <QTimer>
#include <QElapsedTimer>
#include <QToolBar>
#include <deque>

namespace {

// Answers the replacement questions in order, noting where each was placed.
class ConfirmAnswers {
public:
    // The hook is shared by the whole class TConfirmReplDialog and captures this object, so the
    // object must outlive the searches it answers. Only one may exist at a time: a second would
    // replace the hook, and whichever ended first would clear it for both.
    explicit ConfirmAnswers(std::deque<TSynReplaceAction> answers) : m_queue(std::move(answers), raCancel)
    {
        TConfirmReplDialog::Hook = [this](const QPoint &pos, const QString &prompt) {
            positions.push_back(pos);
            return m_queue.Next(prompt);
        };
    }
    // With the hook cleared the real question appears again, which the test of its owner relies
    // on.
    ~ConfirmAnswers() { TConfirmReplDialog::Hook = {}; }

private:
    TAnswerQueue<TSynReplaceAction> m_queue;

public:
    // Filled in step with prompts, so the same index in both lists means the same question.
    std::vector<QPoint> positions;
    // Refers into m_queue of this very object, so a copy would go on showing the original's
    // questions.
    QStringList &prompts = m_queue.asked;
};

// Each test starts with a shown window and works on the document that is active then. The find
// dialog is a single one shared by the window's documents, so its options stay as set from one
// search to the next within a test.
class FindReplaceTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        // An ASSERT inside StartShown() leaves only that function. The macro around it stops SetUp
        // as well, before the pointers below are taken from a window that failed to start.
        ASSERT_NO_FATAL_FAILURE(StartShown());
        m_doc = m_docs->ActiveDocument();
        m_ed = m_doc->TextBuffer;
        m_dlg = m_main->Search()->FindDialog();
    }
    void TearDown() override
    {
        m_dlg->close();
        MainWindowTest::TearDown();
    }
    // Finds the document's command by its object name, or gives nullptr if there is none.
    QAction *command(const char *name) const
    {
        for (QAction *a : m_doc->Actions())
            if (a->objectName() == QLatin1String(name))
                return a;
        return nullptr;
    }
    // Presses a key where the user's key goes: the editor's focus widget.
    void press(int key, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        m_main->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_main.get()));
        m_ed->setFocus();
        QApplication::processEvents();
        ASSERT_TRUE(QApplication::focusWidget() && m_ed->isAncestorOf(QApplication::focusWidget()));
        QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : static_cast<QWidget *>(m_ed);
        QTest::keyClick(target, Qt::Key(key), mods);
    }
    QString selected() const { return m_ed->SelText(); }

    TMDIForm *m_doc = nullptr;
    TEditorControl *m_ed = nullptr;
    TFindReplDialog *m_dlg = nullptr;
};

} // namespace

TEST_F(FindReplaceTest, CommandsSitOnTheToolBarAndTheEditMenuWithTheirKeys)
{
    const std::pair<const char *, QKeySequence> expected[] = {
        {"ActionFind", QKeySequence("Ctrl+F")}, {"ActionReplace", QKeySequence("Ctrl+R")},
        {"ActionFindNext", QKeySequence("F3")}, {"ActionFindPrev", QKeySequence("Shift+F3")}};
    for (const auto &[name, keys] : expected) {
        QAction *a = command(name);
        ASSERT_NE(a, nullptr) << name;
        EXPECT_EQ(a->shortcut(), keys) << name;
        // The tool bar and the menu have to hold the same action object, so enabling it or
        // changing its key affects both places.
        EXPECT_TRUE(m_doc->tbMain->actions().contains(a)) << name;
        EXPECT_TRUE(m_doc->MenuEdit->actions().contains(a)) << name;
    }
    // A new window has nothing to repeat.
    EXPECT_TRUE(command("ActionFind")->isEnabled());
    EXPECT_FALSE(command("ActionFindNext")->isEnabled());
    EXPECT_FALSE(command("ActionFindPrev")->isEnabled());
}

TEST_F(FindReplaceTest, CtrlFTakesTheSelectionOrTheWordAtTheCaret)
{
    m_ed->SetText("one abc two");
    // Coordinates are column, then line, counted from 1, and the end lies behind the last selected
    // character: "abc" fills columns 5 to 7, so the block ends at 8.
    m_ed->SetSelection({5, 1}, {8, 1});
    press(Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(m_dlg->isVisible());
    EXPECT_EQ(m_dlg->FindText(), "abc");
    EXPECT_EQ(m_dlg->windowTitle(), "Search for text");
    EXPECT_FALSE(m_dlg->cbxReplace->isVisibleTo(m_dlg));
    // Opening the dialog with a text to find is enough to enable F3; no search has run yet.
    EXPECT_TRUE(command("ActionFindNext")->isEnabled());
    m_dlg->close();
    // Column 10 lies inside "two", which fills columns 9 to 11. With nothing selected, the word
    // around the caret is taken.
    m_ed->SetCaretXY({10, 1});
    press(Qt::Key_R, Qt::ControlModifier);
    EXPECT_EQ(m_dlg->FindText(), "two");
    EXPECT_EQ(m_dlg->windowTitle(), "Replace text");
    EXPECT_TRUE(m_dlg->cbxReplace->isVisibleTo(m_dlg));
    EXPECT_EQ(m_dlg->btnSearch->text(), "&Replace");
}

TEST_F(FindReplaceTest, FromBeginningFindsTheFirstMatchAndContinueTheNext)
{
    m_ed->SetText("x ab y ab z ab");
    // Column 15 is behind the last of the 14 characters, so a search from the caret would find
    // nothing. A match in column 3 proves that it started at the beginning.
    m_ed->SetCaretXY({15, 1});
    command("ActionFind")->trigger();
    m_dlg->SetFindText("ab");
    // Checked, this box keeps the dialog open after a search, whatever its name suggests.
    m_dlg->cbAutoclose->setChecked(true);
    m_dlg->rbFromBeginning->click();
    m_dlg->btnSearch->click();
    EXPECT_EQ(m_ed->BlockBegin(), (TBufferCoord{3, 1}));
    ASSERT_TRUE(m_dlg->btnRepeat->isVisible());
    m_dlg->btnRepeat->click();
    EXPECT_EQ(m_ed->BlockBegin(), (TBufferCoord{8, 1}));
    // In find mode with "from beginning" this button starts over each time, while the repeat
    // button goes on from the last match.
    m_dlg->btnSearch->click();
    EXPECT_EQ(m_ed->BlockBegin(), (TBufferCoord{3, 1}));
    EXPECT_TRUE(m_dlg->isVisible()); // "Keep this window opened"
    // Going back to the caret setting hides the repeat button again.
    m_dlg->rbFromCursor->click();
    EXPECT_FALSE(m_dlg->btnRepeat->isVisible());
}

TEST_F(FindReplaceTest, F3AndShiftF3RepeatTheSearchInTheEditor)
{
    m_ed->SetText("ab\r\nxx ab\r\nab yy");
    command("ActionFind")->trigger();
    m_dlg->SetFindText("ab");
    m_dlg->btnSearch->click(); // from the caret at the start; closes the dialog
    EXPECT_FALSE(m_dlg->isVisible());
    EXPECT_EQ(m_ed->BlockBegin(), (TBufferCoord{1, 1}));
    press(Qt::Key_F3);
    EXPECT_EQ(m_ed->BlockBegin(), (TBufferCoord{4, 2}));
    press(Qt::Key_F3);
    EXPECT_EQ(m_ed->BlockBegin(), (TBufferCoord{1, 3}));
    press(Qt::Key_F3, Qt::ShiftModifier);
    EXPECT_EQ(m_ed->BlockBegin(), (TBufferCoord{4, 2}));
    EXPECT_EQ(selected(), "ab");
    // Past the last match: a message naming the text; the caret stays
    // behind the last match.
    testutil::MessageRecorder rec;
    press(Qt::Key_F3);
    press(Qt::Key_F3);
    ASSERT_EQ(rec.texts().size(), 1);
    EXPECT_EQ(rec.texts()[0], "\"ab\" not found!");
    EXPECT_EQ(m_ed->CaretXY(), (TBufferCoord{3, 3}));
}

TEST_F(FindReplaceTest, CaseAndWholeWordOptions)
{
    struct Case {
        bool matchCase, word;
        TBufferCoord first;
    };
    // The words begin in columns 1, 6, 10 and 15. Without options "Abc" matches the start of
    // "Abcd" in 1. With case, "abc" skips both capitals and hits "abcd" in 10. As a whole word
    // "Abc" is found in 6, and with both options "abc" in 15.
    const Case cases[] = {{false, false, {1, 1}}, {true, false, {10, 1}}, {false, true, {6, 1}},
                          {true, true, {15, 1}}};
    for (const Case &c : cases) {
        m_ed->SetText("Abcd Abc abcd abc");
        m_ed->SetCaretXY({1, 1});
        command("ActionFind")->trigger();
        m_dlg->SetFindText(c.matchCase ? "abc" : "Abc");
        // Both boxes are set in each round, on or off, because the shared dialog would otherwise
        // keep the state of the previous case.
        m_dlg->cbCase->setChecked(c.matchCase);
        m_dlg->cbWord->setChecked(c.word);
        m_dlg->btnSearch->click();
        EXPECT_EQ(m_ed->BlockBegin(), c.first) << c.matchCase << c.word;
    }
}

TEST_F(FindReplaceTest, ReplaceWithConfirmationYesNoAllCancel)
{
    m_ed->SetText("m m m\r\nm m");
    m_ed->SetCaretXY({1, 1});
    press(Qt::Key_R, Qt::ControlModifier);
    m_dlg->SetFindText("m");
    m_dlg->SetReplaceText("W");
    m_dlg->cbAutoclose->setChecked(true);
    ASSERT_TRUE(m_dlg->cbConfirm->isChecked());
    {
        // "No" at the first match asks for the second at once; "Yes" there
        // replaces it and stops.
        ConfirmAnswers answers({raSkip, raReplace});
        m_dlg->btnSearch->click();
        ASSERT_EQ(answers.prompts.size(), 2);
        EXPECT_EQ(answers.prompts[0], "Replace this match of \"m\"\nby \"W\"?");
        EXPECT_EQ(m_ed->Text(), "m W m\r\nm m");
        // The question sits below the match, beside it.
        const QPoint matchAt = m_ed->ScreenPosOf({3, 1});
        EXPECT_GT(answers.positions[1].y(), matchAt.y());
    }
    {
        // Replace all: "All" at the first question replaces the rest silently.
        ConfirmAnswers answers({raReplaceAll});
        m_dlg->btnReplAll->click();
        // The m in column 1 stays, because the search goes on from the caret, which the last
        // replacement left behind the W in column 3.
        EXPECT_EQ(m_ed->Text(), "m W W\r\nW W");
    }
    {
        // Replace all from the beginning: "Yes", then "Cancel" keeps the first.
        m_ed->SetText("m m m");
        m_dlg->rbFromBeginning->click();
        ConfirmAnswers answers({raReplace, raCancel});
        m_dlg->btnReplAll->click();
        EXPECT_EQ(m_ed->Text(), "W m m");
    }
    {
        // One "Replace all" is one undo step whatever the answers were.
        m_ed->SetText("m m m\r\nm m");
        m_dlg->rbFromBeginning->click();
        // Five matches and five answers: yes, no, yes in the first line, then yes, no in the
        // second, which gives "W m W" and "W m".
        ConfirmAnswers answers({raReplace, raSkip, raReplace, raReplace, raSkip});
        m_dlg->btnReplAll->click();
        EXPECT_EQ(m_ed->Text(), "W m W\r\nW m");
        // A single Undo has to bring back all three replaced matches.
        m_ed->Undo();
        EXPECT_EQ(m_ed->Text(), "m m m\r\nm m");
    }
    m_dlg->rbFromCursor->click();
}

// "from beginning" starts the first search at the beginning; every later
// "&Replace" goes on from there, and after "&Continue" replaces the match
// that "&Continue" selected.
TEST_F(FindReplaceTest, FromBeginningReplaceGoesOnFromTheLastMatch)
{
    struct {
        const char *text, *search, *replace;
        int continues, replaces;
        const char *result;
    } cases[] = {
        {"a1 a2 a3", "a", "b", 2, 1, "a1 b2 a3"},
        {"foo foo foo", "foo", "foobar", 0, 3, "foobar foobar foobar"},
        {"x y x y x", "x", "z", 1, 2, "z y z y x"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.result);
        m_ed->SetText(QString::fromLatin1(c.text));
        m_ed->SetCaretXY({int(strlen(c.text)) + 1, 1}); // the caret at the end
        command("ActionReplace")->trigger();
        m_dlg->SetFindText(QString::fromLatin1(c.search));
        m_dlg->SetReplaceText(QString::fromLatin1(c.replace));
        m_dlg->cbConfirm->setChecked(false);
        m_dlg->cbAutoclose->setChecked(true);
        // Clicking the other choice first makes "from beginning" a fresh choice in each round. The
        // button may still be checked from the case before, and the search would then go on from
        // the last match.
        m_dlg->rbFromCursor->click();
        m_dlg->rbFromBeginning->click();
        for (int i = 0; i < c.continues; ++i)
            m_dlg->btnRepeat->click();
        for (int i = 0; i < c.replaces; ++i)
            m_dlg->btnSearch->click();
        EXPECT_EQ(m_ed->Text(), QString::fromLatin1(c.result));
    }
    m_dlg->rbFromCursor->click();
}

// The real question, not the test hook: it belongs to the find dialog, so
// the window manager stacks it above that dialog rather than behind it.
TEST_F(FindReplaceTest, TheQuestionIsOwnedByTheFindDialog)
{
    m_ed->SetText("m m");
    m_ed->SetCaretXY({1, 1});
    press(Qt::Key_R, Qt::ControlModifier);
    m_dlg->SetFindText("m");
    m_dlg->SetReplaceText("W");
    ASSERT_TRUE(m_dlg->cbConfirm->isChecked());
    // No ConfirmAnswers object exists in this test, so the real question opens.
    bool asked = false;
    QWidget *owner = nullptr;
    QString caption;
    QElapsedTimer since;
    since.start();
    QTimer poll;
    poll.setInterval(10);
    // The search button's click() does not return until the question is answered, so the answer
    // has to come from a timer started before it.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (auto *q = qobject_cast<TConfirmReplDialog *>(QApplication::activeModalWidget())) {
            poll.stop();
            asked = true;
            // Owner and title are read before "Yes" is clicked, as the question may no longer
            // exist afterwards.
            owner = q->parentWidget();
            caption = q->windowTitle();
            q->btnYes->click();
        } else if (since.elapsed() > 5000) {
            // Never shown: whatever else is modal is closed so the test ends.
            poll.stop();
            if (QWidget *m = QApplication::activeModalWidget())
                m->close();
        }
    });
    poll.start();
    m_dlg->btnSearch->click();
    poll.stop();
    EXPECT_TRUE(asked);
    EXPECT_EQ(owner, static_cast<QWidget *>(m_dlg));
    EXPECT_EQ(caption, "Confirm replacement");
    // One "Yes" replaces the first match and stops; the second m stays.
    EXPECT_EQ(m_ed->Text(), "W m");
}

TEST_F(FindReplaceTest, ContinueThenReplaceReplacesTheSelectedMatch)
{
    m_ed->SetText("a1 a2 a3");
    m_ed->SetCaretXY({1, 1});
    command("ActionReplace")->trigger();
    m_dlg->SetFindText("a");
    m_dlg->SetReplaceText("b");
    m_dlg->cbConfirm->setChecked(false);
    m_dlg->cbAutoclose->setChecked(true);
    m_dlg->btnRepeat->click();
    m_dlg->btnRepeat->click();
    // The matches start in columns 1, 4 and 7; the second repeat stops at 4. The replacement must
    // change this one and not move on to 7.
    EXPECT_EQ(m_ed->BlockBegin(), (TBufferCoord{4, 1}));
    m_dlg->btnSearch->click();
    EXPECT_EQ(m_ed->Text(), "a1 b2 a3");
}

TEST_F(FindReplaceTest, F3AfterReplaceModeReplacesTheNextMatchShiftF3ThePrevious)
{
    m_ed->SetText("q q q q");
    m_ed->SetCaretXY({4, 1});
    command("ActionReplace")->trigger();
    m_dlg->SetFindText("q");
    m_dlg->SetReplaceText("Z");
    // The dialog is dismissed without a search; F3 must still use its two texts and stay in
    // replace mode.
    m_dlg->CancelBtn->click();
    {
        ConfirmAnswers answers({raReplace});
        press(Qt::Key_F3);
        // The letters stand in columns 1, 3, 5 and 7. From column 4 the next match is the one in
        // 5.
        EXPECT_EQ(m_ed->Text(), "q q Z q");
    }
    {
        ConfirmAnswers answers({raReplace});
        // From column 3 the previous match is the one in column 1, so the q right at the caret
        // stays.
        m_ed->SetCaretXY({3, 1});
        press(Qt::Key_F3, Qt::ShiftModifier);
        EXPECT_EQ(m_ed->Text(), "Z q Z q");
    }
}

TEST_F(FindReplaceTest, OneDialogServesTheActiveDocument)
{
    m_ed->SetText("first doc");
    command("ActionFind")->trigger();
    m_dlg->cbAutoclose->setChecked(true);
    // The dialog was opened from the first document, but the new one is active now and has to be
    // the one searched.
    TMDIForm *second = m_docs->NewDocument(ftText, false);
    second->TextBuffer->SetText("the doc two");
    second->TextBuffer->SetCaretXY({1, 1});
    m_dlg->SetFindText("doc");
    m_dlg->btnSearch->click();
    EXPECT_EQ(second->TextBuffer->BlockBegin(), (TBufferCoord{5, 1}));
    // The first document contains "doc" too, so a search in the wrong one would leave a selection
    // here.
    EXPECT_FALSE(m_ed->SelAvail());
}

TEST_F(FindReplaceTest, HistoriesKeepTwentyAndAreStoredAtTheEnd)
{
    m_ed->SetText("t");
    command("ActionFind")->trigger();
    m_dlg->cbAutoclose->setChecked(true);
    // None of the texts occurs in "t", so each search ends with a "not found" message, which the
    // recorder takes instead of a message box.
    testutil::MessageRecorder rec;
    for (int i = 0; i < 22; ++i) {
        m_dlg->SetFindText(QStringLiteral("w%1").arg(i));
        m_dlg->btnSearch->click();
    }
    // The entry found is neither moved to the front nor given the new spelling, which the index
    // check below shows.
    m_dlg->SetFindText("W5"); // already there, without regard to case
    m_dlg->btnSearch->click();
    const QStringList history = m_dlg->FindHistory();
    // 22 texts went in, newest first, and the two oldest, "w0" and "w1", dropped out. "w5"
    // therefore stands at index 21 - 5 = 16.
    ASSERT_EQ(history.size(), 20);
    EXPECT_EQ(history.first(), "w21");
    EXPECT_EQ(history.last(), "w2");
    EXPECT_EQ(history.indexOf("w5"), 16);
    // Closing writes the histories and options to the settings file. The window is closed but not
    // destroyed, so the dialog pointer is still there for TearDown.
    m_main->close();
    const auto ini = TUnicodeIniFile::CreateForRead(iniName());
    EXPECT_EQ(ini->ReadString("Find", "Text0", ""), "w21");
    EXPECT_EQ(ini->ReadString("Find", "Text19", ""), "w2");
    // The default is false, so true can only be the value stored for the box checked above.
    EXPECT_TRUE(ini->ReadBool("FindReplaceDialog", "AutoClose", false));
}
