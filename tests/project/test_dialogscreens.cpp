// Pictures of the project dialogs for a look by eye. Runs only when
// MARKLOOM_SCREENS_DIR names a folder (e.g. under Xvfb with the xcb
// platform); ordinary test runs skip it.
#include "app/ui/edithistlistdialog.h"
#include "app/ui/historycombo.h"
#include "project/ui/ftpproxydialog.h"
#include "project/ui/projectdialog.h"
#include "project/ui/projectorder.h"
#include "project/ui/selectprojectdialog.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QTest>

namespace {

// Opens the project dialogs with made-up data and writes a picture of each window as a PNG into
// the folder the environment variable names. A hook installed with SetHook stands in for the user
// while Execute runs: it receives the dialog, passes it to save() and answers with a cancel value.
// Hooks belong to the dialog class and not to one object, so each is replaced or cleared once its
// dialog is done. With the variable unset or empty, the test skips before it builds a dialog.
QString screensDir() { return qEnvironmentVariable("MARKLOOM_SCREENS_DIR"); }

bool save(QWidget &w, const QString &name)
{
    // The widget must be shown and the event loop run for a while before the grab, or layout and
    // painting may not be finished. qWait keeps handling events, which a plain sleep would not.
    w.show();
    QTest::qWait(200);
    // QPixmap::save takes the image format from the file suffix and returns false when the file
    // cannot be written, for example because the folder does not exist.
    const bool ok = w.grab().save(QDir(screensDir()).filePath(name));
    w.hide();
    return ok;
}

TProjectInfo sample()
{
    TProjectInfo p(QStringLiteral("/home/anna/Tessel-Projects/Site.prj"));
    p.ProjName = QStringLiteral("Bakery site");
    p.ProjPath = QStringLiteral("/home/anna/Sites/bakery/");
    p.TransferMode = tmFtp;
    p.Host = QStringLiteral("ftp.bakery.example");
    p.Username = QStringLiteral("anna");
    p.Password = "secret";
    p.RemotePath = QStringLiteral("/htdocs");
    p.Passive = true;
    p.SecureMode = 1;
    p.LangId = 1031;
    p.ProjEncoding = seUTF8;
    p.ProxyPar = TFtpProxyParams{QStringLiteral("proxy.lan"), QStringLiteral("fw"), "pw", 8021, fpcmOpen};
    return p;
}

TEST(DialogScreens, Take)
{
    if (screensDir().isEmpty())
        GTEST_SKIP() << "MARKLOOM_SCREENS_DIR not set";
    const TDictLangList langs{{QStringLiteral("Deutsch (Deutschland)"), 1031}, {QStringLiteral("English (US)"), 1033}};

    for (const int mode : {int(tmFtp), int(tmDirect), int(tmOff)}) {
        TProjectDialog dlg;
        TProjectInfo p = sample();
        p.TransferMode = TTransferMode(mode);
        if (mode == tmDirect)
            p.RemotePath = QStringLiteral("/mnt/webserver/bakery");
        // The numeric value of the transfer mode picks the file name, so this array has to stay in
        // the order of the enum: off, direct, FTP.
        const char *names[] = {"project-settings-none.png", "project-settings-direct.png", "project-settings-ftp.png"};
        TProjectDialog::SetHook([&](TProjectDialog &d) {
            EXPECT_TRUE(save(d, QString::fromLatin1(names[mode])));
            return false;
        });
        dlg.Execute(QPoint(-1, -1), QStringLiteral("Edit project settings"), QStringLiteral("/home/anna/Sites/"),
                    langs, true, p);
    }
    // The last hook holds references to the loop's mode and names, which are gone by now. It must
    // be cleared before another Execute could call it.
    TProjectDialog::SetHook({});

    {
        TFtpProxyDialog dlg;
        TFtpProxyParams par = sample().ProxyPar;
        TFtpProxyDialog::SetHook([](TFtpProxyDialog &d) {
            EXPECT_TRUE(save(d, QStringLiteral("project-proxy.png")));
            return false;
        });
        dlg.Execute(par, true);
        TFtpProxyDialog::SetHook({});
    }
    {
        TSelectProjectDialog dlg;
        int index = 1;
        // This hook returns a result code as an int, where the hooks of the other dialogs return a
        // bool.
        TSelectProjectDialog::SetHook([](TSelectProjectDialog &d) {
            EXPECT_TRUE(save(d, QStringLiteral("project-select.png")));
            return int(TSelectProjectDialog::mrCancel);
        });
        dlg.Execute(QStringLiteral("Markloom"),
                    {QStringLiteral("default"), QStringLiteral("Bakery site"), QStringLiteral("Club pages"),
                     QStringLiteral("archive 2019")},
                    index);
        TSelectProjectDialog::SetHook({});
    }
    {
        TEditHistListDialog dlg;
        QStringList items{QStringLiteral("default"), QStringLiteral("Bakery site"), QStringLiteral("Club pages")};
        QList<int> order;
        int index = 1;
        TEditHistListDialog::SetHook([](TEditHistListDialog &d) {
            EXPECT_TRUE(save(d, QStringLiteral("project-order.png")));
            return false;
        });
        dlg.Execute(QStringLiteral("Order of Projects"), QStringLiteral("Projects"), items, order, index,
                    ProjectOrderOptions(1));
        TEditHistListDialog::SetHook({});
    }
}

} // namespace
