// The project record and its file: what is written, what is read back, and
// what a damaged file turns into.
#include "app/core/unicodeinifile.h"
#include "common/testutil.h"
#include "project/core/passwordcrypt.h"
#include "project/core/projectinfo.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>

namespace {

const QString kSection = QStringLiteral("Project");

// The encoder is made without a flag, so Qt writes no byte order mark here. Callers that need the
// mark put FF FE in front themselves, and a search for such bytes inside a file is not thrown off
// by a stray mark.
QByteArray utf16(const QString &s)
{
    QStringEncoder enc(QStringEncoder::Utf16LE);
    return enc(s);
}

// A project file written by the test itself, for the reading rules.
QString writePrj(const QTemporaryDir &dir, const QString &body)
{
    // The name is fixed, so a second call with the same folder overwrites the first file. The body
    // must not bring its own [Project] line, but it may open further sections after its keys.
    const QString name = dir.filePath(QStringLiteral("t.prj"));
    testutil::writeFile(name, "\xFF\xFE" + utf16(QStringLiteral("[Project]\r\n") + body));
    return name;
}

// Nearly every field gets a value that differs from what a missing key would give, so a key lost
// on the way to the file or back shows up as a wrong value. Nothing is written here; the caller
// passes the record to WriteProjectFile.
TProjectInfo ftpProject(const QString &file)
{
    TProjectInfo p(file);
    p.ProjName = QStringLiteral("My site");
    p.ProjPath = QStringLiteral("/srv/www/site/");
    p.SubDirs = QStringLiteral("img,css");
    p.CaseMode = tcLower;
    p.LangId = 1031;
    p.TransferMode = tmFtp;
    p.Host = QStringLiteral("ftp.example.org");
    p.Port = 2100;
    p.Username = QStringLiteral("anna");
    p.Password = "Sesam öffne dich";
    p.RemotePath = QStringLiteral("/htdocs");
    p.SecureMode = 2;
    p.Passive = true;
    p.ProxyPar = TFtpProxyParams{QStringLiteral("proxy.lan"), QStringLiteral("pu"), "proxy-secret", 8021, fpcmSite};
    p.ProjEncoding = seUTF8;
    p.UseBom = false;
    // The first two files lie below ProjPath and come back with relative names, while /etc/hosts
    // lies outside and keeps its full path. TTextProps takes the cursor as column and line, then
    // the language, then the date format.
    p.Add(QStringLiteral("/srv/www/site/index.html"), TTextProps{{5, 12}, 1031, 0});
    p.Add(QStringLiteral("/srv/www/site/sub/page.htt"), TTextProps{{1, 300}, 0, 2});
    p.Add(QStringLiteral("/etc/hosts"), TTextProps{{3, 4}, 1033, 1});
    p.SetActiveFile(QStringLiteral("/srv/www/site/sub/page.htt"));
    return p;
}

TEST(ProjectFile, WrittenAndReadBack)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("site.prj"));
    TProjectInfo written = ftpProject(file);
    // The flag must be up before writing, because WriteProjectFile leaves the file alone when
    // Changed is false. A successful write lowers it again.
    ASSERT_TRUE(written.Changed);
    QString error;
    ASSERT_TRUE(WriteProjectFile(written, &error)) << error.toStdString();
    EXPECT_FALSE(written.Changed);

    TProjectInfo read(file);
    // The first argument only numbers a project without a name, and the last is the language used
    // when the file has none. This file has both keys, so neither 4 nor 0 may show in the result.
    ReadProjectFile(4, read, 0);
    EXPECT_EQ(read.ProjName, written.ProjName);
    EXPECT_EQ(read.ProjPath, written.ProjPath);
    EXPECT_EQ(read.ActiveFile, QStringLiteral("sub/page.htt"));
    EXPECT_EQ(read.SubDirs, written.SubDirs);
    EXPECT_EQ(read.CaseMode, tcLower);
    EXPECT_EQ(read.LangId, 1031);
    EXPECT_EQ(read.TransferMode, tmFtp);
    EXPECT_EQ(read.Host, written.Host);
    EXPECT_EQ(read.Port, 2100);
    EXPECT_EQ(read.Username, written.Username);
    EXPECT_EQ(read.Password, written.Password);
    EXPECT_EQ(read.RemotePath, written.RemotePath);
    EXPECT_EQ(read.SecureMode, 2);
    EXPECT_TRUE(read.Passive);
    EXPECT_EQ(read.ProxyPar.Server, written.ProxyPar.Server);
    EXPECT_EQ(read.ProxyPar.Port, 8021);
    EXPECT_EQ(read.ProxyPar.Username, written.ProxyPar.Username);
    EXPECT_EQ(read.ProxyPar.Password, written.ProxyPar.Password);
    EXPECT_EQ(read.ProxyPar.Mode, fpcmSite);
    EXPECT_EQ(read.ProjEncoding, seUTF8);
    EXPECT_FALSE(read.UseBom);
    // ftpProject never sets Reload, and the key list in KeysInTheirOrder has no entry for it, so a
    // record that was just read is expected to have it on.
    EXPECT_TRUE(read.Reload);
    EXPECT_FALSE(read.Changed);
    ASSERT_EQ(read.FileList.size(), 3u);
    EXPECT_EQ(read.FileList[0].Name, QStringLiteral("index.html"));
    EXPECT_EQ(read.FileList[1].Name, QStringLiteral("sub/page.htt"));
    EXPECT_EQ(read.FileList[2].Name, QStringLiteral("/etc/hosts"));
    EXPECT_EQ(read.FileList[1].Info.Props.CursorPos, (TBufferCoord{1, 300}));
    EXPECT_EQ(read.FileList[1].Info.Props.DateFormat, 2);
    EXPECT_EQ(read.FileList[2].Info.Props.TxtLangId, 1033);
    // FullName undoes the shortening: ProjPath /srv/www/site/ plus index.html gives the path that
    // was added.
    EXPECT_EQ(read.FullName(read.FileList[0].Name), QStringLiteral("/srv/www/site/index.html"));

    const QByteArray bytes = testutil::readFile(file);
    EXPECT_TRUE(bytes.startsWith("\xFF\xFE")) << "UTF-16 LE with mark";
    // An entry is the relative name, a bar, then column, line, language and date format. The
    // cursor {5, 12} with language 1031 and date format 0 becomes 5,12,1031,0.
    EXPECT_TRUE(bytes.contains(utf16(QStringLiteral("Name00=index.html|5,12,1031,0"))));
    // Both forms have to be searched. The file is UTF-16, where every Latin letter is followed by
    // a zero byte, so a search for the plain bytes alone would pass even if the password stood
    // there readable.
    for (const char *secret : {"Sesam", "proxy-secret"}) {
        EXPECT_FALSE(bytes.contains(secret));
        EXPECT_FALSE(bytes.contains(utf16(QString::fromLatin1(secret)))) << secret;
    }
}

// Pins the exact key sequence of an FTP project, so adding, renaming or moving a key in the writer
// fails here. Switches that are off, such as UploadOnSave or CheckLinks, must add no key, and
// neither must the FTP protocol itself.
TEST(ProjectFile, KeysInTheirOrder)
{
    QTemporaryDir dir;
    TProjectInfo p = ftpProject(dir.filePath(QStringLiteral("o.prj")));
    ASSERT_TRUE(WriteProjectFile(p));
    TMemIniFile ini(p.ProjFileName);
    QStringList keys;
    for (const QString &line : ini.ReadSection(kSection))
        keys << line;
    EXPECT_EQ(keys.join(QLatin1Char(',')).toStdString(),
              "Name,Path,Active,SubDirs,TextTypes,BinTypes,ChangeNames,DictionaryLanguage,Count,Name00,Name01,"
              "Name02,TransferMode,Host,Port,Username,Password,RemotePath,UseTLS,Passive,ProxyServer,ProxyPort,"
              "ProxyUsername,ProxyPassword,ProxyType,Encoding,UseBom");
}

// The record still holds a host, a port and passwords when its mode is switched, so the writer has
// to decide by TransferMode and not by whether a field is filled.
TEST(ProjectFile, NoServerKeysWithoutFtp)
{
    QTemporaryDir dir;
    for (TTransferMode mode : {tmOff, tmDirect}) {
        TProjectInfo p = ftpProject(dir.filePath(QStringLiteral("n.prj")));
        p.TransferMode = mode;
        ASSERT_TRUE(WriteProjectFile(p));
        TMemIniFile ini(p.ProjFileName);
        for (const char *key : {"Host", "Port", "Username", "Password", "UseTLS", "Passive", "ProxyServer",
                                "ProxyPort", "ProxyUsername", "ProxyPassword", "ProxyType"})
            EXPECT_FALSE(ini.ValueExists(kSection, QString::fromLatin1(key))) << key;
        // RemotePath is shared between the transfer kinds: direct copying needs it as its target
        // folder, so only tmOff drops it.
        EXPECT_EQ(ini.ValueExists(kSection, QStringLiteral("RemotePath")), mode == tmDirect);

        TProjectInfo read(p.ProjFileName);
        ReadProjectFile(0, read, 0);
        // With the server keys gone, the fields keep the values of an empty record. Port is 21
        // here, not the 2121 that an FTP project without a Port key gets in DefaultsOfMissingKeys.
        EXPECT_EQ(read.Host, QString());
        EXPECT_EQ(read.Port, 21);
        EXPECT_EQ(read.Password, QByteArray());
        EXPECT_EQ(read.ProxyPar.Port, 2121);
        EXPECT_EQ(read.RemotePath, mode == tmDirect ? QStringLiteral("/htdocs") : QString());
    }
}

TEST(ProjectFile, UnchangedProjectIsNotRewrittenAndOtherSectionsSurvive)
{
    QTemporaryDir dir;
    const QString file = writePrj(dir, QStringLiteral("Name=Kept\r\n[Mine]\r\nX=1\r\n"));
    TProjectInfo p(file);
    ReadProjectFile(0, p, 0);
    // Reading leaves Changed down, so the write that follows reports success without touching the
    // file. Comparing the bytes also proves that the defaults filled in while reading are not
    // written back.
    const QByteArray before = testutil::readFile(file);
    ASSERT_TRUE(WriteProjectFile(p));
    EXPECT_EQ(testutil::readFile(file), before);

    p.ProjName = QStringLiteral("Renamed");
    // The write would be skipped without this flag. With it the Project section is renewed, and
    // the section [Mine], which the record knows nothing about, must still hold X=1.
    p.Changed = true;
    ASSERT_TRUE(WriteProjectFile(p));
    TMemIniFile ini(file);
    EXPECT_EQ(ini.ReadString(kSection, QStringLiteral("Name"), QString()), QStringLiteral("Renamed"));
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("Mine"), QStringLiteral("X"), 0), 1);
}

TEST(ProjectFile, FailedWriteKeepsChangedAndReportsTheFile)
{
    QTemporaryDir dir;
    // A plain file takes the place of the folder, so p.prj cannot be created below it. This fails
    // whatever rights the user running the tests has, which a write-protected folder would not
    // guarantee.
    ASSERT_TRUE(testutil::writeFile(dir.filePath(QStringLiteral("notafolder")), "x"));
    TProjectInfo p(dir.filePath(QStringLiteral("notafolder/p.prj")));
    p.Changed = true;
    QString error;
    EXPECT_FALSE(WriteProjectFile(p, &error));
    // Changed stays up after a failure, so the next attempt to save is not skipped as unneeded.
    EXPECT_TRUE(p.Changed);
    EXPECT_TRUE(error.contains(QStringLiteral("p.prj"))) << error.toStdString();
}

TEST(ProjectFile, FileEntries)
{
    QTemporaryDir dir;
    // Count says 8, but Name07 is missing, Name03 has no name and Name04 is the project folder
    // itself, whose relative name is empty. These three are dropped without an error, and the
    // other five keep their order.
    QString body = QStringLiteral("Path=/srv/site\r\nDictionaryLanguage=1031\r\nCount=8\r\n"
                                  "Name00=a.html|\r\n"
                                  "Name01=b.html|x,7\r\n"
                                  "Name02=c.html\r\n"
                                  "Name03=|1,2,3,4\r\n"
                                  "Name04=/srv/site|1,1,0,0\r\n"
                                  "Name05=sub\\page.html| 3, 4 ,0,1\r\n"
                                  "Name06=/srv/site/deep/x.css|0,-2,70000,2\r\n");
    TProjectInfo p(writePrj(dir, body));
    ReadProjectFile(0, p, 0);
    // Path stands in the file without its closing slash, and reading adds it. The relative names
    // below depend on that folder prefix.
    EXPECT_EQ(p.ProjPath, QStringLiteral("/srv/site/"));
    struct Expect {
        const char *name;
        int ch, line, lang, df;
    } expect[] = {
        {"a.html", 1, 1, 1031, 0},
        {"b.html", 1, 7, 1031, 0},
        {"c.html", 1, 1, 1031, 0},
        {"sub/page.html", 3, 4, 0, 1},
        {"deep/x.css", 1, 1, 1031, 2},
    };
    // A wrong count must end the test here, since the loop below indexes FileList by the size of
    // the table.
    ASSERT_EQ(p.FileList.size(), std::size(expect));
    for (size_t i = 0; i < std::size(expect); ++i) {
        const auto &e = p.FileList[i];
        EXPECT_EQ(e.Name.toStdString(), expect[i].name);
        EXPECT_EQ(e.Info.Props.CursorPos, (TBufferCoord{expect[i].ch, expect[i].line})) << expect[i].name;
        EXPECT_EQ(e.Info.Props.TxtLangId, expect[i].lang) << expect[i].name;
        EXPECT_EQ(e.Info.Props.DateFormat, expect[i].df) << expect[i].name;
    }
}

TEST(ProjectFile, CountIsCappedAt100)
{
    QTemporaryDir dir;
    QString body = QStringLiteral("Count=150\r\n");
    // The number is padded to at least two digits: 7 gives Name07=f7.html, and 100 gives
    // Name100=f100.html. All 150 entries are therefore present, and only the cap can stop the
    // reading.
    for (int i = 0; i < 150; ++i)
        body += QStringLiteral("Name%1=f%2.html|1,1,0,0\r\n").arg(i, 2, 10, QLatin1Char('0')).arg(i);
    TProjectInfo p(writePrj(dir, body));
    ReadProjectFile(0, p, 0);
    ASSERT_EQ(p.FileList.size(), 100u);
    // Entries count from 00, so the hundredth and last one read is f99.html.
    EXPECT_EQ(p.FileList.back().Name, QStringLiteral("f99.html"));
}

TEST(ProjectFile, DefaultsOfMissingKeys)
{
    QTemporaryDir dir;
    TProjectInfo fresh(QStringLiteral("x.prj"));
    EXPECT_EQ(fresh.Port, 21);
    EXPECT_EQ(fresh.ProjName, QStringLiteral("<new>"));

    // The file exists but holds only the transfer mode. The name is then built from the first
    // argument, 3 giving Project03, and the language comes from the last one, 1036. An absent path
    // stays empty and gets no slash, which would turn it into the root folder.
    TProjectInfo p(writePrj(dir, QStringLiteral("TransferMode=2\r\n")));
    ReadProjectFile(3, p, 1036);
    EXPECT_EQ(p.ProjName, QStringLiteral("Project03"));
    EXPECT_EQ(p.ProjPath, QString());
    // The port of a fresh record is 21, but reading an FTP project without a Port key gives 2121.
    // The two defaults differ and must not be merged.
    EXPECT_EQ(p.Port, 2121);
    EXPECT_EQ(p.LangId, 1036);
    EXPECT_EQ(p.TextTypes, QStringLiteral("htm*,htt,css,js"));
    EXPECT_EQ(p.BinTypes, QStringLiteral("gif,jpg,png"));
    EXPECT_EQ(p.ProjEncoding, seAnsi);
    EXPECT_TRUE(p.UseBom);

    // A file that does not exist leaves the record as it was made, so the name stays <new> and is
    // not numbered as it would be for a file without a Name key.
    TProjectInfo missing(dir.filePath(QStringLiteral("none.prj")));
    ReadProjectFile(0, missing, 0);
    EXPECT_EQ(missing.ProjName, QStringLiteral("<new>"));
}

// Name, path and host are still readable in the fixture, and the remaining values have to fall
// back one by one instead of the whole load failing. A password that cannot be recovered ends up
// empty, not as garbage that might be sent to a server.
TEST(ProjectFile, DamagedFileLoadsWithDefaultsAndEmptyPasswords)
{
    TProjectInfo p(testutil::fixturePath(QStringLiteral("project/damaged.prj")));
    ReadProjectFile(7, p, 1033);
    EXPECT_EQ(p.ProjName, QStringLiteral("Damaged site"));
    EXPECT_EQ(p.ProjPath, QStringLiteral("/srv/www/damaged/"));
    EXPECT_EQ(p.CaseMode, tcNone);
    EXPECT_EQ(p.LangId, 1033);
    EXPECT_TRUE(p.FileList.empty());
    EXPECT_EQ(p.TransferMode, tmFtp);
    EXPECT_EQ(p.Host, QStringLiteral("ftp.example.org"));
    EXPECT_EQ(p.Port, 2121);
    EXPECT_EQ(p.Password, QByteArray());
    EXPECT_EQ(p.SecureMode, 0);
    EXPECT_FALSE(p.Passive);
    EXPECT_EQ(p.ProxyPar.Port, 2121);
    EXPECT_EQ(p.ProxyPar.Password, QByteArray());
    EXPECT_EQ(p.ProxyPar.Mode, fpcmNone);
    EXPECT_EQ(p.ProjEncoding, seAnsi);
    EXPECT_TRUE(p.UseBom);
}

TEST(ProjectFile, GarbageBytesLoadWithDefaults)
{
    QTemporaryDir dir;
    QByteArray junk;
    // The bytes come from a formula, so a failure can be repeated. It starts with 0 and EF (7919
    // is 1EEF in hex, of which the low byte is kept), so this junk has no UTF-16 mark in front.
    for (int i = 0; i < 4096; ++i)
        junk += char((i * 7919) ^ (i >> 3));
    // After the junk come a section header that breaks off, a mark with nothing behind it, and an
    // empty file. All of these exist on disk, so the name becomes Project01 and not <new>.
    for (const QByteArray &bytes : {junk, QByteArray("\xFF\xFE[Pro"), QByteArray("\xFF\xFE"), QByteArray()}) {
        const QString name = dir.filePath(QStringLiteral("junk.prj"));
        ASSERT_TRUE(testutil::writeFile(name, bytes));
        TProjectInfo p(name);
        ReadProjectFile(1, p, 0);
        EXPECT_EQ(p.ProjName, QStringLiteral("Project01"));
        EXPECT_EQ(p.Password, QByteArray());
        EXPECT_TRUE(p.FileList.empty());
    }
}

TEST(ProjectRecord, AddRemoveAndRelativeNames)
{
    TProjectInfo p(QStringLiteral("p.prj"));
    p.ProjPath = QStringLiteral("/home/u/site/");
    // The folder itself gives an empty name with or without the slash. The comparison includes the
    // slash, so sitemap.html, which merely begins with the same letters as site, keeps its full
    // path.
    EXPECT_EQ(p.MakeRelative(QStringLiteral("/home/u/site")), QString());
    EXPECT_EQ(p.MakeRelative(QStringLiteral("/home/u/site/")), QString());
    EXPECT_EQ(p.MakeRelative(QStringLiteral("/home/u/site/a/b.html")), QStringLiteral("a/b.html"));
    EXPECT_EQ(p.MakeRelative(QStringLiteral("/home/u/sitemap.html")), QStringLiteral("/home/u/sitemap.html"));
    // File names are case-sensitive here.
    EXPECT_EQ(p.MakeRelative(QStringLiteral("/home/u/Site/x.html")), QStringLiteral("/home/u/Site/x.html"));

    // An empty name is refused with -1 instead of a list index. Changed is lowered after this step
    // so that each later call has to raise it by itself.
    EXPECT_EQ(p.Add(QString(), TTextProps{}), -1);
    EXPECT_TRUE(p.Changed);
    p.Changed = false;
    EXPECT_EQ(p.Add(QStringLiteral("/home/u/site/x.html"), TTextProps{{4, 9}, 7, 1}), 0);
    EXPECT_TRUE(p.Changed);
    p.Changed = false;
    // Remove hands back the cursor, language and date format of the entry it takes out, so a
    // caller can go on using them. For a name not in the list it returns the defaults, with the
    // cursor at 1,1.
    const TTextProps gone = p.Remove(QStringLiteral("/home/u/site/x.html"));
    EXPECT_EQ(gone.CursorPos, (TBufferCoord{4, 9}));
    EXPECT_EQ(gone.TxtLangId, 7);
    EXPECT_TRUE(p.FileList.empty());
    EXPECT_TRUE(p.Changed);
    const TTextProps unknown = p.Remove(QStringLiteral("nothing.html"));
    EXPECT_EQ(unknown.CursorPos, (TBufferCoord{1, 1}));
    EXPECT_EQ(unknown.DateFormat, 0);
}

} // namespace

TEST(ProjectFile, OptionalSwitchesKeptOnlyWhenOn)
{
    const struct {
        const char *Key;
        // A pointer to member lets one loop set and check either switch; p.*c.Field reads the
        // field that the current row names.
        bool TProjectInfo::*Field;
    } cases[] = {{"AtomicUpload", &TProjectInfo::AtomicUpload}, {"CheckLinks", &TProjectInfo::CheckLinks}};
    QTemporaryDir dir;
    for (const auto &c : cases)
        for (const bool on : {false, true}) {
            TProjectInfo p = ftpProject(dir.filePath(QStringLiteral("a.prj")));
            p.*c.Field = on;
            ASSERT_TRUE(WriteProjectFile(p));
            TMemIniFile ini(p.ProjFileName);
            EXPECT_EQ(ini.ValueExists(kSection, QString::fromLatin1(c.Key)), on)
                << c.Key << ": a project without the option keeps its file as before";
            TProjectInfo read(p.ProjFileName);
            ReadProjectFile(0, read, 0);
            EXPECT_EQ(read.*c.Field, on) << c.Key;
        }
}

TEST(ProjectFile, SftpKeysOnlyForSftpAndUploadOnSaveOnlyWhenOn)
{
    QTemporaryDir dir;
    struct Case {
        TTransferProtocol protocol;
        bool uploadOnSave;
    };
    // All four rounds write the same s.prj. The third has UploadOnSave off but finds the key left
    // by the second, so the writer must remove keys that no longer apply, not just leave them out.
    for (const Case c : {Case{tpFtp, false}, Case{tpFtp, true}, Case{tpSftp, false}, Case{tpSftp, true}}) {
        TProjectInfo p = ftpProject(dir.filePath(QStringLiteral("s.prj")));
        p.Protocol = c.protocol;
        p.KeyFile = c.protocol == tpSftp ? QStringLiteral("/home/anna/.ssh/id_site") : QString();
        p.UploadOnSave = c.uploadOnSave;
        p.Port = c.protocol == tpSftp ? 2222 : 21;
        ASSERT_TRUE(WriteProjectFile(p));
        TMemIniFile ini(p.ProjFileName);
        // An FTP project's file stays as older versions wrote it.
        EXPECT_EQ(ini.ValueExists(kSection, QStringLiteral("Protocol")), c.protocol == tpSftp);
        EXPECT_EQ(ini.ValueExists(kSection, QStringLiteral("KeyFile")), c.protocol == tpSftp);
        EXPECT_EQ(ini.ValueExists(kSection, QStringLiteral("UploadOnSave")), c.uploadOnSave);
        // SFTP is no transfer mode of its own. The file keeps the FTP mode, and the Protocol key
        // alone tells the two apart.
        EXPECT_EQ(ini.ReadInteger(kSection, QStringLiteral("TransferMode"), 0), int(tmFtp));
        EXPECT_FALSE(ini.ReadString(kSection, QStringLiteral("Password"), QString()).contains(QStringLiteral("Sesam")));
        TProjectInfo read(p.ProjFileName);
        ReadProjectFile(0, read, 0);
        EXPECT_EQ(read.Protocol, c.protocol);
        EXPECT_EQ(read.KeyFile, p.KeyFile);
        EXPECT_EQ(read.UploadOnSave, c.uploadOnSave);
        EXPECT_EQ(read.Port, p.Port);
        EXPECT_EQ(read.Password, p.Password);
    }
    // An SFTP project without a port reads the SSH port.
    const QString name = writePrj(dir, QStringLiteral("TransferMode=2\r\nProtocol=1\r\nHost=h\r\n"));
    TProjectInfo read(name);
    ReadProjectFile(0, read, 0);
    EXPECT_EQ(read.Protocol, tpSftp);
    // The default depends on the protocol: the same file without Protocol=1 would give 2121.
    EXPECT_EQ(read.Port, 22);
}
