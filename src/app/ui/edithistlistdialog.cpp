#include "app/ui/edithistlistdialog.h"

namespace {
TEditHistListDialog::THook &hook()
{
    static TEditHistListDialog::THook h;
    return h;
}
} // namespace

TEditHistListDialog::TEditHistListDialog(QWidget *parent) : QDialog(parent) {}
TEditHistListDialog::~TEditHistListDialog() = default;
void TEditHistListDialog::SetHook(THook h) { hook() = std::move(h); }
bool TEditHistListDialog::Execute(const QString &, const QString &, QStringList &, QList<int> &, int &,
                                  const TEditHistListOptions &)
{
    return false;
}
QStringList TEditHistListDialog::Items() const { return {}; }
QList<int> TEditHistListDialog::Order() const { return {}; }
void TEditHistListDialog::SelectRows(const QList<int> &) {}
bool TEditHistListDialog::RemoveSelected() { return false; }
bool TEditHistListDialog::EditSelected() { return false; }
bool TEditHistListDialog::MoveSelected(int) { return false; }
void TEditHistListDialog::UpdateButtons() {}
