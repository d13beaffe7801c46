#pragma once
// Where the program's files live. Process-wide values are computed once
// before the first window exists; the main window fills the rest at start-up.
#include <QString>

struct TProgramPaths {
    QString ProgPath;     // folder of the program file, with trailing "/"
    QString ProgName;     // program file name without folder and extension
    QString VendorDir = QStringLiteral("Kestrel-Works");
    QString AppPath;      // per-user settings folder, with trailing "/"
    QString UserPath;     // documents folder, with trailing "/"
    QString IniName;      // program settings file
    QString LogName;      // transfer log: IniName with extension "log"
    QString StdPath;      // root of the projects, with trailing "/"
    QString ProjFilePath; // StdPath + "Tessel-Projects"
    QString HtmPath;      // folder of the current project, with trailing "/"
};

namespace paths {

// Program folder and name from argv[0] / the running executable.
void InitProgramLocation(TProgramPaths &p);
// The XDG configuration folder + VendorDir, created with its parents; the
// program folder when that is unknown or cannot be created.
QString ComputeAppPath(const TProgramPaths &p);
// The user's documents folder with trailing "/".
QString ComputeUserPath();

// Value of the "ini" option turned into a settings file name: a name
// without "." in its file part gets ".ini"; an absolute name (or one in the
// drive/UNC notation of stored Windows settings) is used as it is; any other
// name is taken relative to AppPath.
QString ResolveIniOption(const QString &value, const QString &appPath);

QString IncludeTrailingDelimiter(const QString &path);
QString ChangeFileExt(const QString &fileName, const QString &ext); // ext with dot, or empty
QString ExtractFilePath(const QString &fileName);                  // folder with trailing "/"
QString ExtractFileName(const QString &fileName);

// Is folder `inner` the folder `outer` or inside it? Whole path components
// are compared, so "/web/site2" is not inside "/web/site".
bool IsSameOrSubFolder(const QString &inner, const QString &outer, Qt::CaseSensitivity cs);

// Keeps at most three dot-separated numbers: "6.3.0.5" -> "6.3.0".
QString ShortFileVersion(const QString &version);

// Text shortened with "..." in the middle of the path so that it fits
// maxChars characters (a UI-free stand-in for pixel-based shortening).
QString MinimizeName(const QString &path, int maxChars);

} // namespace paths
