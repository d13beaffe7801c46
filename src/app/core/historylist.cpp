/*
 * Keeps a bounded, newest-first list of strings and carries it to and from numbered INI keys.
 * Methods that alter the list end in Changed, so an owner's hook runs after the list has reached
 * its final state. The overloads that take a file name open their own INI object and pass it to
 * the overloads that take one. WriteNumberedList and ReadNumberedList use the same key numbering
 * for a plain string list, with prefix, count and quote handling set by the caller.
 */
#include "app/core/historylist.h"

#include "app/core/unicodeinifile.h"

namespace {

const QString kHistory = QStringLiteral("History");
const QString kSingleSpace = QStringLiteral(" ");
const QString kSpaceMark = QStringLiteral("?");

QString prefixOf(const TNumberedListOptions &o)
{
    return o.Prefix.isEmpty() ? kHistory : o.Prefix;
}

} // namespace

THistoryList::THistoryList(int maxLen)
    : FMaxLen(qBound(1, maxLen, 100))
{
}

void THistoryList::Changed()
{
    // The hook is optional, and calling an empty std::function would throw.
    if (FOnChange)
        FOnChange();
}

void THistoryList::SetMaxLen(int maxLen)
{
    FMaxLen = qBound(1, maxLen, 100);
    if (FItems.size() > FMaxLen) {
        // Newest entries come first, so the cut drops the oldest. The owner is told only when
        // something was dropped.
        FItems.resize(FMaxLen);
        Changed();
    }
}

void THistoryList::AddString(const QString &s)
{
    if (s.isEmpty())
        return;
    for (qsizetype i = 0; i < FItems.size(); ++i) {
        // The new spelling replaces the old one: adding "b.txt" to "a.txt", "B.txt" leaves
        // "b.txt", "a.txt".
        if (FItems[i].compare(s, Qt::CaseInsensitive) == 0) {
            FItems.removeAt(i);
            break;
        }
    }
    FItems.prepend(s);
    if (FItems.size() > FMaxLen)
        FItems.resize(FMaxLen);
    Changed();
}

void THistoryList::RemString(const QString &s)
{
    for (qsizetype i = 0; i < FItems.size(); ++i) {
        if (FItems[i].compare(s, Qt::CaseInsensitive) == 0) {
            FItems.removeAt(i);
            Changed();
            return;
        }
    }
}

void THistoryList::ClearAll()
{
    FItems.clear();
    Changed();
}

void THistoryList::SetItems(const QStringList &items)
{
    FItems = items.mid(0, FMaxLen);
    Changed();
}

void THistoryList::LoadFromIni(const TMemIniFile &ini, const QString &section)
{
    FItems.clear();
    for (int i = 0; i < FMaxLen; ++i) {
        QString s = ini.ReadString(section, kHistory + QString::number(i), QString());
        // A gap in the numbering does not end the list: History0 and History2 alone load as
        // entries 0 and 1.
        if (s.isEmpty())
            continue;
        FItems.append(s == kSpaceMark ? kSingleSpace : s);
    }
    Changed();
}

void THistoryList::LoadFromIni(const QString &iniName, const QString &section)
{
    const TMemIniFile ini(iniName);
    LoadFromIni(ini, section);
}

void THistoryList::SaveToIni(TMemIniFile &ini, const QString &section, bool erase) const
{
    // Without erase, keys beyond the current count stay in the section, and a later load reads
    // them again.
    if (erase)
        ini.EraseSection(section);
    for (int i = 0; i < FItems.size(); ++i) {
        const QString &s = FItems[i];
        ini.WriteString(section, kHistory + QString::number(i), s == kSingleSpace ? kSpaceMark : s);
    }
}

bool THistoryList::SaveToIni(const QString &iniName, const QString &section, bool erase) const
{
    TMemIniFile ini(iniName);
    SaveToIni(ini, section, erase);
    // An unmodified INI object needs no write, which counts as success.
    if (!ini.Modified() || ini.UpdateFile())
        return true;
    ReportIniError(ini.LastError());
    return false;
}

void WriteNumberedList(TMemIniFile &ini, const QString &section, const QStringList &list,
                       const TNumberedListOptions &options)
{
    const QString prefix = prefixOf(options);
    if (options.EraseFirst)
        ini.EraseSection(section);
    // The smaller of both counts is taken before narrowing to int. A MaxCount of 0 writes no keys,
    // yet EraseFirst has still emptied the section.
    const int n = int(qMin<qsizetype>(list.size(), options.MaxCount));
    for (int i = 0; i < n; ++i) {
        QString v = list[i];
        if (options.ReplaceQuotes)
            v.replace(QLatin1Char('"'), QLatin1Char('#'));
        ini.WriteString(section, prefix + QString::number(i), v);
    }
}

bool ReadNumberedList(const TMemIniFile &ini, const QString &section, QStringList &list,
                      const TNumberedListOptions &options)
{
    // A caller can fill list with defaults beforehand: they survive a missing section, while a
    // section without values gives an empty list and true.
    if (!ini.SectionExists(section))
        return false;
    const QString prefix = prefixOf(options);
    list.clear();
    for (int i = 0; i < options.MaxCount; ++i) {
        QString v = ini.ReadString(section, prefix + QString::number(i), QString());
        if (v.isEmpty())
            continue;
        if (options.ReplaceQuotes)
            v.replace(QLatin1Char('#'), QLatin1Char('"'));
        list.append(v);
    }
    return true;
}
