#pragma once
// A page split the way a browser reads it: text, tags with the places of
// their names and attribute values, comments and declarations, server code
// ("<?...?>", "<%...%>") and the raw content of script and style elements.
// Commands that rewrite markup use it so that code, values and scripts
// are never taken for tags.
#include <QList>
#include <QString>
#include <QStringView>

enum class THtmlPartKind : quint8 {
    Text,
    Tag, // "<name ...>" or "</name ...>"
    Markup, // "<!...>", "<!--...-->", "</" not followed by a name
    Code, // "<?...?>", "<%...%>"
    Raw // the content of a script or style element
};

struct THtmlAttr {
    qsizetype NameFrom = 0, NameTo = 0;
    // The value without its quotes; both -1 for an attribute without value.
    qsizetype ValueFrom = -1, ValueTo = -1;
    char16_t Quote = 0; // '"', '\'' or 0 for an unquoted value
    qsizetype End = 0; // behind the value's closing quote (or the name)
};

struct THtmlPart {
    THtmlPartKind Kind = THtmlPartKind::Text;
    qsizetype From = 0, To = 0; // [From, To)
    // Tags only:
    bool Closing = false;
    qsizetype NameFrom = 0, NameTo = 0;
    QList<THtmlAttr> Attrs;
};

// The parts in order; together they cover the text without gaps.
QList<THtmlPart> ScanHtml(QStringView text);

// The attributes in text[from, to) (the inside of a tag behind its name, or
// an attribute text such as " title=\"x\" class=a"); stops at a ">" outside
// quotes and returns its index in closeAt (-1 when there is none).
QList<THtmlAttr> ScanAttrs(QStringView text, qsizetype from, qsizetype to, qsizetype *closeAt = nullptr);

// The value of the named attribute (names compared ignoring case, at
// attribute boundaries) as written, without quotes; a null string when the
// attribute is missing.
QString RawAttrValue(QStringView attrs, QStringView name);

// A tag rewritten with the answers of a dialog: the attributes named in
// managed get the values of values (name, value as meant, escaped here) in
// place, keep their spelling when the value did not change, and are
// dropped when values has none or an empty one for them; values for
// attributes the tag lacks are appended in their order; everything else of
// the tag stays as written.
QString RewriteTag(QStringView tag, const QStringList &managed, const QList<std::pair<QString, QString>> &values);

// The attributes of an attribute text as (name, value as written) pairs.
QList<std::pair<QString, QString>> AttrPairs(QStringView attrs);
