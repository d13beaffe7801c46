/*
 * Keeps an INI file in memory as an ordered list of sections, each an ordered list of entries, and
 * converts it to bytes and back. Loading passes the bytes through DecodeBytes and SetText; saving
 * passes the sections through ToText and EncodeText to WriteFileAtomic. Number reads go through
 * ReadString and then parseNumber, so a missing value and an unconvertible one end in the same
 * default. Changes call Touch, and FModified, FChangeCount and FAttemptedAt together tell the
 * destructor of TUnicodeIniFile whether something still has to be written. A failure in that
 * destructor goes to one process-wide hook.
 */
#include "app/core/unicodeinifile.h"

#include "app/core/atomicfile.h"
#include "app/core/cp1252.h"
#include "app/core/textutil.h"
#include "app/core/translation.h"

#include <QFile>
#include <cstdio>
#include <limits>

namespace {

// The entry [Unicode] Encoding is only information in the file: loading picks the encoding from
// the byte-order mark and does not look at this entry.
const QString kUnicodeSection = QStringLiteral("Unicode");
const QString kEncodingKey = QStringLiteral("Encoding");
const QString kUtf16LE = QStringLiteral("UTF-16LE");

bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Trims everything up to and including the blank, as the file's own writers
// and readers always have (tabs, stray NULs and other controls included).
QStringView trimmed(QStringView s)
{
    // The result is a view into the caller's text, so that text must outlive it; SetText calls
    // toString() on whatever it stores.
    qsizetype b = 0, e = s.size();
    while (b < e && s[b].unicode() <= 0x20)
        ++b;
    while (e > b && s[e - 1].unicode() <= 0x20)
        --e;
    return s.mid(b, e - b);
}

// A line break inside a name or value would split it into new lines (and
// possibly new sections) on the next read; it becomes a blank instead.
QString oneLine(const QString &s)
{
    if (!s.contains(QLatin1Char('\r')) && !s.contains(QLatin1Char('\n')))
        return s;
    QString r = s;
    // The pair goes first, so that CR LF becomes one blank and not two.
    r.replace(QLatin1String("\r\n"), QLatin1String(" "));
    r.replace(QLatin1Char('\r'), QLatin1Char(' '));
    r.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return r;
}

// Sign, then decimal digits or "$"/"0x" and hex digits. Hexadecimal values
// fill the type's bits (so "$FFFFFFFF" is -1 for 32 bits); decimal values
// must fit. Nothing else may follow.
bool parseNumber(const QString &text, int bits, qint64 &out)
{
    // out is written only on success; a failed parse leaves the caller's variable as it was.
    QStringView s = trimmed(text);
    bool neg = false;
    if (!s.isEmpty() && (s[0] == QLatin1Char('-') || s[0] == QLatin1Char('+'))) {
        neg = s[0] == QLatin1Char('-');
        s = s.mid(1);
    }
    bool hex = false;
    if (s.startsWith(QLatin1Char('$'))) {
        hex = true;
        // A "$" with nothing after it fails at the empty check below. A bare "0x" is too short for
        // the next branch, is read as decimal and fails at the "x".
        s = s.mid(1);
    } else if (s.size() > 2 && s[0] == QLatin1Char('0') && (s[1] == QLatin1Char('x') || s[1] == QLatin1Char('X'))) {
        hex = true;
        s = s.mid(2);
    }
    if (s.isEmpty())
        return false;
    const quint64 maxUnsigned = bits == 64 ? ~quint64(0) : (quint64(1) << bits) - 1;
    quint64 v = 0;
    for (QChar c : s) {
        const int d = hex ? HexDigitValue(c) : (c >= QLatin1Char('0') && c <= QLatin1Char('9') ? c.unicode() - '0' : -1);
        if (d < 0)
            return false;
        const unsigned radix = hex ? 16 : 10;
        // Tests for overflow before multiplying, as v itself could wrap at 64 bits. For 32 bits
        // the maximum is 4294967295: with v = 429496729 a next decimal digit 5 still passes, while
        // 6 gives (4294967295 - 6) / 10 = 429496728 and is refused.
        if (v > (maxUnsigned - unsigned(d)) / radix)
            return false;
        v = v * radix + unsigned(d);
    }
    qint64 result;
    // For 32 bits "$FFFFFFFE" is 4294967294, above 2147483647, so 4294967296 is subtracted and -2
    // results; "$10" stays 16.
    if (hex) {
        // Wrap into the signed range of the type.
        if (bits == 64)
            result = qint64(v);
        else
            result = v > quint64(std::numeric_limits<qint32>::max()) ? qint64(v) - (qint64(1) << bits) : qint64(v);
        // A sign applies after the wrap, so "-$FFFFFFFF" is 1 for 32 bits. Negating as unsigned
        // avoids signed overflow for the smallest 64-bit value.
        if (neg)
            result = qint64(0 - quint64(result));
    } else {
        // The negative range reaches one further than the positive one: for 32 bits "-2147483648"
        // passes and "2147483648" does not.
        const quint64 limit = bits == 64 ? quint64(std::numeric_limits<qint64>::max()) : quint64(std::numeric_limits<qint32>::max());
        if (v > limit + (neg ? 1 : 0))
            return false;
        result = neg ? qint64(0 - v) : qint64(v);
    }
    // Catches the one hexadecimal case that leaves the range through its sign: "-$80000000" wraps
    // to -2147483648 and negates to 2147483648.
    if (bits == 32 && (result < std::numeric_limits<qint32>::min() || result > std::numeric_limits<qint32>::max()))
        return false;
    out = result;
    return true;
}

// A local static is built on first use, so the hook is ready even when it is needed during the
// start-up of other static objects.
TIniErrorReportHook &errorHook()
{
    static TIniErrorReportHook hook;
    return hook;
}

} // namespace

// ---------------------------------------------------------------------------

TIniErrorReportHook SetIniErrorReportHook(TIniErrorReportHook hook)
{
    // Moving from a std::function leaves its content unspecified, so the assignment on the next
    // line is needed to give the hook a defined state. Passing an empty hook brings back the
    // output to stderr.
    TIniErrorReportHook old = std::move(errorHook());
    errorHook() = std::move(hook);
    return old;
}

void ReportIniError(const QString &message)
{
    if (errorHook()) {
        errorHook()(message);
        return;
    }
    std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
}

QString IniWriteErrorText(const QString &fileName)
{
    // The name is put in after translation, because the catalogue is searched for the fixed text
    // with its "%s".
    return tl("Error writing to \"%s\"").replace(QLatin1String("%s"), fileName);
}

// ---------------------------------------------------------------------------

TMemIniFile::TMemIniFile(const QString &fileName)
    : FFileName(fileName)
{
    // If opening or reading fails, the object stays empty, FLoaded stays false and FEncoding keeps
    // its default, UTF-16 LE. An existing file of zero bytes does count as loaded and sets the
    // encoding to ieAnsi.
    QFile f(fileName);
    if (!fileName.isEmpty() && f.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = f.readAll();
        if (f.error() == QFileDevice::NoError) {
            SetText(DecodeBytes(bytes, FEncoding));
            FLoaded = true;
        }
    }
    // SetText has called Touch, but loading is no change. FChangeCount stays at 1 with
    // FAttemptedAt at 0, so this flag alone keeps an unchanged file from being written on
    // destruction.
    FModified = false;
}

TMemIniFile::~TMemIniFile() = default;

void TMemIniFile::SetEncoding(TIniEncoding encoding)
{
    if (encoding != FEncoding) {
        FEncoding = encoding;
        Touch();
    }
}

// Only a byte-order mark selects UTF-8 or UTF-16; bytes without one are read as code page 1252.
// The encoding found is handed back so that a later save can use it again.
QString TMemIniFile::DecodeBytes(const QByteArray &bytes, TIniEncoding &encoding)
{
    const auto *b = reinterpret_cast<const unsigned char *>(bytes.constData());
    const qsizetype n = bytes.size();
    if (n >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) {
        encoding = TIniEncoding::ieUtf8;
        return QString::fromUtf8(bytes.constData() + 3, n - 3);
    }
    if (n >= 2 && ((b[0] == 0xFF && b[1] == 0xFE) || (b[0] == 0xFE && b[1] == 0xFF))) {
        const bool le = b[0] == 0xFF;
        encoding = le ? TIniEncoding::ieUtf16LE : TIniEncoding::ieUtf16BE;
        // A dangling last byte of an odd-sized file cannot form a character.
        const qsizetype units = (n - 2) / 2;
        QString text(units, Qt::Uninitialized);
        QChar *out = text.data();
        for (qsizetype i = 0; i < units; ++i) {
            // Each unit is put together from its two bytes whatever the machine's byte order: 41
            // 00 in a little-endian file and 00 41 in a big-endian one both give U+0041. Surrogate
            // pairs pass through as two units, as QString holds them.
            const unsigned char lo = b[2 + 2 * i + (le ? 0 : 1)];
            const unsigned char hi = b[2 + 2 * i + (le ? 1 : 0)];
            out[i] = QChar(char16_t(lo | (hi << 8)));
        }
        return text;
    }
    encoding = TIniEncoding::ieAnsi;
    return cp1252::decode(bytes);
}

// encoding is both input and output: ANSI text with characters outside the code page comes back as
// UTF-16 LE, and the caller has to take over the changed value along with the bytes.
QByteArray TMemIniFile::EncodeText(const QString &text, TIniEncoding &encoding)
{
    if (encoding == TIniEncoding::ieAnsi) {
        bool lossless = true;
        QByteArray bytes = cp1252::encode(text, &lossless);
        if (lossless)
            return bytes;
        // Text the code page cannot hold would turn into '?': keep it whole.
        encoding = TIniEncoding::ieUtf16LE;
    }
    if (encoding == TIniEncoding::ieUtf8)
        return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
    const bool le = encoding == TIniEncoding::ieUtf16LE;
    QByteArray bytes;
    bytes.reserve(2 + text.size() * 2);
    bytes.append(le ? "\xFF\xFE" : "\xFE\xFF", 2);
    for (QChar c : text) {
        const char16_t u = c.unicode();
        const char lo = char(u & 0xFF), hi = char(u >> 8);
        bytes.append(le ? lo : hi);
        bytes.append(le ? hi : lo);
    }
    return bytes;
}

// Headers whose names differ only in case, or not at all, lead to the same section, whose entries
// then follow one another. A key that occurs twice is stored twice; reads and writes use the
// first.
void TMemIniFile::SetText(const QString &text)
{
    FSections.clear();
    // Points into FSections, where an append may move the elements. That is harmless here because
    // the only append in the loop is in AddSection, whose result replaces this pointer at once.
    TSection *current = nullptr;
    qsizetype pos = 0;
    const qsizetype n = text.size();
    while (pos < n) {
        qsizetype end = pos;
        while (end < n && text[end] != QLatin1Char('\r') && text[end] != QLatin1Char('\n'))
            ++end;
        const QStringView line = trimmed(QStringView(text).mid(pos, end - pos));
        // CR LF, a lone CR and a lone LF each end one line.
        pos = end;
        if (pos < n && text[pos] == QLatin1Char('\r'))
            ++pos;
        if (pos < n && text[pos] == QLatin1Char('\n'))
            ++pos;
        if (line.isEmpty() || line[0] == QLatin1Char(';'))
            continue;
        if (line[0] == QLatin1Char('[') && line.back() == QLatin1Char(']')) {
            current = &AddSection(trimmed(line.mid(1, line.size() - 2)).toString());
            continue;
        }
        if (!current)
            continue;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0) {
            // Kept so that a rewrite does not lose it; never read as a key.
            current->Entries.append(TEntry{QString(), line.toString()});
            continue;
        }
        // Only the first "=" splits: "a = b=c" gives key "a" and value "b=c". A line such as "=x"
        // has no key and is dropped, since an empty key marks the lines kept without "=".
        const QString key = trimmed(line.left(eq)).toString();
        if (!key.isEmpty())
            current->Entries.append(TEntry{key, trimmed(line.mid(eq + 1)).toString()});
    }
    Touch();
}

// Each section ends with an empty line, for example "[A]", "k=1", "". Entries with an empty key go
// out as the bare line they were read from.
QString TMemIniFile::ToText() const
{
    QString out;
    for (const TSection &s : FSections) {
        out += QLatin1Char('[') + oneLine(s.Name) + QLatin1String("]\r\n");
        for (const TEntry &e : s.Entries) {
            if (e.Key.isEmpty())
                out += oneLine(e.Value);
            else
                out += oneLine(e.Key) + QLatin1Char('=') + oneLine(e.Value);
            out += QLatin1String("\r\n");
        }
        out += QLatin1String("\r\n");
    }
    return out;
}

// The pointer holds only until a section is added or removed.
TMemIniFile::TSection *TMemIniFile::FindSection(const QString &section)
{
    for (TSection &s : FSections)
        if (sameName(s.Name, section))
            return &s;
    return nullptr;
}

const TMemIniFile::TSection *TMemIniFile::FindSection(const QString &section) const
{
    for (const TSection &s : FSections)
        if (sameName(s.Name, section))
            return &s;
    return nullptr;
}

// Every section is created here, after a search, so no two differ only in case and finding the
// first match is enough elsewhere. The reference holds until the next section is added or removed.
TMemIniFile::TSection &TMemIniFile::AddSection(const QString &section)
{
    if (TSection *s = FindSection(section))
        return *s;
    FSections.append(TSection{section, {}});
    return FSections.back();
}

// Refusing an empty name keeps the lines stored without a key out of reach; otherwise the
// comparison would match the first of them.
int TMemIniFile::FindKey(const TSection &s, const QString &ident)
{
    if (ident.isEmpty())
        return -1;
    for (int i = 0; i < s.Entries.size(); ++i)
        if (sameName(s.Entries[i].Key, ident))
            return i;
    return -1;
}

// The default stands in for a missing section or key only; a key with nothing after the "="
// returns the empty string.
QString TMemIniFile::ReadString(const QString &section, const QString &ident, const QString &def) const
{
    const TSection *s = FindSection(section);
    if (!s)
        return def;
    const int i = FindKey(*s, ident);
    return i < 0 ? def : s->Entries[i].Value;
}

int TMemIniFile::ReadInteger(const QString &section, const QString &ident, int def) const
{
    int v;
    // A missing key reads as empty text, which parseNumber refuses, so it takes the same way to
    // def as text that is no number.
    return ParseInteger(ReadString(section, ident, QString()), v) ? v : def;
}

bool TMemIniFile::ReadBool(const QString &section, const QString &ident, bool def) const
{
    // Any number but 0 is true, so "2" is true; a word such as "yes" does not convert and gives
    // def.
    return ReadInteger(section, ident, def ? 1 : 0) != 0;
}

qint64 TMemIniFile::ReadInt64(const QString &section, const QString &ident, qint64 def) const
{
    qint64 v;
    return ParseInt64(ReadString(section, ident, QString()), v) ? v : def;
}

bool TMemIniFile::ParseInteger(const QString &text, int &value)
{
    qint64 v;
    if (!parseNumber(text, 32, v))
        return false;
    // The cast loses nothing, as parseNumber has already limited v to the 32-bit range.
    value = int(v);
    return true;
}

bool TMemIniFile::ParseInt64(const QString &text, qint64 &value)
{
    return parseNumber(text, 64, value);
}

// Creates the section if needed and replaces the value in place, so the order of entries and the
// stored spelling of the key remain. Writing an equal value still counts as a change. An empty
// ident is ignored, as it would be stored like a line without a key.
void TMemIniFile::WriteString(const QString &section, const QString &ident, const QString &value)
{
    if (ident.isEmpty())
        return;
    TSection &s = AddSection(section);
    const int i = FindKey(s, ident);
    if (i < 0)
        s.Entries.append(TEntry{ident, value});
    else
        s.Entries[i].Value = value;
    Touch();
}

void TMemIniFile::WriteInteger(const QString &section, const QString &ident, int value)
{
    WriteString(section, ident, QString::number(value));
}

void TMemIniFile::WriteBool(const QString &section, const QString &ident, bool value)
{
    WriteString(section, ident, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void TMemIniFile::WriteInt64(const QString &section, const QString &ident, qint64 value)
{
    WriteString(section, ident, QString::number(value));
}

bool TMemIniFile::SectionExists(const QString &section) const
{
    return FindSection(section) != nullptr;
}

bool TMemIniFile::ValueExists(const QString &section, const QString &ident) const
{
    const TSection *s = FindSection(section);
    return s && FindKey(*s, ident) >= 0;
}

// Lines kept without "=" are left out, and a key stored twice is listed twice.
QStringList TMemIniFile::ReadSection(const QString &section) const
{
    QStringList keys;
    if (const TSection *s = FindSection(section))
        for (const TEntry &e : s->Entries)
            if (!e.Key.isEmpty())
                keys.append(e.Key);
    return keys;
}

QList<QPair<QString, QString>> TMemIniFile::ReadSectionValues(const QString &section) const
{
    QList<QPair<QString, QString>> values;
    if (const TSection *s = FindSection(section))
        for (const TEntry &e : s->Entries)
            if (!e.Key.isEmpty())
                values.append({e.Key, e.Value});
    return values;
}

QStringList TMemIniFile::ReadSections() const
{
    QStringList names;
    for (const TSection &s : FSections)
        names.append(s.Name);
    return names;
}

void TMemIniFile::EraseSection(const QString &section)
{
    for (qsizetype i = 0; i < FSections.size(); ++i) {
        if (sameName(FSections[i].Name, section)) {
            // Removing shifts the later sections, so the loop ends here; names are unique and no
            // second match can follow.
            FSections.removeAt(i);
            Touch();
            return;
        }
    }
}

void TMemIniFile::EraseSectionValues(const QString &section)
{
    if (TSection *s = FindSection(section)) {
        s->Entries.clear();
        Touch();
    }
}

void TMemIniFile::DeleteKey(const QString &section, const QString &ident)
{
    if (TSection *s = FindSection(section)) {
        const int i = FindKey(*s, ident);
        if (i >= 0) {
            s->Entries.removeAt(i);
            Touch();
        }
    }
}

// Clearing an object that is already empty is no change, and the encoding is kept.
void TMemIniFile::Clear()
{
    if (!FSections.isEmpty()) {
        FSections.clear();
        Touch();
    }
}

bool TMemIniFile::UpdateFile()
{
    // Recorded before the outcome is known, so a failed attempt also counts as made and the
    // destructor does not repeat it. A later change raises FChangeCount above this value and makes
    // the object due for writing again.
    FAttemptedAt = FChangeCount;
    FLastError.clear();
    FErrorDetail.clear();
    // EncodeText may switch the encoding, so it works on a copy that FEncoding takes over only
    // once the file has been written. After a failure FModified also stays set.
    TIniEncoding encoding = FEncoding;
    const QByteArray bytes = EncodeText(ToText(), encoding);
    QString detail;
    // An empty file name fails without an attempt to write, and ErrorDetail() is then empty.
    if (FFileName.isEmpty() || !WriteFileAtomic(FFileName, bytes, &detail)) {
        FLastError = IniWriteErrorText(FFileName);
        FErrorDetail = detail;
        return false;
    }
    FEncoding = encoding;
    FModified = false;
    return true;
}

// ---------------------------------------------------------------------------

TUnicodeIniFile::TUnicodeIniFile(const QString &fileName)
    : TMemIniFile(fileName)
{
}

std::unique_ptr<TUnicodeIniFile> TUnicodeIniFile::CreateForRead(const QString &fileName)
{
    // The constructor is private, which std::make_unique could not reach. Write calls on this
    // object still change its memory, but UpdateFile refuses to save them.
    std::unique_ptr<TUnicodeIniFile> ini(new TUnicodeIniFile(fileName));
    ini->FReadOnly = true;
    return ini;
}

// Opening can itself be a change. A file in another encoding is marked by SetEncoding, and a
// missing file by the added [Unicode] entry, so both are written on destruction even if the caller
// writes nothing. A file already in UTF-16 LE with that entry stays unmodified unless clearEntries
// is set.
std::unique_ptr<TUnicodeIniFile> TUnicodeIniFile::CreateForWrite(const QString &fileName, bool clearEntries)
{
    std::unique_ptr<TUnicodeIniFile> ini(new TUnicodeIniFile(fileName));
    ini->FReadOnly = false;
    if (clearEntries)
        ini->Clear();
    ini->SetEncoding(TIniEncoding::ieUtf16LE);
    if (clearEntries || !ini->ValueExists(kUnicodeSection, kEncodingKey))
        ini->WriteString(kUnicodeSection, kEncodingKey, kUtf16LE);
    return ini;
}

// The save has to happen here and not in the base destructor, where FReadOnly and this class's
// UpdateFile no longer exist.
TUnicodeIniFile::~TUnicodeIniFile()
{
    // After an UpdateFile() its caller has dealt with the outcome; only
    // changes made since then are written here.
    if (!FReadOnly && FModified && FChangeCount != FAttemptedAt && !TUnicodeIniFile::UpdateFile())
        ReportIniError(FLastError);
}

// Shares its section with the Encoding entry, so the ident "Encoding" would replace that value.
void TUnicodeIniFile::WriteProgramInfo(const QString &ident, const QString &value)
{
    WriteString(kUnicodeSection, ident, value);
}

bool TUnicodeIniFile::UpdateFile()
{
    if (FReadOnly) {
        // Nothing reaches the disk, but the call counts as an attempt and sets the error texts
        // like any failed save.
        FAttemptedAt = FChangeCount;
        FLastError = IniWriteErrorText(FFileName);
        FErrorDetail = QStringLiteral("opened for reading only");
        return false;
    }
    return TMemIniFile::UpdateFile();
}
