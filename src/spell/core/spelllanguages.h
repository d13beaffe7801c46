#pragma once
// The spelling languages: short names ("de-de") with their Windows language
// ids, as stored in the settings and project files. Several short names
// share an id and some names occur more than once; lookups take the first
// matching row.
#include <QString>

struct TLanguage {
    quint16 Id;
    const char *Shortname;
};

namespace spelllang {

int LanguageCount();
const TLanguage &Language(int index);

// The row of a dictionary's file name (without extension): its first five
// characters compared with each short name ignoring case, as they are and
// with "_" read as "-"; failing that its first two characters with the
// two-letter names. -1 when none matches ("nb_NO").
int GetLanguageIndex(const QString &name);
// The first row with that id, -1 when none.
int IndexOfId(quint16 id);
// Short name of the first row with that id, empty when none.
QString ShortnameOfId(quint16 id);
// The name a user reads ("English (United States)", at most 84
// characters); "<?>" when the system has no name for the id.
QString LanguageName(quint16 id);

} // namespace spelllang
