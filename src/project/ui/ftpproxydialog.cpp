/*
 * Edits one proxy record in a dialog that can be run again and again. Execute copies the record
 * into the fields, lets the user or the hook answer, and copies the fields back only after an
 * accepted answer, so Cancel leaves the record untouched. The OK button leads to TryAccept, which
 * checks port and password before it closes the dialog. The password is text in the field and code
 * page 1252 bytes in the record.
 */
#include "project/ui/ftpproxydialog.h"

#include "app/core/cp1252.h"
#include "project/ui/passworddialog.h"
#include "app/core/translation.h"
#include "app/ui/messagebox.h"
#include "project/core/projectsettings.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// One hook serves all dialogs of this class. As a local static it is created at first use, so it
// can be set before a dialog exists.
TFtpProxyDialog::THook &hook()
{
    static TFtpProxyDialog::THook h;
    return h;
}

} // namespace

TFtpProxyDialog::TFtpProxyDialog(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(tld("dialogs", "FTP proxy server options"));

    edProxy = new QLineEdit(this);
    edtPort = new QLineEdit(this);
    // Five digits are enough for 65535 but also admit 99999, so TryAccept still has to check the
    // range.
    edtPort->setMaxLength(5);
    edtPort->setMaximumWidth(edtPort->fontMetrics().horizontalAdvance(QStringLiteral("0000000")) + 12);
    edUser = new QLineEdit(this);
    edProxyPwd = new QLineEdit(this);
    edProxyPwd->setEchoMode(QLineEdit::Password);
    edProxyPwd->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));
    cbShowPwd = new QCheckBox(tld("dialogs", "Show password"), this);
    connect(cbShowPwd, &QCheckBox::toggled, this, [this](bool on) {
        edProxyPwd->setEchoMode(on ? QLineEdit::Normal : QLineEdit::Password);
    });

    auto *form = new QFormLayout;
    form->addRow(tld("dialogs", "Server name:"), edProxy);
    form->addRow(tld("dialogs", "Port:"), edtPort);
    form->addRow(tld("dialogs", "User name:"), edUser);
    form->addRow(tld("dialogs", "Password:"), edProxyPwd);
    form->addRow(QString(), cbShowPwd);

    rgMethod = new QGroupBox(tld("dialogs", "Connection method"), this);
    FMethods = new QButtonGroup(this);
    auto *methods = new QVBoxLayout(rgMethod);
    const char *items[] = {
        TLD_NOOP("dialogs", "Send command USER user@hostname"),
        TLD_NOOP("dialogs", "Send command SITE (with logon)"),
        TLD_NOOP("dialogs", "Send command OPEN"),
        TLD_NOOP("dialogs", "USER user@firewalluser@hostname"),
        TLD_NOOP("dialogs", "Transparent"),
        TLD_NOOP("dialogs", "USER hostuserID@hostname firewallUsername"),
    };
    // The ids count from 0 in the order of the captions, and ProxyModeOfItem derives the stored
    // mode from them. Reordering the captions would change what existing records mean.
    int id = 0;
    for (const char *item : items) {
        auto *radio = new QRadioButton(tld("dialogs", item), rgMethod);
        FMethods->addButton(radio, id++);
        methods->addWidget(radio);
    }

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &TFtpProxyDialog::TryAccept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(rgMethod);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

TFtpProxyDialog::~TFtpProxyDialog() = default;

void TFtpProxyDialog::SetHook(THook h) { hook() = std::move(h); }

// checkedId() is -1 while no button is checked; that counts as the first item.
int TFtpProxyDialog::MethodIndex() const { return qMax(0, FMethods->checkedId()); }

void TFtpProxyDialog::SetMethodIndex(int index)
{
    if (QAbstractButton *b = FMethods->button(index))
        b->setChecked(true);
}

bool TFtpProxyDialog::TryAccept()
{
    int port = 0;
    if (!ParseProxyPort(edtPort->text(), port)) {
        ShowMessage(InvalidPortMessage(edtPort->text()), TMsgKind::mkWarning);
        edtPort->setFocus();
        edtPort->selectAll();
        return false;
    }
    // This check shows its own message and moves the focus, so nothing is left to report here.
    if (!PasswordFitsCodePage(edProxyPwd))
        return false;
    accept();
    return true;
}

bool TFtpProxyDialog::Execute(TFtpProxyParams &AProxyPar, bool ShowPwd)
{
    edProxy->setText(AProxyPar.Server);
    edtPort->setText(QString::number(AProxyPar.Port));
    edUser->setText(AProxyPar.Username);
    edProxyPwd->setText(cp1252::decode(AProxyPar.Password));
    cbShowPwd->setChecked(false);
    cbShowPwd->setVisible(ShowPwd);
    SetMethodIndex(ProxyMethodItem(AProxyPar.Mode));
    edProxy->setFocus();
    // With a hook, exec() may not run at all, and result() would still hold the answer of an
    // earlier call.
    setResult(QDialog::Rejected);

    bool ok;
    // A hook may have called TryAccept itself. The result is then Accepted already, and the checks
    // do not run a second time.
    if (hook())
        ok = hook()(*this) && (result() == QDialog::Accepted || TryAccept());
    else
        ok = exec() == QDialog::Accepted;

    if (ok) {
        // Starts from the record's port, which stays in place if the text cannot be parsed.
        int port = AProxyPar.Port;
        ParseProxyPort(edtPort->text(), port);
        AProxyPar.Server = edProxy->text();
        AProxyPar.Port = port;
        AProxyPar.Username = edUser->text();
        AProxyPar.Password = cp1252::encode(edProxyPwd->text());
        AProxyPar.Mode = ProxyModeOfItem(MethodIndex());
    }
    // The password stays in the record only, not in a hidden window.
    edProxyPwd->clear();
    cbShowPwd->setChecked(false);
    return ok;
}
