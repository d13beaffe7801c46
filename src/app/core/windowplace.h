#pragma once
// A window's remembered place in a settings section: "Left", "Top", "Width"
// and "Height" of its normal state, and "State" (0 normal, 1 minimised,
// 2 maximised). A maximised window keeps the normal bounds it had before,
// so that restoring it later does not bring back a full-screen size.
#include <QRect>
#include <QString>

class TMemIniFile;

struct TWindowPlace {
    QRect Bounds;
    int State = 0;

    // Missing keys keep the given defaults; sizes are held to a usable
    // minimum so that a damaged file cannot make the window vanish.
    void Read(const TMemIniFile &ini, const QString &section, const QRect &defaults, const QSize &minimum);
    // Bounds only in the normal state, the state always.
    void Write(TMemIniFile &ini, const QString &section) const;
};
