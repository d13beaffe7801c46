#pragma once
// The document tab strip: drawn by hand (sky-blue selected tab, cream
// others, the file type's icon, a red triangle for changed documents),
// with the tab menu, Ctrl+click closing, hints and wheel scrolling.
#include <QTabBar>
#include <functional>

class QMenu;

class TTabStrip : public QTabBar {
    Q_OBJECT
public:
    explicit TTabStrip(QWidget *parent = nullptr);

    // Whether the document of a tab is changed (for the triangle).
    std::function<bool(int index)> IsChanged;
    // File type of a tab (index into the icons), -1 when unknown.
    std::function<int(int index)> FileTypeOf;

    static QIcon TypeIcon(int fileType);
    int TabAt(const QPoint &pos) const { return tabAt(pos); }
    // Removes a shown tab hint (the program lost the focus).
    void ClearHint();

signals:
    void closePageRequested(int index);
    void selectPathRequested(int index);
    void saveFileRequested(int index);
    void closeActiveRequested(); // Ctrl held while pressing a mouse button
    void hintChanged(int index); // tab under the mouse, -1 when it leaves

protected:
    void paintEvent(QPaintEvent *event) override;
    QSize tabSizeHint(int index) const override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    void ShowTabMenu(int index, const QPoint &at);
    int FHintIndex = -1;
};
