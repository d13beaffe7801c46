// links: document_ui
// Opens a file in a document window, waits until the editor has painted
// (editable), then saves it; prints the times and the peak memory.
//   bench_document_open FILE [--type html|js|text] [--no-save]
#include "document/ui/mdiform.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <cstdio>

static long peakKiB()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').front().toLong();
    return -1;
}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: %s FILE [--type html|js|text] [--no-save]\n", argv[0]);
        return 2;
    }
    const QString file = args[1];
    TFileTypes type = ftHtml;
    const int ti = args.indexOf(QStringLiteral("--type"));
    if (ti > 0 && ti + 1 < args.size()) {
        const QString t = args[ti + 1];
        type = t == QLatin1String("js") ? ftJs : t == QLatin1String("text") ? ftText : ftHtml;
    }
    const bool save = !args.contains(QStringLiteral("--no-save"));

    QElapsedTimer clock;
    clock.start();
    TMDIForm w(nullptr, type);
    w.Encoding = seUTF8;
    w.UseBom = false;
    w.resize(1200, 800);
    bool painted = false;
    QObject::connect(w.TextBuffer, &TEditorControl::Painted, [&](int, int) { painted = true; });
    if (!w.LoadText(file))
        return 1;
    w.show();
    // Editable: loaded, shown, and the first screen drawn.
    while (!painted)
        app.processEvents(QEventLoop::WaitForMoreEvents);
    const qint64 openMs = clock.elapsed();
    // Typing works: one key stroke goes through.
    w.TextBuffer->SetCaretXY({1, 1});
    w.TextBuffer->SetSelText(QStringLiteral(" "));
    app.processEvents();
    const qint64 editMs = clock.elapsed();
    qint64 saveMs = -1;
    if (save) {
        w.TextName = file + QStringLiteral(".saved");
        QElapsedTimer s;
        s.start();
        if (!w.SaveText())
            return 1;
        saveMs = s.elapsed();
        QFile::remove(w.TextName);
    }
    std::printf("file=%s bytes=%lld open_to_editable_ms=%lld first_edit_ms=%lld save_ms=%lld peak_rss_mib=%.1f\n",
                qPrintable(QFileInfo(file).fileName()), QFileInfo(file).size(), openMs, editMs, saveMs,
                peakKiB() / 1024.0);
    return 0;
}
