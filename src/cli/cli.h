#pragma once
#include <QString>
#include <QStringList>
#include <QTextStream>
#include <functional>
#include <vector>

struct TCliCommand {
    QString name;
    QString summary;
    // args without the command name; returns the process exit code.
    std::function<int(const QStringList &args, QTextStream &out, QTextStream &err)> run;
};

// Called from a static initialiser in each subcommand's file:
//   static const bool registered = RegisterCliCommand({...});
bool RegisterCliCommand(TCliCommand command);
