#pragma once
// The file form of the link dialog: a file dialog with a filter, starting in
// the document's folder, whose choice becomes a link relative to that
// folder with "/" separators (kept as chosen when it contains "://").
#include <QString>
#include <functional>

class QWidget;

struct TLinkFileRequest {
    QString Title;
    QString Filter; // "Desc|*.a|Desc|*.*", descriptions already translated
    QString Path; // start folder, the document's
};

class TLinkFileDialog {
public:
    // OK: link is the relative link; the chosen file joins the link history.
    static bool Execute(QWidget *parent, const TLinkFileRequest &request, QString &link);

    // Answers with a chosen file name (absolute, or an address) while set.
    using THook = std::function<bool(const TLinkFileRequest &request, QString &file)>;
    static THook Hook;
};
