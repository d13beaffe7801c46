/*
 * Reads a gettext .mo catalogue into a hash from message bytes to decoded text. Load checks the
 * header through TMoReader, collects the raw string pairs and decodes them in a second pass,
 * because the charset stands in one of the entries. Nothing enters the hash until the tables have
 * passed their checks, so a failed load leaves the catalogue empty. Keys stay undecoded, so Lookup
 * needs the same bytes the file holds.
 */
#include "app/core/mocatalog.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QtEndian>
#include <cstring>

namespace {

// The magic is read in the machine's own byte order; finding the swapped form means the file was
// written in the other one.
constexpr quint32 kMagic = 0x950412de;
constexpr quint32 kMagicSwapped = 0xde120495;
constexpr qsizetype kHeaderSize = 28;

// Keeps a reference to the data, which must outlive the reader. Init has to succeed before Word or
// String is used, as it checks the header's size and sets the byte order.
class TMoReader {
public:
    explicit TMoReader(const QByteArray &data) : FData(data) {}

    bool Init()
    {
        if (FData.size() < kHeaderSize)
            return false;
        const quint32 magic = RawWord(0);
        if (magic == kMagic)
            FSwap = false;
        else if (magic == kMagicSwapped)
            FSwap = true;
        else
            return false;
        return true;
    }

    // Does no range check: the caller makes sure that four bytes exist at the offset.
    quint32 Word(qsizetype offset) const
    {
        const quint32 w = RawWord(offset);
        return FSwap ? qbswap(w) : w;
    }

    // The string described by the table entry at `entryOffset`; false when the
    // entry points outside the data.
    bool String(qint64 entryOffset, QByteArray &out) const
    {
        if (entryOffset < 0 || entryOffset + 8 > FData.size())
            return false;
        // Both values are unsigned 32-bit numbers held in 64 bits, so their sum below cannot wrap
        // round and pass the check.
        const qint64 length = Word(entryOffset);
        const qint64 offset = Word(entryOffset + 4);
        if (offset + length > FData.size())
            return false;
        out = FData.mid(offset, length);
        return true;
    }

private:
    quint32 RawWord(qsizetype offset) const
    {
        quint32 w;
        // Copied bytewise because the offset need not be aligned for a 32-bit read.
        memcpy(&w, FData.constData() + offset, sizeof w);
        return w;
    }

    const QByteArray &FData;
    bool FSwap = false;
};

QString CharsetOfHeader(const QByteArray &header)
{
    static const QRegularExpression re(QStringLiteral("charset=([A-Za-z0-9_.:-]+)"));
    // Latin-1 accepts any byte, so the header can be searched before its charset is known.
    const auto m = re.match(QString::fromLatin1(header));
    return m.hasMatch() ? m.captured(1) : QString();
}

} // namespace

void TMoCatalog::Clear()
{
    FEntries.clear();
    FCharset.clear();
}

bool TMoCatalog::Load(const QByteArray &data)
{
    Clear();
    TMoReader reader(data);
    if (!reader.Init())
        return false;
    // Revision 1 only adds system-dependent strings in extra tables; the
    // ordinary tables stay readable, so anything newer is refused.
    if ((reader.Word(4) >> 16) > 1)
        return false;
    const qint64 count = reader.Word(8);
    const qint64 origTable = reader.Word(12);
    const qint64 transTable = reader.Word(16);
    // Limiting the count by the data size comes first, as it also bounds the reserve below: 100
    // bytes allow at most 12 entries of 8 bytes.
    if (count > data.size() / 8 || origTable + count * 8 > data.size()
        || transTable + count * 8 > data.size())
        return false;

    QList<QPair<QByteArray, QByteArray>> raw;
    raw.reserve(count);
    QByteArray header;
    for (qint64 i = 0; i < count; ++i) {
        QByteArray msgid, msgstr;
        if (!reader.String(origTable + i * 8, msgid) || !reader.String(transTable + i * 8, msgstr))
            return false;
        // The entry with the empty msgid is the header; it is kept out of the hash, so looking up
        // an empty text finds nothing.
        if (msgid.isEmpty()) {
            header = msgstr;
            continue;
        }
        // Plural entries: the singular is the key, the first form the text.
        const qsizetype idEnd = msgid.indexOf('\0');
        if (idEnd >= 0)
            msgid.truncate(idEnd);
        const qsizetype strEnd = msgstr.indexOf('\0');
        if (strEnd >= 0)
            msgstr.truncate(strEnd);
        // An untranslated entry is left out, so Lookup gives a null string as for an unknown text.
        if (!msgstr.isEmpty())
            raw.append({msgid, msgstr});
    }

    FCharset = CharsetOfHeader(header);
    QStringDecoder decoder(FCharset.isEmpty() ? "UTF-8" : FCharset.toLatin1().constData());
    if (!decoder.isValid())
        decoder = QStringDecoder(QStringDecoder::Utf8);
    FEntries.reserve(raw.size());
    for (const auto &[id, str] : raw) {
        // Without the reset, an incomplete sequence at the end of one text would spill into the
        // next.
        decoder.resetState();
        FEntries.insert(id, decoder.decode(str));
    }
    return true;
}

bool TMoCatalog::LoadFile(const QString &fileName)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly)) {
        Clear();
        return false;
    }
    return Load(f.readAll());
}

QString TMoCatalog::Lookup(const QByteArray &msgid) const
{
    const auto it = FEntries.constFind(msgid);
    return it == FEntries.constEnd() ? QString() : it.value();
}

QString TMoCatalog::Lookup(const QByteArray &context, const QByteArray &msgid) const
{
    // An empty context still adds the separator, so texts without a context need the other
    // overload.
    return Lookup(context + '\x04' + msgid);
}
