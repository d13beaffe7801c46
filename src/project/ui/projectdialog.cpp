#include "project/ui/projectdialog.h"

namespace {
TProjectDialog::THook &hook()
{
    static TProjectDialog::THook h;
    return h;
}
} // namespace

TProjectDialog::TProjectDialog(QWidget *parent) : QDialog(parent) {}
TProjectDialog::~TProjectDialog() = default;
void TProjectDialog::LoadFromIni(const QString &) {}
void TProjectDialog::SetHook(THook h) { hook() = std::move(h); }
bool TProjectDialog::Execute(const QPoint &, const QString &, const QString &, const TDictLangList &, bool,
                             TProjectInfo &)
{
    return false;
}
int TProjectDialog::EncodingIndex() const { return 0; }
void TProjectDialog::SetEncodingIndex(int) {}
int TProjectDialog::TransferIndex() const { return 0; }
void TProjectDialog::SetTransferIndex(int) {}
