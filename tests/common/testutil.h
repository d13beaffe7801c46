#pragma once
// Small helpers shared by the test programs.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <vector>

#include "app/ui/messagebox.h"

namespace testutil {

QByteArray readFile(const QString &path);
bool writeFile(const QString &path, const QByteArray &bytes);
QString sourcePath(const QString &relative); // below the source tree
QString fixturePath(const QString &relative); // below tests/fixtures

// Answers message boxes while alive and records what they asked.
class MessageRecorder {
public:
    // answers are used in order; when they run out, the default answer is given.
    explicit MessageRecorder(std::vector<int> answers = {}, int defaultAnswer = QMessageBox::Ok);
    ~MessageRecorder();
    const std::vector<TMessageRequest> &requests() const { return m_requests; }
    QStringList texts() const;

private:
    std::vector<int> m_answers;
    int m_default;
    std::vector<TMessageRequest> m_requests;
};

} // namespace testutil
