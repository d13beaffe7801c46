// The program finds its data beside itself (build folder, portable copy)
// and below an install prefix.
#include "app/core/datapath.h"
#include "common/testutil.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

TEST(DataPath, BesideTheProgramOrInTheInstallLayout)
{
    QTemporaryDir tmp;
    const QString root = QDir::cleanPath(tmp.path());
    // Build folder: the data lies beside the program.
    ASSERT_TRUE(QDir().mkpath(root + "/build/bin"));
    ASSERT_TRUE(testutil::writeFile(root + "/build/bin/html-codes.txt", "x"));
    EXPECT_EQ(paths::FindDataPath(root + "/build/bin/"), root + "/build/bin/");
    EXPECT_EQ(paths::FindDataPath(root + "/build/bin"), root + "/build/bin/");
    // Install prefix: <prefix>/bin with the data in <prefix>/share/markloom.
    ASSERT_TRUE(QDir().mkpath(root + "/usr/bin"));
    ASSERT_TRUE(QDir().mkpath(root + "/usr/share/markloom"));
    ASSERT_TRUE(testutil::writeFile(root + "/usr/share/markloom/html-codes.txt", "x"));
    EXPECT_EQ(paths::FindDataPath(root + "/usr/bin/"), root + "/usr/share/markloom/");
    // A portable copy that carries its data wins over an installed one.
    ASSERT_TRUE(testutil::writeFile(root + "/usr/bin/html-codes.txt", "x"));
    EXPECT_EQ(paths::FindDataPath(root + "/usr/bin/"), root + "/usr/bin/");
    // Another layout, as configured: the data found from the programs' folder.
    ASSERT_TRUE(QDir().mkpath(root + "/opt/ml/libexec"));
    ASSERT_TRUE(QDir().mkpath(root + "/opt/ml/data/markloom"));
    ASSERT_TRUE(testutil::writeFile(root + "/opt/ml/data/markloom/html-codes.txt", "x"));
    EXPECT_EQ(paths::FindDataPath(root + "/opt/ml/libexec/", "../data/markloom"), root + "/opt/ml/data/markloom/");
    EXPECT_EQ(paths::FindDataPath(root + "/opt/ml/libexec/"), root + "/opt/ml/libexec/")
        << "not where this build installs its data";
    // Neither: the program folder, as before.
    ASSERT_TRUE(QDir().mkpath(root + "/bare/bin"));
    EXPECT_EQ(paths::FindDataPath(root + "/bare/bin/"), root + "/bare/bin/");
}

TEST(DataPath, TheTestProgramsFindTheBuildFoldersData)
{
    // The test programs live in build/tests, the data in build/bin: neither
    // layout, so the program folder is the answer.
    EXPECT_FALSE(paths::DataPath().isEmpty());
    EXPECT_TRUE(paths::DataPath().endsWith('/'));
    EXPECT_EQ(paths::FindDataPath(MARKLOOM_BINARY_DIR "/bin"), QStringLiteral(MARKLOOM_BINARY_DIR "/bin/"));
}
