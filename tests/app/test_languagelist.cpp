// The language list: the built-in list, list files and their odd lines,
// translated names, selection, and the radio entries of the language menu.
#include <gtest/gtest.h>

#include <QActionGroup>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QStringEncoder>
#include <QTemporaryDir>

#include "app/core/cp1252.h"
#include "app/core/languagelist.h"
#include "app/core/translation.h"
#include "app/ui/languagemenu.h"

namespace {

// Collects the names in list order, so that one comparison checks count, order and content
// together.
QStringList Names(const TLanguageList &l)
{
    QStringList out;
    for (int i = 0; i < l.Count(); ++i)
        out << l.Name(i);
    return out;
}

// Goes through the same indexes as Names, so comparing both shows whether each code still belongs
// to its name after sorting.
QStringList Codes(const TLanguageList &l)
{
    QStringList out;
    for (int i = 0; i < l.Count(); ++i)
        out << l.Code(i);
    return out;
}

// Creates missing parent folders, replaces an old file and gives true only if every byte was
// accepted. The local QFile closes on return, so the data can be read right afterwards.
bool Write(const QString &file, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(file).absolutePath());
    QFile f(file);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// The interface language and the locale folder are global settings. The fixture saves both, starts
// each test without a chosen language, and puts them back, so tests do not influence each other or
// the rest of the program.
class LanguageListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FLang = UiLangCode();
        FFolder = LocaleFolder();
        SetLocaleFolder(QString());
        UseLanguage(QString());
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs without
        // its folder.
        ASSERT_TRUE(FDir.isValid());
    }
    void TearDown() override
    {
        UseLanguage(FLang);
        SetLocaleFolder(FFolder);
    }
    QString Path() const { return FDir.path(); }

    QTemporaryDir FDir;
    QString FLang, FFolder;
};

TEST_F(LanguageListTest, BuiltInListHasTheActiveLanguagesSortedByName)
{
    // Without a file name the built-in list is loaded. The path is stored with a slash at the end.
    TLanguageList list(Path());
    EXPECT_EQ(list.Path(), Path() + QLatin1Char('/'));
    // The system default stays first and has an empty code. The others are sorted by name, so "en"
    // comes before "de".
    EXPECT_EQ(Names(list), (QStringList{QStringLiteral("&System default"), QStringLiteral("English"),
                                        QStringLiteral("German"), QStringLiteral("Hungarian")}));
    EXPECT_EQ(Codes(list), (QStringList{QString(), QStringLiteral("en"), QStringLiteral("de"), QStringLiteral("hu")}));
    EXPECT_EQ(list.PackedCode(0), 0);
    // The first letter is in the low byte and the second in the high byte: "de" gives 0x64 + 0x65
    // * 256 = 0x6564. The system default gives 0.
    EXPECT_EQ(list.PackedCode(2), quint16('d' | ('e' << 8)));
}

TEST_F(LanguageListTest, OddLinesOfAListFile)
{
    // Three lines yield a language: fr, es and pt, with the text after # cut off and outer spaces
    // trimmed. Lines without a name, without a code, with a code of one letter, without an equals
    // sign, or starting with # are skipped.
    const QString text = QStringLiteral("# languages\r\n"
                                        "fr=French # later\r\n"
                                        "xx=\r\n"
                                        "=Nameless\r\n"
                                        "d=Short code\r\n"
                                        "no equals sign\r\n"
                                        "   es =  Spanish  \r\n"
                                        "#it=Italian\r\n"
                                        "\r\n"
                                        "pt=Portugu\u00eas\r\n");
    // The same text in three encodings must give the same list. QStringEncoder writes no mark by
    // default, so the UTF-16 case adds it by hand. The "ê" tells the last two apart: two bytes in
    // UTF-8, one in code page 1252.
    const struct {
        const char *name;
        QByteArray bytes;
    } encodings[] = {
        {"UTF-16 LE with BOM", QByteArray("\xFF\xFE") + QStringEncoder(QStringEncoder::Utf16LE).encode(text)},
        {"UTF-8 without BOM", text.toUtf8()},
        {"code page 1252", cp1252::encode(text)},
    };
    for (const auto &e : encodings) {
        SCOPED_TRACE(e.name);
        // Each round overwrites the same file, and a new list object then reads it.
        ASSERT_TRUE(Write(Path() + QStringLiteral("/langs.txt"), e.bytes));
        TLanguageList list(Path(), QStringLiteral("langs.txt"));
        EXPECT_EQ(Names(list), (QStringList{QStringLiteral("&System default"), QStringLiteral("French"),
                                            QStringLiteral("Portugu\u00eas"), QStringLiteral("Spanish")}));
        EXPECT_EQ(Codes(list), (QStringList{QString(), QStringLiteral("fr"), QStringLiteral("pt"), QStringLiteral("es")}));
    }
}

TEST_F(LanguageListTest, MissingListChangesNothing)
{
    TLanguageList missing(Path(), QStringLiteral("none.txt"));
    // Not even the system default entry is there when the list file cannot be read.
    EXPECT_EQ(missing.Count(), 0);
    EXPECT_FALSE(missing.LoadList());

    TLanguageList list(Path());
    ASSERT_EQ(list.Count(), 4);
    // Setting the resource loads nothing by itself. The failing LoadList below then keeps the four
    // entries already there.
    list.SetBuiltInResource(QStringLiteral(":/no-such-list.txt"));
    EXPECT_FALSE(list.LoadList());
    EXPECT_EQ(list.Count(), 4);
}

TEST_F(LanguageListTest, SelectingCodes)
{
    TLanguageList list(Path());
    // Starts at -2, which is no index in the list, so a signal that never came would be noticed.
    int signalled = -2;
    QObject::connect(&list, &TLanguageList::Selected, [&](int i) { signalled = i; });

    list.SetSelectedLanguageCode(QStringLiteral("de"));
    EXPECT_EQ(list.SelectedLanguageCode(), QStringLiteral("de"));
    EXPECT_EQ(list.CurrentLanguage(), QStringLiteral("German"));
    // The signal carries the place in the sorted list, where German is at 2.
    EXPECT_EQ(signalled, 2);

    list.SetSelectedLanguageCode(QStringLiteral("fr")); // not in the list: nothing changes
    EXPECT_EQ(list.SelectedLanguageCode(), QStringLiteral("de"));
    EXPECT_EQ(signalled, 2);

    // Both an empty code and one of a single letter select the system default at place 0, but the
    // code is kept as given: "x" is read back as "x".
    for (const QString &code : {QString(), QStringLiteral("x")}) {
        // Moves the selection to Hungarian, at place 3, before each round, so that the 0 checked
        // below must come from this round.
        list.SetSelectedLanguageCode(QStringLiteral("hu"));
        list.SetSelectedLanguageCode(code);
        EXPECT_EQ(list.SelectedLanguageCode(), code);
        EXPECT_EQ(list.CurrentLanguage(), QStringLiteral("&System default"));
        EXPECT_EQ(signalled, 0);
    }
}

TEST_F(LanguageListTest, NamesInTheInterfaceLanguage)
{
    TLanguageList list(Path());
    EXPECT_FALSE(list.LoadLanguageNames(QString()));
    // An empty code leaves nothing selected here, not even the system default.
    EXPECT_EQ(list.CurrentLanguage(), QString());

    // The interface language is switched before the names are loaded. The entries are then renamed
    // and sorted again: German moves from place 2 to place 1 as "Deutsch", while the system
    // default stays on top.
    UseLanguage(QStringLiteral("de"));
    EXPECT_TRUE(list.LoadLanguageNames(QStringLiteral("de")));
    EXPECT_EQ(Names(list), (QStringList{QStringLiteral("&Systemstandard"), QStringLiteral("Deutsch"),
                                        QStringLiteral("Englisch"), QStringLiteral("Ungarisch")}));
    EXPECT_EQ(list.CurrentLanguage(), QStringLiteral("Deutsch"));

    UseLanguage(QStringLiteral("hu"));
    EXPECT_TRUE(list.LoadLanguageNames(QStringLiteral("hu")));
    EXPECT_EQ(Names(list), (QStringList{QStringLiteral("&Rendszer alapértelmezése"), QStringLiteral("Angol"),
                                        QStringLiteral("Magyar"), QStringLiteral("Német")}));
    // The codes move with their names, and the selection follows the code, not the place: "hu" is
    // now at 2 and "de" at 3.
    EXPECT_EQ(Codes(list), (QStringList{QString(), QStringLiteral("en"), QStringLiteral("hu"), QStringLiteral("de")}));
    EXPECT_EQ(list.CurrentLanguage(), QStringLiteral("Magyar"));
}

TEST_F(LanguageListTest, NamesFromAListFileBesideTheCatalogues)
{
    ASSERT_TRUE(Write(Path() + QStringLiteral("/langs.txt"), "de=German\nfr=French\nhu=Hungarian\n"));
    // The file with the names has the same file name as the list and lies in the folder of the
    // language code. It has no line for "hu", so that entry keeps the name "Hungarian".
    ASSERT_TRUE(Write(Path() + QStringLiteral("/locale/fr/LC_MESSAGES/langs.txt"),
                      QStringLiteral("fr=Fran\u00e7ais\nde=Allemand # voisin\n").toUtf8()));
    TLanguageList list(Path(), QStringLiteral("langs.txt"));
    EXPECT_TRUE(list.LoadLanguageNames(QStringLiteral("fr")));
    EXPECT_EQ(Names(list), (QStringList{QStringLiteral("&System default"), QStringLiteral("Allemand"),
                                        QStringLiteral("Fran\u00e7ais"), QStringLiteral("Hungarian")}));
    EXPECT_EQ(list.CurrentLanguage(), QStringLiteral("Fran\u00e7ais"));

    // No name file for that code: false, but the code is still selected.
    EXPECT_FALSE(list.LoadLanguageNames(QStringLiteral("hu")));
    EXPECT_EQ(list.CurrentLanguage(), QStringLiteral("Hungarian"));
}

TEST_F(LanguageListTest, MenuEntries)
{
    TLanguageList list(Path());
    list.SetSelectedLanguageCode(QStringLiteral("hu"));
    QMenu menu;
    // Two entries that do not belong to the language menu show that it leaves existing ones alone.
    menu.addAction(QStringLiteral("before 1"));
    menu.addAction(QStringLiteral("before 2"));
    TLanguageMenu lm(&list);
    QStringList clicked;
    lm.OnLanguageItemClick = [&](QObject *sender, const QString &code) {
        EXPECT_NE(sender, nullptr);
        clicked << code;
    };
    // Adds a separator at index 2 and then one entry for each language, which makes seven actions.
    lm.SetMenu(&menu);
    EXPECT_EQ(lm.MenuSizeBefore(), 2);
    ASSERT_EQ(menu.actions().size(), 2 + 1 + 4);
    EXPECT_TRUE(menu.actions()[2]->isSeparator());
    // Used only until the names are reloaded. The rebuild replaces the actions, so later checks
    // ask lm.Actions() again.
    const QList<QAction *> &entries = lm.Actions();
    ASSERT_EQ(entries.size(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(entries[i]->text(), list.Name(i));
        // The stored number starts at 1. An action without data would give 0, so the first entry
        // differs from one that was never numbered.
        EXPECT_EQ(entries[i]->data().toInt(), i + 1);
        EXPECT_TRUE(entries[i]->isCheckable());
        EXPECT_EQ(entries[i]->property("radioGroup").toInt(), TLanguageMenu::kRadioGroup);
        EXPECT_EQ(entries[i]->isChecked(), i == 3); // Hungarian
        ASSERT_NE(entries[i]->actionGroup(), nullptr);
        EXPECT_TRUE(entries[i]->actionGroup()->isExclusive());
    }

    // trigger() acts like a click by the user. The exclusive group checks this entry and clears
    // the one for Hungarian.
    entries[2]->trigger(); // German
    EXPECT_EQ(clicked, QStringList{QStringLiteral("de")});
    EXPECT_TRUE(entries[2]->isChecked());
    EXPECT_FALSE(entries[3]->isChecked());
    entries[0]->trigger(); // "&System default"
    EXPECT_EQ(clicked.last(), QString());

    // The other direction: a selection made in the list is passed on to the check marks of the
    // menu.
    list.SetSelectedLanguageCode(QStringLiteral("en"));
    EXPECT_TRUE(entries[1]->isChecked());
    EXPECT_FALSE(entries[0]->isChecked());

    // Reloading rebuilds the entries instead of adding more.
    UseLanguage(QStringLiteral("de"));
    list.LoadLanguageNames(QStringLiteral("de"));
    ASSERT_EQ(menu.actions().size(), 2 + 1 + 4);
    EXPECT_EQ(lm.Actions()[1]->text(), QStringLiteral("Deutsch"));
    // The new entries are checked after the list's selection, so "Deutsch" is marked at its new
    // place.
    EXPECT_TRUE(lm.Actions()[1]->isChecked());

    // Moving to an empty menu: no separator there, the first menu is as before.
    QMenu other;
    lm.SetMenu(&other);
    // Only the two entries from before remain; the separator was removed along with the language
    // entries.
    EXPECT_EQ(menu.actions().size(), 2);
    EXPECT_EQ(other.actions().size(), 4);
    EXPECT_FALSE(other.actions()[0]->isSeparator());
}

TEST_F(LanguageListTest, ChoosingAnEntryMayReloadTheList)
{
    TLanguageList list(Path());
    QMenu menu;
    // Declared last and so destroyed first, while the menu and the list it points to still exist.
    TLanguageMenu lm(&list);
    lm.SetMenu(&menu);
    // Reloads the list from inside the click handler, so the clicked action must stay usable until
    // its trigger has returned, even though the menu is rebuilt meanwhile.
    lm.OnLanguageItemClick = [&](QObject *, const QString &code) { list.LoadLanguageNames(code); };
    lm.Actions()[3]->trigger(); // rebuilds the menu while its entry is being handled
    EXPECT_EQ(list.SelectedLanguageCode(), QStringLiteral("hu"));
    ASSERT_EQ(lm.Actions().size(), 4);
    // The interface language was not switched, so the names stay the same and Hungarian is still
    // at place 3.
    EXPECT_TRUE(lm.Actions()[3]->isChecked());
}

} // namespace
