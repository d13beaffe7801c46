/*
 * Checks two ways of replacing a file's content. WriteFileAtomic writes through a symbolic link
 * and keeps the target's group and other permissions, whereas WriteScratchFile puts a plain file
 * in place of the link. With both, a write that runs out of space must return false, fill the
 * error text and leave the old bytes in place with no stray file beside them.
 */
#include "app/core/atomicfile.h"
#include "common/testutil.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(AtomicFile, ReplacesContentAndKeepsLinksAndPermissions)
{
    QTemporaryDir tmp;
    const QString target = tmp.filePath("real.txt");
    const QString link = tmp.filePath("link.txt");
    ASSERT_TRUE(testutil::writeFile(target, "old"));
    // Group read is set on purpose, so a replacement that came out with different group or other
    // rights shows up in the last check.
    QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
    ASSERT_TRUE(QFile::link(target, link));
    QString error;
    ASSERT_TRUE(WriteFileAtomic(link, "new content", &error)) << error.toStdString();
    EXPECT_EQ(testutil::readFile(target), "new content");
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    // The owner bits stay out of the mask, as Qt also reports the current user's rights and those
    // are not under test.
    const auto others = QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther;
    EXPECT_EQ(QFile::permissions(target) & others, QFile::ReadGroup);
}

TEST(AtomicFile, FullDiskLeavesOldFileIntact)
{
    QTemporaryDir tmp;
    testutil::RestrictedFolder dir(tmp.filePath("small"), 64);
    if (!dir.mounted())
        GTEST_SKIP() << "needs root to mount a small file system";
    const QString name = dir.path() + "/page.html";
    // 10000 bytes fit into the small folder, so this first write succeeds and only the replacement
    // can run out of space.
    const QByteArray old(10000, 'o');
    ASSERT_TRUE(testutil::writeFile(name, old));
    QString error;
    // Far more than fits: the write must fail and the old bytes must stay.
    EXPECT_FALSE(WriteFileAtomic(name, QByteArray(200000, 'n'), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(testutil::readFile(name), old);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"page.html"});
}

TEST(ScratchFile, ReplacesTheFileAndLeavesNoWorkingCopy)
{
    QTemporaryDir tmp;
    const QString name = tmp.filePath("~tessel.html");
    QString error;
    ASSERT_TRUE(WriteScratchFile(name, "first", &error)) << error.toStdString();
    ASSERT_TRUE(WriteScratchFile(name, "second, longer", &error)) << error.toStdString();
    EXPECT_EQ(testutil::readFile(name), "second, longer");
    ASSERT_TRUE(WriteScratchFile(name, "", &error)) << error.toStdString();
    EXPECT_EQ(testutil::readFile(name), "");
    // Hidden files are listed too, so a working copy with a dot name would also be caught.
    EXPECT_EQ(QDir(tmp.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"~tessel.html"});
}

TEST(ScratchFile, ALinkOfThatNameIsReplacedNotWrittenThrough)
{
    QTemporaryDir tmp;
    const QString elsewhere = tmp.filePath("elsewhere.html");
    const QString name = tmp.filePath("~tessel.html");
    ASSERT_TRUE(testutil::writeFile(elsewhere, "someone's page"));
    ASSERT_TRUE(QFile::link(elsewhere, name));
    ASSERT_TRUE(WriteScratchFile(name, "preview"));
    EXPECT_FALSE(QFileInfo(name).isSymLink());
    EXPECT_EQ(testutil::readFile(name), "preview");
    EXPECT_EQ(testutil::readFile(elsewhere), "someone's page");
}

TEST(ScratchFile, FailureLeavesTheOldFileAndNoWorkingCopy)
{
    QTemporaryDir tmp;
    testutil::RestrictedFolder dir(tmp.filePath("small"), 64);
    if (!dir.mounted())
        GTEST_SKIP() << "needs root to mount a small file system";
    const QString name = dir.path() + "/~tessel.html";
    const QByteArray old(10000, 'o');
    ASSERT_TRUE(testutil::writeFile(name, old));
    QString error;
    EXPECT_FALSE(WriteScratchFile(name, QByteArray(200000, 'n'), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(testutil::readFile(name), old);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"~tessel.html"});

    ASSERT_TRUE(dir.makeReadOnly());
    // Cleared so that the text from the full disk cannot satisfy the next check on the error.
    error.clear();
    EXPECT_FALSE(WriteScratchFile(name, "x", &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(testutil::readFile(name), old);
}
