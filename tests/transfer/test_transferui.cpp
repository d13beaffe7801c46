// The transfer dialog's choices and the status window, as the user meets
// them, without a main window.
#include "app/core/unicodeinifile.h"
#include "app/ui/historycombo.h"
#include "common/testutil.h"
#include "transfer/ui/transferdialog.h"
#include "transfer/ui/transferlistdialog.h"
#include "transfer/ui/publishwindow.h"
#include "transfer/ui/transferstatus.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// Drives the transfer windows without a user: a hook or a recorder takes the place of each modal
// question, inspects or sets the controls and supplies the answer. The fixture serves the transfer
// dialog, whose choice, folder, folder list and filter come back through variables handed to
// Execute. The other tests feed the status window, the list of planned steps and the host key
// question directly. Hooks are static and outlive a test's local variables, so they are cleared
// after use.
class TransferDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_tmp.isValid());
        // Ends with a slash, because the tests append relative paths to it directly.
        m_site = m_tmp.filePath("site") + "/";
        QDir().mkpath(m_site + "sub/deep");
        QDir().mkpath(m_site + "img");
        m_dlg = std::make_unique<TTransferDialog>();
        // The settings file lies in the temporary folder and does not exist yet, so each test
        // starts with an empty filter history.
        m_dlg->LoadFromIni(m_tmp.filePath("t.ini"));
    }
    // Runs even when a test fails early, so a hook that refers to dead local variables never
    // reaches the next test.
    void TearDown() override { TTransferDialog::SetHook({}); }

    // Runs the dialog with the hook; returns whether it was accepted.
    bool run(const std::function<bool(TTransferDialog &)> &hook, const QString &current = QString(),
             const QString &dest = "ftp.example.org|/htdocs")
    {
        TTransferDialog::SetHook(hook);
        // Choice, folder and filter start fresh in each run, but subDirs does not: it carries the
        // folder list on from one run to the next.
        choice = 0;
        directory = current;
        filter.clear();
        // The directory goes in as the path of the current file, or empty without one, and comes
        // back as the chosen folder. In dest the bar parts server and remote folder.
        return m_dlg->Execute(dest, m_site, QPoint(400, 300), choice, directory, subDirs, filter);
    }

    QTemporaryDir m_tmp;
    QString m_site;
    std::unique_ptr<TTransferDialog> m_dlg;
    int choice = 0;
    QString directory, subDirs = "img,sub", filter;
};

TEST_F(TransferDialogTest, OpensOnTheCurrentFileWithItsFolder)
{
    // Shows that the hook was called; otherwise the checks inside it could be skipped without
    // anyone noticing.
    bool seen = false;
    EXPECT_FALSE(run(
        [&](TTransferDialog &d) {
            seen = true;
            EXPECT_EQ(d.lblServerCaption->text(), "Server:");
            EXPECT_EQ(d.lblServer->toolTip(), "ftp.example.org");
            EXPECT_EQ(d.lblRemoteDir->toolTip(), "/htdocs");
            EXPECT_TRUE(d.rbCurrent->isChecked());
            EXPECT_EQ(d.lblFile->toolTip(), "sub/deep/page.html");
            EXPECT_EQ(d.lblDir->toolTip(), "sub/deep");
            EXPECT_EQ(d.edPath->currentText(), "sub/deep");
            // The two entries are "img" and "sub" from subDirs. The file's own folder stands in
            // the edit field without being added to the list.
            EXPECT_EQ(d.edPath->count(), 2) << "the project's folder list";
            EXPECT_EQ(d.edFilter->currentText(), "*.*");
            // Only the current file: no folder, no filter, no synchronising.
            EXPECT_FALSE(d.edPath->isEnabled());
            EXPECT_FALSE(d.edFilter->isEnabled());
            EXPECT_FALSE(d.cbSync->isEnabled());
            return false;
        },
        m_site + "sub/deep/page.html"));
    EXPECT_TRUE(seen);
}

TEST_F(TransferDialogTest, DirectDestinationAndNoDocument)
{
    EXPECT_FALSE(run(
        [&](TTransferDialog &d) {
            // A destination without a bar is a plain path, so the caption changes and the remote
            // folder has no label.
            EXPECT_EQ(d.lblServerCaption->text(), "Path:");
            EXPECT_EQ(d.lblServer->toolTip(), "/mnt/www");
            // Asks for the label's own state; isVisible would also be false merely because the
            // dialog is not on screen.
            EXPECT_FALSE(d.lblRemoteDir->isVisibleTo(&d));
            EXPECT_TRUE(d.rbChanged->isChecked()) << "without a document the changed files are offered";
            EXPECT_FALSE(d.rbCurrent->isEnabled());
            EXPECT_EQ(d.lblDir->toolTip(), "<root>");
            return false;
        },
        QString(), "/mnt/www"));
}

TEST_F(TransferDialogTest, EachChoiceGivesItsNumberFolderAndFilter)
{
    struct Case {
        const char *name;
        int selection;
        bool subDirs, sync, overwrite;
        const char *filterTyped;
        // The choice's base number plus 8 for sub-folders, 16 for synchronising and 32 for
        // overwriting. A folder with sub-folders gives 3 + 8 = 11.
        int expected;
        const char *expectedFilter;
    };
    // The order matters, since all rows use the same dialog. One row types "*.htm", the next types
    // nothing and still expects it, and the row after that types "*.*" again, on which the last
    // row relies.
    const Case cases[] = {
        {"current file", tsCurrentFile, false, true, false, "", 0, "*.*"},
        {"current file, overwrite", tsCurrentFile, false, false, true, "", 32, "*.*"},
        {"current folder, sync", tsCurrentDir, false, true, false, "", 1 + 16, "*.*"},
        {"all project files", tsAllFiles, false, false, false, "", 10, "*.*"},
        {"all project files, sync, overwrite", tsAllFiles, false, true, true, "", 10 + 16 + 32, "*.*"},
        {"folder with sub-folders and filter", tsFolder, true, false, false, "*.htm", 3 + 8, "*.htm"},
        {"folder: the filter box keeps its text", tsFolder, false, false, false, "", 3, "*.htm"},
        {"folder without sub-folders, sync", tsFolder, false, true, false, "*.*", 3 + 16, "*.*"},
        {"changed files", tsChangedFiles, false, false, true, "", 4 + 32, "*.*"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(run(
            [&](TTransferDialog &d) {
                d.SetSelection(c.selection);
                d.cbSubDirs->setChecked(c.subDirs);
                // Code can tick a disabled box, a user cannot. The first row asks for
                // synchronising with the current file only and so still expects 0.
                if (d.cbSync->isEnabled())
                    d.cbSync->setChecked(c.sync);
                d.cbOverwrite->setChecked(c.overwrite);
                // An empty text means that the row leaves the filter box as it is.
                if (*c.filterTyped)
                    d.edFilter->setEditText(c.filterTyped);
                return true;
            },
            m_site + "sub/page.html"));
        EXPECT_EQ(choice, c.expected);
        EXPECT_EQ(filter, c.expectedFilter);
        // The folder is returned for every choice, also where it plays no part in it. cleanPath
        // removes a closing slash, so only the folder itself is compared.
        EXPECT_EQ(QDir::cleanPath(directory), QDir::cleanPath(m_site + "sub"));
    }
    EXPECT_TRUE(m_dlg->edFilter->History().Items().contains("*.htm")) << "a filter other than *.* is remembered";
    EXPECT_FALSE(m_dlg->edFilter->History().Items().contains("*.*"));
}

TEST_F(TransferDialogTest, FolderButtonPicksAFolderIntoTheListAndAMissingFolderIsRefused)
{
    QString askedStart;
    // Stands in for the folder picker: dir brings the starting folder in and takes the chosen one
    // out, and true means that a folder was chosen.
    m_dlg->PickFolder = [&](const QString &title, const QString &, QString &dir) {
        EXPECT_EQ(title, "Select directory");
        askedStart = dir;
        dir = m_site + "sub/deep";
        return true;
    };
    ASSERT_TRUE(run([&](TTransferDialog &d) {
        // The click alone must switch the choice to the folder, enable its field and put the
        // picked path there, relative to the site.
        d.btnDir->click();
        EXPECT_TRUE(d.rbDir->isChecked());
        EXPECT_TRUE(d.edPath->isEnabled());
        EXPECT_FALSE(d.cbSync->isChecked());
        EXPECT_EQ(d.edPath->currentText(), "sub/deep");
        EXPECT_EQ(d.edPath->itemText(0), "sub/deep") << "the chosen folder goes to the top";
        return true;
    }));
    EXPECT_EQ(choice, 3);
    EXPECT_EQ(QDir::cleanPath(directory), QDir::cleanPath(m_site + "sub/deep"));
    // The picked folder joins the list at the front: "img,sub" becomes "sub/deep,img,sub".
    EXPECT_EQ(subDirs, "sub/deep,img,sub");

    // Catches the message box, which would otherwise wait for a click. Declared only now, so it
    // counts just the message of the second run.
    testutil::MessageRecorder rec;
    EXPECT_FALSE(run([&](TTransferDialog &d) {
        d.SetSelection(tsFolder);
        d.edPath->setEditText("gone");
        // The folder is checked when Start is pressed, so the message comes while the hook is
        // still running.
        d.btnStart->click();
        return false;
    }));
    ASSERT_EQ(rec.texts().size(), 1);
    // The typed name is joined to the site folder, so the user sees the full path that was looked
    // for.
    EXPECT_EQ(rec.texts()[0], "Directory:\r\n" + m_site + "gone\r\nnot found!");
}

TEST_F(TransferDialogTest, PreviewHandsOverTheChoiceAndKeepsTheDialogOpen)
{
    int previews = 0;
    m_dlg->OnPreview = [&](int c, const QString &dir, const QString &f) {
        ++previews;
        // All files with synchronising, 10 + 16 = 26: the same number that Execute would return
        // for these settings.
        EXPECT_EQ(c, 10 + 16);
        EXPECT_EQ(QDir::cleanPath(dir), QDir::cleanPath(m_site));
        EXPECT_EQ(f, "*.*");
    };
    EXPECT_FALSE(run([&](TTransferDialog &d) {
        d.SetSelection(tsAllFiles);
        d.cbSync->setChecked(true);
        // An empty path stands for the site's root, which the preview receives as a full path.
        d.edPath->setEditText(QString());
        d.btnPreview->click();
        EXPECT_FALSE(d.result() == QDialog::Accepted);
        return false;
    }));
    EXPECT_EQ(previews, 1);
}

// The arguments are files deleted, files copied and whether the user canceled. A negative first
// count marks a failed run and hides the number copied, but canceling takes precedence over it.
// The error flag is optional.
TEST(TransferStatus, ResultTexts)
{
    bool error = false;
    EXPECT_EQ(TTransferStatus::ResultText(0, 0, false, &error), "Nothing to do!");
    EXPECT_FALSE(error);
    EXPECT_EQ(TTransferStatus::ResultText(2, 3, false), "2 file(s) deleted\n3 file(s) copied!");
    EXPECT_EQ(TTransferStatus::ResultText(0, 3, false), "3 file(s) copied");
    EXPECT_EQ(TTransferStatus::ResultText(4, 0, false), "4 file(s) deleted!");
    EXPECT_EQ(TTransferStatus::ResultText(-1, 5, false, &error), "Error during file transfer!");
    EXPECT_TRUE(error);
    EXPECT_EQ(TTransferStatus::ResultText(-1, 5, true), "Canceled by user!");
}

TEST(TransferStatus, ARunFromShowToTheResultBox)
{
    TTransferStatus w;
    int cancels = 0;
    QObject::connect(&w, &TTransferStatus::CancelRequested, [&] { ++cancels; });
    w.ShowWindow("FTP: ftp.example.org", "Trying to connect", "/htdocs");
    EXPECT_TRUE(w.isVisible());
    EXPECT_FALSE(w.isModal());
    EXPECT_EQ(w.windowTitle(), "FTP: ftp.example.org");
    EXPECT_EQ(w.Button->text(), "Cancel");
    w.StartSync();
    w.StartCopy();
    // StartSync was called first, yet its heading is gone, because no line followed it before
    // StartCopy.
    EXPECT_EQ(w.Protocol(), QStringList{"Copy files:"}) << "an empty synchronisation leaves no heading";
    w.SetStatus("index.html");
    w.SetError("Error: sub/x.html");
    // A status line is indented by two spaces below its heading, while an error line keeps the
    // left edge and so stands out.
    EXPECT_EQ(w.Protocol(), (QStringList{"Copy files:", "  index.html", "Error: sub/x.html"}));
    EXPECT_EQ(w.lbxLog->currentRow(), 2) << "the list follows the newest line";
    w.UpdateProgress(512, 2048);
    // 512 of 2048 bytes is a quarter, so the bar stands at 25.
    EXPECT_EQ(w.pbTransfer->value(), 25);
    EXPECT_EQ(w.ProgLabel->text(), "512 B of 2.00 KiB copied");
    // A total of 0 gives no percentage; the bar goes to 0 and the text is emptied instead of
    // dividing by it.
    w.UpdateProgress(5, 0);
    EXPECT_EQ(w.pbTransfer->value(), 0);
    EXPECT_EQ(w.ProgLabel->text(), "");

    w.Button->click();
    // Lets pending events run, so the request is counted even if the click delivers it later.
    QCoreApplication::processEvents();
    EXPECT_EQ(cancels, 1);
    EXPECT_TRUE(w.Stopped());

    bool shown = false;
    TTransferStatus::SetResultHook([&](TTransferStatus &s) {
        shown = true;
        EXPECT_TRUE(s.ShowsResult());
        EXPECT_EQ(s.StatusLabel->text(), "Canceled by user!");
        EXPECT_EQ(s.Button->text(), "OK");
        EXPECT_FALSE(s.pbTransfer->isVisible());
    });
    // One file was copied, but the earlier click on Cancel decides the text. The hook above
    // answers for the user, so the call returns without waiting for OK.
    w.CloseWindow(0, 1);
    TTransferStatus::SetResultHook({});
    EXPECT_TRUE(shown);
    EXPECT_FALSE(w.isVisible());
}

TEST(TransferStatus, TheFtpProtocolShowsLiveWithLoginsMasked)
{
    TTransferStatus w;
    w.ShowWindow("FTP: ftp.example.org", "Trying to connect", "/htdocs");
    EXPECT_FALSE(w.lbxFtp->isVisible()) << "a run without a server has no FTP pane";
    w.AddFtpLine(TFtpLogKind::Status, "Connecting to ftp.example.org:21");
    w.AddFtpLine(TFtpLogKind::Received, "220 ready");
    // Whatever reaches the window, a login never shows its value.
    w.AddFtpLine(TFtpLogKind::Sent, "USER webmaster");
    // The mask always has six characters, for the nine letters of "webmaster" as well as here, so
    // it does not give away the length.
    w.AddFtpLine(TFtpLogKind::Sent, "PASS s3cret");
    // Contains "user" only inside a file name: masking must go by the command word and leave this
    // line whole.
    w.AddFtpLine(TFtpLogKind::Sent, "STOR userlist.html");
    w.AddFtpLine(TFtpLogKind::Error, "Reported error: 530 Login incorrect.");
    // Already starts with three asterisks, so no second set is put in front, unlike the error line
    // before it.
    w.AddFtpLine(TFtpLogKind::Error, "*** Listed name refused");
    EXPECT_TRUE(w.lbxFtp->isVisible());
    EXPECT_EQ(w.FtpProtocol(), (QStringList{"Stat: Connecting to ftp.example.org:21", "Recv: 220 ready",
                                            "Sent: USER xxxxxx", "Sent: PASS xxxxxx", "Sent: STOR userlist.html",
                                            "Stat: *** Reported error: 530 Login incorrect.",
                                            "Stat: *** Listed name refused"}));
    // Item 5 is the error line, shown in red; item 3, a sent command, is blue.
    EXPECT_EQ(w.lbxFtp->item(5)->foreground().color(), QColor(255, 0, 0));
    EXPECT_EQ(w.lbxFtp->item(3)->foreground().color(), QColor(0, 0, 255));
    EXPECT_EQ(w.Protocol(), QStringList{}) << "the run's own protocol stays apart";

    // A long run keeps the newest lines.
    for (int i = 0; i < TTransferStatus::kMaxFtpLines + 10; ++i) {
        // Ten lines more than the limit, on top of the seven above, so the oldest ones have to go.
        w.AddFtpLine(TFtpLogKind::Received, QString("226 done %1").arg(i));
        if (i % 1000 == 0)
            w.FtpProtocol();
    }
    const QStringList shown = w.FtpProtocol();
    QScrollBar *bar = w.lbxFtp->verticalScrollBar();
    // Checked first, because with nothing to scroll both values would be 0 and the next check
    // would prove nothing.
    EXPECT_GT(bar->maximum(), 0);
    EXPECT_EQ(bar->value(), bar->maximum()) << "the pane follows the newest line";
    EXPECT_LE(shown.size(), TTransferStatus::kMaxFtpLines);
    // Old lines may be dropped in blocks, so the count can lie below the limit, but more than four
    // fifths of it must remain.
    EXPECT_GT(shown.size(), TTransferStatus::kMaxFtpLines * 8 / 10);
    EXPECT_TRUE(shown.filter("Connecting").isEmpty());
    EXPECT_EQ(shown.last(), QString("Recv: 226 done %1").arg(TTransferStatus::kMaxFtpLines + 9));

    // Reading further up: new lines do not pull the pane down; back at the
    // end it follows again.
    bar->setValue(10);
    w.AddFtpLine(TFtpLogKind::Sent, "NOOP");
    w.FtpProtocol();
    EXPECT_EQ(bar->value(), 10);
    bar->setValue(bar->maximum());
    w.AddFtpLine(TFtpLogKind::Received, "200 NOOP ok");
    w.FtpProtocol();
    EXPECT_EQ(bar->value(), bar->maximum());

    // The next run starts empty and without the pane.
    w.ShowWindow("Direct destination", QString(), "/srv/www");
    EXPECT_TRUE(w.FtpProtocol().isEmpty());
    EXPECT_FALSE(w.lbxFtp->isVisible());
    w.HideWindow();
}

TEST(TransferStatus, PlaceAndSizeAreKept)
{
    QTemporaryDir tmp;
    const QString ini = tmp.filePath("s.ini");
    {
        // Lives in its own block, so the window is destroyed before the file is read. No save is
        // called here: keeping its place is left to the window.
        TTransferStatus w;
        w.LoadFromIni(ini, "TransferStatus");
        w.move(120, 90);
        w.resize(530, 410);
    }
    auto file = TUnicodeIniFile::CreateForRead(ini);
    EXPECT_EQ(file->ReadInteger("TransferStatus", "Width", 0), 530);
    EXPECT_EQ(file->ReadInteger("TransferStatus", "Height", 0), 410);
    TTransferStatus again;
    again.LoadFromIni(ini, "TransferStatus");
    EXPECT_EQ(again.size(), QSize(530, 410));
    // Compared with the stored values and not with 120 and 90, since the window system may place a
    // window a little differently.
    EXPECT_EQ(again.pos(), QPoint(file->ReadInteger("TransferStatus", "Left", -1),
                                  file->ReadInteger("TransferStatus", "Top", -1)));
}

TEST(TransferListDialog, ListsEachStepWithItsReason)
{
    // One step of each kind. The copy has a size to show, the deletion has 0.
    std::vector<TPlannedAction> plan = {
        {TPlannedAction::paCopy, TPlannedAction::prNew, "index.html", 2048},
        {TPlannedAction::paDelete, TPlannedAction::prOrphan, "old/gone.html", 0},
    };
    // Answers in place of the user; false means no, and Confirm must hand that on.
    TTransferListDialog::SetHook([](TTransferListDialog &d) {
        EXPECT_TRUE(d.IsQuestion());
        EXPECT_TRUE(d.btnNo->isDefault()) << "deleting is never the default";
        return false;
    });
    TTransferListDialog dlg;
    EXPECT_FALSE(dlg.Confirm("t", "Delete?", plan));
    ASSERT_EQ(dlg.Rows().size(), 2);
    // The columns are action, file, reason and size, parted by tabs; 2048 bytes appear as 2.00
    // KiB.
    EXPECT_EQ(dlg.Rows()[0], "copy\tindex.html\t" + PlannedReasonText(TPlannedAction::prNew) + "\t2.00 KiB");
    EXPECT_TRUE(dlg.Rows()[1].startsWith("delete\told/gone.html\t"));
    TTransferListDialog::SetHook({});
}

} // namespace

TEST(PublishWindowObserver, UnknownHostKeyIsAskedWithItsFingerprintAndNoIsTheDefault)
{
    TSftpHostKey key;
    // The form known_hosts uses for a port other than 22: the host in brackets, then the port.
    key.hostEntry = "[127.0.0.1]:2222";
    key.keyType = "ssh-ed25519";
    key.fingerprint = "SHA256:47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU";
    // Both pointers are null, so the question has to work without the objects they would point to.
    TPublishWindowObserver observer(nullptr, nullptr);
    for (const int answer : {int(QMessageBox::No), int(QMessageBox::Yes)}) {
        // A new recorder for each round holds just one prepared answer, and its list of requests
        // starts empty.
        testutil::MessageRecorder rec({answer});
        // Only Yes accepts the key; with No the method must return false.
        EXPECT_EQ(observer.ConfirmHostKey(key), answer == QMessageBox::Yes);
        ASSERT_EQ(rec.requests().size(), 1u);
        const TMessageRequest &q = rec.requests()[0];
        // The user can only compare the key with a trusted source if the whole fingerprint, the
        // key type and the host are in the text.
        EXPECT_TRUE(q.text.contains(key.fingerprint)) << q.text.toStdString();
        EXPECT_TRUE(q.text.contains("ssh-ed25519"));
        EXPECT_TRUE(q.text.contains("[127.0.0.1]:2222"));
        EXPECT_TRUE(q.buttons.testFlag(QMessageBox::No));
    }
}
