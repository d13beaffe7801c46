/*
 * Runs one piece of work at a time on a thread of its own. Cancelling only sets a flag, so Wait
 * blocks until the work has noticed it or ended by itself.
 */
#include "backgroundrun.h"

#include <QThread>

TBackgroundRun::~TBackgroundRun()
{
    Cancel();
    Wait();
    delete FThread;
}

bool TBackgroundRun::Start(QObject *context, std::function<void()> work, std::function<void()> finished)
{
    if (IsRunning())
        return false;
    if (FThread) {
        FThread->wait();
        delete FThread;
        FThread = nullptr;
    }
    // Cleared before the new thread starts, or a cancel of the previous run would stop this one
    // too.
    FCancel = false;
    FThread = QThread::create(std::move(work));
    QObject::connect(FThread, &QThread::finished, context, std::move(finished));
    FThread->start();
    return true;
}

bool TBackgroundRun::IsRunning() const
{
    return FThread && FThread->isRunning();
}

void TBackgroundRun::Wait()
{
    if (FThread)
        FThread->wait();
}
