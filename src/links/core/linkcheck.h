#pragma once
// The link check of a site before it goes up: every reference of its pages
// (HTML, HTT templates read as the pages they make, PHP, style sheets)
// resolved as a browser resolves it, against the page or its <base href>,
// and tested against the site's folder as a case-sensitive server sees it.
// Optionally the http(s) addresses are asked as well (externalcheck.h).
//
// Usable from any thread; TLinkCheckJob runs it on a worker thread.
#include "links/core/externalcheck.h"
#include "search/core/textblockpos.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <atomic>
#include <memory>

enum TLinkKind {
    lkMissing,        // the target does not exist
    lkWrongCase,      // it exists only with other letter case
    lkMissingAnchor,  // the page exists, the #fragment is not in it
    lkOutsideSite,    // "../" beyond the site's folder
    lkLocalFile,      // file:, a drive letter, a path into a home folder
    lkEmpty,          // href="" or src=""
    lkExternalBroken, // an http(s) address that fails
    lkRedirect,       // an http(s) address that moved (reported, not broken)
};

// "missing", "wrong-case", ... as the command line writes them.
QString LinkKindName(TLinkKind kind);
// The window's text of a kind (translated).
QString LinkKindCaption(TLinkKind kind);
inline bool IsBrokenLink(TLinkKind kind) { return kind != lkRedirect; }

struct TLinkFinding {
    TLinkKind Kind = lkMissing;
    QString Reference;   // as written in the page
    QString Detail;      // the name on disk, the status of a server, ...
    QString Attribute;   // href, src, srcset, url, ...
    int Line = 1;        // of the reference's first character
    int Column = 1;      // UTF-16 units from 1, as the editor counts
    TTextBlockPos Pos;   // the reference as written
};

struct TPageFindings {
    QString FileName;    // full name
    QString RelativeName; // below the site's folder, "/" separated
    QList<TLinkFinding> Findings; // in text order
};

struct TLinkCheckRequest {
    QString Root;        // the site's folder
    // Pages to check; empty: every page below Root. Targets are looked up
    // in the whole site either way.
    QStringList Files;
    // The file types read as pages ("htm*,htt,css"); empty: the default.
    QString PageTypes;
    bool External = false;
    TExternalOptions ExternalOptions;
    int Threads = 0;     // reading pages; 0: as many as the machine has
};

struct TLinkCheckResult {
    QList<TPageFindings> Pages; // only pages with findings, in the order checked
    int PagesChecked = 0;
    int References = 0;
    int Broken = 0;
    int Redirects = 0;
    int ExternalChecked = 0;    // distinct addresses asked or found in the cache
    int Unreadable = 0;
    bool Cancelled = false;
    bool RootMissing = false;
    QStringList Messages;
};

// The page types read when the request names none.
QString DefaultLinkPageTypes();

class TLinkCheckObserver {
public:
    virtual ~TLinkCheckObserver() = default;
    virtual void Started(int pages) {}
    // Called from the reading threads, in no particular order.
    virtual void PageRead(int done, int total) {}
    virtual void ExternalProgress(int done, int total) {}
};

TLinkCheckResult RunLinkCheck(const TLinkCheckRequest &request, TLinkCheckObserver *observer = nullptr,
                              const std::atomic<bool> *cancel = nullptr);

// One run on a worker thread; signals arrive in the thread owning the job.
class TLinkCheckJob : public QObject {
    Q_OBJECT
public:
    explicit TLinkCheckJob(QObject *parent = nullptr);
    ~TLinkCheckJob() override; // cancels and waits

    bool Start(const TLinkCheckRequest &request); // false while one runs
    void Cancel();
    bool IsRunning() const;
    void Wait();
    const TLinkCheckResult &Result() const { return FResult; }

Q_SIGNALS:
    // phase 0: reading pages, 1: asking servers
    void Progress(int phase, int done, int total);
    void Finished();

private:
    struct TImpl;
    std::unique_ptr<TImpl> d;
    TLinkCheckResult FResult;
};
