#pragma once
// The projects of the main window: the list in the project box (which owns
// the records), the active project, start-up's choice of a project, the
// project commands, and what a project remembers of its open documents.
#include "project/core/projectinfo.h"

#include <QObject>
#include <QPoint>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class QComboBox;
class THauptForm;
class TMDIForm;
class TProjectDialog;
class TProgramSettings;

class TProjectController : public QObject {
    Q_OBJECT
public:
    TProjectController(THauptForm *host, QComboBox *box);
    ~TProjectController() override;

    // The project-file question (save: "Save project to file", else "Open
    // project file"); tests replace it. Returns the chosen name, empty when
    // cancelled.
    using TFileAsk = std::function<QString(bool save, const QString &title, const QString &start,
                                           const QString &filter)>;
    static void SetFileAsk(TFileAsk ask);

    // --- the list (box order) ---
    int Count() const { return int(FProjects.size()); }
    TProjectInfo *Project(int index) const;
    int IndexOf(const TProjectInfo *project) const;
    TProjectInfo *ActProject = nullptr;
    TTextChange LinkCaseMode = tcNone;

    // Creation: each listed project file that exists is read and listed.
    void ReadProjects(const QStringList &files, int activeIndex);
    // Shutdown: the list as the settings file keeps it...
    void StoreProjectList(TProgramSettings &settings) const;
    // ...and, while the settings are written, the changed project files;
    // then the records are released. False when a file could not be written
    // (an error was shown; the others are still written).
    bool WriteChangedProjects();

    // --- start-up and opening ---
    int CreateDefaultProject();
    // Steps of start-up after the root folder is settled; false: the user
    // gave up and the program ends.
    bool StartUp(const QStringList &commandLineFiles);
    int ProjectOfFiles(const QStringList &files);
    void OpenProject(int index);
    bool CreateNewProject(const QPoint &pos);
    bool LoadProjectFromFile();

    // --- commands ---
    void ActionProjectNewExecute();
    void ActionProjectEditExecute();
    void ActionProjectLoadExecute();
    void ActionProjectSaveAsExecute();
    void ActionProjectCloseExecute();
    void ActionProjectManagerExecute();
    // The project box chose an entry (cbProjectsCloseUp).
    void SwitchProject(int index);

    // --- what documents tell the active project ---
    // Records the open documents in the active project (CloseAllDocuments)
    // and lets it go; marks the record changed only when something differs.
    void RecordDocuments();
    void DocumentOpened(const QString &fileName, const TTextProps &props);
    void DocumentDropped(const QString &fileName);
    quint16 DocumentLangId() const; // language of new and opened documents

    TProjectDialog *Dialog();

signals:
    // Another project (or none) is about to be opened.
    void ProjectOpening();

private:
    bool EditProject(const QPoint &pos, const QString &title);
    int Append(std::unique_ptr<TProjectInfo> project);
    void RebuildBox();
    void SetBoxHint();
    void ShowProjectTitle(const TProjectInfo *project);
    void ApplyProject(TProjectInfo *project); // HtmPath, case mode, current folder
    QString AskFile(bool save, const QString &title, const QString &start);
    bool WriteProject(TProjectInfo &project);
    void ShowStartScreen(bool on);

    THauptForm *Host;
    QComboBox *Box;
    std::vector<std::unique_ptr<TProjectInfo>> FProjects;
    TProjectDialog *FDialog = nullptr;
    class TStartScreen *FStartScreen = nullptr;
};
