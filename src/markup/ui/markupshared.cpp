/*
 * Keeps one process-wide record of what the markup dialogs remember and moves it to and from an
 * ini file. The list and unit accessors choose between the bound program settings and the record's
 * own members on every call, so binding or unbinding takes effect at once. LoadFromIni stores the
 * file name, resets the persisted parts and then reads them; SaveToIni writes back to that stored
 * name.
 */
#include "markup/ui/markupshared.h"

#include "app/core/programsettings.h"
#include "app/core/unicodeinifile.h"

#include <QFileInfo>
#include <algorithm>

namespace {
const QString sUrlList = QStringLiteral("UrlList");
const QString sLinkList = QStringLiteral("LinkList");
const QString sImageList = QStringLiteral("ImageList");
const QString sImageMap = QStringLiteral("ImageMap");
const QString sRemoveTags = QStringLiteral("RemoveTags");
const QString kFileFilter = QStringLiteral("FileFilter");

// The tag-removal choices, each under its own name.
struct TRtKey {
    const char *Name;
    bool TRemoveTagsOptions::*Field;
};
// Loading and saving both walk this table, so a choice added here is kept in both directions. The
// names are the keys in the file: after a rename the stored value is no longer found.
constexpr TRtKey kRtKeys[] = {
    {"Wrap", &TRemoveTagsOptions::Wrap},
    {"UseParagraph", &TRemoveTagsOptions::UseParagraph},
    {"UseNewline", &TRemoveTagsOptions::UseNewline},
    {"UseHeadLine", &TRemoveTagsOptions::UseHeadLine},
    {"UseListLine", &TRemoveTagsOptions::UseListLine},
    {"UseTableData", &TRemoveTagsOptions::UseTableData},
    {"ExtraLine", &TRemoveTagsOptions::ExtraLine},
};
} // namespace

TMarkupShared &MarkupShared()
{
    static TMarkupShared shared;
    return shared;
}

QStringList &TMarkupShared::AnchorList()
{
    // The caller gets the list itself, so changes land directly in the settings or the own list.
    // Do not hold the reference across a change of Settings.
    return Settings ? Settings->AnchorList : OwnAnchors;
}

QStringList &TMarkupShared::MailNames()
{
    return Settings ? Settings->MailtoNames : OwnMailNames;
}

QStringList &TMarkupShared::MailBases()
{
    return Settings ? Settings->MailtoAddresses : OwnMailBases;
}

bool TMarkupShared::FileSzDec() const
{
    return Settings ? Settings->FileSizeFormat : OwnFileSzDec;
}

void TMarkupShared::SetFileSzDec(bool decimal)
{
    if (Settings)
        Settings->FileSizeFormat = decimal;
    else
        OwnFileSzDec = decimal;
}

bool TMarkupShared::DecComma() const
{
    return Settings ? Settings->DecimalComma : true;
}

QString LinkInCase(const QString &link)
{
    switch (MarkupShared().LinkCaseMode) {
    case 1: return link.toLower();
    case 2: return link.toUpper();
    default: return link;
    }
}

void AddToHistory(QStringList &list, const QString &text)
{
    if (text.isEmpty())
        return;
    // Removing first moves a repeated text to the top. The comparison is case-sensitive, so "Top"
    // and "top" are two entries.
    list.removeAll(text);
    list.prepend(text);
    while (list.size() > TMarkupShared::ListLength)
        list.removeLast();
}

void TMarkupShared::LoadFromIni(const QString &iniName)
{
    // What an earlier window of this process left does not carry over.
    IniName = iniName;
    // Resetting before the existence check means a missing file gives empty lists and default
    // choices, while the name is still kept for saving.
    UrlList.ClearAll();
    UrlFilter.clear();
    LinkList.ClearAll();
    ImageList.ClearAll();
    MapPlaceKnown = false;
    RtOptions = TRemoveTagsOptions();
    if (!QFileInfo::exists(iniName))
        return;
    const auto ini = TUnicodeIniFile::CreateForRead(iniName);
    UrlList.LoadFromIni(*ini, sUrlList);
    UrlFilter = ini->ReadString(sUrlList, kFileFilter, UrlFilter);
    LinkList.LoadFromIni(*ini, sLinkList);
    ImageList.LoadFromIni(*ini, sImageList);
    MapPlaceKnown = ini->SectionExists(sImageMap);
    if (MapPlaceKnown)
        MapPlace.Read(*ini, sImageMap, QRect(50, 50, 640, 480), QSize(200, 150));
    // The current value, just reset, serves as the default for a missing key.
    for (const TRtKey &k : kRtKeys)
        RtOptions.*k.Field = ini->ReadBool(sRemoveTags, QLatin1String(k.Name), RtOptions.*k.Field);
    // A stored 5 becomes 20, a stored 1000 becomes 250.
    RtOptions.LineLength =
        std::clamp(ini->ReadInteger(sRemoveTags, QStringLiteral("LineLength"), RtOptions.LineLength), 20, 250);
}

bool TMarkupShared::SaveToIni(QString *error) const
{
    // No file name means nothing is to be kept, which counts as success.
    if (IniName.isEmpty())
        return true;
    // Without clearing: the other owners' sections stay as they are.
    const auto ini = TUnicodeIniFile::CreateForWrite(IniName, false);
    UrlList.SaveToIni(*ini, sUrlList, true);
    if (!UrlFilter.isEmpty())
        ini->WriteString(sUrlList, kFileFilter, UrlFilter);
    LinkList.SaveToIni(*ini, sLinkList, true);
    ImageList.SaveToIni(*ini, sImageList, true);
    if (MapPlaceKnown)
        MapPlace.Write(*ini, sImageMap);
    for (const TRtKey &k : kRtKeys)
        ini->WriteBool(sRemoveTags, QLatin1String(k.Name), RtOptions.*k.Field);
    ini->WriteInteger(sRemoveTags, QStringLiteral("LineLength"), RtOptions.LineLength);
    if (ini->UpdateFile())
        return true;
    if (error)
        *error = ini->LastError();
    return false;
}
