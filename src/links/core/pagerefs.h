#pragma once
// What a page or style sheet refers to, read as a browser reads it: the
// reference attributes of HTML elements (each candidate of a srcset), the
// url() and @import of CSS in style sheets, <style> elements and style
// attributes, the page's <base href>, and the fragment targets it offers
// (ids and the names of "a" elements). Comments, scripts and other raw text
// are passed over. Offsets are UTF-16 units into the text as given.
#include <QList>
#include <QSet>
#include <QString>
#include <QStringView>

struct TPageRef {
    qsizetype Offset = 0;  // of the reference as written
    qsizetype Length = 0;
    QString Raw;           // as written
    QString Value;         // entities decoded (HTML attributes) or CSS escapes undone
    QString Attribute;     // "href", "src", "srcset", "url", "@import", ...
    bool EmptyAllowed = false; // an empty form action submits to the page itself
};

struct TPageScan {
    QList<TPageRef> Refs;
    QSet<QString> Targets; // ids and <a name>, entities decoded
    bool HasBase = false;
    QString BaseHref;      // entities decoded
    qsizetype BaseOffset = 0;
};

// An HTML page (PHP and HTT pages too).
TPageScan ScanHtmlRefs(QStringView text);
// A style sheet.
TPageScan ScanCss(QStringView text);

// Character references decoded as in an attribute value: numeric ones and
// the named ones that turn up in references; an unknown name stays as written.
QString DecodeEntities(QStringView text);
