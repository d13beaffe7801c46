#include "markup/ui/markupshared.h"

#include "app/core/programsettings.h"

TMarkupShared &MarkupShared()
{
    static TMarkupShared shared;
    return shared;
}

QStringList &TMarkupShared::AnchorList()
{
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
    list.removeAll(text);
    list.prepend(text);
    while (list.size() > TMarkupShared::ListLength)
        list.removeLast();
}
