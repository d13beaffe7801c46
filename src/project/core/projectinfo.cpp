/*
 * Loads and saves a project record as one INI section and keeps its list of open documents.
 * ReadProjectFile fills the record and clears Changed; Add, Remove and SetActiveFile set it, and
 * WriteProjectFile does its work only while it is set. Code that changes a field directly must set
 * Changed itself, or the change is not saved. Those three methods store or look up names in the
 * form MakeRelative gives, which FullName turns back, and both rely on ProjPath ending in "/".
 */
#include "project/core/projectinfo.h"

#include "app/core/translation.h"
#include "app/core/unicodeinifile.h"
#include "project/core/passwordcrypt.h"

#include <QFileInfo>
#include <climits>

namespace {

const QString kSection = QStringLiteral("Project");
constexpr int kMaxFiles = 100;

// An empty path stays empty; "/" would mean the root of the file system.
QString withDelimiter(const QString &path)
{
    if (path.isEmpty() || path.endsWith(QLatin1Char('/')))
        return path;
    return path + QLatin1Char('/');
}

// At least two digits, zero-filled: index 3 with "Name" gives "Name03".
QString indexedKey(const char *prefix, int index)
{
    return QString::fromLatin1(prefix) + QStringLiteral("%1").arg(index, 2, 10, QLatin1Char('0'));
}

// An integer in [lo, hi], or def for anything missing, garbled or out of range.
int readRange(const TMemIniFile &ini, const QString &key, int def, int lo, int hi)
{
    const int v = ini.ReadInteger(kSection, key, def);
    // Out-of-range values are not clamped to the nearest bound: a port of 70000 becomes def, not
    // 65535.
    return v < lo || v > hi ? def : v;
}

// "name|char,line,lang,df": the numbers each up to the next ",", leading
// blanks ignored; anything that is not a number takes its default.
TFileListEntry parseEntry(const QString &value, const TProjectInfo &p)
{
    const qsizetype bar = value.indexOf(QLatin1Char('|'));
    QString name = bar < 0 ? value : value.left(bar);
    // Names recorded on Windows use backslashes.
    if (QFileInfo(name).isRelative())
        name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    TTextProps props;
    props.TxtLangId = p.LangId;
    if (bar >= 0) {
        const QStringList parts = value.mid(bar + 1).split(QLatin1Char(','));
        const auto number = [&](int i, int def, int lo, int hi) {
            if (i >= parts.size())
                return def;
            bool ok = false;
            const int v = parts.at(i).trimmed().toInt(&ok);
            return ok && v >= lo && v <= hi ? v : def;
        };
        props.CursorPos.Char = number(0, 1, 1, INT_MAX);
        props.CursorPos.Line = number(1, 1, 1, INT_MAX);
        props.TxtLangId = quint16(number(2, p.LangId, 0, 0xFFFF));
        props.DateFormat = number(3, 0, 0, INT_MAX);
    }
    // p.ProjPath and p.LangId must already be read here. The project folder itself becomes an
    // empty name, which ReadProjectFile skips.
    return TFileListEntry{p.MakeRelative(name), TTextFileInfo(props)};
}

} // namespace

TTextFileInfo::TTextFileInfo(int AChar, int ALine, int ADateFormat, quint16 ALangId)
{
    Props.CursorPos = TBufferCoord{AChar, ALine};
    Props.DateFormat = ADateFormat;
    Props.TxtLangId = ALangId;
}

TTextFileInfo::TTextFileInfo(const TTextProps &AProps) : Props(AProps) {}

TProjectInfo::TProjectInfo(const QString &AProjFileName)
    : ProjFileName(AProjFileName), ProjName(tl("<new>"))
{
}

// Compares the text only, with case and without resolving "..". With ProjPath "/site/" the name
// "/site/img/a.png" becomes "img/a.png", while "/site2/a.htm" stays whole because of the trailing
// "/".
QString TProjectInfo::MakeRelative(const QString &AFileName) const
{
    if (ProjPath.isEmpty() || AFileName.isEmpty())
        return AFileName;
    if (withDelimiter(AFileName) == ProjPath)
        return QString();
    if (AFileName.startsWith(ProjPath))
        return AFileName.mid(ProjPath.size());
    return AFileName;
}

// Undoes MakeRelative except for the project folder: its empty name stays empty.
QString TProjectInfo::FullName(const QString &ARecorded) const
{
    if (ARecorded.isEmpty() || QFileInfo(ARecorded).isAbsolute())
        return ARecorded;
    return ProjPath + ARecorded;
}

// Duplicates are not checked, so a name added twice has two entries and Remove takes the first. A
// later Remove shifts the indexes after the removed entry.
int TProjectInfo::Add(const QString &AFileName, const TTextProps &ATextProps)
{
    Changed = true;
    if (AFileName.isEmpty())
        return -1;
    FileList.push_back(TFileListEntry{MakeRelative(AFileName), TTextFileInfo(ATextProps)});
    return int(FileList.size()) - 1;
}

TTextProps TProjectInfo::Remove(const QString &AFileName)
{
    Changed = true;
    if (AFileName.isEmpty())
        return TTextProps();
    const QString name = MakeRelative(AFileName);
    for (auto it = FileList.begin(); it != FileList.end(); ++it)
        if (it->Name == name) {
            // Copied first, because after erase the iterator no longer refers to this entry.
            const TTextProps props = it->Info.Props;
            FileList.erase(it);
            return props;
        }
    return TTextProps();
}

void TProjectInfo::SetActiveFile(const QString &AFileName)
{
    ActiveFile = MakeRelative(AFileName);
    Changed = true;
}

void ReadProjectFile(int AIndex, TProjectInfo &AProject, quint16 ADictLangId)
{
    if (!QFileInfo(AProject.ProjFileName).isFile())
        return;
    const auto ini = TUnicodeIniFile::CreateForRead(AProject.ProjFileName);
    TProjectInfo &p = AProject;
    const auto str = [&](const char *key, const QString &def = QString()) {
        return ini->ReadString(kSection, QString::fromLatin1(key), def);
    };
    const auto num = [&](const char *key, int def, int lo, int hi) {
        return readRange(*ini, QString::fromLatin1(key), def, lo, hi);
    };

    p.ProjName = str("Name", indexedKey("Project", AIndex));
    p.ProjPath = withDelimiter(str("Path"));
    p.ActiveFile = str("Active");
    if (QFileInfo(p.ActiveFile).isRelative())
        p.ActiveFile.replace(QLatin1Char('\\'), QLatin1Char('/'));
    p.SubDirs = str("SubDirs");
    p.TextTypes = str("TextTypes", QStringLiteral("htm*,htt,css,js"));
    p.BinTypes = str("BinTypes", QStringLiteral("gif,jpg,png"));
    // num checks the range before the cast, so a number outside it becomes tcNone.
    p.CaseMode = TTextChange(num("ChangeNames", tcNone, tcNone, tcUpper));
    p.LangId = quint16(num("DictionaryLanguage", ADictLangId, 0, 0xFFFF));

    p.FileList.clear();
    // The cap limits the loop however large Count is: at most Name00 to Name99 are read. Empty
    // names are skipped, so positions in FileList can differ from the key numbers.
    const int count = std::min(num("Count", 0, 0, INT_MAX), kMaxFiles);
    for (int i = 0; i < count; ++i) {
        TFileListEntry entry = parseEntry(ini->ReadString(kSection, indexedKey("Name", i), QString()), p);
        if (!entry.Name.isEmpty())
            p.FileList.push_back(std::move(entry));
    }

    // Only the keys of the chosen mode are read; the other destination fields keep what the record
    // held before.
    p.TransferMode = TTransferMode(num("TransferMode", tmOff, tmOff, tmFtp));
    if (p.TransferMode == tmDirect)
        p.RemotePath = str("RemotePath");
    else if (p.TransferMode == tmFtp) {
        // Read before Port, whose default depends on it.
        p.Protocol = TTransferProtocol(num("Protocol", tpFtp, tpFtp, tpSftp));
        p.Host = str("Host");
        p.Port = num("Port", p.Protocol == tpSftp ? 22 : 2121, 1, 65535);
        p.Username = str("Username");
        // Uses the shared PasswordKeySettings, so the right values must be in force before a
        // project is read; otherwise the password comes out empty.
        p.Password = DecryptPassword(str("Password"));
        p.RemotePath = str("RemotePath");
        p.SecureMode = num("UseTLS", 0, 0, 3);
        p.Passive = ini->ReadBool(kSection, QStringLiteral("Passive"), false);
        p.ProxyPar.Server = str("ProxyServer");
        p.ProxyPar.Port = num("ProxyPort", 2121, 1, 65535);
        p.ProxyPar.Username = str("ProxyUsername");
        p.ProxyPar.Password = DecryptPassword(str("ProxyPassword"));
        p.ProxyPar.Mode = num("ProxyType", fpcmNone, fpcmNone, fpcmUserHostFireWallID);
        p.AtomicUpload = ini->ReadBool(kSection, QStringLiteral("AtomicUpload"), false);
        if (p.Protocol == tpSftp)
            p.KeyFile = str("KeyFile");
        p.UploadOnSave = ini->ReadBool(kSection, QStringLiteral("UploadOnSave"), false);
    }
    p.CheckLinks = ini->ReadBool(kSection, QStringLiteral("CheckLinks"), false);
    p.ProjEncoding = TSynEncoding(num("Encoding", seAnsi, seUTF8, seAnsi));
    p.UseBom = ini->ReadBool(kSection, QStringLiteral("UseBom"), true);
    p.Reload = true;
    // Loading is not a change: defaults taken for missing or bad values reach the file only when
    // something else sets Changed.
    p.Changed = false;
}

bool WriteProjectFile(TProjectInfo &AProject, QString *AError)
{
    if (!AProject.Changed)
        return true;
    const TProjectInfo &p = AProject;
    const auto ini = TUnicodeIniFile::CreateForWrite(p.ProjFileName, false);
    // Clearing the section first removes keys that are not written again. If the list shrinks from
    // 5 to 3 files, Name03 and Name04 would otherwise stay, and a switched-off "UploadOnSave"
    // would still read as on, since it is written only when true.
    ini->EraseSection(kSection);
    const auto str = [&](const char *key, const QString &value) {
        ini->WriteString(kSection, QString::fromLatin1(key), value);
    };
    const auto num = [&](const char *key, int value) {
        ini->WriteInteger(kSection, QString::fromLatin1(key), value);
    };

    str("Name", p.ProjName);
    str("Path", p.ProjPath);
    str("Active", p.ActiveFile);
    str("SubDirs", p.SubDirs);
    str("TextTypes", p.TextTypes);
    str("BinTypes", p.BinTypes);
    num("ChangeNames", p.CaseMode);
    num("DictionaryLanguage", p.LangId);
    num("Count", int(p.FileList.size()));
    for (int i = 0; i < int(p.FileList.size()); ++i) {
        const TFileListEntry &e = p.FileList[size_t(i)];
        const TTextProps &t = e.Info.Props;
        ini->WriteString(kSection, indexedKey("Name", i),
                         QStringLiteral("%1|%2,%3,%4,%5")
                             .arg(e.Name)
                             .arg(t.CursorPos.Char)
                             .arg(t.CursorPos.Line)
                             .arg(t.TxtLangId)
                             .arg(t.DateFormat));
    }
    // Settings of a destination not chosen are left out, so after the erase above they are gone
    // from the section.
    num("TransferMode", p.TransferMode);
    if (p.TransferMode == tmDirect)
        str("RemotePath", p.RemotePath);
    else if (p.TransferMode == tmFtp) {
        str("Host", p.Host);
        num("Port", p.Port);
        str("Username", p.Username);
        // Each encryption draws a new salt, so for a non-empty password this text differs from
        // save to save even when the password is the same.
        str("Password", EncryptPassword(p.Password));
        str("RemotePath", p.RemotePath);
        num("UseTLS", p.SecureMode);
        ini->WriteBool(kSection, QStringLiteral("Passive"), p.Passive);
        str("ProxyServer", p.ProxyPar.Server);
        num("ProxyPort", p.ProxyPar.Port);
        str("ProxyUsername", p.ProxyPar.Username);
        str("ProxyPassword", EncryptPassword(p.ProxyPar.Password));
        num("ProxyType", p.ProxyPar.Mode);
        // Written only when chosen, so files stay as older versions wrote them.
        if (p.AtomicUpload)
            ini->WriteBool(kSection, QStringLiteral("AtomicUpload"), true);
        // Without the key, Protocol reads as tpFtp, so FTP projects need no entry.
        if (p.Protocol == tpSftp) {
            num("Protocol", tpSftp);
            str("KeyFile", p.KeyFile);
        }
        if (p.UploadOnSave)
            ini->WriteBool(kSection, QStringLiteral("UploadOnSave"), true);
    }
    if (p.CheckLinks)
        ini->WriteBool(kSection, QStringLiteral("CheckLinks"), true);
    num("Encoding", p.ProjEncoding);
    ini->WriteBool(kSection, QStringLiteral("UseBom"), p.UseBom);

    // Changed stays set on failure, so the next call tries again.
    if (!ini->UpdateFile()) {
        if (AError)
            *AError = ini->LastError();
        return false;
    }
    AProject.Changed = false;
    return true;
}
