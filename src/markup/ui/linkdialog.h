#pragma once
// The link dialog for files: without a hint only a file dialog (the file
// form of linkfiledialog.h); with a hint a small form with "Address or
// path:" (a history of 25 links and a file button) and a second field
// labelled with the hint. The link comes back relative to the request's
// folder with "/" separators unless it contains "://".
#include "markup/ui/linkfiledialog.h"

#include <QDialog>
#include <QString>
#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

struct TLinkDialogRequest {
    QString Title;
    QString Hint; // empty: the file dialog only
    QString Filter; // "Desc|*.a|Desc|*.*", translated
    QString Path; // the document's folder
};

class TLinkDialog : public QDialog {
    Q_OBJECT
public:
    explicit TLinkDialog(QWidget *parent = nullptr);

    // OK: link (relative) and text (the second field).
    static bool Execute(QWidget *parent, const TLinkDialogRequest &request, QString &link, QString &text);

    // Answers the form (not the file-only form) with a link as typed or
    // chosen (absolute or relative) and the second field.
    using THook = std::function<bool(const TLinkDialogRequest &request, QString &link, QString &text)>;
    static THook Hook;

    QComboBox *cbLink = nullptr;
    QPushButton *btnFile = nullptr;
    QLabel *lblText = nullptr;
    QLineEdit *edText = nullptr;

private:
    TLinkDialogRequest FRequest;
};
