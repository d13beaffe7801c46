// Each writer of the user's files on a full disk and in a read-only folder
// (a small tmpfs, so this holds for root too): the write fails with a reason
// and the old file keeps every byte. Writers with tests of their own for
// both cases elsewhere (documents, the user dictionary) are not repeated.
#include <gtest/gtest.h>

#include "app/core/macrofile.h"
#include "app/core/programsettings.h"
#include "common/testutil.h"
#include "keyboard/core/keystrokes.h"
#include "project/core/projectinfo.h"
#include "transfer/core/transferlog.h"

#include <QDir>
#include <QTemporaryDir>
#include <functional>

namespace {

// Runs the writers of settings, project, macro and key files through one table, so a single test
// body can put them all under the same restriction. A version 1 file is written while the folder
// still has room, then the folder is filled or made read-only, and version 2 must fail with the
// file unchanged. The transfer log has a test of its own because it appends instead of replacing.
// The order matters: the restriction comes after the first write, or there would be no old content
// to compare.
struct Writer {
    const char *name;
    const char *fileName;
    // Writes version 1 or 2; false with *error when it failed.
    std::function<bool(const QString &file, int version, QString *error)> write;
};

// Version 2 always differs from version 1 and is larger, so an overwritten or half-written file
// cannot pass for the old one. The settings, for example, carry 2000 characters of find text in
// version 1 and 4000 in version 2.
std::vector<Writer> writers()
{
    return {
        {"settings", "tessel.ini",
         [](const QString &file, int v, QString *error) {
             TSettingsContext ctx;
             ctx.UiLangCode = QStringLiteral("EN");
             TProgramSettings s(ctx);
             s.StdPath = QStringLiteral("/site%1/").arg(v);
             s.FindText = QString(v * 2000, QLatin1Char('f'));
             s.RecentFiles.AddString(QStringLiteral("/site%1/index.html").arg(v));
             // Write takes no error argument, so the reason is fetched from the object afterwards,
             // while it still exists.
             const bool ok = s.Write(file);
             *error = s.LastError();
             return ok;
         }},
        {"project", "site.prj",
         [](const QString &file, int v, QString *error) {
             TProjectInfo p(file);
             p.ProjName = QStringLiteral("Site %1").arg(v);
             p.ProjPath = QStringLiteral("/site/");
             for (int i = 0; i < v * 50; ++i)
                 p.Add(QStringLiteral("/site/page%1.html").arg(i), TTextProps{});
             p.Changed = true;
             return WriteProjectFile(p, error);
         }},
        {"macro", "tessel.mac",
         [](const QString &file, int v, QString *error) {
             TTextMacros m;
             for (int i = 0; i < v * 40; ++i)
                 m << TTextMacro{QStringLiteral("m%1").arg(i), QStringLiteral("<b>text %1</b>").arg(v)};
             return macrofile::Save(file, m, error);
         }},
        {"key", "tessel.key",
         [](const QString &file, int v, QString *error) {
             TKeyStrokeList list;
             // Key codes cycle through 26 values from 0x41 while the last field runs on from 1, so
             // entries stay distinct: i = 0 and i = 26 share code 0x41 but end in 1 and 27.
             for (int i = 0; i < v * 60; ++i)
                 list << TKeyStroke{quint16(0x41 + i % 26), quint16(v), 0, 0, quint16(i + 1)};
             return WriteKeyFile(file, list, error);
         }},
    };
}

enum class Restriction { Full, ReadOnly };

class RestrictedWriters : public ::testing::TestWithParam<Restriction> {};

TEST_P(RestrictedWriters, FailedWriteSaysSoAndKeepsTheOldFile)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    for (const Writer &w : writers()) {
        SCOPED_TRACE(w.name);
        // A fresh folder for each writer, so the space used up or the lock set for one does not
        // reach the next.
        testutil::RestrictedFolder folder(tmp.filePath(QString::fromLatin1(w.name)), 128);
        const QString file = folder.path() + QLatin1Char('/') + QString::fromLatin1(w.fileName);
        QString error;
        ASSERT_TRUE(w.write(file, 1, &error)) << error.toStdString();
        const QByteArray old = testutil::readFile(file);
        ASSERT_FALSE(old.isEmpty());
        // The parameter picks which restriction is applied. When it cannot be set up, the skip
        // leaves the whole test, including the writers still to come.
        if (GetParam() == Restriction::Full ? !folder.fill() : !folder.makeReadOnly())
            GTEST_SKIP() << "no small file system here";
        // Cleared so that the text checked below can only come from the second write.
        error.clear();
        EXPECT_FALSE(w.write(file, 2, &error));
        EXPECT_FALSE(error.isEmpty());
        EXPECT_EQ(testutil::readFile(file), old);
        // Hidden and system entries are listed too, so a temporary file left behind by the failed
        // write shows up whatever its name.
        QStringList left = QDir(folder.path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
        left.removeAll(QStringLiteral("~filler"));
        EXPECT_EQ(left, QStringList(QString::fromLatin1(w.fileName)));
    }
}

// The transfer log is appended to: what it held stays, whether it can no
// longer be opened (read-only) or its new lines do not fit (full); the
// lines still reach the screen.
TEST_P(RestrictedWriters, TransferLogKeepsWhatItHeld)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    testutil::RestrictedFolder folder(tmp.filePath(QStringLiteral("log")), 128);
    const QString file = folder.path() + QStringLiteral("/tessel.log");
    {
        // The inner block ends this log's life before the file is read back as the reference.
        TTransferLog log(file, true, QStringLiteral("1.0"));
        log.Open(true);
        ASSERT_TRUE(log.UseLog());
        log.WriteHeader(QStringLiteral("Transfer files to server"));
        for (int i = 0; i < 200; ++i)
            log.WriteLine(4, QStringLiteral("File copied: page%1.html").arg(i));
    }
    const QByteArray old = testutil::readFile(file);
    ASSERT_FALSE(old.isEmpty());
    if (GetParam() == Restriction::Full ? !folder.fill() : !folder.makeReadOnly())
        GTEST_SKIP() << "no small file system here";
    // Declared outside the block because the sink fills it by reference and it is checked after
    // the log is gone.
    QStringList shown;
    {
        TTransferLog log(file, true, QStringLiteral("1.0"));
        log.SetSink([&](int, const QString &text) { shown << text; });
        log.Open(true);
        // Only the read-only case requires logging to be off after Open; on a full disk the
        // existing file may still open.
        if (GetParam() == Restriction::ReadOnly) {
            EXPECT_FALSE(log.UseLog());
        }
        log.WriteHeader(QStringLiteral("Transfer files to server"));
        for (int i = 0; i < 2000; ++i)
            log.WriteLine(4, QStringLiteral("File copied: other%1.html").arg(i));
    }
    // A prefix check, not equality: on a full disk some of the new lines may still fit behind the
    // old ones.
    EXPECT_TRUE(testutil::readFile(file).startsWith(old));
    // This is the last of the 2000 lines, so the sink must have kept receiving text to the very
    // end.
    EXPECT_TRUE(shown.contains(QStringLiteral("File copied: other1999.html")));
}

INSTANTIATE_TEST_SUITE_P(Disk, RestrictedWriters, ::testing::Values(Restriction::Full, Restriction::ReadOnly),
                         [](const ::testing::TestParamInfo<Restriction> &info) {
                             return std::string(info.param == Restriction::Full ? "Full" : "ReadOnly");
                         });

} // namespace
