#include "transfer/core/publish.h"

#include "app/core/translation.h"

// The first body of the engine: the interface compiles and links; the runs
// follow.
struct TPublisher::Impl {
    TProjectInfo &project;
    TExtFtp &ftp;
    TPublishObserver &obs;
    TPublishLogSettings log;
};

QString PlannedReasonText(TPlannedAction::Reason r)
{
    switch (r) {
    case TPlannedAction::prNew: return QStringLiteral("new");
    case TPlannedAction::prNewer: return QStringLiteral("newer");
    case TPlannedAction::prOverwrite: return QStringLiteral("overwrite");
    case TPlannedAction::prOrphan: return QStringLiteral("not in project");
    case TPlannedAction::prTree: return QStringLiteral("delete all");
    case TPlannedAction::prSizeDiffers: return QStringLiteral("size differs");
    }
    return QString();
}

TPublisher::TPublisher(TProjectInfo &project, TExtFtp &ftp, TPublishObserver &observer, const TPublishLogSettings &log)
    : d(new Impl{project, ftp, observer, log})
{
}

TPublisher::~TPublisher() = default;

bool TPublisher::Busy() const { return FBusy.load(); }

TPublishResult TPublisher::Transfer(const TPublishOptions &)
{
    TPublishResult r;
    r.Failed = true;
    return r;
}

TPublishResult TPublisher::DeleteServer(const TDeleteOptions &)
{
    TPublishResult r;
    r.Failed = true;
    return r;
}

void TPublisher::Cancel() { FStopped = true; }

bool TPublisher::CopyLocalFiles(const QString &, const QString &, const QString &, const QString &, bool, bool, bool,
                                TTextChange, int &)
{
    return false;
}
void TPublisher::SyncLocalFiles(const QString &, const QString &, const QString &, const QString &, bool, bool,
                                TTextChange, int &)
{
}
bool TPublisher::UploadFiles(const QString &, const QString &, const QString &, bool, bool, bool, int &) { return false; }
void TPublisher::SyncRemoteFiles(const QString &, const QString &, const QString &, bool, bool, int &) {}
void TPublisher::DeleteLocalTree(const QString &, const QString &, int &, bool) {}
bool TPublisher::DeleteRemoteTree(const QString &, int &) { return false; }
QString TPublisher::ProjectTypeMasks(const TProjectInfo &) { return QString(); }
QString TPublisher::CheckDirectDestination(const QString &, const QString &) { return QString(); }
