/*
 * Converts a project record into plain form values and back, and settles the smaller choices that
 * depend on them. On the way in, stored numbers are clamped so that they can serve as item
 * indices; on the way out, connection fields are taken for the chosen transfer kind alone. Both
 * kinds keep their folder in the record's RemotePath, while the form has a field for each. No
 * state is kept between calls.
 */
#include "project/core/projectsettings.h"

#include "app/core/translation.h"

#include <QDir>
#include <QFileInfo>

namespace {

// An empty path stays empty, since a slash added to it would turn "no folder" into the root
// folder.
QString withDelimiter(QString path)
{
    if (!path.isEmpty() && !path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return path;
}

int clampInt(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

void loadShare(const TProjectInfo &info, TProjectFormValues &v) { v.Share = info.RemotePath; }

void loadFtp(const TProjectInfo &info, TProjectFormValues &v)
{
    v.Host = info.Host;
    v.Port = clampInt(info.Port, kProjectPortMin, kProjectPortMax);
    v.Username = info.Username;
    v.Password = info.Password;
    v.FtpDir = info.RemotePath;
    // Every value from 3 up means implicit TLS.
    v.SecureMode = clampInt(info.SecureMode, 0, 3);
    v.Passive = info.Passive;
    v.AtomicUpload = info.AtomicUpload;
    v.Protocol = clampInt(info.Protocol, tpFtp, tpSftp);
    v.KeyFile = info.KeyFile;
    v.UploadOnSave = info.UploadOnSave;
}

} // namespace

TProjectFormValues ProjectFormValues(const TProjectInfo &AInfo, const QString &APath)
{
    TProjectFormValues v;
    v.Name = AInfo.ProjName;
    v.Path = AInfo.ProjPath.isEmpty() ? APath : AInfo.ProjPath;
    v.Encoding = clampInt(AInfo.ProjEncoding, seUTF8, seAnsi);
    // Uses the clamped encoding, not the stored one: a number above the range counts as seAnsi and
    // so gets no mark.
    v.UseBom = BomChoiceForRecord(v.Encoding, AInfo.UseBom).Checked;
    v.CaseMode = clampInt(AInfo.CaseMode, tcNone, tcUpper);
    v.Reload = AInfo.Reload;
    v.CheckLinks = AInfo.CheckLinks;
    v.TextTypes = AInfo.TextTypes;
    v.BinTypes = AInfo.BinTypes;
    v.TransferMode = clampInt(AInfo.TransferMode, tmOff, tmFtp);
    loadShare(AInfo, v);
    loadFtp(AInfo, v);
    v.Proxy = AInfo.ProxyPar.Mode != fpcmNone;
    v.LangId = AInfo.LangId;
    return v;
}

void ReloadTransferPage(int ATransferMode, const TProjectInfo &AInfo, TProjectFormValues &AValues)
{
    if (ATransferMode == tmDirect)
        loadShare(AInfo, AValues);
    else if (ATransferMode == tmFtp)
        loadFtp(AInfo, AValues);
}

void ApplyProjectFormValues(const TProjectFormValues &v, TProjectInfo &info)
{
    info.ProjName = v.Name;
    info.ProjPath = withDelimiter(v.Path);
    info.CaseMode = TTextChange(clampInt(v.CaseMode, tcNone, tcUpper));
    // The record holds 16 bits. Clamping before the cast turns 70000 into 65535, where the cast
    // alone would wrap it to 4464.
    info.LangId = quint16(clampInt(v.LangId, 0, 0xFFFF));
    info.Reload = v.Reload;
    info.CheckLinks = v.CheckLinks;
    info.TextTypes = v.TextTypes;
    info.BinTypes = v.BinTypes;
    info.TransferMode = TTransferMode(clampInt(v.TransferMode, tmOff, tmFtp));
    if (info.TransferMode == tmDirect) {
        info.RemotePath = v.Share;
    } else if (info.TransferMode == tmFtp) {
        info.Host = v.Host;
        info.Port = v.Port;
        info.Username = v.Username;
        info.Password = v.Password;
        info.RemotePath = v.FtpDir;
        info.Passive = v.Passive;
        info.AtomicUpload = v.AtomicUpload;
        info.SecureMode = v.SecureMode;
        info.Protocol = TTransferProtocol(clampInt(v.Protocol, tpFtp, tpSftp));
        // Depends on Protocol having been set just above; with plain FTP the record's key file is
        // emptied.
        info.KeyFile = info.Protocol == tpSftp ? v.KeyFile : QString();
        info.UploadOnSave = v.UploadOnSave;
        // The tick cannot tell which login method is meant, so a ticked box leaves Mode as the
        // record has it.
        if (!v.Proxy)
            info.ProxyPar.Mode = fpcmNone;
    }
    info.ProjEncoding = TSynEncoding(clampInt(v.Encoding, seUTF8, seAnsi));
    info.UseBom = v.UseBom;
}

int PortForProtocol(int AProtocol, int APort)
{
    if (AProtocol == tpSftp && APort == 21)
        return 22;
    if (AProtocol == tpFtp && APort == 22)
        return 21;
    return APort;
}

TBomChoice BomChoiceForEncoding(int AEncoding)
{
    switch (AEncoding) {
    case seUTF8:
        return {true, false};
    case seUTF16LE:
    case seUTF16BE:
        return {false, true};
    default:
        return {false, false};
    }
}

TBomChoice BomChoiceForRecord(int AEncoding, bool AUseBom)
{
    TBomChoice c = BomChoiceForEncoding(AEncoding);
    if (AEncoding == seUTF8)
        c.Checked = AUseBom;
    return c;
}

int DictLangItem(const QList<QPair<QString, int>> &ALangList, int ALangId)
{
    // Tested before the search, so that a list entry with id 0 cannot take the place of "None".
    if (ALangId == 0)
        return 0;
    for (int i = 0; i < ALangList.size(); ++i)
        if (ALangList.at(i).second == ALangId)
            return i + 1;
    return 0;
}

QString FolderPickerStart(const QString &ATyped, const QString &AFallback)
{
    QString dir = ATyped.trimmed();
    if (dir.isEmpty() || QFileInfo(dir).isRelative())
        return AFallback;
    // Trailing slashes and ".." are resolved first, so that each step of the loop really goes one
    // level up.
    dir = QDir::cleanPath(dir);
    // With only /a existing, /a/b/c becomes /a/b and then /a. A path that is its own parent ends
    // the climb, or the loop would not stop.
    while (!QFileInfo(dir).isDir()) {
        const QString parent = QFileInfo(dir).path();
        if (parent == dir)
            return AFallback;
        dir = parent;
    }
    return withDelimiter(dir);
}

int ProxyMethodItem(int AMode)
{
    if (AMode < fpcmUserSite || AMode > fpcmUserHostFireWallID)
        return 0;
    return AMode - 1;
}

// The clamp comes before the + 1, so an item out of range still gives a real login method and not
// fpcmNone.
int ProxyModeOfItem(int AItem) { return clampInt(AItem, 0, fpcmUserHostFireWallID - 1) + 1; }

bool ParseProxyPort(const QString &AText, int &APort)
{
    bool ok = false;
    const int v = AText.trimmed().toInt(&ok, 10);
    if (!ok || v < 0 || v > 65535)
        return false;
    // Written on success only; callers rely on their own value surviving a refused text.
    APort = v;
    return true;
}

QString InvalidPortMessage(const QString &AText)
{
    // The inserted text is not searched again, so a typed "%s" appears as it is.
    return tl("Invalid port number (%s)").replace(QLatin1String("%s"), AText);
}
