#pragma once
// Small helpers shared by the test programs.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <vector>

#ifndef MARKLOOM_HEADLESS_TESTS
// The headless test programs (sanitizer build) link no widgets.
#include "app/ui/messagebox.h"
#endif

class QWidget;

namespace testutil {

QByteArray readFile(const QString &path);
bool writeFile(const QString &path, const QByteArray &bytes);
QString sourcePath(const QString &relative); // below the source tree
QString fixturePath(const QString &relative); // below tests/fixtures

// The built markloom-cli run as a user runs it, its input closed. env sets
// variables for it (an empty value removes one). finished is false when it
// was still running after timeoutMs (it is killed then); code is -1 unless it
// ended normally.
struct TCliRun {
    bool finished = false;
    int code = -1;
    QString out, err;
};
TCliRun RunCli(const QStringList &args, const QList<QPair<QString, QString>> &env = {}, int timeoutMs = 120000);

#ifndef MARKLOOM_HEADLESS_TESTS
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

// Answering a modal dialog the test is about to open. answer runs once the
// dialog shows as the active modal window, so an answer can never land on a
// dialog that is not running yet. A test that cannot give its answer fails
// at once and the dialog is closed, so the test ends instead of hanging:
// - the dialog does not show within timeoutMs (closed when it shows later);
// - answer leaves it open (a click on a disabled button, say), unless
//   TLeftOpen::Close says the test closes it that way on purpose;
// - a question asked inside answer is still open after timeoutMs.
enum class TLeftOpen { Fail, Close };
void AnswerModal(QWidget &dialog, std::function<void()> answer, TLeftOpen leftOpen = TLeftOpen::Fail,
                 int timeoutMs = 30000);
#endif

// A folder whose writes fail even for root (CI runs as root, where
// permission bits do not stop writes): a small tmpfs mounted on it, made
// read-only or filled up on request. Without root it falls back to
// chmod 0555 for read-only and reports that "full" is unavailable.
class RestrictedFolder {
public:
    explicit RestrictedFolder(const QString &path, int sizeKb = 256);
    ~RestrictedFolder();
    bool mounted() const { return m_mounted; }
    bool makeReadOnly();  // contents stay, writes fail
    bool fill();          // no space left; false when not possible here
    QString path() const { return m_path; }

private:
    QString m_path;
    bool m_mounted = false;
    bool m_chmodded = false;
};

} // namespace testutil
