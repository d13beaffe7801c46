#pragma once
// Words for spelling: where they are in a line or a page and the text the
// dictionary sees. A word is a run of letters (and marks); an apostrophe
// between letters belongs to it ("don't"), a soft hyphen inside it is
// dropped. A run that holds a digit or "_" is a number or a name and is never
// checked. In HTML, references to letters ("&ouml;", "&#246;", "&#xF6;")
// join the letters around them and are checked as the letters they stand
// for ("Gr&ouml;&szlig;e" is "Größe").
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringView>
#include <functional>

struct TSpellWord {
    int Start = 0; // index of its first character in the scanned text
    int End = 0;   // index behind it
    QString Word;  // what the dictionary sees
    // Index of its first character that is not part of a reference (the
    // highlighter's class there tells page text from markup); Start when
    // the word is references only.
    int TextAt = 0;
    bool Checkable = true; // false: it holds a digit or "_"
};

namespace spellwords {

// The words of a text (one line, or a page's text between tags).
QList<TSpellWord> Words(QStringView text, bool html);
// The word the position stands in or at the end of ("Hello|" gives
// "Hello"); Start == End when there is none.
TSpellWord WordAt(QStringView text, int index, bool html);
// The character a reference at text[at] (an "&") stands for when it is a
// letter, an apostrophe or a soft hyphen; its length in *length. 0 for
// anything else.
char32_t LetterReference(QStringView text, int at, int *length);

// Every word of an HTML page's text (see ScanPage). Offsets are the page's.
void ForEachPageWord(QStringView page, const std::function<void(const TSpellWord &)> &visit);

// What a scan of a page is inside at some point. A page's text is what is
// outside tags (so outside attribute values), comments, "<?...?>" and
// "<%...%>" code, scripts and style sheets; a "<" not followed by a letter,
// "/", "!", "?" or "%" is text ("a < b").
struct TPageState {
    quint8 Mode = 0;    // text, tag, comment, code, script, style
    quint8 Element = 0; // in a tag: what its content is (script, style)
    char16_t Quote = 0; // in a tag: the open quote of an attribute value
    bool operator==(const TPageState &o) const = default;
};

// Scans text[from, to) from state, calling textRun(begin, end) for each run
// of page text in it; returns where it stopped with the state there: at
// "to", or behind it when a piece of markup begun before "to" ("-->",
// "</style") reaches over it. It may look past "to" (never past the end of
// text). The UTF-8 form reads bytes; only ASCII decides anything.
using TTextRun = std::function<void(qsizetype begin, qsizetype end)>;
qsizetype ScanPage(QStringView text, qsizetype from, qsizetype to, TPageState &state, const TTextRun &textRun);
qsizetype ScanPage(QByteArrayView text, qsizetype from, qsizetype to, TPageState &state, const TTextRun &textRun);

// The page's state at any offset of a large UTF-8 text without scanning it
// from its start each time: states are kept every few kilobytes and those
// behind a change are dropped (Changed), so typing rescans a few
// kilobytes at most. The text is read through a function giving the bytes
// of a range (a view valid until the next call).
class TPageStates {
public:
    using TReader = std::function<QByteArrayView(qint64 from, qint64 length)>;
    TPageStates(TReader read, std::function<qint64()> size) : FRead(std::move(read)), FSize(std::move(size)) {}
    // The text changed from this offset on.
    void Changed(qint64 from);
    // The state at offset at; *stop gets the offset it holds for (at, or
    // behind it when markup reaches over at).
    TPageState At(qint64 at, qint64 *stop);

    static constexpr qint64 Step = 4096;
    static constexpr qint64 LookAhead = 16; // the longest markup ScanPage looks at

private:
    struct TMark {
        qint64 Offset;
        TPageState State;
    };
    TReader FRead;
    std::function<qint64()> FSize;
    QList<TMark> FMarks{TMark{0, TPageState{}}}; // ascending offsets
};

} // namespace spellwords
