#include "testutil.h"

#include <QFile>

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

} // namespace testutil
