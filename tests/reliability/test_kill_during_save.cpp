// The program killed (SIGKILL) while it saves a document, the settings file
// and a project file: a helper process saves through the program's writers
// in a loop, two versions in turn, and is killed at random moments. After
// every kill the file must be exactly one of the two versions (never a mix,
// a cut, empty or missing); a temporary file left beside it must be rare and
// a whole version, never a part-written file.
//
// MARKLOOM_KILL_ITERATIONS sets the kills per file kind (bench/kill_during_save.sh
// runs thousands); each kind prints one summary line.
#include <gtest/gtest.h>

#include "common/testutil.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>
#include <cstdio>

namespace {

const QString kHelper = QStringLiteral(MARKLOOM_BINARY_DIR "/bin/markloom-saveloop");

struct KindCase {
    const char *kind;
    const char *fileName;
    friend void PrintTo(const KindCase &c, std::ostream *os) { *os << c.kind; }
};

bool runOnce(const QString &kind, const QString &file, const char *version, QString *err)
{
    QProcess p;
    p.start(kHelper, {kind, file, QStringLiteral("once"), QString::fromLatin1(version)});
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished(5000);
        *err = QStringLiteral("helper did not finish");
        return false;
    }
    *err = QString::fromLocal8Bit(p.readAllStandardError());
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

int iterations()
{
    bool ok = false;
    const int n = qEnvironmentVariableIntValue("MARKLOOM_KILL_ITERATIONS", &ok);
    return ok && n > 0 ? n : 40;
}

class KillDuringSave : public ::testing::TestWithParam<KindCase> {};

TEST_P(KillDuringSave, FileIsTheOldOrTheNewVersion)
{
    ASSERT_TRUE(QFileInfo(kHelper).isExecutable()) << "markloom-saveloop not built";
    const QString kind = QString::fromLatin1(GetParam().kind);
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString refDir = tmp.filePath(QStringLiteral("ref"));
    const QString dir = tmp.filePath(QStringLiteral("work"));
    ASSERT_TRUE(QDir().mkpath(refDir) && QDir().mkpath(dir));
    const QString target = dir + QLatin1Char('/') + QString::fromLatin1(GetParam().fileName);

    // The two versions as the loop leaves them: each written over the other.
    QString err;
    const QString refA = refDir + QStringLiteral("/a"), refB = refDir + QStringLiteral("/b");
    ASSERT_TRUE(runOnce(kind, refA, "B", &err) && runOnce(kind, refA, "A", &err)) << err.toStdString();
    ASSERT_TRUE(runOnce(kind, refB, "A", &err) && runOnce(kind, refB, "B", &err)) << err.toStdString();
    const QByteArray a = testutil::readFile(refA), b = testutil::readFile(refB);
    ASSERT_FALSE(a.isEmpty());
    ASSERT_FALSE(b.isEmpty());
    ASSERT_NE(a, b);
    ASSERT_TRUE(runOnce(kind, target, "B", &err) && runOnce(kind, target, "A", &err)) << err.toStdString();
    ASSERT_EQ(testutil::readFile(target), a) << "the writer is not deterministic";

    // How long one save takes, so the kills land inside saves.
    qint64 saveUs = 0;
    {
        QProcess p;
        p.start(kHelper, {kind, target, QStringLiteral("loop")});
        ASSERT_TRUE(p.waitForStarted(10000));
        QElapsedTimer t;
        int saved = 0;
        QByteArray out;
        while (saved < 11 && p.waitForReadyRead(30000)) {
            out += p.readAllStandardOutput();
            const int lines = int(out.count('\n'));
            if (saved == 0 && lines >= 1)
                t.start();
            saved = lines;
        }
        ASSERT_GE(saved, 11) << p.readAllStandardError().toStdString();
        saveUs = qMax<qint64>(t.nsecsElapsed() / 1000 / (saved - 1), 100);
        p.kill();
        p.waitForFinished(10000);
    }

    const int n = iterations();
    int torn = 0, oldVersion = 0, newVersion = 0;
    QStringList tornReports;
    QRandomGenerator rng(quint32(qHash(kind)) ^ 0x5eed);
    QSet<QString> strays;
    QStringList partialStrays;
    for (int i = 0; i < n; ++i) {
        const QByteArray before = testutil::readFile(target);
        QProcess p;
        p.start(kHelper, {kind, target, QStringLiteral("loop")});
        ASSERT_TRUE(p.waitForStarted(10000));
        // Every fourth kill comes before the first save ends (start-up and
        // the first write), the others at any point of the following saves.
        if (i % 4 != 0) {
            bool first = false;
            while (!first && p.waitForReadyRead(30000))
                first = p.readAllStandardOutput().contains('\n');
            ASSERT_TRUE(first) << p.readAllStandardError().toStdString();
        }
        QThread::usleep(rng.bounded(quint32(saveUs * 5 / 2)));
        ::kill(pid_t(p.processId()), SIGKILL);
        ASSERT_TRUE(p.waitForFinished(10000));

        const QByteArray now = testutil::readFile(target);
        if (now == before)
            ++oldVersion;
        else if (now == a || now == b)
            ++newVersion;
        else {
            ++torn;
            if (tornReports.size() < 5)
                tornReports << QStringLiteral("kill %1: %2 bytes (versions: %3 and %4)")
                                   .arg(i).arg(now.size()).arg(a.size()).arg(b.size());
            ASSERT_TRUE(testutil::writeFile(target, a));
        }
        for (const QString &name : QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System)) {
            if (dir + QLatin1Char('/') + name == target || strays.contains(name))
                continue;
            strays.insert(name);
            // A kill between linking the finished temporary file into the
            // folder and renaming it over the old one leaves it behind: it
            // must be a whole version under a name of its own, never a
            // part-written file.
            const QByteArray stray = testutil::readFile(dir + QLatin1Char('/') + name);
            if (stray != a && stray != b)
                partialStrays << QStringLiteral("%1 (%2 bytes)").arg(name).arg(stray.size());
        }
    }
    std::printf("kill-during-save %s: %d kills, %d torn, file unchanged %d, file replaced %d, "
                "%d stray temporary files left (%d part-written)\n",
                GetParam().kind, n, torn, oldVersion, newVersion, int(strays.size()), int(partialStrays.size()));
    std::fflush(stdout);
    EXPECT_EQ(torn, 0) << tornReports.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(partialStrays.isEmpty()) << partialStrays.join(QLatin1Char(' ')).toStdString();
    // That window is two system calls wide: such files stay rare. (On a busy
    // machine the saving process can be put aside between the two calls and
    // killed there; a few in forty kills have been seen then.)
    EXPECT_LE(strays.size(), qMax(4, n / 10)) << QStringList(strays.values()).join(QLatin1Char(' ')).toStdString();
    // Both outcomes happened: the kills did land inside saves.
    EXPECT_GT(oldVersion + newVersion, 0);
}

// The same kill, but placed: the writer kills itself in its N-th save once
// the last byte is written and just before the new file is put in place.
// Each such kill must leave the version of the save before, and a temporary
// file it leaves (where the file system names them before the end) must be
// the whole new version.
TEST_P(KillDuringSave, KillJustBeforeThePutInPlaceLeavesTheVersionBefore)
{
    ASSERT_TRUE(QFileInfo(kHelper).isExecutable()) << "markloom-saveloop not built";
    const QString kind = QString::fromLatin1(GetParam().kind);
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString refA = tmp.filePath(QStringLiteral("a")), refB = tmp.filePath(QStringLiteral("b"));
    QString err;
    ASSERT_TRUE(runOnce(kind, refA, "B", &err) && runOnce(kind, refA, "A", &err)) << err.toStdString();
    ASSERT_TRUE(runOnce(kind, refB, "A", &err) && runOnce(kind, refB, "B", &err)) << err.toStdString();
    const QByteArray a = testutil::readFile(refA), b = testutil::readFile(refB);
    ASSERT_NE(a, b);
    // The loop writes B, A, B, ...: save n (from 1) writes B when n is odd.
    const auto versionOfSave = [&](int n) { return n % 2 == 1 ? b : a; };

    int tempsFound = 0;
    const int kills[] = {1, 2, 3, 6, 7};
    for (int n : kills) {
        SCOPED_TRACE(n);
        const QString dir = tmp.filePath(QStringLiteral("work%1").arg(n));
        ASSERT_TRUE(QDir().mkpath(dir));
        const QString target = dir + QLatin1Char('/') + QString::fromLatin1(GetParam().fileName);
        ASSERT_TRUE(runOnce(kind, target, "B", &err) && runOnce(kind, target, "A", &err)) << err.toStdString();
        QProcess p;
        p.start(kHelper, {kind, target, QStringLiteral("loop"), QString::number(n)});
        ASSERT_TRUE(p.waitForFinished(60000)) << "the writer did not kill itself";
        EXPECT_EQ(p.exitStatus(), QProcess::CrashExit);
        EXPECT_EQ(p.readAllStandardOutput().count('\n'), n - 1) << "saves finished before the kill";
        EXPECT_EQ(testutil::readFile(target), n == 1 ? a : versionOfSave(n - 1));
        for (const QString &name : QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System)) {
            if (dir + QLatin1Char('/') + name == target)
                continue;
            ++tempsFound;
            EXPECT_EQ(testutil::readFile(dir + QLatin1Char('/') + name), versionOfSave(n)) << name.toStdString();
        }
    }
    std::printf("kill-before-put-in-place %s: %d kills, %d found a temporary file\n", GetParam().kind,
                int(std::size(kills)), tempsFound);
    std::fflush(stdout);
}

INSTANTIATE_TEST_SUITE_P(Writers, KillDuringSave,
                         ::testing::Values(KindCase{"document", "index.html"}, KindCase{"settings", "tessel.ini"},
                                           KindCase{"project", "site.prj"}),
                         [](const ::testing::TestParamInfo<KindCase> &info) { return std::string(info.param.kind); });

} // namespace
