/*
 * Downloads one picture over http or https into a local file and blocks the caller in a nested
 * event loop until the transfer ends. The address is checked first, then the target is opened,
 * then the reply's handlers append data and the finished signal leaves the loop. The handlers
 * share a reason text; once it is set, the fetch counts as failed and the target file is removed.
 */
#include "markup/core/imagefetch.h"

#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

bool RemoteImageAllowed(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return false;
    // Only the path counts, so a query is ignored: "/a.PNG?x=1" gives "png".
    const QString suffix = QFileInfo(url.path()).suffix().toLower();
    return suffix == QLatin1String("gif") || suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg")
           || suffix == QLatin1String("png");
}

bool FetchRemoteImage(const QUrl &url, const QString &targetFile, QString *error, const TImageFetchLimits &limits)
{
    const auto fail = [&](const QString &why) {
        QFile::remove(targetFile);
        if (error)
            *error = why;
        return false;
    };
    if (!RemoteImageAllowed(url))
        return fail(QStringLiteral("not a web address of a picture"));
    QFile out(targetFile);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return fail(out.errorString());

    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    // A redirect may not leave https for http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(5);
    request.setTransferTimeout(limits.TimeoutMs);
    QNetworkReply *reply = manager.get(request);
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    QString why;
    qint64 received = 0;
    // The transfer timeout above restarts whenever data flows, so this timer limits the whole
    // fetch. The reason is set before abort, since abort makes the reply finish.
    QObject::connect(&timer, &QTimer::timeout, reply, [&] {
        why = QStringLiteral("time-out");
        reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [&] {
        const QByteArray chunk = reply->readAll();
        received += chunk.size();
        // The chunk that crosses the limit is counted but not written.
        if (received > limits.MaxBytes) {
            why = QStringLiteral("the picture is too large");
            reply->abort();
            return;
        }
        out.write(chunk);
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    timer.start(limits.TimeoutMs);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    const bool ok = why.isEmpty() && reply->error() == QNetworkReply::NoError;
    if (ok) {
        // Data still buffered when the loop ends must pass the same size check.
        const QByteArray rest = reply->readAll();
        received += rest.size();
        if (received > limits.MaxBytes)
            why = QStringLiteral("the picture is too large");
        else
            out.write(rest);
    }
    if (why.isEmpty() && !ok)
        why = reply->errorString();
    reply->deleteLater();
    out.close();
    if (!why.isEmpty())
        return fail(why);
    return true;
}
