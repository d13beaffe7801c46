/*
 * Supplies icons by theme name and draws substitutes from short texts.
 */
#include "app/ui/icons.h"

#include <QApplication>
#include <QFont>
#include <QPainter>
#include <QPalette>
#include <QPixmap>

QIcon ThemeIcon(const char *name)
{
    // A missing name gives a null icon, which a caller can test with isNull() before turning to
    // TextIcon.
    if (!name || !*name)
        return {};
    const QString n = QString::fromLatin1(name);
    QIcon icon = QIcon::fromTheme(n);
    if (icon.isNull())
        icon = QIcon::fromTheme(n + QStringLiteral("-symbolic"));
    return icon;
}

QIcon TextIcon(const QString &text)
{
    QIcon icon;
    for (const int size : {16, 24, 32}) {
        QPixmap pm(size, size);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::TextAntialiasing);
        QFont f = QApplication::font();
        f.setBold(true);
        // As large as the box allows for the widest text used (three letters).
        f.setPixelSize(text.size() > 2 ? size * 9 / 20 : size * 11 / 20);
        // For the 16 px picture this is 8 px for one or two characters and 7 px for three.
        p.setFont(f);
        p.setPen(QApplication::palette().color(QPalette::WindowText));
        p.drawText(pm.rect(), Qt::AlignCenter, text);
        // Painting has to end before the pixmap is handed to the icon.
        p.end();
        icon.addPixmap(pm);
    }
    return icon;
}
