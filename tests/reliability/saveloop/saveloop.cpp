// A stand-in for the program at the moment it saves: writes one of the
// user's files through the program's own writers again and again, two
// versions in turn, until it is killed. The reliability tests kill it at
// random moments and look at what is left on disk.
//
//   markloom-saveloop KIND FILE once A|B   write version A or B once, exit 0
//   markloom-saveloop KIND FILE loop       B, A, B, ... printing "saved N"
//                                          after each save, until killed
//   markloom-saveloop KIND FILE loop N     the same, but the N-th write kills
//                                          the process itself once its last
//                                          byte is written, before the file
//                                          is put in place
// KIND: document (the document writer), settings (the program settings
// file), project (a project file).
#include "app/core/atomicfile.h"
#include "app/core/programsettings.h"
#include "document/core/textfile.h"
#include "project/core/projectinfo.h"

#include <QCoreApplication>
#include <QString>

#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace {

int gKillAtWrite = 0; // 0: never

void countWrite(const QString &)
{
    static int writes = 0;
    if (++writes == gKillAtWrite)
        ::raise(SIGKILL);
}

bool saveDocument(const QString &file, bool b, QString *error)
{
    // Two sizes and two encodings, so a mix or a cut shows in the bytes.
    QByteArray text;
    const int lines = b ? 9000 : 14000;
    for (int i = 0; i < lines; ++i)
        text += (b ? "<p>zweite Fassung \xc3\xa4\xc3\xb6\xc3\xbc Zeile " : "<p>first version, line ")
              + QByteArray::number(i) + "</p>\n";
    return WriteTextFileAtomic(file, text, b ? lbLF : lbCRLF, b ? seUTF16LE : seUTF8, b, error);
}

bool saveSettings(const QString &file, bool b, QString *error)
{
    TSettingsContext ctx;
    ctx.UiLangCode = QStringLiteral("EN");
    ctx.ProjectFileUsable = [](const QString &) { return true; };
    TProgramSettings s(ctx);
    const QString v = b ? QStringLiteral("b") : QStringLiteral("a");
    s.StdPath = QStringLiteral("/home/user/site-%1/").arg(v);
    s.FindText = QString(b ? 3000 : 5000, b ? QLatin1Char('y') : QLatin1Char('x'));
    s.AutoSave = b ? 7 : 3;
    for (int i = 0; i < 15; ++i)
        s.RecentFiles.AddString(QStringLiteral("/home/user/site-%1/page%2.html").arg(v).arg(i));
    if (!s.Write(file)) {
        *error = s.LastError();
        return false;
    }
    return true;
}

bool saveProject(const QString &file, bool b, QString *error)
{
    TProjectInfo p(file);
    p.ProjName = b ? QStringLiteral("Second") : QStringLiteral("First");
    p.ProjPath = QStringLiteral("/home/user/site/");
    p.Host = b ? QStringLiteral("ftp.example.org") : QStringLiteral("ftp.example.com");
    const int n = b ? 500 : 800;
    for (int i = 0; i < n; ++i)
        p.Add(QStringLiteral("/home/user/site/%1/page%2.html").arg(b ? "b" : "a").arg(i), TTextProps{{i % 80 + 1, i + 1}, 0, 0});
    p.Changed = true;
    return WriteProjectFile(p, error);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 4) {
        std::fprintf(stderr, "usage: markloom-saveloop document|settings|project FILE once A|B | loop\n");
        return 2;
    }
    const QString kind = args[1], file = args[2];
    bool (*save)(const QString &, bool, QString *) = nullptr;
    if (kind == QLatin1String("document"))
        save = saveDocument;
    else if (kind == QLatin1String("settings"))
        save = saveSettings;
    else if (kind == QLatin1String("project"))
        save = saveProject;
    else
        return 2;
    QString error;
    if (args[3] == QLatin1String("once") && args.size() > 4) {
        if (!save(file, args[4] == QLatin1String("B"), &error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
        return 0;
    }
    if (args[3] != QLatin1String("loop"))
        return 2;
    if (args.size() > 4) {
        gKillAtWrite = args[4].toInt();
        SetAtomicWriteHook(countWrite);
    }
    for (quint64 n = 0;; ++n) {
        if (!save(file, n % 2 == 0, &error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
        std::printf("saved %llu\n", static_cast<unsigned long long>(n + 1));
        std::fflush(stdout);
    }
}
