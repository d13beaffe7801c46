#pragma once
// Shared by the fuzz targets: one QCoreApplication for the whole run (some
// readers translate texts or ask for standard folders), and a fixed folder
// of the process for the readers that only take a file name.
#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace fuzzutil {

inline void InitApp()
{
    static int argc = 1;
    static char name[] = "markloom-fuzz";
    static char *argv[] = {name, nullptr};
    static QCoreApplication *app = nullptr;
    if (!app) {
        setenv("LC_ALL", "C.UTF-8", 1);
        app = new QCoreApplication(argc, argv);
    }
}

// The folder is made once per process and reused for every input, so a run
// neither leaks files nor spends its time creating folders.
inline QString TempFolder()
{
    static const QString dir = [] {
        const QString d = QDir::tempPath() + QStringLiteral("/markloom-fuzz-%1").arg(QCoreApplication::applicationPid());
        QDir().mkpath(d);
        std::atexit([] { QDir(QDir::tempPath() + QStringLiteral("/markloom-fuzz-%1").arg(QCoreApplication::applicationPid())).removeRecursively(); });
        return d;
    }();
    return dir;
}

// Writes the input to TempFolder()/name, replacing what an earlier input left.
inline QString WriteInput(const QString &name, const uint8_t *data, size_t size)
{
    const QString path = TempFolder() + QLatin1Char('/') + name;
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        f.write(reinterpret_cast<const char *>(data), qint64(size));
        f.close();
    }
    return path;
}

inline QByteArray Bytes(const uint8_t *data, size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
}

} // namespace fuzzutil

// Every target starts its Qt before the first input.
#define MARKLOOM_FUZZ_INIT                                                                       \
    extern "C" int LLVMFuzzerInitialize(int *, char ***)                                          \
    {                                                                                            \
        fuzzutil::InitApp();                                                                      \
        return 0;                                                                                \
    }
