// Spelling in the real main window with the Debian en-US and de-DE
// dictionaries: underlining in page text only, the context menu's
// corrections and "add", the find command, the language of each document,
// the user dictionary across a restart, and what damaged dictionaries and
// an unwritable user folder do.
#include "app/shell/documentmanager.h"
#include "app/shell/hauptform.h"
#include "app/shell/spellcontroller.h"
#include "common/testutil.h"
#include "document/ui/editorcontrol.h"
#include "mainwindowtest.h"
#include "spell/core/spellcheck.h"
#include "spell/ui/spellunderline.h"
#include "../spell/spelltestutil.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QStatusBar>
#include <QTest>
#include <Qsci/qsciscintilla.h>
#include <gtest/gtest.h>

namespace {

// Windows language identifiers. In decimal they are 1033 and 1031, the numbers in the menu names
// itmDict1033 and itmDict1031.
constexpr int kEnglish = 0x0409, kGerman = 0x0407;

// SetUp only prepares the dictionaries. Each test starts the window itself, so it can first add
// damaged files, write settings or lock the user folder. After that the tests make documents, let
// them paint and ask Scintilla which words are marked.
class SpellingTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_DICTIONARIES();
        MainWindowTest::SetUp();
        // Set directly after the base class is ready, so TearDown also cleans up when copying a
        // dictionary fails below.
        m_ready = true;
        m_dicts = m_tmp.filePath("dict");
        ASSERT_TRUE(spelltest::CopyDict("en_US", m_dicts, "en_US"));
        ASSERT_TRUE(spelltest::CopyDict("de_DE", m_dicts, "de_DE_frami"));
        // A setting of the class and not of one window, so it has to be made before the start and
        // taken back in TearDown.
        TSpellController::SetDictionaryFolders({m_dicts});
        m_userDir = m_tmp.filePath("data") + "/SynSpell";
    }
    // Googletest calls this after a skipped SetUp too. The base class may then not have been set
    // up, which m_ready tells.
    void TearDown() override
    {
        TSpellController::SetDictionaryFolders({});
        if (m_ready)
            MainWindowTest::TearDown();
    }
    // Makes a document whose marks can be checked at once: the language is set before the text,
    // and painting comes last. The caret ends up in the first word, which the test of the
    // unwritable folder relies on when it presses F5.
    TMDIForm *newDoc(TFileTypes type, const QString &text, int langId = kEnglish)
    {
        TMDIForm *w = m_docs->NewDocument(type, false);
        w->SetTextLangId(langId);
        w->TextBuffer->SetText(text);
        w->TextBuffer->SetCaretXY(TBufferCoord{1, 1});
        painted(w);
        return w;
    }
    // Paints the editor as the screen would, so the underline pass runs.
    static void painted(TMDIForm *w)
    {
        // repaint() paints at once and processEvents() runs what the painting has posted, which
        // may call for another round.
        for (int i = 0; i < 3; ++i) {
            w->TextBuffer->Sci()->viewport()->repaint();
            QApplication::processEvents();
        }
    }
    // Is the word at (line, its first occurrence after skip) underlined?
    static bool marked(TMDIForm *w, int line, const QString &word, int occurrence = 0)
    {
        // Lines() counts from 0, while the tests and TBufferCoord count lines from 1.
        const QString text = w->TextBuffer->Lines(line - 1);
        qsizetype at = -1;
        // Starts at -1 so that the first search begins at index 0; each further one begins after
        // the last find. Occurrence 1 is thus the second one. The search respects case, so
        // "Wrongg" and "wrongg" are counted apart.
        for (int i = 0; i <= occurrence; ++i)
            at = text.indexOf(word, at + 1);
        EXPECT_GE(at, 0) << word.toStdString();
        QsciScintilla *sci = w->TextBuffer->Sci();
        const long lineStart = sci->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, line - 1);
        // Scintilla counts positions in bytes, so the text before the word is measured in UTF-8.
        // For "hosue" in "<p>The hosue" the index is 7 and the position is the line's start plus
        // 8.
        const long pos = lineStart + text.left(at).toUtf8().size() + 1; // inside the word
        return sci->SendScintilla(QsciScintillaBase::SCI_INDICATORVALUEAT, TDrawAutoSpellCheckPlugin::Indicator, pos) != 0;
    }
    // Finds a command of the document by its object name and returns null if there is none, so
    // test the result before using a name for the first time.
    QAction *command(TMDIForm *w, const char *name)
    {
        for (QAction *a : w->Actions())
            if (a->objectName() == QLatin1String(name))
                return a;
        return nullptr;
    }
    void press(TMDIForm *w, Qt::Key key)
    {
        w->TextBuffer->Sci()->setFocus();
        QTest::keyClick(w->TextBuffer->Sci(), key);
    }
    TSynEditSpellCheck &checker() { return m_main->Spell()->SynEditSpellCheck(); }

    QString m_dicts, m_userDir;
    bool m_ready = false;
};

} // namespace

TEST_F(SpellingTest, LanguagesOfTheDictionariesInTheMenusAndTheStatusBar)
{
    ASSERT_NO_FATAL_FAILURE(StartShown());
    EXPECT_EQ(m_main->DictLangList.size(), 2);
    QStringList items;
    // The order matters: items[1] is the German name and items[2] the English one, and both are
    // compared again further down.
    for (const char *n : {"itmDictNone", "itmDict1031", "itmDict1033"}) {
        auto *a = m_main->findChild<QAction *>(QString::fromLatin1(n));
        ASSERT_NE(a, nullptr) << n;
        EXPECT_TRUE(a->isEnabled());
        items << a->text();
    }
    // Choosing one sets the language new documents get.
    m_main->findChild<QAction *>("itmDict1031")->trigger();
    EXPECT_EQ(m_main->DictLangId, kGerman);
    TMDIForm *w = m_docs->NewDocument(ftText, false);
    w->SetTextLangId(kGerman);
    // Brings the status bar up to date after the language was set from code.
    m_docs->ShowStatus(false);
    QStringList langItems;
    for (QAction *a : w->pmiSelectLanguage->actions())
        langItems << a->text();
    // The document's own menu must use the same names in the same order as the main window's.
    EXPECT_EQ(langItems, (QStringList{"None", items[1], items[2]}));
    // The status bar's fourth panel names the document's language.
    bool shown = false;
    // Looks through all labels of the bar, so the check holds wherever the panel stands.
    for (QLabel *l : m_main->statusBar()->findChildren<QLabel *>())
        shown = shown || l->text() == items[1];
    EXPECT_TRUE(shown) << items[1].toStdString();
}

TEST_F(SpellingTest, PageTextIsUnderlinedButNotTagsAttributesCommentsOrOneLetterWords)
{
    ASSERT_NO_FATAL_FAILURE(StartShown());
    TMDIForm *w = newDoc(ftHtml, "<p title=\"Wrongg\" class=\"wrongg\">Wrongg text x</p>\n"
                                 "<!-- wrongg --><wrongg>fine</wrongg>\n"
                                 "<script>var wrongg = 1;</script> don&rsquo;t dont&rsquo;t");
    EXPECT_TRUE(marked(w, 1, "Wrongg", 1));  // in the page text
    EXPECT_FALSE(marked(w, 1, "Wrongg", 0)); // the attribute value
    EXPECT_FALSE(marked(w, 1, "wrongg", 0));
    EXPECT_FALSE(marked(w, 1, "text"));
    EXPECT_FALSE(marked(w, 1, "x"));
    EXPECT_FALSE(marked(w, 2, "wrongg", 0)); // comment
    EXPECT_FALSE(marked(w, 2, "wrongg", 1)); // tag name
    EXPECT_FALSE(marked(w, 3, "wrongg"));    // script
    EXPECT_FALSE(marked(w, 3, "don&rsquo;t"));
    // The entity is read as an apostrophe: "don't" is right and "dont't" is wrong. Words cut at
    // the entity would not show this difference.
    EXPECT_TRUE(marked(w, 3, "dont&rsquo;t"));

    // A plain text checks every word; typing marks as it goes.
    TMDIForm *t = newDoc(ftText, "Wrongg text x\n");
    EXPECT_TRUE(marked(t, 1, "Wrongg"));
    EXPECT_FALSE(marked(t, 1, "x"));
    t->TextBuffer->SetCaretXY(TBufferCoord{1, 2});
    t->TextBuffer->Sci()->setFocus();
    QTest::keyClicks(t->TextBuffer->Sci(), "a speling mistake");
    painted(t);
    EXPECT_TRUE(marked(t, 2, "speling"));
    EXPECT_FALSE(marked(t, 2, "mistake"));

    // A language without checking ("None") takes the marks away.
    QAction *none = t->findChild<QAction *>("pmiNoSpellcheck");
    ASSERT_NE(none, nullptr);
    // Language 0 stands for no checking. The marks already drawn have to go as well, not only new
    // ones stay away.
    none->trigger();
    painted(t);
    EXPECT_EQ(t->TextLangId(), 0);
    EXPECT_FALSE(marked(t, 1, "Wrongg"));
    EXPECT_FALSE(marked(t, 2, "speling"));
}

TEST_F(SpellingTest, ContextMenuOffersCorrectionsAndAddsWordsThatStayAfterARestart)
{
    ASSERT_NO_FATAL_FAILURE(StartShown());
    TMDIForm *w = newDoc(ftHtml, "<p>The hosue is Markloomish.</p>");
    EXPECT_TRUE(marked(w, 1, "hosue"));
    // Columns count from 1: "<p>" takes 1 to 3, "The" 4 to 6, and "hosue" starts at 8.
    w->TextBuffer->SetCaretXY(TBufferCoord{9, 1}); // in "hosue"
    // Fits the menu to the word at the caret, so it has to be called again after each move or
    // change before the items are looked at.
    w->PrepareEditorMenu();
    QAction *add = w->EditorMenuItem("pmiAddToDictionary");
    ASSERT_NE(add, nullptr);
    EXPECT_TRUE(add->isVisible());
    EXPECT_TRUE(add->isEnabled());
    EXPECT_EQ(add->text(), "&Add \"hosue\" to dictionary");
    EXPECT_TRUE(w->pmiSuggestions->menuAction()->isVisible());
    QAction *house = nullptr;
    // The word to insert is looked up in the action's data and not in its caption.
    for (QAction *a : w->pmiSuggestions->actions())
        if (a->data().toString() == "house")
            house = a;
    ASSERT_NE(house, nullptr);
    for (const char *n : {"pmiMisspelling", "pmiSelectLanguage"})
        EXPECT_TRUE(w->EditorMenuItem(n)->isVisible()) << n;
    // The correction is as long as the mistake, so "Markloomish" still begins at column 17 for the
    // step below.
    house->trigger();
    EXPECT_EQ(w->TextBuffer->Lines(0), "<p>The house is Markloomish.</p>");

    // A right word offers nothing to add or correct.
    w->PrepareEditorMenu();
    EXPECT_FALSE(add->isVisible());
    EXPECT_FALSE(w->pmiSuggestions->menuAction()->isVisible());

    // "Add" from the menu, run by its key.
    w->TextBuffer->SetCaretXY(TBufferCoord{20, 1}); // in "Markloomish"
    w->PrepareEditorMenu();
    ASSERT_TRUE(add->isVisible());
    EXPECT_TRUE(marked(w, 1, "Markloomish"));
    // F5 does the same as the menu item "add", and the next painting must already leave the word
    // unmarked.
    press(w, Qt::Key_F5);
    painted(w);
    EXPECT_FALSE(marked(w, 1, "Markloomish"));
    EXPECT_TRUE(checker().CheckWord("Markloomish"));
    // User words respect case: the capitalised word doesn't make the lower-case one right.
    EXPECT_FALSE(checker().CheckWord("markloomish")); // another word

    // Written at the end, read at the next start.
    MainWindowTest::TearDown();
    EXPECT_EQ(testutil::readFile(m_userDir + "/en-us.user.dic"), "Markloomish\n");
    MainWindowTest::SetUp();
    TSpellController::SetDictionaryFolders({m_dicts});
    ASSERT_NO_FATAL_FAILURE(StartShown());
    // The fresh window can know the word only from the file, and the lower-case form shows that
    // its case was kept there.
    TMDIForm *again = newDoc(ftText, "Markloomish markloomish");
    EXPECT_FALSE(marked(again, 1, "Markloomish"));
    EXPECT_TRUE(marked(again, 1, "markloomish"));
}

TEST_F(SpellingTest, FindNextMisspellingWalksToTheEndOfTheText)
{
    ASSERT_NO_FATAL_FAILURE(StartShown());
    // The misspelt title comes first in the text, but the search has to pass over it and stop at
    // "firts".
    TMDIForm *w = newDoc(ftHtml, "<p title=\"wrongg\">Good</p>\nfirts line\nand the lastt");
    QAction *find = command(w, "ActionMisspell");
    ASSERT_NE(find, nullptr);
    EXPECT_TRUE(find->isEnabled());
    EXPECT_EQ(find->shortcut(), QKeySequence(Qt::Key_F8));
    testutil::MessageRecorder rec;
    press(w, Qt::Key_F8);
    EXPECT_EQ(w->TextBuffer->SelText(), "firts");
    press(w, Qt::Key_F8);
    EXPECT_EQ(w->TextBuffer->SelText(), "lastt");
    EXPECT_TRUE(rec.texts().isEmpty());
    // From before the last one: that one; then none is left.
    w->TextBuffer->SetCaretXY(TBufferCoord{8, 3});
    w->PrepareEditorMenu();
    w->EditorMenuItem("pmiMisspelling")->trigger();
    EXPECT_EQ(w->TextBuffer->SelText(), "lastt");
    press(w, Qt::Key_F8);
    // The search doesn't start over at the top: "firts" is still wrong further up but is not found
    // again, and the selection stays where it was.
    EXPECT_EQ(rec.texts(), QStringList{"No more misspellings found!"});
    EXPECT_EQ(w->TextBuffer->SelText(), "lastt");
}

TEST_F(SpellingTest, AStyleSheetHasNoSpellingItemsAndNoFindCommand)
{
    ASSERT_NO_FATAL_FAILURE(StartShown());
    TMDIForm *css = m_docs->NewDocument(ftCss, false);
    css->TextBuffer->SetText("p { colr: wrongg }");
    painted(css);
    // Both commands exist for a style sheet too and are only disabled, so they can be used here
    // without a null check.
    EXPECT_FALSE(command(css, "ActionMisspell")->isEnabled());
    EXPECT_FALSE(command(css, "ActionAddDict")->isEnabled());
    css->PrepareEditorMenu();
    for (const char *n : {"pmiAddToDictionary", "pmiMisspelling", "N7"})
        EXPECT_FALSE(css->EditorMenuItem(n)->isVisible()) << n;
    EXPECT_FALSE(css->pmiSuggestions->menuAction()->isVisible());
    // The language menu is not even created for this type, unlike the items above, which are there
    // but hidden. Code that uses it must allow for null.
    EXPECT_EQ(css->pmiSelectLanguage, nullptr);
    EXPECT_EQ(css->TextLangId(), 0);
    // No underlining object is attached to the editor, so painting can't mark anything.
    EXPECT_EQ(css->TextBuffer->findChild<TDrawAutoSpellCheckPlugin *>(), nullptr);
}

TEST_F(SpellingTest, EachDocumentIsCheckedInItsOwnLanguage)
{
    ASSERT_NO_FATAL_FAILURE(StartShown());
    // Each word is right in one language and wrong in the other, so the pair of marks tells which
    // dictionary was used.
    TMDIForm *en = newDoc(ftText, "house Haus", kEnglish);
    EXPECT_FALSE(marked(en, 1, "house"));
    EXPECT_TRUE(marked(en, 1, "Haus"));
    TMDIForm *de = newDoc(ftText, "house Haus", kEnglish);
    // Chosen from the document's own menu.
    QAction *german = nullptr;
    // The menu entries carry the language identifier as their data, so the choice doesn't depend
    // on the displayed name.
    for (QAction *a : de->pmiSelectLanguage->actions())
        if (a->data().toInt() == kGerman)
            german = a;
    ASSERT_NE(german, nullptr);
    german->trigger();
    painted(de);
    EXPECT_EQ(de->TextLangId(), kGerman);
    // All documents share one checker, and its language follows the active document.
    EXPECT_EQ(checker().LangId(), kGerman);
    EXPECT_TRUE(marked(de, 1, "house"));
    EXPECT_FALSE(marked(de, 1, "Haus"));
    // Back to the English one: its dictionary comes back.
    m_docs->ActivateDocument(en->WinIndex);
    painted(en);
    EXPECT_EQ(checker().LangId(), kEnglish);
    EXPECT_FALSE(marked(en, 1, "house"));
    EXPECT_TRUE(marked(en, 1, "Haus"));
    m_docs->ActivateDocument(de->WinIndex);
    painted(de);
    EXPECT_EQ(checker().LangId(), kGerman);
    EXPECT_TRUE(marked(de, 1, "house"));
}

TEST_F(SpellingTest, AnUnwritableUserFolderIsReportedOnceAndTheWordsStay)
{
    // The folder has to exist before it can be made read-only, and both must happen before the
    // window starts.
    QDir().mkpath(m_userDir);
    testutil::RestrictedFolder folder(m_userDir);
    ASSERT_TRUE(folder.makeReadOnly());
    ASSERT_NO_FATAL_FAILURE(StartShown());
    TMDIForm *en = newDoc(ftText, "Markloomish", kEnglish);
    // Made before the word is added, since creating a document activates it. The next line goes
    // back to the English one.
    TMDIForm *de = newDoc(ftText, "Haus", kGerman);
    m_docs->ActivateDocument(en->WinIndex);
    painted(en);
    press(en, Qt::Key_F5); // the misspelt word at the caret
    painted(en);
    EXPECT_FALSE(marked(en, 1, "Markloomish"));
    // Set up only after F5, so the message counted below comes from the change to German. That is
    // when the English user words are to be written.
    testutil::MessageRecorder rec;
    m_docs->ActivateDocument(de->WinIndex);
    painted(de);
    ASSERT_EQ(rec.texts().size(), 1);
    EXPECT_TRUE(rec.texts()[0].contains("en-us.user.dic")) << rec.texts()[0].toStdString();
    m_docs->ActivateDocument(en->WinIndex);
    painted(en);
    // The failed write must not cost the user the word: it is still accepted after the change to
    // German and back.
    EXPECT_FALSE(marked(en, 1, "Markloomish")); // still known
    // Leaves English a second time with the folder still read-only; no second message may appear.
    m_docs->ActivateDocument(de->WinIndex);
    painted(de);
    EXPECT_EQ(rec.texts().size(), 1); // told once
}

TEST_F(SpellingTest, DamagedDictionariesAreSkippedAndTheRestWork)
{
    ASSERT_TRUE(testutil::writeFile(m_dicts + "/fr_FR.aff", "SET UTF-8\n"));
    // The length is given because the data begins with a zero byte, at which a plain string would
    // end. Four control bytes and "binary" make 10.
    ASSERT_TRUE(testutil::writeFile(m_dicts + "/fr_FR.dic", QByteArray("\0\1\2\3binary", 10)));
    ASSERT_TRUE(testutil::writeFile(m_dicts + "/it_IT.aff", QByteArray("\xff\xfe garbage")));
    ASSERT_TRUE(testutil::writeFile(m_dicts + "/it_IT.dic", "1\nparola\n")); // not valid, but Hunspell copes
    ASSERT_NO_FATAL_FAILURE(StartShown());
    QList<int> ids;
    for (const auto &[name, id] : m_main->DictLangList)
        ids << id;
    // French is left out of the list because of its damaged word file. Italian, 0x0410, stays
    // although its .aff file is damaged.
    EXPECT_EQ(ids, (QList<int>{kGerman, kEnglish, 0x0410}));
    TMDIForm *it = newDoc(ftText, "parola sbagliatta", 0x0410);
    EXPECT_FALSE(marked(it, 1, "parola"));
    // The bad files must not disturb the good dictionaries beside them.
    TMDIForm *en = newDoc(ftText, "a hosue", kEnglish);
    EXPECT_TRUE(marked(en, 1, "hosue"));
}

TEST_F(SpellingTest, StyleSheetsCodeAndTagsAreNeverCheckedHighlightedOrNot)
{
    ASSERT_NO_FATAL_FAILURE(StartShown());
    TMDIForm *w = newDoc(ftHtml, "<style>p { font-family: Verdanna; }</style><p>good wrld here</p>\n"
                                 "<?php echo $Nmae; if ($a < $b) { $Fehler = 1; } ?><wrongtag>lastt</wrongtag>");
    // Both rounds use the same document and expect the same marks, so telling text from code must
    // not depend on the highlighting being on.
    for (bool highlighted : {true, false}) {
        SCOPED_TRACE(highlighted ? "highlighted" : "not highlighted");
        w->TextBuffer->SetHighlightEnabled(highlighted);
        painted(w);
        EXPECT_FALSE(marked(w, 1, "Verdanna"));
        EXPECT_TRUE(marked(w, 1, "wrld"));
        EXPECT_FALSE(marked(w, 2, "Nmae"));
        EXPECT_FALSE(marked(w, 2, "Fehler"));
        EXPECT_FALSE(marked(w, 2, "wrongtag"));
        EXPECT_TRUE(marked(w, 2, "lastt"));
        // The find command stops on the page's words only.
        w->TextBuffer->SetCaretXY(TBufferCoord{1, 1});
        testutil::MessageRecorder rec;
        press(w, Qt::Key_F8);
        EXPECT_EQ(w->TextBuffer->SelText(), "wrld");
        press(w, Qt::Key_F8);
        EXPECT_EQ(w->TextBuffer->SelText(), "lastt");
        press(w, Qt::Key_F8);
        EXPECT_EQ(rec.texts(), QStringList{"No more misspellings found!"});
        // Neither the context menu nor F5 offers a style sheet's or a tag's
        // word for the dictionary.
        for (const auto &[line, word] : {std::pair{1, "Verdanna"}, std::pair{2, "wrongtag"}}) {
            // The index counts from 0 and columns from 1, so adding 3 puts the caret two letters
            // into the word. "Verdanna" has index 24 and starts at column 25; the caret goes to
            // 27.
            w->TextBuffer->SetCaretXY(TBufferCoord{int(w->TextBuffer->Lines(line - 1).indexOf(word)) + 3, line});
            w->PrepareEditorMenu();
            EXPECT_FALSE(w->EditorMenuItem("pmiAddToDictionary")->isVisible()) << word;
            EXPECT_FALSE(w->pmiSuggestions->menuAction()->isVisible()) << word;
            // The key is tried as well as the menu, because a hidden item alone would not prove
            // that the shortcut does nothing.
            press(w, Qt::Key_F5);
            EXPECT_FALSE(checker().UserWords().contains(word)) << word;
        }
    }
}

TEST_F(SpellingTest, InALongLineTheWordsOnScreenAreCheckedAsTheyAreTyped)
{
    ASSERT_NO_FATAL_FAILURE(StartShown());
    // A minified page: 300 KB on one line.
    QString page;
    // The piece is 45 characters long, so the loop ends after 6667 rounds with 300015 characters.
    while (page.size() < 300000)
        page += "<p class=\"c\">Some text with a wrongg word</p>";
    TMDIForm *w = newDoc(ftHtml, page);
    ASSERT_EQ(w->TextBuffer->LineCount(), 1);
    // One column past the last character is the end of the line; only this part gets painted.
    w->TextBuffer->SetCaretXY(TBufferCoord{int(page.size()) + 1, 1});
    painted(w);
    w->TextBuffer->Sci()->setFocus();
    QTest::keyClicks(w->TextBuffer->Sci(), " a speling misteak");
    painted(w);
    EXPECT_TRUE(marked(w, 1, "speling"));
    EXPECT_TRUE(marked(w, 1, "misteak"));
    // The words in the middle of the line were never on screen: not
    // looked at yet.
    const int middle = int(page.count("wrongg")) / 2;
    EXPECT_FALSE(marked(w, 1, "wrongg", middle));
    // Scrolled there, they are.
    w->TextBuffer->SetCaretXY(TBufferCoord{int(page.size()) / 2, 1});
    painted(w);
    EXPECT_TRUE(marked(w, 1, "wrongg", middle));
    EXPECT_FALSE(marked(w, 1, "Some"));
    EXPECT_FALSE(marked(w, 1, "class"));
}

TEST_F(SpellingTest, AGermanDocumentOfTheStartIsCheckedInGermanOnceItsDictionaryIsRead)
{
    // The program's language is German; the page opened from the command
    // line has it too. Its dictionary is read after the window shows.
    writeConfig([](TUnicodeIniFile &ini) { ini.WriteInteger("Config", "DictionaryLanguage", kGerman); });
    const QString page = m_sites + "/seite.html";
    ASSERT_TRUE(testutil::writeFile(page, "<p>Das Haus und das Hauss house</p>"));
    // The window is built by hand here to pass a page on the command line and to look at the state
    // between Init and showing. The first entry takes the place of the program's name.
    m_main = std::make_unique<THauptForm>(QStringList{"tessel", page});
    ASSERT_TRUE(m_main->Init());
    // The helpers such as newDoc work through m_docs, which has to be set by hand on this path.
    m_docs = m_main->Documents();
    // Before the window shows the dictionaries are only listed.
    EXPECT_FALSE(checker().IsOpen());
    // A listed dictionary has its name but no word data yet; reading it is left until after the
    // window shows.
    for (const TLoadedDict &d : checker().LoadedDicts())
        EXPECT_TRUE(d.mDic.isEmpty()) << d.Shortname.toStdString();
    m_main->ShowRestored();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_main.get()));
    TMDIForm *w = m_docs->ActiveDocument();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->TextLangId(), kGerman);
    // The dictionary arrives at some time after showing, so this tries again for up to 20 seconds.
    // Each attempt paints first, because marks only appear while painting. The extra parentheses
    // make the two calls one macro argument.
    QTRY_VERIFY_WITH_TIMEOUT((painted(w), marked(w, 1, "house")), 20000);
    EXPECT_EQ(checker().LangId(), kGerman);
    EXPECT_FALSE(marked(w, 1, "Haus"));
    EXPECT_TRUE(marked(w, 1, "Hauss"));
    // A new English document waits for its own dictionary when it becomes
    // active, and back in the German one German is checked again.
    TMDIForm *en = newDoc(ftText, "house Haus", kEnglish);
    // No waiting here: by the time newDoc returns, the checker must already have changed to
    // English.
    EXPECT_EQ(checker().LangId(), kEnglish);
    EXPECT_TRUE(marked(en, 1, "Haus"));
    m_docs->ActivateDocument(w->WinIndex);
    painted(w);
    EXPECT_EQ(checker().LangId(), kGerman);
    EXPECT_TRUE(marked(w, 1, "house"));
    EXPECT_FALSE(marked(w, 1, "Haus"));
}
