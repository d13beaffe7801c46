#pragma once
// The link check in the main window: "Check links" in the project menu and
// in the file browser's context menus, its side tab beside "Search in
// files", and the warning before a project with broken links is published
// (when the project asks for it).
#include "links/ui/linkspanel.h"

#include <QObject>

class THauptForm;

class TLinksController : public QObject, public TLinksHost {
    Q_OBJECT
public:
    explicit TLinksController(THauptForm *host);

    TLinksPanel *Panel() const { return FPanel; }

    // TLinksHost
    QString ProjectFolder() const override;
    QString ProjectTextTypes() const override;
    void SaveAll() override;
    bool OpenFileAt(const QString &fileName, const TTextBlockPos &pos) override;

    // "Check links": the project, else the active page's folder.
    void ActionCheckLinksExecute();
    // The file browser's entries: the folder shown, the entry selected.
    void CheckBrowserFolder();
    void CheckBrowserSelection();
    // True when publishing may go on.
    bool ConfirmPublish();

private:
    void ShowTab();

    THauptForm *Host;
    TLinksPanel *FPanel = nullptr;
};
