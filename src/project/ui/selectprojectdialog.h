#pragma once
// The choice of a project at start-up: the listed projects, sorted by name
// or in list order, and the ways to start with another one.
#include <QDialog>
#include <QStringList>
#include <functional>

class QLabel;
class QPushButton;
class QTreeWidget;

class TSelectProjectDialog : public QDialog {
    Q_OBJECT
public:
    // Modal results.
    static constexpr int mrOpen = 1;
    static constexpr int mrCancel = 2;
    static constexpr int mrOther = 4;
    static constexpr int mrNew = 6;

    explicit TSelectProjectDialog(QWidget *parent = nullptr);
    ~TSelectProjectDialog() override;

    // Projects are the names in list order; AIndex is the list index of the
    // entry selected first and, on mrOpen, of the chosen one.
    int Execute(const QString &Title, const QStringList &Projects, int &AIndex);

    // Tests and headless callers answer the dialog without showing it: the
    // hook gets the filled dialog (it may select entries, press buttons)
    // and returns the modal result. An empty hook shows the dialog again.
    using THook = std::function<int(TSelectProjectDialog &)>;
    static void SetHook(THook hook);

    // Sorting by name (ignoring case) or by list index; lasts for the run.
    static bool Alphabetical();
    void SetAlphabetical(bool on);

    // The list indices in the order shown.
    QList<int> ShownOrder() const;
    // Selects the entry of a list index and scrolls it into view.
    void SelectIndex(int AIndex);
    // List index of the selected entry, -1 when none.
    int SelectedIndex() const;

    QTreeWidget *lvProjects = nullptr;
    QPushButton *btnAlpha = nullptr;
    QPushButton *btnUnsorted = nullptr;
    QPushButton *btnNew = nullptr;
    QPushButton *btnOther = nullptr;
    QPushButton *btnOpen = nullptr;
    QPushButton *btnCancel = nullptr;
};
