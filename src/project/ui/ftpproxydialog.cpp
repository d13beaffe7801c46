#include "project/ui/ftpproxydialog.h"

namespace {
TFtpProxyDialog::THook &hook()
{
    static TFtpProxyDialog::THook h;
    return h;
}
} // namespace

TFtpProxyDialog::TFtpProxyDialog(QWidget *parent) : QDialog(parent) {}
TFtpProxyDialog::~TFtpProxyDialog() = default;
void TFtpProxyDialog::SetHook(THook h) { hook() = std::move(h); }
bool TFtpProxyDialog::Execute(TFtpProxyParams &, bool) { return false; }
bool TFtpProxyDialog::TryAccept() { return false; }
int TFtpProxyDialog::MethodIndex() const { return 0; }
void TFtpProxyDialog::SetMethodIndex(int) {}
