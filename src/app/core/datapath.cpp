/*
 * Finds the folder of the program's data by looking for one known file, first beside the program,
 * then in the install layout. DataPath keeps its first answer for the life of the process.
 */
#include "app/core/datapath.h"

#include "app/core/paths.h"

#include <QDir>
#include <QFileInfo>

namespace paths {

namespace {

// A file every data folder has; the others come with it.
bool holdsData(const QString &folder)
{
    return QFileInfo::exists(IncludeTrailingDelimiter(folder) + QStringLiteral("html-codes.txt"));
}

} // namespace

QString InstalledDataFromPrograms() { return QStringLiteral(MARKLOOM_DATA_FROM_PROGRAMS); }

QString FindDataPath(const QString &progPath, const QString &dataFromPrograms)
{
    const QString prog = IncludeTrailingDelimiter(progPath);
    if (prog.isEmpty() || holdsData(prog))
        return prog;
    // "/usr/bin/" with "../share/markloom" becomes "/usr/share/markloom"; cleaning drops a
    // trailing delimiter, so it is added again on return.
    const QString shared = QDir::cleanPath(prog + dataFromPrograms);
    if (holdsData(shared))
        return IncludeTrailingDelimiter(shared);
    return prog;
}

QString DataPath()
{
    static const QString path = [] {
        TProgramPaths p;
        InitProgramLocation(p);
        return FindDataPath(p.ProgPath);
    }();
    return path;
}

} // namespace paths
