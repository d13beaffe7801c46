// Publishing from the main window as a user does it: F9 and the transfer
// dialog, a run into a folder and to a real FTP server with the status
// window and its result box, the preview, the question before anything is
// deleted, Cancel, closing the window during a run and deleting the
// published copy; over SFTP the host-key question and the pass phrase of a
// locked key, and the upload on save after Ctrl+S.
#include "app/core/programsettings.h"
#include "app/core/unicodeinifile.h"
#include "app/shell/documentmanager.h"
#include "app/shell/hauptform.h"
#include "app/shell/projectcontroller.h"
#include "app/shell/transfercontroller.h"
#include "app/ui/edithistlistdialog.h"
#include "common/testutil.h"
#include "document/ui/editorcontrol.h"
#include "mainwindowtest.h"
#include "project/ui/passworddialog.h"
#include "project/ui/projectdialog.h"
#include "project/ui/selectprojectdialog.h"
#include "transfer/core/saveupload.h"
#include "transfer/realftpservers.h"
#include "transfer/sshdserver.h"
#include "transfer/ui/transferdialog.h"
#include "transfer/ui/transferlistdialog.h"
#include "transfer/ui/transferstatus.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QDialogButtonBox>
#include <QPointer>
#include <QRegularExpression>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <optional>

namespace {

// A modal window nobody answers would hang the test: it fails at once and
// is closed instead. The status window is exempt: it is shown, never run;
// so are windows a test answers itself (Expect).
class ModalGuard {
public:
    // Calling it again for the same window does no harm, and an entry whose window is deleted
    // turns null and matches nothing.
    void Expect(QWidget *w) { m_expected << w; }

    // Polls every 20 ms. The timer also fires inside the event loop of a modal dialog, which is
    // the very moment the test itself is stuck and cannot act.
    ModalGuard()
    {
        m_timer.setInterval(20);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            QWidget *w = QApplication::activeModalWidget();
            if (!w || w->objectName() == QLatin1String("TransferStatus") || m_expected.contains(w))
                return;
            // A non-fatal failure, so the code goes on to close the window and the test can reach
            // its end.
            ADD_FAILURE() << "unanswered modal window: " << w->metaObject()->className() << " \""
                          << w->windowTitle().toStdString() << "\"";
            // reject() ends the dialog's exec() as a Cancel would, so the code that opened it
            // takes its declining path.
            if (auto *d = qobject_cast<QDialog *>(w))
                d->reject();
            else
                w->close();
        });
        m_timer.start();
    }

private:
    QTimer m_timer;
    QList<QPointer<QWidget>> m_expected;
};

// Runs transfers through the real main window. SetUp lays out a site and replaces the dialogs with
// hooks, startWith() writes a project and opens the window on it, and pressF9() returns when the
// run is over. What the status window showed is then read from m_results, m_protocol and
// m_ftpLines, and the files from the destination.
class TransferTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        // Start-up offers a new project beside a single one; declining it
        // opens the site.
        TProjectDialog::SetHook([](TProjectDialog &) { return false; });
        TSelectProjectDialog::SetHook([](TSelectProjectDialog &) { return TSelectProjectDialog::mrOpen; });
        TEditHistListDialog::SetHook([](TEditHistListDialog &) { return false; });
        // Called with the status window when a run has a result to show. Results pile up over the
        // runs of a test, so m_results.value(1) is the second one, while the protocol lists hold
        // the latest run only.
        TTransferStatus::SetResultHook([this](TTransferStatus &s) {
            m_results << s.StatusLabel->text();
            m_protocol = s.Protocol();
            m_ftpLines = s.FtpProtocol();
        });
        // Ends with a slash because write() and the tests append relative names directly.
        m_site = m_sites + "/site/";
        m_dest = m_tmp.filePath("dest");
        // Three of these five files are published: index.html, style.css and sub/page.html. The
        // "~" working file and the .txt are there to be left out, and the counts of 3 and 403 in
        // the tests rest on that.
        write("index.html", "<html>home</html>");
        write("style.css", "body{}");
        write("sub/page.html", "<html>page</html>");
        write("~preview.html", "working file");
        write("notes.txt", "not a site type");
    }
    void TearDown() override
    {
        // The hooks are static and refer to the fixture or to a test's locals, so they are emptied
        // before those are gone.
        TTransferDialog::SetHook({});
        TTransferListDialog::SetHook({});
        TTransferStatus::SetResultHook({});
        TTransferController::SetCloseWaitMs(20000);
        MainWindowTest::TearDown();
        // A null value means the variable was not set before the test; it is then left unset
        // instead of being put back as an empty one.
        if (m_agentUnset && !m_oldAgent.isNull())
            qputenv("SSH_AUTH_SOCK", m_oldAgent);
    }

    // Makes missing folders on the way. It needs m_site, so it works from SetUp on, also before
    // the main window exists.
    void write(const QString &rel, const QByteArray &content)
    {
        QDir().mkpath(QFileInfo(m_site + rel).absolutePath());
        ASSERT_TRUE(testutil::writeFile(m_site + rel, content));
    }

    // The site as the only project, publishing to a folder or a server;
    // the main window is up and shown.
    void startWith(TTransferMode mode, const QString &remotePath, const RealFtpServer *srv = nullptr,
                   const std::function<void(TProjectInfo &)> &adjust = {})
    {
        // The project file and the settings that name it must both be on disk before Start(),
        // because the window opens its project while starting.
        const QString prj = m_sites + "/Tessel-Projects/site.prj";
        QDir().mkpath(QFileInfo(prj).absolutePath());
        TProjectInfo p(prj);
        p.ProjName = "Site";
        p.ProjPath = m_site;
        p.TransferMode = mode;
        p.RemotePath = remotePath;
        // Without a server the project publishes to a folder, or adjust fills in the connection,
        // as for SFTP.
        if (srv) {
            p.Host = "127.0.0.1";
            p.Port = srv->port();
            p.Username = srv->user();
            // Three cases: m_storedPassword unset stores the server's right password, an empty
            // value stores none, and another value stores a wrong one.
            p.Password = m_storedPassword.value_or(srv->password());
            p.Passive = true;
        }
        // Runs after the fields above are set, so it can override each of them.
        if (adjust)
            adjust(p);
        p.Changed = true;
        ASSERT_TRUE(WriteProjectFile(p));
        ASSERT_NO_FATAL_FAILURE(writeConfig([&](TUnicodeIniFile &ini) {
            // One project, number 0 active, its file under Name00. Count and Active have to match
            // the entry, or no project is open after the start.
            ini.WriteInteger("Projects", "Count", 1);
            ini.WriteInteger("Projects", "Active", 0);
            ini.WriteString("Projects", "Name00", prj);
        }));
        Start();
        ASSERT_NE(project(), nullptr);
        // Compared as std::string so that a failure prints readable paths.
        ASSERT_EQ(project()->ProjPath.toStdString(), m_site.toStdString());
        m_main->ShowRestored();
        // Key presses need a window that is really on the screen and active, otherwise no widget
        // has the focus.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_main.get()));
        m_main->activateWindow();
        QApplication::setActiveWindow(m_main.get());
    }

    TProjectInfo *project() const { return m_main->Projects()->ActProject; }
    TTransferController *transfers() const { return m_main->findChild<TTransferController *>(); }
    QAction *action(const char *name) const { return m_main->Actions[name]; }

    // F9 where the user's keyboard focus is.
    void pressF9()
    {
        // The result box took the focus for a while: the window is active again.
        m_main->activateWindow();
        QApplication::setActiveWindow(m_main.get());
        // With no focus widget the key goes to the main window itself.
        QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : m_main.get();
        // The run takes place inside this key press: dialog, transfer and result are done when it
        // returns, so tests check right after it. Whatever must happen during the run has to be
        // armed before.
        QTest::keyClick(target, Qt::Key_F9);
    }

    // The dialog answered with a selection and flags, "Start" pressed.
    void answerDialog(int selection, bool sync = false, bool overwrite = false)
    {
        // Copies the arguments, as the hook outlives this call. It stays in force for each later
        // F9 until another hook is set.
        TTransferDialog::SetHook([=, this](TTransferDialog &d) {
            ++m_dialogs;
            d.SetSelection(selection);
            if (selection == tsFolder)
                d.edPath->setEditText(QString());
            d.cbSync->setChecked(sync);
            d.cbOverwrite->setChecked(overwrite);
            // True stands for "Start"; a hook that returns false cancels the dialog.
            return true;
        });
    }

    QStringList destFiles(const QString &root) const
    {
        QStringList out;
        // Hidden files are included so that a stray temporary file shows up in the comparison. A
        // root that does not exist gives an empty list.
        QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            out << QDir(root).relativeFilePath(it.next());
        // The iterator promises no order, and the tests compare whole lists.
        out.sort();
        return out;
    }

    QString logText() const
    {
        return QString::fromLatin1(testutil::readFile(m_main->Paths.LogName));
    }

    // Many small files, so that a run lasts long enough to be stopped.
    void manyFiles(int n)
    {
        // Names are padded to four digits, f0000.html onwards. With 400 of them and the three site
        // files a full run copies 403, so fewer than 403 at the destination proves it was stopped.
        for (int i = 0; i < n; ++i)
            write(QStringLiteral("many/f%1.html").arg(i, 4, 10, QLatin1Char('0')), QByteArray(2000, 'x'));
    }

    // Runs fn once the status window shows a run (from inside that run).
    void duringRun(std::function<void()> fn)
    {
        // Has to be armed before F9, since F9 returns only after the run. The timer fires whenever
        // the run lets events through.
        auto *poll = new QTimer(m_main.get());
        poll->setInterval(1);
        QObject::connect(poll, &QTimer::timeout, [this, poll, fn] {
            TTransferStatus *s = transfers()->StatusWindow();
            // Waits for more than three protocol lines, so that fn acts on a run that is under way
            // and not on a window that has just opened.
            if (s->isVisible() && !s->ShowsResult() && s->Protocol().size() > 3) {
                // Stopped before fn is called: fn may open a question with its own event loop, in
                // which a running timer would call fn again. deleteLater() is needed because the
                // timer is still sending its signal.
                poll->stop();
                poll->deleteLater();
                fn();
            }
        });
        poll->start();
    }

    // The password prompt answered as a user does: the text typed and OK
    // clicked, or Cancel for a null text; one answer per prompt, in order.
    // A prompt that does not come fails the test after a while; one that
    // comes unexpected fails it at once (the guard).
    void answerPasswords(const QStringList &answers)
    {
        // One dialog object serves all prompts, so the same pointer is used for each answer.
        TPasswordDialog *dlg = transfers()->PasswordDialog();
        m_guard.Expect(dlg);
        if (answers.isEmpty())
            return;
        // Takes the first answer and hands the rest on: for {"typo", right} the first prompt gets
        // "typo" and the nested call waits with the right one.
        const QString answer = answers.first();
        const QStringList rest = answers.mid(1);
        testutil::AnswerModal(
            *dlg,
            [this, dlg, answer, rest] {
                // Kept as "title|text", in the order of the prompts.
                m_prompts << dlg->windowTitle() + "|" + dlg->PromptLabel()->text();
                EXPECT_TRUE(dlg->PasswordEdit()->text().isEmpty()) << "the field starts empty";
                // The next answer is armed before the button is clicked, because the click lets
                // the run go on, and a refused password brings the next prompt up.
                answerPasswords(rest);
                auto *box = dlg->findChild<QDialogButtonBox *>();
                ASSERT_NE(box, nullptr);
                // Null and empty differ here: QString() clicks Cancel, while "" would click OK
                // with nothing typed.
                if (answer.isNull()) {
                    box->button(QDialogButtonBox::Cancel)->click();
                } else {
                    QTest::keyClicks(dlg->PasswordEdit(), answer);
                    box->button(QDialogButtonBox::Ok)->click();
                }
            },
            testutil::TLeftOpen::Fail, 15000);
    }

    // An SFTP project on the test's sshd, logging in with its plain key; the
    // window's runs find known_hosts (the other lines, then the server's when
    // it is known) in the test's own folder, and no agent.
    void startWithSftp(SshdServer &sshd, bool hostKnown, QStringList knownHosts = {}, bool uploadOnSave = false)
    {
        REQUIRE_SSHD(sshd);
        m_sshDir = m_tmp.filePath("ssh");
        QDir().mkpath(m_sshDir);
        if (hostKnown)
            knownHosts << sshd.knownHostsLine();
        // The closing newline matters: a key that is added later starts on a line of its own.
        ASSERT_TRUE(testutil::writeFile(m_sshDir + "/known_hosts", knownHosts.join('\n').toUtf8() + '\n'));
        // The old value is read before the variable is removed, and m_agentUnset tells TearDown
        // that it was read at all. Keys in a running agent could log in without the key file and
        // spoil what is tested.
        m_oldAgent = qgetenv("SSH_AUTH_SOCK");
        qunsetenv("SSH_AUTH_SOCK");
        m_agentUnset = true;
        // SFTP is a protocol within the tmFtp mode. No RealFtpServer is passed, so the connection
        // comes from this function alone.
        startWith(tmFtp, "www", nullptr, [&](TProjectInfo &p) {
            p.Protocol = tpSftp;
            p.Host = "127.0.0.1";
            p.Port = sshd.port();
            p.Username = sshd.user();
            p.KeyFile = sshd.keyFile();
            p.UploadOnSave = uploadOnSave;
        });
        // The controller exists only once the window does, so the folder is set after startWith()
        // and before the first run.
        transfers()->SshDir = m_sshDir;
    }

    QString m_site, m_dest, m_sshDir;
    QByteArray m_oldAgent;
    bool m_agentUnset = false;
    // Set it before startWith(), which reads it once to fill the project.
    std::optional<QByteArray> m_storedPassword;
    QStringList m_prompts, m_ftpLines;
    QStringList m_results, m_protocol;
    int m_dialogs = 0;
    // The last member, so it is destroyed first; it watches from before SetUp until the test is
    // over.
    ModalGuard m_guard;
};

} // namespace

TEST_F(TransferTest, F9InTheEditorOpensTheDialogOnTheCurrentFile)
{
    startWith(tmDirect, m_dest);
    // An open file under the site makes the dialog start on "current file" and name it relative to
    // the site.
    ASSERT_TRUE(m_docs->OpenDocumentFile(m_site + "sub/page.html"));
    m_docs->ActiveDocument()->TextBuffer->setFocus();
    EXPECT_TRUE(action("ActionTransfer")->isEnabled());
    EXPECT_TRUE(action("ActionClearServer")->isEnabled());
    // Proves that the hook was called; without it the checks inside could be skipped and the test
    // would still pass.
    bool shown = false;
    TTransferDialog::SetHook([&](TTransferDialog &d) {
        shown = true;
        EXPECT_EQ(d.windowTitle(), "File transfer");
        EXPECT_EQ(d.lblServerCaption->text(), "Path:");
        EXPECT_EQ(d.lblServer->toolTip(), m_dest);
        EXPECT_TRUE(d.rbCurrent->isChecked());
        EXPECT_EQ(d.lblFile->toolTip(), "sub/page.html");
        return false;
    });
    pressF9();
    EXPECT_TRUE(shown);
    EXPECT_FALSE(QFileInfo::exists(m_dest)) << "cancelled: nothing copied";
}

TEST_F(TransferTest, AllProjectFilesToAFolderShowTheResultAndWriteTheLog)
{
    startWith(tmDirect, m_dest);
    answerDialog(tsAllFiles);
    pressF9();
    EXPECT_EQ(m_dialogs, 1);
    EXPECT_EQ(destFiles(m_dest), (QStringList{"index.html", "style.css", "sub/page.html"}))
        << "no working files, no types outside the project's";
    EXPECT_EQ(m_results, QStringList{"3 file(s) copied"});
    EXPECT_TRUE(m_protocol.contains("Copy files:")) << m_protocol.join('\n').toStdString();
    const QString log = logText();
    EXPECT_TRUE(log.contains("Transfer files to server: ")) << log.toStdString();
    EXPECT_TRUE(log.contains("  Direct destination ==> " + m_dest)) << log.toStdString();
    // The folder log names a copied file after eight blanks, with more text following the " - ".
    EXPECT_TRUE(log.contains("        File copied: index.html - ")) << log.toStdString();
    EXPECT_TRUE(log.contains("Finished: ")) << log.toStdString();
    EXPECT_TRUE(action("ActionTransfer")->isEnabled()) << "commands come back after the run";

    // Nothing changed: nothing to do.
    pressF9();
    // value(1) is the second run's result and gives an empty string, not a crash, if there was
    // none.
    EXPECT_EQ(m_results.value(1), "Nothing to do!");
}

TEST_F(TransferTest, LogSwitchedOffWritesNothing)
{
    startWith(tmDirect, m_dest);
    auto *off = m_main->findChild<QAction *>("itmLogOff");
    ASSERT_NE(off, nullptr);
    off->trigger();
    // Confirms that the trigger switched the log off, for otherwise the check for a missing log
    // file would say nothing.
    ASSERT_FALSE(m_main->Settings().UseLogFile);
    answerDialog(tsAllFiles);
    pressF9();
    EXPECT_EQ(m_results, QStringList{"3 file(s) copied"});
    EXPECT_FALSE(QFileInfo::exists(m_main->Paths.LogName));
}

TEST_F(TransferTest, PreviewListsWhatWouldHappenAndChangesNothing)
{
    startWith(tmDirect, m_dest);
    QDir().mkpath(m_dest);
    // Only the destination has this file, so synchronising would delete it.
    ASSERT_TRUE(testutil::writeFile(m_dest + "/old.html", "gone from the project"));
    QStringList rows;
    TTransferListDialog::SetHook([&](TTransferListDialog &d) {
        EXPECT_FALSE(d.IsQuestion());
        rows = d.Rows();
        return false;
    });
    TTransferDialog::SetHook([&](TTransferDialog &d) {
        d.SetSelection(tsAllFiles);
        d.cbSync->setChecked(true);
        // The preview opens its list from within the transfer dialog, so the hook above runs
        // during this click. Returning false afterwards leaves the dialog without a start.
        d.btnPreview->click();
        return false;
    });
    pressF9();
    // Three copies and one deletion. A row is tab-separated and begins with what would be done.
    EXPECT_EQ(rows.size(), 4) << rows.join('\n').toStdString();
    EXPECT_TRUE(rows.filter("index.html").value(0).startsWith("copy\t")) << rows.join('\n').toStdString();
    EXPECT_TRUE(rows.filter("old.html").value(0).startsWith("delete\t")) << rows.join('\n').toStdString();
    // The old file is still the only one: nothing copied, nothing deleted.
    EXPECT_EQ(destFiles(m_dest), QStringList{"old.html"});
    EXPECT_TRUE(m_results.isEmpty()) << "a preview has no result box";
    EXPECT_FALSE(QFileInfo::exists(m_main->Paths.LogName));
}

TEST_F(TransferTest, SynchronisingAsksOnceWithTheListBeforeDeleting)
{
    startWith(tmDirect, m_dest);
    // "No" goes first because it leaves old.html in place; each pass writes the file anew in any
    // case.
    for (const bool yes : {false, true}) {
        SCOPED_TRACE(yes ? "yes" : "no");
        QDir().mkpath(m_dest);
        ASSERT_TRUE(testutil::writeFile(m_dest + "/old.html", "gone from the project"));
        QList<QStringList> asked;
        // Set anew in each pass, as it refers to the list and the answer of that pass.
        TTransferListDialog::SetHook([&](TTransferListDialog &d) {
            EXPECT_TRUE(d.IsQuestion());
            asked << d.Rows();
            return yes;
        });
        answerDialog(tsAllFiles, true);
        pressF9();
        ASSERT_EQ(asked.size(), 1);
        // The question lists only what would be deleted, not the files to copy.
        ASSERT_EQ(asked[0].size(), 1) << asked[0].join('\n').toStdString();
        EXPECT_TRUE(asked[0][0].contains("old.html"));
        EXPECT_EQ(QFileInfo::exists(m_dest + "/old.html"), !yes);
    }
}

TEST_F(TransferTest, CommandsAreOffDuringARunAndCancelStopsIt)
{
    manyFiles(400);
    startWith(tmDirect, m_dest);
    bool checked = false;
    // Armed before F9. The checks run in the middle of the transfer, the only time at which the
    // commands are off.
    duringRun([&] {
        checked = true;
        EXPECT_FALSE(action("ActionTransfer")->isEnabled());
        EXPECT_FALSE(action("ActionClearServer")->isEnabled());
        EXPECT_FALSE(action("ActionProjectClose")->isEnabled());
        EXPECT_FALSE(m_main->findChild<QComboBox *>("cbProjects")->isEnabled());
        // While a run is going on, the status window's button cancels it.
        transfers()->StatusWindow()->Button->click();
    });
    answerDialog(tsAllFiles);
    pressF9();
    EXPECT_TRUE(checked);
    // A cancelled run still reports a result and, as checked below, still closes its log.
    EXPECT_EQ(m_results, QStringList{"Canceled by user!"});
    EXPECT_LT(destFiles(m_dest).size(), 403);
    EXPECT_TRUE(action("ActionTransfer")->isEnabled());
    EXPECT_TRUE(action("ActionProjectClose")->isEnabled());
    EXPECT_TRUE(m_main->findChild<QComboBox *>("cbProjects")->isEnabled());
    EXPECT_TRUE(logText().contains("Finished: "));
}

TEST_F(TransferTest, ClosingTheWindowDuringARunAsksAndStopsTheRun)
{
    manyFiles(400);
    startWith(tmDirect, m_dest);
    {
        // "No": the run goes on to its end.
        testutil::MessageRecorder rec({QMessageBox::No});
        // Closes the window from inside the run. "No" refuses the close and must not disturb the
        // transfer, so all 403 files arrive.
        duringRun([&] { m_main->close(); });
        answerDialog(tsAllFiles);
        pressF9();
        ASSERT_EQ(rec.texts().size(), 1);
        EXPECT_EQ(rec.texts()[0], "A file transfer is running. Stop it and quit?");
        EXPECT_EQ(m_results, QStringList{"403 file(s) copied"});
        EXPECT_TRUE(m_main->isVisible());
    }
    // With the first run's copies still there the second would find nothing to do and end before
    // it could be interrupted.
    QDir(m_dest).removeRecursively();
    m_results.clear();
    testutil::MessageRecorder rec({QMessageBox::Yes}, QMessageBox::No);
    duringRun([&] { m_main->close(); });
    // The dialog answer from the block above is still in force.
    pressF9();
    EXPECT_TRUE(m_results.isEmpty()) << "no result box when the program closes";
    // The close is only carried out after the run has unwound, so the event loop needs a moment
    // for it.
    QTest::qWait(50);
    EXPECT_FALSE(m_main->isVisible()) << "the window closes once the run has ended";
    EXPECT_TRUE(m_main->SettingsWritten());
    // Fewer than all 403 files shows that "Yes" stopped the run and did not just wait for its end.
    EXPECT_LT(destFiles(m_dest).size(), 403);
    EXPECT_TRUE(logText().contains("Finished: "));
}

TEST_F(TransferTest, DeleteRemoteDirectoryShowsTheListAndAsksOnce)
{
    startWith(tmDirect, m_dest);
    answerDialog(tsAllFiles);
    pressF9();
    ASSERT_EQ(destFiles(m_dest).size(), 3);
    // Drops the result of the publishing run so that only the two deletions are compared.
    m_results.clear();
    for (const bool yes : {false, true}) {
        SCOPED_TRACE(yes ? "yes" : "no");
        QStringList rows;
        QString question;
        TTransferListDialog::SetHook([&](TTransferListDialog &d) {
            rows = d.Rows();
            question = d.lblText->text();
            return yes;
        });
        action("ActionClearServer")->trigger();
        EXPECT_EQ(question, "Delete whole directory: \r\n" + m_dest + "?");
        // The tabs on both sides match the whole path column, so a longer path ending the same way
        // would not count.
        EXPECT_EQ(rows.filter("\tsub/page.html\t").size(), 1) << rows.join('\n').toStdString();
        EXPECT_EQ(QFileInfo::exists(m_dest), !yes);
    }
    // One result for each pass: refusing the question is reported as a cancelled run, accepting it
    // as the count of deleted files.
    EXPECT_EQ(m_results, (QStringList{"Canceled by user!", "3 file(s) deleted!"}));
    EXPECT_TRUE(logText().contains("Delete files on server: "));
}

TEST_F(TransferTest, PublishingToARealFtpServer)
{
    RealFtpServer srv(FtpServerKind::Vsftpd, FtpServerTls::Plain);
    QString why;
    if (!srv.start(&why)) {
        // On the CI machine a server that does not start is a failure; elsewhere the test is
        // skipped.
        if (FtpOnCi())
            FAIL() << why.toStdString();
        GTEST_SKIP() << why.toStdString();
    }
    // The remote path is relative to the login folder, so the files appear under rootDir()/htdocs.
    startWith(tmFtp, "htdocs", &srv);
    answerDialog(tsAllFiles);
    pressF9();
    EXPECT_EQ(m_results, QStringList{"3 file(s) copied"}) << m_protocol.join('\n').toStdString();
    EXPECT_EQ(destFiles(srv.rootDir() + "/htdocs"), (QStringList{"index.html", "style.css", "sub/page.html"}));
    // Read from the server's own disk, so it does not depend on what the client reports.
    EXPECT_EQ(testutil::readFile(srv.rootDir() + "/htdocs/sub/page.html"), "<html>page</html>");
    const QString log = logText();
    EXPECT_TRUE(log.contains("  FTP: 127.0.0.1 ==> htdocs")) << log.toStdString();
    // The FTP log gives the bare file name, without "sub/".
    EXPECT_TRUE(log.contains("File copied: page.html")) << log.toStdString();

    // The published copy removed again, after the list and the question.
    int asked = 0;
    TTransferListDialog::SetHook([&](TTransferListDialog &d) {
        ++asked;
        EXPECT_EQ(d.Rows().filter("index.html").size(), 1) << d.Rows().join('\n').toStdString();
        return true;
    });
    action("ActionClearServer")->trigger();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(m_results.value(1), "3 file(s) deleted!");
    EXPECT_TRUE(destFiles(srv.rootDir() + "/htdocs").isEmpty());
}

TEST_F(TransferTest, APasswordTheProjectLacksIsAskedForAndKeptForTheSession)
{
    RealFtpServer srv(FtpServerKind::Vsftpd, FtpServerTls::Plain);
    REQUIRE_SERVER(srv);
    // Present but empty: the project is stored without a password. Left unset, the member would
    // make startWith() store the right one.
    m_storedPassword = QByteArray();
    startWith(tmFtp, "htdocs", &srv);
    ASSERT_TRUE(project()->Password.isEmpty());
    // Armed before F9, since the prompt comes up during the run.
    answerPasswords({QString::fromLatin1(srv.password())});
    answerDialog(tsAllFiles);
    pressF9();
    ASSERT_EQ(m_prompts.size(), 1);
    EXPECT_EQ(m_prompts[0], QString("FTP connection|The connection to server:\n  127.0.0.1:%1\nfor user: \"%2\" "
                                    "requires a password!")
                                .arg(srv.port())
                                .arg(srv.user()));
    EXPECT_EQ(m_results, QStringList{"3 file(s) copied"}) << m_ftpLines.join('\n').toStdString();
    EXPECT_EQ(destFiles(srv.rootDir() + "/htdocs"), (QStringList{"index.html", "style.css", "sub/page.html"}));
    EXPECT_EQ(project()->Password, srv.password()) << "the typed password stays with the project";
    EXPECT_FALSE(project()->Changed) << "the project is not marked changed";

    // The server's side of the run, live in the status window, the login
    // masked.
    EXPECT_TRUE(m_ftpLines.contains("Sent: USER xxxxxx")) << m_ftpLines.join('\n').toStdString();
    EXPECT_TRUE(m_ftpLines.contains("Sent: PASS xxxxxx")) << m_ftpLines.join('\n').toStdString();
    EXPECT_FALSE(m_ftpLines.filter("Sent: STOR index.html").isEmpty()) << m_ftpLines.join('\n').toStdString();
    // 226 is the FTP reply that a data transfer is complete.
    EXPECT_FALSE(m_ftpLines.filter(QRegularExpression("^Recv: 226 ")).isEmpty()) << m_ftpLines.join('\n').toStdString();
    EXPECT_TRUE(m_ftpLines.filter(QString::fromLatin1(srv.password())).isEmpty()) << m_ftpLines.join('\n').toStdString();

    // The next run of the session does not ask again.
    answerDialog(tsAllFiles);
    pressF9();
    // Still the one prompt of the first run; the kept password is used silently.
    EXPECT_EQ(m_prompts.size(), 1);
    EXPECT_EQ(m_results.value(1), "Nothing to do!");
}

TEST_F(TransferTest, CancellingThePasswordPromptEndsTheRunQuietly)
{
    RealFtpServer srv(FtpServerKind::Vsftpd, FtpServerTls::Plain);
    REQUIRE_SERVER(srv);
    m_storedPassword = QByteArray();
    startWith(tmFtp, "htdocs", &srv);
    // Without answers: the check below wants no message box at all.
    testutil::MessageRecorder rec;
    // A null string makes answerPasswords() click Cancel.
    answerPasswords({QString()});
    answerDialog(tsAllFiles);
    pressF9();
    EXPECT_EQ(m_prompts.size(), 1);
    EXPECT_TRUE(rec.texts().isEmpty()) << rec.texts().join('\n').toStdString();
    EXPECT_TRUE(m_results.isEmpty()) << "no status window, no result box";
    EXPECT_FALSE(transfers()->StatusWindow()->isVisible());
    // The remote folder was not even created.
    EXPECT_FALSE(QFileInfo::exists(srv.rootDir() + "/htdocs"));
    EXPECT_TRUE(project()->Password.isEmpty());
    const QString log = logText();
    EXPECT_TRUE(log.contains("Transfer files to server: ")) << log.toStdString();
    EXPECT_TRUE(log.contains("Finished: ")) << "the log is still closed";
    // The log is opened and closed, but the line naming the connection is missing.
    EXPECT_FALSE(log.contains("FTP: 127.0.0.1")) << log.toStdString();
    EXPECT_TRUE(action("ActionTransfer")->isEnabled());
}

TEST_F(TransferTest, ARefusedPasswordIsAskedForAgain)
{
    RealFtpServer srv(FtpServerKind::Pyftpdlib, FtpServerTls::Plain);
    REQUIRE_SERVER(srv);
    // A password is stored but wrong, so the server refuses it before the user is asked.
    m_storedPassword = QByteArray("stale");
    startWith(tmFtp, "htdocs", &srv);
    ASSERT_EQ(project()->Password, "stale");
    // A typing error first, then the right one.
    answerPasswords({"typo", QString::fromLatin1(srv.password())});
    answerDialog(tsAllFiles);
    pressF9();
    ASSERT_EQ(m_prompts.size(), 2);
    // 530 is the FTP reply for a refused login. The server's own line is shown above the usual
    // request.
    EXPECT_TRUE(m_prompts[0].startsWith("FTP connection|The server refused the password:\n530 "))
        << m_prompts[0].toStdString();
    EXPECT_TRUE(m_prompts[0].endsWith("requires a password!")) << m_prompts[0].toStdString();
    EXPECT_EQ(m_results, QStringList{"3 file(s) copied"});
    // Only the password that worked ends up in the project, not "typo".
    EXPECT_EQ(project()->Password, srv.password());

    // Cancel after a refusal: the run ends as a failed connection and the
    // project keeps the password it had.
    project()->Password = "stale";
    // Emptied so that the count below covers the second run alone.
    m_prompts.clear();
    testutil::MessageRecorder rec;
    answerPasswords({QString()});
    answerDialog(tsAllFiles);
    pressF9();
    EXPECT_EQ(m_prompts.size(), 1);
    // A cancel after a refusal is reported as a failed connection, unlike a cancel of the very
    // first prompt, which stays silent.
    EXPECT_EQ(rec.texts(), QStringList{"Connection to FTP server:\r\n127.0.0.1 failed!"});
    // The one entry is from the successful run above.
    EXPECT_EQ(m_results.size(), 1) << "no result box";
    EXPECT_EQ(project()->Password, "stale");
    EXPECT_TRUE(logText().contains("*** Reported error: 530 ")) << logText().toStdString();
}

TEST_F(TransferTest, UnknownHostKeyQuestionAnsweredBothWays)
{
    SshdServer sshd;
    const QString other = "example.org ssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAAIOMqqnkVzrm0SdG6UOoqKLsabgH5C9okWi0dh2l9GKJl";
    // The file holds a line for some other host, so the server is unknown although known_hosts is
    // not empty.
    ASSERT_NO_FATAL_FAILURE(startWithSftp(sshd, false, {other}));
    const QString known = m_sshDir + "/known_hosts";
    const QByteArray before = testutil::readFile(known);
    const QString remote = sshd.homeDir() + "/www";

    // No: nothing sent, known_hosts as it was.
    {
        testutil::MessageRecorder rec({QMessageBox::No});
        answerDialog(tsAllFiles);
        pressF9();
        const QStringList texts = rec.texts();
        ASSERT_GE(texts.size(), 1);
        EXPECT_TRUE(texts[0].contains(sshd.hostKeyFingerprint())) << texts[0].toStdString();
        EXPECT_TRUE(texts[0].contains("ssh-ed25519")) << texts[0].toStdString();
        // For a port other than 22 known_hosts writes the host as "[address]:port", and the
        // question shows the same form.
        EXPECT_TRUE(texts[0].contains(QString("[127.0.0.1]:%1").arg(sshd.port()))) << texts[0].toStdString();
        EXPECT_FALSE(QFileInfo::exists(remote));
        // Byte for byte as before: refusing must not add the key.
        EXPECT_EQ(testutil::readFile(known), before);
        EXPECT_TRUE(m_results.isEmpty()) << "no result box after a refused host";
    }
    // Yes: the key joins known_hosts, the run publishes.
    {
        testutil::MessageRecorder rec({QMessageBox::Yes});
        answerDialog(tsAllFiles);
        pressF9();
        // Just the host-key question; publishing itself asks nothing.
        EXPECT_EQ(rec.texts().size(), 1) << rec.texts().join('\n').toStdString();
        EXPECT_EQ(m_results, QStringList{"3 file(s) copied"}) << m_protocol.join('\n').toStdString();
        EXPECT_EQ(destFiles(remote), (QStringList{"index.html", "style.css", "sub/page.html"}));
        const QByteArray after = testutil::readFile(known);
        // The new key is appended, and the other host's line must survive.
        EXPECT_TRUE(after.startsWith(before)) << "the lines there stay";
        EXPECT_TRUE(after.contains(QString("[127.0.0.1]:%1 ssh-ed25519 ").arg(sshd.port()).toUtf8())) << after.toStdString();
    }
    // Known now: no question.
    {
        testutil::MessageRecorder rec;
        write("index.html", "<html>home 2</html>");
        // The overwrite flag sends the page again whatever the comparison of the two copies says.
        answerDialog(tsAllFiles, false, true);
        pressF9();
        EXPECT_TRUE(rec.texts().isEmpty()) << rec.texts().join('\n').toStdString();
        EXPECT_EQ(testutil::readFile(remote + "/index.html"), "<html>home 2</html>");
    }
}

TEST_F(TransferTest, PassPhraseOfALockedKeyIsAskedFor)
{
    SshdServer sshd;
    // The host is known, so the only prompts are those for the key file.
    ASSERT_NO_FATAL_FAILURE(startWithSftp(sshd, true));
    // Made by ssh-keygen -N "open sesame"; the project names it.
    project()->KeyFile = sshd.lockedKeyFile();
    // A typing error first, then the right one.
    answerPasswords({"open sesam", QString::fromLatin1(SshdServer::lockedKeyPassphrase())});
    answerDialog(tsAllFiles);
    pressF9();
    ASSERT_EQ(m_prompts.size(), 2) << m_prompts.join('\n').toStdString();
    EXPECT_EQ(m_prompts[0], "SFTP connection|The key file:\n  " + sshd.lockedKeyFile() + "\nis locked with a pass phrase:");
    // The second prompt must say why it came again, not just repeat the first.
    EXPECT_TRUE(m_prompts[1].startsWith("SFTP connection|Wrong pass phrase.")) << m_prompts[1].toStdString();
    EXPECT_EQ(m_results, QStringList{"3 file(s) copied"}) << m_protocol.join('\n').toStdString();
    EXPECT_EQ(destFiles(sshd.homeDir() + "/www"), (QStringList{"index.html", "style.css", "sub/page.html"}));

    // The phrase stays for the session: an upload on save, which asks
    // nothing, unlocks the key too; so does the next F9, without a prompt.
    project()->UploadOnSave = true;
    ASSERT_TRUE(m_docs->OpenDocumentFile(m_site + "style.css"));
    m_docs->ActiveDocument()->TextBuffer->SetText("body{color:red}");
    action("ActionSave")->trigger();
    // The buffer is unmodified only if the save worked, and the upload depends on the saved file.
    ASSERT_FALSE(m_docs->ActiveDocument()->TextBuffer->Modified());
    // The upload runs in the background, so the remote file is checked only after the queue has
    // drained.
    EXPECT_TRUE(transfers()->Uploader()->WaitIdle(30000));
    EXPECT_EQ(testutil::readFile(sshd.homeDir() + "/www/style.css"), "body{color:red}")
        << transfers()->UploadLabel()->toolTip().toStdString();
    answerDialog(tsAllFiles, false, true);
    pressF9();
    // Neither the upload on save nor this F9 added a prompt to the first two.
    EXPECT_EQ(m_prompts.size(), 2);
    EXPECT_EQ(m_results.value(1), "3 file(s) copied");
}

TEST_F(TransferTest, CtrlSUploadsTheSavedPageInTheBackground)
{
    SshdServer sshd;
    // The project uploads on save from the start, with a known host and an unlocked key, so
    // nothing has to be asked in the background.
    ASSERT_NO_FATAL_FAILURE(startWithSftp(sshd, true, {}, /*uploadOnSave=*/true));
    const QString remote = sshd.homeDir() + "/www/sub/page.html";
    ASSERT_TRUE(m_docs->OpenDocumentFile(m_site + "sub/page.html"));
    m_docs->ActiveDocument()->TextBuffer->setFocus();
    // The keys go where the user's keyboard focus is.
    QWidget *editor = QApplication::focusWidget() ? QApplication::focusWidget() : m_docs->ActiveDocument()->TextBuffer;
    // A freshly opened document has its caret at the start, so the saved file begins with "new ".
    QTest::keyClicks(editor, "new ");
    QTest::keyClick(editor, Qt::Key_S, Qt::ControlModifier);
    ASSERT_FALSE(m_docs->ActiveDocument()->TextBuffer->Modified()) << "Ctrl+S saved";
    // The state on disk at the time of the save. The upload has to deliver exactly this, not what
    // is typed afterwards.
    const QByteArray saved = testutil::readFile(m_site + "sub/page.html");
    ASSERT_TRUE(saved.startsWith("new ")) << saved.toStdString();

    // The editor takes keys while the upload runs; the page arrives.
    QTest::keyClicks(editor, "more ");
    QLabel *status = transfers()->UploadLabel();
    QElapsedTimer clock;
    clock.start();
    // Waits by turning the event loop, so that the editor and the upload go on, and gives up after
    // 30 seconds.
    while (testutil::readFile(remote) != saved && clock.elapsed() < 30000)
        QTest::qWait(20);
    EXPECT_EQ(testutil::readFile(remote), saved);
    EXPECT_TRUE(transfers()->Uploader()->WaitIdle(30000));
    EXPECT_EQ(status->text(), "Uploaded: page.html");
    EXPECT_TRUE(status->isVisible());
    // Saving one page must not publish the rest of the site.
    EXPECT_EQ(destFiles(sshd.homeDir() + "/www"), QStringList{"sub/page.html"}) << "that one file only";
    EXPECT_TRUE(m_results.isEmpty()) << "no status window, no result box";
    EXPECT_TRUE(m_docs->ActiveDocument()->TextBuffer->Modified()) << "what was typed after the save is there";

    // The server is gone: the failure shows in the status bar, the page is
    // marked, and the next F9 sends it whatever was chosen.
    sshd.stop();
    // This save includes "more ", so the local page now differs from the copy on the server.
    QTest::keyClick(editor, Qt::Key_S, Qt::ControlModifier);
    const QByteArray second = testutil::readFile(m_site + "sub/page.html");
    // A longer limit, because here the uploader has to find out that the connection fails.
    EXPECT_TRUE(transfers()->Uploader()->WaitIdle(60000));
    EXPECT_TRUE(status->text().startsWith("Upload failed: page.html")) << status->text().toStdString();
    // Pending files are kept per project file; the failed page stays listed until a transfer sends
    // it.
    EXPECT_EQ(transfers()->Uploader()->Pending(project()->ProjFileName), QStringList{m_site + "sub/page.html"});
    QString why;
    ASSERT_TRUE(sshd.restart(&why)) << why.toStdString();
    // The restarted server's port and host key line are taken over, so that the run neither misses
    // the server nor stops for a host-key question.
    project()->Port = sshd.port();
    ASSERT_TRUE(testutil::writeFile(m_sshDir + "/known_hosts", sshd.knownHostsLine().toUtf8() + '\n'));
    m_docs->OpenDocumentFile(m_site + "index.html");
    // The current file is now index.html. Two files are copied all the same: the chosen one and
    // the pending page.
    answerDialog(tsCurrentFile);
    pressF9();
    EXPECT_EQ(m_results, QStringList{"2 file(s) copied"}) << m_protocol.join('\n').toStdString();
    EXPECT_EQ(testutil::readFile(remote), second);
    // The successful run clears the mark, so the page is not sent once more.
    EXPECT_TRUE(transfers()->Uploader()->Pending(project()->ProjFileName).isEmpty());
}

TEST_F(TransferTest, ClosingTheWindowLetsAnUploadOnSaveFinish)
{
    SshdServer sshd;
    ASSERT_NO_FATAL_FAILURE(startWithSftp(sshd, true, {}, /*uploadOnSave=*/true));
    // Big enough to be on its way when the window is asked to close.
    const QByteArray big(1024 * 1024, 'p');
    // Starts small on disk; the 1 MiB text (1048576 bytes) gets there through the save that
    // triggers the upload.
    write("big.html", "<p>small</p>");
    ASSERT_TRUE(m_docs->OpenDocumentFile(m_site + "big.html"));
    m_docs->ActiveDocument()->TextBuffer->SetText(QString::fromLatin1(big));
    action("ActionSave")->trigger();
    // The upload must still be running here, or the close would have nothing to wait for.
    ASSERT_TRUE(transfers()->Uploader()->Busy());
    m_main->close();
    EXPECT_FALSE(transfers()->Uploader()->Busy()) << "the close waited for the upload";
    // The complete content arrived, so the close did not cut the transfer short.
    EXPECT_EQ(testutil::readFile(sshd.homeDir() + "/www/big.html"), big);
}
