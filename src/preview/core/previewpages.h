#pragma once
// The temporary pages the preview shows: the editor's text written beside
// the document under a working name ("~" + program name + ".html"), so
// relative links, images and style sheets resolve as on the site. The pages
// this run wrote are remembered: a file of that name that the program did
// not write belongs to the user and is only replaced when the user agrees,
// a document in a folder the user cannot write to gets its page in the
// cache folder with a base address pointing back to its own folder,
// and the pages go again when their documents close and when the program
// ends.
#include "template/core/previewpage.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <functional>

// The text with a "<base href>" to AFolder (behind "<head>", else in front),
// so that a page written elsewhere resolves its references there.
QString WithBaseFolder(const QString &AText, const QString &AFolder);

class TPreviewPages {
public:
    // Asked before a file this run did not write is replaced; true: replace.
    using TReplaceAsk = std::function<bool(const QString &fileName)>;

    explicit TPreviewPages(const QString &AProgName);
    ~TPreviewPages(); // removes every page still present

    // The page of a document in folder ATextPath (AHtmPath when empty).
    QString PageName(const QString &ATextPath, const QString &AHtmPath) const;
    // Where the page of a document in a folder the user cannot write to
    // goes: below the user's cache folder, one per document folder.
    QString CachedPageName(const QString &AFolder) const;

    // Writes the page for document ADocId and returns its name. AExpand:
    // a template is expanded first (internal preview); otherwise the text is
    // written as it is, whatever the type (external browser). Empty when the
    // page could not be written or the template did not expand (the
    // reporter hears why), or when the user kept a file of the same name
    // (nothing reported). Without AAsk a user's file is never replaced.
    QString Write(const TPreviewSource &ASource, int ADocId, bool AExpand, const QString &AHtmPath,
                  const TTemplateReporter &AReport = {}, const TReplaceAsk &AAsk = {});

    // Document ADocId closed: the pages no other document uses are removed.
    void Release(int ADocId);
    // Every page this run wrote is removed.
    void RemoveAll();

    // The pages written and still in use.
    QStringList Pages() const;
    // A file of this name exists and this run did not write it.
    bool IsForeign(const QString &AFileName) const;

private:
    void RemovePage(const QString &APage);

    QString FProgName;
    QSet<QString> FOwned;              // every file of ours (pages and working copies)
    QHash<QString, QSet<int>> FUsers;  // page -> documents that wrote it
};
