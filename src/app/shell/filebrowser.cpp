/*
 * Keeps the current folder as one string that only SetFolder writes, so GoUp goes through it too.
 * Creating and deleting change the disk but no member. Both report through a TResult whose Path is
 * filled even on failure.
 */
#include "app/shell/filebrowser.h"

#include "app/core/folderops.h"
#include "app/core/textutil.h"
#include "app/core/translation.h"

#include <QDir>
#include <QFile>

void TFileBrowser::SetFolder(const QString &folder)
{
    FFolder = folder.isEmpty() ? QString() : folderops::WithTrailingDelimiter(folderops::CleanFolder(folder));
}

bool TFileBrowser::Accepts(const QString &name, bool isDir) const
{
    // Tested before isDir, so folders starting with "~" are hidden too.
    if (name.isEmpty() || name.startsWith(QLatin1Char('~')))
        return false;
    if (isDir)
        return true;
    // Only the last dot counts: "a.min.js" is looked up as "js".
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return false;
    return FileTypeOfExt(name.mid(dot + 1), FTypeLists, ftNone) != ftNone;
}

QString TFileBrowser::GoUp()
{
    if (FFolder.isEmpty())
        return FFolder;
    const QString parent = folderops::ParentFolder(folderops::WithoutTrailingDelimiter(FFolder));
    SetFolder(parent);
    return FFolder;
}

QString TFileBrowser::Title(const QString &projectName)
{
    return tl("Project: ") + projectName;
}

TFileBrowser::TResult TFileBrowser::NewSubdirectory(const QString &name) const
{
    TResult r;
    const QString trimmed = name.trimmed();
    const QString base = FFolder.isEmpty() ? QStringLiteral("/") : FFolder;
    r.Path = folderops::WithoutTrailingDelimiter(base) + QLatin1Char('/') + trimmed;
    // A delimiter or ".." would lead out of the shown folder.
    const bool badName = trimmed.isEmpty() || trimmed.contains(QLatin1Char('/')) || trimmed.contains(QLatin1Char('\\'))
                         || trimmed == QLatin1String(".") || trimmed == QLatin1String("..");
    // mkdir comes last, so it runs only once the other checks have passed; it makes one level and
    // fails if the parent is gone.
    if (badName || QFileInfo::exists(r.Path) || QFileInfo(r.Path).isSymLink() || !QDir().mkdir(r.Path)) {
        r.Error = FormatS(tl("Cannot create directory: %s!"), {r.Path});
        return r;
    }
    r.Ok = true;
    return r;
}

QString TFileBrowser::DeleteQuestion(const QString &path)
{
    return FormatS(tl("Delete file: %s?"), {path});
}

TFileBrowser::TResult TFileBrowser::DeleteEntry(const QString &path)
{
    TResult r;
    r.Path = path;
    const QFileInfo fi(path);
    // exists() follows links and is false for a dangling one; isSymLink() still lets that be
    // trashed.
    if ((!fi.exists() && !fi.isSymLink()) || !folderops::MoveToTrash(path)) {
        r.Error = FormatS(tl("Cannot delete file: %s!"), {path});
        return r;
    }
    r.Ok = true;
    return r;
}
