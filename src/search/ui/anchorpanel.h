#pragma once
// The side tab "Local anchors": the named anchors of the active page, of
// all open pages or of all pages of the project, in a tree; a double click
// opens the page at the anchor; the list can be written to a text file.
#include "search/ui/searchfilespanel.h"

#include <QWidget>
#include <functional>

class QButtonGroup;
class QLabel;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QToolButton;
class TResultTree;

class TAnchorPanel : public QWidget {
    Q_OBJECT
public:
    TAnchorPanel(TSearchHost *host, QWidget *parent = nullptr);

    void btnAnchorSearchClick();
    void tvAnchorsDblClick();
    void btnAnchorExportClick();
    // The text written by the export (lines without their breaks).
    QStringList ExportLines() const;

    // The save question of the export; tests replace it. Gets the title,
    // the start folder and the proposed name; empty when cancelled.
    using TSaveAsk = std::function<QString(const QString &title, const QString &folder, const QString &name)>;
    static TSaveAsk SaveAsk;

    QRadioButton *rbAnchorCurrent = nullptr, *rbAnchorOpen = nullptr, *rbAnchorProject = nullptr;
    QRadioButton *rbSortLines = nullptr, *rbSortAlpha = nullptr;
    TResultTree *tvAnchors = nullptr;
    QPushButton *btnAnchorSearch = nullptr;
    QToolButton *btnAnchorExport = nullptr;
    QProgressBar *pbAnchor = nullptr;
    QLabel *lblAnchorStatus = nullptr;

private:
    QString DisplayName(const QString &file) const;
    QString FullName(const QString &shown) const;

    TSearchHost *Host;
    bool FRunning = false;
};
