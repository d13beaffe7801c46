#pragma once
// Every text the user sees goes through these calls; xgettext extracts them
// (keywords tl and tld:2). Untranslated texts come back unchanged.
#include <QString>

// Text of the program's own domain "default".
QString tl(const char *text);
// Text of an explicit domain ("dialogs", "languages", "units").
QString tld(const char *domain, const char *text);
// Marks a literal for extraction without translating it where it stands.
#define TL_NOOP(text) text
