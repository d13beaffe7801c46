/*
 * Stands in for the user interface while the publishing engine runs in a test. The engine's calls
 * are appended to public lists or set flags, and its questions are answered from fields the test
 * fills in beforehand. Two callbacks let a test act in the middle of a run. The free functions
 * prepare site folders, set file times and list a folder tree for comparison.
 */
#pragma once
// What the publishing tests share: an observer that records everything the
// engine reports, and small helpers for site folders and file times.
#include "transfer/core/publish.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <functional>

#include "common/testutil.h"

namespace publishtest {

// Left at their defaults, the answers decline a question, cancel the password prompt and accept a
// list of deletions, so a test sets only what it wants different.
class Recorder : public TPublishObserver {
public:
    QStringList log;          // indent blanks + text
    QStringList messages;
    QStringList questions;
    std::vector<TPlannedAction> planned;
    std::vector<TPublishProgress> progress;
    // Stays at -99 until CloseWindow() is called, so a run that never reported is not mistaken for
    // one with 0 files.
    int closeDel = -99, closeCop = -99;
    bool closeStopped = false;
    bool closed = false, hidden = false;
    bool confirmAnswer = false;
    bool previewDeletions = false;
    std::vector<std::vector<TPlannedAction>> deletionLists;
    bool confirmDeletions = true;
    QByteArray password;      // answer of the password prompt (empty: cancel)
    std::function<void()> onEvents;
    std::function<void(const QString &)> onStatus;
    QStringList statuses;
    QStringList errors;       // what the status window shows in red

    void SetStatus(const QString &text) override
    {
        // Stored before the callback runs, so the callback already finds the new text at the end
        // of the list.
        statuses << text;
        if (onStatus)
            onStatus(text);
    }

    void SetError(const QString &text) override { errors << text; }
    void LogLine(int indent, const QString &text) override { log << QString(indent, QLatin1Char(' ')) + text; }
    void Message(TPublishMessageKind, const QString &text) override { messages << text; }
    void CloseWindow(int nDel, int nCop, bool stopped) override
    {
        closed = true;
        closeDel = nDel;
        closeCop = nCop;
        closeStopped = stopped;
    }
    void HideWindow() override { hidden = true; }
    void Planned(const TPlannedAction &a) override { planned.push_back(a); }
    void Progress(const TPublishProgress &p) override { progress.push_back(p); }
    bool AskPassword(const QString &, const QString &text, QByteArray &pw) override
    {
        questions << text;
        pw = password;
        // An empty password counts as cancelled, though the caller's buffer has been overwritten
        // by then.
        return !pw.isEmpty();
    }
    bool Confirm(const QString &text) override
    {
        questions << text;
        return confirmAnswer;
    }
    bool PreviewDeletions() const override { return previewDeletions; }
    bool ConfirmDeletions(const std::vector<TPlannedAction> &list) override
    {
        // The list is kept even when the answer is no, so a test can check what would have been
        // deleted.
        deletionLists.push_back(list);
        return confirmDeletions;
    }
    void ProcessEvents() override
    {
        if (onEvents)
            onEvents();
    }

    // Log lines that start (after the indent) with the prefix, prefix removed.
    QStringList lines(const QString &prefix) const
    {
        QStringList out;
        for (const QString &l : log) {
            const QString t = l.trimmed();
            if (t.startsWith(prefix))
                out << t.mid(prefix.size());
        }
        return out;
    }
    // "File copied: name - time" -> name
    QStringList copied() const
    {
        QStringList out;
        // The name ends at the first " - ": "File copied: a.html - 12:00" gives "a.html".
        for (const QString &l : lines(QStringLiteral("File copied: ")))
            out << l.section(QStringLiteral(" - "), 0, 0);
        return out;
    }
    QStringList deleted() const { return lines(QStringLiteral("File deleted: ")); }
    // Resets the answers and callbacks along with the records, so a test has to set them again
    // before its next run.
    void clear()
    {
        *this = Recorder();
    }
};

inline bool write(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    return testutil::writeFile(path, data);
}

inline bool setTime(const QString &path, const QDateTime &t)
{
    QFile f(path);
    // ExistingOnly makes a missing file fail here; without it, opening for writing would create an
    // empty one.
    if (!f.open(QIODevice::ReadWrite | QIODevice::ExistingOnly))
        return false;
    return f.setFileTime(t, QFileDevice::FileModificationTime);
}

inline QDateTime mtime(const QString &path)
{
    return QFileInfo(path).lastModified();
}

// Every file below a folder, relative, sorted.
inline QStringList tree(const QString &root)
{
    QStringList out;
    // A std::function, because the lambda has to call itself by name.
    std::function<void(const QString &)> walk = [&](const QString &rel) {
        const QDir d(rel.isEmpty() ? root : root + QLatin1Char('/') + rel);
        for (const QFileInfo &fi : d.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name)) {
            const QString r = rel.isEmpty() ? fi.fileName() : rel + QLatin1Char('/') + fi.fileName();
            // A link to a folder is listed as an entry and not entered, so links cannot lead the
            // walk in circles. Empty folders leave no trace in the result.
            if (fi.isDir() && !fi.isSymLink())
                walk(r);
            else
                out << r;
        }
    };
    walk(QString());
    // The walk's order is not that of the full paths: it gives "a/x" before "a-b", but '-' sorts
    // before '/'. Sorting makes two trees comparable as lists.
    out.sort();
    return out;
}

} // namespace publishtest
