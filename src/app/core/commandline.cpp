/*
 * Splits the arguments into options and file names once, in the constructor, and answers each
 * query from that list. Option names are compared only when a query asks for one, so parsing knows
 * no names and a short form can match several options. Two helpers expand %NAME% variables and
 * pick the settings file of a run.
 */
#include "app/core/commandline.h"

#include "app/core/paths.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace {

TCmdArg ParseArgument(const QString &text, const TCommandLine::TPathExists &pathExists)
{
    TCmdArg arg;
    arg.Text = text;
    // The number of leading marks to skip; 0 means a file name. "--ini=x" gives 2, and "/home"
    // gives 0 when that path exists.
    qsizetype start = 0;
    if (text.startsWith(QLatin1String("--")))
        start = 2;
    else if (text.startsWith(QLatin1Char('-')))
        start = 1;
    else if (text.startsWith(QLatin1Char('/')) && !pathExists(text))
        start = 1;
    if (start == 0)
        return arg;
    arg.IsOption = true;
    qsizetype sep = -1;
    // The first separator of either kind ends the name, so the value may hold more of them:
    // "-ini:a=b" gives the name "ini" and the value "a=b".
    for (qsizetype i = start; i < text.size(); ++i) {
        if (text[i] == QLatin1Char(':') || text[i] == QLatin1Char('=')) {
            sep = i;
            break;
        }
    }
    if (sep < 0) {
        arg.Name = text.mid(start);
    } else {
        arg.Name = text.mid(start, sep - start);
        arg.HasValue = true;
        arg.Value = text.mid(sep + 1);
    }
    return arg;
}

} // namespace

TCommandLine::TCommandLine(const QStringList &arguments, TPathExists pathExists)
{
    if (!pathExists)
        pathExists = [](const QString &p) { return QFileInfo::exists(p); };
    FArgs.reserve(arguments.size());
    for (const QString &a : arguments)
        FArgs.append(ParseArgument(a, pathExists));
}

bool TCommandLine::MatchesOption(const QString &written, const QString &optionName)
{
    // Every text starts with the empty text, so a lone "-" has to be ruled out first. "LAN"
    // matches "lang", "language" does not.
    return !written.isEmpty() && written.size() <= optionName.size()
        && optionName.startsWith(written, Qt::CaseInsensitive);
}

QStringList TCommandLine::Values(const QString &optionName) const
{
    QStringList out;
    for (const TCmdArg &a : FArgs) {
        if (a.IsOption && a.HasValue && !a.Value.isEmpty() && MatchesOption(a.Name, optionName))
            out.append(a.Value);
    }
    return out;
}

std::optional<QString> TCommandLine::LastValue(const QString &optionName) const
{
    const QStringList v = Values(optionName);
    if (v.isEmpty())
        return std::nullopt;
    return v.last();
}

bool TCommandLine::HasOption(const QString &optionName) const
{
    for (const TCmdArg &a : FArgs) {
        if (a.IsOption && MatchesOption(a.Name, optionName))
            return true;
    }
    return false;
}

QStringList TCommandLine::Files() const
{
    QStringList out;
    for (const TCmdArg &a : FArgs) {
        if (!a.IsOption)
            out.append(a.Text);
    }
    return out;
}

QString ExpandEnvironment(const QString &text, const QProcessEnvironment &env)
{
    // At least one character must stand between the percent signs, so "%%" alone is copied
    // unchanged.
    static const QRegularExpression re(QStringLiteral("%([^%]+)%"));
    QString out;
    qsizetype pos = 0;
    auto it = re.globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        out += QStringView(text).mid(pos, m.capturedStart() - pos);
        const QString name = m.captured(1);
        // A variable that is set but empty vanishes, while an unset one keeps its percent signs.
        // Inserted values are not expanded again.
        out += env.contains(name) ? env.value(name) : m.captured(0);
        pos = m.capturedEnd();
    }
    out += QStringView(text).mid(pos);
    return out;
}


QString SettingsFileOf(const QStringList &arguments, const QString &appPath, const QString &progName)
{
    QString ini = appPath + progName + QStringLiteral(".ini");
    // Each value is resolved against appPath, not against the one before it, and the last one
    // stays.
    for (const QString &v : TCommandLine(arguments).Values(QStringLiteral("ini")))
        ini = paths::ResolveIniOption(v, appPath);
    return ini;
}
