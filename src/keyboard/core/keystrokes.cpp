/*
 * Builds, completes, converts and stores the one list of key assignments. Qt keys become stored
 * codes in EntryOf, which both the default layout and the completion of a loaded one go through;
 * ToEditorKeyStrokes leads the other way. Reading runs from ReadKeyFile through ParseKeyFile, and
 * the caller's list is replaced only after the last entry has passed. The list keeps its order
 * throughout, since searches return the first match and an entry that loses its key stays in
 * place, so that its command remains assignable.
 */
#include "keyboard/core/keystrokes.h"

#include "app/core/atomicfile.h"
#include "app/core/textutil.h"
#include "app/core/translation.h"

#include <QFile>
#include <QtEndian>

// Entries without key have all four key fields at zero, so an empty key would match the first of
// them; it is turned away before the search.
int FindKeyEntry(const TKeyStrokeList &list, const TKeyStroke &key)
{
    if (!key.HasKey())
        return -1;
    for (int i = 0; i < list.size(); ++i)
        if (list[i].SameKey(key))
            return i;
    return -1;
}

int FindCommandEntry(const TKeyStrokeList &list, int command)
{
    for (int i = 0; i < list.size(); ++i)
        if (list[i].Command == command)
            return i;
    return -1;
}

namespace {
// A key that is absent or cannot be stored leaves the four key fields at zero, so the command
// still gets its entry. QtToVirtualKey yields one key only, so Key2 and Shift2 stay 0.
TKeyStroke EntryOf(int command, QKeyCombination key, TKeyboardKind kind)
{
    TKeyStroke e;
    e.Command = quint16(command);
    if (!IsNoKey(key))
        if (const auto vk = QtToVirtualKey(key, kind)) {
            e.Key = vk->Key;
            e.Shift = vk->Shift;
        }
    return e;
}

bool HasEntry(const TKeyStrokeList &list, int command) { return FindCommandEntry(list, command) >= 0; }
} // namespace

// Later commands win here: an entry that already holds the key loses it before the new one is
// appended. If an editor entry and a window command both declare Ctrl+S, the editor entry stays in
// the list without key. CompleteKeyStrokes decides the other way round.
TKeyStrokeList DefaultKeyStrokes(const QList<TCommandDef> &mainCommands, const QList<TCommandDef> &docCommands,
                                 TKeyboardKind kind)
{
    TKeyStrokeList list;
    for (const TEditorKeyStroke &k : DefaultEditorKeyStrokes())
        list.append(EntryOf(k.Command, k.Key, kind));
    for (const QList<TCommandDef> *defs : {&mainCommands, &docCommands})
        for (const TCommandDef &d : *defs) {
            // Tags up to ecUserFirst are not window commands of their own and get no entry here.
            if (d.Tag <= ecUserFirst)
                continue;
            const TKeyStroke e = EntryOf(d.Tag, d.Key, kind);
            // The clearing has to come before the append, or the new entry would match itself and
            // lose its key. The editor's own entries above are appended without this check.
            if (e.HasKey())
                for (TKeyStroke &other : list)
                    if (other.SameKey(e))
                        other.ClearKey();
            list.append(e);
        }
    return list;
}

// What the list already holds wins here, so a user's assignment is never taken away by a declared
// key. Entries are only appended, and indexes into the list stay valid.
void CompleteKeyStrokes(TKeyStrokeList &list, const QList<TCommandDef> &mainCommands,
                        const QList<TCommandDef> &docCommands, TKeyboardKind kind)
{
    for (const TEditorCommandInfo &c : EditorCommandTable())
        if (!HasEntry(list, c.Number))
            list.append(TKeyStroke{0, 0, 0, 0, quint16(c.Number)});
    for (const QList<TCommandDef> *defs : {&mainCommands, &docCommands})
        for (const TCommandDef &d : *defs) {
            // The list grows during the loop, so a tag declared by both windows is added once,
            // with the key of the main window's definition.
            if (d.Tag <= ecUserFirst || HasEntry(list, d.Tag))
                continue;
            TKeyStroke e = EntryOf(d.Tag, d.Key, kind);
            // FindKeyEntry gives -1 for an entry without key, so such an entry passes unchanged.
            if (FindKeyEntry(list, e) >= 0)
                e.ClearKey();
            list.append(e);
        }
}

// Yields one result per entry in the same order; an entry that cannot be converted keeps its
// command with the key left at its default.
TEditorKeyStrokes ToEditorKeyStrokes(const TKeyStrokeList &list, TKeyboardKind kind)
{
    TEditorKeyStrokes keys;
    keys.reserve(list.size());
    for (const TKeyStroke &e : list) {
        TEditorKeyStroke k;
        k.Command = e.Command;
        if (e.Key2 == 0)
            if (const auto q = VirtualKeyToQt(e.VirtualKey(), kind))
                k.Key = *q;
        keys.append(k);
    }
    return keys;
}

// The field order in the inner loop is the file format and has to match the offsets read in
// ParseKeyFile. Two entries give 4 + 10 * 2 = 24 bytes.
QByteArray KeyFileBytes(const TKeyStrokeList &list)
{
    QByteArray b(4 + 10 * list.size(), '\0');
    char *p = b.data();
    qToLittleEndian<qint32>(qint32(list.size()), p);
    p += 4;
    for (const TKeyStroke &e : list) {
        for (quint16 v : {e.Key, e.Shift, e.Key2, e.Shift2, e.Command}) {
            qToLittleEndian<quint16>(v, p);
            p += 2;
        }
    }
    return b;
}

TKeyFileResult ParseKeyFile(const QByteArray &bytes, TKeyStrokeList &list, const std::function<bool(int)> &isKnown)
{
    // The count takes four bytes, so a shorter input must be refused before it is read.
    if (bytes.size() < 4)
        return kfWrongSize;
    // The count is widened to 64 bits so that 10 * n + 4 cannot overflow with a huge count from a
    // damaged file. With n = 3 exactly 34 bytes are accepted.
    const qint64 n = qFromLittleEndian<qint32>(bytes.constData());
    if (n <= 0 || 10 * n + 4 != bytes.size())
        return kfWrongSize;
    // Entries gather in a list of their own, so an unknown command halfway through leaves the
    // caller's list untouched.
    TKeyStrokeList read;
    read.reserve(n);
    const char *p = bytes.constData() + 4;
    for (qint64 i = 0; i < n; ++i, p += 10) {
        TKeyStroke e;
        e.Key = qFromLittleEndian<quint16>(p);
        e.Shift = qFromLittleEndian<quint16>(p + 2);
        e.Key2 = qFromLittleEndian<quint16>(p + 4);
        e.Shift2 = qFromLittleEndian<quint16>(p + 6);
        e.Command = qFromLittleEndian<quint16>(p + 8);
        // An empty isKnown switches the check off and lets every command number through.
        if (isKnown && !isKnown(e.Command))
            return kfUnknownCommand;
        read.append(e);
    }
    list = read;
    return kfOk;
}

TKeyFileResult ReadKeyFile(const QString &fileName, TKeyStrokeList &list, QString *error,
                           const std::function<bool(int)> &isKnown)
{
    QFile f(fileName);
    // A missing file has a result of its own and leaves *error unset, so a caller can treat it
    // differently from a file that fails to open.
    if (!f.exists())
        return kfMissing;
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = f.errorString();
        return kfUnreadable;
    }
    // A layout file is small; anything far larger is not one.
    if (f.size() > 4 + 10 * 65536)
        return kfWrongSize;
    const QByteArray bytes = f.readAll();
    // readAll reports a failure only through the file's error state; without this check a broken
    // read would show up as a wrong size.
    if (f.error() != QFileDevice::NoError) {
        if (error)
            *error = f.errorString();
        return kfUnreadable;
    }
    return ParseKeyFile(bytes, list, isKnown);
}

bool WriteKeyFile(const QString &fileName, const TKeyStrokeList &list, QString *error)
{
    return WriteFileAtomic(fileName, KeyFileBytes(list), error);
}

QString KeyFileErrorText(TKeyFileResult result, const QString &fileName, const QString &systemError)
{
    switch (result) {
    case kfWrongSize:
        return FormatS(tl("The keyboard layout file \"%s\" is damaged (its size does not fit) and was not loaded."),
                       {fileName});
    case kfUnknownCommand:
        return FormatS(tl("The keyboard layout file \"%s\" holds commands this program does not know and was not "
                          "loaded."),
                       {fileName});
    case kfUnreadable:
        return FormatS(tl("The keyboard layout file \"%s\" could not be read:"), {fileName}) + QLatin1Char('\n')
               + systemError;
    // Neither result has a message: the returned string is null, and a caller that wants to report
    // a missing file has to supply the text.
    case kfOk:
    case kfMissing:
        break;
    }
    return QString();
}
