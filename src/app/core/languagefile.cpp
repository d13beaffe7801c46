/*
 * Decides which file holds the interface language and reads or writes the code stored there.
 * LocateLanguageFile starts from a default name, which stands unless "ini" or "portable" supplies
 * a value; then folder and file name are worked out separately and joined into an absolute path.
 * It does not open the language file itself: ReadLangId and WriteLangId take the path and each use
 * an INI object of their own.
 */
#include "app/core/languagefile.h"

#include <QDir>
#include <QFileInfo>

#include "app/core/unicodeinifile.h"

namespace {

QString WithSlash(const QString &path)
{
    // An empty path stays empty; adding "/" would turn it into the root folder.
    if (path.isEmpty() || path.endsWith(QLatin1Char('/')))
        return path;
    return path + QLatin1Char('/');
}

QString FolderPart(const QString &name) // with trailing "/", or empty
{
    const qsizetype slash = name.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : name.left(slash + 1);
}

QString FilePart(const QString &name)
{
    // Without a slash lastIndexOf gives -1, so mid(0) returns the whole name.
    return name.mid(name.lastIndexOf(QLatin1Char('/')) + 1);
}

QString WithCfgExtension(const QString &fileName)
{
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    // A dot in first place belongs to the name: "my.ini" becomes "my.cfg", but ".my" becomes
    // ".my.cfg".
    return (dot > 0 ? fileName.left(dot) : fileName) + QLatin1String(".cfg");
}

QString Absolute(const QString &name, const QString &currentDir)
{
    if (name.startsWith(QLatin1Char('/')))
        return QDir::cleanPath(name);
    return QDir::cleanPath(WithSlash(currentDir) + name);
}

} // namespace

TLanguageFileChoice LocateLanguageFile(const TLanguageFileInput &in)
{
    TLanguageFileChoice out;
    const QString cfgName = in.LangFileName.isEmpty() ? in.ProgName + QLatin1String(".cfg")
                                                      : FilePart(in.LangFileName);
    QString defaultName;
    if (in.LangFileName.startsWith(QLatin1Char('/')))
        defaultName = in.LangFileName;
    else
        defaultName = WithSlash(in.AppPath) + (in.LangFileName.isEmpty() ? cfgName : in.LangFileName);
    out.LangFileName = defaultName;

    const TCommandLine cl(in.Arguments, in.PathExists);
    if (const auto lang = cl.LastValue(QStringLiteral("lang"))) {
        out.LangForced = true;
        out.ForcedLangCode = lang->left(2).toLower();
    }
    const bool portable = cl.HasOption(QStringLiteral("portable"));
    QString value;
    if (const auto ini = cl.LastValue(QStringLiteral("ini")))
        value = ExpandEnvironment(*ini, in.Environment);
    // An "ini" value that expands to nothing is treated like a missing one. The added slash sends
    // the program folder into the folder branch below.
    if (value.isEmpty() && portable)
        value = WithSlash(in.ProgPath);
    if (value.isEmpty())
        return out;

    if (value.endsWith(QLatin1Char('/'))) {
        out.LangFileName = Absolute(value + cfgName, in.CurrentDir);
        return out;
    }
    // Without "portable" only the folder of the value matters. For program "app" and no explicit
    // LangFileName, "/a/b.ini" gives "/a/app.cfg", and with "portable" "/a/b.cfg".
    const QString file = portable ? WithCfgExtension(FilePart(value)) : cfgName;
    // With "portable" and program folder "/opt/k/", the value "sub/x.ini" ends as
    // "/opt/k/sub/x.cfg".
    QString folder;
    if (value.startsWith(QLatin1Char('/')))
        folder = FolderPart(value);
    else if (portable)
        folder = WithSlash(in.ProgPath) + FolderPart(value);
    else if (!value.contains(QLatin1Char('/')))
        folder = FolderPart(defaultName);
    else
        folder = FolderPart(Absolute(value, in.CurrentDir));
    out.LangFileName = Absolute(folder + file, in.CurrentDir);
    return out;
}

QString ReadLangId(const QString &langFileName)
{
    const TMemIniFile ini(langFileName);
    // Trimming comes before the cut, so leading blanks do not use up the two characters: " DE_at"
    // gives "de".
    return ini.ReadString(QStringLiteral("Language"), QStringLiteral("LangID"), QString())
        .trimmed()
        .left(2)
        .toLower();
}

bool WriteLangId(const QString &langFileName, const QString &code, QString *error)
{
    const QString folder = QFileInfo(langFileName).absolutePath();
    // mkpath also succeeds when the folder already exists. On failure there is no INI object yet
    // to supply the message, so it is built from the file name.
    if (!QDir().mkpath(folder)) {
        if (error)
            *error = IniWriteErrorText(langFileName);
        return false;
    }
    // The plain INI object: it never retries a failed write on destruction,
    // so the caller alone reports the failure.
    TMemIniFile ini(langFileName);
    ini.WriteString(QStringLiteral("Language"), QStringLiteral("LangID"), code);
    const bool ok = ini.UpdateFile();
    if (!ok && error)
        *error = ini.LastError();
    return ok;
}
