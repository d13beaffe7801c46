#include "app/shell/program.h"

#include <QApplication>
#include <QMainWindow>

int RunProgram(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Markloom"));
    QMainWindow w;
    w.setWindowTitle(QStringLiteral("Markloom"));
    w.show();
    return app.exec();
}
