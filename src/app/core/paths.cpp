/*
 * Works out where the program and its settings live and offers string helpers for "/"-separated
 * paths. Folder results carry a trailing "/", so a file name can be appended directly.
 * InitProgramLocation has to run before ComputeAppPath, which falls back to ProgPath.
 */
#include "app/core/paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace paths {

QString IncludeTrailingDelimiter(const QString &path)
{
    // An empty path stays empty; adding "/" would turn it into the root folder.
    if (path.isEmpty() || path.endsWith(QLatin1Char('/')))
        return path;
    return path + QLatin1Char('/');
}

void InitProgramLocation(TProgramPaths &p)
{
    // Also usable before the application object exists.
    QString exe;
    if (QCoreApplication::instance())
        exe = QCoreApplication::applicationFilePath();
    if (exe.isEmpty())
        exe = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    const QFileInfo fi(exe);
    p.ProgPath = IncludeTrailingDelimiter(fi.absolutePath());
    // Cuts only the last extension: "tool-1.2.bin" gives "tool-1.2".
    p.ProgName = fi.completeBaseName();
}

QString ComputeAppPath(const TProgramPaths &p)
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (!base.isEmpty()) {
        const QString dir = QDir(base).filePath(p.VendorDir);
        // mkpath also succeeds when the folder already exists.
        if (QDir().mkpath(dir))
            return IncludeTrailingDelimiter(dir);
    }
    return p.ProgPath;
}

QString ComputeUserPath()
{
    QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (docs.isEmpty())
        docs = QDir::homePath();
    return IncludeTrailingDelimiter(docs);
}

static bool isAbsoluteName(const QString &name)
{
    // A colon anywhere counts as a drive, so such a name is never placed below appPath.
    return name.startsWith(QLatin1Char('/')) || name.startsWith(QLatin1String("\\\\"))
           || name.contains(QLatin1Char(':'));
}

QString ResolveIniOption(const QString &value, const QString &appPath)
{
    QString name = value;
    // Both separators count, so a dot in a folder name does not pass for an extension:
    // "C:\my.dir\conf" gets ".ini". Without a separator the result is -1 and the whole name is
    // tested.
    const int slash = std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
    if (!name.mid(slash + 1).contains(QLatin1Char('.')))
        name += QLatin1String(".ini");
    if (isAbsoluteName(name))
        return name;
    return IncludeTrailingDelimiter(appPath) + name;
}

QString ChangeFileExt(const QString &fileName, const QString &ext)
{
    const int slash = fileName.lastIndexOf(QLatin1Char('/'));
    const int dot = fileName.lastIndexOf(QLatin1Char('.'));
    // A dot before the last slash belongs to a folder: "/a.b/file" with ".log" gives
    // "/a.b/file.log".
    if (dot > slash)
        return fileName.left(dot) + ext;
    return fileName + ext;
}

QString ExtractFilePath(const QString &fileName)
{
    const int slash = fileName.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : fileName.left(slash + 1);
}

QString ExtractFileName(const QString &fileName)
{
    return fileName.mid(fileName.lastIndexOf(QLatin1Char('/')) + 1);
}

bool IsSameOrSubFolder(const QString &inner, const QString &outer, Qt::CaseSensitivity cs)
{
    if (outer.isEmpty())
        return false;
    // cleanPath resolves ".." and doubled slashes in the text alone; symbolic links are not
    // followed.
    const QString a = IncludeTrailingDelimiter(QDir::cleanPath(inner));
    const QString b = IncludeTrailingDelimiter(QDir::cleanPath(outer));
    return a.startsWith(b, cs);
}

QString ShortFileVersion(const QString &version)
{
    return version.split(QLatin1Char('.')).mid(0, 3).join(QLatin1Char('.'));
}

QString MinimizeName(const QString &path, int maxChars)
{
    if (path.size() <= maxChars)
        return path;
    // No room for any of the path: a limit of 2 gives "..", a negative one an empty string.
    if (maxChars <= 3)
        return QStringLiteral("...").left(std::max(0, maxChars));
    // Keep the file name end visible: "/home/.../site/page.html".
    const int keepEnd = (maxChars - 3) * 2 / 3;
    // A limit of 20 leaves 17 characters: 11 for the end and 6 for the start.
    const int keepStart = maxChars - 3 - keepEnd;
    return path.left(keepStart) + QStringLiteral("...") + path.right(keepEnd);
}

} // namespace paths
