#pragma once
// The command line of the GUI program: file names and the options "lang",
// "ini" and "portable".
//
// Rules (Linux form of the program's historical "/option" syntax):
//  - an argument beginning with "-" is an option ("--" is accepted as well);
//  - an argument beginning with "/" is an option only when it does not name
//    an existing file or folder, so absolute file names still open;
//  - an option is written name, or name ":" value ("=" is accepted too);
//  - the written name may be any leading part of the option's name and is
//    compared without regard to case ("-i:work" is "-ini:work");
//  - every other argument is a file name; unknown options are ignored.
//
// Usage:
//   TCommandLine cl(QCoreApplication::arguments().mid(1));
//   for (const QString &v : cl.Values("ini")) iniName = paths::ResolveIniOption(v, appPath);
//   const QStringList files = cl.Files();
#include <QList>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

struct TCmdArg {
    QString Text;          // the argument as given
    bool IsOption = false;
    QString Name;          // options: the written (possibly shortened) name
    bool HasValue = false; // options: ":" was present
    QString Value;         // options: the text after ":"
};

class TCommandLine {
public:
    using TPathExists = std::function<bool(const QString &)>;

    // `arguments` excludes the program itself. `pathExists` decides whether a
    // "/" argument names a path (default: the file system).
    explicit TCommandLine(const QStringList &arguments, TPathExists pathExists = {});

    // True when `written` is a leading part of `optionName` (not empty), case ignored.
    static bool MatchesOption(const QString &written, const QString &optionName);

    // Values of every occurrence of the option that carries ":" and a
    // non-empty value, in command-line order (a later one wins for callers
    // that keep one). An option written without a value is ignored here.
    QStringList Values(const QString &optionName) const;
    std::optional<QString> LastValue(const QString &optionName) const;
    // The option occurs at all (with or without a value): for flags.
    bool HasOption(const QString &optionName) const;
    // Every argument that is not an option, in order.
    QStringList Files() const;
    const QList<TCmdArg> &Arguments() const { return FArgs; }

private:
    QList<TCmdArg> FArgs;
};

// Replaces each %NAME% by the value of the environment variable NAME; names
// that are not set are left as written.
QString ExpandEnvironment(const QString &text, const QProcessEnvironment &env);


// The settings file of a run: appPath + progName + ".ini", or the last
// "ini" option resolved against appPath. arguments exclude the program.
QString SettingsFileOf(const QStringList &arguments, const QString &appPath, const QString &progName);
