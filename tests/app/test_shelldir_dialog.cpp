// The folder dialog driven as a user would: going to folders, typing,
// OK and Cancel with the stored state, creating and deleting folders.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include "app/core/unicodeinifile.h"
#include "app/ui/shelldirdialog.h"
#include "common/testutil.h"

namespace {

// Sets up a small web folder and a dialog that keeps its state in an ini file beside it. The
// dialog is declared after the temporary folder and is therefore destroyed before the folder is
// removed.
class ShellDirDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        root = QDir::cleanPath(tmp.path());
        ASSERT_TRUE(QDir().mkpath(root + "/web/site/css"));
        ASSERT_TRUE(QDir().mkpath(root + "/web/other"));
        ASSERT_TRUE(testutil::writeFile(root + "/web/site/index.html", "<p>"));
        ASSERT_TRUE(testutil::writeFile(root + "/web/site/b.css", "p{}"));
        ini = root + "/tessel.ini";
        // An unrelated section, which must still be there after the dialog has saved its own.
        ASSERT_TRUE(testutil::writeFile(ini, "[Config]\r\nX=1\r\n"));
        // Names the file and section in which the dialog stores its state when it closes.
        dialog.LoadFromIni(ini, "RecentFolders");
        // The machine's own mount table is no business of these tests.
        dialog.ListVolumes = [] { return QList<folderops::TVolume>{{"/", "File system", "ext4", false}}; };
    }

    // Opens the dialog at dir and runs f while it shows; a dialog f leaves
    // open is cancelled.
    bool run(QString &dir, std::function<void()> f, bool fileView = true, const QString &home = QString())
    {
        // Has to be arranged before Execute, which does not return until the dialog is closed.
        testutil::AnswerModal(dialog, f, testutil::TLeftOpen::Close);
        // The last argument works both ways: it holds the start folder and receives the chosen
        // one.
        return dialog.Execute("Pick", false, fileView, true, home, dir);
    }

    QTemporaryDir tmp;
    QString root;
    QString ini;
    TShellDirDialog dialog;
};

} // namespace

TEST_F(ShellDirDialogTest, OpensAtTheStartFolderAndOkReturnsItWithDelimiter)
{
    QString dir = root + "/web/site";
    // Expectations inside the callback prove nothing if it never runs, so this flag is checked
    // afterwards.
    bool sawState = false;
    const bool ok = run(dir, [&] {
        EXPECT_EQ(dialog.windowTitle(), "Pick");
        EXPECT_EQ(dialog.SelectedFolder(), root + "/web/site");
        EXPECT_EQ(dialog.DirectoryText(), root + "/web/site");
        EXPECT_EQ(dialog.Root(), TShellRoot::srComputer);
        EXPECT_TRUE(dialog.spbComputer->isChecked());
        EXPECT_TRUE(dialog.OkEnabled());
        EXPECT_TRUE(dialog.VolumeHint().contains(" free of "));
        EXPECT_FALSE(dialog.spbHome->isVisible()); // no default folder given
        EXPECT_TRUE(dialog.cbxFiles->isVisible());
        sawState = true;
        // Return in the tree confirms the dialog just as the OK button does.
        QTest::keyClick(dialog.ShellTreeView, Qt::Key_Return);
    });
    EXPECT_TRUE(sawState);
    ASSERT_TRUE(ok);
    // The caller gets the folder with a trailing delimiter, while the history stores it without
    // one.
    EXPECT_EQ(dir, root + "/web/site/");
    TMemIniFile f(ini);
    EXPECT_EQ(f.ReadString("RecentFolders", "History0", ""), root + "/web/site");
    EXPECT_EQ(f.ReadString("Config", "X", ""), "1");
}

TEST_F(ShellDirDialogTest, TypingMovesTheTreeAndOkFollowsExistence)
{
    QString dir = root;
    const bool ok = run(dir, [&] {
        QLineEdit *edit = dialog.cbxSelectedDir->lineEdit();
        // Selects the old text so that the typed path replaces it.
        edit->selectAll();
        QTest::keyClicks(edit, root + "/web/oth");
        // The path typed so far does not exist. OK is disabled, and the text must not be replaced
        // by a folder that does, or typing on would be impossible.
        EXPECT_FALSE(dialog.OkEnabled());
        EXPECT_EQ(dialog.DirectoryText(), root + "/web/oth"); // the typing is kept
        // Completes the path to "other". The tree follows while typing, without Enter.
        QTest::keyClicks(edit, "er");
        EXPECT_TRUE(dialog.OkEnabled());
        EXPECT_EQ(dialog.SelectedFolder(), root + "/web/other");
        EXPECT_EQ(dialog.DirectoryText(), root + "/web/other");
        dialog.btbOK->click();
    });
    ASSERT_TRUE(ok);
    EXPECT_EQ(dir, root + "/web/other/");
}

TEST_F(ShellDirDialogTest, CancelKeepsTheFolderButStoresTheState)
{
    QString dir = root + "/web";
    const bool ok = run(dir, [&] {
        // Moves away from the start folder, so that cancelling has something to discard.
        dialog.SetDirectoryText(root + "/web/site");
        dialog.btbCancel->click();
    });
    EXPECT_FALSE(ok);
    EXPECT_EQ(dir, root + "/web");
    TMemIniFile f(ini);
    // Size and column widths are kept after Cancel too; only the folder is not added to the
    // history.
    EXPECT_TRUE(f.ValueExists("RecentFolders", "Height"));
    EXPECT_TRUE(f.ValueExists("RecentFolders", "DirWidth"));
    EXPECT_FALSE(f.ValueExists("RecentFolders", "History0"));
}

TEST_F(ShellDirDialogTest, EmptyStartWithoutDefaultShowsTheDesktopWithNothingSelected)
{
    QString dir;
    // The callback leaves the dialog open, and run then cancels it.
    run(dir, [&] {
        EXPECT_EQ(dialog.Root(), TShellRoot::srDesktop);
        EXPECT_TRUE(dialog.spbDesktop->isChecked());
        EXPECT_EQ(dialog.SelectedFolder(), QString());
        EXPECT_EQ(dialog.DirectoryText(), QString());
        EXPECT_FALSE(dialog.OkEnabled());
    });
}

TEST_F(ShellDirDialogTest, MissingStartFolderOpensTheDocumentsFolder)
{
    QString dir = root + "/gone";
    run(dir, [&] {
        EXPECT_EQ(dialog.Root(), TShellRoot::srComputer);
        // The start folder does not exist, so the fallback is selected on the computer root and
        // not on the desktop.
        EXPECT_EQ(dialog.SelectedFolder(), TShellDirState::DocumentsFolder());
    });
}

TEST_F(ShellDirDialogTest, FilePaneListsTheFilesOfTheSelectedFolder)
{
    QString dir = root + "/web/site";
    run(dir, [&] {
        EXPECT_FALSE(dialog.FilePaneVisible());
        // Remembered so that hiding the pane can be shown to give back exactly the width that
        // showing it added.
        const int narrow = dialog.width();
        dialog.cbxFiles->click();
        EXPECT_TRUE(dialog.FilePaneVisible());
        EXPECT_GT(dialog.width(), narrow);
        EXPECT_EQ(dialog.FileNames(), (QStringList{"b.css", "index.html"}));
        // css holds no files, so the list has to be cleared when the selection moves there.
        dialog.SelectFolderInTree(root + "/web/site/css");
        EXPECT_TRUE(dialog.FileNames().isEmpty());
        dialog.cbxFiles->click();
        EXPECT_FALSE(dialog.FilePaneVisible());
        EXPECT_EQ(dialog.width(), narrow);
    });
    TMemIniFile f(ini);
    // The default passed is true, so a key that was never written would fail here.
    EXPECT_FALSE(f.ReadBool("RecentFolders", "Fileview", true));
    // Without file view the box is not offered at all.
    run(dir, [&] { EXPECT_FALSE(dialog.cbxFiles->isVisible()); }, false);
}

TEST_F(ShellDirDialogTest, UpAndDefaultFolder)
{
    QString dir = root + "/web/site/css";
    run(
        dir,
        [&] {
            // The button appears only when a default folder is given; the first test checks the
            // other case.
            EXPECT_TRUE(dialog.spbHome->isVisible());
            EXPECT_EQ(dialog.spbHome->toolTip(), "Default: " + root + "/web/other");
            dialog.spbUp->click();
            EXPECT_EQ(dialog.SelectedFolder(), root + "/web/site");
            dialog.spbHome->click();
            EXPECT_EQ(dialog.SelectedFolder(), root + "/web/other");
            EXPECT_EQ(dialog.DirectoryText(), root + "/web/other");
        },
        true, root + "/web/other");
}

TEST_F(ShellDirDialogTest, MissingDefaultFolderIsReportedAndLeavesTheHistory)
{
    const QString gone = root + "/gone";
    // The missing folder is put into the history beforehand to see it removed. Adding web
    // afterwards places that entry in front.
    dialog.State().AddHistory(gone);
    dialog.State().AddHistory(root + "/web");
    // Has to exist before the dialog runs, so that the message is recorded instead of waiting for
    // an answer.
    testutil::MessageRecorder boxes;
    QString dir = root + "/web";
    run(
        dir,
        [&] {
            EXPECT_EQ(dialog.cbxSelectedDir->count(), 2);
            dialog.spbHome->click();
            EXPECT_EQ(dialog.cbxSelectedDir->count(), 1);
        },
        true, gone);
    // An assertion, because the next line reads the first element.
    ASSERT_EQ(boxes.texts().size(), 1);
    EXPECT_EQ(boxes.texts()[0], "Directory not found:\r\n" + gone + "!");
    EXPECT_EQ(dialog.State().DirList(), QStringList{root + "/web"});
}

TEST_F(ShellDirDialogTest, ChoosingAHistoryEntryGoesThere)
{
    // The order of these calls decides the index: site was added last and has index 0, other has
    // index 1.
    dialog.State().AddHistory(root + "/web/other");
    dialog.State().AddHistory(root + "/web/site");
    QString dir = root;
    run(dir, [&] {
        ASSERT_EQ(dialog.cbxSelectedDir->count(), 2);
        dialog.cbxSelectedDir->setCurrentIndex(1);
        // Qt emits activated only for a choice made by the user, so after setCurrentIndex the
        // signal has to be sent by hand.
        Q_EMIT dialog.cbxSelectedDir->activated(1);
        EXPECT_EQ(dialog.SelectedFolder(), root + "/web/other");
        dialog.btbOK->click();
    });
    EXPECT_EQ(dir, root + "/web/other/");
    // Confirming moves the folder to the front of the history.
    EXPECT_EQ(dialog.State().DirList().front(), root + "/web/other");
}

TEST_F(ShellDirDialogTest, CreateNewFolderSelectsIt)
{
    QString dir = root + "/web";
    testutil::MessageRecorder boxes;
    QString askedTitle;
    // Takes the place of the prompt for a name. Its title is the folder in which the new one will
    // be made.
    dialog.AskFolderName = [&](const QString &title, QString &name) {
        askedTitle = title;
        // Two levels at once: the missing folder in between is created too.
        name = "fresh/deep";
        return true;
    };
    run(dir, [&] {
        dialog.spbNew->click();
        EXPECT_EQ(dialog.SelectedFolder(), root + "/web/fresh/deep");
    });
    EXPECT_EQ(askedTitle, root + "/web");
    EXPECT_TRUE(QFileInfo(root + "/web/fresh/deep").isDir());
    EXPECT_TRUE(boxes.texts().isEmpty());

    // A file of that name: the folder cannot be made.
    ASSERT_TRUE(testutil::writeFile(root + "/web/blocked", "x"));
    // The recorder still runs, and its list was empty up to here, so the single message below
    // belongs to this attempt.
    dialog.AskFolderName = [](const QString &, QString &name) {
        name = "blocked";
        return true;
    };
    run(dir, [&] {
        dialog.spbNew->click();
        // After a failure the selection stays on the parent.
        EXPECT_EQ(dialog.SelectedFolder(), root + "/web");
    });
    ASSERT_EQ(boxes.texts().size(), 1);
    EXPECT_EQ(boxes.texts()[0], "Could not create directory:\r\n" + root + "/web/blocked!");
}

TEST_F(ShellDirDialogTest, DeleteDefinitelyReportsTheCounts)
{
    ASSERT_TRUE(testutil::writeFile(root + "/web/other/readonly.txt", "x"));
    // A file without write permission must neither stop the deletion nor be left out of the count.
    QFile::setPermissions(root + "/web/other/readonly.txt", QFile::ReadOwner);
    testutil::MessageRecorder boxes;
    QString asked;
    // Answers the question how to delete and records the path it was asked about.
    dialog.AskDelete = [&](const QString &path) {
        asked = path;
        return TDeleteChoice::dcDefinitely;
    };
    QString dir = root + "/web/other";
    run(dir, [&] {
        dialog.DeleteFolder();
        EXPECT_EQ(dialog.SelectedFolder(), root + "/web"); // one folder up first
        const QTreeWidgetItem *web = dialog.ShellTreeView->currentItem();
        // The tree must have dropped the entry by itself, without a refresh.
        for (int i = 0; i < web->childCount(); ++i)
            EXPECT_NE(web->child(i)->text(0), "other");
    });
    EXPECT_EQ(asked, root + "/web/other");
    EXPECT_FALSE(QFileInfo::exists(root + "/web/other"));
    // The count includes the chosen folder: other itself and its one file.
    EXPECT_EQ(boxes.texts(), QStringList{"1 directories with 1 files deleted!"});
}

TEST_F(ShellDirDialogTest, DeleteCancelledChangesNothing)
{
    // Cancelling the question must leave both the disk and the selection as they were.
    dialog.AskDelete = [](const QString &) { return TDeleteChoice::dcCancel; };
    QString dir = root + "/web/site";
    run(dir, [&] {
        dialog.DeleteFolder();
        EXPECT_EQ(dialog.SelectedFolder(), root + "/web/site");
    });
    EXPECT_TRUE(QFileInfo::exists(root + "/web/site/index.html"));
}

TEST(SelectFolderShared, OneDialogKeepsItsSection)
{
    QTemporaryDir tmp;
    const QString ini = tmp.filePath("tessel.ini");
    ASSERT_TRUE(testutil::writeFile(ini, "[RecentFolders]\r\nHistory0=" + tmp.path().toUtf8() + "\r\n"));
    // Must come before the first use of the shared dialog, since it says which section the history
    // is loaded from.
    InitFolderDialog(ini, "RecentFolders");
    TShellDirDialog *d = FolderDialog();
    ASSERT_NE(d, nullptr);
    // Repeated calls return the same object, so the history is shared by all callers.
    EXPECT_EQ(d, FolderDialog());
    EXPECT_EQ(d->State().DirList(), QStringList{tmp.path()});
    // Even with an empty volume list the folder can be reached, because the root of the file
    // system is added.
    d->ListVolumes = [] { return QList<folderops::TVolume>{}; };
    QString dir = tmp.path();
    testutil::AnswerModal(*d, [d] { d->btbOK->click(); });
    ASSERT_TRUE(SelectFolder("Root directory for projects", false, true, QString(), dir));
    EXPECT_EQ(dir, QDir::cleanPath(tmp.path()) + "/");
    EXPECT_EQ(d->windowTitle(), "Root directory for projects");
    // Replaces the names passed above, because the ini file disappears together with tmp.
    InitFolderDialog(QString(), QString());
}

TEST_F(ShellDirDialogTest, F5ShowsFoldersMadeElsewhereAndEnterInTheBoxConfirms)
{
    QString dir = root + "/web";
    const bool ok = run(dir, [&] {
        QTreeWidgetItem *web = dialog.ShellTreeView->currentItem();
        const int before = web->childCount();
        ASSERT_TRUE(QDir().mkpath(root + "/web/later"));
        // The tree does not watch the disk; a folder made elsewhere appears only after F5.
        EXPECT_EQ(web->childCount(), before);
        QTest::keyClick(dialog.ShellTreeView, Qt::Key_F5);
        // The current item is fetched again because a refresh may replace the items, which would
        // leave the pointer web invalid.
        EXPECT_EQ(dialog.ShellTreeView->currentItem()->childCount(), before + 1);
        QLineEdit *edit = dialog.cbxSelectedDir->lineEdit();
        edit->selectAll();
        QTest::keyClicks(edit, root + "/web/later");
        QTest::keyClick(edit, Qt::Key_Return);
    });
    ASSERT_TRUE(ok);
    EXPECT_EQ(dir, root + "/web/later/");
}

TEST_F(ShellDirDialogTest, FirstUseOpensAtAFolderBelowHome)
{
    const QByteArray oldHome = qgetenv("HOME");
    // Puts the start folder below the home folder, which is the situation under test.
    qputenv("HOME", (root + "/web").toUtf8());
    // Created after HOME has changed, so that nothing in it can still refer to the old home
    // folder.
    TShellDirDialog fresh;
    fresh.LoadFromIni(ini, "RecentFolders");
    QString dir = root + "/web/site/";
    fresh.ListVolumes = dialog.ListVolumes;
    QString shown;
    testutil::AnswerModal(fresh, [&] {
        shown = fresh.SelectedFolder();
        // Closes the dialog without choosing; the folder shown at the start is all that matters.
        fresh.reject();
    });
    fresh.Execute("Pick", false, false, true, root + "/web/site/", dir);
    qputenv("HOME", oldHome);
    EXPECT_EQ(shown, root + "/web/site");
}

TEST_F(ShellDirDialogTest, SecondUseOpensAtItsOwnStartFolderEvenIfMadeSince)
{
    // The first use chose the parent; a folder made afterwards below it is
    // where the second use starts.
    const QByteArray oldHome = qgetenv("HOME");
    qputenv("HOME", (root + "/web").toUtf8());
    QString dir = root + "/web/";
    // File view is off here, and OK confirms web, so the tree has already been filled once before
    // the new folder is made.
    ASSERT_TRUE(run(dir, [this] { dialog.btbOK->click(); }, false));
    // The tree from the first use does not contain this folder, so the second use has to read it
    // from disk to select it.
    ASSERT_TRUE(QDir().mkpath(root + "/web/later"));
    dir = root + "/web/later/";
    QString shown;
    run(dir, [this, &shown] { shown = dialog.SelectedFolder(); }, false, root + "/web/");
    qputenv("HOME", oldHome);
    EXPECT_EQ(shown, root + "/web/later");
}

// A chroot or sandbox whose mount table has no line for "/" (only /proc and
// the like, or nothing at all): the file system is still there to browse,
// OK works and the free space shows.
TEST_F(ShellDirDialogTest, FileSystemRootIsOfferedWhenTheMountTableLacksIt)
{
    const QByteArray oldHome = qgetenv("HOME");
    ASSERT_TRUE(QDir().mkpath(root + "/home"));
    qputenv("HOME", (root + "/home").toUtf8()); // the start folder is not below home
    // Two tables without a root line: an empty one, and one with just a network share.
    for (const QList<folderops::TVolume> &volumes :
         {QList<folderops::TVolume>{}, QList<folderops::TVolume>{{"/srv/share", "share", "nfs4", true}}}) {
        SCOPED_TRACE(volumes.size());
        // Captured by value because the dialog keeps the function after this pass of the loop has
        // ended.
        dialog.ListVolumes = [volumes] { return volumes; };
        QString dir = root + "/web/site";
        const bool ok = run(dir, [&] {
            const QTreeWidgetItem *computer = dialog.ShellTreeView->topLevelItem(0);
            ASSERT_NE(computer, nullptr);
            QStringList labels;
            // Collects the names shown directly under the computer, where the added root must
            // appear even if it is not in the list.
            for (int i = 0; i < computer->childCount(); ++i)
                labels << computer->child(i)->text(0);
            EXPECT_TRUE(labels.contains("File system")) << labels.join(", ").toStdString();
            EXPECT_EQ(dialog.SelectedFolder(), root + "/web/site");
            EXPECT_TRUE(dialog.OkEnabled());
            EXPECT_TRUE(dialog.VolumeHint().contains(" free of ")) << dialog.VolumeHint().toStdString();
            dialog.btbOK->click();
        });
        EXPECT_TRUE(ok);
        EXPECT_EQ(dir, root + "/web/site/");
    }
    qputenv("HOME", oldHome);
}

// A test whose answer cannot be given (here: OK clicked while it is
// disabled) fails at once and closes the dialog instead of waiting for the
// test runner's time-out.
TEST_F(ShellDirDialogTest, AnAnswerThatCannotBeGivenFailsAtOnce)
{
    QString dir; // nothing selected: OK stays disabled
    QElapsedTimer clock;
    clock.start();
    // Starts as true, so the check below can only pass if Execute has really returned false.
    bool ok = true;
    // Expects the one failure that AnswerModal reports and keeps it from failing this test.
    // Clicking a disabled button does nothing in Qt, so the dialog is still open after the answer.
    // The non-fatal form also lets the statement use local variables.
    EXPECT_NONFATAL_FAILURE(
        {
            testutil::AnswerModal(dialog, [this] { dialog.btbOK->click(); });
            ok = dialog.Execute("Pick", false, false, true, QString(), dir);
        },
        "left dialog \"Pick\" open");
    EXPECT_FALSE(ok);
    EXPECT_FALSE(dialog.isVisible());
    // Five seconds leave room for a slow machine but are far below waiting for a time-out.
    EXPECT_LT(clock.elapsed(), 5000);
}
