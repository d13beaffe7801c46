// The keyboard layout through the real main window: the catalogue against
// the commands that exist, a key given in the dialog working at once in
// every document, the menus and after a restart, the layout file refused,
// kept and replaced, conflicts, Cancel, load and save, the overview and
// the default layout.
#include "app/shell/documentmanager.h"
#include "app/shell/hauptform.h"
#include "app/shell/keyboardcontroller.h"
#include "common/testutil.h"
#include "document/ui/editorcontrol.h"
#include "keyboard/core/keystrokes.h"
#include "keyboard/ui/keyboarddialog.h"
#include "keyboard/ui/showkeycodes.h"
#include "mainwindowtest.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSet>
#include <QTest>
#include <QTreeWidget>
#include <QtEndian>
#include <Qsci/qsciscintilla.h>
#include <functional>
#include <gtest/gtest.h>

namespace {
// Bold has Ctrl+B by default. The tests give it Ctrl+Alt+B, a key no other command holds, so the
// dialog changes it without asking.
const QKeyCombination kCtrlAltB(Qt::ControlModifier | Qt::AltModifier, Qt::Key_B);
const QKeyCombination kCtrlB(Qt::ControlModifier, Qt::Key_B);

// These tests send keys to a live editor, so the window is started in SetUp. Tests that need a
// layout file on disk before the start use the other fixture below.
class KeyboardLayoutTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        // A fatal failure inside StartShown returns just from that helper. The macro makes SetUp
        // fail as well, and then gtest skips the test body instead of running it on a null m_main.
        ASSERT_NO_FATAL_FAILURE(StartShown());
    }
    TKeyboardController *Keys() const { return m_main->Keyboard(); }
    // Cutting the last three characters turns "x.ini" into "x.key", so the layout file lies beside
    // the ini file under the same base name. This relies on the ini name ending in a three-letter
    // extension.
    QString KeyFile() const
    {
        QString name = iniName();
        name.chop(3);
        return name + "key";
    }
    QAction *Item(const char *name) const { return m_main->findChild<QAction *>(QString::fromLatin1(name)); }
    // Each document owns its own set of actions under the same object names, so the search runs
    // over one document's list, not over the main window's children. Returns null when the name is
    // not there.
    static QAction *DocAction(TMDIForm *w, const QString &name)
    {
        for (QAction *a : w->Actions())
            if (a->objectName() == name)
                return a;
        return nullptr;
    }
    // Runs steps on the dialog opened by "&Edit layout ...".
    void EditLayout(const std::function<void(TKeyboardDialog &)> &steps)
    {
        TKeyboardDialog *d = Keys()->Dialog();
        ASSERT_NE(d, nullptr);
        // The steps are armed before trigger(), because the modal dialog holds that call until it
        // is closed. For the same reason the steps must end with a click on btnOk or btnCancel,
        // and may use the caller's locals by reference.
        testutil::AnswerModal(*d, [d, steps] { steps(*d); });
        QAction *item = Item("itmEditKexboard");
        ASSERT_NE(item, nullptr);
        ASSERT_TRUE(item->isEnabled());
        item->trigger();
    }
    // Selects the command of the action and records key for it.
    static void Record(TKeyboardDialog &d, const QAction *a, QKeyCombination key)
    {
        d.SelectCategory(a->property("category").toString());
        ASSERT_TRUE(d.SelectCommand(a->statusTip())) << a->statusTip().toStdString();
        EXPECT_EQ(d.stxCommand->text(), a->statusTip());
        // Plain text keeps a status tip that contains markup characters from being shown as rich
        // text, which a QLabel would otherwise guess from the content.
        EXPECT_EQ(d.stxCommand->textFormat(), Qt::PlainText);
        QTest::keyClick(d.hkKey, key.key(), key.keyboardModifiers());
    }
    // The text the key gives in an empty document.
    static QString Press(TMDIForm *w, QKeyCombination key)
    {
        // A closed dialog gives the main window back to the user; the
        // window manager activates it again.
        QWidget *top = w->window();
        if (QApplication::activeWindow() != top) {
            top->activateWindow();
            // The wait runs the event loop until the activation arrives. EXPECT is used because
            // gtest's ASSERT macros return without a value and do not compile in a function that
            // returns a QString.
            EXPECT_TRUE(QTest::qWaitFor([top] { return QApplication::activeWindow() == top; }));
        }
        // Emptying the text first means the result holds nothing but what this key produced:
        // "<b></b>" for Bold, an empty string for a key that inserts nothing.
        w->TextBuffer->SetText(QString());
        QsciScintilla *editor = w->TextBuffer->Sci();
        editor->setFocus();
        QTest::keyClick(editor, key.key(), key.keyboardModifiers());
        return w->TextBuffer->Text();
    }
    // Looks at the rows shown at the moment, so the command's category has to be selected first.
    // "not listed" keeps a missing row apart from a command without a key, whose row reads
    // "(none)".
    static QString RowKey(const TKeyboardDialog &d, const QString &name)
    {
        for (int i = 0; i < d.KeyCmdList->topLevelItemCount(); ++i)
            if (d.KeyCmdList->topLevelItem(i)->text(0) == name)
                return d.KeyCmdList->topLevelItem(i)->text(1);
        return "not listed";
    }
    // Quits as the user does, answering No to every question.
    void Restart()
    {
        {
            // The inner block ends the recorder before the new window starts. The old window is
            // destroyed there too, so pointers to its documents and actions are dead after Restart
            // and must be fetched again.
            testutil::MessageRecorder rec({}, QMessageBox::No);
            m_main->close();
            m_main.reset();
        }
        ASSERT_NO_FATAL_FAILURE(StartShown());
    }
    // Finds the item in the menus as they stand now. Its shortcut follows the active document, so
    // callers look it up again after switching documents.
    QAction *MenuItem(const QString &name) const
    {
        // A lambda cannot call itself by name unless it is held in a std::function. The search is
        // depth first: an action's own name is compared before its submenu is entered, and null
        // means no match below this list.
        std::function<QAction *(const QList<QAction *> &)> find = [&](const QList<QAction *> &actions) -> QAction * {
            for (QAction *a : actions) {
                if (a->objectName() == name)
                    return a;
                if (a->menu())
                    if (QAction *found = find(a->menu()->actions()))
                        return found;
            }
            return nullptr;
        };
        for (QMenu *m : m_main->MenuBarMenus())
            if (QAction *a = find(m->actions()))
                return a;
        return nullptr;
    }
};

} // namespace

// Checks the catalogue from both sides: every action with a command tag must be found in it, and
// the totals must match, so that it holds nothing beyond the editor commands and these actions.
TEST_F(KeyboardLayoutTest, CatalogueHoldsEveryCommandOfBothWindowsOnce)
{
    const TTesselCommands &c = Keys()->Commands();
    ASSERT_GT(c.Count(), 2);
    EXPECT_EQ(c.Item(0).FCategory, "Editor");
    EXPECT_EQ(c.Item(0).FCount, 74);
    // The set drops duplicates while total counts every entry. If one number stood in two
    // categories, total would be one higher than the size of the set.
    QSet<int> numbers;
    int total = 0;
    for (int i = 0; i < c.Count(); ++i)
        for (const auto &cmd : c.Item(i).FCommands) {
            ++total;
            numbers.insert(cmd.first);
            EXPECT_TRUE(IsKnownCommandNumber(cmd.first)) << cmd.first;
        }
    EXPECT_EQ(numbers.size(), total) << "a number twice";

    // The commands are spread over two windows, and the document half can be read only from an
    // open document.
    TMDIForm *w = m_docs->ActiveDocument();
    ASSERT_NE(w, nullptr);
    QList<QAction *> actions = m_main->Actions.all();
    actions += w->Actions();
    int tagged = 0;
    for (const QAction *a : actions) {
        // An action without the property yields 0 here and is passed over below.
        const int tag = a->property("tag").toInt();
        SCOPED_TRACE(a->objectName().toStdString());
        // Editor commands have low numbers such as 1 and 2, so an action tag from 1 to 1001 must
        // not happen to hit a catalogue number. 0 means no tag and is exempt.
        if (tag <= 1001) {
            EXPECT_FALSE(c.IsCommand(tag) && tag != 0);
            continue;
        }
        ++tagged;
        EXPECT_TRUE(c.IsCommand(tag));
        EXPECT_EQ(c.CategoryOf(tag), a->property("category").toString());
        if (!a->statusTip().isEmpty()) {
            EXPECT_EQ(c.CommandName(tag), a->statusTip());
        }
        // A command has its entry in the key list even when it has no key. A negative index would
        // mean the entry is missing, and the dialog would have nothing to change.
        EXPECT_GE(FindCommandEntry(Keys()->ActKeyStrokes(), tag), 0);
    }
    // 74 are the editor's own commands, counted above, and the rest must be the tagged actions. A
    // catalogue entry without an action would make the total too high.
    EXPECT_EQ(total, 74 + tagged);
    // Every command has a row in the dialog but the five body colours and
    // the project manager; one without a hint goes by its caption.
    QStringList nameless;
    for (const QAction *a : actions) {
        const int tag = a->property("tag").toInt();
        if (tag > 1001 && c.CommandName(tag).isEmpty())
            nameless << a->objectName();
    }
    // Sorting makes the comparison independent of the order in which the windows list their
    // actions.
    nameless.sort();
    EXPECT_EQ(nameless, (QStringList{"ActionActColor", "ActionBgColor", "ActionLinkColor", "ActionProjectManager",
                                     "ActionTextColor", "ActionVisitColor"}));
    const QAction *image = DocAction(w, "ActionImage");
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(c.CommandName(image->property("tag").toInt()), "Insert image");
    // Every editor command has an entry of the list, and the adapter runs
    // it (Help has no editor action).
    for (const TEditorCommandInfo &e : EditorCommandTable()) {
        EXPECT_GE(FindCommandEntry(Keys()->ActKeyStrokes(), e.Number), 0) << e.Number;
        if (e.Command != ecContextHelp) {
            EXPECT_TRUE(w->TextBuffer->ExecuteCommand(e.Command)) << e.Number;
        }
    }
    EXPECT_TRUE(Item("itmResetKeyboard")->isEnabled());
}

TEST_F(KeyboardLayoutTest, AKeyGivenInTheDialogWorksAtOnceEverywhereAndAfterARestart)
{
    TMDIForm *first = m_docs->ActiveDocument();
    ASSERT_NE(first, nullptr);
    TMDIForm *second = m_docs->NewDocument(ftHtml, false);
    ASSERT_NE(second, nullptr);
    // Shows the default key at work first, so that the empty result for Ctrl+B further down proves
    // a change.
    EXPECT_EQ(Press(second, kCtrlB), "<b></b>");
    // The dialog finds a command by category and status tip, so the action of either document
    // serves to name it.
    QAction *bold = DocAction(second, "ActionBold");
    ASSERT_NE(bold, nullptr);

    {
        // No answers are prepared: Ctrl+Alt+B is free, and a question or message here would fail
        // the check after the dialog.
        testutil::MessageRecorder rec;
        EditLayout([&](TKeyboardDialog &d) {
            Record(d, bold, kCtrlAltB);
            EXPECT_EQ(d.hkKey->text(), "Ctrl+Alt+B");
            QTest::mouseClick(d.btnChange, Qt::LeftButton);
            // The row shows the new key as soon as btnChange is clicked, while the dialog is still
            // open. The documents are checked after btnOk.
            EXPECT_EQ(RowKey(d, bold->statusTip()), "Ctrl+Alt+B");
            QTest::mouseClick(d.btnOk, Qt::LeftButton);
        });
        EXPECT_TRUE(rec.texts().isEmpty()) << rec.texts().join("|").toStdString();
    }
    // The first document was not the active one when the layout changed, so it shows that the new
    // key reaches the background documents as well.
    for (TMDIForm *w : {first, second}) {
        m_docs->ActivateDocument(w->WinIndex);
        EXPECT_EQ(DocAction(w, "ActionBold")->shortcut(), QKeySequence(kCtrlAltB));
        EXPECT_EQ(Press(w, kCtrlAltB), "<b></b>");
        // The new key replaces the old one and is not added to it, so Ctrl+B now inserts nothing.
        EXPECT_EQ(Press(w, kCtrlB), "");
        // The active document's menu shows the new key.
        QAction *item = MenuItem("ActionBold");
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->shortcut().toString(QKeySequence::NativeText), "Ctrl+Alt+B");
    }
    // A document opened later gets it too.
    TMDIForm *third = m_docs->NewDocument(ftHtml, false);
    EXPECT_EQ(Press(third, kCtrlAltB), "<b></b>");

    ASSERT_NO_FATAL_FAILURE(Restart());
    const QByteArray bytes = testutil::readFile(KeyFile());
    ASSERT_GE(bytes.size(), 4);
    // The file is a 4-byte little-endian count followed by 10 bytes per entry, so three entries
    // make 34 bytes. The size check before it makes sure that the four count bytes can be read.
    EXPECT_EQ(bytes.size(), 10 * qFromLittleEndian<qint32>(bytes.constData()) + 4);
    TMDIForm *w = m_docs->ActiveDocument();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(Press(w, kCtrlAltB), "<b></b>");
    EXPECT_EQ(MenuItem("ActionBold")->shortcut(), QKeySequence(kCtrlAltB));
}

TEST_F(KeyboardLayoutTest, AMainWindowCommandTakesItsKeyAndTheSecondKeyGoesWhenTaken)
{
    QAction *save = m_main->Actions["ActionSave"];
    // Save starts with two keys, F2 first and Ctrl+S second. The two changes below take them away
    // one after the other.
    ASSERT_EQ(save->shortcuts(), (QList<QKeySequence>{QKeySequence("F2"), QKeySequence("Ctrl+S")}));
    // Ctrl+S to "Select all": Save keeps F2 only; then Save gets Ctrl+Alt+F8 (F8 finds misspellings).
    testutil::MessageRecorder rec;
    EditLayout([&](TKeyboardDialog &d) {
        d.SelectCategory("Editor");
        ASSERT_TRUE(d.SelectCommand("Select all"));
        // Ctrl+S is Save's second key, and it moves without a question: the recorder must stay
        // empty. A key that is a command's first one asks, as the next test shows.
        QTest::keyClick(d.hkKey, Qt::Key_S, Qt::ControlModifier);
        QTest::mouseClick(d.btnChange, Qt::LeftButton);
        Record(d, save, QKeyCombination(Qt::ControlModifier | Qt::AltModifier, Qt::Key_F8));
        QTest::mouseClick(d.btnChange, Qt::LeftButton);
        QTest::mouseClick(d.btnOk, Qt::LeftButton);
    });
    EXPECT_TRUE(rec.texts().isEmpty()) << rec.texts().join("|").toStdString();
    // Ctrl+Alt+F8 replaced F2, and Ctrl+S did not come back with the change, so one key is left.
    EXPECT_EQ(save->shortcuts(), (QList<QKeySequence>{QKeySequence("Ctrl+Alt+F8")}));
    TMDIForm *w = m_docs->ActiveDocument();
    w->TextBuffer->SetText("abc");
    w->TextBuffer->Sci()->setFocus();
    // The text "abc" ends up selected only if Ctrl+S now reaches "Select all" in the editor.
    QTest::keyClick(w->TextBuffer->Sci(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(w->TextBuffer->SelText(), "abc");
}

TEST_F(KeyboardLayoutTest, ATakenKeyMovesOnlyAfterYesAndCancelKeepsEverything)
{
    // This must be a copy. A reference would compare the list with itself after the dialog.
    const TKeyStrokeList before = Keys()->ActKeyStrokes();
    QAction *listItem = DocAction(m_docs->ActiveDocument(), "ActionListItem");
    ASSERT_NE(listItem, nullptr);
    ASSERT_EQ(listItem->shortcut(), QKeySequence("Ctrl+L"));
    // The answers are used in order: No for the first click on btnChange, Yes for the second.
    testutil::MessageRecorder rec({QMessageBox::No, QMessageBox::Yes});
    EditLayout([&](TKeyboardDialog &d) {
        d.SelectCategory("Editor");
        ASSERT_TRUE(d.SelectCommand("Select all"));
        QTest::keyClick(d.hkKey, Qt::Key_L, Qt::ControlModifier);
        QTest::mouseClick(d.btnChange, Qt::LeftButton);
        EXPECT_EQ(RowKey(d, "Select all"), "Ctrl+A");
        ASSERT_TRUE(d.SelectCommand("Select all"));
        QTest::keyClick(d.hkKey, Qt::Key_L, Qt::ControlModifier);
        QTest::mouseClick(d.btnChange, Qt::LeftButton);
        EXPECT_EQ(RowKey(d, "Select all"), "Ctrl+L");
        // Ctrl+L was held twice, by the editor's "Insert line" and by the list item action. After
        // Yes both lose it, although the question names just the list item.
        EXPECT_EQ(RowKey(d, "Insert line"), "(none)");
        d.SelectCategory(listItem->property("category").toString());
        EXPECT_EQ(RowKey(d, listItem->statusTip()), "(none)");
        // "Delete code" takes a key away.
        d.SelectCategory("Editor");
        ASSERT_TRUE(d.SelectCommand("Word left"));
        QTest::mouseClick(d.btnDelete, Qt::LeftButton);
        EXPECT_EQ(RowKey(d, "Word left"), "(none)");
        QTest::mouseClick(d.btnCancel, Qt::LeftButton);
    });
    // The two questions come from the two attempts with Ctrl+L. Deleting a key and cancelling ask
    // nothing.
    ASSERT_EQ(rec.requests().size(), 2u);
    const TMessageRequest &q = rec.requests()[0];
    EXPECT_EQ(q.title, "Keyboard layout");
    EXPECT_EQ(q.text, "Key code \"Ctrl+L\" is used for command\n" + listItem->statusTip() + "\nOverwrite?");
    EXPECT_EQ(q.buttons, QMessageBox::Yes | QMessageBox::No);
    EXPECT_TRUE(q.at.has_value());
    // Cancel: nothing changed.
    EXPECT_EQ(Keys()->ActKeyStrokes(), before);
    EXPECT_EQ(listItem->shortcut(), QKeySequence("Ctrl+L"));
}

TEST_F(KeyboardLayoutTest, ALayoutSavedAndLoadedInTheDialogIsTheSameList)
{
    const QString file = m_tmp.filePath("mine.key");
    QStringList asked;
    // Stands in for the file dialog and notes each call as "save flag|title|folder", with 1 for
    // saving and 0 for loading. The hook is static and refers to locals of this test, so it has to
    // be cleared before they go out of scope.
    TKeyboardDialog::SetFileAsk([&](bool save, const QString &title, const QString &folder) {
        asked << QString("%1|%2|%3").arg(save).arg(title, folder);
        return file;
    });
    TKeyStrokeList saved, loaded;
    EditLayout([&](TKeyboardDialog &d) {
        Record(d, DocAction(m_docs->ActiveDocument(), "ActionBold"), kCtrlAltB);
        QTest::mouseClick(d.btnChange, Qt::LeftButton);
        QTest::mouseClick(d.btnSave, Qt::LeftButton);
        // The working list holds the changes made in the open dialog, so the saved file contains
        // Ctrl+Alt+B before btnOk is clicked.
        saved = d.WorkingList();
        d.SelectCategory("Editor");
        ASSERT_TRUE(d.SelectCommand("Word left"));
        // Taking a key away after saving gives the load something to undo. Without this step the
        // two lists would be equal even if loading did nothing.
        QTest::mouseClick(d.btnDelete, Qt::LeftButton);
        QTest::mouseClick(d.btnLoad, Qt::LeftButton);
        loaded = d.WorkingList();
        EXPECT_EQ(RowKey(d, "Word left"), "Ctrl+Left");
        QTest::mouseClick(d.btnOk, Qt::LeftButton);
    });
    TKeyboardDialog::SetFileAsk({});
    EXPECT_EQ(loaded, saved);
    EXPECT_EQ(testutil::readFile(file), KeyFileBytes(saved));
    const QString folder = QFileInfo(iniName()).absolutePath();
    EXPECT_EQ(asked, (QStringList{"1|Save keyboard layout|" + folder, "0|Load keyboard layout|" + folder}));

    // A damaged layout is not loaded: the message names it, the list stays.
    QByteArray damaged = testutil::readFile(file);
    // One byte less breaks the rule of 4 plus 10 bytes per entry, so the count no longer fits the
    // size.
    damaged.chop(1);
    ASSERT_TRUE(testutil::writeFile(file, damaged));
    TKeyboardDialog::SetFileAsk([&](bool, const QString &, const QString &) { return file; });
    testutil::MessageRecorder rec;
    EditLayout([&](TKeyboardDialog &d) {
        const TKeyStrokeList was = d.WorkingList();
        QTest::mouseClick(d.btnLoad, Qt::LeftButton);
        EXPECT_EQ(d.WorkingList(), was);
        QTest::mouseClick(d.btnCancel, Qt::LeftButton);
    });
    TKeyboardDialog::SetFileAsk({});
    ASSERT_EQ(rec.texts().size(), 1);
    EXPECT_TRUE(rec.texts()[0].contains("\"" + file + "\"")) << rec.texts()[0].toStdString();
}

TEST_F(KeyboardLayoutTest, TheOverviewListsTheKeysAndSortsByAColumn)
{
    EditLayout([&](TKeyboardDialog &d) {
        Record(d, DocAction(m_docs->ActiveDocument(), "ActionBold"), kCtrlAltB);
        // The change is not confirmed with btnOk yet. The overview must show it all the same,
        // since it lists the dialog's working list.
        QTest::mouseClick(d.btnChange, Qt::LeftButton);
        TShowKeyCodes *o = d.Overview();
        // The overview is a second modal window on top of the dialog, so its checks are armed
        // before btnOverview is clicked below.
        testutil::AnswerModal(*o, [&] {
            EXPECT_EQ(o->windowTitle(), "Keyboard layout - Overview");
            QTreeWidget *l = o->lvKeys;
            int withKey = 0;
            for (const TKeyStroke &e : d.WorkingList())
                withKey += e.HasKey();
            EXPECT_EQ(l->topLevelItemCount(), withKey);
            // Sorted by key text at first.
            for (int i = 1; i < l->topLevelItemCount(); ++i)
                EXPECT_LE(l->topLevelItem(i - 1)->text(0).compare(l->topLevelItem(i)->text(0), Qt::CaseInsensitive), 0);
            const QList<QTreeWidgetItem *> b = l->findItems("Ctrl+Alt+B", Qt::MatchExactly, 0);
            ASSERT_EQ(b.size(), 1);
            EXPECT_EQ(b[0]->text(1), "Fonts");
            EXPECT_EQ(b[0]->text(2), DocAction(m_docs->ActiveDocument(), "ActionBold")->statusTip());
            // A click on "Category" groups the editor's rows together.
            QHeaderView *h = l->header();
            // sectionViewportPosition gives the left edge of column 1, and 5 pixels to the right
            // at half height lies inside its header. The click goes to the viewport, the widget of
            // a header view that receives the mouse.
            QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(h->sectionViewportPosition(1) + 5, h->height() / 2));
            EXPECT_EQ(l->sortColumn(), 1);
            int first = -1, last = -1, count = 0;
            for (int i = 0; i < l->topLevelItemCount(); ++i)
                if (l->topLevelItem(i)->text(1) == "Editor") {
                    if (first < 0)
                        first = i;
                    last = i;
                    ++count;
                }
            EXPECT_GT(count, 40);
            // The rows form one block when the span equals the count: rows 10 to 14 span 14 - 10 +
            // 1 = 5. A row of another category in between would make the span larger than the
            // count.
            EXPECT_EQ(last - first + 1, count);
            // Closes the overview so that the click on btnOverview returns and the dialog can be
            // closed in turn.
            o->accept();
        });
        QTest::mouseClick(d.btnOverview, Qt::LeftButton);
        QTest::mouseClick(d.btnOk, Qt::LeftButton);
    });
}

// Bold is moved off its default key first, so that a reset can be told from a reset that was
// declined.
TEST_F(KeyboardLayoutTest, DefaultLayoutAsksAndNeedsADocument)
{
    EditLayout([&](TKeyboardDialog &d) {
        Record(d, DocAction(m_docs->ActiveDocument(), "ActionBold"), kCtrlAltB);
        QTest::mouseClick(d.btnChange, Qt::LeftButton);
        QTest::mouseClick(d.btnOk, Qt::LeftButton);
    });
    {
        testutil::MessageRecorder rec({QMessageBox::No});
        Item("itmResetKeyboard")->trigger();
        ASSERT_EQ(rec.texts(), QStringList{"Reset keyboard layout to default?"});
        EXPECT_EQ(rec.requests()[0].buttons, QMessageBox::Yes | QMessageBox::No);
    }
    // After No the changed layout is still in force.
    EXPECT_EQ(Press(m_docs->ActiveDocument(), kCtrlAltB), "<b></b>");
    {
        testutil::MessageRecorder rec({QMessageBox::Yes});
        Item("itmResetKeyboard")->trigger();
        // The question is the one message: a reset that succeeds reports nothing more.
        EXPECT_EQ(rec.texts().size(), 1);
    }
    TMDIForm *w = m_docs->ActiveDocument();
    EXPECT_EQ(DocAction(w, "ActionBold")->shortcut(), QKeySequence(kCtrlB));
    EXPECT_EQ(Press(w, kCtrlB), "<b></b>");
    // Without a document it does nothing.
    {
        testutil::MessageRecorder rec({}, QMessageBox::No);
        ASSERT_TRUE(m_docs->CloseAllDocuments(false));
    }
    // Closing may finish later in the event loop, so the count is polled while events are
    // processed.
    QTRY_COMPARE(m_docs->Count(), 0);
    ASSERT_EQ(m_docs->ActiveDocument(), nullptr);
    testutil::MessageRecorder rec;
    // With no document open even the question must not appear, which is why the recorder has no
    // answer ready.
    Item("itmResetKeyboard")->trigger();
    EXPECT_TRUE(rec.texts().isEmpty());
}

// A layout file that does not fit is named, the defaults apply and the file
// stays as it was, unless the user changes the layout.
class KeyFileStartTest : public MainWindowTest {
protected:
    QString KeyFile() const
    {
        QString name = iniName();
        name.chop(3);
        return name + "key";
    }
    // Unlike Restart this does not start again, so a test can read the layout file as quitting
    // left it, or write another one before it calls Start.
    void Quit()
    {
        testutil::MessageRecorder rec({}, QMessageBox::No);
        m_main->close();
        m_main.reset();
    }
};

TEST_F(KeyFileStartTest, ARefusedFileIsNamedAndKeptUnlessTheLayoutChanges)
{
    const QByteArray valid = KeyFileBytes({TKeyStroke{0x42, ksCtrl | ksAlt, 0, 0, 4712}, TKeyStroke{0x25, 0, 0, 0, 1}});
    // Two ways to be refused: the first file is one byte short, 23 bytes where two entries need
    // 24. The second has the right size of 14 bytes but names command 999, which does not exist.
    const std::vector<QByteArray> refused = {valid.left(valid.size() - 1),
                                             KeyFileBytes({TKeyStroke{0x42, ksCtrl, 0, 0, 999}})};
    // No window has run yet, so the folder may be missing, and writing the file would then fail.
    QDir().mkpath(QFileInfo(KeyFile()).absolutePath());
    for (const QByteArray &bytes : refused) {
        ASSERT_TRUE(testutil::writeFile(KeyFile(), bytes));
        {
            // The message about the file comes during Start, so the recorder must exist before it.
            testutil::MessageRecorder rec;
            ASSERT_NO_FATAL_FAILURE(Start());
            ASSERT_EQ(rec.texts().size(), 1);
            EXPECT_TRUE(rec.texts()[0].contains("\"" + KeyFile() + "\"")) << rec.texts()[0].toStdString();
        }
        TMDIForm *w = m_docs->ActiveDocument();
        ASSERT_NE(w, nullptr);
        for (QAction *a : w->Actions()) {
            if (a->objectName() == "ActionBold") {
                // The short file still holds an intact first entry that puts Bold on Ctrl+Alt+B.
                // Ctrl+B shows that a refused file is dropped as a whole and not used in part.
                EXPECT_EQ(a->shortcut(), QKeySequence(kCtrlB));
            }
        }
        Quit();
        // Quitting with an unchanged layout must not write the defaults over the refused file.
        EXPECT_EQ(testutil::readFile(KeyFile()), bytes);
    }

    // Changed, it is replaced by a valid one, which the next start loads.
    {
        // The last refused file is still on disk, so this start reports it again and the recorder
        // takes the message.
        testutil::MessageRecorder rec;
        ASSERT_NO_FATAL_FAILURE(Start());
    }
    TKeyboardDialog *d = m_main->Keyboard()->Dialog();
    testutil::AnswerModal(*d, [d] {
        d->SelectCategory("Editor");
        ASSERT_TRUE(d->SelectCommand("Word left"));
        QTest::mouseClick(d->btnDelete, Qt::LeftButton);
        QTest::mouseClick(d->btnOk, Qt::LeftButton);
    });
    m_main->findChild<QAction *>("itmEditKexboard")->trigger();
    // Copied, because Quit destroys the controller that owns the list.
    const TKeyStrokeList keys = m_main->Keyboard()->ActKeyStrokes();
    Quit();
    EXPECT_EQ(testutil::readFile(KeyFile()), KeyFileBytes(keys));
    testutil::MessageRecorder rec;
    ASSERT_NO_FATAL_FAILURE(Start());
    EXPECT_TRUE(rec.texts().isEmpty());
    EXPECT_EQ(m_main->Keyboard()->ActKeyStrokes(), keys);
}

TEST_F(KeyFileStartTest, AValidFileIsCompletedAndUnmappedKeysSurvive)
{
    // An old layout: Bold on Ctrl+Alt+B, a key without Qt key on Italic.
    const TKeyStrokeList old = {TKeyStroke{0x42, ksCtrl | ksAlt, 0, 0, 4712}, TKeyStroke{0xE9, ksCtrl, 0, 0, 4713},
                                TKeyStroke{0x25, 0, 0, 0, 1}};
    QDir().mkpath(QFileInfo(KeyFile()).absolutePath());
    ASSERT_TRUE(testutil::writeFile(KeyFile(), KeyFileBytes(old)));
    {
        testutil::MessageRecorder rec;
        ASSERT_NO_FATAL_FAILURE(Start());
        EXPECT_TRUE(rec.texts().isEmpty());
    }
    const TKeyStrokeList &keys = m_main->Keyboard()->ActKeyStrokes();
    // The file names three commands. The list is longer because the commands it lacks are added at
    // the start.
    ASSERT_GT(keys.size(), old.size());
    // The entries read from the file stay in front and in their order, and the additions follow
    // them. The check after quitting relies on the same order.
    EXPECT_EQ(keys.mid(0, 3), old);
    // The editor's Right came without key, Ctrl+B went to nobody.
    EXPECT_FALSE(keys[FindCommandEntry(keys, 2)].HasKey());
    TMDIForm *w = m_docs->ActiveDocument();
    for (QAction *a : w->Actions()) {
        if (a->objectName() == "ActionBold") {
            EXPECT_EQ(a->shortcut(), QKeySequence(kCtrlAltB));
        }
        if (a->objectName() == "ActionItalic") {
            // 0xE9 has no Qt key, so the action shows no shortcut. The stored code remains in the
            // list and is not cleared for that reason.
            EXPECT_TRUE(a->shortcut().isEmpty());
        }
    }
    Quit();
    // Written back with the completion, the unmapped key untouched.
    TKeyStrokeList read;
    ASSERT_EQ(ReadKeyFile(KeyFile(), read), kfOk);
    EXPECT_EQ(read.mid(0, 3), old);
}

// A command outside the layout keeps its window's key (Ctrl+F10, the text
// macros): the dialog refuses to give that key to a command of the layout,
// which would leave both without a working key.
TEST_F(KeyboardLayoutTest, AKeyOfACommandOutsideTheLayoutIsRefused)
{
    const TKeyStrokeList before = Keys()->ActKeyStrokes();
    testutil::MessageRecorder rec;
    EditLayout([&](TKeyboardDialog &d) {
        d.SelectCategory("Editor");
        ASSERT_TRUE(d.SelectCommand("Select all"));
        QTest::keyClick(d.hkKey, Qt::Key_F10, Qt::ControlModifier);
        QTest::mouseClick(d.btnChange, Qt::LeftButton);
        EXPECT_EQ(RowKey(d, "Select all"), "Ctrl+A");
        QTest::mouseClick(d.btnOk, Qt::LeftButton);
    });
    ASSERT_EQ(rec.texts().size(), 1);
    // The text has no "Overwrite?" line, unlike the question for a key held by a command of the
    // layout, because here the user has no choice.
    EXPECT_EQ(rec.texts()[0], "Key code \"Ctrl+F10\" is used for command\nShow text macros");
    // The dialog was closed with btnOk, so the list is the same because the change was refused,
    // not because it was cancelled.
    EXPECT_EQ(Keys()->ActKeyStrokes(), before);
}

// Ctrl+W selects the word through the editor's own command; given to
// another command it works there, and "Select word" no longer holds it.
TEST_F(KeyboardLayoutTest, CtrlWGivenToAnotherCommandFiresThatCommand)
{
    TMDIForm *w = m_docs->ActiveDocument();
    QAction *bold = DocAction(w, "ActionBold");
    ASSERT_NE(bold, nullptr);
    testutil::MessageRecorder rec({QMessageBox::Yes});
    const QKeyCombination ctrlW(Qt::ControlModifier, Qt::Key_W);
    EditLayout([&](TKeyboardDialog &d) {
        Record(d, bold, ctrlW);
        QTest::mouseClick(d.btnChange, Qt::LeftButton);
        QTest::mouseClick(d.btnOk, Qt::LeftButton);
    });
    ASSERT_EQ(rec.texts().size(), 1);
    EXPECT_EQ(rec.texts()[0], "Key code \"Ctrl+W\" is used for command\nSelect word\nOverwrite?");
    EXPECT_EQ(Press(w, ctrlW), "<b></b>");
    QAction *selectWord = w->findChild<QAction *>("pmiSelectWord");
    ASSERT_NE(selectWord, nullptr);
    // The key must leave the menu item as well. Two enabled actions sharing a shortcut are
    // ambiguous to Qt, and neither would be triggered.
    EXPECT_TRUE(selectWord->shortcut().isEmpty());
}

// Under X11 Ctrl+Shift+1 arrives as Ctrl+Shift+"!": the editor finds
// "Set marker 1" by the key, not by the character. The keys chosen give
// the same character on the US and the German layout.
TEST_F(KeyboardLayoutTest, SetMarkerKeysWorkWhenTheShiftedCharacterArrives)
{
    TMDIForm *w = m_docs->ActiveDocument();
    w->TextBuffer->SetText("one\r\ntwo\r\nthree\r\nfour");
    QsciScintilla *editor = w->TextBuffer->Sci();
    editor->setFocus();
    // key is what arrives, digit the marker it must set, and line the line on which the caret is
    // placed for it.
    struct TCase {
        Qt::Key key;
        int digit, line;
    };
    // The four lines differ, so a marker left by an earlier case cannot satisfy a later one. The
    // last case sends the plain digit, which must work too when Shift does not change the key.
    for (const TCase &c : {TCase{Qt::Key_Exclam, 1, 2}, TCase{Qt::Key_Dollar, 4, 3}, TCase{Qt::Key_Percent, 5, 4},
                           TCase{Qt::Key_1, 1, 1}}) {
        w->TextBuffer->SetCaretXY({1, c.line});
        QTest::keyClick(editor, c.key, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_EQ(w->TextBuffer->BookmarkAtLine(c.line), c.digit) << c.key;
    }
    w->TextBuffer->SetCaretXY({1, 4});
    QTest::keyClick(editor, Qt::Key_4, Qt::ControlModifier);
    EXPECT_EQ(w->TextBuffer->CaretXY().Line, 3);
    // The shifted character types as ever without Ctrl.
    w->TextBuffer->SetCaretXY({1, 1});
    QTest::keyClick(editor, Qt::Key_Exclam, Qt::ShiftModifier, 0);
    // SetCaretXY counts lines from 1 but Lines counts from 0, so this is the line where the caret
    // was placed and where "!" is typed in front of the text.
    EXPECT_TRUE(w->TextBuffer->Lines(0).startsWith("!")) << w->TextBuffer->Lines(0).toStdString();
}
