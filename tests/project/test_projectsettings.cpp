// The rules of the project settings dialog, without its widgets: what the
// controls show of a record, what OK takes back, and the small checks.
#include "project/core/projectorder.h"
#include "project/core/projectsettings.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

namespace {

// A filled FTP record for the form tests, returned by value so that each test can alter its own
// copy. The password holds the single byte E9, which is not valid UTF-8 by itself, so a detour
// through a UTF-8 string on the way to the form and back would damage it.
TProjectInfo sample()
{
    TProjectInfo p(QStringLiteral("/tmp/p.prj"));
    p.ProjName = QStringLiteral("Site");
    p.ProjPath = QStringLiteral("/srv/site/");
    p.CaseMode = tcUpper;
    p.LangId = 1031;
    p.TransferMode = tmFtp;
    p.TextTypes = QStringLiteral("htm*,php");
    p.BinTypes = QStringLiteral("png,svg");
    p.RemotePath = QStringLiteral("/htdocs");
    p.Host = QStringLiteral("ftp.example.org");
    p.Username = QStringLiteral("anna");
    p.Password = "s\xE9same";
    p.Port = 2100;
    p.SecureMode = 2;
    p.Passive = true;
    p.Reload = false;
    p.ProxyPar = TFtpProxyParams{QStringLiteral("proxy"), QStringLiteral("pu"), "pp", 8021, fpcmOpen};
    p.ProjEncoding = seUTF8;
    p.UseBom = true;
    return p;
}

TEST(ProjectForm, RecordShownAndTakenBackUnchanged)
{
    const TProjectInfo p = sample();
    const TProjectFormValues v = ProjectFormValues(p, QStringLiteral("/home/u/Sites/"));
    EXPECT_EQ(v.Path, QStringLiteral("/srv/site/"));
    // The record has one RemotePath, and the form shows it on both pages, as FTP folder and as
    // share. Which of the two is taken back depends on the chosen transfer mode.
    EXPECT_EQ(v.FtpDir, QStringLiteral("/htdocs"));
    EXPECT_EQ(v.Share, QStringLiteral("/htdocs"));
    EXPECT_TRUE(v.Proxy);
    EXPECT_TRUE(v.UseBom) << "a UTF-8 project keeps its own mark choice when shown";

    TProjectInfo back(p.ProjFileName);
    // The form only says whether a proxy is used, not how. The target record must already hold the
    // proxy settings for the mode fpcmOpen to come out.
    back.ProxyPar = p.ProxyPar;
    ApplyProjectFormValues(v, back);
    EXPECT_EQ(back.ProjName, p.ProjName);
    EXPECT_EQ(back.ProjPath, p.ProjPath);
    EXPECT_EQ(back.CaseMode, p.CaseMode);
    EXPECT_EQ(back.LangId, p.LangId);
    EXPECT_EQ(back.Reload, p.Reload);
    EXPECT_EQ(back.TextTypes, p.TextTypes);
    EXPECT_EQ(back.BinTypes, p.BinTypes);
    EXPECT_EQ(back.TransferMode, p.TransferMode);
    EXPECT_EQ(back.Host, p.Host);
    EXPECT_EQ(back.Port, p.Port);
    EXPECT_EQ(back.Username, p.Username);
    EXPECT_EQ(back.Password, p.Password);
    EXPECT_EQ(back.RemotePath, p.RemotePath);
    EXPECT_EQ(back.SecureMode, p.SecureMode);
    EXPECT_EQ(back.Passive, p.Passive);
    EXPECT_EQ(back.ProxyPar.Mode, fpcmOpen);
    EXPECT_EQ(back.ProjEncoding, p.ProjEncoding);
    EXPECT_EQ(back.UseBom, p.UseBom);
    // Applying the form fills almost the whole record without raising Changed, so a caller that
    // wants it saved has to set the flag itself.
    EXPECT_FALSE(back.Changed);
}

// An empty project path is shown as the default folder passed in. A path typed without the closing
// slash gets one when it is taken back, as the relative file names need it.
TEST(ProjectForm, NewRecordShowsTheDefaultFolderAndGetsTheDelimiter)
{
    TProjectInfo p{QString()};
    TProjectFormValues v = ProjectFormValues(p, QStringLiteral("/home/u/Sites/"));
    EXPECT_EQ(v.Path, QStringLiteral("/home/u/Sites/"));
    EXPECT_EQ(v.Port, 21);
    v.Path = QStringLiteral("/home/u/Sites/new");
    ApplyProjectFormValues(v, p);
    EXPECT_EQ(p.ProjPath, QStringLiteral("/home/u/Sites/new/"));
}

TEST(ProjectForm, OnlyTheChosenTransferKindIsTaken)
{
    struct Case {
        int mode;
        QString remote;
        QString host;
        int proxyMode;
    };
    // The form has the share "/mnt/share", the server "other.host", proxy off.
    const Case cases[] = {
        {tmOff, QStringLiteral("/htdocs"), QStringLiteral("ftp.example.org"), fpcmOpen},
        {tmDirect, QStringLiteral("/mnt/share"), QStringLiteral("ftp.example.org"), fpcmOpen},
        {tmFtp, QStringLiteral("/www"), QStringLiteral("other.host"), fpcmNone},
    };
    for (const Case &c : cases) {
        TProjectInfo p = sample();
        TProjectFormValues v = ProjectFormValues(p, QString());
        v.TransferMode = c.mode;
        v.Share = QStringLiteral("/mnt/share");
        v.FtpDir = QStringLiteral("/www");
        v.Host = QStringLiteral("other.host");
        v.Proxy = false;
        ApplyProjectFormValues(v, p);
        EXPECT_EQ(p.TransferMode, c.mode);
        EXPECT_EQ(p.RemotePath, c.remote) << c.mode;
        EXPECT_EQ(p.Host, c.host) << c.mode;
        EXPECT_EQ(p.ProxyPar.Mode, c.proxyMode) << c.mode;
        EXPECT_EQ(p.ProxyPar.Server, QStringLiteral("proxy")) << "proxy settings themselves stay";
    }
}

TEST(ProjectForm, ReloadingAPageDropsWhatWasTypedThere)
{
    const TProjectInfo p = sample();
    TProjectFormValues v = ProjectFormValues(p, QString());
    v.Host = QStringLiteral("typed");
    v.Password = "typed";
    v.Share = QStringLiteral("/typed");
    // Each page is reloaded separately: the FTP page gets its host and password from the record
    // again, while the share typed on the other page waits for its own reload.
    ReloadTransferPage(tmFtp, p, v);
    EXPECT_EQ(v.Host, p.Host);
    EXPECT_EQ(v.Password, p.Password);
    EXPECT_EQ(v.Share, QStringLiteral("/typed"));
    ReloadTransferPage(tmDirect, p, v);
    EXPECT_EQ(v.Share, p.RemotePath);
}

// The form shows the nearest value its controls allow, so mode 7 becomes 3 and port 0 becomes
// kProjectPortMin. The record is const to the form and keeps its odd values until the form is
// applied.
TEST(ProjectForm, OutOfRangeRecordValuesAreShownInRange)
{
    TProjectInfo p = sample();
    p.SecureMode = 7; // anything from 3 up is implicit TLS
    p.Port = 0;
    const TProjectFormValues v = ProjectFormValues(p, QString());
    EXPECT_EQ(v.SecureMode, 3);
    EXPECT_EQ(v.Port, kProjectPortMin);
    p.Port = 40021;
    EXPECT_EQ(ProjectFormValues(p, QString()).Port, 40021) << "high FTP ports are kept";
}

TEST(ProjectForm, ByteOrderMarkPerEncoding)
{
    struct Case {
        int encoding;
        bool enabled, checked;
    };
    // Only UTF-8 leaves the choice to the user, starting without a mark. Both UTF-16 kinds have it
    // fixed on and ANSI has it fixed off.
    for (const Case &c : {Case{seUTF8, true, false}, Case{seUTF16LE, false, true}, Case{seUTF16BE, false, true},
                          Case{seAnsi, false, false}}) {
        const TBomChoice picked = BomChoiceForEncoding(c.encoding);
        EXPECT_EQ(picked.Enabled, c.enabled) << c.encoding;
        EXPECT_EQ(picked.Checked, c.checked) << c.encoding;
    }
    // When a record is shown, its own UseBom counts for UTF-8 alone; for the other encodings the
    // fixed choice wins over the stored value.
    EXPECT_TRUE(BomChoiceForRecord(seUTF8, true).Checked);
    EXPECT_FALSE(BomChoiceForRecord(seUTF8, false).Checked);
    EXPECT_TRUE(BomChoiceForRecord(seUTF16LE, false).Checked);
    EXPECT_FALSE(BomChoiceForRecord(seAnsi, true).Checked);
}

TEST(ProjectForm, DictionaryItem)
{
    const QList<QPair<QString, int>> langs{{QStringLiteral("Deutsch"), 1031}, {QStringLiteral("English"), 1033}};
    // Item 0 means no dictionary, so a language sits one place after its list index: 1031 has
    // index 0 and becomes item 1. A language that is not installed, like 1036, falls back to item
    // 0.
    EXPECT_EQ(DictLangItem(langs, 0), 0);
    EXPECT_EQ(DictLangItem(langs, 1031), 1);
    EXPECT_EQ(DictLangItem(langs, 1033), 2);
    EXPECT_EQ(DictLangItem(langs, 1036), 0);
}

TEST(ProjectForm, FolderPickerStartsAtTheNearestExistingFolder)
{
    QTemporaryDir tmp;
    const QString root = QDir(tmp.path()).filePath(QStringLiteral("a"));
    QDir().mkpath(root);
    const QString fallback = QStringLiteral("/fallback/");
    EXPECT_EQ(FolderPickerStart(root, fallback), root + QLatin1Char('/'));
    // Neither b nor c exists, so the search climbs from a/b/c to a and returns it with a closing
    // slash. An empty or relative path offers nothing to climb from and gives the fallback.
    EXPECT_EQ(FolderPickerStart(root + QStringLiteral("/b/c/"), fallback), root + QLatin1Char('/'));
    EXPECT_EQ(FolderPickerStart(QString(), fallback), fallback);
    EXPECT_EQ(FolderPickerStart(QStringLiteral("relative/dir"), fallback), fallback);
}

TEST(ProxyForm, MethodItems)
{
    // No proxy, fpcmUserSite and the unknown value 42 all show as item 0. Going back, item 0 gives
    // mode 1 and item 5 gives mode 6, so the list alone cannot say that no proxy is wanted.
    EXPECT_EQ(ProxyMethodItem(fpcmNone), 0);
    EXPECT_EQ(ProxyMethodItem(fpcmUserSite), 0);
    EXPECT_EQ(ProxyMethodItem(fpcmTransparent), 4);
    EXPECT_EQ(ProxyMethodItem(fpcmUserHostFireWallID), 5);
    EXPECT_EQ(ProxyMethodItem(42), 0);
    for (int item = 0; item < 6; ++item)
        EXPECT_EQ(ProxyModeOfItem(item), item + 1);
}

TEST(ProxyForm, PortText)
{
    struct Case {
        const char *text;
        bool ok;
        int port;
    };
    const Case cases[] = {{"2121", true, 2121}, {"0", true, 0},    {"65535", true, 65535}, {" 8021 ", true, 8021},
                          {"65536", false, 0},  {"-1", false, 0},  {"", false, 0},         {"80a", false, 0},
                          {"0x50", false, 0},   {"1.5", false, 0}};
    for (const Case &c : cases) {
        // -7 can never be a parsed port, so finding it afterwards proves that a refused text
        // leaves the caller's value alone. Blanks around the number are accepted and 0 and 65535
        // are the limits, but hex and fractions are refused.
        int port = -7;
        EXPECT_EQ(ParseProxyPort(QString::fromLatin1(c.text), port), c.ok) << c.text;
        EXPECT_EQ(port, c.ok ? c.port : -7) << c.text;
    }
    EXPECT_EQ(InvalidPortMessage(QStringLiteral("99999")), QStringLiteral("Invalid port number (99999)"));
}

TEST(ProjectOrder, ByNameIgnoringCaseOrInListOrder)
{
    const QStringList names{QStringLiteral("beta"), QStringLiteral("Alpha"), QStringLiteral("gamma"),
                            QStringLiteral("alpha")};
    // The result holds positions in the given list, not names. Alpha (1) and alpha (3) are equal
    // without case and keep their list order, then come beta (0) and gamma (2).
    EXPECT_EQ(ProjectDisplayOrder(names, true), (QList<int>{1, 3, 0, 2}));
    EXPECT_EQ(ProjectDisplayOrder(names, false), (QList<int>{0, 1, 2, 3}));
    EXPECT_TRUE(ProjectDisplayOrder({}, true).isEmpty());
}

} // namespace
