/*
 * Turns the file chosen in a dialog, or named by the hook, into a relative link and records it
 * unconverted in the shared link history; an empty name counts as cancel.
 */
#include "markup/ui/linkfiledialog.h"

#include "markup/core/attrcommands.h"
#include "markup/ui/markupshared.h"

#include <QFileDialog>

TLinkFileDialog::THook TLinkFileDialog::Hook;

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
    MarkupShared().LinkList.AddString(file);
    link = RelativeLink(file, request.Path);
    return true;
}
