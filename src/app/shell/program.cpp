#include "app/shell/program.h"

#include "app/core/atomicfile.h"
#include "app/core/commandline.h"
#include "app/core/datapath.h"
#include "app/core/paths.h"
#include "app/core/singleinstance.h"
#include "app/core/translation.h"
#include "app/shell/documentmanager.h"
#include "app/shell/hauptform.h"
#include "document/core/recovery.h"
#include "document/ui/mdiform.h"
#include "preview/core/previewlogic.h"

#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QLockFile>
#include <QMenuBar>
#include <QStandardPaths>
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
    // Whether the start brought the web engine in (it need not).
    QFile maps(QStringLiteral("/proc/self/maps"));
    const bool engine = maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libQt6WebEngineCore");
    const QString text = QStringLiteral("data=") + paths::DataPath() + QLatin1Char('\n') +
                         QStringLiteral("menus=") + menus.join(QLatin1Char('|')) + QLatin1Char('\n') +
                         QStringLiteral("webengine=") + QLatin1String(engine ? "loaded" : "not loaded") +
                         QLatin1Char('\n');
    WriteFileAtomic(fileName, text.toUtf8());
}

// Safety copies are written beside the documents, so two running programs
// must never name them alike: the first program of the user keeps the plain
// names ("page.html.tsv"), every other one marks its copies with its run.
std::unique_ptr<QLockFile> ChooseSafetyCopyNames()
{
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (!runtime.isEmpty()) {
        auto lock = std::make_unique<QLockFile>(runtime + QStringLiteral("/markloom-copies.lock"));
        lock->setStaleLockTime(0); // only a dead program's lock is stale
        if (lock->tryLock(0))
            return lock;
    }
    SetSafetyCopyTag(QLatin1Char('.') + QString::number(QCoreApplication::applicationPid()) + QLatin1Char('-')
                     + QString::number(QDateTime::currentMSecsSinceEpoch() % 100000000, 36));
    return nullptr;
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

    // A start with the settings file of a running program hands its files
    // to that program; "-newinstance" runs a copy of its own.
    const QStringList arguments = QApplication::arguments().mid(1);
    const TCommandLine commandLine(arguments);
    std::unique_ptr<TSingleInstance> instance;
    if (!commandLine.HasOption(QStringLiteral("newinstance"))) {
        TProgramPaths where;
        paths::InitProgramLocation(where);
        instance = std::make_unique<TSingleInstance>(
            SettingsFileOf(arguments, paths::ComputeAppPath(where), where.ProgName));
        if (instance->Start(QDir::currentPath(), commandLine.Files()) == TSingleInstance::siHandedOver)
            return 0;
    }
    const std::unique_ptr<QLockFile> plainCopyNames = ChooseSafetyCopyNames();

    // The language is decided before the first window exists.
    SetupTranslation(arguments);

    THauptForm main(QApplication::arguments());
    if (instance)
        QObject::connect(instance.get(), &TSingleInstance::OpenRequested, &main, &THauptForm::OpenFromOtherStart);
    if (!main.Init())
        return 0;
    main.ShowRestored();
    // The tests of a running program and its later starts need to see, from
    // outside, which documents it holds.
    const QString documentReport = qEnvironmentVariable("MARKLOOM_DOCUMENT_REPORT");
    if (!documentReport.isEmpty()) {
        auto *poll = new QTimer(&main);
        QObject::connect(poll, &QTimer::timeout, &main, [&main, documentReport, last = QString()]() mutable {
            QStringList names;
            for (const TMDIForm *w : main.Documents()->Windows())
                names << w->TextName;
            const QString text = names.join(QLatin1Char('\n')) + QLatin1Char('\n');
            if (text != last && WriteFileAtomic(documentReport, text.toUtf8()))
                last = text;
        });
        poll->start(50);
    }
    const QString report = qEnvironmentVariable("MARKLOOM_STARTUP_REPORT");
    if (!report.isEmpty())
        QTimer::singleShot(0, &main, [&main, report] {
            WriteStartupReport(main, report);
            main.close();
        });
    return app.exec();
}
