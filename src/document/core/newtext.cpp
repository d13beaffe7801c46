/*
 * Decides what a new document starts with. NewTextSkeleton gives fixed lines for the types that
 * have them, while ChooseHtmlTemplate picks a page file for HTML, falling back from the chosen
 * folder to the project and then to the program's default page. The remaining functions prepare a
 * template's lines: they read a stored caret position, fill in the charset name and fit a caret to
 * the text. Nothing here loads a page or keeps state between calls.
 */
#include "document/core/newtext.h"

#include "app/core/paths.h"
#include "app/core/translation.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>

QStringList NewTextSkeleton(TFileTypes type, TSynEncoding encoding)
{
    switch (type) {
    case ftCss:
        // The empty second line gives SkeletonCaret a line to stand on. For seUTF8 the first line
        // becomes @charset "UTF-8";.
        return {ReplaceCharsetPlaceholder(QStringLiteral("@charset \"%s\";"), encoding), QString()};
    case ftPhp:
        return {QStringLiteral("<?php"), QString(), QStringLiteral("?>")};
    case ftVbs:
        return {QStringLiteral("' Visual Basic Script"), QString()};
    case ftPerl:
        return {QStringLiteral("#!/bin/perl"), QStringLiteral("require \"cgi-lib.pl\";"), QString()};
    default:
        return {};
    }
}

std::optional<TBufferCoord> ParseCaretLine(const QString &line)
{
    // At most nine digits per number, so toInt cannot overflow; a longer number makes the line
    // ordinary text.
    static const QRegularExpression form(QStringLiteral(R"(^\$[ \t]*(\d{1,9})[ \t]*,[ \t]*(\d{1,9})[ \t]*$)"));
    const QRegularExpressionMatch m = form.match(line);
    if (!m.hasMatch())
        return std::nullopt;
    return TBufferCoord{std::max(1, m.captured(2).toInt()), std::max(1, m.captured(1).toInt())};
}

QString ReplaceCharsetPlaceholder(const QString &line, TSynEncoding encoding)
{
    QString out = line;
    // Both UTF-16 encodings give "UTF-16", so the byte order cannot be told from the result.
    out.replace(QStringLiteral("%s"), QString::fromLatin1(CharsetNames[encoding]), Qt::CaseInsensitive);
    return out;
}

TBufferCoord ClampCaret(const TBufferCoord &pos, const QStringList &lines)
{
    TBufferCoord out;
    const int count = std::max<int>(1, int(lines.size()));
    out.Line = std::clamp(pos.Line, 1, count);
    const int length = lines.isEmpty() ? 0 : int(lines[out.Line - 1].size());
    out.Char = std::clamp(pos.Char, 1, length + 1);
    return out;
}

bool IsNetworkPath(const QString &dir)
{
    // Looks at the text alone, so the test itself does not wait for a share.
    return dir.startsWith(QLatin1String("\\\\")) || dir.startsWith(QLatin1String("//"));
}

namespace {

QString TemplateIn(const QString &folder)
{
    if (folder.isEmpty())
        return QString();
    return paths::IncludeTrailingDelimiter(folder) + QLatin1String(TemplateFileName);
}

bool IsFile(const QString &name)
{
    if (name.isEmpty())
        return false;
    const QFileInfo fi(name);
    return fi.exists() && fi.isFile();
}

TTemplateChoice ProgramDefault(const QString &progPath)
{
    // Without a default page the choice stays blank, and an empty File means an empty document.
    TTemplateChoice c;
    if (progPath.isEmpty())
        return c;
    const QString page = paths::IncludeTrailingDelimiter(progPath) + QLatin1String(DefaultPageName);
    if (IsFile(page)) {
        c.File = page;
        c.ProgramDefault = true;
    }
    return c;
}

} // namespace

TTemplateChoice ChooseHtmlTemplate(const QString &dir, const QString &htmPath, const QString &progPath,
                                   const TTemplateFolderAsk &ask)
{
    // The project's own template; without a project there is none (an empty
    // folder would make the name relative to the working directory).
    const QString projectTemplate = TemplateIn(htmPath);
    if (dir.isEmpty()) {
        if (IsFile(projectTemplate))
            return {projectTemplate, false, QString()};
        return ProgramDefault(progPath);
    }
    // No question is asked here, and the project's template is not considered either.
    if (IsNetworkPath(dir) || !ask)
        return ProgramDefault(progPath);
    QString folder;
    if (!ask(tl("Select subdirectory of template for new document"), dir, htmPath, folder) || folder.isEmpty())
        return ProgramDefault(progPath);
    const QString chosen = TemplateIn(folder);
    // A folder with its own template wins without a notice; the fallbacks below tell the user
    // which page is used instead.
    if (IsFile(chosen))
        return {chosen, false, QString()};
    const bool project = IsFile(projectTemplate);
    TTemplateChoice c = project ? TTemplateChoice{projectTemplate, false, QString()} : ProgramDefault(progPath);
    c.Notice = tl("No template found in:") + QLatin1Char('\n') + folder + QLatin1Char('\n')
               + (project ? tl("Using project default template!") : tl("Using program default template!"));
    return c;
}
