#pragma once
// The side tab "Check links": what was checked, the choice to ask servers
// about http(s) links, progress and Cancel, and the findings grouped by
// page. A double click opens the page with the reference selected.
#include "links/core/linkcheck.h"

#include <QWidget>
#include <memory>

class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTreeWidgetItem;
class TResultTree;

// What the tab needs of the main window.
class TLinksHost {
public:
    virtual ~TLinksHost() = default;
    // The active project's folder (with a trailing "/") and its text file
    // types; empty without a project.
    virtual QString ProjectFolder() const = 0;
    virtual QString ProjectTextTypes() const = 0;
    virtual void SaveAll() = 0;
    virtual bool OpenFileAt(const QString &fileName, const TTextBlockPos &pos) = 0;
};

class TLinksPanel : public QWidget {
    Q_OBJECT
public:
    explicit TLinksPanel(TLinksHost *host, QWidget *parent = nullptr);
    ~TLinksPanel() override;

    // The whole project; a folder (its pages, checked against the project
    // when it lies in it); one page. Documents are saved first.
    void CheckProject();
    void CheckFolder(const QString &folder);
    void CheckPage(const QString &fileName);
    void Cancel();
    bool IsRunning() const;
    void WaitForRun(); // tests
    const TLinkCheckResult &Result() const { return FResult; }
    // Shows a result found elsewhere (the check before publishing).
    void ShowResult(const QString &scope, const TLinkCheckResult &result);
    void OpenSelected();

    QLabel *lblScope = nullptr;
    QCheckBox *cbExternal = nullptr;
    QPushButton *btnCheck = nullptr, *btnCancel = nullptr;
    QProgressBar *pbLinks = nullptr;
    QLabel *lblStatus = nullptr;
    TResultTree *tvLinks = nullptr;

    static constexpr int FileRole = Qt::UserRole + 2;

signals:
    void RunFinished();

private:
    void Start(const QString &scope, const TLinkCheckRequest &request);
    void RunDone();
    QString RootFor(const QString &path) const;

    TLinksHost *Host;
    std::unique_ptr<TLinkCheckJob> FJob;
    TLinkCheckResult FResult;
    TLinkCheckRequest FLast;
    QString FLastScope;
    bool FHaveLast = false;
};

// "12: |gone.html| Target missing (gone.html)": the line, the reference
// between the markers the result trees colour, what is wrong.
QString LinkEntryText(const TLinkFinding &finding);
// "3 broken link(s) in 2 page(s)", or "No broken links".
QString LinkStatusText(const TLinkCheckResult &result);
