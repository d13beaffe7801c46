#pragma once

#include <QObject>

#include <atomic>
#include <functional>

class QThread;

// One long run at a time on a worker thread, stopped by a flag the run polls.
// The search and the link check hand their work to it; both keep a result
// that the owner reads after the finished call, so a new run may only start
// once the previous thread is gone.
class TBackgroundRun {
public:
    TBackgroundRun() = default;
    TBackgroundRun(const TBackgroundRun &) = delete;
    TBackgroundRun &operator=(const TBackgroundRun &) = delete;
    ~TBackgroundRun(); // cancels and waits

    // False while a run is under way. `finished` runs on `context`'s thread.
    bool Start(QObject *context, std::function<void()> work, std::function<void()> finished);
    void Cancel() { FCancel = true; }
    bool IsCancelled() const { return FCancel.load(); }
    std::atomic<bool> *CancelFlag() { return &FCancel; }
    bool IsRunning() const;
    void Wait();

private:
    QThread *FThread = nullptr;
    std::atomic<bool> FCancel{false};
};
