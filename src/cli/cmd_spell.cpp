// markloom-cli spell: the program's spell checker over files, listing the
// misspelt words as "hunspell -l" does. Pages are checked as the window
// checks them: their text only, with character references decoded.
#include "app/core/datapath.h"
#include "cli/cli.h"
#include "document/core/textfile.h"
#include "spell/core/spellcheck.h"
#include "spell/core/spelllanguages.h"
#include "spell/core/spellwords.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace {

// The suffix is what follows the last dot, in lower case: A.HTML is a page, index.php.bak is not.
// The prefix test covers htm and html; shtml starts otherwise and is named by itself.
bool isPage(const QString &file)
{
    const QString ext = QFileInfo(file).suffix().toLower();
    return ext.startsWith(QLatin1String("htm")) || ext == QLatin1String("htt") || ext == QLatin1String("shtml")
           || ext == QLatin1String("php");
}

// Chooses one dictionary for the whole run, then passes the words of each readable file through
// the same visitor; the totals cover all files together.
int runSpell(const QStringList &args, QTextStream &out, QTextStream &err)
{
    if (args.isEmpty() || args.contains(QLatin1String("--help")) || args.contains(QLatin1String("-h"))) {
        QTextStream &s = args.isEmpty() ? err : out;
        s << "usage: markloom-cli spell [--lang LANG] [--dict FOLDER]... [--html|--text] [--count] FILE...\n\n"
             "Prints each misspelt word of the files on a line of its own, as\n"
             "\"hunspell -l\" does. LANG is a short name (en-us, de_DE) or a language\n"
             "id (0x0407); default en-us. Dictionaries are looked for in the FOLDERs,\n"
             "else in the program's \"dict\" folder and the system's Hunspell folders.\n"
             "Pages (htm*, htt, shtml, php) are checked in their text only; --html and\n"
             "--text decide for all files. --count prints the number of words\n"
             "checked and misspelt instead. Exits with 0 when every word is right,\n"
             "1 when some are not, 2 on errors.\n";
        return args.isEmpty() ? 2 : 0;
    }
    QString lang = QStringLiteral("en-us");
    QStringList folders, files;
    int mode = 0; // 0 by extension, 1 html, 2 text
    bool count = false;
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        // With nothing after it the option fails this test and drops to the -- branch below, which
        // ends the run with 2.
        if (a == QLatin1String("--lang") && i + 1 < args.size()) {
            lang = args[++i];
        } else if (a == QLatin1String("--dict") && i + 1 < args.size()) {
            folders << args[++i];
        } else if (a == QLatin1String("--html")) {
            mode = 1;
        } else if (a == QLatin1String("--text")) {
            mode = 2;
        } else if (a == QLatin1String("--count")) {
            count = true;
        } else if (a.startsWith(QLatin1String("--"))) {
            err << "markloom-cli spell: unknown option " << a << '\n';
            return 2;
        } else {
            files << a;
        }
    }
    if (files.isEmpty()) {
        err << "markloom-cli spell: no file given\n";
        return 2;
    }
    // 0 stands for no language: it stays when the name is unknown, comes out of a hex text that
    // cannot be read, and is refused below. 0x0407 loses its first two characters and is read in
    // base 16, giving 1031.
    quint16 id = 0;
    if (lang.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        bool ok = false;
        id = quint16(lang.mid(2).toUInt(&ok, 16));
    } else if (const int row = spelllang::GetLanguageIndex(lang); row >= 0) {
        id = spelllang::Language(row).Id;
    }
    TSynEditSpellCheck checker(caText);
    checker.SetOptions(sscoIgnoreSingleChars);
    // Folders given with --dict replace the default ones, they do not add to them.
    if (folders.isEmpty()) {
        const QString prog = QCoreApplication::applicationDirPath() + QLatin1Char('/');
        folders = TSynEditSpellCheck::DefaultDictionaryFolders(prog, paths::FindDataPath(prog));
    }
    // Has to precede SelectDictionary, which needs the dictionaries loaded. One that was skipped
    // is reported and does not end the run by itself.
    checker.LoadDictionaries(folders);
    for (const QString &m : checker.LoadMessages())
        err << "markloom-cli spell: skipped " << m << '\n';
    // The user's words count, but this run never changes them.
    checker.SetUseUserDictionary(true);
    if (id == 0 || !checker.SelectDictionary(id)) {
        err << "markloom-cli spell: no dictionary for \"" << lang << "\"\n";
        return 2;
    }
    bool failed = false;
    qint64 checked = 0, wrong = 0;
    for (const QString &file : files) {
        // Read as the editor reads it: its encoding found as a document's.
        QByteArray bytes;
        QString error;
        // A file that cannot be read costs only itself: the others are still checked, and failed
        // turns the status into 2 at the end.
        if (!ReadWholeFile(file, &bytes, &error)) {
            err << "markloom-cli spell: " << file << ": " << error << '\n';
            failed = true;
            continue;
        }
        TTextFileFormat info;
        // bytes is given away here and must not be used afterwards; each round of the loop has its
        // own.
        const QString text = QString::fromUtf8(DecodeTextFile(std::move(bytes), &info));
        // Shared by both ways of splitting the text, so pages and plain text are counted alike.
        // Words not marked Checkable are left out of both numbers.
        const auto visit = [&](const TSpellWord &w) {
            if (!w.Checkable)
                return;
            ++checked;
            if (!checker.CheckWord(w.Word)) {
                ++wrong;
                if (!count)
                    out << w.Word << '\n';
            }
        };
        // --html and --text override the extension: with --text even a page goes through the plain
        // word splitter.
        if (mode == 1 || (mode == 0 && isPage(file)))
            spellwords::ForEachPageWord(text, visit);
        else
            for (const TSpellWord &w : spellwords::Words(text, false))
                visit(w);
    }
    if (count)
        out << checked << " words, " << wrong << " misspelt\n";
    out.flush();
    // Outranks the misspelt words, whose number is incomplete when a file was not read.
    if (failed)
        return 2;
    return wrong ? 1 : 0;
}

const bool registered = RegisterCliCommand(
    {QStringLiteral("spell"), QStringLiteral("list the misspelt words of files (as hunspell -l)"), runSpell});

} // namespace
