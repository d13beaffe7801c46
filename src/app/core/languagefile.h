#pragma once
// The user-interface language file (normally AppPath + ProgName + ".cfg"):
// where it lives, and its one value, "LangID" in section "Language".
//
// LocateLanguageFile is the pure decision made once at start-up from the
// command line; SetupTranslation (translation.h) calls it with the real
// program folder, settings folder, arguments and environment.
//
// Command-line values (Linux form):
//  - "lang:xx"  forces the language for this run (first two characters,
//               lower case); the choice is then never written back.
//  - "ini:v"    %NAME% in v is replaced from the environment first. v ending
//               in "/" gives v + ProgName + ".cfg". Otherwise the file is
//               ProgName + ".cfg" (with "portable": v's file name with the
//               extension ".cfg") in: v's folder when v is absolute; with
//               "portable" the program folder (+ v's folder part when v
//               holds a "/"); without it the default folder when v holds no
//               "/", else v's folder taken from the current folder.
//  - "portable" without "ini" uses the program folder as v.
// Relative results are made absolute against the current folder at start-up,
// so a later change of the process's folder cannot move the file.
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include "app/core/commandline.h"

struct TLanguageFileInput {
    QString ProgPath;       // program folder, with trailing "/"
    QString ProgName;       // program file name without extension
    QString AppPath;        // XDG config folder + "Kestrel-Works", trailing "/"
    QString CurrentDir;     // process's folder at start-up
    QStringList Arguments;  // command line without the program itself
    QProcessEnvironment Environment;
    TCommandLine::TPathExists PathExists; // empty: the file system
    QString LangFileName;   // explicit name; empty: ProgName + ".cfg"
};

struct TLanguageFileChoice {
    QString LangFileName;
    bool LangForced = false; // "lang" was given: use ForcedLangCode, never store
    QString ForcedLangCode;
};

TLanguageFileChoice LocateLanguageFile(const TLanguageFileInput &in);

// "LangID" of section "Language", trimmed, at most two characters, lower case;
// empty when the file or the key is missing (meaning: the system's language).
QString ReadLangId(const QString &langFileName);
// Stores the code (empty for "&System default"), creating the folder when
// needed. The write is atomic; on failure false and *error holds the message.
bool WriteLangId(const QString &langFileName, const QString &code, QString *error = nullptr);
