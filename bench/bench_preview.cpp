// links: app_shell preview_ui Qt6::Test
// "F12 to painted preview": how long from the key in a document until the
// preview window shows the page, against the floor of a plain
// QWebEngineView loading the same file in a program of its own.
//
//   bench_preview plain FILE ROUNDS      QWebEngineView alone, its window
//                                        brought forward from behind another
//   bench_preview markloom FILE ROUNDS   the main window, F12 in the document
//
// FILE is an HTML page whose first element is the marker
// <div id="m" style="background:#RRGGBB;height:40px"></div>. Round 0 is the
// cold start (the web engine's processes start); every later round writes a
// new marker colour (the user edited the page) and waits for that colour on
// screen. "Painted" means a grab of the view shows the marker's colour.
// Prints one line per round: "round N ms".
#include "benchmainwindow.h"
#include "app/shell/previewcontroller.h"
#include "document/ui/editorcontrol.h"
#include "preview/core/previewlogic.h"
#include "preview/ui/webview.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>
#include <QWebEngineView>
#include <Qsci/qsciscintilla.h>
#include <cstdio>
#include <memory>

namespace {

// The pause before each measured round.
constexpr int kSettleMs = 150;

QRgb colourOf(int round) { return qRgb(20 + round * 7 % 200, 200 - round * 5 % 150, 90 + round * 3 % 100); }

QString withMarker(QString text, int round)
{
    const int at = text.indexOf(QLatin1String("background:#"));
    if (at >= 0)
        text.replace(at + 12, 6, QString::asprintf("%06x", colourOf(round) & 0xFFFFFF));
    return text;
}

bool painted(QWidget *view, QRgb colour)
{
    if (!view || !view->isVisible())
        return false;
    const QImage img = view->grab(QRect(10, 10, 4, 4)).toImage();
    return !img.isNull() && (img.pixel(1, 1) & 0xFFFFFF) == (colour & 0xFFFFFF);
}

// Waits, letting events run, until the view shows the colour; -1 on timeout.
qint64 waitPainted(const QElapsedTimer &clock, const std::function<QWidget *()> &view, QRgb colour)
{
    while (clock.elapsed() < 60000) {
        if (painted(view(), colour))
            return clock.elapsed();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
        QTest::qSleep(1);
    }
    return -1;
}

int runPlain(const QString &file, int rounds)
{
    const QString original = QString::fromUtf8([&] {
        QFile f(file);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }());
    // The window the user works in, as the document window is in the other
    // program: the view's window is behind it when a round starts.
    QWidget desk;
    desk.resize(1024, 768);
    desk.move(10, 10);
    desk.show();
    (void)QTest::qWaitForWindowActive(&desk, 2000);
    std::unique_ptr<QWebEngineView> view;
    for (int round = 0; round < rounds; ++round) {
        if (view) {
            desk.raise();
            desk.activateWindow();
            (void)QTest::qWaitForWindowActive(&desk, 2000);
        }
        QTest::qWait(kSettleMs); // as in the other program
        QElapsedTimer clock;
        clock.start();
        // The same work the preview does: the view made when it is first
        // needed (the preview window is made on the first F12), the page
        // written, then its window brought to the front.
        if (!view) {
            view = std::make_unique<QWebEngineView>();
            view->resize(1024, 768);
            view->move(10, 10);
        }
        QFile out(file);
        out.open(QIODevice::WriteOnly | QIODevice::Truncate);
        out.write(withMarker(original, round).toUtf8());
        out.close();
        view->load(QUrl::fromLocalFile(file));
        view->show();
        view->raise();
        view->activateWindow();
        std::printf("round %d %lld\n", round, waitPainted(clock, [&] { return view.get(); }, colourOf(round)));
        std::fflush(stdout);
    }
    return 0;
}

int runMarkloom(const QString &source, int rounds)
{
    TBenchMainWindow run;
    TMDIForm *doc = run.Start(source);
    if (!doc)
        return 2;
    THauptForm &main = *run.Main;
    const QString original = doc->TextBuffer->Text();
    auto *preview = main.findChild<TPreviewController *>(QStringLiteral("PreviewController"));
    TfrmWebView *window = preview->PreviewWindow();
    QTest::qWait(200);
    for (int round = 0; round < rounds; ++round) {
        if (round > 0) {
            // Back in the document (F12 in the preview).
            QTest::keyClick(window, Qt::Key_F12);
            (void)QTest::qWaitForWindowActive(&main, 2000);
        }
        // The page edited: a new marker colour.
        doc->TextBuffer->SetText(withMarker(original, round));
        QsciScintilla *editor = doc->TextBuffer->Sci();
        editor->setFocus();
        // The edit and the switch back are painted before the key, as they
        // are when a user presses it.
        QTest::qWait(kSettleMs);
        QElapsedTimer clock;
        clock.start();
        QTest::keyClick(editor, Qt::Key_F12);
        std::printf("round %d %lld\n", round,
                    waitPainted(clock, [&] { return static_cast<QWidget *>(window->View()); }, colourOf(round)));
        std::fflush(stdout);
        (void)QTest::qWaitForWindowActive(window, 2000);
    }
    doc->TextBuffer->SetModified(false);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    PrepareWebEngine();
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Kestrel-Works"));
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s plain|markloom FILE ROUNDS\n", argv[0]);
        return 2;
    }
    const QString mode = QString::fromLocal8Bit(argv[1]);
    const QString file = QFileInfo(QString::fromLocal8Bit(argv[2])).absoluteFilePath();
    const int rounds = std::max(1, atoi(argv[3]));
    return mode == QLatin1String("plain") ? runPlain(file, rounds) : runMarkloom(file, rounds);
}
