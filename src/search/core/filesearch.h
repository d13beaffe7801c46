#pragma once
// Search and replace in many files without an editor: each file is read
// once, its encoding detected as a document load does (UTF-8 with or without
// mark, UTF-16 LE/BE by mark, else code page 1252), and the text matched in
// its characters: case (simple case folding), whole words (the editor's word
// characters), non-overlapping hits left to right, positions in UTF-16 units
// as the editor counts them. A replacement goes on after the inserted text,
// so "a" -> "aa" ends. A file is written only when it has replacements, in
// place of the replaced bytes only: encoding, mark, line breaks and every
// other byte stay as they were.
//
// Usable from any thread; TFileSearchJob (below) runs it on a worker thread
// and reports to the thread that owns the job.
#include "search/core/textblockpos.h"
#include "search/core/textfilter.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>

enum TSearchScope { ssOpenFiles, ssProjectFiles, ssFolder };

// Folders and files whose names begin with "." (version control, server
// settings): a run over a folder leaves them out, and a replacement never
// rewrites them, unless asked. hfNamed takes a hidden file when a mask of
// the file types names its extension without wildcards ("htaccess").
enum THiddenFiles { hfSkip, hfNamed, hfAll };

// A document of scope ssOpenFiles. With HasText the text is searched as it
// is (the editor's text) instead of the file; a replacement then comes back
// in TFileHits::NewText and nothing is written.
struct TSearchSource {
    QString FileName;
    bool HasText = false;
    QString Text;
};

struct TFileSearchRequest {
    QString SearchText;          // one line; empty: nothing is searched
    bool MatchCase = false;
    bool WholeWord = false;
    bool Replace = false;
    QString ReplaceText;
    bool Confirm = false;        // ask TFileSearchObserver::ConfirmReplace before each replacement
    bool DryRun = false;         // replace in memory, report, write nothing
    bool CountOnly = false;      // count hits; no line texts or positions are built
    // Hits go to TFileSearchObserver::HitsFound in batches as they are made
    // and are not kept in the result: a run then needs memory for one file,
    // not for all its hits.
    bool StreamHits = false;
    bool CountLines = false;     // fill HitLines
    // The encoding a file of ASCII bytes only gets when a replacement brings
    // other characters into it and its charset header names none: the
    // project's, UTF-8 without a project.
    TSynEncoding AsciiEncoding = seUTF8;

    TSearchScope Scope = ssFolder;
    QList<TSearchSource> OpenFiles;  // ssOpenFiles, in window order
    QString Folder;                  // ssProjectFiles: the project folder; ssFolder: the folder
    bool SubFolders = true;          // ssFolder only (the project is always searched whole)
    THiddenFiles Hidden = hfNamed;   // ssProjectFiles, ssFolder
    // Files a replacement must leave alone, each reported: open documents
    // with changes that are not saved (rewriting the file under them would
    // set the editor and the disk against each other).
    QStringList KeepFiles;
    // File types as the user writes them ("htm*,php"); empty: every file.
    QString FileTypes = QStringLiteral("htm*");
};

struct TSearchHit {
    int Line = 1;        // of BBegin
    int Column = 1;      // of BBegin, UTF-16 units from 1
    // The line holding the hit (after the replacement), no break; of a long
    // line only the part around the hit (a hundred characters each side),
    // which begins at column TextColumn, cut before and/or after.
    QString LineText;
    int TextColumn = 1;
    bool CutBefore = false, CutAfter = false;
    TTextBlockPos Pos;   // the hit (the inserted text after a replacement)
    // "12: a |foo| b": line number, the line with "|" around the hit, trimmed;
    // "…" stands for the part of a long line that was left out.
    QString EntryText() const;
};

struct TFileHits {
    QString FileName;
    TSynEncoding Encoding = seAnsi;
    bool HadBom = false;
    int HitCount = 0;            // also filled with CountOnly
    int HitLines = 0;            // lines holding a hit, with CountLines
    QList<TSearchHit> Hits;
    int Replaced = 0;
    bool Written = false;        // the file was rewritten
    QString NewText;             // a supplied text after its replacements
};

struct TFileSearchResult {
    QList<TFileHits> Files;      // files with hits, in the order searched
    int FilesTotal = 0;          // files collected
    int FilesSearched = 0;
    int FilesWithHits = 0;
    int Hits = 0;
    int HitLines = 0;            // lines holding a hit (grep -c's count), with CountLines
    int Replaced = 0;
    int FilesWritten = 0;
    int BinarySkipped = 0;       // not searched: a NUL byte in the first block
    int Errors = 0;              // files not read or not written
    bool Cancelled = false;
    bool FolderMissing = false;
    QStringList Messages;        // one per file skipped or not written, naming it
    // "Searching was cancelled!", "Found no matches" or "%u matches found in\r\n%u file(s)!"
    QString StatusText() const;
};

enum TReplaceReply { rrYes = 6, rrNo = 7, rrAllInFile = 12, rrCancel = 2 };

struct TReplaceQuestion {
    QString FileName;
    int Line = 1;         // of the hit
    int Column = 1;
    QString LineText;     // the line as it reads before this replacement
    QString SearchText;
    QString ReplaceText;
};

// Called on the thread that runs the search.
class TFileSearchObserver {
public:
    virtual ~TFileSearchObserver() = default;
    virtual void Started(int totalFiles) {}
    // After each file (index from 0); hits is null when the file had none.
    virtual void FileDone(int index, int total, const QString &fileName, const TFileHits *hits) {}
    // With StreamHits: the hits of a file, in order, before its FileDone.
    virtual void HitsFound(const QString &fileName, const QList<TSearchHit> &hits) {}
    virtual TReplaceReply ConfirmReplace(const TReplaceQuestion &question) { return rrYes; }
    virtual void Message(const QString &text) {}
};

// The files a folder run takes in, in the order they are searched: in each
// folder the subfolders first (by name, recursing when asked), then its files
// by name; names beginning with "~" are left out, hidden ones as hidden says;
// the extension must pass filter. Symbolic links to folders are followed
// once (no loops).
QStringList CollectFiles(const QString &folder, const TTextFilter &filter, bool recursive,
                         const std::atomic<bool> *cancel = nullptr, THiddenFiles hidden = hfNamed);

// The whole run, on the calling thread. cancel may be null.
TFileSearchResult RunFileSearch(const TFileSearchRequest &request, TFileSearchObserver *observer = nullptr,
                                const std::atomic<bool> *cancel = nullptr);

// The hits of one text (no file involved): the matching core, shared with
// the anchor tab and tests. Positions as in TSearchHit.
QList<TSearchHit> FindInText(const QString &text, const QString &search, bool matchCase, bool wholeWord);

// One run on a worker thread. Signals arrive in the thread owning the job;
// the confirmation handler is called there too while the worker waits.
class TFileSearchJob : public QObject {
    Q_OBJECT
public:
    explicit TFileSearchJob(QObject *parent = nullptr);
    ~TFileSearchJob() override; // cancels and waits

    // False when a run is already under way.
    bool Start(const TFileSearchRequest &request);
    void Cancel();
    bool IsRunning() const;
    // Blocks until the run is over (tests, the command line).
    void Wait();
    const TFileSearchResult &Result() const { return FResult; }

    // Asked before each replacement when the request has Confirm; empty: yes.
    std::function<TReplaceReply(const TReplaceQuestion &)> ConfirmHandler;

Q_SIGNALS:
    void Started(int totalFiles);
    void Progress(int index, int total, const QString &fileName);
    void FileFound(const TFileHits &hits);
    // The hits of a request with StreamHits, in batches, before FileFound.
    void HitsFound(const QString &fileName, const QList<TSearchHit> &hits);
    void Message(const QString &text);
    void Finished();

private:
    struct TImpl;
    std::unique_ptr<TImpl> d;
    TFileSearchResult FResult;
};
