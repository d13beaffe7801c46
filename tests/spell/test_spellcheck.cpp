// The checker on the Debian en-US and de-DE dictionaries: finding and
// skipping dictionary files, words, suggestions, encodings and the user
// dictionaries.
#include "spell/core/spellcheck.h"
#include "spell/core/spelllanguages.h"
#include "common/testutil.h"
#include "spelltestutil.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

constexpr quint16 kEnglish = 0x0409, kGerman = 0x0407;

class SpellCheckTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_DICTIONARIES();
        ASSERT_TRUE(m_tmp.isValid());
        m_dicts = m_tmp.filePath("dict");
        m_user = m_tmp.filePath("user/SynSpell");
        ASSERT_TRUE(spelltest::CopyDict("en_US", m_dicts, "en_US"));
        ASSERT_TRUE(spelltest::CopyDict("de_DE", m_dicts, "de_DE_frami"));
    }
    std::unique_ptr<TSynEditSpellCheck> checker()
    {
        auto c = std::make_unique<TSynEditSpellCheck>(caText);
        c->SetOptions(sscoAutoSpellCheck | sscoHourGlass | sscoIgnoreSingleChars | sscoSuggestWords);
        c->SetUserDirectory(m_user);
        EXPECT_TRUE(c->LoadDictionaries(m_dicts));
        return c;
    }
    QTemporaryDir m_tmp;
    QString m_dicts, m_user;
};

} // namespace

TEST_F(SpellCheckTest, FindsDictionariesByTheirNamesAndSkipsTheRest)
{
    ASSERT_TRUE(spelltest::CopyDict("en_US", m_dicts, "hu_HU"));
    ASSERT_TRUE(spelltest::CopyDict("en_US", m_dicts, "nb_NO"));     // no language: not even read
    ASSERT_TRUE(spelltest::CopyDict("de_DE", m_dicts, "de_DE"));     // German is there already
    ASSERT_TRUE(testutil::writeFile(m_dicts + "/en_CA.aff", "SET UTF-8\n")); // no .dic
    ASSERT_TRUE(testutil::writeFile(m_dicts + "/fr_FR.aff", "SET UTF-8\n"));
    ASSERT_TRUE(testutil::writeFile(m_dicts + "/fr_FR.dic", QByteArray("\x7f" "ELF\0\0\1binary", 12)));
    ASSERT_TRUE(testutil::writeFile(m_dicts + "/it_IT.aff", "SET UTF-8\n"));
    ASSERT_TRUE(testutil::writeFile(m_dicts + "/it_IT.dic", "parola\nciao\n")); // no word count
    ASSERT_TRUE(testutil::writeFile(m_dicts + "/pl.aff", "SET UTF-8\n"));
    {
        // A huge one is refused by its size, before anything is read.
        QFile big(m_dicts + "/pl.dic");
        ASSERT_TRUE(big.open(QIODevice::WriteOnly));
        ASSERT_TRUE(big.resize(TSynEditSpellCheck::MaxDictionaryBytes + 1));
    }

    TSynEditSpellCheck c;
    QStringList loadEvents;
    c.OnDictLoad = [&](const TLoadedDict &d) { loadEvents << d.Shortname; };
    ASSERT_TRUE(c.LoadDictionaries(m_dicts));
    QList<quint16> ids;
    for (const TLoadedDict &d : c.LoadedDicts())
        ids << d.Id;
    // Name order: de_DE (the copy), de_DE_frami (skipped), en_US, hu_HU.
    EXPECT_EQ(ids, (QList<quint16>{kGerman, kEnglish, 0x000E}));
    EXPECT_EQ(loadEvents, (QStringList{"de-de", "en-us", "hu"}));
    EXPECT_EQ(c.LoadedDicts()[0].Filename, QDir(m_dicts).absoluteFilePath("de_DE"));
    EXPECT_FALSE(c.LoadedDicts()[0].mDic.isEmpty());
    const QString messages = c.LoadMessages().join('\n');
    for (const char *f : {"de_DE_frami.aff", "en_CA.aff", "fr_FR.dic", "it_IT.dic", "pl.dic"})
        EXPECT_TRUE(messages.contains(QLatin1String(f))) << f << "\n" << messages.toStdString();
    EXPECT_FALSE(messages.contains("nb_NO"));
    // The rest still work.
    c.SetUserDirectory(m_user);
    c.SetOptions(sscoIgnoreSingleChars);
    ASSERT_TRUE(c.SelectDictionary(kEnglish));
    EXPECT_FALSE(c.CheckWord("hosue"));

    QList<QPair<QString, int>> langs;
    EXPECT_TRUE(c.GetDictLanguages(langs));
    ASSERT_EQ(langs.size(), 3);
    EXPECT_EQ(langs[1].second, kEnglish);
    EXPECT_EQ(langs[1].first, spelllang::LanguageName(kEnglish));

    TSynEditSpellCheck none;
    EXPECT_FALSE(none.LoadDictionaries(m_tmp.filePath("missing")));
    EXPECT_FALSE(none.GetDictLanguages(langs = {}));
    EXPECT_FALSE(none.SelectDictionary(kEnglish));
    EXPECT_TRUE(none.CheckWord("hosue")); // nothing open: nothing is wrong
}

TEST_F(SpellCheckTest, ChecksAndSuggestsInTheSelectedLanguage)
{
    auto c = checker();
    EXPECT_EQ(c->GetDictIndex(kGerman), 0);
    EXPECT_EQ(c->GetDictIndex(0x040C), -1);
    ASSERT_TRUE(c->SelectDictionary(kEnglish));
    EXPECT_TRUE(c->Enabled());
    EXPECT_EQ(c->LangId(), kEnglish);
    EXPECT_TRUE(c->CheckWord("house"));
    EXPECT_TRUE(c->CheckWord(" house "));
    EXPECT_TRUE(c->CheckWord("don't"));
    EXPECT_FALSE(c->CheckWord("hosue"));
    EXPECT_FALSE(c->CheckWord(QString::fromUtf8("Größe")));
    // One letter is always right with the program's options; "" too.
    EXPECT_TRUE(c->CheckWord("q"));
    EXPECT_TRUE(c->CheckWord(QString::fromUtf8("ß")));
    EXPECT_TRUE(c->CheckWord(""));
    QStringList s;
    EXPECT_GT(c->GetSuggestions("hosue", s), 0);
    EXPECT_TRUE(s.contains("house"));

    ASSERT_TRUE(c->SelectDictionary(kGerman));
    EXPECT_TRUE(c->CheckWord(QString::fromUtf8("Größe")));
    EXPECT_TRUE(c->CheckWord(QString::fromUtf8("Straße")));
    EXPECT_FALSE(c->CheckWord("Strase"));
    EXPECT_FALSE(c->CheckWord("hosue"));
    s.clear();
    c->GetSuggestions("Strase", s);
    EXPECT_TRUE(s.contains(QString::fromUtf8("Straße"))) << s.join(',').toStdString();

    // Language 0 turns checking off and keeps the dictionary open; a
    // language without dictionary closes it.
    EXPECT_TRUE(c->SelectDictionary(0));
    EXPECT_FALSE(c->Enabled());
    EXPECT_TRUE(c->IsOpen());
    EXPECT_TRUE(c->CheckWord("Strase"));
    EXPECT_TRUE(c->SelectDictionary(kGerman));
    EXPECT_FALSE(c->CheckWord("Strase"));
    EXPECT_FALSE(c->SelectDictionary(0x040C));
    EXPECT_FALSE(c->Enabled());
    EXPECT_FALSE(c->IsOpen());
    EXPECT_TRUE(c->CheckWord("Strase"));
    EXPECT_TRUE(c->SelectDictionary("de_DE"));
    EXPECT_EQ(c->LangId(), kGerman);

    // Suggestions only with their option.
    c->SetOptions(sscoIgnoreSingleChars);
    s.clear();
    EXPECT_EQ(c->GetSuggestions("Strase", s), 0);
}

TEST_F(SpellCheckTest, AnIso8859DictionaryChecksUmlautsAsAUtf8OneDoes)
{
    // The German dictionary written in ISO-8859-1, as older ones are.
    const QString latin = m_tmp.filePath("latin");
    QDir().mkpath(latin);
    for (const char *ext : {".aff", ".dic"}) {
        const QByteArray utf8 = testutil::readFile(spelltest::kSystemDicts + "de_DE" + ext);
        ASSERT_FALSE(utf8.isEmpty());
        QString text = QString::fromUtf8(utf8);
        text.replace("SET UTF-8", "SET ISO8859-1");
        QStringEncoder enc(QStringConverter::Latin1);
        QByteArray bytes = enc.encode(text);
        ASSERT_TRUE(testutil::writeFile(latin + "/de_DE" + ext, bytes));
    }
    TSynEditSpellCheck c;
    c.SetOptions(sscoIgnoreSingleChars | sscoSuggestWords);
    c.SetUserDirectory(m_user);
    ASSERT_TRUE(c.LoadDictionaries(latin));
    ASSERT_TRUE(c.SelectDictionary(kGerman));
    EXPECT_TRUE(c.CheckWord(QString::fromUtf8("Größe")));
    EXPECT_TRUE(c.CheckWord(QString::fromUtf8("Übung")));
    EXPECT_FALSE(c.CheckWord("Strase"));
    // A letter the dictionary cannot hold makes a word wrong, not a crash.
    EXPECT_FALSE(c.CheckWord(QString::fromUtf8("Straße\u0107")));
    EXPECT_TRUE(c.CheckWord(QString::fromUtf8("Straße")));
    QStringList s;
    c.GetSuggestions("Strase", s);
    EXPECT_TRUE(s.contains(QString::fromUtf8("Straße"))) << s.join(',').toStdString();
    // The user's words go in in that encoding too.
    c.AddDictWord(QString::fromUtf8("Tesselwörter"));
    EXPECT_TRUE(c.CheckWord(QString::fromUtf8("Tesselwörter")));
    c.CloseDictionary();
    EXPECT_EQ(testutil::readFile(m_user + "/de-de.user.dic"), QString::fromUtf8("Tesselwörter\n").toUtf8());
}

TEST_F(SpellCheckTest, UserWordsAreAcceptedAtOnceAndAfterARestart)
{
    {
        auto c = checker();
        ASSERT_TRUE(c->SelectDictionary(kEnglish));
        QStringList added;
        c->OnAddWord = [&](const QString &w) { added << w; };
        EXPECT_FALSE(c->CheckWord("Markloomish"));
        c->AddDictWord(" Markloomish ");
        // Written at once: a crash after this keeps it.
        EXPECT_FALSE(c->Modified());
        EXPECT_EQ(testutil::readFile(m_user + "/en-us.user.dic"), "Markloomish\n");
        EXPECT_TRUE(c->CheckWord("Markloomish"));
        // Case matters: another entry.
        EXPECT_FALSE(c->CheckWord("markloomish"));
        c->AddDictWord("Markloomish"); // there already
        c->AddDictWord("markloomish");
        c->AddDictWord("Bzzword");
        EXPECT_EQ(added, (QStringList{"Markloomish", "markloomish", "Bzzword"}));
        EXPECT_EQ(c->UserWords(), (QStringList{"Bzzword", "Markloomish", "markloomish"}));
        EXPECT_TRUE(c->CheckWord("markloomish"));
        // Nothing is added while checking is off.
        c->SelectDictionary(0);
        c->AddDictWord("Offword");
        c->SelectDictionary(kEnglish);
        EXPECT_FALSE(c->UserWords().contains("Offword"));
        // Switching writes the list; German has its own.
        ASSERT_TRUE(c->SelectDictionary(kGerman));
        EXPECT_EQ(testutil::readFile(m_user + "/en-us.user.dic"), "Bzzword\nMarkloomish\nmarkloomish\n");
        EXPECT_FALSE(c->CheckWord("Markloomish"));
        EXPECT_TRUE(c->UserWords().isEmpty());
    }
    EXPECT_FALSE(QFile::exists(m_user + "/de-de.user.dic")); // unchanged: not written
    // A restart reads the file: trimmed lines, empty ones skipped.
    ASSERT_TRUE(testutil::writeFile(m_user + "/en-us.user.dic", "Bzzword\r\n  Markloomish  \n\n\nmarkloomish"));
    auto c = checker();
    ASSERT_TRUE(c->SelectDictionary(kEnglish));
    EXPECT_EQ(c->UserWords(), (QStringList{"Bzzword", "Markloomish", "markloomish"}));
    EXPECT_FALSE(c->Modified());
    EXPECT_TRUE(c->CheckWord("Markloomish"));
    EXPECT_TRUE(c->CheckWord("Bzzword"));
    c->RemoveDictWord("Bzzword");
    EXPECT_FALSE(c->CheckWord("Bzzword"));
    c.reset(); // the end of the program writes it
    EXPECT_EQ(testutil::readFile(m_user + "/en-us.user.dic"), "Markloomish\nmarkloomish\n");
}

TEST_F(SpellCheckTest, TwoRunningCopiesKeepEachOthersWords)
{
    auto first = checker(), second = checker();
    ASSERT_TRUE(first->SelectDictionary(kEnglish));
    ASSERT_TRUE(second->SelectDictionary(kEnglish));
    first->AddDictWord("Alphaword");
    second->AddDictWord("Betaword");
    EXPECT_EQ(testutil::readFile(m_user + "/en-us.user.dic"), "Alphaword\nBetaword\n");
    // The other copy's word is known after the merge.
    EXPECT_TRUE(second->CheckWord("Alphaword"));
    // A removal in one copy, then the other closing last: neither brings
    // back what the other removed nor drops what it added.
    first->AddDictWord("Gammaword");
    EXPECT_TRUE(first->CheckWord("Betaword"));
    first->RemoveDictWord("Betaword");
    EXPECT_FALSE(first->CheckWord("Betaword"));
    second->AddDictWord("Deltaword");
    EXPECT_FALSE(second->CheckWord("Betaword"));
    second.reset();
    first.reset();
    EXPECT_EQ(testutil::readFile(m_user + "/en-us.user.dic"), "Alphaword\nDeltaword\nGammaword\n");
}

TEST_F(SpellCheckTest, AFailedWriteKeepsTheWordsAndSaysWhy)
{
    QDir().mkpath(m_user);
    testutil::RestrictedFolder folder(m_user);
    ASSERT_TRUE(folder.makeReadOnly());
    auto c = checker();
    ASSERT_TRUE(c->SelectDictionary(kEnglish));
    c->AddDictWord("Markloomish");
    EXPECT_FALSE(c->SaveUserDictionary());
    EXPECT_FALSE(c->LastError().isEmpty());
    EXPECT_TRUE(c->Modified());
    // Switching away and back: the words are still there and still unsaved.
    ASSERT_TRUE(c->SelectDictionary(kGerman));
    ASSERT_TRUE(c->SelectDictionary(kEnglish));
    EXPECT_TRUE(c->CheckWord("Markloomish"));
    EXPECT_TRUE(c->Modified());
    EXPECT_FALSE(QFile::exists(m_user + "/en-us.user.dic"));
}

// markloom-cli spell, run as the built program.
TEST_F(SpellCheckTest, CommandLineListsTheMisspeltWordsOfPageText)
{
    const QString page = m_tmp.filePath("page.html");
    ASSERT_TRUE(testutil::writeFile(page, "<p title=\"wrongg\">A hosue and Gr&ouml;&szlig;e</p><!-- wrongg -->\n"));
    auto run = [this](const QStringList &args, QString *out) {
        // The user's own words are read from the test's folder.
        const testutil::TCliRun r = testutil::RunCli(args, {{"XDG_DATA_HOME", m_tmp.filePath("data")}}, 60000);
        *out = r.out;
        return r.code;
    };
    QString out;
    EXPECT_EQ(run({"spell", "--dict", m_dicts, page}, &out), 1);
    EXPECT_EQ(out, QString::fromUtf8("hosue\nGröße\n"));
    EXPECT_EQ(run({"spell", "--dict", m_dicts, "--lang", "de_DE", page}, &out), 1);
    EXPECT_TRUE(out.contains("hosue\n")) << out.toStdString();
    EXPECT_FALSE(out.contains(QString::fromUtf8("Größe"))) << out.toStdString();
    EXPECT_EQ(run({"spell", "--dict", m_dicts, "--count", page}, &out), 1);
    EXPECT_EQ(out, "4 words, 2 misspelt\n");
    EXPECT_EQ(run({"spell", "--dict", m_dicts, "--lang", "fr-fr", page}, &out), 2);
}
