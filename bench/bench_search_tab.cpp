// links: app_shell search_ui Qt6::Test
// The "Search in files" tab as a user runs it: the main window up with a
// page, the tab shown, "This directory" set to FOLDER, the text typed, "Start
// search" clicked; the time until the results tree holds every hit, and the
// peak memory above what the window took before the search.
//   bench_search_tab FOLDER TEXT [--types MASKS]
#include "app/shell/searchcontroller.h"
#include "app/ui/historycombo.h"
#include "benchmainwindow.h"
#include "search/ui/resulttree.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <cstdio>

static long statusKiB(const char *key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(int(qstrlen(key))).trimmed().split(' ').front().toLong();
    return -1;
}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: %s FOLDER TEXT [--types MASKS]\n", argv[0]);
        return 2;
    }
    const QString folder = QFileInfo(args[1]).absoluteFilePath() + QLatin1Char('/');
    const QString text = args[2];
    const qsizetype t = args.indexOf(QStringLiteral("--types"));
    const QString types = t > 0 && t + 1 < args.size() ? args[t + 1] : QStringLiteral("*");
    // The window comes up with a small page of its own, not the searched files.
    QTemporaryDir pageDir;
    const QString page = pageDir.filePath(QStringLiteral("start.html"));
    {
        QFile f(page);
        if (!f.open(QIODevice::WriteOnly) || f.write("<p>start</p>\n") < 0)
            return 2;
    }
    TBenchMainWindow w;
    if (!w.Start(page))
        return 2;
    auto *side = w.Main->findChild<QTabWidget *>(QStringLiteral("pcLeft"));
    QWidget *tab = side ? side->findChild<QWidget *>(QStringLiteral("tsSearch")) : nullptr;
    if (!tab)
        return 2;
    side->setCurrentWidget(tab);
    QApplication::processEvents();
    TSearchFilesPanel *panel = w.Main->Search()->FilesPanel();
    TResultTree *tree = w.Main->Search()->ResultsPage()->tvSearchresults;
    panel->rbSearchFolder->click();
    panel->hcSearchDir->setEditText(folder);
    panel->hcSearchTypes->setEditText(types);
    panel->cbSearchSubDir->setChecked(true);
    panel->hcSearch->setEditText(text);
    QApplication::processEvents();
    const long before = statusKiB("VmRSS:");
    QElapsedTimer clock;
    clock.start();
    panel->btnStartSearch->click();
    panel->WaitForRun();
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    const long peak = statusKiB("VmHWM:");
    int entries = 0;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        entries += tree->topLevelItem(i)->childCount();
    std::printf("search_tab_s: %.3f\nsearch_tab_entries: %d\nsearch_tab_rss_before_kb: %ld\n"
                "search_tab_peak_kb: %ld\nsearch_tab_peak_above_start_kb: %ld\n",
                seconds, entries, before, peak, peak - before);
    return entries > 0 ? 0 : 1;
}
