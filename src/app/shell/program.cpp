#include "app/shell/program.h"

#include "app/core/translation.h"
#include "app/shell/hauptform.h"

#include <QApplication>
#include <QIcon>

int RunProgram(int argc, char **argv)
{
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
    return app.exec();
}
