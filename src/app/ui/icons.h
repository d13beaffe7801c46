#pragma once
// Icons of commands: from the desktop's icon theme where it has one (some
// themes only ship the "-symbolic" variant), else a small picture of a few
// characters, so a tool bar never mixes pictures with bare captions.
#include <QIcon>
#include <QString>

QIcon ThemeIcon(const char *name);
QIcon TextIcon(const QString &text);
