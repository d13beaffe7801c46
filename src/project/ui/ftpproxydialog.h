#pragma once
// The proxy options of an FTP destination: server, port, login and the way
// the proxy is told which server to reach.
#include <QDialog>
#include <functional>

#include "transfer/core/ftpparams.h"

class QCheckBox;
class QLineEdit;
class QRadioButton;
class QButtonGroup;
class QGroupBox;
class QSpinBox;

class TFtpProxyDialog : public QDialog {
    Q_OBJECT
public:
    explicit TFtpProxyDialog(QWidget *parent = nullptr);
    ~TFtpProxyDialog() override;

    // Edits AProxyPar; true on OK, when all five values were taken and Mode
    // is the chosen method (never fpcmNone). ShowPwd offers "Show password".
    bool Execute(TFtpProxyParams &AProxyPar, bool ShowPwd);

    // Tests and headless callers answer the dialog without showing it: the
    // hook gets the filled dialog and returns true to press OK (which still
    // checks the port; a refused OK counts as Cancel). An empty hook shows
    // the dialog again.
    using THook = std::function<bool(TFtpProxyDialog &)>;
    static void SetHook(THook hook);

    // OK as the button does it: checks the port, tells the user when it is
    // not a number from 0 to 65535 and then keeps the dialog open.
    bool TryAccept();

    // The radio item chosen (0 = fpcmUserSite).
    int MethodIndex() const;
    void SetMethodIndex(int index);

    QLineEdit *edProxy = nullptr;
    QLineEdit *edtPort = nullptr;
    QLineEdit *edUser = nullptr;
    QLineEdit *edProxyPwd = nullptr;
    QCheckBox *cbShowPwd = nullptr;
    QGroupBox *rgMethod = nullptr;

private:
    QButtonGroup *FMethods = nullptr;
};
