// Entry of the headless test programs: as test_main.cpp, with a
// QCoreApplication, so that nothing of the widget libraries is linked.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <clocale>
#include <cstdlib>
#include <string>

int main(int argc, char **argv)
{
    const char *lang = getenv("LC_ALL");
    if (!lang || !*lang || std::string(lang) == "C" || std::string(lang) == "POSIX")
        setenv("LC_ALL", "C.UTF-8", 1);
    std::setlocale(LC_ALL, "");
    ::testing::InitGoogleTest(&argc, argv);
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("markloom-test"));
    return RUN_ALL_TESTS();
}
