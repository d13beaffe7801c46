#pragma once
// A main window started as on a first run, in a folder of its own: the
// settings go below "config", the home folder is "home", the root folder
// question is answered with "sites", and closing answers "No" to every
// question.
#include "app/core/unicodeinifile.h"
#include "app/shell/documentmanager.h"
#include "app/shell/hauptform.h"
#include "common/testutil.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

// The settings file the program uses with the settings folder configDir.
inline QString SettingsFileIn(const QString &configDir)
{
    return configDir + "/Kestrel-Works/" + QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName()
           + ".ini";
}

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_tmp.isValid());
        // Start-up moves the current folder; keep it inside this test's folder.
        QDir::setCurrent(m_tmp.path());
        m_config = m_tmp.filePath("config");
        QDir().mkpath(m_config);
        m_oldConfig = qgetenv("XDG_CONFIG_HOME");
        m_oldHome = qgetenv("HOME");
        m_oldData = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_CONFIG_HOME", m_config.toUtf8());
        // User data (the spelling user dictionaries) stays in the test's folder.
        qputenv("XDG_DATA_HOME", m_tmp.filePath("data").toUtf8());
        qputenv("HOME", m_tmp.filePath("home").toUtf8());
        m_sites = m_tmp.filePath("sites");
        QDir().mkpath(m_sites);
        THauptForm::SetFolderAsk([this](const QString &, const QString &) { return m_sites; });
    }
    void Start()
    {
        m_main = std::make_unique<THauptForm>(QStringList{"tessel"});
        ASSERT_TRUE(m_main->Init());
        m_docs = m_main->Documents();
    }
    // Started and shown as after a normal start, ready for keys and clicks;
    // call through ASSERT_NO_FATAL_FAILURE.
    void StartShown()
    {
        Start();
        m_main->ShowRestored();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_main.get()));
    }
    void TearDown() override
    {
        THauptForm::SetFolderAsk({});
        {
            testutil::MessageRecorder rec({}, QMessageBox::No);
            m_main.reset();
        }
        qputenv("XDG_CONFIG_HOME", m_oldConfig);
        qputenv("HOME", m_oldHome);
        if (m_oldData.isNull())
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME", m_oldData);
    }
    QString iniName() const { return SettingsFileIn(m_config); }
    // A settings file from an earlier run (the root folder already chosen),
    // filled in by the test; call through ASSERT_NO_FATAL_FAILURE.
    void writeConfig(const std::function<void(TUnicodeIniFile &)> &fill)
    {
        QDir().mkpath(QFileInfo(iniName()).absolutePath());
        auto ini = TUnicodeIniFile::CreateForWrite(iniName(), true);
        ini->WriteString("Config", "StdPath", m_sites + "/");
        fill(*ini);
        ASSERT_TRUE(ini->UpdateFile());
    }

    QTemporaryDir m_tmp;
    QByteArray m_oldConfig, m_oldHome, m_oldData;
    QString m_config, m_sites;
    std::unique_ptr<THauptForm> m_main;
    TDocumentManager *m_docs = nullptr;
};
