#pragma once
// Most-recently-used lists and the numbered-list sections of INI files.
//
// THistoryList keeps at most MaxLen() entries (1..100, default 15), newest
// first. In a file every entry is a key "History<index>" (0, 1, 2, ...); an
// entry that is a single space is stored as "?" because the reader trims
// values. Owners that mirror the list elsewhere (the recent-files menu, a
// drop-down box) hook SetOnChange.
#include <QString>
#include <QStringList>
#include <functional>

class TMemIniFile;

class THistoryList {
public:
    static constexpr int DefaultMaxLen = 15;

    explicit THistoryList(int maxLen = DefaultMaxLen);

    int MaxLen() const { return FMaxLen; }
    // Clamped to 1..100; a shorter maximum cuts the list from the end.
    void SetMaxLen(int maxLen);

    const QStringList &Items() const { return FItems; }
    int Count() const { return int(FItems.size()); }
    QString operator[](int i) const { return FItems.value(i); }

    // Empty s is ignored; an entry equal to s without regard to case is
    // removed, s goes to the top, the list is cut to MaxLen.
    void AddString(const QString &s);
    // Removes the entry equal to s (without regard to case, as AddString).
    void RemString(const QString &s);
    void ClearAll();
    // Replaces the whole list (cut to MaxLen), e.g. from a drop-down box.
    void SetItems(const QStringList &items);

    // Reads keys History0 .. History<MaxLen-1> of the section, skipping
    // missing or empty values, after emptying the list.
    void LoadFromIni(const TMemIniFile &ini, const QString &section);
    void LoadFromIni(const QString &iniName, const QString &section);
    // Writes History<i> for each entry (erasing the section first when asked).
    void SaveToIni(TMemIniFile &ini, const QString &section, bool erase) const;
    // Through its own INI object, which re-reads the file and writes it back in
    // its encoding; false (and the error reported) when writing fails.
    bool SaveToIni(const QString &iniName, const QString &section, bool erase) const;

    void SetOnChange(std::function<void()> onChange) { FOnChange = std::move(onChange); }

private:
    void Changed();
    QStringList FItems;
    int FMaxLen;
    std::function<void()> FOnChange;
};

// Numbered list sections: keys prefix + index without leading zeros
// (prefix "History" when empty).
struct TNumberedListOptions {
    QString Prefix; // empty: "History"
    int MaxCount = 20;
    bool EraseFirst = false; // writer: erase the section before writing
    bool ReplaceQuotes = false; // writer: '"' -> '#', reader: '#' -> '"'
};

void WriteNumberedList(TMemIniFile &ini, const QString &section, const QStringList &list,
                       const TNumberedListOptions &options);
// Returns false and leaves list alone when the section does not exist;
// otherwise empties it and reads prefix0 .. prefix<MaxCount-1>, skipping
// empty values.
bool ReadNumberedList(const TMemIniFile &ini, const QString &section, QStringList &list,
                      const TNumberedListOptions &options);
