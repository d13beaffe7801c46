#pragma once
// The editor look of a file type as the preferences dialog edits it: the
// option bits its check boxes own, the extension list, and the token-class
// captions each type offers.
#include "document/core/doctypes.h"

#include <QString>
#include <QStringList>

namespace editorprefs {
// Check boxes of the dialog in order ("Automatic" tabs, "Fill with spaces",
// "Automatic indent", "Show special characters", "Mark columns with Alt",
// "Cursor behind line and", "Keep cursor position") and their option bits.
inline constexpr int kOptionBits[7] = {22, 25, 1, 20, 0, 18, 11};
bool OptionChecked(quint32 options, int box);
// Sets the bits of the check boxes; every other bit stays as it was.
quint32 ApplyOptionBoxes(quint32 options, const bool checked[7]);
// "HTM, Html ,php" -> "htm,html,php".
QString NormalizeExtensions(const QString &list);
// A comma-separated list whose items may be quoted ("a, b","c").
QStringList SplitCaptionList(const QString &list);
// The sample text of a caption: the part in parentheses when there is one.
QString SampleOfCaption(const QString &caption);
// The dialog's captions of a type's token classes (translated), in the
// order of the highlighter's classes; empty for text.
QStringList ClassCaptions(TFileTypes type);
// The dialog's title for a type.
QString DialogTitle(TFileTypes type);
} // namespace editorprefs
