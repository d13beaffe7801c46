#pragma once
// TSynEditSpellCheck: the program's one spell checker. It finds the Hunspell
// dictionaries (".aff"/".dic" pairs) at start and keeps their contents in
// memory; one dictionary is open at a time and switching languages opens
// another from memory. Each language has a user dictionary (UTF-8, one word
// a line, "<short name>.user.dic") that is read when its dictionary opens;
// each word added or removed is written at once, merged with what the file
// holds then, so the words another running copy added stay.
//
// Dictionaries that are missing their ".dic", unreadable, larger than
// MaxDictionaryBytes, binary or without the word count Hunspell needs are
// skipped with a line in LoadMessages() (and the program's log). Words go to
// Hunspell in the dictionary's own encoding (its "SET" line), so ISO-8859
// dictionaries check accented letters as UTF-8 ones do.
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <future>

class Hunspell;
class QStringEncoder;
class QStringDecoder;

enum TCheckAttribute { caText, caComment, caString, caDocumentation };
enum TUnderlineStyle { usCorelWordPerfect, usMicrosoftWord };
enum TSynSpellCheckOption : unsigned {
    sscoAutoSpellCheck = 1u << 0,
    sscoGoUp = 1u << 1,
    sscoHideCursor = 1u << 2,
    sscoHourGlass = 1u << 3,
    sscoIgnoreSingleChars = 1u << 4,
    sscoStartFromCursor = 1u << 5,
    sscoSuggestWords = 1u << 6,
};
using TSynSpellCheckOptions = unsigned;

struct TLoadedDict {
    quint16 Id = 0;
    QString Shortname; // from the language table
    QString Filename;  // the dictionary's full file name without extension
    QString AffFile, DicFile;
    // The contents, when read at start (LoadDictionaries); empty when only
    // listed (ListDictionaries): the files are read when it is opened.
    QByteArray mAff, mDic;
};

class TSynEditSpellCheck {
public:
    // The checker the program builds checks only the highlighter's "Text".
    explicit TSynEditSpellCheck(TCheckAttribute checkAttri = caText);
    ~TSynEditSpellCheck(); // closes the dictionary, writing its user dictionary

    static constexpr qint64 MaxDictionaryBytes = 64 * 1024 * 1024;

    // Finds and reads the dictionaries of a folder (appended to those found
    // before; a language found before is not taken again). True when the
    // folder gave at least one.
    bool LoadDictionaries(const QString &path);
    // The folders in order; true when any dictionary was found.
    bool LoadDictionaries(const QStringList &paths);
    // The same checks without reading the dictionaries' contents (their
    // first lines only); each is read when first opened. A start that
    // checks one language reads one dictionary.
    bool ListDictionaries(const QStringList &paths);
    // Reads and prepares a language's dictionary on another thread, so a
    // later SelectDictionary of it finds it ready (or waits for the rest).
    // done, when given, runs on that thread at the end. False when there is
    // no such dictionary or it is open or on its way already.
    bool Preload(quint16 langId, std::function<void()> done = nullptr);
    // SelectDictionary(langId) would not have to read anything (open, or
    // prepared in the background).
    bool IsReady(quint16 langId) const;
    bool IsPreloading(quint16 langId) const;
    // The program's folders: its own "dict" folders, then the system's
    // Hunspell folders.
    static QStringList DefaultDictionaryFolders(const QString &progPath, const QString &dataPath);
    // Skipped files and why, in the order met.
    QStringList LoadMessages() const { return FLoadMessages; }

    // (language name, id) per loaded dictionary; true when not empty.
    bool GetDictLanguages(QList<QPair<QString, int>> &langList) const;
    QList<QPair<QString, int>> DictLanguages() const;
    int GetLanguageIndex(const QString &shortName) const;
    int GetDictIndex(quint16 langId) const;
    const QList<TLoadedDict> &LoadedDicts() const { return FLoadedDicts; }

    // 0 turns checking off (the dictionary stays open); false when no
    // dictionary of that language opened.
    bool SelectDictionary(quint16 langId);
    bool SelectDictionary(const QString &langShortname);
    void CloseDictionary();
    // Writes the user dictionary when it changed; false (LastError) when
    // it could not be written: its words stay remembered and are offered
    // again with the next save.
    bool SaveUserDictionary();
    QString LastError() const { return FLastError; }

    bool CheckWord(const QString &word);
    int GetSuggestions(const QString &word, QStringList &suggestions);
    void AddDictWord(const QString &word);
    void RemoveDictWord(const QString &word);
    bool CheckHighlighterAttribute(const QString &attributeName) const;

    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool on) { FEnabled = on; }
    quint16 LangId() const { return FLangId; }
    bool IsOpen() const { return bool(FHunspellHandle); }
    QString LanguageName() const;
    QString DictionaryPath() const { return FDictPath; }
    void SetDictionaryPath(const QString &path);
    bool Modified() const { return FModified; }
    TSynSpellCheckOptions Options() const { return FOptions; }
    void SetOptions(TSynSpellCheckOptions options) { FOptions = options; }
    quint32 UnderlineColor() const { return FUnderlineColor; } // 0xAARRGGBB
    void SetUnderlineColor(quint32 argb) { FUnderlineColor = argb; }
    TUnderlineStyle UnderlineStyle() const { return FUnderlineStyle; }
    void SetUnderlineStyle(TUnderlineStyle style) { FUnderlineStyle = style; }
    // The user-dictionary folder, with a trailing "/"; by default "SynSpell"
    // in the user's data folder.
    QString UserDirectory() const { return FUserDictPath; }
    void SetUserDirectory(const QString &path);
    static QString DefaultUserDirectory();
    QString UserFileName() const { return FUserFileName; }
    bool UseUserDictionary() const { return FUseUserDictionary; }
    void SetUseUserDictionary(bool on) { FUseUserDictionary = on; }
    const QStringList &UserWords() const { return FUserDict; }

    std::function<void(const QString &word)> OnAddWord;
    std::function<void()> OnAbort, OnDictSelect, OnDictClose, OnDone, OnStart;
    std::function<void(const TLoadedDict &dict)> OnDictLoad;
    std::function<void(const QString &word, bool correct)> OnCheckWord;

private:
    bool ReadFolder(const QString &path, bool contents);
    static std::unique_ptr<Hunspell> MakeHunspell(const TLoadedDict &d);
    void AddUserWord(const QString &word);
    void RemoveUserWord(const QString &word);
    static QStringList ReadUserFile(const QString &file);
    std::string Encode(const QString &word, bool *ok) const;
    QString Decode(const std::string &bytes) const;
    void SetModified() { FModified = true; }

    std::unique_ptr<Hunspell> FHunspellHandle;
    struct TPreload;
    std::shared_ptr<TPreload> FPreload;
    bool FEnabled = false;
    quint16 FLangId = 0;
    bool FBusy = false;
    bool FModified = false;
    bool FUseUserDictionary = true;
    QString FDictPath;
    QString FUserFileName;
    QString FUserDictPath;
    quint32 FUnderlineColor = 0xFFFF0000;
    TUnderlineStyle FUnderlineStyle = usMicrosoftWord;
    QStringList FUserDict;
    QList<TLoadedDict> FLoadedDicts;
    QStringList FCheckAttribs;
    TSynSpellCheckOptions FOptions = 0;

    QStringList FLoadMessages;
    QString FLastError;
    QString FEncoding; // the open dictionary's, as Hunspell names it
    bool FUtf8 = true;
    std::unique_ptr<QStringEncoder> FEncoder;
    std::unique_ptr<QStringDecoder> FDecoder;
    // Answers of the open dictionary; a page repeats its words.
    QHash<QString, bool> FCache;
    // The open user dictionary's changes not written yet.
    QSet<QString> FAdded, FRemoved;
    // Changes of user dictionaries that could not be written, by file name.
    struct TUnsaved {
        QSet<QString> Added, Removed;
    };
    QHash<QString, TUnsaved> FUnsaved;
};
