#include "testutil.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <sys/stat.h>
#include <unistd.h>

namespace testutil {

QByteArray readFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return f.write(bytes) == bytes.size() && f.flush();
}

QString sourcePath(const QString &relative)
{
    return QStringLiteral(MARKLOOM_SOURCE_DIR "/") + relative;
}

QString fixturePath(const QString &relative)
{
    return sourcePath(QStringLiteral("tests/fixtures/") + relative);
}

MessageRecorder::MessageRecorder(std::vector<int> answers, int defaultAnswer)
    : m_answers(std::move(answers)), m_default(defaultAnswer)
{
    SetMessageHook([this](const TMessageRequest &r) {
        m_requests.push_back(r);
        if (!m_answers.empty()) {
            int a = m_answers.front();
            m_answers.erase(m_answers.begin());
            return a;
        }
        return m_default;
    });
}

MessageRecorder::~MessageRecorder() { SetMessageHook({}); }

QStringList MessageRecorder::texts() const
{
    QStringList out;
    for (const auto &r : m_requests)
        out << r.text;
    return out;
}

static bool runQuiet(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    return p.waitForFinished(20000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

RestrictedFolder::RestrictedFolder(const QString &path, int sizeKb) : m_path(path)
{
    QDir().mkpath(path);
    if (geteuid() == 0)
        m_mounted = runQuiet("mount", {"-t", "tmpfs", "-o", QString("size=%1k").arg(sizeKb), "tmpfs", path});
}

RestrictedFolder::~RestrictedFolder()
{
    if (m_mounted)
        runQuiet("umount", {"-l", m_path});
    if (m_chmodded)
        ::chmod(QFile::encodeName(m_path).constData(), 0755);
}

bool RestrictedFolder::makeReadOnly()
{
    if (m_mounted)
        return runQuiet("mount", {"-o", "remount,ro", m_path});
    m_chmodded = ::chmod(QFile::encodeName(m_path).constData(), 0555) == 0;
    return m_chmodded && geteuid() != 0;
}

bool RestrictedFolder::fill()
{
    if (!m_mounted)
        return false;
    QFile f(m_path + "/~filler");
    if (!f.open(QIODevice::WriteOnly))
        return false;
    const QByteArray block(4096, 'x');
    while (f.write(block) == block.size() && f.flush()) {
    }
    return true;
}

} // namespace testutil
