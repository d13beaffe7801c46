#pragma once
// Text macros in the main window: the list and its preview on the fold-out
// pane, the macro commands (menu "&Window" > "&Text macros", the pane's
// buttons, the list's context menu and their keys), and the macro file read
// at start and written at shutdown when something changed.
#include "app/core/macrofile.h"

#include <QObject>
#include <QPoint>
#include <functional>
#include <optional>

class QAction;
class QListWidget;
class QPlainTextEdit;
class QToolButton;
class THauptForm;
class TEditTextDialog;

class TMacroController : public QObject {
    Q_OBJECT
public:
    explicit TMacroController(THauptForm *host);
    ~TMacroController() override;

    // The name question ("Edit text"); tests replace it. Gets the title, the
    // description, the name to edit and the names to offer; false on Cancel.
    using TNameAsk = std::function<bool(const QString &title, const QString &description, QString &name,
                                        const QStringList &offers)>;
    static void SetNameAsk(TNameAsk ask);

    // The macro file beside the settings file ("mac").
    static QString MacroFileName(const QString &iniName);
    void LoadMacros(const QString &iniName);
    // Writes the file when the list changed since it was read (a damaged
    // file the user did not touch stays as it is). False when it failed.
    bool SaveMacros(const QString &iniName);

    const TMacroList &List() const { return FList; }
    int Selected() const;
    void Select(int index);
    QListWidget *ListBox() const { return lbMacros; }
    QPlainTextEdit *Preview() const { return memPreview; }
    bool Changed() const { return FChanged; }

    void ActionMacroNewExecute();
    void ActionMacroReplaceExecute();
    void ActionMacroInsertExecute();
    void ActionMacroRenameExecute();
    void ActionMacroDeleteExecute();
    void ActionMacroUpExecute();
    void ActionMacroDownExecute();
    void ActionMacroEditExecute(bool on);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void CreatePane();
    void Refill(int select);
    void ShowMacro();
    void StorePreview();
    void PaneFolded();
    QString SelectedEditorText() const;
    bool AskName(const char *command, const QString &title, const QString &description, QString &name,
                 const QStringList &offers);
    std::optional<QPoint> ButtonPoint(const char *command) const;

    THauptForm *Host;
    TMacroList FList;
    bool FChanged = false;
    int FEditIndex = -1; // the macro the preview's edit began on
    QListWidget *lbMacros = nullptr;
    QPlainTextEdit *memPreview = nullptr;
    TEditTextDialog *FNameDialog = nullptr;
    class QSplitter *FSplit = nullptr;
};
