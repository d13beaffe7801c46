#pragma once
// Private parts of the main window shared by its implementation files.
#include <QSortFilterProxyModel>
#include <QWidget>

// Status panel 5: drawn by hand so that a tab hint can show on the info
// background in blue.
class TStatusPanel : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    void setText(const QString &text, bool hint = false)
    {
        m_text = text;
        m_hint = hint;
        update();
    }
    QString text() const { return m_text; }
    QSize sizeHint() const override { return {200, fontMetrics().height() + 4}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
    bool m_hint = false;
};

// The file list: folders and the files of the seven types, as the file
// browser decides.
class TFileListFilter : public QSortFilterProxyModel {
    Q_OBJECT
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;
    const class TFileBrowser *Browser = nullptr;
    void Refilter() { invalidateFilter(); }

protected:
    bool filterAcceptsRow(int row, const QModelIndex &parent) const override;
};
