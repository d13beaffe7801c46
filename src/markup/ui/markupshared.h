#pragma once
// What the markup commands of all documents share for the whole run: the
// anchor names entered before, the name parts and bases of mail addresses,
// the unit setting of file sizes, the case of links made from chosen files,
// and the files last used by the link and size commands. Bound to the
// program settings when the main window runs, so the lists are kept.
#include "app/core/historylist.h"
#include "app/core/windowplace.h"
#include "markup/core/textconvert.h"

#include <QString>
#include <QStringList>

class TProgramSettings;

struct TMarkupShared {
    static constexpr int ListLength = 20;
    TProgramSettings *Settings = nullptr; // bound: the lists below live there
    const void *Owner = nullptr; // who bound them (and unbinds them when it goes)

    QStringList &AnchorList();
    QStringList &MailNames();
    QStringList &MailBases();
    bool FileSzDec() const; // decimal prefixes (base 1000)
    void SetFileSzDec(bool decimal);
    bool DecComma() const; // program-wide decimal separator, comma
    int LinkCaseMode = 0; // 1 lower case, 2 upper case, else unchanged
    QString LastLocalFile; // the local file of the last link (absolute)
    QString LastSizeFile; // the file last used for a size or a hash
    TRemoveTagsOptions RtOptions; // the choices of the last tag removal

    // Kept in the settings file by their own sections, so a user finds
    // them again in the next run.
    THistoryList UrlList{15}; // "UrlList": the link-address dialog's "File:"
    QString UrlFilter; // "UrlList"/"FileFilter": its file chooser's filter
    THistoryList LinkList{25}; // "LinkList": the link dialog for files
    THistoryList ImageList{25}; // "ImageList": the image dialog
    TWindowPlace MapPlace; // "ImageMap": the image-map editor's window
    bool MapPlaceKnown = false;
    QString IniName; // where they were read from; empty: not kept

    // Reads the sections above and "RemoveTags" (the tag-removal choices).
    void LoadFromIni(const QString &iniName);
    // Writes them back in one update; false with error when that fails.
    bool SaveToIni(QString *error) const;

    // Own lists while unbound (tests, tools).
    QStringList OwnAnchors, OwnMailNames, OwnMailBases;
    bool OwnFileSzDec = true;
};

TMarkupShared &MarkupShared();
// A link in the case LinkCaseMode asks for.
QString LinkInCase(const QString &link);
// text to the top of list (once), cut to ListLength; empty text is ignored.
void AddToHistory(QStringList &list, const QString &text);
