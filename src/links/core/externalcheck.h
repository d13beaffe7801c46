#pragma once
// Checking the http(s) addresses a site links to: HEAD requests (GET where a
// server refuses HEAD), a bounded number at a time and per host, a pause
// between the requests to one host, a time-out after which a host that does
// not answer counts as dead for the rest of the run, redirects followed up
// to a limit. Answers are kept for the rest of the program's run, so a
// second check asks the servers only about addresses it has not seen.
//
// Runs a local event loop on the calling thread (any thread with one).
#include <QHash>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>

struct TExternalOptions {
    int Parallel = 8;        // requests under way at once
    int PerHost = 2;         // ... to one host
    int TimeoutMs = 10000;   // without an answer the host counts as dead
    int HostIntervalMs = 100; // between the starts of two requests to one host
    int MaxRedirects = 5;
    bool UseCache = true;
};

struct TExternalResult {
    enum TState { esOk, esBroken, esRedirected };
    TState State = esOk;
    int Status = 0;          // the last HTTP status; 0 without one
    QString Detail;          // "404 Not Found", "no answer within 10 s", ...
    QString FinalUrl;        // where the redirects ended
    int Redirects = 0;
};

using TExternalProgress = std::function<void(int done, int total)>;

QHash<QString, TExternalResult> CheckExternalLinks(const QStringList &urls, const TExternalOptions &options = {},
                                                   const TExternalProgress &progress = {},
                                                   const std::atomic<bool> *cancel = nullptr);

// Forgets the answers of earlier checks.
void ClearExternalCache();
