// Every default key of the document window's commands pressed in the
// editor of a real page in the main window: the command's key wins over the
// editor's own key table (Ctrl+N inserts "<br>", not an empty line).
#include "app/shell/documentmanager.h"
#include "app/shell/hauptform.h"
#include "common/testutil.h"
#include "document/ui/editorcontrol.h"
#include "mainwindowtest.h"
#include "markup/markedtext.h"
#include "markup/ui/inputtextdialog.h"
#include "markup/ui/refdialogs.h"
#include "markup/ui/valuedialogs.h"
#include "search/ui/findrepldialog.h"
#include "spell/ui/spellunderline.h"

#include <QDate>
#include <QLocale>

#include <QAction>
#include <QApplication>
#include <QTest>
#include <Qsci/qsciscintilla.h>
#include <functional>
#include <gtest/gtest.h>

namespace {

struct TKeyCase {
    const char *action; // object name of the document window's action
    const char *key;    // its default key
    const char *before; // marked text: "«" anchor, "|" caret
    const char *after;  // the text afterwards (with the page's CR LF), marked the same way
    std::function<bool(TMDIForm &)> check = {}; // for commands that do not change the text
};

// The find dialog is modeless and shared: a key that opens it leaves it on
// screen, in the asked mode; it is closed again for the next key.
bool FindDialogShown(bool replace)
{
    for (QWidget *top : QApplication::topLevelWidgets())
        if (auto *d = qobject_cast<TFindReplDialog *>(top); d && d->isVisible()) {
            const bool ok = d->ReplaceMode() == replace && d->FindText() == QLatin1String("abc");
            d->hide();
            return ok;
        }
    return false;
}

// Texts of today's date, made once.
const char *Today(const QString &text)
{
    static std::vector<std::string> keep;
    keep.reserve(4);
    keep.push_back(text.toStdString());
    return keep.back().c_str();
}

const std::vector<TKeyCase> &KeyCases()
{
    static const char *year = Today(QString::number(QDate::currentDate().year()) + QLatin1Char('|'));
    static const char *month = Today(QLocale().standaloneMonthName(QDate::currentDate().month()) + QLatin1Char('|'));
    static const std::vector<TKeyCase> cases = {
        {"ActionNewline", "Ctrl+N", "ab|cd", "ab<br>\r\n|cd"},
        {"ActionSoftHyphen", "Ctrl+-", "ab|cd", "ab&shy;|cd"},
        {"ActionFixSpace", "Ctrl+Space", "ab|cd", "ab&nbsp;|cd"},
        {"ActionHorLine", "Ctrl+Shift+H", "ab|", "ab<hr>\r\n|"},
        {"ActionComment", "Ctrl+Shift+K", "«note|", "<!-- «note|-->"},
        {"ActionSection", "Ctrl+P", "«Hi|", "<p>«Hi|</p>"},
        {"ActionListItem", "Ctrl+L", "«one|", "<li>«one|</li>"},
        {"ActionTabData", "Ctrl+Shift+F", "«x|", "<td>«x|</td>"},
        // The dialogs answer as set up in the test.
        {"ActionImage", "Ctrl+Alt+I", "|", "<img src=\"a.png\" border=\"0\">|"},
        {"ActionTarget", "Ctrl+Shift+T", "«T|", "<a name=\"n\">«T|</a>"},
        {"ActionGoto", "Ctrl+Shift+G", "|", "<a href=\"#n\">|</a>"},
        {"ActionDate", "Ctrl+Alt+D", "|", "2024-03-05|"},
        {"ActionMonth", "Ctrl+Alt+O", "|", month},
        {"ActionYear", "Ctrl+Alt+Y", "|", year},
        {"ActionHd1", "Alt+1", "«T|", "<h1>«T|</h1>"},
        {"ActionHd2", "Alt+2", "«T|", "<h2>«T|</h2>"},
        {"ActionHd3", "Alt+3", "«T|", "<h3>«T|</h3>"},
        {"ActionHd4", "Alt+4", "«T|", "<h4>«T|</h4>"},
        {"ActionHd5", "Alt+5", "«T|", "<h5>«T|</h5>"},
        {"ActionHd6", "Alt+6", "«T|", "<h6>«T|</h6>"},
        {"ActionBold", "Ctrl+B", "«w|", "<b>«w|</b>"},
        {"ActionItalic", "Ctrl+I", "«w|", "<i>«w|</i>"},
        {"ActionULine", "Ctrl+U", "«w|", "<u>«w|</u>"},
        {"ActionPre", "Ctrl+Shift+P", "«w|", "<pre>\r\n«w|\r\n</pre>"},
        {"ActionSub", "Ctrl+J", "«2|", "<sub>«2|</sub>"},
        {"ActionSup", "Ctrl+H", "«2|", "<sup>«2|</sup>"},
        {"ActionUpperCase", "Ctrl+Alt+U", "«abc|", "«ABC|"},
        {"ActionLowerCase", "Ctrl+Alt+L", "«ABC|", "«abc|"},
        {"ActionMatch", "Ctrl+M", "(a|)", "|(a)"},
        {"pmiSelectWord", "Ctrl+W", "ab|c d", "«abc| d"},
        // Spelling in the page's language (American English, set below): the next
        // misspelt word is selected; the one at the caret is added to the
        // user's dictionary and is right from then on.
        {"ActionMisspell", "F8", "|a tpyo here", "a «tpyo| here"},
        {"ActionAddDict", "F5", "a tpyo|", "a tpyo|",
         [](TMDIForm &w) {
             auto *p = w.TextBuffer->findChild<TDrawAutoSpellCheckPlugin *>();
             return p && p->LineWords(1).size() == 2 && !p->IsMisspelt(1, p->LineWords(1)[1]);
         }},
        {"ActionColumn", "F4", "ab|", "ab|",
         [](TMDIForm &w) { return w.TextBuffer->SelectionMode() == smColumn; }},
        {"ActionSetBookmark", "Ctrl+D", "a\r\nb|", "a\r\nb|",
         [](TMDIForm &w) { return w.TextBuffer->BookmarkAtLine(2) >= 0; }},
        {"ActionClearBookmarks", "Ctrl+Shift+D", "a\r\nb|", "a\r\nb|",
         [](TMDIForm &w) { return w.TextBuffer->BookmarkAtLine(2) < 0; }},
        // The word at the caret becomes the text to find, which the next
        // two keys look for.
        {"ActionFind", "Ctrl+F", "ab|c x abc", "ab|c x abc", [](TMDIForm &) { return FindDialogShown(false); }},
        {"ActionFindNext", "F3", "|abc x abc", "«abc| x abc"},
        {"ActionFindPrev", "Shift+F3", "abc x abc|", "abc x |abc«"},
        {"ActionReplace", "Ctrl+R", "ab|c", "ab|c", [](TMDIForm &) { return FindDialogShown(true); }},
    };
    return cases;
}

class DocumentKeysTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        Start();
        m_main->ShowRestored();
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_main.get()));
    }
    QAction *action(TMDIForm *w, const QString &name) const
    {
        for (QAction *a : w->findChildren<QAction *>())
            if (a->objectName() == name)
                return a;
        return nullptr;
    }
};

} // namespace

TEST_F(DocumentKeysTest, EveryDefaultKeyOfTheDocumentCommandsDoesItsCommand)
{
    TMDIForm *w = m_docs->ActiveDocument();
    ASSERT_EQ(w->FileType, ftHtml);
    QsciScintilla *editor = w->TextBuffer->Sci();
    // The spelling commands check in American English.
    w->SetTextLangId(0x0409);
    // A bookmark for the command that deletes them all.
    const auto setBookmark = [w] { w->TextBuffer->SetBookmark(3, TBufferCoord{1, 2}); };

    TImageDialog::Hook = [](const TImageRequest &, QString &image, TImageAttrs &) {
        image = QStringLiteral("a.png");
        return true;
    };
    TInputTextDialog::Hook = [](const TInputTextRequest &, QString &text) {
        text = QStringLiteral("n");
        return true;
    };
    TDateDialog::Hook = [](int &format, QDate &date) {
        format = 0;
        date = QDate(2024, 3, 5);
        return true;
    };
    struct TUnhook {
        ~TUnhook()
        {
            TImageDialog::Hook = nullptr;
            TInputTextDialog::Hook = nullptr;
            TDateDialog::Hook = nullptr;
        }
    } unhook;

    QStringList tried;
    // No command of the table asks anything; one that does fails here
    // instead of waiting for an answer.
    testutil::MessageRecorder rec;
    for (const TKeyCase &c : KeyCases()) {
        SCOPED_TRACE(c.action);
        tried << QString::fromLatin1(c.action);
        QAction *a = action(w, QString::fromLatin1(c.action));
        ASSERT_NE(a, nullptr);
        ASSERT_FALSE(a->shortcuts().isEmpty());
        EXPECT_EQ(a->shortcuts().first(), QKeySequence(QString::fromLatin1(c.key)));
        const TTextState before = markedtext::Parse(QString::fromUtf8(c.before));
        w->TextBuffer->SetSelectionMode(smNormal);
        w->TextBuffer->SetText(before.Text);
        w->TextBuffer->SetSelection(before.Anchor, before.Caret);
        if (QString::fromLatin1(c.action) == "ActionClearBookmarks")
            setBookmark();
        editor->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), static_cast<QWidget *>(editor));
        const QKeyCombination key = QKeySequence(QString::fromLatin1(c.key))[0];
        QTest::keyClick(editor, key.key(), key.keyboardModifiers());
        EXPECT_EQ(markedtext::Render(markedtext::StateOf(*w->TextBuffer)).toStdString(), std::string(c.after));
        if (c.check) {
            EXPECT_TRUE(c.check(*w));
        }
    }

    // Typed text goes with Ctrl+Z, all of it, and comes back with Ctrl+Shift+Z.
    w->TextBuffer->SetText(QStringLiteral("ab"));
    w->TextBuffer->SetCaretXY(TBufferCoord{3, 1});
    editor->setFocus();
    QTest::keyClicks(editor, "xy");
    ASSERT_EQ(w->TextBuffer->Text(), "abxy");
    for (const char *name : {"ActionUndo", "ActionRedo"}) {
        tried << QString::fromLatin1(name);
        QAction *a = action(w, QString::fromLatin1(name));
        ASSERT_NE(a, nullptr);
        const QKeyCombination key = a->shortcut()[0];
        QTest::keyClick(editor, key.key(), key.keyboardModifiers());
    }
    EXPECT_EQ(action(w, "ActionUndo")->shortcut(), QKeySequence("Ctrl+Z"));
    EXPECT_EQ(action(w, "ActionRedo")->shortcut(), QKeySequence("Ctrl+Shift+Z"));
    EXPECT_EQ(w->TextBuffer->Text(), "abxy");
    QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(w->TextBuffer->Text(), "ab");

    EXPECT_TRUE(rec.texts().isEmpty()) << rec.texts().join("\n").toStdString();

    // Every command of the window that has a key is in the table above.
    QStringList untried;
    for (QAction *a : w->findChildren<QAction *>())
        if (!a->shortcut().isEmpty() && !tried.contains(a->objectName()))
            untried << a->objectName() + " " + a->shortcut().toString();
    EXPECT_TRUE(untried.isEmpty()) << untried.join(", ").toStdString();
}

// The key table the documents get: the commands' keys, no editor entry
// left on them; the editor's own "Insert line" has no key any more.
TEST_F(DocumentKeysTest, CommandKeysAreTakenFromTheEditorsOwnTable)
{
    TMDIForm *w = m_docs->ActiveDocument();
    const TEditorKeyStrokes &keys = w->TextBuffer->KeyStrokes();
    const TEditorKeyStroke *newline = FindKeyStroke(keys, QKeyCombination(Qt::ControlModifier, Qt::Key_N));
    ASSERT_NE(newline, nullptr);
    EXPECT_EQ(newline->Command, 4951);
    const TEditorKeyStroke *insertLine = FindCommand(keys, ecInsertLine);
    ASSERT_NE(insertLine, nullptr);
    EXPECT_EQ(insertLine->Key, QKeyCombination());
    // Every open document gets the same table, a page opened later too.
    const QString other = m_tmp.filePath("b.txt");
    ASSERT_TRUE(testutil::writeFile(other, "b"));
    ASSERT_TRUE(m_docs->OpenDocumentFile(other));
    EXPECT_EQ(m_docs->ActiveDocument()->TextBuffer->KeyStrokes(), keys);
}
