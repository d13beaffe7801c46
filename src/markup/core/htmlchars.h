#pragma once
// The special-character table: named (and numeric) character references read
// from the character list file. The picking dialog, the character/entity
// conversions and the remove-tags command all look names and values up here,
// so the table lives apart from any widget.
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <memory>
#include <vector>

struct THtmlChar {
    qint32 Value = 0; // full code point, also above U+FFFF
    QString Desc;     // shown to the user; empty entries are lookup-only
    QString Name;     // as written into documents, with "&" and ";"
};
using THtmlChars = QList<THtmlChar>;

class THtmlCharGroup {
public:
    explicit THtmlCharGroup(const QString &AGroup) : FGroupName(AGroup) {}
    void AddCommand(const QString &ADesc, const QString &AName, qint32 AValue);

    QString FGroupName;
    int FCount = 0;
    THtmlChars FChars;
};

class THtmlCharTable {
public:
    // Reads ADirectory/ACharList, or ADirectory/ADefault when the first is
    // missing; neither present leaves the table empty. True when a file was read.
    bool LoadCharList(const QString &ADirectory, const QString &ADefault, const QString &ACharList);
    bool LoadFromFile(const QString &fileName);
    // The file's bytes: code page 1252, or UTF-8 when they start with its BOM.
    void LoadFromBytes(const QByteArray &data);
    void Clear();

    bool IsEmpty() const { return FGroups.empty(); }
    QString LoadedFile() const { return FLoadedFile; }
    const std::vector<std::unique_ptr<THtmlCharGroup>> &Groups() const { return FGroups; }
    QStringList GroupNames() const;
    // Group by name, ignoring case; nullptr when unknown.
    const THtmlCharGroup *FindGroup(const QString &name) const;
    QString IsoName() const { return FIsoName; }
    const THtmlCharGroup *IsoGroup() const;

    // Name of the first ISO-group entry with this value; empty when none.
    QString GetHtmlName(qint32 AValue) const;
    // Value of the first ISO-group entry with exactly this name; 0 when none.
    char32_t GetIsoChar(const QString &AName) const;
    // Value of the first entry read with exactly this name, any group; 0 when none.
    char32_t GetUnicodeChar(const QString &AName) const;

    // A reference as found in a text: "&name;" through the table, "&#228;" and
    // "&#xE4;" by their number. 0 when it is neither known nor a valid number.
    char32_t ResolveReference(const QString &ref) const;

    // Rows the picking dialog offers for a group: entries with a description,
    // ordered by description (ignoring case first, then exactly).
    static THtmlChars VisibleRows(const THtmlCharGroup &group);

    // The text a code point stands for (a surrogate pair above U+FFFF);
    // empty for 0 and values that are no valid code point.
    static QString CodePointText(qint32 value);
    // Value field of a list line: decimal, "$hex" or "0xhex" after leading
    // blanks; anything unreadable is 0.
    static qint32 ParseValue(const QString &field);

private:
    THtmlCharGroup *GroupFor(const QString &name);

    std::vector<std::unique_ptr<THtmlCharGroup>> FGroups;
    QString FIsoName;
    QHash<QString, qint32> FCharList; // first occurrence of each name wins
    QString FLoadedFile;
};

// Name of the language-specific list: "html-codes-de.txt" for "de";
// the default name for an empty code or English.
QString CharListFileName(const QString &uiLangCode);
inline constexpr const char *kDefaultCharList = "html-codes.txt";

// The one table of the running program, filled once at start.
THtmlCharTable &HtmlCharTable();
// Start-up loading: the program folder first (a list placed there wins), then
// the copy built into the program.
bool LoadProgramCharList(const QString &progPath, const QString &uiLangCode);
