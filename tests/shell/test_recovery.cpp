// Unsaved work after a crash: the next start offers the safety copies of a
// run that did not end normally; a normal end leaves nothing to offer.
#include "app/shell/recoverycontroller.h"
#include "mainwindowtest.h"

#include "document/ui/recoverydialog.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QTreeWidget>

namespace {

// Most tests here run the same cycle: edit a document, autosave(), crash(), then restart() and
// look at what was offered. All the runs share the temporary folders of one test, which is how a
// later window finds the copies and journals of an earlier one.
class RecoveryTest : public MainWindowTest {
protected:
    void TearDown() override
    {
        // An empty function takes out the hook that restart() or a test set; it captures this
        // fixture and must not outlive it.
        TRecoveryController::SetRecoveryAsk({});
        // The tag applies to the whole program, so one left behind would change the names of the
        // copies in later tests.
        SetSafetyCopyTag(QString());
        MainWindowTest::TearDown();
    }
    QString file(const QString &name, const QByteArray &bytes)
    {
        const QString path = m_sites + "/" + name;
        EXPECT_TRUE(testutil::writeFile(path, bytes));
        return path;
    }
    // What the autosave timer runs.
    void autosave()
    {
        // The child process at the end of this file makes the same two calls by hand because it
        // has no fixture. Keep the two places alike.
        m_docs->AutoSave();
        emit m_main->AutoSaveTick();
    }
    // The window goes without the normal shutdown, as in a crash.
    void crash()
    {
        testutil::MessageRecorder rec({}, QMessageBox::No);
        // There is no close() before the window is destroyed, so the steps that clear copies and
        // journals at a normal end are not run.
        m_main.reset();
        // The pointer refers to the window that has just gone; StartShown() or Start() has to come
        // before the documents are used again.
        m_docs = nullptr;
    }
    // The next start; answer gets the offered copies (none asked: no offer).
    void restart(std::function<TRecoveryChoice(const QList<TRecoveryEntry> &)> answer = {})
    {
        // Cleared before the start, so that both members tell of this start alone and not of an
        // earlier one.
        m_offered.clear();
        m_asked = 0;
        TRecoveryController::SetRecoveryAsk([this, answer](const QList<TRecoveryEntry> &entries) {
            ++m_asked;
            m_offered = entries;
            // Without an answer function a default choice is returned, which suits tests that only
            // count the offers.
            return answer ? answer(entries) : TRecoveryChoice{};
        });
        // An ASSERT inside a called function ends only that function. Callers wrap restart() in
        // the same macro so that a failed start ends the test too.
        ASSERT_NO_FATAL_FAILURE(StartShown());
    }
    // Bare file names without the folder. The pattern has to match the whole name, so a journal
    // set aside as .journal.unreadable is not counted.
    QStringList journals() const
    {
        return QDir(TRecoveryStore::DefaultFolder()).entryList({"*.journal"}, QDir::Files);
    }
    // Finds a document by its exact text, for cases where the name after a restore is not known
    // beforehand. Returns null if none matches.
    TMDIForm *documentWithText(const QString &text) const
    {
        for (TMDIForm *w : m_docs->Windows())
            if (w->TextBuffer->Text() == text)
                return w;
        return nullptr;
    }

    int m_asked = 0;
    // A copy of the entries, so that tests can still use the paths after the start has finished.
    // The next restart() empties it.
    QList<TRecoveryEntry> m_offered;
};

// The choice refers to the entries by index: two offered copies give the selection 0, 1.
TRecoveryChoice restoreAll(const QList<TRecoveryEntry> &entries)
{
    TRecoveryChoice c{raRestore, {}};
    for (int i = 0; i < entries.size(); ++i)
        c.Selected << i;
    return c;
}

TEST_F(RecoveryTest, CrashedRunIsOfferedAndRestoredModifiedWhileTheFileStaysAsSaved)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    const QString page = file("a.html", "<p>saved</p>");
    ASSERT_TRUE(m_docs->OpenDocumentFile(page));
    // 1252 text: the copy is written, and must be read, in 1252.
    const QString edited = QString::fromUtf8("<p>edited caf\xC3\xA9</p>");
    // Changing the buffer leaves the file alone, so from here on the edited text exists only in
    // memory until the autosave.
    m_docs->ActiveDocument()->TextBuffer->SetText(edited);
    autosave();
    ASSERT_EQ(journals().size(), 1);
    crash();

    ASSERT_NO_FATAL_FAILURE(restart(restoreAll));
    ASSERT_EQ(m_asked, 1);
    ASSERT_EQ(m_offered.size(), 1);
    EXPECT_EQ(m_offered[0].File, page);
    EXPECT_FALSE(m_offered[0].Untitled);
    // FindDocument() gives -1 for a file that is not open, so the check below must come before the
    // index is used.
    const int index = m_docs->FindDocument(page);
    ASSERT_GE(index, 0);
    TMDIForm *w = m_docs->Window(index);
    EXPECT_EQ(w->TextBuffer->Text(), edited);
    EXPECT_TRUE(w->TextBuffer->Modified());
    EXPECT_EQ(m_docs->ActiveDocument(), w);
    EXPECT_EQ(testutil::readFile(page), "<p>saved</p>");
    // The restored text is safe again in this run, and the crashed run's
    // copy is gone.
    EXPECT_EQ(testutil::readFile(page + ".tsv"), "<p>edited caf\xE9</p>");
    // The copy under the usual name must exist while the offered one must not. The offered path is
    // therefore a different one from page + ".tsv".
    EXPECT_FALSE(QFile::exists(m_offered[0].Copy));
    // The file is older than the copy: no outside change to ask about when
    // the tab comes back to the front or when the restored text is saved.
    {
        // Yes is ready for any question, so an unexpected one would not block the test; the empty
        // list of texts is what shows that none came.
        testutil::MessageRecorder rec({QMessageBox::Yes}, QMessageBox::Yes);
        ASSERT_TRUE(m_docs->OpenDocumentFile(file("b.html", "<p>b</p>")));
        m_docs->ActivateDocument(w->WinIndex);
        EXPECT_EQ(w->TextBuffer->Text(), edited);
        w->TextBuffer->SetText(edited + "!");
        EXPECT_TRUE(w->SaveText());
        EXPECT_EQ(rec.texts(), QStringList{});
    }
    EXPECT_EQ(testutil::readFile(page), "<p>edited caf\xE9</p>!");
    // Undo gives the saved text back.
    w->TextBuffer->Undo();
    // Two steps are needed: the first takes back the added "!", the second the restored text. The
    // restore therefore counts as an edit of the saved text.
    w->TextBuffer->Undo();
    EXPECT_EQ(w->TextBuffer->Text(), "<p>saved</p>");
    w->TextBuffer->SetText(edited);
    // A new edit and a new copy are needed first, because the text was saved above and then
    // undone.
    autosave();

    // Crashing again offers it again: this run's journal lists it.
    crash();
    ASSERT_NO_FATAL_FAILURE(restart());
    EXPECT_EQ(m_asked, 1);
}

TEST_F(RecoveryTest, NormalShutdownLeavesNothingToOffer)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_TRUE(m_docs->OpenDocumentFile(file("a.html", "<p>saved</p>")));
    m_docs->ActiveDocument()->TextBuffer->SetText("<p>edited</p>");
    // Window 0 is the new page of the start, so the run has both a changed file and a text without
    // a file.
    m_docs->Window(0)->TextBuffer->SetText("untitled draft");
    autosave();
    // One journal serves the whole run, however many documents it covers.
    ASSERT_EQ(journals().size(), 1);
    {
        testutil::MessageRecorder rec({}, QMessageBox::No); // "save changes?" No
        m_main->close();
    }
    EXPECT_TRUE(journals().isEmpty());
    // Looks for any file in the folder, not only for journals. Both checks come before the window
    // is destroyed, so the close itself must have cleaned up.
    EXPECT_TRUE(QDir(TRecoveryStore::DefaultFolder()).entryList(QDir::Files).isEmpty());
    m_main.reset();
    ASSERT_NO_FATAL_FAILURE(restart());
    EXPECT_EQ(m_asked, 0);
}

TEST_F(RecoveryTest, UntitledTextIsRestoredAsANewDocumentInItsFolder)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    TMDIForm *fresh = m_docs->Window(0);
    ASSERT_EQ(fresh->Status, tsNew);
    // Kept as a value because the document goes with the crashed window.
    const TFileTypes type = fresh->FileType;
    // The euro sign has a place in 1252, the Cyrillic letter has none, so the copy has to be kept
    // in another encoding for the text to come back whole.
    const QString draft = QString::fromUtf8("draft \xE2\x82\xAC \xD0\x96"); // 1252 cannot hold it all
    fresh->TextBuffer->SetText(draft);
    autosave();
    crash();

    ASSERT_NO_FATAL_FAILURE(restart(restoreAll));
    ASSERT_EQ(m_offered.size(), 1);
    EXPECT_TRUE(m_offered[0].Untitled);
    // For a text without a file the entry carries the name from the tab instead of a path.
    EXPECT_EQ(m_offered[0].File, "*New1");
    TMDIForm *w = documentWithText(draft);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->Status, tsNew);
    EXPECT_EQ(w->FileType, type);
    EXPECT_TRUE(w->TextBuffer->Modified());
    // Both sides are normalized so that a slash at the end of the folder makes no difference.
    EXPECT_EQ(QDir(w->TextPath).absolutePath(), QDir(m_sites).absolutePath());
    EXPECT_NE(w->TextName, "*New1"); // the start's own new text has that name
}

TEST_F(RecoveryTest, DiscardRemovesTheCopiesAndDecideLaterKeepsThem)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_TRUE(m_docs->OpenDocumentFile(file("a.html", "<p>saved</p>")));
    m_docs->ActiveDocument()->TextBuffer->SetText("<p>edited</p>");
    // A second changed document makes two entries, which the discard below selects as 0 and 1.
    m_docs->Window(0)->TextBuffer->SetText("untitled draft");
    autosave();
    crash();

    // Later: nothing opened, offered again.
    ASSERT_NO_FATAL_FAILURE(restart([](const QList<TRecoveryEntry> &) { return TRecoveryChoice{raLater, {}}; }));
    ASSERT_EQ(m_offered.size(), 2);
    // Deciding later must not open the page either.
    EXPECT_EQ(m_docs->FindDocument(m_sites + "/a.html"), -1);
    crash();

    // Discard, confirmed.
    QStringList copies;
    {
        // The recorder has to exist before the restart, because the question that confirms the
        // discard comes up during the start.
        testutil::MessageRecorder rec({QMessageBox::Yes});
        ASSERT_NO_FATAL_FAILURE(restart([](const QList<TRecoveryEntry> &) {
            return TRecoveryChoice{raDiscard, {0, 1}};
        }));
        ASSERT_EQ(rec.texts().size(), 1);
        // The question names the number of copies that will be lost, two here.
        EXPECT_TRUE(rec.texts()[0].contains("2")) << rec.texts()[0].toStdString();
    }
    ASSERT_EQ(m_offered.size(), 2);
    for (const TRecoveryEntry &e : m_offered)
        EXPECT_FALSE(QFile::exists(e.Copy)) << e.Copy.toStdString();
    EXPECT_FALSE(QFile::exists(m_sites + "/a.html.tsv"));
    EXPECT_EQ(m_docs->FindDocument(m_sites + "/a.html"), -1);
    EXPECT_EQ(testutil::readFile(m_sites + "/a.html"), "<p>saved</p>");
    crash();
    ASSERT_NO_FATAL_FAILURE(restart());
    // With the copies gone, a further start finds nothing and does not ask at all.
    EXPECT_EQ(m_asked, 0);
}

TEST_F(RecoveryTest, ACopyThatCannotBeReadIsReportedAndOfferedAgain)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_TRUE(m_docs->OpenDocumentFile(file("a.html", "<p>saved</p>")));
    m_docs->ActiveDocument()->TextBuffer->SetText("<p>edited</p>");
    autosave();
    crash();

    // It covers the start as well, since the failure is reported while the copies are being
    // restored.
    testutil::MessageRecorder rec;
    ASSERT_NO_FATAL_FAILURE(restart([](const QList<TRecoveryEntry> &entries) {
        // Gone bad while the user decided: a folder where the copy was.
        QFile::remove(entries[0].Copy);
        // The file has to be removed first, as no folder can be made under a name that a file
        // still holds. Opening the folder as a file then fails.
        QDir().mkpath(entries[0].Copy);
        return restoreAll(entries);
    }));
    ASSERT_EQ(rec.texts().size(), 1);
    EXPECT_TRUE(rec.texts()[0].contains(m_offered[0].Copy)) << rec.texts()[0].toStdString();
    EXPECT_EQ(m_docs->FindDocument(m_sites + "/a.html"), -1);
    // Taken now because restart() empties m_offered.
    const QString kept = m_offered[0].Copy;
    crash();
    ASSERT_NO_FATAL_FAILURE(restart());
    ASSERT_EQ(m_offered.size(), 1);
    // The same path is offered again, so a failed restore does not strike the entry from the
    // record.
    EXPECT_EQ(m_offered[0].Copy, kept);
}

TEST_F(RecoveryTest, ACopyOlderThanItsFileStartsUncheckedAndSavingOverTheNewerFileAsks)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    const QString page = file("a.html", "<p>saved</p>");
    ASSERT_TRUE(m_docs->OpenDocumentFile(page));
    m_docs->ActiveDocument()->TextBuffer->SetText("<p>edited before the crash</p>");
    autosave();
    crash();
    // Then the file changed elsewhere (another editor, a checkout).
    ASSERT_TRUE(testutil::writeFile(page, "<p>changed elsewhere</p>"));
    {
        QFile f(page);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // The time is set from the copy's own time plus 120 seconds. Two writes in quick
        // succession could otherwise end up with times too close to tell apart.
        ASSERT_TRUE(f.setFileTime(QFileInfo(page + ".tsv").lastModified().addSecs(120), QFileDevice::FileModificationTime));
    }

    // The offer shows both times, the row unchecked and marked, and
    // "Decide later" is what Enter does.
    ASSERT_NO_FATAL_FAILURE(restart([this](const QList<TRecoveryEntry> &entries) {
        // The real dialog is run inside the hook, so its rows and buttons are checked with the
        // entries that this start found.
        TRecoveryDialog dialog(m_main.get());
        QStringList row;
        // Both start with the opposite of what is expected. If the code inside the dialog did not
        // run, the checks below would fail instead of passing by chance.
        bool checked = true, restoreDefault = true;
        testutil::AnswerModal(dialog, [&] {
            QTreeWidgetItem *item = dialog.List()->topLevelItem(0);
            for (int c = 0; c < dialog.List()->columnCount(); ++c)
                row << item->text(c);
            checked = item->checkState(0) == Qt::Checked;
            restoreDefault = dialog.findChild<QPushButton *>("btnRestore")->isDefault();
            // Ends the modal dialog; without a click Execute() would not return.
            dialog.findChild<QPushButton *>("btnLater")->click();
        });
        EXPECT_EQ(dialog.Execute(entries).Action, raLater);
        EXPECT_FALSE(checked);
        EXPECT_FALSE(restoreDefault);
        EXPECT_EQ(row.size(), 4);
        // value() gives an empty string if the row is too short, so a missing column shows up as a
        // failed check and not as a crash.
        EXPECT_TRUE(row.value(3).contains("newer")) << row.join('|').toStdString();
        // The user restores it all the same.
        return restoreAll(entries);
    }));
    ASSERT_EQ(m_offered.size(), 1);
    EXPECT_TRUE(FileNewerThanCopy(m_offered[0]));
    TMDIForm *w = m_docs->Window(m_docs->FindDocument(page));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->TextBuffer->Text(), "<p>edited before the crash</p>");
    {
        // No to the question about the outside change makes SaveText() return false and leaves the
        // newer file as it is.
        testutil::MessageRecorder rec({QMessageBox::No});
        EXPECT_FALSE(w->SaveText());
        ASSERT_EQ(rec.texts().size(), 1);
        EXPECT_TRUE(rec.texts()[0].contains("changed by another application")) << rec.texts()[0].toStdString();
    }
    EXPECT_EQ(testutil::readFile(page), "<p>changed elsewhere</p>");
}

TEST_F(RecoveryTest, TheJournalNamesACopyBeforeTheCopyIsWritten)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    TMDIForm *fresh = m_docs->Window(0);
    fresh->TextBuffer->SetText("first words of a new page");
    // What the autosave does first; a kill right after it, before the copy
    // is written, loses nothing that was ever on disk, and a kill after the
    // copy finds it listed.
    m_main->Recovery()->RecordCopies(true);
    ASSERT_EQ(journals().size(), 1);
    // Planning only yields the name that the copy will have; the check below shows that no file
    // has been made yet.
    const QString copy = fresh->PlanSafetyCopy().Name;
    EXPECT_FALSE(QFile::exists(copy));
    // The journal is searched for the bare file name, so this does not depend on how the folder is
    // written in it.
    EXPECT_TRUE(testutil::readFile(TRecoveryStore::DefaultFolder() + "/" + journals()[0]).contains(QFileInfo(copy).fileName().toUtf8()));
    // The second half of the autosave, done by hand after the journal entry is in place.
    ASSERT_TRUE(fresh->SaveTextToTemp());
    crash();

    ASSERT_NO_FATAL_FAILURE(restart(restoreAll));
    ASSERT_EQ(m_offered.size(), 1);
    EXPECT_NE(documentWithText("first words of a new page"), nullptr);
}

TEST_F(RecoveryTest, AJournalThatCannotBeReadIsKeptAsideAndReported)
{
    const QString folder = TRecoveryStore::DefaultFolder();
    // No window has run in this test yet, so the folder may not exist.
    ASSERT_TRUE(QDir().mkpath(folder));
    // The text breaks off inside a key, like a file whose writing was cut short, so it cannot be
    // parsed as JSON.
    ASSERT_TRUE(testutil::writeFile(folder + "/20260101-000000000-9-1.journal", "{\"Format\": 1, \"Cop"));
    testutil::MessageRecorder rec;
    ASSERT_NO_FATAL_FAILURE(restart());
    EXPECT_EQ(m_asked, 0);
    ASSERT_EQ(rec.texts().size(), 1);
    EXPECT_TRUE(rec.texts()[0].contains("20260101-000000000-9-1.journal")) << rec.texts()[0].toStdString();
    EXPECT_FALSE(QFile::exists(folder + "/20260101-000000000-9-1.journal"));
    // The contents are kept byte for byte; only the name gets an ending, which takes the file out
    // of the *.journal pattern.
    EXPECT_EQ(testutil::readFile(folder + "/20260101-000000000-9-1.journal.unreadable"), "{\"Format\": 1, \"Cop");
}

TEST_F(RecoveryTest, TheMenuEntryOffersTheWorkOfAProgramThatEndedMeanwhile)
{
    ASSERT_NO_FATAL_FAILURE(StartShown());
    auto *entry = m_main->findChild<QAction *>("itmRecover");
    ASSERT_NE(entry, nullptr);
    {
        testutil::MessageRecorder rec;
        // With nothing to recover, the command has to answer with a message, where a start stays
        // silent.
        entry->trigger();
        ASSERT_EQ(rec.texts().size(), 1);
        EXPECT_TRUE(rec.texts()[0].contains("No unsaved work")) << rec.texts()[0].toStdString();
    }
    // A second program beside this one (started with -newinstance, its copies
    // marked) crashes with a page edited.
    const QString page = file("b.html", "<p>saved</p>");
    {
        // The store lives only inside this block. By the time the menu entry is triggered it is
        // gone, as the other program would be.
        TRecoveryStore other(TRecoveryStore::DefaultFolder());
        TRecoveryEntry e;
        e.Copy = page + ".4711-x.tsv";
        e.File = page;
        e.Folder = m_sites + "/";
        e.FileType = ftHtml;
        e.CopyEncoding = seUTF8;
        ASSERT_TRUE(testutil::writeFile(e.Copy, "<p>edited in the other program</p>"));
        ASSERT_TRUE(other.Record({e}));
    }
    // Set directly instead of through restart(), because the point is that the running window
    // finds the work without a new start.
    TRecoveryController::SetRecoveryAsk([this](const QList<TRecoveryEntry> &entries) {
        m_offered = entries;
        return restoreAll(entries);
    });
    entry->trigger();
    ASSERT_EQ(m_offered.size(), 1);
    EXPECT_NE(documentWithText("<p>edited in the other program</p>"), nullptr);
}

TEST_F(RecoveryTest, AProgramBesideAnotherMarksItsCopies)
{
    // The tag has to be set before the start, so that it holds for each copy of this run.
    SetSafetyCopyTag(".4711-x");
    ASSERT_NO_FATAL_FAILURE(Start());
    const QString page = file("a.html", "<p>saved</p>");
    ASSERT_TRUE(m_docs->OpenDocumentFile(page));
    m_docs->ActiveDocument()->TextBuffer->SetText("<p>edited</p>");
    autosave();
    // The tag goes between the file name and the ending: a.html gives a.html.4711-x.tsv, which
    // cannot collide with the plain a.html.tsv of a program beside it.
    EXPECT_TRUE(QFile::exists(page + ".4711-x.tsv"));
    EXPECT_FALSE(QFile::exists(page + ".tsv"));
    crash();
    // The next run has no tag and would name its own copies differently. It still finds this one,
    // so the path must come from the record and not from its own naming.
    SetSafetyCopyTag(QString());
    ASSERT_NO_FATAL_FAILURE(restart(restoreAll));
    ASSERT_EQ(m_offered.size(), 1);
    EXPECT_EQ(m_docs->Window(m_docs->FindDocument(page))->TextBuffer->Text(), "<p>edited</p>");
}

// The child half of the next test: a real program run that edits a page,
// lets the autosave run and waits to be killed.
TEST(RecoveryChild, EditsAutosavesAndWaitsToBeKilled)
{
    const QString dir = qEnvironmentVariable("MARKLOOM_RECOVERY_CHILD");
    // In an ordinary run of all tests the variable is not set and this half is skipped.
    if (dir.isEmpty())
        GTEST_SKIP() << "started by RecoveryTest.KilledProgram...";
    QDir::setCurrent(dir);
    THauptForm::SetFolderAsk([dir](const QString &, const QString &) { return dir + "/sites"; });
    testutil::MessageRecorder rec({}, QMessageBox::No);
    THauptForm main(QStringList{"tessel"});
    ASSERT_TRUE(main.Init());
    ASSERT_TRUE(main.Documents()->OpenDocumentFile(dir + "/sites/a.html"));
    main.Documents()->ActiveDocument()->TextBuffer->SetText(qEnvironmentVariable("MARKLOOM_RECOVERY_TEXT"));
    main.Documents()->AutoSave();
    emit main.AutoSaveTick();
    // Written last, after the autosave, because the parent takes this file as the sign that copy
    // and journal are on disk.
    testutil::writeFile(dir + "/ready", "1");
    // Keeps the event loop running while the parent works. The limit of 120 seconds lets the
    // process end by itself if nobody kills it.
    QTest::qWait(120000);
    ADD_FAILURE() << "not killed";
}

TEST_F(RecoveryTest, KilledProgramIsOfferedOnlyOnceItIsGone)
{
    const QString page = file("a.html", "<p>saved</p>");
    const QString edited = QString::fromUtf8("<p>edited in the killed run \xD0\x96</p>");
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment(); // this test's XDG folders
    env.insert("MARKLOOM_RECOVERY_CHILD", m_tmp.path());
    env.insert("MARKLOOM_RECOVERY_TEXT", edited);
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    // Runs this same test program again, with a filter that leaves only the child half.
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_filter=RecoveryChild.EditsAutosavesAndWaitsToBeKilled"});
    ASSERT_TRUE(child.waitForStarted(10000));
    // Waits up to 600 times 100 ms, about a minute, which is well within the two minutes that the
    // child stays alive.
    for (int i = 0; i < 600 && !QFile::exists(m_tmp.filePath("ready")); ++i)
        QTest::qWait(100);
    ASSERT_TRUE(QFile::exists(m_tmp.filePath("ready"))) << "the child did not get ready";
    ASSERT_TRUE(QFile::exists(page + ".tsv"));

    // While it runs, a second program does not offer its copies.
    ASSERT_NO_FATAL_FAILURE(restart(restoreAll));
    // The journal and the copy are already on disk, so only the fact that the child is alive can
    // hold the offer back.
    EXPECT_EQ(m_asked, 0);
    // Ends the second window before the child is killed, so that the next start is a fresh one.
    crash();

    // The process gets no chance to run any code of its own, so nothing can tidy up the journal or
    // the copy.
    child.kill(); // SIGKILL
    ASSERT_TRUE(child.waitForFinished(10000));
    // Shows that the child was stopped from outside. Had it run to its end, it would have exited
    // normally and the test would prove nothing.
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);

    ASSERT_NO_FATAL_FAILURE(restart(restoreAll));
    // The same restart as before now asks, and the only difference is that the owner of the copies
    // has gone.
    ASSERT_EQ(m_asked, 1);
    ASSERT_EQ(m_offered.size(), 1);
    const int index = m_docs->FindDocument(page);
    ASSERT_GE(index, 0);
    EXPECT_EQ(m_docs->Window(index)->TextBuffer->Text(), edited);
    EXPECT_TRUE(m_docs->Window(index)->TextBuffer->Modified());
    EXPECT_EQ(testutil::readFile(page), "<p>saved</p>");
}

} // namespace
