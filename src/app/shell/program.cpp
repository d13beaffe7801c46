#include "app/shell/program.h"

#include "app/core/atomicfile.h"
#include "app/core/datapath.h"
#include "app/core/translation.h"
#include "app/shell/hauptform.h"
#include "preview/core/previewlogic.h"

#include <QAction>
#include <QApplication>
#include <QIcon>
#include <QMenuBar>
#include <QTimer>

namespace {

// The install check starts an installed program and needs to know, without
// a screen to look at, where it found its data and what its menus say.
void WriteStartupReport(THauptForm &main, const QString &fileName)
{
    QStringList menus;
    for (QAction *a : main.menuBar()->actions())
        if (!a->text().isEmpty())
            menus << a->text();
    const QString text = QStringLiteral("data=") + paths::DataPath() + QLatin1Char('\n') +
                         QStringLiteral("menus=") + menus.join(QLatin1Char('|')) + QLatin1Char('\n');
    WriteFileAtomic(fileName, text.toUtf8());
}

} // namespace

int RunProgram(int argc, char **argv)
{
    PrepareWebEngine();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Markloom"));
    QApplication::setApplicationDisplayName(QStringLiteral("Markloom"));
    QApplication::setOrganizationName(QStringLiteral("Kestrel-Works"));
    QApplication::setApplicationVersion(QStringLiteral(MARKLOOM_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("markloom"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/markloom.png")));
    if (QIcon::themeName().isEmpty() || QIcon::themeName() == QLatin1String("hicolor"))
        QIcon::setThemeName(QStringLiteral("Adwaita"));

    // The language is decided before the first window exists.
    SetupTranslation(QApplication::arguments().mid(1));

    THauptForm main(QApplication::arguments());
    if (!main.Init())
        return 0;
    main.ShowRestored();
    const QString report = qEnvironmentVariable("MARKLOOM_STARTUP_REPORT");
    if (!report.isEmpty())
        QTimer::singleShot(0, &main, [&main, report] {
            WriteStartupReport(main, report);
            main.close();
        });
    return app.exec();
}
