// markloom-cli: the engines of Markloom without the window. Each subcommand
// is a function registered in the table below; it returns the exit code.
#include "cli/cli.h"

#include <QCoreApplication>
#include <QTextStream>
#include <cstdio>

namespace {
// The list is created at the first call, so commands can register while other static objects are
// still being set up, whatever the order.
std::vector<TCliCommand> &registry()
{
    static std::vector<TCliCommand> commands;
    return commands;
}

void printUsage(QTextStream &out)
{
    out << "usage: markloom-cli <command> [options]\n\ncommands:\n";
    for (const auto &c : registry())
        out << "  " << c.name.leftJustified(10) << ' ' << c.summary << '\n';
    out << "\nmarkloom-cli <command> --help shows the options of a command.\n";
}
} // namespace

// Must run before main looks up the name. The constant result lets a call initialise a static
// variable.
bool RegisterCliCommand(TCliCommand command)
{
    registry().push_back(std::move(command));
    return true;
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("markloom-cli"));
    QCoreApplication::setApplicationVersion(QStringLiteral(MARKLOOM_VERSION));
    QTextStream out(stdout);
    QTextStream err(stderr);
    QStringList args = QCoreApplication::arguments();
    args.removeFirst();
    if (args.isEmpty() || args.first() == QLatin1String("--help") || args.first() == QLatin1String("-h")) {
        // Asking for help is a success: standard output and code 0. A missing command is an error:
        // standard error and code 2.
        printUsage(args.isEmpty() ? err : out);
        return args.isEmpty() ? 2 : 0;
    }
    if (args.first() == QLatin1String("--version")) {
        out << "markloom-cli " << MARKLOOM_VERSION << '\n';
        return 0;
    }
    // The command's name is taken off, so run gets only its own options, including a --help after
    // the name. If two commands share a name, the one registered first runs.
    const QString name = args.takeFirst();
    for (const auto &c : registry())
        if (c.name == name)
            return c.run(args, out, err);
    err << "markloom-cli: unknown command \"" << name << "\"\n";
    printUsage(err);
    return 2;
}
