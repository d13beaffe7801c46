/*
 * Runs an FTP session on top of an inherited client: it connects, tracks the current folder,
 * caches one listing, and turns the client's exceptions into booleans and result codes. Work cut
 * off by a lost connection is mostly repeated after reconnecting into fCurrentDir, so that member
 * must match the server's folder. One group of methods maps local names through ModifyName; the
 * group for the remote folder of a run takes names as the server spells them. Changes on the
 * server must be preceded by InvalidateListing, or later lookups use the old listing.
 */
#include "transfer/core/extftp.h"

#include "transfer/core/ftperror.h"
#include "transfer/core/ftpoperations.h"

#include <QBuffer>
#include <QFile>
#include <QFileDevice>
#include <QFileInfo>
#include <QRegularExpression>
#include <QThread>

// Linear search with an exact, case-sensitive comparison. The first of several equal names wins,
// and -1 means not found.
int TFileList::IndexOf(const QString &name) const
{
    for (size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i].first == name)
            return int(i);
    return -1;
}

QStringList TFileList::Names() const
{
    QStringList out;
    for (const auto &it : m_items)
        out << it.first;
    return out;
}

TExtFtp::TExtFtp() : TExtFtp(QString(), QString(), QString(), QString(), QByteArray()) {}

// Path is joined to each name by plain concatenation, so it has to end with its separator. An
// empty name leaves the matching member empty, without Path in it.
TExtFtp::TExtFtp(const QString &Path, const QString &Root, const QString &Cert, const QString &Key, const QByteArray &Pwd)
    : fCertPwd(Pwd)
{
    if (!Root.isEmpty())
        fRoot = Path + Root;
    if (!Cert.isEmpty())
        fCert = Path + Cert;
    if (!Key.isEmpty())
        fKey = Path + Key;
    // TLS needs only the library: the root file and the client certificate
    // are extras used when their files exist.
    fTLS = FtpTlsAvailable();
    settings().passive = true;
    settings().useMlsd = true;
    settings().useHost = true;
    settings().keepAliveIdleMs = 30000;
    fIdLogFile.setFileName(TempDir + QStringLiteral("FtpLog.txt"));
    init();
}

// Hands the client a pointer to fCancel, so setting that flag reaches a running transfer. Security
// starts as smNone until SetParams chooses a mode.
void TExtFtp::init()
{
    setLogSink([this](TFtpLogKind kind, const QString &text) { log(kind, text); });
    setAbortFlag(&fCancel);
    SetSecureTransfer(0);
    fCertInfo.Init();
}

void TExtFtp::log(TFtpLogKind kind, const QString &text)
{
    fIdLogFile.write(kind, text);
    if (OnLog)
        OnLog(kind, text);
}

void TExtFtp::sleepMs(int ms)
{
    QThread::msleep(ulong(ms));
}

// ---------------------------------------------------------------- settings

void TExtFtp::SetSecureTransfer(int Value)
{
    // 1 selects smExplicit, 2 smRequire and any larger value smImplicit. Zero, a negative value or
    // a missing TLS library gives smNone.
    if (fTLS && Value > 0)
        settings().secureMode = Value == 1 ? smExplicit : Value == 2 ? smRequire : smImplicit;
    else
        settings().secureMode = smNone;
}

// Copies the parameters partly into the client's settings and partly into members. UseIPv6 and
// UseExts reach the settings only through applyConnectionSettings, so a change to them takes
// effect at the next DoConnect.
void TExtFtp::SetParams(const TFtpParams &p)
{
    SetSecureTransfer(p.SecureMode);
    settings().host = p.Host;
    settings().port = quint16(p.Port);
    settings().passive = p.Passive;
    ForceUtf8 = p.ForceUtf8;
    UseKeepAlive = p.KeepAlive != 0;
    UseIPv6 = p.UseIPv6;
    UseOpts = p.UseOpts;
    UseExts = p.UseExts;
    settings().useHost = p.UseHost;
    settings().user = p.Username;
    VerifyPeerMode = p.CertVerify;
    PeerFingerprint = p.Fingerprint;
    SetWriteLogFile(p.WriteLog);
    CaseMode = p.CaseMode;
    UseQuotes = p.Quotes;
    ReplaceChars = p.InvalidChars;
    // The offset is in minutes and becomes 0 when it is switched off, so the time methods can add
    // or subtract it without asking for the switch.
    TimeOffset = p.UseTimeOffset ? p.TimeOffset : 0;
    settings().connectTimeoutMs = p.ConnTimeout;
    settings().transferTimeoutMs = 0;
    settings().readTimeoutMs = p.ResponseTimeOut;
}

void TExtFtp::applyConnectionSettings()
{
    TFtpClientSettings &s = settings();
    s.preferIPv6 = UseIPv6;
    s.useExts = UseExts;
    s.tlsFiles.rootFile = fRoot;
    s.tlsFiles.certFile = fCert;
    s.tlsFiles.keyFile = fKey;
    // The handler receives a copy of the stored password and may replace it; fCertPwd itself stays
    // as it was given to the constructor.
    s.tlsFiles.passPhrase = [this] {
        QByteArray pwd = fCertPwd;
        if (OnSSLPassword)
            OnSSLPassword(pwd);
        return pwd;
    };
}

// ---------------------------------------------------------------- errors

void TExtFtp::SetIndyError(const QString &msg)
{
    // The first error is kept until it is cleared, because the failures that follow it, such as
    // those of a reconnection, would hide the cause. Line breaks are removed so that the text fits
    // on one log line.
    if (!fIdError.isEmpty())
        return;
    QString m = msg.trimmed();
    m.remove(QLatin1Char('\r'));
    m.remove(QLatin1Char('\n'));
    fIdError = m;
}

// Reading the error also clears it. A second call in a row therefore returns the last FTP response
// instead, and the next failure can be stored again.
QString TExtFtp::IndyError()
{
    QString out;
    if (!fIdError.isEmpty())
        out = QStringLiteral("Reported error: ") + fIdError;
    else
        out = QStringLiteral("Last FTP response: ") + LastResponseString();
    fIdError.clear();
    return out;
}

// Appends the stored error unless the reply already contains it. Reply 550 "No such file" with the
// stored error "timed out" gives "550 No such file (timed out)".
QString TExtFtp::LastResponseString() const
{
    const TFtpReply &r = lastReply();
    QString s = QString::number(r.code) + QLatin1Char(' ') + r.firstLine();
    if (!fIdError.isEmpty() && !s.contains(fIdError))
        s += QStringLiteral(" (") + fIdError + QLatin1Char(')');
    return s;
}

void TExtFtp::LogReconnect(const QString &text)
{
    log(TFtpLogKind::Error, QStringLiteral("Trying to reconnect - ") + text);
}

QString TExtFtp::ServerName() const
{
    // "ftps" only for a connection that is secured, or that cannot be made
    // without TLS; "If available" may well end up in clear.
    const bool secure = Connected() ? tlsActive() : settings().secureMode >= smRequire;
    const QString scheme = secure ? QStringLiteral("ftps") : QStringLiteral("ftp");
    const QString port = QString::number(settings().port);
    // The brackets keep the colons of an IPv6 address apart from the colon before the port.
    if (UseIPv6)
        return scheme + QStringLiteral("://[") + settings().host + QStringLiteral("]:") + port;
    return scheme + QStringLiteral("://") + settings().host + QLatin1Char(':') + port;
}

// ---------------------------------------------------------------- names

QString TExtFtp::ModifyName(const QString &FName) const
{
    // Each character listed in ReplaceChars becomes "%" and four hex digits, so ":" turns into
    // "%003A". The case change comes last and covers these digits too; RetrieveName accepts them
    // in either case. What cannot be undone is the case of the name's own letters.
    QString out;
    out.reserve(FName.size());
    for (QChar c : FName) {
        if (!ReplaceChars.isEmpty() && ReplaceChars.contains(c))
            out += QLatin1Char('%') + QStringLiteral("%1").arg(c.unicode(), 4, 16, QLatin1Char('0')).toUpper();
        else
            out += c;
    }
    if (CaseMode == tcLower)
        out = out.toLower();
    else if (CaseMode == tcUpper)
        out = out.toUpper();
    return out;
}

QString TExtFtp::RetrieveName(const QString &FName) const
{
    // Without ReplaceChars nothing was encoded, so a name that really contains "%0041" must stay
    // as it is. Otherwise each "%" with four hex digits is decoded, as in "a%003Ab", which becomes
    // "a:b".
    if (ReplaceChars.isEmpty())
        return FName;
    static const QRegularExpression re(QStringLiteral("%([0-9A-Fa-f]{4})"));
    QString out;
    int last = 0;
    auto it = re.globalMatch(FName);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        out += FName.mid(last, m.capturedStart() - last);
        out += QChar(char16_t(m.captured(1).toUShort(nullptr, 16)));
        last = m.capturedEnd();
    }
    out += FName.mid(last);
    return out;
}

QString TExtFtp::MakeQuotedPath(const QString &s) const
{
    // Only a name with a space is quoted, and quotes inside it are doubled: my "a" is sent as "my
    // ""a""". The result is for the command line only and must not be stored or compared as a
    // name.
    if (UseQuotes && s.contains(QLatin1Char(' '))) {
        QString q = s;
        q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        return QLatin1Char('"') + q + QLatin1Char('"');
    }
    return s;
}

// ---------------------------------------------------------------- connection

bool TExtFtp::DoConnect(int NRepeat, bool Verify)
{
    // Verify tells a first connection from a reconnection. The first forgets the accepted
    // fingerprint and checks the certificate anew; a reconnection compares with the fingerprint
    // recorded then. False can also mean that the login worked but the encoding or the folder
    // could not be settled.
    fIdError.clear();
    log(TFtpLogKind::Status, QStringLiteral("Connection to FTP server: %1:%2").arg(settings().host).arg(settings().port));
    InvalidateListing();
    applyConnectionSettings();
    if (Verify)
        fVerifiedFingerprint.clear();
    if (Verify && VerifyPeerMode > 0) {
        settings().peerCheck = [this](const TCerticateInfo &info) {
            // Mode 2 compares with the configured fingerprint, ignoring case. Any other positive
            // mode asks OnConfirmCert, and without a handler the certificate is refused.
            const bool accepted = VerifyPeerMode == 2 ? info.Fingerprint.compare(PeerFingerprint, Qt::CaseInsensitive) == 0
                                                      : OnConfirmCert && OnConfirmCert(info);
            if (accepted)
                fVerifiedFingerprint = info.Fingerprint;
            return accepted;
        };
    } else if (VerifyPeerMode > 0 && !fVerifiedFingerprint.isEmpty()) {
        // A reconnection asks nobody, but it must reach the server whose
        // certificate was checked for this session.
        settings().peerCheck = [this](const TCerticateInfo &info) {
            return info.Fingerprint.compare(fVerifiedFingerprint, Qt::CaseInsensitive) == 0;
        };
    } else {
        settings().peerCheck = nullptr;
    }
    const int attempts = qMax(1, NRepeat);
    bool ok = false;
    for (int i = 0; i < attempts; ++i) {
        try {
            connect();
            ok = true;
            break;
        } catch (const EFtpError &e) {
            recordError(e);
            // A refusal (wrong password, TLS required but refused, bad
            // certificate) will not change by asking again.
            if (e.kind() == EFtpError::Reply && lastReply().isPermanentError())
                break;
            if (e.kind() == EFtpError::Tls)
                break;
            // The pause and the disconnect come only between attempts: with NRepeat 3 there are up
            // to three connects and two pauses of 200 ms.
            if (i + 1 < attempts) {
                sleepMs(200);
                disconnect(false);
            }
        }
    }
    if (!ok) {
        log(TFtpLogKind::Error, QStringLiteral("Reported error: ") + fIdError);
        return false;
    }
    fCertInfo = certInfo();
    fFingerPrint = fCertInfo.Fingerprint;
    fUTF8 = hasFeature(QStringLiteral("UTF8"));
    // The encoding has to be settled before the folder is read below, because the path in that
    // reply is decoded with it. ForceUtf8 does not ask whether the server lists UTF8; otherwise
    // the server must both list it and accept the OPTS command.
    try {
        if (ForceUtf8)
            ForceEncoding(feUtf8, UseOpts);
        else if (UseOpts && fUTF8) {
            const TFtpReply r = control().command(QStringLiteral("OPTS"), QStringLiteral("UTF8 ON"));
            if (r.code == 200 || r.code == 202)
                control().setEncoding(TFtpTextEncoding::Utf8);
        }
        Encoding();
    } catch (const EFtpError &e) {
        recordError(e);
        return false;
    }
    // fDir becomes the folder in which the login ended, and FtpChangeDir and ForceDir compare
    // paths with it. When the folder cannot be read, fDir is left empty while fCurrentDir keeps
    // its former value.
    QString dir;
    const bool ok2 = ReadCurrentDir(dir);
    fDir = dir;
    if (ok2)
        fCurrentDir = dir;
    return ok2;
}

// With Check set, a live connection is enough and nothing is sent. Otherwise the session is
// rebuilt and put back into DirArg. False can therefore also mean that the connection stands but
// the folder was not reached, and the caller must not go on with relative names.
bool TExtFtp::ReConnect(const QString &DirArg, bool Check, bool UpdateList)
{
    if (Check && Connected())
        return true;
    const QString Dir = DirArg; // callers pass CurrentDir, which connecting resets
    disconnect(false);
    if (!DoConnect(3, false))
        return false;
    // linkedElsewhere compares this counter before and after a listing to learn whether a
    // reconnection happened in between.
    ++fReconnects;
    // The folder is a path the server gave, not a local name: no mapping.
    if (!Dir.isEmpty()) {
        // Back in the folder it was in, or no connection: an upload or a
        // deletion after this must not land in the login folder.
        try {
            InvalidateListing();
            cwd(MakeQuotedPath(Dir));
        } catch (const EFtpError &e) {
            recordError(e);
            return false;
        }
        QString now;
        if (ReadCurrentDir(now))
            fCurrentDir = now;
    }
    if (UpdateList)
        GetFileList();
    return true;
}

// ---------------------------------------------------------------- encoding

TFtpEncoding TExtFtp::Encoding()
{
    // Copies the control connection's encoding into fEncoding. SetEncoding compares with that
    // copy, so it has to be refreshed after the encoding was set directly, as DoConnect does.
    switch (control().encoding()) {
    case TFtpTextEncoding::Utf8: fEncoding = feUtf8; break;
    case TFtpTextEncoding::EightBit: fEncoding = fe8Bit; break;
    case TFtpTextEncoding::Ascii: fEncoding = feASCII; break;
    }
    return fEncoding;
}

void TExtFtp::SetEncoding(TFtpEncoding Value)
{
    if (Value != fEncoding)
        ForceEncoding(Value, UseOpts);
}

// The server is told first and the local side switches afterwards, so the OPTS command itself
// still goes out in the old encoding. The switch happens whatever the server answers, and without
// a connection only the local side changes.
void TExtFtp::ForceEncoding(TFtpEncoding Value, bool AUseOpts)
{
    if (Value == feUtf8) {
        if (AUseOpts && Connected()) {
            const TFtpReply r = control().command(QStringLiteral("OPTS"), QStringLiteral("UTF8 ON"));
            if (r.code != 200 && r.code != 220)
                control().command(QStringLiteral("OPTS"), QStringLiteral("UTF-8 NLST"));
        }
        control().setEncoding(TFtpTextEncoding::Utf8);
    } else {
        if (AUseOpts && Connected())
            control().command(QStringLiteral("OPTS"), QStringLiteral("UTF8 OFF"));
        control().setEncoding(Value == fe8Bit ? TFtpTextEncoding::EightBit : TFtpTextEncoding::Ascii);
    }
    fEncoding = Value;
}

// ---------------------------------------------------------------- directories

bool FtpPathIsBelow(const QString &path, const QString &dir)
{
    // The comparison ignores case, and a folder counts as below itself. An empty dir holds
    // nothing, while "/" holds each path that starts with a slash, because it ends with one.
    if (dir.isEmpty() || !path.startsWith(dir, Qt::CaseInsensitive))
        return false;
    // "/www" holds "/www/site" but not "/www2/site".
    return path.size() == dir.size() || dir.endsWith(QLatin1Char('/')) || path.at(dir.size()) == QLatin1Char('/');
}

// Lets the client's exception through and leaves fCurrentDir alone; both are the caller's
// business. ChangeToDir is the variant that catches the error and records the new folder.
void TExtFtp::FtpChangeDir(const QString &DName)
{
    InvalidateListing();
    QString name = ModifyName(DName);
    // The match ignores case, so the login folder's part is put back in the server's spelling:
    // with fDir "/Www", the name "/www/a" is sent as "/Www/a".
    if (FtpPathIsBelow(name, fDir))
        name = fDir + name.mid(fDir.size());
    cwd(MakeQuotedPath(name));
}

void TExtFtp::takeDirFromReply(const QString &DName)
{
    // Takes the new folder from the reply where it can, which saves a PWD. A quoted path comes
    // first, then the text from the first slash on, so "Directory changed to /www" gives "/www".
    // Failing both, an absolute DName is taken as it is, and only a relative one needs the server
    // to be asked.
    const QString line = lastReply().firstLine();
    QString dir;
    if (line.contains(QLatin1Char('"')))
        dir = FtpParsePathReply(line);
    else if (line.contains(QLatin1Char('/')))
        dir = line.mid(line.indexOf(QLatin1Char('/'))).trimmed();
    if (dir.isEmpty()) {
        if (DName.startsWith(QLatin1Char('/')))
            dir = DName;
        else
            ReadCurrentDir(dir);
    }
    fCurrentDir = dir;
}

bool TExtFtp::reconnectAndChangeDir(const QString &DName)
{
    LogReconnect(QStringLiteral("change directory"));
    sleepMs(200);
    // Saved first, because DoConnect overwrites fCurrentDir with the login folder, and a relative
    // DName only makes sense from the old one.
    const QString back = fCurrentDir;
    if (!DoConnect(1, false))
        return false;
    ++fReconnects;
    try {
        if (!DName.startsWith(QLatin1Char('/')) && !back.isEmpty())
            cwd(MakeQuotedPath(back));
    } catch (const EFtpError &) {
    }
    // A failure here is not reported by the result: true only says that the connection is back.
    // ChangeToDir then judges by the code of the last reply.
    try {
        FtpChangeDir(DName);
    } catch (const EFtpError &) {
    }
    return true;
}

bool TExtFtp::ChangeToDir(const QString &DName)
{
    // An empty name means staying where one is and counts as success without a command.
    if (DName.isEmpty())
        return true;
    bool result = false;
    try {
        FtpChangeDir(DName);
        result = true;
    } catch (const EFtpError &e) {
        recordError(e);
        if (e.isConnectionLoss())
            result = reconnectAndChangeDir(DName);
        else if (e.kind() == EFtpError::Argument)
            result = false;
    }
    // Kept in a local because takeDirFromReply may send PWD, whose reply would replace this one.
    // Only 250 and 200 count as a change of folder, even when no exception was thrown.
    const int code = lastReply().code;
    if (result && (code == 250 || code == 200))
        takeDirFromReply(ModifyName(DName));
    else if (result || code != 0)
        log(TFtpLogKind::Error, QStringLiteral("Reported error: ") + QStringLiteral(" - ") + fIdError);
    FChangeDirResponse = QString::number(code) + QLatin1Char(' ') + lastReply().firstLine();
    if (result && code != 250 && code != 200)
        return false;
    return result;
}

// Returns 0 when the folder was there, 1 when it had to be made or could be entered only on the
// second try, and -1 when it cannot be entered. In the first two cases the session is inside the
// folder afterwards.
int TExtFtp::ChangeToNewDir(const QString &DName)
{
    if (DName.isEmpty())
        return 0;
    // A missing folder is expected here; the first error is the MKD's, not the CWD's.
    const QString keep = fIdError;
    if (ChangeToDir(DName))
        return 0;
    fIdError = keep;
    const QString mapped = ModifyName(DName);
    try {
        control().command(QStringLiteral("MKD"), MakeQuotedPath(mapped));
    } catch (const EFtpError &) {
    }
    fIdError.clear();
    const TFtpReply r = lastReply();
    FChangeDirResponse = QString::number(r.code) + QLatin1Char(' ') + r.firstLine();
    if (r.code != 257 && r.code != 250 && r.code != 200) {
        SetIndyError(r.summary());
        // A refused MKD may just mean that the folder exists by now, so entering it is tried once
        // more before giving up.
        return ChangeToDir(DName) ? 1 : -1;
    }
    // The server may have created the folder under another spelling, so the quoted path of its
    // reply is preferred. It is used only when it decoded without U+FFFD and lies below the
    // current folder. RetrieveName undoes the mapping first, because ChangeToDir applies
    // ModifyName again.
    const QString line = r.firstLine();
    QString path;
    const int lastQuote = line.lastIndexOf(QLatin1Char('"'));
    if (lastQuote >= 0)
        path = FtpParsePathReply(line.left(lastQuote + 1));
    if (lastQuote < 0 || path.contains(QChar(0xFFFD)) || !FtpPathIsBelow(path, fCurrentDir))
        path = DName;
    else
        path = RetrieveName(path);
    return ChangeToDir(path) ? 1 : -1;
}

// Enters a path and creates the parts that are missing. The whole path is tried at once; only when
// that fails is it walked part by part through ChangeToNewDir. DCount records how many levels
// ForceDirUp has to climb to get back.
bool TExtFtp::ForceDir(const QString &DName)
{
    DCount = 0;
    if (DName.isEmpty())
        return true;
    QString name = ModifyName(DName);
    bool result = false;
    try {
        FtpChangeDir(name);
        // Counts the parts without being misled by a leading slash: "a/b/c" gives 2 + 1 = 3 and
        // "/a/b" gives 1 + 1 = 2.
        DCount = int(name.mid(1).count(QLatin1Char('/'))) + 1;
        fCurrentDir = GetCurrentDir();
        return true;
    } catch (const EFtpError &e) {
        if (e.kind() != EFtpError::Reply)
            recordError(e);
    }
    bool absolute = false;
    bool ok = true;
    // A path below the login folder starts from there, so the folders above it, which the account
    // may not be able to enter, are never touched. With fDir "/home/u", "/home/u/x/y" leaves "x/y"
    // to walk. The size test leaves out an fDir of "/" or an empty one.
    if (fDir.size() >= 2 && FtpPathIsBelow(name, fDir)) {
        try {
            cwd(MakeQuotedPath(fDir));
            name = name.mid(fDir.size());
            if (name.startsWith(QLatin1Char('/')))
                name.remove(0, 1);
            absolute = true;
        } catch (const EFtpError &e) {
            recordError(e);
            fCurrentDir = GetCurrentDir();
            return false;
        }
    } else {
        int slash = name.indexOf(QLatin1Char('/'));
        QString part = slash < 0 ? name : name.left(slash);
        name = slash < 0 ? QString() : name.mid(slash + 1);
        // A leading slash yields an empty first part, so the slash is joined to the next one:
        // "/a/b" becomes part "/a" with "b" left over.
        if (part.isEmpty()) {
            absolute = true;
            slash = name.indexOf(QLatin1Char('/'));
            part = QLatin1Char('/') + (slash < 0 ? name : name.left(slash));
            name = slash < 0 ? QString() : name.mid(slash + 1);
        }
        const int r = ChangeToNewDir(part);
        if (r >= 0)
            ++DCount;
        else
            ok = false;
    }
    // One part per round. Empty parts, as in "a//b", are skipped, and the first failure ends the
    // walk with the session in the deepest folder reached.
    while (ok && !name.isEmpty()) {
        const int slash = name.indexOf(QLatin1Char('/'));
        const QString part = slash < 0 ? name : name.left(slash);
        name = slash < 0 ? QString() : name.mid(slash + 1);
        if (part.isEmpty())
            continue;
        if (ChangeToNewDir(part) >= 0)
            ++DCount;
        else
            ok = false;
    }
    // After a walk from a fixed starting point, going up by levels would not lead back to the
    // former folder, so ForceDirUp is left with nothing to do.
    if (absolute)
        DCount = 0;
    result = ok;
    fCurrentDir = GetCurrentDir();
    return result;
}

bool TExtFtp::ForceDirUp()
{
    // Climbs the levels that the last ForceDir counted. When a step fails, DCount and fCurrentDir
    // keep their old values, and DCount is cleared only after the last step.
    InvalidateListing();
    for (int i = 0; i < DCount; ++i) {
        try {
            cdup();
        } catch (const EFtpError &e) {
            recordError(e);
            return false;
        }
    }
    DCount = 0;
    fCurrentDir = GetCurrentDir();
    return true;
}

bool TExtFtp::ChangeOneDirUp()
{
    InvalidateListing();
    try {
        cdup();
    } catch (const EFtpError &e) {
        recordError(e);
        return false;
    }
    FChangeDirResponse = QString::number(lastReply().code) + QLatin1Char(' ') + lastReply().firstLine();
    fCurrentDir = GetCurrentDir();
    return true;
}

bool TExtFtp::SetRemoteDir(const QString &Dir)
{
    const bool r = ForceDir(Dir);
    InvalidateListing();
    return r;
}

// Dir is written only on success. A second try follows a connection loss only, and this method
// does not reconnect; GetCurrentDir adds that.
bool TExtFtp::ReadCurrentDir(QString &Dir)
{
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            Dir = RetrieveName(pwd());
            return true;
        } catch (const EFtpError &e) {
            recordError(e);
            sleepMs(200);
            if (!e.isConnectionLoss())
                return false;
        }
    }
    return false;
}

// May reconnect, return to fCurrentDir and refresh the file list. An empty string means that the
// folder is unknown, and callers that store the result in fCurrentDir pass that state on.
QString TExtFtp::GetCurrentDir()
{
    QString dir;
    if (ReadCurrentDir(dir))
        return dir;
    LogReconnect(QStringLiteral("read current directory"));
    sleepMs(200);
    if (!ReConnect(fCurrentDir, false, true))
        return QString();
    if (ReadCurrentDir(dir))
        return dir;
    return QString();
}

bool TExtFtp::DeleteDir(const QString &DName)
{
    InvalidateListing();
    try {
        rmd(MakeQuotedPath(ModifyName(DName)));
        return true;
    } catch (const EFtpError &e) {
        recordError(e);
        return false;
    }
}

bool TExtFtp::FtpDirExists(const QString &DName)
{
    InvalidateListing();
    TDirectoryList dirs;
    return GetDirList(dirs) && dirs.IndexOf(ModifyName(DName)) >= 0;
}

// ---------------------------------------------------------------- listings

bool TExtFtp::CheckDirectoryListing()
{
    // One listing serves files and folders alike and stays valid until InvalidateListing. There
    // are up to MaxRepeats + 1 rounds, and only a lost connection or a time-out leads to another.
    if (fValidDirectoryListing)
        return true;
    for (int round = 0; round <= MaxRepeats; ++round) {
        bool retry = false;
        if (Connected()) {
            try {
                // The identities are cleared before each try so that none from another folder
                // survive. noteFolderIds needs the fresh listing, the identities and fCurrentDir
                // together, so it runs only after list succeeded.
                fListingIds = TFtpListingIds();
                fListing = list(&fListingMlsd, &fListingIds);
                fValidDirectoryListing = true;
                noteFolderIds();
                return true;
            } catch (const EFtpError &e) {
                recordError(e);
                retry = e.isConnectionLoss() || e.kind() == EFtpError::Timeout;
            }
        } else {
            SetIndyError(QStringLiteral("FTP connection lost!"));
            retry = true;
        }
        if (!retry || round == MaxRepeats)
            break;
        LogReconnect(QStringLiteral("directory listing"));
        sleepMs(200);
        // The last argument is false because the next round reads the listing itself.
        if (!ReConnect(fCurrentDir, false, false))
            break;
    }
    fValidDirectoryListing = false;
    return false;
}

bool TExtFtp::fillList(TFileList &List, bool dirs)
{
    // When the listing fails, List keeps its old content, so callers must look at the result
    // before they use it.
    if (!CheckDirectoryListing())
        return false;
    List.Clear();
    for (const TFtpListEntry &e : fListing) {
        if (e.isDir() != dirs)
            continue;
        // The server's own name is kept in FFileName, while the list is keyed by the decoded name.
        // A negative size is stored as 0, and both forms of the time stay invalid when the server
        // gave none.
        TFtpFileInfo info;
        info.FFileName = e.name;
        info.FSize = qMax<qint64>(0, e.size);
        if (e.modified.isValid()) {
            if (e.timeIsUtc) {
                info.FModifiedDateGMT = e.modified.toUTC();
                info.FModifiedDate = e.modified.toLocalTime();
            } else {
                info.FModifiedDate = e.modified;
                info.FModifiedDateGMT = e.modified.toUTC();
            }
        }
        List.Add(RetrieveName(e.name), info);
    }
    return true;
}

bool TExtFtp::GetFileList(TFileList &List)
{
    return fillList(List, false);
}

bool TExtFtp::GetDirList(TDirectoryList &List)
{
    return fillList(List, true);
}

// ---------------------------------------------------------------- time stamps

QDateTime TExtFtp::GetModTime(const QString &AFileName, bool AsGMT)
{
    // The name must already be mapped and quoted. An error gives an invalid time. For a server
    // that answers in its own clock the offset is taken off: with TimeOffset 120 an answer of
    // 14:00 stands for 12:00 UTC. SetTimeStamp and SetFileTime add it again for such a server.
    QDateTime t;
    try {
        t = modTime(AFileName);
    } catch (const EFtpError &e) {
        recordError(e);
        return {};
    }
    if (!t.isValid())
        return {};
    if (AsGMT)
        return t.toUTC();
    // Servers that can set times by MFMT or MDTM, and Serv-U and BPFTP,
    // answer in UTC; others may answer in their own clock, which the
    // configured offset describes.
    if (!MdtmIsUtc() && TimeOffset != 0)
        t = t.addSecs(-qint64(TimeOffset) * 60);
    return t.toLocalTime();
}

bool TExtFtp::MdtmIsUtc() const
{
    if (hasFeature(QStringLiteral("MFMT")))
        return true;
    for (const QString &f : features())
        if (f.startsWith(QLatin1String("MDTM YYYYMMDDHHMMSS"), Qt::CaseInsensitive))
            return true;
    // Only the first line of the greeting counts, and the server's name has to stand at its very
    // start in exactly this case.
    const QString greet = greeting().section(QLatin1Char('\n'), 0, 0);
    return greet.startsWith(QLatin1String("Serv-U ")) || greet.startsWith(QLatin1String("BPFTP Server "));
}

// Uses the time from the list only when the server supports MLSD, whose times are exact to the
// second and in UTC; the times of a plain LIST are coarser. Otherwise the file is asked for by
// itself, which costs one command each. A name missing from the list gives an invalid time without
// asking.
QDateTime TExtFtp::GetTimeStamp(const TFileList &List, const QString &FName, bool AsGMT)
{
    const QString mapped = ModifyName(FName);
    const int i = List.IndexOf(mapped);
    if (i < 0)
        return {};
    const TFtpFileInfo &info = List.Info(i);
    const QDateTime listed = AsGMT ? info.FModifiedDateGMT : info.FModifiedDate;
    if (features().isEmpty() || !canMlsd() || !listed.isValid())
        return GetModTime(MakeQuotedPath(mapped), AsGMT);
    return listed;
}

// Returns 0 when no time is known, 1 when the server's file is older than tm, 2 when both agree
// within DeltaSecs and 3 when it is newer. With DeltaSecs 2, a file 3 seconds older gives 1, while
// exactly 2 seconds still gives 2. The name is looked up in FList, which must have been filled for
// the current folder.
int TExtFtp::CheckTimeStamp(const QString &FName, const QDateTime &tm, int DeltaSecs, QDateTime &fdt, bool AsGMT)
{
    fdt = GetTimeStamp(FList, FName, AsGMT);
    if (!fdt.isValid())
        return 0;
    const qint64 diffMs = fdt.toMSecsSinceEpoch() - tm.toMSecsSinceEpoch();
    if (diffMs < -qint64(DeltaSecs) * 1000)
        return 1;
    if (diffMs > qint64(DeltaSecs) * 1000)
        return 3;
    return 2;
}

int TExtFtp::CheckTimeStamp(const QString &FName, const QDateTime &tm, int DeltaSecs, bool AsGMT)
{
    QDateTime fdt;
    return CheckTimeStamp(FName, tm, DeltaSecs, fdt, AsGMT);
}

bool TExtFtp::SetTimeStamp(const QString &FName, const QDateTime &ATime, bool UseGMT)
{
    const QString name = MakeQuotedPath(ModifyName(FName));
    try {
        // The time goes out unshifted only if the caller asks for GMT and the server supports
        // MLSD. Otherwise the offset is added: with TimeOffset 120, 12:00 UTC is sent as 14:00.
        if (!features().isEmpty() && canMlsd() && UseGMT)
            setModTime(name, ATime.toUTC());
        else
            setModTime(name, ATime.addSecs(qint64(TimeOffset) * 60).toUTC());
        return true;
    } catch (const EFtpError &e) {
        recordError(e);
        return false;
    }
}

bool TExtFtp::SetTimeStampFromFile(const QString &ASourceFile, const QString &FName, bool CheckTime)
{
    // A missing source gives the start of 1970. With CheckTime, a time more than one day ahead is
    // replaced by the present, so that a wrong clock does not make the remote file look newer for
    // a long time.
    const QFileInfo fi(ASourceFile);
    QDateTime t = fi.exists() ? fi.lastModified() : QDateTime();
    if (!t.isValid())
        t = QDateTime::fromMSecsSinceEpoch(0);
    const QDateTime now = QDateTime::currentDateTime();
    if (CheckTime && t > now.addDays(1))
        t = now;
    return SetTimeStamp(FName, t, false);
}

// ---------------------------------------------------------------- files

bool TExtFtp::FtpFileExists(const QString &FName)
{
    // The cached listing is dropped first, so the answer reflects the server at this moment. A
    // listing that fails also gives false.
    InvalidateListing();
    return GetFileList() && FList.IndexOf(ModifyName(FName)) >= 0;
}

qint64 TExtFtp::GetSize(const TFileList &List, const QString &FName) const
{
    // A missing file and an empty one both give 0, so the size alone does not tell whether the
    // file exists.
    const int i = List.IndexOf(ModifyName(FName));
    return i < 0 ? 0 : List.Info(i).FSize;
}

// InitListing is false in loops over a list that was already read: the listing then stays cached
// instead of being fetched again. The caller has to invalidate it when the loop is done.
bool TExtFtp::DeleteFile(const QString &FName, bool InitListing)
{
    if (InitListing)
        InvalidateListing();
    return deleteRaw(ModifyName(FName));
}

bool TExtFtp::deleteRaw(const QString &rawName)
{
    const QString name = MakeQuotedPath(rawName);
    // Only a lost connection is repeated, because a refusal would be the same the next time.
    // ReConnect goes back to fCurrentDir first, so the relative name still means the same file.
    for (int round = 0; round <= MaxRepeats; ++round) {
        try {
            dele(name);
            return true;
        } catch (const EFtpError &e) {
            recordError(e);
            if (!e.isConnectionLoss() || round == MaxRepeats)
                return false;
        }
        LogReconnect(QStringLiteral("delete file"));
        sleepMs(200);
        if (!ReConnect(fCurrentDir, false, true))
            return false;
    }
    return false;
}

// Returns 0 when there was no such file, 1 when it was deleted and -1 when the deletion failed.
int TExtFtp::DeleteExistingFile(const QString &FName)
{
    if (!FtpFileExists(FName))
        return 0;
    return DeleteFile(FName, true) ? 1 : -1;
}

// Returns 2 when the file was not there, 1 when it was deleted and 0 for any failure. The way back
// is a single step up, so ADir must be one level below the current folder.
int TExtFtp::DeleteSubDirFile(const QString &ADir, const QString &FName)
{
    try {
        FtpChangeDir(ADir);
    } catch (const EFtpError &e) {
        recordError(e);
        return 0;
    }
    int result = 2;
    InvalidateListing();
    if (!GetFileList())
        result = 0;
    else if (FList.IndexOf(ModifyName(FName)) >= 0)
        result = DeleteFile(FName, true) ? 1 : 0;
    ChangeOneDirUp();
    return result;
}

int TExtFtp::DeleteMatchingFiles(const QString &AMask)
{
    // The mask has to fit the whole name, without regard to case: "*.htm" matches "A.HTM" but not
    // "a.html".
    const QRegularExpression re(QRegularExpression::wildcardToRegularExpression(AMask, QRegularExpression::UnanchoredWildcardConversion),
                                QRegularExpression::CaseInsensitiveOption);
    const QRegularExpression anchored(QRegularExpression::anchoredPattern(re.pattern()), re.patternOptions());
    int count = 0;
    // Works on a copy of the names, because a reconnection inside DeleteFile fills FList again
    // during the loop. The count is of the names that matched, whether or not each deletion
    // succeeded.
    const QStringList names = FList.Names();
    for (const QString &n : names) {
        if (anchored.match(n).hasMatch()) {
            ++count;
            DeleteFile(n, false);
        }
    }
    return count;
}

bool TExtFtp::RenameFile(const QString &OldName, const QString &NewName, bool InitListing)
{
    if (InitListing)
        InvalidateListing();
    const QString from = MakeQuotedPath(ModifyName(OldName));
    const QString to = MakeQuotedPath(ModifyName(NewName));
    // A repeat makes sense only after a lost connection. ReConnect refreshes FList on the way, and
    // the check after it relies on that.
    for (int round = 0; round <= MaxRepeats; ++round) {
        try {
            rename(from, to);
            return true;
        } catch (const EFtpError &e) {
            recordError(e);
            if (!e.isConnectionLoss() || round == MaxRepeats)
                return false;
        }
        LogReconnect(QStringLiteral("rename file"));
        sleepMs(200);
        if (!ReConnect(fCurrentDir, false, true))
            return false;
        // The rename may have happened before the connection broke: only
        // when the old name is gone and the new one is there. A file of the
        // new name alone is the old copy it was to replace.
        if (FList.IndexOf(ModifyName(OldName)) < 0 && FList.IndexOf(ModifyName(NewName)) >= 0)
            return true;
    }
    return false;
}

int TExtFtp::DirFiles(const QString &DName)
{
    return dirFiles(DName, 0);
}

bool TExtFtp::enterTreeDir(const QString &DName, int depth)
{
    // The starting folder is the caller's choice and may be a path. Folders below it come from
    // listings and go through EnterFolder, which turns back at links and at too great a depth, so
    // a recursive count or deletion stays inside the tree.
    if (depth == 0)
        return ChangeToDir(DName);
    return EnterFolder(DName, depth);
}

int TExtFtp::dirFiles(const QString &DName, int depth)
{
    if (!enterTreeDir(DName, depth))
        return 0;
    int count = 0;
    InvalidateListing();
    // The lists are local because the recursion replaces the shared listing with that of each
    // sub-folder. Only files are counted, and a folder that cannot be entered adds 0.
    TFileList files;
    TDirectoryList dirs;
    if (GetFileList(files))
        count += files.Count();
    if (GetDirList(dirs))
        for (int i = 0; i < dirs.Count(); ++i)
            count += dirFiles(dirs.Name(i), depth + 1);
    ChangeOneDirUp();
    return count;
}

bool TExtFtp::DeleteTree(const QString &DName, bool DelRoot, int &FCount)
{
    return deleteTree(DName, DelRoot, FCount, 0);
}

bool TExtFtp::deleteTree(const QString &DName, bool DelRoot, int &FCount, int depth)
{
    // Remembered so that a failed start can lead back. Deeper down EnterFolder itself returns to
    // the parent.
    const QString before = fCurrentDir;
    if (!enterTreeDir(DName, depth)) {
        if (depth == 0)
            ChangeToDir(before);
        return false;
    }
    InvalidateListing();
    TFileList files;
    TDirectoryList dirs;
    GetFileList(files);
    GetDirList(dirs);
    for (int i = 0; i < files.Count(); ++i)
        if (DeleteFile(files.Name(i), false))
            ++FCount;
    bool ok = true;
    // The call stands before "&& ok" so that the remaining folders are still worked on after one
    // has failed.
    for (int i = 0; i < dirs.Count(); ++i)
        ok = deleteTree(dirs.Name(i), true, FCount, depth + 1) && ok;
    // RMD takes a name relative to the parent, so the session has to leave the folder before
    // removing it.
    ChangeOneDirUp();
    if (DelRoot)
        ok = DeleteDir(DName) && ok;
    return ok;
}

bool TExtFtp::DeleteEmptyDirs(const QString &DName, bool DelRoot, int &DCountOut, const std::function<bool()> &WasCanceled)
{
    return deleteEmptyDirs(DName, DelRoot, DCountOut, WasCanceled, 0);
}

bool TExtFtp::deleteEmptyDirs(const QString &DName, bool DelRoot, int &DCountOut, const std::function<bool()> &WasCanceled,
                              int depth)
{
    if (!enterTreeDir(DName, depth))
        return false;
    InvalidateListing();
    TDirectoryList dirs;
    GetDirList(dirs);
    bool ok = true;
    // Sub-folders come first, so a folder that held nothing but empty folders is empty itself by
    // the time it is judged. A cancel clears ok, which also keeps the folders above from being
    // removed.
    for (int i = 0; i < dirs.Count(); ++i) {
        if (WasCanceled && WasCanceled()) {
            ok = false;
            break;
        }
        ok = deleteEmptyDirs(dirs.Name(i), true, DCountOut, WasCanceled, depth + 1) && ok;
    }
    InvalidateListing();
    TFileList files;
    TDirectoryList rest;
    // Both lists must really have been read, since a failed listing leaves them empty and the
    // folder would look deletable. They are fetched anew because the loop above may have removed
    // entries.
    const bool listed = GetFileList(files) && GetDirList(rest);
    ChangeOneDirUp();
    if (ok && listed && DelRoot && files.Count() == 0 && rest.Count() == 0) {
        if (DeleteDir(DName))
            ++DCountOut;
        else
            ok = false;
    }
    // Fills FList again for the folder the session has returned to.
    GetFileList();
    return ok;
}

// ---------------------------------------------------------------- transfers

static int codeForError(const EFtpError &e, int lastCode, int otherwise)
{
    // The kind of the exception decides first. A local I/O error means an unreadable source on an
    // upload and a failed download otherwise. Reply 425, "cannot open data connection", is looked
    // at only when the kind says nothing more exact.
    switch (e.kind()) {
    case EFtpError::Timeout: return frTimeout;
    case EFtpError::Socket:
    case EFtpError::Closed: return frConnectionLost;
    case EFtpError::Aborted: return frCancelled;
    case EFtpError::LocalIo: return otherwise == frUploadFailed ? frSourceRead : frDownloadFailed;
    default: break;
    }
    if (lastCode == 425)
        return frDataConnection;
    return otherwise;
}

int TExtFtp::RepeatTransfer(const QString &what, int failCode, const std::function<void()> &transfer,
                            const std::function<bool(const EFtpError &)> &final)
{
    // Runs one transfer up to MaxRepeats + 1 times, reconnecting into fCurrentDir in between. The
    // transfer function has to start from scratch at each call, and final may rule out another
    // round for reasons known only to the caller.
    if (!ReConnect(fCurrentDir, true, true))
        return frNoConnection;
    // fCancel is not cleared here: a Cancel that came before the transfer
    // started must stop it, not be lost.
    fAborted = false;
    settings().keepAlive = UseKeepAlive;
    int result = failCode;
    for (int round = 0; round <= MaxRepeats; ++round) {
        bool endLoop = false;
        try {
            transfer();
            result = frOk;
        } catch (const EFtpError &e) {
            recordError(e);
            result = codeForError(e, lastReply().code, failCode);
            // Only a lost connection or a time-out is worth a repeat.
            endLoop = !(e.isConnectionLoss() || e.kind() == EFtpError::Timeout) || final(e);
        }
        // An abort shows up as an error like a lost connection, so fAborted is what keeps the loop
        // from reconnecting after it.
        if (result == frOk || endLoop || fAborted || round == MaxRepeats)
            break;
        LogReconnect(what);
        sleepMs(200);
        if (!ReConnect(fCurrentDir, false, true)) {
            result = frNoConnection;
            break;
        }
    }
    settings().keepAlive = false;
    // The transfer may have succeeded while the control connection was dropped. Success is
    // reported only if the session is usable again, since the caller goes on working in the same
    // folder.
    if (result == frOk && !ReConnect(fCurrentDir, true, true))
        result = frConnectionLost;
    return result;
}

int TExtFtp::Flush(QIODevice &ASource, const QString &ADestFile, bool AAppend)
{
    return flushRaw(ASource, ModifyName(ADestFile), AAppend);
}

int TExtFtp::flushRaw(QIODevice &ASource, const QString &rawName, bool AAppend)
{
    const QString name = MakeQuotedPath(rawName);
    // The source is sent from its present position, not from 0, and a repeat goes back to that
    // point. -1 marks a sequential device, which allows one attempt only.
    const qint64 start = ASource.isSequential() ? -1 : ASource.pos();
    return RepeatTransfer(
        QStringLiteral("upload"), frUploadFailed,
        [&] {
            if (start >= 0)
                ASource.seek(start); // a repeat sends the whole file again
            store(ASource, name, AAppend, OnWork);
        },
        [&](const EFtpError &e) {
            // A source that cannot be rewound cannot be sent again.
            return start < 0 || e.kind() == EFtpError::Aborted || e.kind() == EFtpError::LocalIo;
        });
}

// Clears what an earlier attempt left. If 900 bytes had arrived and the file has shrunk to 500 by
// the next attempt, rewinding alone would leave 400 old bytes at the end. Devices other than files
// and buffers are only rewound.
static void resetDestination(QIODevice &dest)
{
    if (auto *f = qobject_cast<QFileDevice *>(&dest)) {
        f->seek(0);
        f->resize(0);
    } else if (auto *b = qobject_cast<QBuffer *>(&dest)) {
        b->seek(0);
        b->buffer().clear();
    } else {
        dest.seek(0);
    }
}

int TExtFtp::Fill(const QString &ASourceFile, QIODevice &ADest)
{
    return fillRaw(ModifyName(ASourceFile), ADest);
}

int TExtFtp::fillRaw(const QString &rawName, QIODevice &ADest)
{
    const QString name = MakeQuotedPath(rawName);
    return RepeatTransfer(
        QStringLiteral("download"), frDownloadFailed,
        [&] {
            resetDestination(ADest);
            retrieve(name, ADest, OnWork);
            // Leaves the device at its start so that the caller can read the data at once.
            ADest.seek(0);
        },
        [](const EFtpError &) { return false; });
}

int TExtFtp::CopyFile(const QString &ASourceFile, const QString &ADestFile)
{
    if (!QFileInfo::exists(ASourceFile))
        return frSourceMissing;
    if (ADestFile.isEmpty())
        return frNoDestName;
    QFile f(ASourceFile);
    if (!f.open(QIODevice::ReadOnly))
        return frSourceMissing;
    return Flush(f, ADestFile, false);
}

// ---------------------------------------------------------------- the remote folder of a run

namespace {
using remotepath::childPath;
using remotepath::parentPath;
using remotepath::samePath;
} // namespace

void TExtFtp::Abort()
{
    // Both flags are set before the connection is broken. The error this causes in a running
    // transfer then meets fAborted already set, and RepeatTransfer stops instead of reconnecting.
    fCancel = true;
    fAborted = true;
    breakConnection();
}

QString TExtFtp::ServerFolder()
{
    QString dir;
    return ReadCurrentDir(dir) ? dir : QString();
}

// Sets the starting folder of a run, creating it if asked. An empty path without create keeps the
// present folder. The folder is then read from the server, because EnterFolder and LeaveFolder
// compare paths with it, and identities noted for an earlier tree are dropped.
bool TExtFtp::EnterPath(const QString &path, bool create)
{
    const bool ok = create ? ForceDir(path) : (path.isEmpty() || ChangeToDir(path));
    if (!ok)
        return false;
    const QString now = ServerFolder();
    if (now.isEmpty())
        return false;
    fCurrentDir = now;
    fFolderIds.clear();
    fAliasFolders.clear();
    return true;
}

void TExtFtp::noteFolderIds()
{
    // Records which identity each folder path has, as far as the server sends identities.
    // EnterFolder and linkedElsewhere use this to recognise links that are listed as plain
    // folders.
    if (fCurrentDir.isEmpty() || fListingIds.self.isEmpty())
        return;
    fFolderIds.insert(fCurrentDir, fListingIds.self);
    // Only where not known yet: inside a link the parent is the target's.
    if (!fListingIds.parent.isEmpty() && fCurrentDir != QLatin1String("/"))
        fFolderIds.insert(parentPath(fCurrentDir), fFolderIds.value(parentPath(fCurrentDir), fListingIds.parent));
    QHash<QString, QString> seen; // identity -> the first folder that had it
    for (const TFtpListEntry &e : fListing) {
        if (e.type != TFtpListEntry::Dir || e.unique.isEmpty())
            continue;
        const QString path = childPath(fCurrentDir, e.name);
        fFolderIds.insert(path, e.unique);
        // The new listing decides afresh, so an old mark goes first. A sub-folder with the
        // identity of this folder or of its parent would lead back up and make a recursion go in
        // circles.
        fAliasFolders.remove(path);
        if (e.unique == fListingIds.self || e.unique == fListingIds.parent)
            fAliasFolders.insert(path);
        const auto first = seen.constFind(e.unique);
        if (first == seen.cend()) {
            seen.insert(e.unique, path);
        } else {
            // Two entries with one identity are the same folder, and nothing tells which of them
            // is the link, so both are marked: if "a" and "b" both have identity 7, neither is
            // entered.
            fAliasFolders.insert(path);
            fAliasFolders.insert(*first);
        }
    }
}

// Why `folder`, just entered from `parent`, is not the parent's sub-folder
// though the server reports its path as one (proftpd shows a link's own
// path): its listing names another parent, or another folder than the
// parent's listing did. Empty when it is, or the server gives no identities.
QString TExtFtp::linkedElsewhere(const QString &parent, const QString &folder)
{
    const QString parentId = fFolderIds.value(parent);
    // Read before the listing below, because noteFolderIds overwrites the entry for this folder
    // with the identity the folder gives for itself, and the comparison would then always agree.
    const QString listedId = fFolderIds.value(folder);
    if (parentId.isEmpty())
        return QString();
    const int reconnects = fReconnects.load();
    if (!CheckDirectoryListing())
        return QString();
    // A listing that had to reconnect went back in by the path: confirm it.
    if (fReconnects.load() != reconnects && !samePath(ServerFolder(), folder))
        return QStringLiteral("Folder \"%1\" was not found again after reconnecting").arg(folder);
    if (fListingIds.self.isEmpty())
        return QString();
    if ((!fListingIds.parent.isEmpty() && fListingIds.parent != parentId)
        || (!listedId.isEmpty() && fListingIds.self != listedId))
        return QStringLiteral("Folder \"%1\" is a link to a folder elsewhere").arg(folder);
    return QString();
}

// DoConnect sets fCurrentDir to the login folder, and this method does not correct it after its
// CWD. Callers set it themselves once this has returned true.
bool TExtFtp::reconnectInto(const QString &dir, const QString &what)
{
    LogReconnect(what);
    sleepMs(200);
    disconnect(false);
    if (!DoConnect(3, false))
        return false;
    ++fReconnects;
    InvalidateListing();
    try {
        cwd(MakeQuotedPath(dir));
    } catch (const EFtpError &e) {
        recordError(e);
        return false;
    }
    return true;
}

bool TExtFtp::EnterFolder(const QString &name, int depth)
{
    // Enters a direct sub-folder and confirms that the session really is in it. On failure it goes
    // back to the parent, or empties fCurrentDir when the position is unknown, after which
    // EnterFolder and LeaveFolder refuse to work until EnterPath sets it again.
    if (depth > MaxFolderDepth) {
        SetIndyError(QStringLiteral("Folder \"%1\" is nested deeper than %2 levels").arg(name).arg(MaxFolderDepth));
        log(TFtpLogKind::Error, QStringLiteral("Skipped: ") + fIdError);
        return false;
    }
    const QString parent = fCurrentDir;
    if (parent.isEmpty()) {
        SetIndyError(QStringLiteral("The current folder is not known"));
        return false;
    }
    const QString expected = childPath(parent, name);
    if (fAliasFolders.contains(expected)) {
        SetIndyError(QStringLiteral("Folder \"%1\" is listed as a folder that has another name there (a link)").arg(name));
        log(TFtpLogKind::Error, QStringLiteral("Skipped: ") + fIdError);
        return false;
    }
    InvalidateListing();
    try {
        cwd(MakeQuotedPath(name));
    } catch (const EFtpError &e) {
        recordError(e);
        // Refused: still in the parent. Lost: back into the parent, so the
        // caller's idea of where it is stays true.
        if (e.isConnectionLoss() && reconnectInto(parent, QStringLiteral("change directory")))
            fCurrentDir = ServerFolder();
        return false;
    }
    const QString now = ServerFolder(); // an unreadable answer counts as elsewhere
    QString why;
    // The path the server reports must be the one expected: from "/www", entering "x" and ending
    // in "/data/x" is a link. Only when the path agrees are the identities compared as well.
    if (!now.isEmpty() && samePath(now, expected)) {
        fCurrentDir = now;
        why = linkedElsewhere(parent, now);
        if (why.isEmpty())
            return true;
    } else {
        why = QStringLiteral("Folder \"%1\" leads to \"%2\", outside \"%3\"").arg(name, now, parent);
    }
    log(TFtpLogKind::Error, QStringLiteral("Skipped: ") + why);
    InvalidateListing();
    try {
        // Goes back by the full path, because CDUP from the target of a link could lead to the
        // target's own parent.
        cwd(MakeQuotedPath(parent));
        fCurrentDir = parent;
    } catch (const EFtpError &e) {
        recordError(e);
        if (!e.isConnectionLoss() || !reconnectInto(parent, QStringLiteral("change directory")))
            fCurrentDir = QString();
        else
            fCurrentDir = ServerFolder();
    }
    SetIndyError(why);
    return false;
}

bool TExtFtp::LeaveFolder()
{
    const QString here = fCurrentDir;
    if (here.isEmpty()) {
        SetIndyError(QStringLiteral("The current folder is not known"));
        return false;
    }
    // Worked out from the path before the command is sent, so that the server's answer can be
    // checked against it. If the two differ, fCurrentDir takes the server's folder and the result
    // is false.
    const QString parent = parentPath(here);
    InvalidateListing();
    try {
        cdup();
    } catch (const EFtpError &e) {
        recordError(e);
        // The CDUP may or may not have happened: a new connection goes to
        // the parent by its full path.
        if (!e.isConnectionLoss() || !reconnectInto(parent, QStringLiteral("change directory up"))) {
            fCurrentDir = e.isConnectionLoss() ? QString() : here;
            return false;
        }
    }
    const QString now = ServerFolder();
    fCurrentDir = now;
    if (!now.isEmpty() && samePath(now, parent))
        return true;
    SetIndyError(QStringLiteral("Going up from \"%1\" led to \"%2\"").arg(here, now));
    log(TFtpLogKind::Error, fIdError);
    return false;
}

bool TExtFtp::ListFolder(TRemoteListing &entries)
{
    entries.clear();
    if (!CheckDirectoryListing())
        return false;
    entries.reserve(fListing.size());
    // Names are passed on as the server spells them, which is what EnterFolder, Download and
    // RemoveFile expect. An entry of type Link is reported with isLink set and isDir clear.
    for (const TFtpListEntry &e : fListing) {
        TRemoteEntry r;
        r.name = e.name;
        r.isDir = e.type == TFtpListEntry::Dir;
        r.isLink = e.type == TFtpListEntry::Link;
        r.size = e.size;
        if (e.modified.isValid())
            r.modified = e.timeIsUtc ? e.modified.toUTC() : e.modified.toUTC();
        // Only an MLSD time in UTC counts as exact. FileTime returns such a time directly and asks
        // the server for all others.
        r.exactTime = fListingMlsd && e.timeIsUtc;
        entries.push_back(r);
    }
    return true;
}

bool TExtFtp::MakeFolder(const QString &name)
{
    // Takes the server's spelling without ModifyName and tries once; after a lost connection the
    // caller gets false rather than a repeat.
    InvalidateListing();
    try {
        const TFtpReply r = mkd(MakeQuotedPath(name));
        Q_UNUSED(r);
        return true;
    } catch (const EFtpError &e) {
        recordError(e);
        return false;
    }
}

bool TExtFtp::RemoveFolder(const QString &name)
{
    InvalidateListing();
    try {
        rmd(MakeQuotedPath(name));
        return true;
    } catch (const EFtpError &e) {
        recordError(e);
        return false;
    }
}

// The progress callback is held in OnWork for the length of this call only, since it may refer to
// objects of the caller, as the one from TWriteFtpThread does. The cached listing is dropped first
// because the upload changes the folder.
int TExtFtp::Upload(QIODevice &source, const QString &name, const TRemoteProgress &progress)
{
    InvalidateListing();
    OnWork = progress;
    const int r = flushRaw(source, name, false);
    OnWork = nullptr;
    return r;
}

// The device is emptied before each attempt and stands at its start after a success, so earlier
// content in it is lost.
int TExtFtp::Download(const QString &name, QIODevice &dest, const TRemoteProgress &progress)
{
    OnWork = progress;
    const int r = fillRaw(name, dest);
    OnWork = nullptr;
    return r;
}

qint64 TExtFtp::FileSize(const QString &name)
{
    // -1 means that the size could not be learned, which differs from an empty file's 0.
    // TWriteFtpThread then skips its size check and goes on to the rename.
    try {
        return size(MakeQuotedPath(name));
    } catch (const EFtpError &e) {
        recordError(e);
        return -1;
    }
}

QDateTime TExtFtp::FileTime(const TRemoteEntry &entry)
{
    if (entry.exactTime && entry.modified.isValid())
        return entry.modified;
    const QDateTime t = GetModTime(MakeQuotedPath(entry.name), false);
    return t.isValid() ? t.toUTC() : QDateTime();
}

bool TExtFtp::RenameOver(const QString &from, const QString &to)
{
    InvalidateListing();
    // Each new round starts only after a lost connection and a fresh listing. If the old name is
    // still listed, the rename did not take place and is sent again; if it is gone, the presence
    // of the new name is the result.
    for (int round = 0; round <= MaxRepeats; ++round) {
        try {
            rename(MakeQuotedPath(from), MakeQuotedPath(to));
            return true;
        } catch (const EFtpError &e) {
            recordError(e);
            if (!e.isConnectionLoss() || round == MaxRepeats)
                return false;
        }
        const QString here = fCurrentDir;
        if (here.isEmpty() || !reconnectInto(here, QStringLiteral("rename file")))
            return false;
        // reconnectInto leaves the login folder in this member, and ListFolder below would file
        // its identities under the wrong path.
        fCurrentDir = here;
        // Done before the connection broke only when the old name is gone
        // and the new one is there.
        TRemoteListing now;
        if (!ListFolder(now))
            return false;
        bool hasFrom = false, hasTo = false;
        for (const TRemoteEntry &e : now) {
            hasFrom = hasFrom || e.name == from;
            hasTo = hasTo || e.name == to;
        }
        if (!hasFrom)
            return hasTo;
    }
    return false;
}

bool TExtFtp::RemoveFile(const QString &name)
{
    InvalidateListing();
    if (!deleteRaw(name))
        return false;
    // Links to folders are removed as files, so the noted identity of this path has to go too. For
    // an ordinary file nothing was noted and the call has no effect.
    forgetFolder(childPath(fCurrentDir, name));
    return true;
}

void TExtFtp::forgetFolder(const QString &path)
{
    fAliasFolders.remove(path);
    const QString id = fFolderIds.take(path);
    if (id.isEmpty())
        return;
    // A folder entry that DELE removed was a link: the one folder beside it
    // that had the same identity has it alone again.
    const QString parent = parentPath(path);
    QStringList same;
    for (auto it = fFolderIds.cbegin(); it != fFolderIds.cend(); ++it)
        if (it.value() == id && it.key() != parent && parentPath(it.key()) == parent)
            same << it.key();
    // The mark is lifted only if exactly one folder with this identity is left and it is not the
    // parent's own. When "a" and "b" shared identity 7 and "b" was deleted, "a" can be entered
    // again; with two left, it would still be unclear which is the link.
    if (same.size() == 1 && fFolderIds.value(parent) != id)
        fAliasFolders.remove(same.first());
}

// Sends the time so that FileTime later reads the same one back: unshifted to a server that works
// in UTC, otherwise with the offset added. With TimeOffset 120, 12:00 UTC is sent as 14:00, from
// which GetModTime takes the two hours off again.
bool TExtFtp::SetFileTime(const QString &name, const QDateTime &utc)
{
    try {
        setModTime(MakeQuotedPath(name), MdtmIsUtc() ? utc.toUTC() : utc.toUTC().addSecs(qint64(TimeOffset) * 60));
        return true;
    } catch (const EFtpError &e) {
        recordError(e);
        return false;
    }
}
