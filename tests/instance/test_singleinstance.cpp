// One running program per settings file: later starts hand their files to
// it over the local socket, "-newinstance" runs apart, and the socket of a
// program that died is taken over. The programs are the built tessel,
// started as a user starts them.
#include "app/core/singleinstance.h"
#include "common/testutil.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <memory>

namespace {

const QString kTessel = QStringLiteral(MARKLOOM_BINARY_DIR "/bin/tessel");

// A home, runtime folder, settings file and site of one user.
class UserSetup {
public:
    UserSetup()
    {
        for (const char *d : {"home/.config", "home/.local/share", "run", "sites"})
            QDir().mkpath(m_tmp.filePath(QString::fromLatin1(d)));
        QFile::setPermissions(m_tmp.filePath(QStringLiteral("run")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // The projects' root is chosen already, so a start asks nothing.
        testutil::writeFile(ini(), "[Config]\r\nStdPath=" + site().toUtf8() + "/\r\n");
        for (const char *p : {"one.html", "two.html", "three.html"})
            testutil::writeFile(site() + QLatin1Char('/') + QString::fromLatin1(p), "<p>page</p>\n");
    }
    QString site() const { return m_tmp.filePath(QStringLiteral("sites")); }
    QString ini() const { return m_tmp.filePath(QStringLiteral("tessel.ini")); }
    QString path(const QString &name) const { return m_tmp.filePath(name); }
    QProcessEnvironment environment(const QString &report) const
    {
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert(QStringLiteral("HOME"), m_tmp.filePath(QStringLiteral("home")));
        e.insert(QStringLiteral("XDG_CONFIG_HOME"), m_tmp.filePath(QStringLiteral("home/.config")));
        e.insert(QStringLiteral("XDG_DATA_HOME"), m_tmp.filePath(QStringLiteral("home/.local/share")));
        e.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_tmp.filePath(QStringLiteral("run")));
        e.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        e.insert(QStringLiteral("DISPLAY"), QStringLiteral(":markloom-test"));
        e.remove(QStringLiteral("WAYLAND_DISPLAY"));
        e.insert(QStringLiteral("MARKLOOM_DOCUMENT_REPORT"), report);
        return e;
    }

private:
    QTemporaryDir m_tmp;
};

// One start of the program; killed at the end of the test if still running.
class Tessel {
public:
    Tessel(const UserSetup &user, const QString &name, const QStringList &args, const QString &workDir = {})
        : m_report(user.path(name + QStringLiteral(".docs")))
    {
        m_process.setProcessEnvironment(user.environment(m_report));
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.setWorkingDirectory(workDir.isEmpty() ? user.site() : workDir);
        m_process.start(kTessel, QStringList{QStringLiteral("-ini:") + user.ini()} + args);
    }
    ~Tessel()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(10000);
        }
    }
    // The documents the program reports holding (full names).
    QStringList documents() const
    {
        return QString::fromUtf8(testutil::readFile(m_report)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    // Waits until the program holds the file; false after timeoutMs.
    bool waitForDocument(const QString &file, int timeoutMs = 60000)
    {
        const QDeadlineTimer deadline(timeoutMs);
        while (!deadline.hasExpired()) {
            if (documents().contains(file))
                return true;
            if (m_process.state() == QProcess::NotRunning)
                return documents().contains(file);
            m_process.waitForFinished(100);
        }
        return false;
    }
    // The exit code once it ended by itself, -1 when it is still running
    // after timeoutMs or crashed.
    int waitForExit(int timeoutMs = 60000)
    {
        if (!m_process.waitForFinished(timeoutMs))
            return -1;
        return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
    }
    bool running() const { return m_process.state() == QProcess::Running; }
    void crash()
    {
        m_process.kill();
        m_process.waitForFinished(10000);
    }

private:
    QString m_report;
    QProcess m_process;
};

class SingleInstance : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!QFileInfo(kTessel).isExecutable())
            FAIL() << "tessel not built";
    }
    UserSetup user;
    QString page(const char *name) const { return user.site() + QLatin1Char('/') + QString::fromLatin1(name); }
};

TEST_F(SingleInstance, LaterStartHandsOverItsFilesAndADeadProgramsSocketIsTakenOver)
{
    Tessel first(user, QStringLiteral("first"), {page("one.html")});
    ASSERT_TRUE(first.waitForDocument(page("one.html")));

    // A relative name is taken in the folder the later start was given.
    Tessel second(user, QStringLiteral("second"), {QStringLiteral("two.html")});
    EXPECT_EQ(second.waitForExit(), 0);
    EXPECT_TRUE(first.waitForDocument(page("two.html")));
    EXPECT_TRUE(second.documents().isEmpty()) << "the later start showed no window of its own";
    EXPECT_TRUE(first.running());

    // The first program dies; its socket file stays behind.
    first.crash();
    Tessel third(user, QStringLiteral("third"), {page("three.html")});
    ASSERT_TRUE(third.waitForDocument(page("three.html")));
    EXPECT_TRUE(third.running()) << "a dead program's socket must not make a start end";

    Tessel fourth(user, QStringLiteral("fourth"), {page("one.html")});
    EXPECT_EQ(fourth.waitForExit(), 0);
    EXPECT_TRUE(third.waitForDocument(page("one.html")));
}

TEST_F(SingleInstance, NewInstanceRunsACopyOfItsOwn)
{
    Tessel first(user, QStringLiteral("first"), {page("one.html")});
    ASSERT_TRUE(first.waitForDocument(page("one.html")));
    Tessel apart(user, QStringLiteral("apart"), {QStringLiteral("-newinstance"), page("two.html")});
    ASSERT_TRUE(apart.waitForDocument(page("two.html")));
    EXPECT_TRUE(apart.running());
    EXPECT_FALSE(first.documents().contains(page("two.html")));

    // A start without the option still goes to the first program.
    Tessel later(user, QStringLiteral("later"), {page("three.html")});
    EXPECT_EQ(later.waitForExit(), 0);
    EXPECT_TRUE(first.waitForDocument(page("three.html")));
    EXPECT_FALSE(apart.documents().contains(page("three.html")));
}

TEST(SingleInstanceRequest, OnlyAWholeRequestOfThisProgramIsRead)
{
    const QByteArray good = OpenRequestText(QStringLiteral("/home/u/site"), {QStringLiteral("a.html"), QStringLiteral("b c.htm")});
    QString folder;
    QStringList files;
    ASSERT_TRUE(ParseOpenRequest(good, &folder, &files));
    EXPECT_EQ(folder, QStringLiteral("/home/u/site"));
    EXPECT_EQ(files, (QStringList{QStringLiteral("a.html"), QStringLiteral("b c.htm")}));
    const struct {
        const char *what;
        QByteArray text;
    } bad[] = {
        {"empty", QByteArray()},
        {"cut short", good.left(good.size() - 3)},
        {"trailing bytes", good + "x"},
        {"another program's", QByteArray("GET / HTTP/1.0\r\n\r\n")},
    };
    for (const auto &c : bad)
        EXPECT_FALSE(ParseOpenRequest(c.text, &folder, &files)) << c.what;
}

} // namespace
