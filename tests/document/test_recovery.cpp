// The journal of safety copies: what a run leaves after a crash, what a
// normal end leaves (nothing), and reading the copies back.
#include "document/core/recovery.h"

#include "common/testutil.h"
#include "document/core/textfile.h"
#include "document/ui/recoverydialog.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QLocale>
#include <QProcess>
#include <QPushButton>
#include <QTreeWidget>
#include <QTemporaryDir>
#include <memory>

namespace {

// Journals and documents live in separate folders, as copies are written beside the documents. The
// journal folder is not created here: a test that writes journals by hand makes it first, the
// others leave that to the store.
class RecoveryStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_tmp.isValid());
        m_journals = m_tmp.filePath("recovery");
        m_docs = m_tmp.filePath("docs") + "/";
        QDir().mkpath(m_docs);
    }
    // A safety copy of text, written as the autosave writes it.
    TRecoveryEntry copy(const QString &file, const QString &text, TSynEncoding enc = seUTF8, bool bom = true,
                        bool untitled = false)
    {
        // Builds the entry and also writes the file it points to. An untitled document keeps its
        // bare name, such as "*New3", in File; the copy drops the star and becomes "New3.tsv" in
        // the documents folder. Written is left unset.
        TRecoveryEntry e;
        e.Untitled = untitled;
        e.File = untitled ? file : m_docs + file;
        e.Folder = m_docs;
        e.Copy = untitled ? m_docs + file.mid(1) + ".tsv" : m_docs + file + ".tsv";
        e.FileType = ftHtml;
        e.Encoding = enc;
        e.UseBom = bom;
        e.CopyEncoding = enc;
        e.CopyBom = bom;
        // A fatal assertion would not compile here, since it returns without a value; the failure
        // is recorded and the entry returned anyway.
        EXPECT_TRUE(testutil::writeFile(e.Copy, EncodeText(text.toUtf8(), lbLF, enc, bom)));
        return e;
    }
    QString readBack(const TRecoveryEntry &e)
    {
        QString text, error;
        EXPECT_TRUE(TRecoveryStore::ReadCopy(e, &text, &error)) << error.toStdString();
        return text;
    }
    // Lists locks as well as journals, so a check for an empty list also catches a lock left
    // behind.
    QStringList journalFiles() const
    {
        return QDir(m_journals).entryList({"*.journal", "*.lock"}, QDir::Files, QDir::Name);
    }

    QTemporaryDir m_tmp;
    QString m_journals, m_docs;
};

TEST_F(RecoveryStoreTest, NormalEndLeavesNothingToRecover)
{
    {
        // The inner block ends this run before the next store looks for orphans.
        TRecoveryStore run(m_journals);
        ASSERT_TRUE(run.Record({copy("a.html", "<p>a</p>")}));
        // Shows that a journal was really written; without this the empty folder below would prove
        // nothing.
        EXPECT_TRUE(QFileInfo::exists(run.JournalFile()));
        run.Finish();
    }
    EXPECT_TRUE(journalFiles().isEmpty()) << journalFiles().join(' ').toStdString();
    TRecoveryStore next(m_journals);
    EXPECT_TRUE(next.ClaimOrphans().isEmpty());
}

TEST_F(RecoveryStoreTest, CrashedRunIsOfferedWithWhatTheJournalSaysAndTheCopiesMoveAside)
{
    // The two entries differ in encoding, mark and title state, so mixed-up fields would show in
    // the offers.
    const TRecoveryEntry saved = copy("a.html", "<p>edited</p>\n", seAnsi, false);
    const TRecoveryEntry untitled = copy("*New3", "draft", seUTF16LE, false, true);
    QString crashedRun;
    {
        // Dropping the store without Finish plays the crash within one process: the journal stays
        // behind and the next store can claim it. The run's id has to be read before the store is
        // gone.
        auto run = std::make_unique<TRecoveryStore>(m_journals);
        crashedRun = run->RunId();
        ASSERT_TRUE(run->Record({saved, untitled}));
    } // gone without Finish: a crash

    TRecoveryStore next(m_journals);
    const QList<TRecoveryEntry> offered = next.ClaimOrphans();
    // Fatal, because both entries are read by index below.
    ASSERT_EQ(offered.size(), 2);
    EXPECT_EQ(offered[0].File, saved.File);
    EXPECT_FALSE(offered[0].Untitled);
    EXPECT_EQ(offered[0].Encoding, seAnsi);
    EXPECT_EQ(offered[1].File, "*New3");
    EXPECT_TRUE(offered[1].Untitled);
    EXPECT_EQ(offered[1].Folder, m_docs);
    EXPECT_EQ(offered[1].CopyEncoding, seUTF16LE);
    // An offered entry carries the id of the run that wrote it, not of the run that claimed it.
    EXPECT_EQ(offered[0].RunId, crashedRun);
    EXPECT_TRUE(offered[0].Written.isValid());
    // New documents of this run write beside the files again; the old
    // copies are out of their way.
    for (const TRecoveryEntry &e : offered) {
        // Claiming moves each copy into the journal folder and changes Copy to match, so the old
        // path must not be used after ClaimOrphans.
        EXPECT_EQ(QFileInfo(e.Copy).absolutePath(), QFileInfo(m_journals).absoluteFilePath());
        EXPECT_TRUE(QFileInfo::exists(e.Copy));
    }
    EXPECT_FALSE(QFileInfo::exists(saved.Copy));
    EXPECT_FALSE(QFileInfo::exists(untitled.Copy));
    EXPECT_EQ(readBack(offered[0]), "<p>edited</p>\n");
    EXPECT_EQ(readBack(offered[1]), "draft");
    // While this program decides, a second one starting does not see them.
    TRecoveryStore third(m_journals);
    EXPECT_TRUE(third.ClaimOrphans().isEmpty());
}

TEST_F(RecoveryStoreTest, CopiesReadBackInTheEncodingTheyWereWrittenIn)
{
    // Without the journal's word several of these would be guessed wrong:
    // 1252 bytes that form UTF-8, UTF-16 without a mark.
    const struct {
        // The same encoding comes with and without a mark, because a copy without one can only be
        // read by what the entry says. The second UTF-8 character takes four bytes there and two
        // units in a QString, so it also tests that pairs survive.
        TSynEncoding enc;
        bool bom;
        QString text;
    } cases[] = {
        {seAnsi, false, QString::fromUtf8("caf\xC3\x83\xC2\xA9 \xE2\x82\xAC")}, // "cafÃ© €" in 1252
        {seUTF8, true, QString::fromUtf8("\xD0\x96 \xF0\x9F\x98\x80\nline")},
        {seUTF8, false, QString::fromUtf8("plain \xC3\xA4")},
        {seUTF16LE, false, QString::fromUtf8("le \xD0\x96")},
        {seUTF16LE, true, QString::fromUtf8("le mark \xD0\x96")},
        {seUTF16BE, false, QString::fromUtf8("be \xD0\x96")},
        {seUTF16BE, true, QString::fromUtf8("be mark \xD0\x96")},
    };
    int n = 0;
    for (const auto &c : cases) {
        // The counter makes each file name different and names the failing case in the message
        // below.
        const TRecoveryEntry e = copy(QString("f%1.txt").arg(++n), c.text, c.enc, c.bom);
        EXPECT_EQ(readBack(e), c.text) << "case " << n;
    }
}

TEST_F(RecoveryStoreTest, CopiesOfALiveRunAreNeverOffered)
{
    // This store stays alive to the end of the test, so its journal counts as in use during the
    // claim.
    TRecoveryStore live(m_journals);
    const TRecoveryEntry mine = copy("a.html", "live text");
    ASSERT_TRUE(live.Record({mine}));
    // A crashed run listed the same copy (both edited a.html): it is the
    // live run's now.
    {
        auto crashed = std::make_unique<TRecoveryStore>(m_journals);
        // The crashed run lists the live run's copy under the same path, and one of its own. Only
        // the second is left over.
        ASSERT_TRUE(crashed->Record({mine, copy("b.html", "crashed text")}));
    }
    TRecoveryStore next(m_journals);
    const QList<TRecoveryEntry> offered = next.ClaimOrphans();
    ASSERT_EQ(offered.size(), 1);
    EXPECT_EQ(offered[0].File, m_docs + "b.html");
    // The shared copy must be neither moved nor rewritten; the three bytes in front are the UTF-8
    // mark that copy() writes by default.
    EXPECT_TRUE(QFileInfo::exists(mine.Copy));
    EXPECT_EQ(testutil::readFile(mine.Copy), "\xEF\xBB\xBFlive text");
    // ... and the user is told about the entry that is not offered.
    ASSERT_EQ(next.TakenByLiveRuns().size(), 1);
    EXPECT_EQ(next.TakenByLiveRuns()[0].Copy, mine.Copy);
}

TEST_F(RecoveryStoreTest, ARunWhoseProcessWasKilledIsStale)
{
    // The lock a killed process leaves behind names a process that is gone.
    QProcess p;
    // The program only has to live long enough to be killed, which gives the number of a process
    // that really existed.
    p.start("sleep", {"30"});
    ASSERT_TRUE(p.waitForStarted(10000));
    // Read while the process runs, since QProcess reports 0 once it has ended.
    const qint64 deadPid = p.processId();
    p.kill();
    // Waiting also clears the dead process from the system's table. Until then its number could
    // still look like a running one.
    ASSERT_TRUE(p.waitForFinished(10000));
    const TRecoveryEntry e = copy("a.html", "text");
    QDir().mkpath(m_journals);
    // Journal and lock belong together by sharing the name before the extension.
    ASSERT_TRUE(testutil::writeFile(m_journals + "/20260101-000000000-1.journal", JournalText("x", {e})));
    // The lock has the layout of QLockFile: process number, program name and host name, one to a
    // line. The host must be this machine, because a process number says nothing about a process
    // on another one.
    ASSERT_TRUE(testutil::writeFile(m_journals + "/20260101-000000000-1.lock",
                                    QByteArray::number(deadPid) + "\ntessel\n" + QSysInfo::machineHostName().toUtf8()
                                        + "\n"));
    // A killed run that had nothing listed leaves its lock alone: it goes.
    ASSERT_TRUE(testutil::writeFile(m_journals + "/20260101-000000000-2.lock",
                                    QByteArray::number(deadPid) + "\ntessel\n" + QSysInfo::machineHostName().toUtf8()
                                        + "\n"));
    TRecoveryStore next(m_journals);
    // One offer, from the first run. The second lock has no journal beside it, so it adds nothing
    // to the list and is just removed.
    EXPECT_EQ(next.ClaimOrphans().size(), 1);
    EXPECT_FALSE(QFile::exists(m_journals + "/20260101-000000000-2.lock"));
}

TEST_F(RecoveryStoreTest, DecideLaterKeepsTheOfferAndDiscardRemovesTheCopy)
{
    {
        // Three stores follow this crash in turn, each in its own block so that its claim has
        // ended when the next one looks.
        auto crashed = std::make_unique<TRecoveryStore>(m_journals);
        ASSERT_TRUE(crashed->Record({copy("a.html", "A"), copy("b.html", "B")}));
    }
    {
        TRecoveryStore later(m_journals);
        ASSERT_EQ(later.ClaimOrphans().size(), 2);
        // Giving up the claim without Forget keeps both entries and their copies for the next
        // start.
        later.Release(); // decide later
    }
    QString discarded;
    {
        TRecoveryStore next(m_journals);
        const QList<TRecoveryEntry> offered = next.ClaimOrphans();
        ASSERT_EQ(offered.size(), 2);
        // The path is taken from the claimed entry, since the copy has been moved away from the
        // documents folder.
        discarded = offered[0].Copy;
        // Removes the copy from disk and its entry from the journal. The last store below is
        // therefore offered only "B", even though this one ends without Release.
        next.Forget(offered[0]);
        EXPECT_FALSE(QFileInfo::exists(discarded));
    }
    TRecoveryStore last(m_journals);
    const QList<TRecoveryEntry> offered = last.ClaimOrphans();
    ASSERT_EQ(offered.size(), 1);
    EXPECT_EQ(readBack(offered[0]), "B");
    last.Forget(offered[0]);
    // With the last entry forgotten nothing is left to offer, and after Release neither a journal
    // nor a lock may remain.
    last.Release();
    EXPECT_TRUE(journalFiles().isEmpty()) << journalFiles().join(' ').toStdString();
}

TEST_F(RecoveryStoreTest, BrokenJournalsAndUnreadableCopiesDoNotCrash)
{
    QDir().mkpath(m_journals);
    // Five ways to be unreadable: empty, cut off in the middle, valid JSON that is an array
    // instead of an object, a format number that is not known, and bytes that are no text. The
    // last needs its length given, because it starts with a zero byte that would end a C string.
    const struct {
        const char *name;
        QByteArray text;
    } broken[] = {
        {"1.journal", ""},
        {"2.journal", "{\"Format\": 1, \"Copies\": "},
        {"3.journal", "[1, 2]"},
        {"4.journal", "{\"Format\": 99, \"Copies\": []}"},
        {"5.journal", QByteArray("\0\xFF\xFE", 3)},
    };
    for (const auto &b : broken)
        ASSERT_TRUE(testutil::writeFile(m_journals + "/" + b.name, b.text));
    // A copy that is a folder cannot be read: reported, not crashed on.
    TRecoveryEntry folder = copy("c.html", "x");
    // copy() has written a file at this path; it has to go before a folder can take its name.
    QFile::remove(folder.Copy);
    ASSERT_TRUE(QDir().mkpath(folder.Copy));
    ASSERT_TRUE(testutil::writeFile(m_journals + "/6.journal", JournalText("6", {folder})));

    TRecoveryStore next(m_journals);
    const QList<TRecoveryEntry> offered = next.ClaimOrphans();
    // The entry is offered although its copy cannot be read: claiming does not test the contents,
    // so a caller must expect ReadCopy to fail afterwards.
    ASSERT_EQ(offered.size(), 1);
    QString text, error;
    EXPECT_FALSE(TRecoveryStore::ReadCopy(offered[0], &text, &error));
    EXPECT_FALSE(error.isEmpty());
    // Needed for the second scan below, as a claim still held by next would hide the sixth journal
    // from it.
    next.Release();
    // The journals nobody can read are kept aside for the user (who is told)
    // and out of the next scan; the unread copy is kept.
    EXPECT_EQ(QDir(m_journals).entryList({"*.journal"}, QDir::Files), QStringList{"6.journal"});
    EXPECT_EQ(next.UnreadableJournals().size(), 5);
    // Each journal gets ".unreadable" added to its full name and keeps its bytes unchanged, so
    // whatever it holds can still be looked at by hand.
    for (const auto &b : broken) {
        EXPECT_TRUE(next.UnreadableJournals().contains(m_journals + "/" + b.name + ".unreadable")) << b.name;
        EXPECT_EQ(testutil::readFile(m_journals + "/" + b.name + ".unreadable"), b.text) << b.name;
    }
    TRecoveryStore again(m_journals);
    // The readable journal is offered again, while the renamed ones no longer end in ".journal"
    // and are not reported a second time.
    EXPECT_EQ(again.ClaimOrphans().size(), 1);
    EXPECT_TRUE(again.UnreadableJournals().isEmpty());
}

TEST_F(RecoveryStoreTest, JournalRoundTrip)
{
    // Encoding and CopyEncoding differ on purpose, so swapping the two when writing or reading
    // would fail the comparison.
    TRecoveryEntry e;
    e.Copy = "/d/New2.tsv";
    e.File = "*New2";
    e.Folder = "/d/";
    e.Untitled = true;
    e.FileType = ftCss;
    e.Encoding = seUTF16BE;
    e.UseBom = true;
    e.CopyEncoding = seUTF8;
    e.CopyBom = true;
    // The milliseconds are part of the comparison, so a journal that kept whole seconds would
    // fail.
    e.Written = QDateTime(QDate(2026, 12, 16), QTime(8, 1, 2, 345), Qt::UTC);
    QString run;
    QList<TRecoveryEntry> back;
    ASSERT_TRUE(ParseJournal(JournalText("r1", {e}), &run, &back));
    EXPECT_EQ(run, "r1");
    ASSERT_EQ(back.size(), 1);
    EXPECT_EQ(back[0], e);
}

} // namespace

// ---------------------------------------------------------------- the dialog

namespace {

TEST(RecoveryDialogTest, ListsEachCopyAndReturnsTheCheckedOnes)
{
    TRecoveryEntry saved;
    saved.File = "/site/a.html";
    saved.Copy = "/r/1.tsv";
    saved.Written = QDateTime(QDate(2026, 12, 16), QTime(8, 30), Qt::LocalTime);
    // Starts from the saved entry, so both rows show the same time and differ in name, folder and
    // title state.
    TRecoveryEntry untitled = saved;
    untitled.File = "*New3";
    untitled.Folder = "/site/";
    untitled.Untitled = true;
    // The first two columns are the short name and the place. An untitled document has no path, so
    // its folder is shown with a remark. The time column depends on the locale and is checked on
    // its own below.
    EXPECT_EQ(TRecoveryDialog::RowTexts(saved).mid(0, 2), (QStringList{"a.html", "/site/a.html"}));
    EXPECT_EQ(TRecoveryDialog::RowTexts(untitled).mid(0, 2), (QStringList{"*New3", "/site/ (not saved yet)"}));
    EXPECT_EQ(TRecoveryDialog::RowTexts(saved)[2], QLocale().toString(saved.Written, QLocale::ShortFormat));

    // Selected holds positions in the list given to Execute. Rows start out checked, so discarding
    // returns both, and restoring with the first one unchecked returns {1}. Deciding later returns
    // none, although both are still checked.
    const struct {
        const char *button;
        bool uncheckFirst;
        TRecoveryAction action;
        QList<int> selected;
    } cases[] = {
        {"btnRestore", true, raRestore, {1}},
        {"btnDiscard", false, raDiscard, {0, 1}},
        {"btnLater", false, raLater, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.button);
        TRecoveryDialog dlg;
        // The answer has to be set up before Execute, which does not return until the dialog
        // closes; the lambda runs while the dialog is open and ends it with a click.
        testutil::AnswerModal(dlg, [&] {
            QTreeWidget *list = dlg.List();
            ASSERT_EQ(list->topLevelItemCount(), 2);
            EXPECT_EQ(list->topLevelItem(1)->text(0), "*New3");
            if (c.uncheckFirst)
                list->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
            dlg.findChild<QPushButton *>(c.button)->click();
        });
        const TRecoveryChoice choice = dlg.Execute({saved, untitled});
        EXPECT_EQ(choice.Action, c.action);
        EXPECT_EQ(choice.Selected, c.selected);
    }
}

TEST(RecoveryDialogTest, NothingCheckedLeavesOnlyDecideLater)
{
    TRecoveryEntry e;
    e.File = "/site/a.html";
    TRecoveryDialog dlg;
    testutil::AnswerModal(dlg, [&] {
        // Unchecking the only row must take effect on the buttons at once, without closing the
        // dialog: restoring or discarding nothing is not offered, and deciding later is the way
        // out.
        dlg.List()->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
        EXPECT_FALSE(dlg.findChild<QPushButton *>("btnRestore")->isEnabled());
        EXPECT_FALSE(dlg.findChild<QPushButton *>("btnDiscard")->isEnabled());
        dlg.findChild<QPushButton *>("btnLater")->click();
    });
    EXPECT_EQ(dlg.Execute({e}).Action, raLater);
}

} // namespace
