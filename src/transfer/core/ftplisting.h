#pragma once
// Directory listings turned into entries: MLSD facts (RFC 3659) and the LIST
// formats that servers actually send (Unix "ls -l" with or without the year,
// symbolic links, numeric owners, DOS/IIS).
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

struct TFtpListEntry {
    enum Type { File, Dir, Link, Other };
    QString name;
    Type type = File;
    qint64 size = -1;        // -1 when not listed
    QDateTime modified;      // invalid when not listed
    bool timeIsUtc = false;  // MLSD times are UTC; LIST times are the server's clock
    QString linkTarget;
    QString unique;          // MLSD "unique": the same for every name of one folder (a link and its target)
    bool isDir() const { return type == Dir; }
};

// Why a listed name is not accepted: empty, ".", "..", or containing "/", "\\",
// NUL, CR or LF. Empty text for a usable name.
QString FtpRefusedNameReason(const QString &name);

// `now` decides the year of Unix lines that show a time instead of a year: the
// latest year that does not put the date more than a day into the future.
std::optional<TFtpListEntry> ParseMlsdLine(const QString &line);
std::optional<TFtpListEntry> ParseUnixListLine(const QString &line, const QDateTime &now);
std::optional<TFtpListEntry> ParseDosListLine(const QString &line);
// Any format; lines that no parser understands ("total 12", blank) give nothing.
std::optional<TFtpListEntry> ParseListLine(const QString &line, const QDateTime &now);

// The "unique" facts of an MLSD listing's own folder (cdir) and its parent
// (pdir); empty where the server gives none.
struct TFtpListingIds {
    QString self, parent;
};

// Parses a whole listing. Entries whose names are refused are passed to
// `refused` (name, reason) and left out; MLSD's cdir/pdir entries are dropped
// (their "unique" facts go to `ids`).
std::vector<TFtpListEntry> ParseFtpListing(const QStringList &lines, bool mlsd, const QDateTime &now,
                                           const std::function<void(const QString &, const QString &)> &refused = {},
                                           TFtpListingIds *ids = nullptr);
