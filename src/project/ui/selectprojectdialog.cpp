#include "project/ui/selectprojectdialog.h"

namespace {
TSelectProjectDialog::THook &hook()
{
    static TSelectProjectDialog::THook h;
    return h;
}
bool alphabetical = true;
} // namespace

TSelectProjectDialog::TSelectProjectDialog(QWidget *parent) : QDialog(parent) {}
TSelectProjectDialog::~TSelectProjectDialog() = default;
void TSelectProjectDialog::SetHook(THook h) { hook() = std::move(h); }
int TSelectProjectDialog::Execute(const QString &, const QStringList &, int &) { return mrCancel; }
bool TSelectProjectDialog::Alphabetical() { return alphabetical; }
void TSelectProjectDialog::SetAlphabetical(bool on) { alphabetical = on; }
QList<int> TSelectProjectDialog::ShownOrder() const { return {}; }
void TSelectProjectDialog::SelectIndex(int) {}
int TSelectProjectDialog::SelectedIndex() const { return -1; }
