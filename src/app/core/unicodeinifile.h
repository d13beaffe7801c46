#pragma once
// INI files of the program: the settings file, the project files and the
// sections that dialogs and history boxes keep.
//
// TMemIniFile is the plain in-memory object: it loads the whole file when
// created, answers reads from memory and writes everything back only when
// UpdateFile() is called, in the encoding the file had (a new file becomes
// UTF-16 LE with a byte-order mark).
//
// TUnicodeIniFile is what the main window and the project files use:
//   auto ini = TUnicodeIniFile::CreateForRead(name);          // never writes
//   auto ini = TUnicodeIniFile::CreateForWrite(name, false);  // UTF-16 LE
//   ini->WriteString("Config", "StdPath", path);
//   if (!ini->UpdateFile()) ShowError(ini->LastError());
// A writable object with changes made after its last UpdateFile() (or never
// updated) writes itself when it is destroyed; a destructor cannot throw, so a failure there goes to the
// error-report hook (SetIniErrorReportHook) with the text
// "Error writing to \"<file>\"".
//
// Syntax: lines are trimmed; empty lines and lines starting with ";" are
// dropped; "[name]" opens a section; "key=value" splits at the first "=".
// Section and key names compare without regard to case, but the spelling
// first stored is kept. Entries before the first section are dropped.
// Integers are decimal or hexadecimal with "$" or "0x"; Booleans are
// integers; a value that does not convert yields the caller's default.
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

enum class TIniEncoding { ieAnsi, ieUtf8, ieUtf16LE, ieUtf16BE };

class TMemIniFile {
public:
    // Loads fileName; a missing or unreadable file gives an empty object.
    explicit TMemIniFile(const QString &fileName);
    virtual ~TMemIniFile();
    TMemIniFile(const TMemIniFile &) = delete;
    TMemIniFile &operator=(const TMemIniFile &) = delete;

    const QString &FileName() const { return FFileName; }
    TIniEncoding Encoding() const { return FEncoding; }
    void SetEncoding(TIniEncoding encoding);
    // Whether the file existed and could be read when the object was created.
    bool Loaded() const { return FLoaded; }
    // Changes not yet written by UpdateFile().
    bool Modified() const { return FModified; }

    QString ReadString(const QString &section, const QString &ident, const QString &def) const;
    int ReadInteger(const QString &section, const QString &ident, int def) const;
    bool ReadBool(const QString &section, const QString &ident, bool def) const;
    qint64 ReadInt64(const QString &section, const QString &ident, qint64 def) const;

    void WriteString(const QString &section, const QString &ident, const QString &value);
    void WriteInteger(const QString &section, const QString &ident, int value);
    void WriteBool(const QString &section, const QString &ident, bool value);
    void WriteInt64(const QString &section, const QString &ident, qint64 value);

    bool SectionExists(const QString &section) const;
    bool ValueExists(const QString &section, const QString &ident) const;
    // Key names of a section in file order.
    QStringList ReadSection(const QString &section) const;
    // (key, value) pairs of a section in file order.
    QList<QPair<QString, QString>> ReadSectionValues(const QString &section) const;
    QStringList ReadSections() const;
    void EraseSection(const QString &section);
    // Removes every entry but keeps the (then empty) section.
    void EraseSectionValues(const QString &section);
    void DeleteKey(const QString &section, const QString &ident);
    void Clear();

    // Writes the whole file atomically (temporary file, then rename). On
    // failure the old file is untouched, false is returned, LastError()
    // holds "Error writing to \"<file>\"" and ErrorDetail() the system's reason.
    virtual bool UpdateFile();
    const QString &LastError() const { return FLastError; }
    const QString &ErrorDetail() const { return FErrorDetail; }

    // The file's text as UpdateFile() would write it, before encoding.
    QString ToText() const;
    // Replaces the content by parsed text (the encoding stays).
    void SetText(const QString &text);

    // Value conversions shared with other readers of stored numbers.
    static bool ParseInteger(const QString &text, int &value);
    static bool ParseInt64(const QString &text, qint64 &value);
    static QString DecodeBytes(const QByteArray &bytes, TIniEncoding &encoding);
    static QByteArray EncodeText(const QString &text, TIniEncoding &encoding);

protected:
    struct TEntry {
        QString Key;
        QString Value;
    };
    struct TSection {
        QString Name;
        QList<TEntry> Entries;
    };
    TSection *FindSection(const QString &section);
    const TSection *FindSection(const QString &section) const;
    TSection &AddSection(const QString &section);
    static int FindKey(const TSection &s, const QString &ident);
    void Touch()
    {
        FModified = true;
        ++FChangeCount;
    }

    QString FFileName;
    TIniEncoding FEncoding = TIniEncoding::ieUtf16LE;
    QList<TSection> FSections;
    QString FLastError;
    QString FErrorDetail;
    bool FLoaded = false;
    bool FModified = false;
    quint64 FChangeCount = 0;
    quint64 FAttemptedAt = 0; // FChangeCount at the last UpdateFile()
};

class TUnicodeIniFile : public TMemIniFile {
public:
    // A missing file gives an empty object; nothing is ever written.
    static std::unique_ptr<TUnicodeIniFile> CreateForRead(const QString &fileName);
    // Loads the file (dropping every section when clearEntries), switches the
    // encoding to UTF-16 LE and makes sure [Unicode] Encoding=UTF-16LE exists.
    static std::unique_ptr<TUnicodeIniFile> CreateForWrite(const QString &fileName, bool clearEntries);
    ~TUnicodeIniFile() override;

    bool ReadOnly() const { return FReadOnly; }
    // Ident=Value in section "Unicode".
    void WriteProgramInfo(const QString &ident, const QString &value);
    bool UpdateFile() override;

private:
    explicit TUnicodeIniFile(const QString &fileName);
    bool FReadOnly = true;
};

// Where failures that cannot be returned (destructors, history boxes) are
// reported. The default writes to stderr; the main window installs one that
// shows a message box. Returns the previous hook.
using TIniErrorReportHook = std::function<void(const QString &message)>;
TIniErrorReportHook SetIniErrorReportHook(TIniErrorReportHook hook);
void ReportIniError(const QString &message);
// "Error writing to \"<fileName>\"" in the user's language.
QString IniWriteErrorText(const QString &fileName);
