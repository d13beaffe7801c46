/*
 * Expands a template, whose header defines variables, into an HTML file, and offers the same
 * expansion for text in memory. Both forms walk the lines through three zones: what precedes the
 * header is dropped, header lines fill a variable table, and body lines have their "[%name]"
 * placeholders replaced. The file form encodes the page in the format read from the template,
 * writes it under a temporary name and then renames it into place, keeping the replaced page as a
 * backup. It returns the page's name, or an empty string when no page was produced.
 */
#include "template/core/processtemplate.h"

#include "app/core/textutil.h"

#include "app/core/translation.h"
#include "document/core/textfile.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStringList>
#include <memory>

namespace {

// Spaces and every control character count as blank, as in the header rules.
bool isBlank(QChar c) { return c.unicode() <= 0x20; }

QString trimBlank(const QString &s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && isBlank(s.at(b)))
        ++b;
    while (e > b && isBlank(s.at(e - 1)))
        --e;
    return s.mid(b, e - b);
}

// Replaces the extension of the file name part (the last dot and what follows)
// or appends one when the name has none.
QString changeExt(const QString &name, const QString &ext)
{
    const qsizetype slash = name.lastIndexOf(u'/');
    const qsizetype dot = name.lastIndexOf(u'.');
    // A dot counts only behind the last slash: "a.b/page" has no extension and becomes
    // "a.b/page.html". With neither dot nor slash both are -1 and the extension is appended.
    if (dot > slash)
        return name.left(dot) + ext;
    return name + ext;
}

QString fileNameOnly(const QString &name) { return QFileInfo(name).fileName(); }


// Variables of one template. Names are case-folded on the way in and on lookup, so "[%TITLE]"
// finds a variable defined as "title".
class TVarTable {
public:
    // name "=" value ["//" comment]; the first definition of a name wins.
    void define(const QString &line)
    {
        QString name, value;
        const qsizetype eq = line.indexOf(u'=');
        // A line without "=" defines its name with an empty value, so its placeholder disappears
        // from the page instead of being left standing.
        if (eq < 0)
            name = trimBlank(line);
        else {
            name = trimBlank(line.left(eq));
            QString rest = line.mid(eq + 1);
            const qsizetype comment = rest.indexOf(QLatin1String("//"));
            if (comment >= 0)
                rest.truncate(comment);
            value = trimBlank(rest);
        }
        const QString key = name.toCaseFolded();
        if (!m_vars.contains(key))
            m_vars.insert(key, TVarField(value));
    }

    // The pointer leads into the table and holds only until the next define; null means the name
    // is unknown.
    const TVarField *find(const QString &name) const
    {
        const auto it = m_vars.constFind(name.toCaseFolded());
        return it == m_vars.cend() ? nullptr : &it.value();
    }

private:
    QHash<QString, TVarField> m_vars;
};

// Consumes t from the front. For "a [%x] b" with x = 1, open is 2 and close is 5, the name is "x",
// out becomes "a 1" and " b" is left. Inserted values go straight to out and are not searched
// again, so a placeholder inside a value stays as text.
QString expandLine(QString t, const TVarTable &vars)
{
    QString out;
    for (;;) {
        const qsizetype open = t.indexOf(QLatin1String("[%"));
        if (open < 0) {
            out += t;
            break;
        }
        const qsizetype close = t.indexOf(u']', open);
        if (close < 0) {
            // An unclosed placeholder is copied as it stands.
            out += t;
            break;
        }
        const QString name = t.mid(open + 2, close - open - 2);
        // The name is looked up untrimmed. An unknown one is copied with its brackets, which keeps
        // text that merely looks like a placeholder.
        if (const TVarField *v = vars.find(name))
            out += t.left(open) + v->FValue;
        else
            out += t.left(close + 1);
        t.remove(0, close + 1);
    }
    return out;
}

// Every break the document reader knows ends a line here, U+2028 included.
QStringList splitLines(const QString &text)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c != u'\r' && c != u'\n' && c != QChar(0x2028))
            continue;
        lines.append(text.mid(start, i - start));
        if (c == u'\r' && i + 1 < n && text.at(i + 1) == u'\n')
            ++i;
        start = i + 1;
    }
    // A break at the very end adds no empty line: "a\nb\n" gives two lines. ProcessTemplate
    // restores that last break from the format's FinalBreak.
    if (start < n)
        lines.append(text.mid(start));
    return lines;
}

enum class TZone { zBefore, zHeader, zBody };

// The working file is made new: a file or a symbolic link left under its
// name is removed first, so the write never goes through a link elsewhere.
bool writeWhole(const QString &name, const QByteArray &bytes)
{
    // exists() follows a link, so a link whose target is gone is noticed only by isSymLink().
    const QFileInfo old(name);
    if ((old.exists() || old.isSymLink()) && !QFile::remove(name))
        return false;
    QFile f(name);
    // NewOnly makes the open fail if something has taken the name again since the removal.
    if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return false;
    // The flush brings out errors of buffered data, such as a full disk, while they can still
    // change the result.
    const bool ok = f.write(bytes) == bytes.size() && f.flush();
    f.close();
    return ok && f.error() == QFileDevice::NoError;
}

} // namespace

// Gives a template's text with everything but the body blanked, and a function that expands one
// line with the header's variables. Without a complete header the body is all blanks and HasHeader
// stays false.
TTemplateView ReadTemplateView(const QString &text)
{
    TTemplateView view;
    // Shared because Expand keeps using the table after this function has returned.
    auto vars = std::make_shared<TVarTable>();
    view.Body = text;
    TZone zone = TZone::zBefore;
    qsizetype start = 0;
    const qsizetype n = text.size();
    while (start <= n) {
        qsizetype end = start;
        while (end < n && text.at(end) != u'\r' && text.at(end) != u'\n' && text.at(end) != QChar(0x2028))
            ++end;
        const QString t = trimBlank(text.mid(start, end - start));
        bool keep = false;
        if (t.isEmpty())
            keep = zone == TZone::zBody;
        else if (t.startsWith(QLatin1String("<!-- #var"), Qt::CaseInsensitive))
            zone = TZone::zHeader;
        else if (zone == TZone::zHeader && t.startsWith(QLatin1String("-->"))) {
            zone = TZone::zBody;
            view.HasHeader = true;
        } else if (zone == TZone::zHeader)
            vars->define(t);
        else
            keep = zone == TZone::zBody;
        // Dropped lines are overwritten character by character and their breaks left in place, so
        // an offset or line number in Body is the same in the source text.
        if (!keep)
            for (qsizetype i = start; i < end; ++i)
                view.Body[i] = u' ';
        if (end >= n)
            break;
        start = end + ((text.at(end) == u'\r' && end + 1 < n && text.at(end + 1) == u'\n') ? 2 : 1);
    }
    view.Expand = [vars](const QString &line) { return expandLine(line, *vars); };
    return view;
}

bool IsTemplateName(const QString &AFileName)
{
    return QFileInfo(AFileName).suffix().compare(QLatin1String("htt"), Qt::CaseInsensitive) == 0;
}

QString ProcessTemplate(const QString &AName, bool AInTransfer, const TTemplateReporter &AReport)
{
    const auto report = [&](TTemplateReportKind kind, const QString &text) {
        if (AReport)
            AReport({kind, text, AInTransfer});
    };

    // A missing file is not reported here; the caller sees only the empty name.
    if (!QFileInfo(AName).isFile())
        return QString();
    const QString tmpName = changeExt(AName, QStringLiteral(".tmp"));
    const QString htmlName = changeExt(AName, QStringLiteral(".html"));
    const QString bakName = htmlName + QStringLiteral(".bak");
    const QString shortName = fileNameOnly(AName);
    // A template named *.html or *.tmp would be overwritten by its own output.
    if (QFileInfo(tmpName) == QFileInfo(AName) || QFileInfo(htmlName) == QFileInfo(AName)) {
        report(TTemplateReportKind::trProblem,
               FormatS(tl("The HTML template would overwrite itself: %s"), {shortName}));
        return QString();
    }

    QByteArray bytes;
    QString error;
    if (!ReadWholeFile(AName, &bytes, &error)) {
        report(TTemplateReportKind::trProblem, FormatS(tl("Error reading \"%s\""), {AName}) + QLatin1Char('\n') + error);
        return QString();
    }
    TTextFileFormat info;
    const QStringList lines = splitLines(QString::fromUtf8(DecodeTextFile(std::move(bytes), &info)));

    report(TTemplateReportKind::trStatus, FormatS(tl("Processing HTML template: %s"), {shortName}));
    // Pending events are handled here, so other code can run between reading the template and
    // writing the page.
    if (AInTransfer && QCoreApplication::instance())
        QCoreApplication::processEvents();

    TVarTable vars;
    QStringList out;
    TZone zone = TZone::zBefore;
    bool headerEnded = false;
    for (const QString &line : lines) {
        qsizetype indent = 0;
        // Each leading space or tab comes back as one space, so two tabs become two spaces. Blanks
        // at the end of a line are dropped.
        while (indent < line.size() && (line.at(indent) == u' ' || line.at(indent) == u'\t'))
            ++indent;
        const QString t = trimBlank(line);
        if (t.isEmpty()) {
            if (zone == TZone::zBody)
                out.append(QString());
        } else if (t.startsWith(QLatin1String("<!-- #var"), Qt::CaseInsensitive)) {
            // This line opens a header from any zone, so one met in the body switches back to
            // reading definitions until the next "-->".
            zone = TZone::zHeader;
        } else if (zone == TZone::zHeader && t.startsWith(QLatin1String("-->"))) {
            zone = TZone::zBody;
            headerEnded = true;
        } else if (zone == TZone::zHeader) {
            vars.define(t);
        } else if (zone == TZone::zBody) {
            out.append(QString(indent, u' ') + expandLine(t, vars));
        }
    }

    // A header that never ends would swallow the whole page and replace the
    // published one by an empty file; it is refused like a missing header.
    if (!headerEnded) {
        report(TTemplateReportKind::trProblem,
               FormatS(tl("No header found in HTML template: %s"), {shortName}));
        QFile::remove(tmpName);
        return QString();
    }

    QString page = out.join(QLatin1Char('\n'));
    // The lines are joined with plain "\n"; EncodeText receives the template's own break kind
    // along with its encoding.
    if (info.FinalBreak && !out.isEmpty())
        page += QLatin1Char('\n');
    const QByteArray encoded = EncodeText(page.toUtf8(), info.LineBreak, info.Encoding, info.HadBom);
    // A page that comes out the same keeps its file and its time: a newer
    // time would make every publishing run send it again.
    {
        QFile old(htmlName);
        // The size is compared first, so a page of another length is not read. A missing file has
        // size 0, but then the open fails and writing goes on.
        if (old.size() == encoded.size() && old.open(QIODevice::ReadOnly) && old.readAll() == encoded) {
            QFile::remove(tmpName);
            return htmlName;
        }
    }
    // The new page is complete under its temporary name before the current one is touched.
    if (!writeWhole(tmpName, encoded)) {
        report(TTemplateReportKind::trProblem, FormatS(tl("Error writing \"%s\""), {tmpName}));
        QFile::remove(tmpName);
        return QString();
    }

    const auto renameFailed = [&](const QString &from, const QString &to) {
        report(TTemplateReportKind::trProblem,
               FormatS(tl("Cannot rename \"%s\" to \"%s\""), {from, to}));
        QFile::remove(tmpName);
        return QString();
    };
    // QFile::rename does not overwrite, so each target name must be free first: the old backup
    // goes, the current page takes its name, and then the new page moves in.
    if (QFileInfo::exists(bakName) && !QFile::remove(bakName))
        return renameFailed(htmlName, bakName);
    bool movedOld = false;
    if (QFileInfo::exists(htmlName)) {
        if (!QFile::rename(htmlName, bakName))
            return renameFailed(htmlName, bakName);
        // Remembers that the backup is the page just moved away, and so the one to put back if the
        // last rename fails.
        movedOld = true;
    }
    if (!QFile::rename(tmpName, htmlName)) {
        // Put the previous page back so that a failure never leaves no page.
        if (movedOld)
            QFile::rename(bakName, htmlName);
        return renameFailed(tmpName, htmlName);
    }
    return htmlName;
}

QString SaveTemplateAsHtml(const QString &ATextName, const TTemplateReporter &AReport)
{
    const QString result = ProcessTemplate(ATextName, false, AReport);
    // Comes on top of any problem ProcessTemplate has reported; for a missing template it is the
    // only message.
    if (result.isEmpty() && AReport)
        AReport({TTemplateReportKind::trProblem, tl("Error writing HTML template!"), false});
    return result;
}
