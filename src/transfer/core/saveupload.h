#pragma once
// Upload on save: each saved file of a project goes to the server on its own,
// in the background, through the publishing engine (a template: the page it
// expands to). One upload runs at a time on a thread of its own; a file saved
// again while it is being sent goes once more after it, a file already
// waiting is not queued twice. A run asks nothing (no password prompt, no
// host-key question): what cannot be sent without a question fails, and a
// failed file stays marked for the next publish, which sends it whole.
#include "project/core/projectinfo.h"
#include "transfer/core/publish.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>

struct TSaveUploadResult {
    QString File;         // the saved file
    QString ProjFileName; // its project
    bool Ok = false;
    QString Message;      // why it failed (the engine's message or last error)
    QStringList Lines;    // the run's transfer-log lines
};
Q_DECLARE_METATYPE(TSaveUploadResult)

class TSaveUploader : public QObject {
    Q_OBJECT
public:
    explicit TSaveUploader(QObject *parent = nullptr);
    // Cancels what waits and what runs; a run that does not end within a
    // few seconds finishes on its own thread.
    ~TSaveUploader() override;

    // Queues the saved file with the project as it is now (a copy: the
    // project may change meanwhile).
    void Enqueue(const TProjectInfo &project, const QString &file, const TPublishLogSettings &log,
                 const QString &sshDir = QString());
    // Uploads queued or running.
    bool Busy() const;
    // Waits, letting this thread's events run, until nothing is queued or
    // running; false after ms.
    bool WaitIdle(int ms);

    // Files of the project whose upload failed and that no publish has sent
    // since, in the order they failed.
    QStringList Pending(const QString &projFileName) const;
    void MarkPending(const QString &projFileName, const QString &file);
    // A publish sent them.
    void ClearPending(const QString &projFileName, const QStringList &files);

signals:
    void Started(const QString &file);
    // On the thread that owns the uploader.
    void Finished(const TSaveUploadResult &result);

private:
    struct State;
    void Deliver(const TSaveUploadResult &r);
    std::shared_ptr<State> d;
};
