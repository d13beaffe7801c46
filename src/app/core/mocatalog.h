#pragma once
// One GNU gettext message catalogue (.mo) held in memory.
//
// We read the binary format ourselves instead of going through glibc's
// gettext: glibc consults its language list only when the process locale is
// not "C", so a user running under LC_ALL=C would never see a translation.
//
// Both byte orders and format revisions 0 and 1 are read. Plural entries
// ("msgid\0msgid_plural") are kept under their singular text with the first
// form as translation; entries with a context are keyed "context\x04msgid"
// as gettext writes them. Texts are decoded with the charset of the header
// (UTF-8 when it names none or one Qt does not know).
#include <QByteArray>
#include <QHash>
#include <QString>

class TMoCatalog {
public:
    // Replaces the content by the catalogue in `data`; false (and empty) when
    // the data is not a well-formed .mo file.
    bool Load(const QByteArray &data);
    bool LoadFile(const QString &fileName);

    // The translation of `msgid`; a null QString when the catalogue has none.
    QString Lookup(const QByteArray &msgid) const;
    // Same with a message context (msgctxt).
    QString Lookup(const QByteArray &context, const QByteArray &msgid) const;

    bool IsEmpty() const { return FEntries.isEmpty(); }
    int Count() const { return FEntries.size(); }
    QString Charset() const { return FCharset; }
    void Clear();

private:
    QHash<QByteArray, QString> FEntries;
    QString FCharset;
};
