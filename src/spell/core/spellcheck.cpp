/*
 * Checks words with Hunspell in a selectable language and keeps a personal word list for each one.
 * ReadFolder collects .aff and .dic pairs in FLoadedDicts; SelectDictionary turns one into the
 * live Hunspell object, using a preloaded one if it matches, and feeds it the user's words.
 * CheckWord and GetSuggestions then query it through Encode. Changes to the word list wait in
 * FAdded and FRemoved until SaveUserDictionary merges them into the file. FCache holds verdicts
 * for the current dictionary and word list, so it is emptied when either changes.
 */
#include "spell/core/spellcheck.h"

#include "app/core/atomicfile.h"
#include "spell/core/spelllanguages.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QtDebug>

#include <atomic>

#include <hunspell/hunspell.hxx>

#ifdef Q_OS_LINUX
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace {

QString withSlash(const QString &folder)
{
    // An empty folder stays empty; with a slash added it would become the root folder.
    if (folder.isEmpty() || folder.endsWith(QLatin1Char('/')))
        return folder;
    return folder + QLatin1Char('/');
}

// Hunspell reads its dictionaries by file name. The contents held in memory
// are handed over as anonymous in-memory files (Linux), else as files of a
// private temporary folder; either lives only while Hunspell reads them.
class TDictFiles {
public:
    // The order fixes the indices for Path: 0 is the .aff file, 1 the .dic file. The second is not
    // tried if the first fails.
    bool Create(const QByteArray &aff, const QByteArray &dic)
    {
        return Add(aff, QStringLiteral("d.aff")) && Add(dic, QStringLiteral("d.dic"));
    }
    QByteArray Path(int i) const { return FPaths.value(i); }
    // The paths become useless here, so MakeHunspell keeps its object as a local until the
    // Hunspell constructor has returned.
    ~TDictFiles()
    {
#ifdef Q_OS_LINUX
        for (int fd : FFds)
            ::close(fd);
#endif
    }

private:
    bool Add(const QByteArray &bytes, const QString &name)
    {
#ifdef Q_OS_LINUX
        const int fd = ::memfd_create("markloom-dict", MFD_CLOEXEC);
        if (fd >= 0) {
            // Recorded before anything is written, so the destructor closes the descriptor after a
            // failed write as well.
            FFds << fd;
            qint64 done = 0;
            // write may take fewer bytes than offered, so the loop goes on from done: if 60 of 100
            // are taken, the next round offers 40.
            while (done < bytes.size()) {
                const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
                if (n <= 0)
                    return false;
                done += n;
            }
            // A name that leads back to the open descriptor; opening it starts at offset 0, so no
            // rewinding is needed after the write. Where /proc is not available the name is
            // withdrawn and the temporary folder is used.
            FPaths << QByteArray("/proc/self/fd/") + QByteArray::number(fd);
            if (QFileInfo::exists(QString::fromLatin1(FPaths.back())))
                return true;
            FPaths.removeLast();
        }
#endif
        // Made on first need, so no folder appears where the in-memory files work.
        if (!FDir)
            FDir = std::make_unique<QTemporaryDir>();
        if (!FDir->isValid())
            return false;
        const QString file = FDir->filePath(name);
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            return false;
        FPaths << QFile::encodeName(file);
        return true;
    }

    QList<QByteArray> FPaths;
    QList<int> FFds;
    std::unique_ptr<QTemporaryDir> FDir;
};

// Hunspell's names of encodings in the names the converters know.
QByteArray converterName(const QString &hunspellName)
{
    // "ISO8859-1" loses its first 7 characters and becomes "ISO-8859-1"; "microsoft-cp1251" loses
    // 12 and becomes "windows-1251". Names such as "KOI8-R" pass unchanged.
    QString n = hunspellName.trimmed();
    if (n.startsWith(QLatin1String("ISO8859"), Qt::CaseInsensitive))
        n = QStringLiteral("ISO-8859") + n.mid(7);
    else if (n.startsWith(QLatin1String("microsoft-cp"), Qt::CaseInsensitive))
        n = QStringLiteral("windows-") + n.mid(12);
    else if (n.startsWith(QLatin1String("TIS620"), Qt::CaseInsensitive))
        n = QStringLiteral("TIS-620");
    return n.toLatin1();
}

// A cheap test that a .dic file really is one, as Hunspell expects a word count on its first line.
// A UTF-8 byte order mark is skipped. "49000 2" yields 49000 and passes; "hello/S" and an empty
// file fail.
bool isWordCount(const QByteArray &dic)
{
    qsizetype start = dic.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    qsizetype end = dic.indexOf('\n', start);
    if (end < 0)
        end = dic.size();
    const QByteArray first = dic.mid(start, end - start).trimmed();
    // The count may be followed by further fields; the first must be a number.
    const QByteArray count = first.split(' ').value(0).split('\t').value(0);
    bool ok = false;
    count.toLongLong(&ok);
    return ok;
}

} // namespace

// checkAttri is used directly as an index, so the order of the names must follow the values of
// TCheckAttribute, starting at 0.
TSynEditSpellCheck::TSynEditSpellCheck(TCheckAttribute checkAttri)
{
    static const char *const names[] = {"Text", "Comment", "String", "Documentation"};
    FCheckAttribs << QString::fromLatin1(names[checkAttri]);
}

// A dictionary being made ready on another thread.
struct TSynEditSpellCheck::TPreload {
    quint16 Id = 0;
    std::future<std::unique_ptr<Hunspell>> Result;
    // Written by the worker and read by IsReady on another thread, hence atomic.
    std::atomic<bool> Finished{false}; // the result is there or nearly so
};

// CloseDictionary first stores pending user words. The worker sets a flag in FPreload through a
// raw pointer, so it has to end before that object goes.
TSynEditSpellCheck::~TSynEditSpellCheck()
{
    CloseDictionary();
    if (FPreload && FPreload->Result.valid())
        FPreload->Result.wait();
}

// The order is one of preference, because ReadFolder keeps the first dictionary it finds for a
// language: the folders passed in come before the system's. Paths are compared after cleaning, so
// "/a/./dict" and "/a/dict" count as one.
QStringList TSynEditSpellCheck::DefaultDictionaryFolders(const QString &progPath, const QString &dataPath)
{
    QStringList folders;
    auto add = [&folders](const QString &f) {
        const QString clean = withSlash(QDir::cleanPath(f));
        if (!f.isEmpty() && !folders.contains(clean))
            folders << clean;
    };
    if (!progPath.isEmpty())
        add(withSlash(progPath) + QStringLiteral("dict"));
    if (!dataPath.isEmpty())
        add(withSlash(dataPath) + QStringLiteral("dict"));
    add(QStringLiteral("/usr/share/hunspell"));
    add(QStringLiteral("/usr/share/myspell/dicts"));
    return folders;
}

bool TSynEditSpellCheck::LoadDictionaries(const QStringList &paths)
{
    bool any = false;
    // The call stands left of || so that later folders are read even after one has yielded a
    // dictionary.
    for (const QString &p : paths)
        any = LoadDictionaries(p) || any;
    return any;
}

bool TSynEditSpellCheck::LoadDictionaries(const QString &path)
{
    return ReadFolder(path, true);
}

// Registers dictionaries without holding their contents. MakeHunspell knows them by their empty
// mAff and mDic and lets Hunspell open the files.
bool TSynEditSpellCheck::ListDictionaries(const QStringList &paths)
{
    bool any = false;
    for (const QString &p : paths)
        any = ReadFolder(p, false) || any;
    return any;
}

bool TSynEditSpellCheck::ReadFolder(const QString &path, bool contents)
{
    const QDir dir(path);
    if (path.isEmpty() || !dir.exists())
        return false;
    // The first existing folder becomes FDictPath whether or not it holds a dictionary; a path set
    // earlier is kept.
    if (FDictPath.isEmpty())
        FDictPath = withSlash(dir.absolutePath());
    auto skip = [this](const QString &file, const QString &why) {
        const QString line = file + QStringLiteral(": ") + why;
        FLoadMessages << line;
        qWarning().noquote() << "spelling dictionary skipped:" << line;
    };
    // Only the head of a file that is listed, not read.
    auto readLimited = [contents](const QString &file, QByteArray *bytes, QString *why) {
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly)) {
            *why = f.errorString();
            return false;
        }
        if (f.size() > MaxDictionaryBytes) {
            *why = QStringLiteral("larger than %1 bytes").arg(MaxDictionaryBytes);
            return false;
        }
        *bytes = f.read(contents ? MaxDictionaryBytes + 1 : 64 * 1024);
        // Up to one byte more than the limit was asked for, so a file that has grown since the
        // size check is noticed here instead of being cut off.
        if (bytes->size() > MaxDictionaryBytes) {
            *why = QStringLiteral("larger than %1 bytes").arg(MaxDictionaryBytes);
            return false;
        }
        if (bytes->left(64 * 1024).contains('\0')) {
            *why = QStringLiteral("not a text file");
            return false;
        }
        return true;
    };

    bool found = false;
    // Sorted by name, so which of two files for one language wins does not depend on the order of
    // the file system.
    const QStringList affs = dir.entryList({QStringLiteral("*.aff")}, QDir::Files | QDir::Readable | QDir::Hidden,
                                           QDir::Name);
    for (const QString &aff : affs) {
        const QString base = QFileInfo(aff).completeBaseName();
        const int row = spelllang::GetLanguageIndex(base);
        if (row < 0)
            continue;
        const TLanguage &lang = spelllang::Language(row);
        const QString full = dir.absoluteFilePath(base);
        if (GetDictIndex(lang.Id) >= 0) {
            skip(full + QStringLiteral(".aff"), QStringLiteral("its language has a dictionary already"));
            continue;
        }
        // QDir's filter ignores case and finds "X.AFF" too, but this name is built by hand and so
        // tries two spellings.
        QString dicName = full + QStringLiteral(".dic");
        if (!QFileInfo::exists(dicName) && QFileInfo::exists(full + QStringLiteral(".DIC")))
            dicName = full + QStringLiteral(".DIC");
        TLoadedDict d;
        d.Id = lang.Id;
        d.Shortname = QString::fromLatin1(lang.Shortname);
        d.Filename = full;
        QString why;
        if (!QFileInfo::exists(dicName)) {
            skip(full + QStringLiteral(".aff"), QStringLiteral("no .dic file beside it"));
            continue;
        }
        if (!readLimited(dir.absoluteFilePath(aff), &d.mAff, &why)) {
            skip(dir.absoluteFilePath(aff), why);
            continue;
        }
        if (!readLimited(dicName, &d.mDic, &why)) {
            skip(dicName, why);
            continue;
        }
        if (!isWordCount(d.mDic)) {
            skip(dicName, QStringLiteral("no word count in its first line"));
            continue;
        }
        d.AffFile = dir.absoluteFilePath(aff);
        d.DicFile = dicName;
        // The head has served its checks. If it were kept, MakeHunspell would take the fragment
        // for the whole dictionary.
        if (!contents) {
            d.mAff.clear();
            d.mDic.clear();
        }
        if (OnDictLoad)
            OnDictLoad(d);
        FLoadedDicts << d;
        found = true;
    }
    // Fills in the default and leaves a folder set through SetUserDirectory alone.
    if (FUserDictPath.isEmpty())
        FUserDictPath = DefaultUserDirectory();
    return found;
}

void TSynEditSpellCheck::SetDictionaryPath(const QString &path) { FDictPath = withSlash(path); }

QString TSynEditSpellCheck::DefaultUserDirectory()
{
    return withSlash(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)) + QStringLiteral("SynSpell/");
}

void TSynEditSpellCheck::SetUserDirectory(const QString &path) { FUserDictPath = withSlash(path); }

// Appends without clearing, so the result is also true if the list already held something on
// entry.
bool TSynEditSpellCheck::GetDictLanguages(QList<QPair<QString, int>> &langList) const
{
    for (const TLoadedDict &d : FLoadedDicts)
        langList << qMakePair(spelllang::LanguageName(d.Id), int(d.Id));
    return !langList.isEmpty();
}

QList<QPair<QString, int>> TSynEditSpellCheck::DictLanguages() const
{
    QList<QPair<QString, int>> list;
    GetDictLanguages(list);
    return list;
}

int TSynEditSpellCheck::GetLanguageIndex(const QString &shortName) const
{
    return spelllang::GetLanguageIndex(shortName);
}

// At most one entry can match, because ReadFolder refuses a second dictionary for a language.
int TSynEditSpellCheck::GetDictIndex(quint16 langId) const
{
    for (int i = 0; i < FLoadedDicts.size(); ++i)
        if (FLoadedDicts[i].Id == langId)
            return i;
    return -1;
}

QString TSynEditSpellCheck::LanguageName() const
{
    return FLangId ? spelllang::LanguageName(FLangId) : QString();
}

bool TSynEditSpellCheck::SelectDictionary(const QString &langShortname)
{
    const int row = spelllang::GetLanguageIndex(langShortname);
    // An unknown name is passed on as 0xFFFF and not as 0, since 0 means switching off and would
    // report success.
    return SelectDictionary(row < 0 ? quint16(0xFFFF) : spelllang::Language(row).Id);
}

// Makes langId the active language. 0 switches checking off but keeps the dictionary, so returning
// to the same language is immediate; a language without a dictionary closes the old one and fails.
// The order matters: the old user words are saved under their own file name, then Hunspell is
// made, then the converters for its encoding, and then the user's words, which need both.
bool TSynEditSpellCheck::SelectDictionary(quint16 langId)
{
    if (langId == 0) {
        FEnabled = false;
        return true;
    }
    if (langId == FLangId && FHunspellHandle) {
        FEnabled = true;
        return true;
    }
    const int index = GetDictIndex(langId);
    if (index < 0) {
        CloseDictionary();
        FLangId = 0;
        FEnabled = false;
        return false;
    }
    if (OnStart)
        OnStart();
    CloseDictionary();
    FLangId = langId;
    const TLoadedDict &d = FLoadedDicts[index];
    if (FPreload && FPreload->Id == langId && FPreload->Result.valid()) {
        // get waits if the worker is still loading. It also leaves the future invalid, so the
        // used-up preload is dropped at once.
        FHunspellHandle = FPreload->Result.get();
        FPreload.reset();
    } else {
        FHunspellHandle = MakeHunspell(d);
    }
    FEncoder.reset();
    FDecoder.reset();
    FUtf8 = true;
    if (FHunspellHandle) {
        FEncoding = QString::fromStdString(FHunspellHandle->get_dict_encoding());
        const QByteArray name = converterName(FEncoding);
        FUtf8 = name.compare("UTF-8", Qt::CaseInsensitive) == 0 || name.compare("UTF8", Qt::CaseInsensitive) == 0;
        if (!FUtf8) {
            // Stateless, because each word is converted by itself and nothing may carry over to
            // the next.
            FEncoder = std::make_unique<QStringEncoder>(name.constData(), QStringConverter::Flag::Stateless);
            FDecoder = std::make_unique<QStringDecoder>(name.constData(), QStringConverter::Flag::Stateless);
            if (!FEncoder->isValid() || !FDecoder->isValid()) {
                // Without a converter for it, Latin-1 is right for most of
                // the 8-bit dictionaries' letters.
                qWarning().noquote() << "spelling: no converter for" << FEncoding << "- reading it as ISO-8859-1";
                FEncoder = std::make_unique<QStringEncoder>(QStringConverter::Latin1, QStringConverter::Flag::Stateless);
                FDecoder = std::make_unique<QStringDecoder>(QStringConverter::Latin1, QStringConverter::Flag::Stateless);
            }
        }
    }
    FUserFileName = d.Shortname + QStringLiteral(".user.dic");
    FModified = false;
    FCache.clear();
    FAdded.clear();
    FRemoved.clear();
    if (FUseUserDictionary && FHunspellHandle) {
        // Rebuilt through AddUserWord, so each word also reaches the new Hunspell object. FAdded
        // stays empty here, as words from the file are not changes.
        FUserDict.clear();
        for (const QString &word : ReadUserFile(FUserDictPath + FUserFileName))
            AddUserWord(word);
        // What an earlier write could not store is offered again.
        const TUnsaved unsaved = FUnsaved.take(FUserFileName);
        // Words the file has gained in the meantime need no second attempt. The rest count as
        // changes again, so the next save tries to write them.
        for (const QString &word : unsaved.Added)
            if (!FUserDict.contains(word)) {
                AddUserWord(word);
                FAdded.insert(word);
                FModified = true;
            }
        for (const QString &word : unsaved.Removed)
            if (FUserDict.contains(word)) {
                RemoveUserWord(word);
                FRemoved.insert(word);
                FModified = true;
            }
    }
    if (OnDictSelect)
        OnDictSelect();
    FEnabled = bool(FHunspellHandle);
    if (OnDone)
        OnDone();
    return FEnabled;
}

// Also runs on the worker thread, so it works from d alone and touches no state of the checker.
// Null means the files are gone or could not be handed over.
std::unique_ptr<Hunspell> TSynEditSpellCheck::MakeHunspell(const TLoadedDict &d)
{
    if (d.mAff.isEmpty() || d.mDic.isEmpty()) {
        // Listed only: Hunspell reads the files themselves.
        if (!QFileInfo::exists(d.AffFile) || !QFileInfo::exists(d.DicFile))
            return nullptr;
        return std::make_unique<Hunspell>(QFile::encodeName(d.AffFile).constData(),
                                          QFile::encodeName(d.DicFile).constData());
    }
    TDictFiles files;
    if (!files.Create(d.mAff, d.mDic))
        return nullptr;
    return std::make_unique<Hunspell>(files.Path(0).constData(), files.Path(1).constData());
}

// Loads a dictionary on a worker thread for a later SelectDictionary. It returns false if the
// language has no dictionary, is loaded already or is being preloaded. An earlier preload still
// under way is waited for, which blocks the caller. done is called on the worker thread, shortly
// before the result can be fetched.
bool TSynEditSpellCheck::Preload(quint16 langId, std::function<void()> done)
{
    const int index = GetDictIndex(langId);
    if (index < 0 || (FHunspellHandle && FLangId == langId) || IsPreloading(langId))
        return false;
    // One at a time: a newer wish replaces one not taken yet (it finishes
    // on its own and is dropped).
    if (FPreload && FPreload->Result.valid())
        FPreload->Result.wait();
    auto preload = std::make_shared<TPreload>();
    preload->Id = langId;
    // A copy, so the worker does not depend on FLoadedDicts, which may change while it runs.
    const TLoadedDict d = FLoadedDicts[index];
    // A raw pointer, because a shared one held by the task behind the object's own future could
    // keep the object alive through itself. Code that drops a preload therefore waits for the
    // worker first.
    TPreload *raw = preload.get();
    preload->Result = std::async(std::launch::async, [raw, d, done = std::move(done)] {
        std::unique_ptr<Hunspell> h = MakeHunspell(d);
        raw->Finished = true;
        if (done)
            done();
        return h;
    });
    FPreload = preload;
    return true;
}

bool TSynEditSpellCheck::IsPreloading(quint16 langId) const
{
    return FPreload && FPreload->Id == langId && FPreload->Result.valid();
}

// Tells whether selecting langId would avoid the wait for loading; a preload counts from the
// moment its Hunspell object is built.
bool TSynEditSpellCheck::IsReady(quint16 langId) const
{
    if (FHunspellHandle && FLangId == langId)
        return true;
    return IsPreloading(langId) && FPreload->Finished;
}

// The save comes first, while FUserFileName and the handle still belong to the old language. If it
// fails, the changes are parked in FUnsaved under that file name until the language is selected
// again.
void TSynEditSpellCheck::CloseDictionary()
{
    if (FUseUserDictionary && FHunspellHandle && !SaveUserDictionary())
        FUnsaved.insert(FUserFileName, TUnsaved{FAdded, FRemoved});
    if (FHunspellHandle && OnDictClose)
        OnDictClose();
    FHunspellHandle.reset();
    FCache.clear();
    FLangId = 0;
    FEnabled = false;
}

// A file that cannot be opened gives an empty list, the same as a language without user words.
// Trimming also removes the carriage return of CR LF lines.
QStringList TSynEditSpellCheck::ReadUserFile(const QString &file)
{
    QStringList words;
    QFile f(file);
    if (f.open(QIODevice::ReadOnly)) {
        const QList<QByteArray> lines = f.readAll().split('\n');
        for (const QByteArray &line : lines) {
            const QString word = QString::fromUtf8(line).trimmed();
            if (!word.isEmpty())
                words << word;
        }
    }
    return words;
}

// Returns true when there is nothing to write. On failure the reason is in FLastError, and FAdded,
// FRemoved and FModified stay as they are, so a later call can try again.
bool TSynEditSpellCheck::SaveUserDictionary()
{
    if (!FModified)
        return true;
    FLastError.clear();
    const QString file = FUserDictPath + FUserFileName;
    if (!QDir().mkpath(FUserDictPath)) {
        FLastError = QStringLiteral("The folder %1 could not be created.").arg(FUserDictPath);
        return false;
    }
    // Another running copy may have added words since the file was read:
    // its words stay, with ours added and ours removed. The lock keeps two
    // copies from merging at the same time.
    QLockFile lock(file + QStringLiteral(".lock"));
    // A lock older than 10 seconds counts as abandoned. The attempt ends after 3 seconds, because
    // the caller is blocked meanwhile.
    lock.setStaleLockTime(10000);
    if (!lock.tryLock(3000)) {
        FLastError = QStringLiteral("The file %1 is locked by another program.").arg(file);
        return false;
    }
    // Example: the list was read as a, b; here c was added and b removed, while another copy added
    // d. The file now holds a, b, d, the merge writes a, c, d, and FUserDict ends up the same.
    QStringList merged;
    for (const QString &w : ReadUserFile(file))
        if (!FRemoved.contains(w))
            merged << w;
    for (const QString &w : std::as_const(FAdded))
        merged << w;
    // The binary search below needs the order, and a word added by both copies must appear once.
    std::sort(merged.begin(), merged.end());
    merged.erase(std::unique(merged.begin(), merged.end()), merged.end());
    // An emptied list empties an existing file rather than leaving the old
    // words to come back.
    if (!merged.isEmpty() || QFileInfo::exists(file)) {
        QByteArray bytes;
        for (const QString &w : std::as_const(merged))
            bytes += w.toUtf8() + '\n';
        QString error;
        if (!WriteFileAtomic(file, bytes, &error)) {
            FLastError = error;
            return false;
        }
    }
    // The other copy's words are known here from now on, and the ones it
    // removed are gone.
    const QStringList before = FUserDict;
    // Runs over a copy, since RemoveUserWord erases from FUserDict itself.
    for (const QString &w : before)
        if (!std::binary_search(merged.cbegin(), merged.cend(), w))
            RemoveUserWord(w);
    for (const QString &w : std::as_const(merged))
        AddUserWord(w);
    FAdded.clear();
    FRemoved.clear();
    FModified = false;
    return true;
}

// Converts a word to the dictionary's encoding. ok turns false if a character has no place there,
// such as a Cyrillic letter in ISO-8859-1; CheckWord counts that as misspelt, and the other
// callers pass nothing to Hunspell.
std::string TSynEditSpellCheck::Encode(const QString &word, bool *ok) const
{
    *ok = true;
    if (FUtf8 || !FEncoder)
        return word.toStdString();
    QStringEncoder &enc = *FEncoder;
    const QByteArray bytes = enc.encode(word);
    if (enc.hasError()) {
        // Stateless converters keep the error flag; start over for the next word.
        const_cast<TSynEditSpellCheck *>(this)->FEncoder =
            std::make_unique<QStringEncoder>(converterName(FEncoding).constData(), QStringConverter::Flag::Stateless);
        // The reference enc belongs to the encoder just replaced, so from here the member is used.
        // The bytes were taken before.
        if (!FEncoder->isValid())
            const_cast<TSynEditSpellCheck *>(this)->FEncoder =
                std::make_unique<QStringEncoder>(QStringConverter::Latin1, QStringConverter::Flag::Stateless);
        *ok = false;
    }
    return bytes.toStdString();
}

QString TSynEditSpellCheck::Decode(const std::string &bytes) const
{
    if (FUtf8 || !FDecoder)
        return QString::fromStdString(bytes);
    return FDecoder->decode(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
}

// True means there is nothing to mark, so it is also the answer for an empty word and while no
// dictionary is active.
bool TSynEditSpellCheck::CheckWord(const QString &aWord)
{
    const QString word = aWord.trimmed();
    if (!FEnabled || !FHunspellHandle || word.isEmpty())
        return true;
    // A character beyond the 16-bit range takes two units, a surrogate pair, and still counts as
    // single.
    if ((FOptions & sscoIgnoreSingleChars) && (word.size() == 1 || (word.size() == 2 && word[0].isHighSurrogate())))
        return true;
    const auto hit = FCache.constFind(word);
    if (hit != FCache.constEnd())
        return hit.value();
    bool ok = true;
    const std::string encoded = Encode(word, &ok);
    const bool correct = ok && FHunspellHandle->spell(encoded);
    // Limits the memory used: past 200000 words the cache starts afresh, which costs repeated
    // checks but changes no verdict.
    if (FCache.size() > 200000)
        FCache.clear();
    FCache.insert(word, correct);
    // Reached for words that were not in the cache, so a repeated word is not reported each time.
    if (OnCheckWord)
        OnCheckWord(word, correct);
    return correct;
}

// Appends to the list without clearing it and returns how many were added; 0 also stands for a
// request that was not carried out.
int TSynEditSpellCheck::GetSuggestions(const QString &aWord, QStringList &suggestions)
{
    const QString word = aWord.trimmed();
    // Hunspell's search grows quickly with the length of a word.
    if (!(FOptions & sscoSuggestWords) || !FEnabled || !FHunspellHandle || word.isEmpty() || word.size() > 100)
        return 0;
    bool ok = true;
    const std::string encoded = Encode(word, &ok);
    if (!ok)
        return 0;
    int n = 0;
    for (const std::string &s : FHunspellHandle->suggest(encoded)) {
        suggestions << Decode(s);
        ++n;
    }
    return n;
}

// Inserts at the sorted place, on which the binary searches rely, and teaches Hunspell the word.
// It records no change, so AddDictWord fills FAdded itself. Cached verdicts may now be wrong and
// are dropped.
void TSynEditSpellCheck::AddUserWord(const QString &word)
{
    const auto at = std::lower_bound(FUserDict.begin(), FUserDict.end(), word);
    if (at != FUserDict.end() && *at == word)
        return;
    FUserDict.insert(at, word);
    bool ok = true;
    const std::string encoded = Encode(word, &ok);
    if (ok && FHunspellHandle)
        FHunspellHandle->add(encoded);
    FCache.clear();
}

void TSynEditSpellCheck::AddDictWord(const QString &aWord)
{
    const QString word = aWord.trimmed();
    if (!FEnabled || !FHunspellHandle || word.isEmpty())
        return;
    if (std::binary_search(FUserDict.cbegin(), FUserDict.cend(), word))
        return;
    AddUserWord(word);
    // A word sits in one of the two sets at a time, so the latest action decides when the file is
    // merged.
    FAdded.insert(word);
    FRemoved.remove(word);
    SetModified();
    // Written at once: a crash or another copy closing later keeps it.
    if (FUseUserDictionary)
        SaveUserDictionary();
    if (OnAddWord)
        OnAddWord(word);
}

void TSynEditSpellCheck::RemoveUserWord(const QString &word)
{
    const auto at = std::lower_bound(FUserDict.begin(), FUserDict.end(), word);
    if (at == FUserDict.end() || *at != word)
        return;
    FUserDict.erase(at);
    bool ok = true;
    const std::string encoded = Encode(word, &ok);
    if (ok && FHunspellHandle)
        FHunspellHandle->remove(encoded);
    FCache.clear();
}

// Words outside the user list are left alone, so an entry of the dictionary itself cannot be
// removed this way.
void TSynEditSpellCheck::RemoveDictWord(const QString &aWord)
{
    const QString word = aWord.trimmed();
    if (!std::binary_search(FUserDict.cbegin(), FUserDict.cend(), word))
        return;
    RemoveUserWord(word);
    FRemoved.insert(word);
    FAdded.remove(word);
    SetModified();
    if (FUseUserDictionary)
        SaveUserDictionary();
}

// Names must match exactly, case included: "Comment" does not stand for "comment".
bool TSynEditSpellCheck::CheckHighlighterAttribute(const QString &attributeName) const
{
    return FCheckAttribs.contains(attributeName);
}
