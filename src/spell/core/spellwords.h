#pragma once
// Words for spelling: where they are in a line or a page and the text the
// dictionary sees. A word is a run of letters (and marks); an apostrophe
// between letters belongs to it ("don't"), a soft hyphen inside it is
// dropped. A run that holds a digit or "_" is a number or a name and is never
// checked. In HTML, references to letters ("&ouml;", "&#246;", "&#xF6;")
// join the letters around them and are checked as the letters they stand
// for ("Gr&ouml;&szlig;e" is "Größe").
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

// Every word of an HTML page's text: not inside tags (so not in attribute
// values), comments, scripts or style sheets. Offsets are the page's.
void ForEachPageWord(QStringView page, const std::function<void(const TSpellWord &)> &visit);

} // namespace spellwords
