/*
 * Loads a window's bounds and state from a settings section and stores them back, repairing
 * unusable values while reading, not while writing.
 */
#include "app/core/windowplace.h"

#include "app/core/unicodeinifile.h"

#include <algorithm>

void TWindowPlace::Read(const TMemIniFile &ini, const QString &section, const QRect &defaults, const QSize &minimum)
{
    // Only the size has a floor: a stored width of 0 with a minimum of 300 reads as 300, while the
    // position is taken as stored.
    Bounds = QRect(ini.ReadInteger(section, QStringLiteral("Left"), defaults.x()),
                   ini.ReadInteger(section, QStringLiteral("Top"), defaults.y()),
                   std::max(ini.ReadInteger(section, QStringLiteral("Width"), defaults.width()), minimum.width()),
                   std::max(ini.ReadInteger(section, QStringLiteral("Height"), defaults.height()), minimum.height()));
    State = ini.ReadInteger(section, QStringLiteral("State"), 0);
    // A number outside 0 to 2 counts as normal.
    if (State < 0 || State > 2)
        State = 0;
}

void TWindowPlace::Write(TMemIniFile &ini, const QString &section) const
{
    if (State == 0) {
        ini.WriteInteger(section, QStringLiteral("Left"), Bounds.x());
        ini.WriteInteger(section, QStringLiteral("Top"), Bounds.y());
        ini.WriteInteger(section, QStringLiteral("Width"), Bounds.width());
        ini.WriteInteger(section, QStringLiteral("Height"), Bounds.height());
    }
    ini.WriteInteger(section, QStringLiteral("State"), State);
}
