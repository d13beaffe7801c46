#pragma once
// The question before one replacement in a search over files: the file, the
// line, the text and its replacement; "Yes" (6), "No" (7), "All in this
// file" (12) or "Cancel" (2, also Escape).
#include <QDialog>
#include <QPoint>
#include <QString>
#include <functional>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

struct TFileReplaceRequest {
    QPoint Pos;
    QString File, Line, From, To;
};

class TFileReplaceDialog : public QDialog {
    Q_OBJECT
public:
    enum : int { mrYes = 6, mrNo = 7, mrAllInFile = 12, mrCancel = 2 };

    explicit TFileReplaceDialog(QWidget *parent = nullptr);
    // Top-left corner at APos; the modal result.
    int Execute(const QPoint &APos, const QString &AFile, const QString &ALine, const QString &AFrom,
                const QString &ATo);

    // Tests answer without showing the dialog.
    using THook = std::function<int(const TFileReplaceRequest &)>;
    static THook Hook;
    int Ask(const TFileReplaceRequest &request);

    QLineEdit *edFile = nullptr;
    QPlainTextEdit *edLine = nullptr;
    QLineEdit *edFrom = nullptr, *edTo = nullptr;
    QPushButton *btnYes = nullptr, *btnNo = nullptr, *btnAll = nullptr, *btnCancel = nullptr;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void ShowFileName();
    QString FFile;
};
