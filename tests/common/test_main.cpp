// Test entry: prepares the environment before the QApplication exists, so
// every test runs headless and in UTF-8 whatever the caller's locale.
#include <gtest/gtest.h>

#include <QApplication>
#include <clocale>
#include <cstdlib>
#include <unistd.h>

int main(int argc, char **argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    if (geteuid() == 0)
        setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);
    const char *lang = getenv("LC_ALL");
    if (!lang || !*lang || std::string(lang) == "C" || std::string(lang) == "POSIX")
        setenv("LC_ALL", "C.UTF-8", 1);
    std::setlocale(LC_ALL, "");
    ::testing::InitGoogleTest(&argc, argv);
    // No OpenGL set-up here: as in the program, the web engine's library
    // asks for its shared context itself where it is linked in, and the
    // program makes it on first use where the engine is a plugin.
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("markloom-test"));
    return RUN_ALL_TESTS();
}
