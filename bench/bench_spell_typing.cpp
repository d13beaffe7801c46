// links: app_shell spell_ui document_ui Qt6::Test
// Typing into a large page with spell checking on: the time from a key
// press until the editor has painted what it changed and the underline pass
// has run (with the extra paint a changed mark causes), per key, over a run of
// keys typed into the middle of the document. The same run with checking
// off gives the editor's own share. Prints the median, 99th percentile and
// maximum of each.
//
//   bench_spell_typing PAGE.html [KEYS] [DICT_FOLDER]
//   bench_spell_typing --main-window LANGID PAGE.html [KEYS] [end]
//
// The second form measures the program as the user meets it: the main
// window started with the page on its command line (settings of a first
// run in a folder of their own, the program's spelling language LANGID, a
// Windows language id: 1033 for en-US, 0 for none) and every key going
// through the window's handlers: status bar, modified state, checking.
// With "end" the keys go to the end of the longest line (the one line of a
// minified page) rather than into the middle of the text.
#include "benchmainwindow.h"
#include "document/ui/editorcontrol.h"
#include "document/ui/mdiform.h"
#include "spell/core/spellcheck.h"
#include "spell/ui/spellunderline.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <Qsci/qsciscintilla.h>
#include <algorithm>
#include <cstdio>

namespace {

struct TStats {
    double Median = 0, P99 = 0, Max = 0;
};

TStats statsOf(std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    TStats s;
    if (ms.empty())
        return s;
    s.Median = ms[ms.size() / 2];
    s.P99 = ms[std::min(ms.size() - 1, size_t(double(ms.size()) * 0.99))];
    s.Max = ms.back();
    return s;
}

std::vector<double> typeKeys(TMDIForm &w, int keys, bool atEnd = false)
{
    QsciScintilla *sci = w.TextBuffer->Sci();
    // Into the middle of the text (or at its end), a sentence with misspelt
    // words, so marks appear and change as words are typed.
    const int middle = w.TextBuffer->LineCount() / 2;
    if (atEnd) {
        // The end of the longest line: a minified page's one line, not the
        // empty line after its last line break.
        int longest = 0;
        for (int i = 1; i < w.TextBuffer->LineCount(); ++i)
            if (w.TextBuffer->LineLength(i) > w.TextBuffer->LineLength(longest))
                longest = i;
        w.TextBuffer->SetCaretXY(TBufferCoord{w.TextBuffer->LineLength(longest) + 1, longest + 1});
    } else {
        w.TextBuffer->SetCaretXY(TBufferCoord{1, middle});
    }
    QApplication::processEvents();
    const QString sentence = QStringLiteral("Ths is a sentense typed into the middel of a large page. ");
    std::vector<double> times;
    times.reserve(size_t(keys));
    for (int i = 0; i < keys; ++i) {
        const QChar c = sentence[i % sentence.size()];
        QElapsedTimer t;
        t.start();
        QTest::keyClick(sci, c.toLatin1());
        // What the key made the editor repaint (its own update region), then
        // the paint a changed mark asks for.
        QApplication::processEvents();
        QApplication::processEvents();
        times.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    return times;
}

int runMainWindow(const QString &source, int langId, int keys, bool atEnd)
{
    TBenchMainWindow run;
    TMDIForm *doc = run.Start(source, QStringLiteral("DictionaryLanguage=%1\r\n").arg(langId), QSize(1200, 900));
    if (!doc)
        return 2;
    doc->TextBuffer->Sci()->setFocus();
    std::printf("main window, language %d (document %d), document %.1f MB, %d lines\n", langId, doc->TextLangId(),
                double(doc->TextBuffer->Utf8View().size()) / 1e6, doc->TextBuffer->LineCount());
    typeKeys(*doc, 50, atEnd);
    const TStats s = statsOf(typeKeys(*doc, keys, atEnd));
    std::printf("keys: %d\n", keys);
    std::printf("main window: median %.2f ms, p99 %.2f ms, max %.2f ms\n", s.Median, s.P99, s.Max);
    // Nothing of the run is kept.
    doc->TextBuffer->SetModified(false);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc >= 4 && QByteArray(argv[1]) == "--main-window")
        return runMainWindow(QString::fromLocal8Bit(argv[3]), std::atoi(argv[2]), argc > 4 ? std::atoi(argv[4]) : 1000,
                             argc > 5 && QByteArray(argv[5]) == "end");
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s PAGE.html [KEYS] [DICT_FOLDER]\n", argv[0]);
        return 2;
    }
    const QString page = QString::fromLocal8Bit(argv[1]);
    const int keys = argc > 2 ? std::atoi(argv[2]) : 1000;
    const QString dicts = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QStringLiteral("/usr/share/hunspell");

    TSynEditSpellCheck checker(caText);
    checker.SetOptions(sscoAutoSpellCheck | sscoIgnoreSingleChars | sscoSuggestWords);
    checker.SetUseUserDictionary(false);
    if (!checker.LoadDictionaries(dicts) || !checker.SelectDictionary(quint16(0x0409))) {
        std::fprintf(stderr, "no en-US dictionary in %s\n", qPrintable(dicts));
        return 2;
    }

    TMDIForm w(nullptr, ftHtml);
    w.resize(1200, 900);
    if (!w.LoadText(page))
        return 2;
    auto *plugin = new TDrawAutoSpellCheckPlugin(w.TextBuffer, &checker, true);
    Q_UNUSED(plugin);
    w.show();
    if (!QTest::qWaitForWindowExposed(&w))
        return 2;
    w.TextBuffer->Sci()->setFocus();
    const QByteArrayView bytes = w.TextBuffer->Utf8View();
    std::printf("document: %s, %.1f MB, %d lines\n", qPrintable(page), double(bytes.size()) / 1e6,
                w.TextBuffer->LineCount());

    // Warm-up, then interleaved rounds with checking off and on.
    typeKeys(w, 50);
    std::vector<double> on, off;
    const int rounds = 4;
    for (int r = 0; r < rounds; ++r) {
        checker.SelectDictionary(0);
        plugin->ClearAll();
        const std::vector<double> a = typeKeys(w, keys / rounds);
        off.insert(off.end(), a.begin(), a.end());
        checker.SelectDictionary(quint16(0x0409));
        const std::vector<double> b = typeKeys(w, keys / rounds);
        on.insert(on.end(), b.begin(), b.end());
    }
    const TStats sOn = statsOf(on), sOff = statsOf(off);
    std::printf("keys per mode: %zu\n", on.size());
    std::printf("checking on : median %.2f ms, p99 %.2f ms, max %.2f ms\n", sOn.Median, sOn.P99, sOn.Max);
    std::printf("checking off: median %.2f ms, p99 %.2f ms, max %.2f ms\n", sOff.Median, sOff.P99, sOff.Max);
    return 0;
}
