#include "markup/ui/linkfiledialog.h"

#include "markup/core/attrcommands.h"

#include <QFileDialog>

TLinkFileDialog::THook TLinkFileDialog::Hook;
std::function<void(const QString &)> TLinkFileDialog::AddToHistory;

bool TLinkFileDialog::Execute(QWidget *parent, const TLinkFileRequest &request, QString &link)
{
    QString file;
    if (Hook) {
        if (!Hook(request, file))
            return false;
    } else {
        file = QFileDialog::getOpenFileName(parent, request.Title, request.Path, QtFileFilter(request.Filter));
    }
    if (file.isEmpty())
        return false;
    if (AddToHistory)
        AddToHistory(file);
    link = RelativeLink(file, request.Path);
    return true;
}
