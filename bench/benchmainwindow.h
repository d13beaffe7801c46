#pragma once
// The main window started as a user starts it with a page on its command
// line, on settings of a first run in a folder of their own: a copy of the
// page in "site", which is also the root of projects, so no first-run
// question comes up. Yields the page's document window.
#include "app/shell/documentmanager.h"
#include "app/shell/hauptform.h"
#include "document/ui/mdiform.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

struct TBenchMainWindow {
    QTemporaryDir Home;
    QString File;
    std::unique_ptr<THauptForm> Main;

    // configLines: more lines for the settings' [Config] section, each
    // ending in "\r\n". Null when the window did not come up with the page.
    TMDIForm *Start(const QString &source, const QString &configLines = QString(), QSize size = QSize())
    {
        QDir().mkpath(Home.filePath("site"));
        File = Home.filePath("site/") + QFileInfo(source).fileName();
        QFile::copy(source, File);
        qputenv("XDG_CONFIG_HOME", Home.filePath("config").toUtf8());
        qputenv("XDG_DATA_HOME", Home.filePath("data").toUtf8());
        qputenv("XDG_CACHE_HOME", Home.filePath("cache").toUtf8());
        const QString folder = QFileInfo(File).absolutePath();
        QDir().mkpath(Home.filePath("config/Kestrel-Works"));
        QFile ini(Home.filePath("config/Kestrel-Works/")
                  + QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName() + QStringLiteral(".ini"));
        if (ini.open(QIODevice::WriteOnly))
            ini.write((QStringLiteral("[Config]\r\nStdPath=") + folder + QStringLiteral("/\r\n") + configLines).toUtf8());
        ini.close();
        THauptForm::SetFolderAsk([folder](const QString &, const QString &) { return folder; });
        Main = std::make_unique<THauptForm>(QStringList{QStringLiteral("tessel"), File});
        if (!Main->Init())
            return nullptr;
        if (size.isValid())
            Main->resize(size);
        Main->ShowRestored();
        if (!QTest::qWaitForWindowExposed(Main.get()))
            return nullptr;
        TMDIForm *doc = Main->Documents()->ActiveDocument();
        return doc && doc->TextName == File ? doc : nullptr;
    }
};
