// The project settings dialog and its proxy sub-dialog, driven through
// their widgets as a user would.
#include "app/ui/historycombo.h"
#include "common/testutil.h"
#include "project/ui/ftpproxydialog.h"
#include "project/ui/passworddialog.h"
#include "project/ui/projectdialog.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QScreen>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>

namespace {

// Drives the project settings dialog and the proxy dialog through their widgets. In most tests a
// hook runs inside Execute, reads or changes the widgets, and returns true for OK or false for
// Cancel; the checks after Execute then look at the record. Tests that need a real window use
// AnswerModal, which is given its callback before Execute, and click the actual buttons. The hooks
// belong to the classes and outlive a single dialog, so the fixtures clear them after each test.
// Helper records are built afresh on every call, so one test cannot change the data of another.
const TDictLangList kLangs{{QStringLiteral("Deutsch"), 1031}, {QStringLiteral("English (US)"), 1033}};

// Gives nearly every setting a value that differs from an empty project, such as port 2100 instead
// of 21, so a field that is not loaded or stored stands out. The password is kept as code page
// 1252 bytes, in which 0xE9 is é.
TProjectInfo ftpProject()
{
    TProjectInfo p(QStringLiteral("/tmp/site.prj"));
    p.ProjName = QStringLiteral("Site");
    p.ProjPath = QStringLiteral("/srv/site/");
    p.LangId = 1033;
    p.TransferMode = tmFtp;
    p.Host = QStringLiteral("ftp.example.org");
    p.Port = 2100;
    p.Username = QStringLiteral("anna");
    p.Password = "s\xE9same";
    p.RemotePath = QStringLiteral("/htdocs");
    p.SecureMode = 1;
    p.Passive = true;
    p.ProxyPar = TFtpProxyParams{QStringLiteral("proxy.lan"), QStringLiteral("pu"), "pp", 8021, fpcmSite};
    p.ProjEncoding = seUTF8;
    p.UseBom = true;
    return p;
}

// Installs hooks for one test and removes them again.
class ProjectDialogTest : public ::testing::Test {
protected:
    // Hooks often capture local variables of the test by reference. Left installed, they would be
    // called by a later test after those variables are gone.
    void TearDown() override
    {
        TProjectDialog::SetHook({});
        TFtpProxyDialog::SetHook({});
    }
    // Runs the dialog once with the given hook and returns what Execute reports: true for OK,
    // false for Cancel. The position (-1, -1) asks for a centred window.
    bool run(TProjectInfo &p, TProjectDialog::THook hook, bool showSecure = true)
    {
        TProjectDialog::SetHook(std::move(hook));
        return dlg.Execute(QPoint(-1, -1), QStringLiteral("Edit project settings"), QStringLiteral("/home/u/Sites/"),
                           kLangs, showSecure, p);
    }
    // Kept as a member so that a test can still inspect the widgets, or open the same dialog
    // again, after Execute has returned.
    TProjectDialog dlg;
};

TEST_F(ProjectDialogTest, ShowsTheRecord)
{
    TProjectInfo p = ftpProject();
    run(p, [](TProjectDialog &d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Edit project settings"));
        EXPECT_EQ(d.edName->text(), QStringLiteral("Site"));
        EXPECT_EQ(d.edPath->text(), QStringLiteral("/srv/site/"));
        EXPECT_EQ(d.TransferIndex(), int(tmFtp));
        EXPECT_FALSE(d.pcServer->isHidden());
        // Tab 0 is the page for a shared folder and tab 1 the FTP page. The one that does not fit
        // the transfer kind is hidden, not removed, so the numbers stay valid.
        EXPECT_TRUE(d.pcServer->isTabVisible(1));
        EXPECT_FALSE(d.pcServer->isTabVisible(0));
        EXPECT_EQ(d.hcbServer->currentText(), QStringLiteral("ftp.example.org"));
        EXPECT_EQ(d.edtPort->value(), 2100);
        EXPECT_EQ(d.edtFtpPwd->text(), QStringLiteral("sésame"));
        EXPECT_EQ(d.edtFtpPwd->echoMode(), QLineEdit::Password);
        EXPECT_EQ(d.cbSecure->currentIndex(), 1);
        EXPECT_TRUE(d.cbPassive->isChecked());
        EXPECT_TRUE(d.cbProxy->isChecked());
        // Three entries from two languages: "None" is put in front, which shifts each language by
        // one place. kLangs[0] is therefore item 1.
        EXPECT_EQ(d.cbDictLang->count(), 3);
        EXPECT_EQ(d.cbDictLang->itemText(0), QStringLiteral("None"));
        EXPECT_EQ(d.cbDictLang->currentText(), QStringLiteral("English (US)"));
        EXPECT_EQ(d.EncodingIndex(), int(seUTF8));
        EXPECT_TRUE(d.cbBom->isEnabled());
        EXPECT_TRUE(d.cbBom->isChecked());
        return false;
    });
    EXPECT_TRUE(dlg.edtFtpPwd->text().isEmpty()) << "the password must not stay in the hidden window";
}

TEST_F(ProjectDialogTest, OkTakesTheFields)
{
    TProjectInfo p = ftpProject();
    const bool ok = run(p, [](TProjectDialog &d) {
        d.edName->setText(QStringLiteral("Renamed"));
        // Typed without a closing slash on purpose; the record is expected to hold
        // "/srv/renamed/".
        d.edPath->setText(QStringLiteral("/srv/renamed"));
        d.cbxCase->setCurrentIndex(tcLower);
        d.cbreload->setChecked(false);
        d.edTextTypes->setText(QStringLiteral("htm*,php"));
        d.hcbServer->setEditText(QStringLiteral("ftp.other.org"));
        d.edtPort->setValue(40021);
        d.edtFtpPwd->setText(QStringLiteral("neu€"));
        d.hcbDir->setEditText(QStringLiteral("/www"));
        d.cbSecure->setCurrentIndex(3);
        d.cbDictLang->setCurrentIndex(1);
        d.SetEncodingIndex(seUTF16BE);
        return true;
    });
    EXPECT_TRUE(ok);
    EXPECT_EQ(p.ProjName, QStringLiteral("Renamed"));
    EXPECT_EQ(p.ProjPath, QStringLiteral("/srv/renamed/"));
    EXPECT_EQ(p.CaseMode, tcLower);
    EXPECT_FALSE(p.Reload);
    EXPECT_EQ(p.TextTypes, QStringLiteral("htm*,php"));
    EXPECT_EQ(p.Host, QStringLiteral("ftp.other.org"));
    EXPECT_EQ(p.Port, 40021);
    EXPECT_EQ(p.Password, QByteArray("neu\x80"));
    EXPECT_EQ(p.RemotePath, QStringLiteral("/www"));
    EXPECT_EQ(p.SecureMode, 3);
    EXPECT_EQ(p.LangId, 1031);
    EXPECT_EQ(p.ProjEncoding, seUTF16BE);
    // UTF-16 switches the mark on, so the stored value is true whatever the box showed before.
    EXPECT_TRUE(p.UseBom);
    // The proxy box was left checked, so OK must keep the proxy method that was already set.
    EXPECT_EQ(p.ProxyPar.Mode, fpcmSite);
    // OK also puts the host name at the front of the box's history list.
    EXPECT_EQ(dlg.hcbServer->History()[0], QStringLiteral("ftp.other.org"));
}

TEST_F(ProjectDialogTest, CancelLeavesTheRecord)
{
    TProjectInfo p = ftpProject();
    const bool ok = run(p, [](TProjectDialog &d) {
        d.edName->setText(QStringLiteral("x"));
        // Switching to the shared folder and typing a path there touches the same RemotePath field
        // that FTP uses, so this would show an early write into the record.
        d.SetTransferIndex(tmDirect);
        d.hcbShare->setEditText(QStringLiteral("/mnt/x"));
        d.cbProxy->setChecked(false);
        return false;
    });
    EXPECT_FALSE(ok);
    // A freshly built record serves as the reference, because p itself is what might have been
    // changed.
    const TProjectInfo ref = ftpProject();
    EXPECT_EQ(p.ProjName, ref.ProjName);
    EXPECT_EQ(p.TransferMode, ref.TransferMode);
    EXPECT_EQ(p.RemotePath, ref.RemotePath);
    EXPECT_EQ(p.ProxyPar.Mode, ref.ProxyPar.Mode);
    EXPECT_EQ(p.Password, ref.Password);
}

TEST_F(ProjectDialogTest, TransferKindShowsItsPageAndReloadsIt)
{
    TProjectInfo p = ftpProject();
    p.ProjEncoding = seAnsi;
    run(p, [](TProjectDialog &d) {
        // This text is not yet in the record. Changing the transfer kind reloads the page from the
        // record, so the stored host is expected when FTP comes back.
        d.hcbServer->setEditText(QStringLiteral("typed.host"));
        d.SetTransferIndex(tmOff);
        EXPECT_TRUE(d.pcServer->isHidden());
        EXPECT_TRUE(d.edTextTypes->parentWidget()->isHidden());
        d.SetTransferIndex(tmDirect);
        EXPECT_FALSE(d.pcServer->isHidden());
        EXPECT_TRUE(d.pcServer->isTabVisible(0));
        EXPECT_FALSE(d.pcServer->isTabVisible(1));
        // Both pages show the same RemotePath, so the FTP folder "/htdocs" appears as the shared
        // folder too.
        EXPECT_EQ(d.hcbShare->currentText(), QStringLiteral("/htdocs"));
        d.SetTransferIndex(tmFtp);
        EXPECT_EQ(d.hcbServer->currentText(), QStringLiteral("ftp.example.org")) << "typed text replaced";
        EXPECT_EQ(d.pcServer->currentWidget(), d.tsFtp);
        d.hcbServer->setEditText(QStringLiteral("typed again"));
        // Buttons are picked by their place among the group's children, which must match the
        // values of the transfer modes. Clicking the kind already chosen must not reload the page,
        // or typed text would be lost.
        d.rgTransfer->findChildren<QRadioButton *>().at(tmFtp)->click();
        EXPECT_EQ(d.hcbServer->currentText(), QStringLiteral("typed again")) << "same kind clicked again";
        d.rgTransfer->findChildren<QRadioButton *>().at(tmDirect)->click();
        EXPECT_EQ(d.pcServer->currentWidget(), d.tsShare);
        return false;
    });
}

TEST_F(ProjectDialogTest, EncodingClicksSetTheMarkBox)
{
    TProjectInfo p = ftpProject();
    run(p, [](TProjectDialog &d) {
        struct Case {
            int item;
            bool enabled, checked;
        };
        // UTF-16 needs the mark, so the box is checked and locked; ANSI has none, so it is cleared
        // and locked. UTF-8 leaves the choice open but starts unchecked, even though this project
        // has UseBom set.
        for (const Case &c : {Case{seUTF16LE, false, true}, Case{seAnsi, false, false}, Case{seUTF8, true, false},
                              Case{seUTF16BE, false, true}}) {
            // Here the buttons of the whole dialog are counted, not those of one group. This works
            // as long as the encoding buttons come before the transfer buttons among the children.
            d.findChildren<QRadioButton *>().at(c.item)->click();
            EXPECT_EQ(d.EncodingIndex(), c.item);
            EXPECT_EQ(d.cbBom->isEnabled(), c.enabled) << c.item;
            EXPECT_EQ(d.cbBom->isChecked(), c.checked) << c.item;
        }
        return false;
    });
}

TEST_F(ProjectDialogTest, UntouchedUtf8ProjectKeepsItsMark)
{
    TProjectInfo p = ftpProject();
    // Pressing OK without a click keeps the mark. Loading a record must therefore not run the same
    // step as a click on UTF-8, which clears the box.
    ASSERT_TRUE(run(p, [](TProjectDialog &) { return true; }));
    EXPECT_EQ(p.ProjEncoding, seUTF8);
    EXPECT_TRUE(p.UseBom);
}

TEST_F(ProjectDialogTest, NewProjectStartsInTheDefaultFolderWithPort21AndNoTls)
{
    // An empty file name gives a record with default values, as for a new project.
    TProjectInfo p{QString()};
    run(
        p,
        [](TProjectDialog &d) {
            EXPECT_EQ(d.edPath->text(), QStringLiteral("/home/u/Sites/"));
            EXPECT_EQ(d.edtPort->value(), 21);
            // Follows from the last argument of run(), which is false here: the box for secure
            // connections is switched off but still exists.
            EXPECT_FALSE(d.cbSecure->isEnabled());
            EXPECT_TRUE(d.pcServer->isHidden());
            EXPECT_EQ(d.cbDictLang->currentIndex(), 0);
            // Answering OK shows that the suggested folder is stored in the record, not just
            // displayed.
            return true;
        },
        false);
    EXPECT_EQ(p.ProjPath, QStringLiteral("/home/u/Sites/"));
    EXPECT_EQ(p.TransferMode, tmOff);
}

TEST_F(ProjectDialogTest, ProxyBoxOpensTheProxyDialog)
{
    TProjectInfo p = ftpProject();
    p.ProxyPar = TFtpProxyParams{};
    int asked = 0;
    // This hook runs nested inside the hook of the project dialog, because the click on the proxy
    // box opens the second dialog. The counter lets the first opening be cancelled and the second
    // accepted.
    TFtpProxyDialog::SetHook([&](TFtpProxyDialog &d) {
        ++asked;
        if (asked == 1)
            return false; // cancelled: the box goes back off
        d.edProxy->setText(QStringLiteral("proxy.lan"));
        d.SetMethodIndex(4);
        return true;
    });
    const bool ok = run(p, [](TProjectDialog &d) {
        d.cbProxy->click();
        EXPECT_FALSE(d.cbProxy->isChecked());
        d.cbProxy->click();
        EXPECT_TRUE(d.cbProxy->isChecked());
        d.cbProxy->click(); // off again: no dialog
        return false;
    });
    // The project dialog is cancelled, yet the proxy values accepted in the inner dialog remain in
    // the record, as the checks below expect.
    EXPECT_FALSE(ok);
    EXPECT_EQ(asked, 2);
    // The proxy dialog works on the record itself.
    EXPECT_EQ(p.ProxyPar.Server, QStringLiteral("proxy.lan"));
    EXPECT_EQ(p.ProxyPar.Mode, fpcmTransparent);

    // Unchecked on OK: no proxy any more, its settings stay.
    ASSERT_TRUE(run(p, [](TProjectDialog &d) {
        EXPECT_TRUE(d.cbProxy->isChecked());
        // Takes the check mark off again. That opens no proxy dialog, and on OK it resets the
        // method alone.
        d.cbProxy->click();
        return true;
    }));
    EXPECT_EQ(p.ProxyPar.Mode, fpcmNone);
    EXPECT_EQ(p.ProxyPar.Server, QStringLiteral("proxy.lan"));
}

TEST_F(ProjectDialogTest, FolderButtonsUseThePicker)
{
    QTemporaryDir tmp;
    TProjectInfo p = ftpProject();
    // Neither "missing" nor "deeper" exists, so the picker has to start at the nearest existing
    // parent, the temporary folder itself.
    p.ProjPath = tmp.path() + QStringLiteral("/missing/deeper/");
    p.TransferMode = tmDirect;
    p.RemotePath.clear();
    QStringList titles, starts;
    // Replaces the real folder dialog. dir carries the start folder in and the chosen folder out,
    // and false means the user cancelled.
    dlg.PickFolder = [&](const QString &title, const QString &home, QString &dir) {
        titles << title;
        starts << dir;
        EXPECT_EQ(home, QStringLiteral("/home/u/Sites/"));
        // The title was added above, so a size of 2 marks the second call, which comes from the
        // button for the shared folder.
        if (titles.size() == 2)
            return false;
        dir = QStringLiteral("/chosen/");
        return true;
    };
    ASSERT_TRUE(run(p, [](TProjectDialog &d) {
        d.btnPath->click();
        EXPECT_EQ(d.edPath->text(), QStringLiteral("/chosen/"));
        d.btnShare->click(); // cancelled: text stays
        EXPECT_EQ(d.hcbShare->currentText(), QString());
        return true;
    }));
    EXPECT_EQ(titles, (QStringList{QStringLiteral("Project: Site"), QStringLiteral("Project: Site")}));
    EXPECT_EQ(starts.at(0), tmp.path() + QLatin1Char('/'));
    EXPECT_EQ(starts.at(1), QStringLiteral("/home/u/Sites/")) << "no folder typed: the root of projects";
    EXPECT_EQ(p.ProjPath, QStringLiteral("/chosen/"));
}

TEST_F(ProjectDialogTest, RealWindowOkButton)
{
    TProjectInfo p = ftpProject();
    testutil::AnswerModal(dlg, [this] {
        dlg.edName->setText(QStringLiteral("Typed"));
        // Goes through the real OK button instead of a hook, so the connection from the button to
        // the accept step is covered as well.
        dlg.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
    });
    EXPECT_TRUE(dlg.Execute(QPoint(10, 10), QStringLiteral("t"), QString(), kLangs, true, p));
    EXPECT_EQ(p.ProjName, QStringLiteral("Typed"));
}

TEST_F(ProjectDialogTest, PlacedAtThePointInsideTheScreenOrCentred)
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    TProjectInfo p = ftpProject();
    // Three cases: a point inside the screen that is used as it stands, one far outside that must
    // be pulled back, and a negative x, which centres the window whatever y says.
    for (const QPoint &at : {QPoint(area.left() + 5, area.top() + 7), QPoint(100000, 100000), QPoint(-1, 50)}) {
        TProjectDialog::SetHook([&](TProjectDialog &d) {
            const QRect r(d.pos(), d.frameGeometry().size());
            if (at.x() == area.left() + 5) {
                EXPECT_EQ(d.pos(), at);
            } else if (at.x() < 0) {
                // Allows a distance of two pixels in total, since halving odd sizes can round
                // differently on the two axes.
                EXPECT_LE((r.center() - area.center()).manhattanLength(), 2);
            }
            // A window larger than the screen cannot fit inside it, so the check applies only
            // where it is possible.
            if (r.width() <= area.width() && r.height() <= area.height()) {
                EXPECT_TRUE(area.contains(r)) << r.x() << "," << r.y();
            }
            return false;
        });
        dlg.Execute(at, QStringLiteral("t"), QString(), kLangs, true, p);
    }
}

TEST_F(ProjectDialogTest, PageShownLaterKeepsTheWindowOnTheScreen)
{
    // Opened low on the screen without a server page, then FTP is chosen:
    // the taller window moves up instead of hiding its buttons below.
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    TProjectInfo p = ftpProject();
    p.TransferMode = tmOff;
    QRect shown, grown;
    testutil::AnswerModal(dlg, [&] {
        // Both sizes are taken while the window is open, before and after the server page appears.
        // The click has to have resized and moved the window by the time it returns.
        shown = dlg.frameGeometry();
        dlg.rgTransfer->findChildren<QRadioButton *>().at(tmFtp)->click();
        grown = dlg.frameGeometry();
        dlg.reject();
    });
    // Leaves about 420 pixels below the window's top edge, so the window must move up if the added
    // page makes it taller than that.
    dlg.Execute(QPoint(area.left() + 5, area.bottom() - 420), QStringLiteral("t"), QString(), kLangs, true, p);
    EXPECT_GT(grown.height(), shown.height());
    if (grown.height() <= area.height()) {
        EXPECT_TRUE(area.contains(grown)) << grown.y() << "+" << grown.height() << " in " << area.height();
    }
}

TEST(ProjectDialogHistory, BoxesKeepTheirListsInTheirSections)
{
    QTemporaryDir tmp;
    const QString ini = tmp.filePath(QStringLiteral("markloom.ini"));
    const char *sections[] = {"FtpServer", "Usernames", "FtpDirs", "Shares"};
    // Each section gets one entry named after itself, so a box that reads the wrong section is
    // recognised by its text.
    for (const char *section : sections) {
        THistoryList list;
        list.AddString(QStringLiteral("old-") + QLatin1String(section));
        ASSERT_TRUE(list.SaveToIni(ini, QLatin1String(section), true));
    }
    {
        TProjectDialog dlg;
        dlg.LoadFromIni(ini);
        EXPECT_EQ(dlg.hcbServer->History()[0], QStringLiteral("old-FtpServer"));
        EXPECT_EQ(dlg.hcbUser->History()[0], QStringLiteral("old-Usernames"));
        EXPECT_EQ(dlg.hcbDir->History()[0], QStringLiteral("old-FtpDirs"));
        EXPECT_EQ(dlg.hcbShare->History()[0], QStringLiteral("old-Shares"));
        TProjectInfo p = ftpProject();
        // Answers OK without changing a field, so the values shown from the record are what goes
        // into the histories.
        TProjectDialog::SetHook([](TProjectDialog &) { return true; });
        dlg.Execute(QPoint(-1, -1), QStringLiteral("t"), QString(), kLangs, true, p);
        TProjectDialog::SetHook({});
    }
    // The block above ends the dialog's life before the file is read again. The new host comes
    // first and the old entry moves to second place.
    THistoryList servers;
    servers.LoadFromIni(ini, QStringLiteral("FtpServer"));
    EXPECT_EQ(servers.Items(), (QStringList{QStringLiteral("ftp.example.org"), QStringLiteral("old-FtpServer")}));
    THistoryList shares;
    shares.LoadFromIni(ini, QStringLiteral("Shares"));
    EXPECT_EQ(shares.Items(), QStringList{QStringLiteral("old-Shares")}) << "only the chosen page is remembered";
}

// ---- proxy dialog ----

class ProxyDialogTest : public ::testing::Test {
protected:
    // Same reason as in the other fixture: a hook left behind would answer the proxy dialog opened
    // by a later test.
    void TearDown() override { TFtpProxyDialog::SetHook({}); }
    TFtpProxyDialog dlg;
};

TEST_F(ProxyDialogTest, ModeMapsToTheRadioItems)
{
    struct Case {
        int mode;
        int shown;
    };
    // The buttons start at 0 while the methods start at 1, so item 2 is stored as 3. "No proxy"
    // has no button of its own: it shows the first item, and OK then turns it into method 1.
    for (const Case &c : {Case{fpcmNone, 0}, Case{fpcmUserSite, 0}, Case{fpcmOpen, 2}, Case{fpcmUserHostFireWallID, 5}}) {
        TFtpProxyParams par;
        par.Mode = c.mode;
        // Starts at -1, which no button has, so the check after Execute also fails if the hook was
        // not called.
        int shown = -1;
        TFtpProxyDialog::SetHook([&](TFtpProxyDialog &d) {
            shown = d.MethodIndex();
            EXPECT_TRUE(d.findChildren<QRadioButton *>().at(c.shown)->isChecked());
            return true;
        });
        ASSERT_TRUE(dlg.Execute(par, true));
        EXPECT_EQ(shown, c.shown) << c.mode;
        EXPECT_EQ(par.Mode, c.shown + 1) << "OK always sets a method";
    }
}

TEST_F(ProxyDialogTest, OkStoresAllValues)
{
    TFtpProxyParams par;
    TFtpProxyDialog::SetHook([](TFtpProxyDialog &d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("FTP proxy server options"));
        // The port is 2121 in a record that nobody has filled in, and it is shown as plain text,
        // not in a number box.
        EXPECT_EQ(d.edtPort->text(), QStringLiteral("2121"));
        EXPECT_EQ(d.edProxyPwd->echoMode(), QLineEdit::Password);
        // Ticking the box switches the field to readable text at once, without waiting for OK.
        d.cbShowPwd->setChecked(true);
        EXPECT_EQ(d.edProxyPwd->echoMode(), QLineEdit::Normal);
        d.edProxy->setText(QStringLiteral("proxy"));
        d.edtPort->setText(QStringLiteral("8021"));
        d.edUser->setText(QStringLiteral("fw"));
        d.edProxyPwd->setText(QStringLiteral("gé"));
        d.SetMethodIndex(3);
        return true;
    });
    ASSERT_TRUE(dlg.Execute(par, true));
    EXPECT_EQ(par.Server, QStringLiteral("proxy"));
    EXPECT_EQ(par.Port, 8021);
    EXPECT_EQ(par.Username, QStringLiteral("fw"));
    EXPECT_EQ(par.Password, QByteArray("g\xE9"));
    EXPECT_EQ(par.Mode, fpcmUserPass);
    // After closing, the password is gone from the widget and the display option is off again, so
    // the next opening starts hidden.
    EXPECT_TRUE(dlg.edProxyPwd->text().isEmpty());
    EXPECT_FALSE(dlg.cbShowPwd->isChecked());
}

TEST_F(ProxyDialogTest, InvalidPortIsRefused)
{
    testutil::MessageRecorder messages;
    TFtpProxyParams par;
    par.Server = QStringLiteral("before");
    TFtpProxyDialog::SetHook([](TFtpProxyDialog &d) {
        d.edProxy->setText(QStringLiteral("after"));
        d.edtPort->setText(QStringLiteral("99999"));
        // The refusal happens in TryAccept, so calling it directly shows that the dialog is not
        // marked as accepted.
        EXPECT_FALSE(d.TryAccept());
        EXPECT_NE(d.result(), QDialog::Accepted);
        d.edtPort->setText(QStringLiteral("abc"));
        return true; // OK once more: refused again, counts as Cancel
    });
    EXPECT_FALSE(dlg.Execute(par, false));
    EXPECT_EQ(messages.texts(),
              (QStringList{QStringLiteral("Invalid port number (99999)"), QStringLiteral("Invalid port number (abc)")}));
    // The server name was changed in the dialog before the refusal. The record must be left
    // untouched as a whole, not updated up to the bad field.
    EXPECT_EQ(par.Server, QStringLiteral("before"));
    EXPECT_EQ(par.Port, 2121);
}

TEST_F(ProxyDialogTest, ShowPasswordOnlyWhenOffered)
{
    TFtpProxyParams par;
    // The same dialog object is opened twice with different second arguments, so the box must be
    // hidden and shown again each time, not just set up once.
    TFtpProxyDialog::SetHook([](TFtpProxyDialog &d) {
        EXPECT_TRUE(d.cbShowPwd->isHidden());
        return false;
    });
    EXPECT_FALSE(dlg.Execute(par, false));
    TFtpProxyDialog::SetHook([](TFtpProxyDialog &d) {
        EXPECT_FALSE(d.cbShowPwd->isHidden());
        return false;
    });
    EXPECT_FALSE(dlg.Execute(par, true));
}

TEST_F(ProxyDialogTest, RealWindowRefusesThenAccepts)
{
    testutil::MessageRecorder messages;
    TFtpProxyParams par;
    testutil::AnswerModal(dlg, [this] {
        QPushButton *ok = dlg.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok);
        dlg.edtPort->setText(QStringLiteral("-5"));
        ok->click();
        // Checked between the two clicks: a refused port must leave the window open for a
        // correction, and the second click can then succeed.
        EXPECT_TRUE(dlg.isVisible()) << "the dialog stays open";
        dlg.edtPort->setText(QStringLiteral("21"));
        ok->click();
    });
    EXPECT_TRUE(dlg.Execute(par, true));
    EXPECT_EQ(par.Port, 21);
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("Invalid port number (-5)")});
}

} // namespace

TEST_F(ProjectDialogTest, SftpHidesTheFtpChoicesTakesTheSshPortAndAKeyFile)
{
    TProjectInfo p = ftpProject();
    // Uses the standard FTP port in place of 2100, because only a standard port is exchanged when
    // the protocol changes.
    p.Port = 21;
    const bool ok = run(p, [](TProjectDialog &d) {
        EXPECT_EQ(d.cbProtocol->currentText(), QStringLiteral("FTP"));
        // Asks isVisibleTo and not isVisible, since it tells whether the widget would show if the
        // dialog did, which works without an open window.
        EXPECT_FALSE(d.edKeyFile->isVisibleTo(&d));
        EXPECT_TRUE(d.cbSecure->isVisibleTo(&d));
        EXPECT_FALSE(d.cbUploadOnSave->isChecked()) << "off by default";
        EXPECT_TRUE(d.cbUploadOnSave->isVisibleTo(&d)) << "offered for FTP";
        d.cbProtocol->setCurrentIndex(tpSftp);
        EXPECT_TRUE(d.cbUploadOnSave->isVisibleTo(&d)) << "and for SFTP";
        EXPECT_EQ(d.cbProtocol->currentText(), QStringLiteral("SFTP (SSH)"));
        // Port 21 becomes 22 with the switch to SFTP. Further down, 2222 is typed for FTP and
        // survives the same switch, because it is not the standard port of the protocol being
        // left.
        EXPECT_EQ(d.edtPort->value(), 22);
        // The list names QWidget * as its type because the three widgets are of different classes
        // and the loop needs a common one.
        for (QWidget *w : std::initializer_list<QWidget *>{d.cbSecure, d.cbPassive, d.cbProxy})
            EXPECT_FALSE(w->isVisibleTo(&d));
        EXPECT_TRUE(d.edKeyFile->isVisibleTo(&d));
        EXPECT_TRUE(d.btnKeyFile->isVisibleTo(&d));
        // Back and forth: the other protocol's standard port follows, a port
        // of the user's own stays.
        d.cbProtocol->setCurrentIndex(tpFtp);
        EXPECT_EQ(d.edtPort->value(), 21);
        EXPECT_TRUE(d.cbSecure->isVisibleTo(&d));
        d.edtPort->setValue(2222);
        d.cbProtocol->setCurrentIndex(tpSftp);
        EXPECT_EQ(d.edtPort->value(), 2222);
        d.edKeyFile->setText(QStringLiteral("/home/anna/.ssh/id_site"));
        d.cbUploadOnSave->setChecked(true);
        return true;
    });
    ASSERT_TRUE(ok);
    EXPECT_EQ(p.Protocol, tpSftp);
    EXPECT_EQ(p.Port, 2222);
    EXPECT_EQ(p.KeyFile, QStringLiteral("/home/anna/.ssh/id_site"));
    EXPECT_TRUE(p.UploadOnSave);

    // Shown again: the SFTP page as stored.
    run(p, [](TProjectDialog &d) {
        EXPECT_EQ(d.cbProtocol->currentIndex(), int(tpSftp));
        EXPECT_EQ(d.edtPort->value(), 2222) << "showing a project must not change its port";
        EXPECT_FALSE(d.cbSecure->isVisibleTo(&d));
        EXPECT_EQ(d.edKeyFile->text(), QStringLiteral("/home/anna/.ssh/id_site"));
        EXPECT_TRUE(d.cbUploadOnSave->isChecked());
        return false;
    });
}

// A password is stored in code page 1252: OK with a character the code page
// lacks is refused with a message naming it, instead of storing "?".
TEST_F(ProjectDialogTest, PasswordOutsideTheCodePageIsRefused)
{
    TProjectInfo p = ftpProject();
    const QByteArray before = p.Password;
    // Must exist before the first refusal: it collects the messages of all three dialogs in this
    // test, and the checks count on their order.
    testutil::MessageRecorder rec;
    testutil::AnswerModal(dlg, [&] {
        dlg.edtFtpPwd->setText(QStringLiteral("pa\u0142ka"));
        dlg.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
        // The first click on OK was refused, so the window is still there and the text can be
        // replaced. The second text consists of characters that code page 1252 has.
        EXPECT_TRUE(dlg.isVisible());
        dlg.edtFtpPwd->setText(QStringLiteral("Gr\u00fc\u00dfe\u20ac"));
        dlg.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
    });
    EXPECT_TRUE(dlg.Execute(QPoint(10, 10), QStringLiteral("t"), QString(), kLangs, true, p));
    // Exactly one message shows that the second, valid password was accepted without a further
    // notice.
    ASSERT_EQ(rec.texts().size(), 1);
    EXPECT_TRUE(rec.texts()[0].contains(QStringLiteral("\"\u0142\" (U+0142)"))) << rec.texts()[0].toStdString();
    EXPECT_EQ(p.Password, QByteArray("Gr\xFC\xDF" "e\x80"));
    EXPECT_NE(p.Password, before);

    // The proxy dialog and the password prompt refuse it alike.
    TFtpProxyDialog proxy;
    TFtpProxyParams params;
    TFtpProxyDialog::SetHook([](TFtpProxyDialog &d) {
        d.edProxyPwd->setText(QStringLiteral("\u4e2d"));
        // TryAccept returns false for the Chinese character. Passed on as the hook's answer, this
        // counts as Cancel.
        return d.TryAccept();
    });
    EXPECT_FALSE(proxy.Execute(params, true));
    TPasswordDialog prompt;
    QByteArray pwd = "old";
    testutil::AnswerModal(prompt, [&] {
        // This character lies beyond U+FFFF, so a QString holds it as two units. The message has
        // to name the whole code point U+1F600 and not one of its halves.
        prompt.PasswordEdit()->setText(QStringLiteral("\U0001F600"));
        prompt.accept();
        EXPECT_TRUE(prompt.isVisible());
        // After the refused accept the prompt must be closed by hand, or Execute would not return.
        // That is why the result is Cancel and pwd keeps "old".
        prompt.reject();
    });
    EXPECT_EQ(prompt.Execute(QStringLiteral("FTP connection"), QStringLiteral("prompt"), pwd), TPasswordDialog::mrCancel);
    EXPECT_EQ(pwd, "old");
    // One message from each dialog: the project dialog at index 0, the proxy dialog at 1 and the
    // prompt at 2.
    ASSERT_EQ(rec.texts().size(), 3);
    EXPECT_TRUE(rec.texts()[2].contains(QStringLiteral("(U+1F600)"))) << rec.texts()[2].toStdString();
}
