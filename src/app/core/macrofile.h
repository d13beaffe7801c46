#pragma once
// Text macros: named snippets the user stores from a selection and inserts
// later. The macro file holds them as lines: "#" + name starts a macro, the
// lines after it are its text. Written as UTF-8 with a byte-order mark and
// CR LF; read by its byte-order mark, else as UTF-8 when the bytes are valid
// UTF-8, else as code page 1252, with any kind of line ends.
#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

struct TTextMacro {
    QString Name;
    QString Text; // CR LF line breaks
    friend bool operator==(const TTextMacro &, const TTextMacro &) = default;
};
using TTextMacros = QList<TTextMacro>;

namespace macrofile {
// The macros of the file's text. Lines before the first name line are
// dropped; empty lines right after a name line add nothing; a macro whose
// text stays empty is dropped unless it ends the file with a text.
TTextMacros Parse(const QString &text);
// The file's bytes as text: by their byte-order mark, else UTF-8 when valid,
// else code page 1252.
QString Decode(QByteArrayView bytes);
// The first line of a macro's text that would start a macro of its own
// when the file is read again (a line beginning with "#"); -1 for none.
int NameLineInText(const QString &text);
// The whole file (UTF-8 with mark, CR LF).
QByteArray Encode(const TTextMacros &macros);
// Reads the file; a missing or unreadable file gives an empty list and false.
bool Load(const QString &fileName, TTextMacros &macros);
// Atomic write; false with *error when the file cannot be written.
bool Save(const QString &fileName, const TTextMacros &macros, QString *error = nullptr);
} // namespace macrofile

// The macro list as the commands change it: names compared without regard
// to case where the commands look one up; the list itself allows doubles.
class TMacroList {
public:
    const TTextMacros &Items() const { return FItems; }
    void SetItems(const TTextMacros &items) { FItems = items; }
    int Count() const { return FItems.size(); }
    const TTextMacro &At(int i) const { return FItems[i]; }
    // Index of the first macro of that name (case ignored), -1 when none.
    int IndexOf(const QString &name) const;
    // Appends a macro with the trimmed name; returns its index.
    int Append(const QString &name, const QString &text);
    void SetText(int index, const QString &text);
    void Rename(int index, const QString &name);
    // Removes it; returns the index to select next (-1 when empty).
    int Remove(int index);
    // Swaps with the neighbour above / below; returns the new index.
    int MoveUp(int index);
    int MoveDown(int index);
    QStringList SortedNames() const;

private:
    TTextMacros FItems;
};
