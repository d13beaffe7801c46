#pragma once
// Fetching a picture from the web for a preview: only http and https (TLS
// verified by Qt's network stack), only picture suffixes, at most a given
// size and time, into a file the caller names and removes.
#include <QString>
#include <QUrl>

// Whether an address may be fetched at all: http or https and a picture
// suffix (gif, jpg, jpeg, png, any case) in its path.
bool RemoteImageAllowed(const QUrl &url);

struct TImageFetchLimits {
    int TimeoutMs = 10000;
    qint64 MaxBytes = 20 * 1024 * 1024;
};

// Runs a local event loop until the picture is in targetFile or the fetch
// failed (error then says why, targetFile does not exist).
bool FetchRemoteImage(const QUrl &url, const QString &targetFile, QString *error,
                      const TImageFetchLimits &limits = {});
