/*
 * Draws a row of document tabs itself and turns mouse input on them into signals. It holds no
 * document data: captions come from the tab bar, while the optional callbacks IsChanged and
 * FileTypeOf supply the change mark and the badge at each paint. The tab width from tabSizeHint
 * and the offsets in paintEvent belong together. FHintIndex remembers the tab last announced, so
 * hintChanged is sent only when the pointer reaches another one.
 */
#include "app/shell/tabstrip.h"

#include "app/core/translation.h"

#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QWheelEvent>

namespace {
const QColor kSelected(0xA6, 0xCA, 0xF0); // sky blue
const QColor kOther(0xFF, 0xFB, 0xF0);    // cream
constexpr int kIconSize = 16;

struct TTypeBadge {
    const char *text;
    QColor color;
};
// The position in this table is the file type, so the order must follow the values FileTypeOf
// returns.
const TTypeBadge kBadges[] = {
    {"H", QColor(0xE3, 0x4C, 0x26)}, {"C", QColor(0x26, 0x4D, 0xE4)}, {"J", QColor(0xC9, 0xA8, 0x00)},
    {"P", QColor(0x77, 0x7B, 0xB4)}, {"V", QColor(0x2E, 0x7D, 0x32)}, {"Pl", QColor(0x39, 0x45, 0x7E)},
    {"T", QColor(0x70, 0x70, 0x70)},
};
} // namespace

TTabStrip::TTabStrip(QWidget *parent) : QTabBar(parent)
{
    // Without tracking, move events arrive only while a button is held, and the hints depend on
    // them.
    setMouseTracking(true);
    setDrawBase(false);
}

QIcon TTabStrip::TypeIcon(int fileType)
{
    // An unknown type gives a null icon, which paints nothing.
    if (fileType < 0 || fileType >= int(std::size(kBadges)))
        return {};
    QPixmap pm(kIconSize * 2, kIconSize * 2);
    // The pixmap has 32 by 32 pixels but is drawn in 16 by 16 units, which keeps it sharp on dense
    // screens.
    pm.setDevicePixelRatio(2);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(kBadges[fileType].color);
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRectF(1, 1, kIconSize - 2, kIconSize - 2), 3, 3);
    QFont f;
    // Entry 5 is the one with two letters and needs the smaller font to fit.
    f.setPixelSize(fileType == 5 ? 8 : 10);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRectF(0, 0, kIconSize, kIconSize), Qt::AlignCenter, QString::fromLatin1(kBadges[fileType].text));
    return QIcon(pm);
}

QSize TTabStrip::tabSizeHint(int index) const
{
    const QString caption = tabText(index).isEmpty() ? tl("<unknown>") : tabText(index);
    // A caption 60 pixels wide gives a tab of 96. paintEvent starts the text 30 pixels in, which
    // leaves it 65.
    return {fontMetrics().horizontalAdvance(caption) + 22 + 14, 21};
}

void TTabStrip::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), palette().window());
    for (int i = 0; i < count(); ++i) {
        QRect r = tabRect(i);
        if (!r.intersects(rect()))
            continue;
        const bool selected = i == currentIndex();
        p.setPen(palette().mid().color());
        p.setBrush(selected ? kSelected : kOther);
        // The outline is drawn one pixel beyond the rectangle's size, hence the shrinking by one.
        p.drawRect(r.adjusted(0, 0, -1, -1));
        const int x = r.left() + 8, y = r.top() + (r.height() - kIconSize) / 2;
        if (IsChanged && IsChanged(i)) {
            // Left of the icon: corners (x-5, y-2), (x, y-2), (x-5, y+3).
            QPainterPath tri;
            // In a tab 21 pixels high this is top + 7, so the mark runs from top + 5 to top + 10.
            const int ty = r.top() + r.height() / 2 - 3;
            tri.moveTo(x - 5, ty - 2);
            tri.lineTo(x, ty - 2);
            tri.lineTo(x - 5, ty + 3);
            tri.closeSubpath();
            p.fillPath(tri, Qt::red);
        }
        if (FileTypeOf)
            TypeIcon(FileTypeOf(i)).paint(&p, QRect(x, y, kIconSize, kIconSize));
        p.setPen(selected ? QColor(Qt::blue) : QColor(Qt::black));
        const QString caption = tabText(i).isEmpty() ? tl("<unknown>") : tabText(i);
        p.drawText(QRect(x + 22, r.top(), r.right() - x - 22, r.height()), Qt::AlignVCenter | Qt::AlignLeft, caption);
    }
}

void TTabStrip::mousePressEvent(QMouseEvent *event)
{
    // Any button with Ctrl asks to close the active page, not the tab under the pointer. The base
    // class is not called, so the click selects nothing.
    if (event->modifiers() & Qt::ControlModifier) {
        emit closeActiveRequested();
        event->accept();
        return;
    }
    if (event->button() == Qt::RightButton) {
        const int index = tabAt(event->position().toPoint());
        // The menu works on the tab under the pointer without selecting it; a click beside the
        // tabs is swallowed.
        if (index >= 0)
            ShowTabMenu(index, event->globalPosition().toPoint() + QPoint(15, 0));
        event->accept();
        return;
    }
    QTabBar::mousePressEvent(event);
}

void TTabStrip::ShowTabMenu(int index, const QPoint &at)
{
    QMenu menu(this);
    QAction *title = menu.addAction(tabText(index));
    title->setEnabled(false);
    menu.addSeparator();
    QAction *close = menu.addAction(tl("&Close page"));
    QAction *path = menu.addAction(tl("Select file &path"));
    QAction *save = menu.addAction(tl("&Save file"));
    // Null when the menu is dismissed, which matches none of the actions and emits nothing.
    QAction *chosen = menu.exec(at);
    if (chosen == close)
        emit closePageRequested(index);
    else if (chosen == path)
        emit selectPathRequested(index);
    else if (chosen == save)
        emit saveFileRequested(index);
}

void TTabStrip::mouseMoveEvent(QMouseEvent *event)
{
    const int index = tabAt(event->position().toPoint());
    // tabAt gives -1 beside the tabs, so leaving a tab for the empty part is announced too.
    if (index != FHintIndex) {
        FHintIndex = index;
        emit hintChanged(index);
    }
    QTabBar::mouseMoveEvent(event);
}

void TTabStrip::leaveEvent(QEvent *event)
{
    FHintIndex = -1;
    emit hintChanged(-1);
    QTabBar::leaveEvent(event);
}

void TTabStrip::wheelEvent(QWheelEvent *event)
{
    // The wheel scrolls the row of tabs by one tab and never changes the
    // selection: towards the user goes back towards the first tab.
    const QList<QToolButton *> arrows = findChildren<QToolButton *>(QString(), Qt::FindDirectChildrenOnly);
    // These are the tab bar's own scroll buttons. With any other number of tool buttons nothing
    // scrolls.
    if (arrows.size() == 2) {
        QToolButton *back = arrows[0], *forward = arrows[1];
        // The order of the children is not relied on; the arrow direction decides which one goes
        // back.
        if (back->arrowType() == Qt::RightArrow)
            std::swap(back, forward);
        QToolButton *b = event->angleDelta().y() < 0 ? back : forward;
        if (b->isEnabled() && b->isVisible())
            b->click();
    }
    // Accepted even when nothing moved, and not passed to the base class, which would change the
    // current tab.
    event->accept();
}

void TTabStrip::ClearHint()
{
    if (FHintIndex < 0)
        return;
    // Forgetting the tab means the next move over it announces it again.
    FHintIndex = -1;
    emit hintChanged(-1);
}
