/*
 * Turns stored key codes into the text shown to the user, by way of VirtualKeyToQt and the
 * toolkit's native notation, and picks the keyboard kind which that mapping depends on.
 */
#include "keyboard/ui/keytext.h"

#include <QGuiApplication>
#include <QInputMethod>
#include <QKeySequence>
#include <QLocale>

QString KeyText(const TKeyStroke &key, TKeyboardKind kind)
{
    if (!key.HasKey())
        return QString();
    const auto text = [kind](quint16 code, quint16 shift) {
        if (const auto q = VirtualKeyToQt(TVirtualKey{code, shift}, kind)) {
            // The toolkit's own name for Shift+Tab is no key the user knows.
            const QKeyCombination k = q->key() == Qt::Key_Backtab ? QKeyCombination(q->keyboardModifiers(), Qt::Key_Tab) : *q;
            return QKeySequence(k).toString(QKeySequence::NativeText);
        }
        // Modifiers as the toolkit writes them, then the code.
        Qt::KeyboardModifiers mods;
        if (shift & ksCtrl)
            mods |= Qt::ControlModifier;
        if (shift & ksAlt)
            mods |= Qt::AltModifier;
        if (shift & ksShift)
            mods |= Qt::ShiftModifier;
        // The A is only a dummy that makes the toolkit write the modifiers; chop takes it off
        // again, so Ctrl gives "Ctrl+A" and then "Ctrl+". Without modifiers the prefix ends up
        // empty.
        QString prefix = QKeySequence(QKeyCombination(mods, Qt::Key_A)).toString(QKeySequence::NativeText);
        prefix.chop(1);
        return prefix + QStringLiteral("VK $") + QString::number(code, 16).toUpper().rightJustified(2, QLatin1Char('0'));
    };
    QString s = text(key.Key, key.Shift);
    if (key.Key2 != 0)
        s += QStringLiteral(", ") + text(key.Key2, key.Shift2);
    return s;
}

TKeyboardKind CurrentKeyboardKind()
{
    const QInputMethod *im = QGuiApplication::inputMethod();
    const QLocale locale = im ? im->locale() : QLocale::system();
    // Only the language is compared, not the country, so Austrian and Swiss German give kbGerman
    // as well.
    return locale.language() == QLocale::German ? kbGerman : kbUS;
}
