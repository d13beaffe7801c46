/*
 * Asks servers about addresses from one thread, driven by a local event loop. Pump starts waiting
 * items as far as the limits allow, Start sends the request, and Answer either records a result
 * through Done or puts a follow-up request at the front of the queue. A timer calls Pump again and
 * again, because a host's pause can end and a cancel can come without any network event. The loop
 * ends once nothing is waiting or under way. Results are kept in a cache shared by the whole
 * process.
 */
#include "links/core/externalcheck.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QMutex>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSet>
#include <QTimer>
#include <QUrl>
#include <deque>
#include <memory>

namespace {

// Guards cache(), which checks on different threads share. It is held for lookups and inserts
// only, not while servers are being asked.
QMutex cacheLock;
QHash<QString, TExternalResult> &cache()
{
    static QHash<QString, TExternalResult> c;
    return c;
}

// One address on its way. Original stays the same through redirects and the change to GET, so the
// result is filed under the address the caller passed; Url is what is asked next.
struct TItem {
    QString Original;
    QUrl Url;
    int Redirects = 0;
    bool Get = false;
};

struct THost {
    int Active = 0;
    // Far enough in the past for the first request to pass the pause test: at time 0 the
    // difference is 1000000 ms against a default of 100.
    qint64 LastStart = -1000000;
    QString Dead; // why the host no longer counts
};

class TChecker {
public:
    TChecker(const TExternalOptions &o, const TExternalProgress &p, const std::atomic<bool> *c)
        : opt(o), progress(p), cancel(c)
    {
        clock.start();
        // Redirects are followed by Answer, which has to count them and send each hop through the
        // limits of its own host.
        net.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
        tick.setInterval(20);
        QObject::connect(&tick, &QTimer::timeout, &loop, [this] { Pump(); });
    }

    QHash<QString, TExternalResult> Run(const QStringList &urls)
    {
        for (const QString &u : urls) {
            TItem item;
            item.Original = u;
            item.Url = QUrl(u);
            // Without a host there is nobody to ask, so such an address is recorded as broken and
            // gets no request.
            if (!item.Url.isValid() || item.Url.host().isEmpty()) {
                Done(item, {TExternalResult::esBroken, 0, QStringLiteral("not a valid address"), u, 0});
                continue;
            }
            pending.push_back(item);
        }
        total = int(urls.size());
        if (!pending.empty()) {
            tick.start();
            Pump();
            // quit() has no effect on a loop that is not running yet, so the loop is entered only
            // if the first Pump left something to do.
            if (active > 0 || !pending.empty())
                loop.exec();
        }
        tick.stop();
        return std::move(results);
    }

private:
    // Scheme, host and port together make up a host. The default port is filled in, so an https
    // address with ":443" and one without share the same limits.
    static QString HostKey(const QUrl &u) { return u.scheme() + QLatin1String("://") + u.host() + QLatin1Char(':') + QString::number(u.port(u.scheme() == QLatin1String("https") ? 443 : 80)); }

    void Pump()
    {
        if (cancel && cancel->load()) {
            pending.clear();
            // abort() emits finished, whose handler lowers active, so the test below can already
            // see zero.
            for (QNetworkReply *r : net.findChildren<QNetworkReply *>())
                r->abort();
            if (active == 0)
                loop.quit();
            return;
        }
        const qint64 now = clock.elapsed();
        // A host that is busy or still pausing is stepped over, so items behind it can start. With
        // the default limits, two items for one host start at about 0 and 100 ms, and a third
        // waits for a free place.
        for (auto it = pending.begin(); it != pending.end() && active < opt.Parallel;) {
            THost &h = hosts[HostKey(it->Url)];
            if (!h.Dead.isEmpty()) {
                TItem item = *it;
                it = pending.erase(it);
                Done(item, {TExternalResult::esBroken, 0, h.Dead, item.Url.toString(), item.Redirects});
                continue;
            }
            if (h.Active >= opt.PerHost || now - h.LastStart < opt.HostIntervalMs) {
                ++it;
                continue;
            }
            TItem item = *it;
            it = pending.erase(it);
            Start(item, h, now);
        }
        if (active == 0 && pending.empty())
            loop.quit();
    }

    void Start(const TItem &item, THost &h, qint64 now)
    {
        ++active;
        ++h.Active;
        h.LastStart = now;
        QNetworkRequest req(item.Url);
        req.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("Markloom link check"));
        req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        QNetworkReply *reply = item.Get ? net.get(req) : net.head(req);
        // The handler is copied into several connections; the shared flag makes all copies count
        // the request once.
        auto handled = std::make_shared<bool>(false);
        const QString key = HostKey(item.Url);
        // Runs for whichever comes first: time-out, status line or end. The flag is set before
        // abort(), which emits finished again. The places are given back before Answer, and the
        // closing Pump fills them or ends the loop.
        auto finish = [this, item, key, handled, reply](bool timedOut) {
            if (*handled)
                return;
            *handled = true;
            --active;
            --hosts[key].Active;
            Answer(item, reply, timedOut);
            reply->deleteLater();
            if (timedOut || reply->isRunning())
                reply->abort();
            Pump();
        };
        // As a child of the reply the timer goes away with it and can't fire for a deleted reply.
        auto *timer = new QTimer(reply);
        timer->setSingleShot(true);
        QObject::connect(timer, &QTimer::timeout, reply, [finish] { finish(true); });
        timer->start(opt.TimeoutMs);
        // A GET needs no body: its status line is the answer.
        if (item.Get)
            QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [finish, reply] {
                if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid())
                    finish(false);
            });
        QObject::connect(reply, &QNetworkReply::finished, reply, [finish] { finish(false); });
    }

    void Answer(TItem item, QNetworkReply *reply, bool timedOut)
    {
        if (timedOut) {
            const QString why = QStringLiteral("no answer within %1 s").arg(opt.TimeoutMs / 1000.0);
            // Items still waiting for this host now fail in Pump without a request; those already
            // under way run to their own end.
            hosts[HostKey(item.Url)].Dead = why;
            Done(item, {TExternalResult::esBroken, 0, why, item.Url.toString(), item.Redirects});
            return;
        }
        // An aborted request says nothing about the address, so it gets no result and does not
        // enter the cache.
        if (cancel && cancel->load())
            return;
        const QVariant code = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (!code.isValid()) {
            Done(item, {TExternalResult::esBroken, 0, reply->errorString(), item.Url.toString(), item.Redirects});
            return;
        }
        const int status = code.toInt();
        const QString reason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
        // 304 means "not modified" and names no new address, so it is treated like an ordinary
        // answer.
        if (status >= 300 && status < 400 && status != 304) {
            const QByteArray location = reply->rawHeader("Location");
            if (location.isEmpty()) {
                Done(item, {TExternalResult::esBroken, status, QStringLiteral("%1 without a new address").arg(status),
                            item.Url.toString(), item.Redirects});
                return;
            }
            // With a limit of 5, five redirects are followed and the sixth ends the item as
            // broken.
            if (item.Redirects >= opt.MaxRedirects) {
                Done(item, {TExternalResult::esBroken, status,
                            QStringLiteral("more than %1 redirects").arg(opt.MaxRedirects), item.Url.toString(),
                            item.Redirects});
                return;
            }
            TItem next = item;
            // Location may be relative: from the path /a/b, the value "c" leads to /a/c.
            next.Url = item.Url.resolved(QUrl::fromEncoded(location.trimmed()));
            ++next.Redirects;
            pending.push_front(next);
            return;
        }
        // Servers that refuse HEAD answer one of these; GET tells the truth.
        if (!item.Get && (status == 400 || status == 403 || status == 405 || status == 501)) {
            TItem again = item;
            // The flag is copied along with the item, so redirects after this point are asked with
            // GET too.
            again.Get = true;
            pending.push_front(again);
            return;
        }
        const QString detail = QString::number(status) + (reason.isEmpty() ? QString() : QLatin1Char(' ') + reason);
        if (status >= 400)
            Done(item, {TExternalResult::esBroken, status, detail, item.Url.toString(), item.Redirects});
        else if (item.Redirects > 0)
            Done(item, {TExternalResult::esRedirected, status, detail, item.Url.toString(), item.Redirects});
        else
            Done(item, {TExternalResult::esOk, status, detail, item.Url.toString(), 0});
    }

    // Files the final result of an address. Failures are cached as well, so a later check that
    // uses the cache does not ask about them again.
    void Done(const TItem &item, const TExternalResult &r)
    {
        results.insert(item.Original, r);
        if (opt.UseCache) {
            QMutexLocker lock(&cacheLock);
            cache().insert(item.Original, r);
        }
        if (progress)
            progress(int(results.size()), total);
    }

    TExternalOptions opt;
    TExternalProgress progress;
    const std::atomic<bool> *cancel;
    QEventLoop loop;
    QNetworkAccessManager net;
    QTimer tick;
    QElapsedTimer clock;
    std::deque<TItem> pending;
    QHash<QString, THost> hosts;
    QHash<QString, TExternalResult> results;
    int active = 0;
    int total = 0;
};

} // namespace

// Splits the addresses into those the cache can answer and those to ask, each of them once. After
// a cancel, addresses without an answer are absent from the returned map, so callers must expect
// gaps.
QHash<QString, TExternalResult> CheckExternalLinks(const QStringList &urls, const TExternalOptions &options,
                                                   const TExternalProgress &progress,
                                                   const std::atomic<bool> *cancel)
{
    QHash<QString, TExternalResult> known;
    QStringList ask;
    QSet<QString> asked;
    {
        QMutexLocker lock(&cacheLock);
        for (const QString &u : urls) {
            if (known.contains(u))
                continue;
            const auto it = cache().constFind(u);
            // With UseCache off, old answers are not used and Done does not store the new ones.
            if (options.UseCache && it != cache().cend())
                known.insert(u, it.value());
            else if (!asked.contains(u)) {
                asked.insert(u);
                ask << u;
            }
        }
    }
    if (!ask.isEmpty()) {
        TChecker checker(options, progress, cancel);
        const QHash<QString, TExternalResult> fresh = checker.Run(ask);
        for (auto it = fresh.cbegin(); it != fresh.cend(); ++it)
            known.insert(it.key(), it.value());
    }
    return known;
}

void ClearExternalCache()
{
    QMutexLocker lock(&cacheLock);
    cache().clear();
}
