/*
 * Runs the command-line program as a child process, handles whole files, answers dialogs and
 * message boxes on a test's behalf, and makes folders that refuse writes. Dialogs are answered by
 * polling: AnswerModal attaches a watcher to the dialog, whose timer ticks inside the event loop
 * that exec() runs. MessageRecorder instead takes over the message hook for as long as it lives.
 * MARKLOOM_HEADLESS_TESTS leaves out both, as they need widgets.
 */
#include "testutil.h"

#ifndef MARKLOOM_HEADLESS_TESTS
#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#endif
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace testutil {

TCliRun RunCli(const QStringList &args, const QList<QPair<QString, QString>> &env, int timeoutMs)
{
    QProcess p;
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    for (const auto &[name, value] : env) {
        if (value.isEmpty())
            e.remove(name);
        else
            e.insert(name, value);
    }
    p.setProcessEnvironment(e);
    p.start(QStringLiteral(MARKLOOM_BINARY_DIR "/bin/markloom-cli"), args);
    p.closeWriteChannel();
    TCliRun r;
    // False on a timeout and also when the program could not be started. The early return then
    // leaves code at -1 and drops any output.
    r.finished = p.waitForFinished(timeoutMs);
    if (!r.finished) {
        p.terminate();
        if (!p.waitForFinished(5000))
            p.kill();
        // Collects the child before QProcess is destroyed; with both waits a hanging program costs
        // up to 10 seconds beyond timeoutMs.
        p.waitForFinished(5000);
        return r;
    }
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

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
    // QFile buffers what it is given, so a full disk may show only at the flush.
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

#ifndef MARKLOOM_HEADLESS_TESTS
namespace {

void closeModal(QWidget *w)
{
    if (auto *d = qobject_cast<QDialog *>(w))
        d->reject();
    else
        w->close();
}

// Watches one dialog from the moment the test arranges its answer until the
// answer is given (or could not be); lives as the dialog's child, so a
// dialog that goes away takes it along.
class ModalAnswer : public QObject {
public:
    ModalAnswer(QWidget &dialog, std::function<void()> answer, TLeftOpen leftOpen, int timeoutMs)
        : QObject(&dialog), m_dialog(&dialog), m_answer(std::move(answer)), m_leftOpen(leftOpen),
          m_timeoutMs(timeoutMs)
    {
        // The time allowed for showing runs from here, when the test arranges its answer, not from
        // exec().
        m_clock.start();
        m_poll.setInterval(10);
        connect(&m_poll, &QTimer::timeout, this, [this] { tick(); });
        m_poll.start();
    }

private:
    void tick()
    {
        if (m_done)
            return;
        if (!m_dialog) {
            finish();
            return;
        }
        if (m_answering) {
            // The answer asked a question of its own and waits for it.
            if (m_clock.elapsed() > m_timeoutMs) {
                QWidget *top = QApplication::activeModalWidget();
                if (top && top != m_dialog) {
                    ADD_FAILURE() << "a window opened while answering \""
                                  << m_dialog->windowTitle().toStdString() << "\" was left open: \""
                                  << top->windowTitle().toStdString() << "\"";
                    closeModal(top);
                }
            }
            return;
        }
        // exec() marks the dialog modal; one shown before its exec() never
        // becomes the active modal widget, but runs modally all the same.
        const bool shown = m_dialog->isVisible() && (QApplication::activeModalWidget() == m_dialog ||
                                                     m_dialog->testAttribute(Qt::WA_ShowModal));
        if (m_late) {
            // Too late to answer: close it the moment it shows, so the test
            // ends; give up watching when it never does.
            if (shown)
                closeModal(m_dialog);
            // The clock has run since construction: at the default 30000 ms the failure comes
            // after 30 seconds and watching stops after 90.
            if (shown || m_clock.elapsed() > 3 * m_timeoutMs)
                finish();
            return;
        }
        if (!shown) {
            if (m_clock.elapsed() > m_timeoutMs) {
                ADD_FAILURE() << "dialog \"" << m_dialog->windowTitle().toStdString() << "\" not shown within "
                              << m_timeoutMs << " ms";
                m_late = true;
            }
            return;
        }
        m_answering = true;
        m_clock.restart();
        m_answer();
        m_answering = false;
        // An answer that closed the dialog skips this. TLeftOpen::Close only silences the failure;
        // the dialog is closed either way.
        if (m_dialog && m_dialog->isVisible()) {
            if (m_leftOpen == TLeftOpen::Fail)
                ADD_FAILURE() << "the answer left dialog \"" << m_dialog->windowTitle().toStdString()
                              << "\" open (a click on a disabled button?)";
            closeModal(m_dialog);
        }
        finish();
    }

    void finish()
    {
        m_done = true;
        m_poll.stop();
        // finish() can run inside the timer's own signal, so deletion waits for the event loop,
        // and m_done stops any tick until then.
        deleteLater();
    }

    QPointer<QWidget> m_dialog;
    std::function<void()> m_answer;
    TLeftOpen m_leftOpen;
    int m_timeoutMs;
    QElapsedTimer m_clock;
    QTimer m_poll;
    bool m_answering = false;
    bool m_late = false;
    bool m_done = false;
};

} // namespace

void AnswerModal(QWidget &dialog, std::function<void()> answer, TLeftOpen leftOpen, int timeoutMs)
{
    // The dialog owns the watcher as its child, and the watcher deletes itself after one answer,
    // so a second exec() needs a new call.
    new ModalAnswer(dialog, std::move(answer), leftOpen, timeoutMs);
}

MessageRecorder::MessageRecorder(std::vector<int> answers, int defaultAnswer)
    : m_answers(std::move(answers)), m_default(defaultAnswer)
{
    SetMessageHook([this](const TMessageRequest &r) {
        // Recorded before an answer is picked, so requests() also holds boxes that got the
        // default. With two answers, the third box gets it.
        m_requests.push_back(r);
        if (!m_answers.empty()) {
            int a = m_answers.front();
            m_answers.erase(m_answers.begin());
            return a;
        }
        return m_default;
    });
}

// The hook's lambda holds this object's address, so it must be removed before the object goes.
MessageRecorder::~MessageRecorder() { SetMessageHook({}); }

QStringList MessageRecorder::texts() const
{
    QStringList out;
    for (const auto &r : m_requests)
        out << r.text;
    return out;
}
#endif

static bool runQuiet(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    return p.waitForFinished(20000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

RestrictedFolder::RestrictedFolder(const QString &path, int sizeKb) : m_path(path)
{
    QDir().mkpath(path);
    // Mounting hides whatever the folder held, so tests add their files after construction. A
    // failed mount leaves m_mounted false and the chmod path in use.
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
    // Root gets false although chmod worked, since permission bits do not stop it; m_chmodded
    // stays set so the destructor restores 0755.
    return m_chmodded && geteuid() != 0;
}

bool RestrictedFolder::fill()
{
    // Without its own tmpfs the loop below would fill the real disk.
    if (!m_mounted)
        return false;
    QFile f(m_path + "/~filler");
    if (!f.open(QIODevice::WriteOnly))
        return false;
    const QByteArray block(4096, 'x');
    // Each block is flushed so a refusal shows at once; at the default 256 KB that is 64 blocks at
    // most.
    while (f.write(block) == block.size() && f.flush()) {
    }
    return true;
}

} // namespace testutil
