#include "app/core/translation.h"

// Placeholder until the catalogue machinery lands: English as written.
QString tl(const char *text) { return QString::fromUtf8(text); }
QString tld(const char *, const char *text) { return QString::fromUtf8(text); }
