/*
 * Edits one project record in a modal dialog whose destination page follows the chosen transfer
 * kind. Execute turns the record into form values and SetValues puts them into the controls; after
 * OK, Values reads them and ApplyProjectFormValues stores them. During that time FInfo points to
 * the caller's record, which SetTransferIndex reloads from and ProxyClicked edits. FFilling is set
 * while code changes the controls, so that signal handlers do not take this for the user's doing.
 * FShownTransfer remembers the page last shown.
 */
#include "project/ui/projectdialog.h"

#include "project/ui/passworddialog.h"

#include "app/ui/dialogbuttons.h"
#include "app/core/cp1252.h"
#include "app/core/translation.h"
#include "app/ui/historycombo.h"
#include "app/ui/screenplace.h"
#include "app/ui/shelldirdialog.h"
#include "project/ui/ftpproxydialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScreen>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Shared by all project dialogs and created at first use, so the order of static initialisation
// does not matter.
TProjectDialog::THook &hook()
{
    static TProjectDialog::THook h;
    return h;
}

QToolButton *folderButton(QWidget *parent)
{
    auto *b = new QToolButton(parent);
    b->setText(QStringLiteral("..."));
    b->setToolTip(tld("dialogs", "Select directory"));
    return b;
}

// The ids count from 0 in the order of the items, so a checked id is also the index the form
// values use. The captions come in as untranslated keys and are translated here. The button group
// belongs to the box and is deleted with it.
QGroupBox *radioGroup(const QString &caption, const std::initializer_list<const char *> &items, bool horizontal,
                      QButtonGroup *&group, QWidget *parent)
{
    auto *box = new QGroupBox(caption, parent);
    group = new QButtonGroup(box);
    QBoxLayout *layout = horizontal ? static_cast<QBoxLayout *>(new QHBoxLayout(box)) : new QVBoxLayout(box);
    int id = 0;
    for (const char *item : items) {
        auto *radio = new QRadioButton(tld("dialogs", item), box);
        group->addButton(radio, id++);
        layout->addWidget(radio);
    }
    // Takes up the spare width, so that the buttons stay together on the left.
    if (horizontal)
        layout->addStretch(1);
    return box;
}

QString comboText(const QComboBox *box) { return box->currentText(); }

// Sets the text and not the current item, since a stored value need not be in the history.
void setComboText(QComboBox *box, const QString &text) { box->setEditText(text); }

} // namespace

TProjectDialog::TProjectDialog(QWidget *parent) : QDialog(parent)
{
    // The project's folders are picked with their files in view.
    PickFolder = [](const QString &title, const QString &home, QString &dir) {
        return SelectFolder(title, false, true, home, dir);
    };

    // Name and root folder.
    edName = new QLineEdit(this);
    edPath = new QLineEdit(this);
    btnPath = folderButton(this);
    connect(btnPath, &QToolButton::clicked, this, [this] { PickFolderFor(edPath); });
    auto *pathRow = new QHBoxLayout;
    pathRow->addWidget(edPath, 1);
    pathRow->addWidget(btnPath);
    auto *top = new QFormLayout;
    top->addRow(tld("dialogs", "Project name:"), edName);
    top->addRow(tld("dialogs", "Root directory:"), pathRow);

    // Encoding of new documents.
    rgEncoding = radioGroup(tld("dialogs", "Encoding (Character set):"),
                            {TLD_NOOP("dialogs", "UTF-8"), TLD_NOOP("dialogs", "UTF-16 (LE)"),
                             TLD_NOOP("dialogs", "UTF-16 (BE)"), TLD_NOOP("dialogs", "ANSI Latin 1")},
                            false, FEncodings, this);
    cbBom = new QCheckBox(tld("dialogs", "Use byte order marks in files (BOM)"), rgEncoding);
    // The cast holds because the group was built with horizontal = false, which gives the box a
    // QVBoxLayout.
    static_cast<QVBoxLayout *>(rgEncoding->layout())->addWidget(cbBom);
    // idClicked comes from the user's clicks and not from setChecked. SetValues can therefore
    // check a button and restore the record's own mark without this handler resetting it.
    connect(FEncodings, &QButtonGroup::idClicked, this, [this](int id) { SetEncodingIndex(id); });

    // Names, reload, dictionary.
    cbxCase = new QComboBox(this);
    cbxCase->addItems({tld("dialogs", " No changes on filenames"), tld("dialogs", " Change filenames to all lower case"),
                       tld("dialogs", " Change filenames to ALL UPPER CASE")});
    cbreload = new QCheckBox(tld("dialogs", "Reload open files"), this);
    cbCheckLinks = new QCheckBox(tld("dialogs", "Check links before publishing"), this);
    cbCheckLinks->setObjectName(QStringLiteral("cbCheckLinks"));
    cbDictLang = new QComboBox(this);
    auto *right = new QVBoxLayout;
    right->addWidget(cbxCase);
    right->addWidget(cbreload);
    right->addWidget(cbCheckLinks);
    right->addSpacing(6);
    right->addWidget(new QLabel(tld("dialogs", "Dictionary language:"), this));
    right->addWidget(cbDictLang);
    right->addStretch(1);
    auto *middle = new QHBoxLayout;
    middle->addWidget(rgEncoding);
    middle->addLayout(right, 1);

    // The site's file types (only of interest when it is published).
    panTypes = new QWidget(this);
    edTextTypes = new QLineEdit(panTypes);
    edBintypes = new QLineEdit(panTypes);
    auto *types = new QFormLayout(panTypes);
    types->setContentsMargins(0, 0, 0, 0);
    types->addRow(tld("dialogs", "Textfile types:"), edTextTypes);
    types->addRow(tld("dialogs", "Other file types"), edBintypes);

    // The two forms are apart but read as one column of labels.
    int labelWidth = 0;
    // The first pass finds the widest label of both forms and the second gives that width to each
    // label: widths of 80 and 110 both end at 110. Rows without a label are skipped.
    for (QFormLayout *form : {top, types})
        for (int row = 0; row < form->rowCount(); ++row)
            if (QLayoutItem *label = form->itemAt(row, QFormLayout::LabelRole))
                labelWidth = qMax(labelWidth, label->widget()->sizeHint().width());
    for (QFormLayout *form : {top, types})
        for (int row = 0; row < form->rowCount(); ++row)
            if (QLayoutItem *label = form->itemAt(row, QFormLayout::LabelRole))
                label->widget()->setMinimumWidth(labelWidth);

    rgTransfer = radioGroup(tld("dialogs", "Server connection:"),
                            {TLD_NOOP("dialogs", "None"), TLD_NOOP("dialogs", "Direct"), TLD_NOOP("dialogs", "FTP")},
                            true, FTransfers, this);
    // Clicking the kind already chosen keeps what was typed on its page.
    connect(FTransfers, &QButtonGroup::idClicked, this, [this](int id) {
        // The clicked button is already checked when this runs, so the group can no longer tell
        // which kind was chosen before; FShownTransfer still can.
        if (id != FShownTransfer)
            SetTransferIndex(id);
    });

    // Destination pages.
    pcServer = new QTabWidget(this);
    // Both pages are created without a parent; addTab further down hands them to the tab widget,
    // which then owns them.
    tsShare = new QWidget;
    hcbShare = new THistoryCombo(tsShare);
    btnShare = folderButton(tsShare);
    connect(btnShare, &QToolButton::clicked, this, [this] { PickFolderFor(hcbShare); });
    auto *shareRow = new QHBoxLayout;
    shareRow->addWidget(hcbShare, 1);
    shareRow->addWidget(btnShare);
    auto *shareLayout = new QVBoxLayout(tsShare);
    shareLayout->addWidget(new QLabel(tld("dialogs", "Local directory or network share:"), tsShare));
    shareLayout->addLayout(shareRow);
    shareLayout->addStretch(1);

    tsFtp = new QWidget;
    hcbServer = new THistoryCombo(tsFtp);
    edtPort = new QSpinBox(tsFtp);
    // The same limits that ProjectFormValues clamps to, so the box does not alter a loaded port.
    edtPort->setRange(kProjectPortMin, kProjectPortMax);
    edtPort->setValue(21);
    hcbUser = new THistoryCombo(tsFtp);
    edtFtpPwd = new QLineEdit(tsFtp);
    edtFtpPwd->setEchoMode(QLineEdit::Password);
    edtFtpPwd->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));
    btnShow = new QToolButton(tsFtp);
    btnShow->setCheckable(true);
    btnShow->setText(tld("dialogs", "Show"));
    btnShow->setToolTip(tld("dialogs", "Show password"));
    connect(btnShow, &QToolButton::toggled, this,
            [this](bool down) { edtFtpPwd->setEchoMode(down ? QLineEdit::Normal : QLineEdit::Password); });
    hcbDir = new THistoryCombo(tsFtp);
    cbSecure = new QComboBox(tsFtp);
    cbSecure->addItems({tld("dialogs", "No"), tld("dialogs", "If available"), tld("dialogs", "Require (explicite)"),
                        tld("dialogs", "Always (impilcite)")});
    cbPassive = new QCheckBox(tld("dialogs", "Passiv- Mode"), tsFtp);
    cbProxy = new QCheckBox(tld("dialogs", "Proxy- Server"), tsFtp);
    // Connected to clicked and not to toggled: SetValues and ProxyClicked set the tick themselves,
    // and that must not open the proxy dialog.
    connect(cbProxy, &QCheckBox::clicked, this, &TProjectDialog::ProxyClicked);
    cbAtomic = new QCheckBox(tld("dialogs", "Atomic pages (upload under a temporary name, then rename)"), tsFtp);
    cbAtomic->setToolTip(tld("dialogs", "Visitors never get a half uploaded page"));

    cbProtocol = new QComboBox(tsFtp);
    cbProtocol->addItems({tld("dialogs", "FTP"), tld("dialogs", "SFTP (SSH)")});
    // This signal also comes when code sets the index. Without the FFilling test, a record with
    // SFTP on port 21 would show port 22 as soon as it is loaded. The rows are switched in either
    // case.
    connect(cbProtocol, &QComboBox::currentIndexChanged, this, [this](int protocol) {
        if (!FFilling)
            edtPort->setValue(PortForProtocol(protocol, edtPort->value()));
        ShowProtocol(protocol);
    });
    edKeyFile = new QLineEdit(tsFtp);
    edKeyFile->setPlaceholderText(tld("dialogs", "The agent and ~/.ssh/id_ed25519, id_ecdsa, id_rsa"));
    btnKeyFile = new QToolButton(tsFtp);
    btnKeyFile->setText(QStringLiteral("..."));
    btnKeyFile->setToolTip(tld("dialogs", "Select private key file"));
    connect(btnKeyFile, &QToolButton::clicked, this, [this] {
        const QString start = edKeyFile->text().isEmpty() ? QDir::homePath() + QStringLiteral("/.ssh") : edKeyFile->text();
        const QString f = QFileDialog::getOpenFileName(this, tld("dialogs", "Private key file"), start);
        // The name is empty when the file dialog was cancelled; the field then keeps its text.
        if (!f.isEmpty())
            edKeyFile->setText(f);
    });
    cbUploadOnSave = new QCheckBox(tld("dialogs", "Upload files of the project when they are saved"), tsFtp);

    auto *serverRow = new QHBoxLayout;
    serverRow->addWidget(hcbServer, 1);
    serverRow->addWidget(new QLabel(tld("dialogs", "Port:"), tsFtp));
    serverRow->addWidget(edtPort);
    auto *pwdRow = new QHBoxLayout;
    pwdRow->addWidget(edtFtpPwd, 1);
    pwdRow->addWidget(btnShow);
    // The two boxes share a widget of their own, so that ShowProtocol can hide their row of the
    // form as one.
    FFtpChecks = new QWidget(tsFtp);
    auto *checks = new QHBoxLayout(FFtpChecks);
    checks->setContentsMargins(0, 0, 0, 0);
    checks->addWidget(cbPassive);
    checks->addWidget(cbProxy);
    checks->addStretch(1);
    auto *keyRow = new QHBoxLayout;
    // Kept because setRowVisible finds this row by its layout.
    FKeyRow = keyRow;
    keyRow->addWidget(edKeyFile, 1);
    keyRow->addWidget(btnKeyFile);
    auto *ftp = new QFormLayout(tsFtp);
    FFtpForm = ftp;
    ftp->addRow(tld("dialogs", "Protocol:"), cbProtocol);
    ftp->addRow(tld("dialogs", "Servername:"), serverRow);
    ftp->addRow(tld("dialogs", "Username:"), hcbUser);
    ftp->addRow(tld("dialogs", "Password:"), pwdRow);
    ftp->addRow(tld("dialogs", "Private key file:"), keyRow);
    ftp->addRow(tld("dialogs", "Remote directory:"), hcbDir);
    ftp->addRow(tld("dialogs", "Use secure data connection"), cbSecure);
    ftp->addRow(FFtpChecks);
    ftp->addRow(cbAtomic);
    ftp->addRow(cbUploadOnSave);

    pcServer->addTab(tsShare, tld("dialogs", "Server settings"));
    pcServer->addTab(tsFtp, tld("dialogs", "Ftp settings"));
    // The tabs have no page for "None", so tab 0 belongs to transfer button 1 and tab 1 to button
    // 2. ShowTransferPage sets FFilling while it hides and selects tabs, or this handler would
    // check a button the user did not choose.
    connect(pcServer, &QTabWidget::currentChanged, this, [this](int page) {
        if (!FFilling)
            if (QAbstractButton *b = FTransfers->button(page + 1))
                b->setChecked(true);
    });

    // Created once and reused; its Execute fills the fields anew for each call.
    FProxyDialog = new TFtpProxyDialog(this);

    auto *buttons = OkCancelButtons(this);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(middle);
    layout->addWidget(panTypes);
    layout->addWidget(rgTransfer);
    layout->addWidget(pcServer);
    layout->addWidget(buttons);
    // Hiding the pages and the type panel shrinks the window by their height.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    setMinimumWidth(520);
}

TProjectDialog::~TProjectDialog() = default;

// Checked before the dialog closes, because Values encodes the password in code page 1252. When
// the check fails, its message has been shown and the dialog stays open with all entries.
void TProjectDialog::accept()
{
    if (PasswordFitsCodePage(edtFtpPwd))
        QDialog::accept();
}

void TProjectDialog::SetHook(THook h) { hook() = std::move(h); }

// Each box reads under a name of its own, so the four histories stay apart in one ini file.
void TProjectDialog::LoadFromIni(const QString &IniName)
{
    hcbServer->LoadFromIni(IniName, QStringLiteral("FtpServer"));
    hcbUser->LoadFromIni(IniName, QStringLiteral("Usernames"));
    hcbDir->LoadFromIni(IniName, QStringLiteral("FtpDirs"));
    hcbShare->LoadFromIni(IniName, QStringLiteral("Shares"));
}

// With no button checked, checkedId() is -1, which counts as item 0.
int TProjectDialog::EncodingIndex() const { return qMax(0, FEncodings->checkedId()); }

// Behaves like a choice by the user: the mark goes back to the default of the encoding. SetValues
// does not call it, since a loaded record's own choice for UTF-8 would be lost.
void TProjectDialog::SetEncodingIndex(int index)
{
    if (QAbstractButton *b = FEncodings->button(index))
        b->setChecked(true);
    const TBomChoice c = BomChoiceForEncoding(index);
    cbBom->setEnabled(c.Enabled);
    cbBom->setChecked(c.Checked);
}

int TProjectDialog::TransferIndex() const { return qMax(0, FTransfers->checkedId()); }

// Switches the transfer kind and reloads its page from the record. The button has to be checked
// first: Values reads the kind from the buttons, and SetValues would otherwise check the old one
// again.
void TProjectDialog::SetTransferIndex(int index)
{
    if (QAbstractButton *b = FTransfers->button(index))
        b->setChecked(true);
    // The controls are read, one page is replaced and everything is written back, so edits
    // elsewhere, such as the project name, survive. Outside Execute there is no record to reload
    // from, and only the page changes.
    if (FInfo) {
        TProjectFormValues v = Values();
        ReloadTransferPage(index, *FInfo, v);
        SetValues(v);
    }
    ShowTransferPage(index);
}

void TProjectDialog::ShowTransferPage(int mode)
{
    // The former state is put back at the end and not simply cleared, so a caller that is itself
    // filling the controls keeps its flag.
    const bool fillingBefore = FFilling;
    FFilling = true;
    // Hiding a tab can make the tab widget select another one, which emits currentChanged;
    // FFilling keeps that handler from changing the transfer kind.
    pcServer->setTabVisible(0, mode == tmDirect);
    pcServer->setTabVisible(1, mode == tmFtp);
    // A hidden page must not make the page control as tall as itself.
    const auto policy = [](bool shown) { return shown ? QSizePolicy::Preferred : QSizePolicy::Ignored; };
    tsShare->setSizePolicy(policy(mode == tmDirect), policy(mode == tmDirect));
    tsFtp->setSizePolicy(policy(mode == tmFtp), policy(mode == tmFtp));
    // The reverse of the page + 1 in the tab handler: tmDirect shows tab 0 and tmFtp tab 1. For
    // tmOff there is no tab to select.
    if (mode == tmDirect || mode == tmFtp)
        pcServer->setCurrentIndex(mode - 1);
    FShownTransfer = mode;
    pcServer->setVisible(mode != tmOff);
    panTypes->setVisible(mode != tmOff);
    FFilling = fillingBefore;
    // Before the dialog is on screen nothing needs moving; Execute calls PlaceAt after this, which
    // sets size and position.
    if (isVisible()) {
        // The window takes the height of the page it now shows and stays
        // on its screen, so the buttons below a grown page remain reachable.
        layout()->activate();
        adjustSize();
        if (QScreen *screen = this->screen())
            move(KeepInsideArea(frameGeometry(), screen->availableGeometry()).topLeft());
    }
}

// Shows the rows that belong to the protocol: the key file for SFTP, the secure connection and the
// passive and proxy boxes for FTP. Hidden controls keep their contents, so switching back and
// forth loses nothing.
void TProjectDialog::ShowProtocol(int protocol)
{
    const bool sftp = protocol == tpSftp;
    FFtpForm->setRowVisible(FKeyRow, sftp);
    FFtpForm->setRowVisible(cbSecure, !sftp);
    FFtpForm->setRowVisible(FFtpChecks, !sftp);
    if (isVisible()) {
        // Recomputes the layout at once, so that adjustSize works with the rows now visible and
        // not with the former size.
        layout()->activate();
        adjustSize();
    }
}

// Reads all controls, hidden ones included. Which of them count for the chosen transfer kind is
// decided later by ApplyProjectFormValues.
TProjectFormValues TProjectDialog::Values() const
{
    TProjectFormValues v;
    v.Name = edName->text();
    v.Path = edPath->text();
    v.Encoding = EncodingIndex();
    v.UseBom = cbBom->isChecked();
    // A combo box without a current item reports -1; that is read as the first item, here and for
    // the boxes below.
    v.CaseMode = qMax(0, cbxCase->currentIndex());
    v.Reload = cbreload->isChecked();
    v.CheckLinks = cbCheckLinks->isChecked();
    v.TextTypes = edTextTypes->text();
    v.BinTypes = edBintypes->text();
    v.TransferMode = TransferIndex();
    v.Share = comboText(hcbShare);
    v.Host = comboText(hcbServer);
    v.Port = edtPort->value();
    v.Username = comboText(hcbUser);
    v.Password = cp1252::encode(edtFtpPwd->text());
    v.FtpDir = comboText(hcbDir);
    v.SecureMode = qMax(0, cbSecure->currentIndex());
    v.Passive = cbPassive->isChecked();
    v.AtomicUpload = cbAtomic->isChecked();
    v.Protocol = qMax(0, cbProtocol->currentIndex());
    v.KeyFile = edKeyFile->text().trimmed();
    v.UploadOnSave = cbUploadOnSave->isChecked();
    v.Proxy = cbProxy->isChecked();
    // The language id is the item's data, not its position. Without a current item the result is
    // 0, the id of "None".
    v.LangId = cbDictLang->currentIndex() < 0 ? 0 : cbDictLang->currentData().toInt();
    return v;
}

// Puts form values into the controls. It does not choose the visible page; callers follow it with
// ShowTransferPage.
void TProjectDialog::SetValues(const TProjectFormValues &v)
{
    FFilling = true;
    edName->setText(v.Name);
    edPath->setText(v.Path);
    if (QAbstractButton *b = FEncodings->button(v.Encoding))
        b->setChecked(true);
    // The encoding decides only whether the box can be changed. The tick comes from the values, so
    // a reload after a change of transfer kind keeps what the user had set.
    cbBom->setEnabled(BomChoiceForEncoding(v.Encoding).Enabled);
    cbBom->setChecked(v.UseBom);
    cbxCase->setCurrentIndex(v.CaseMode);
    cbreload->setChecked(v.Reload);
    cbCheckLinks->setChecked(v.CheckLinks);
    edTextTypes->setText(v.TextTypes);
    edBintypes->setText(v.BinTypes);
    if (QAbstractButton *b = FTransfers->button(v.TransferMode))
        b->setChecked(true);
    setComboText(hcbShare, v.Share);
    setComboText(hcbServer, v.Host);
    edtPort->setValue(v.Port);
    setComboText(hcbUser, v.Username);
    edtFtpPwd->setText(cp1252::decode(v.Password));
    setComboText(hcbDir, v.FtpDir);
    cbSecure->setCurrentIndex(v.SecureMode);
    cbPassive->setChecked(v.Passive);
    cbAtomic->setChecked(v.AtomicUpload);
    cbProtocol->setCurrentIndex(v.Protocol);
    // Called directly because setCurrentIndex emits nothing when the index stays the same, and the
    // rows would then not be set up.
    ShowProtocol(v.Protocol);
    edKeyFile->setText(v.KeyFile);
    cbUploadOnSave->setChecked(v.UploadOnSave);
    cbProxy->setChecked(v.Proxy);
    // An id that is not in the list leaves item 0, which Execute fills with "None".
    int item = 0;
    for (int i = 0; i < cbDictLang->count(); ++i)
        if (cbDictLang->itemData(i).toInt() == v.LangId)
            item = i;
    cbDictLang->setCurrentIndex(item);
    FFilling = false;
}

// Runs after a click, so checked is already the new state. Without a record there is nothing to
// edit and the tick is left alone.
void TProjectDialog::ProxyClicked(bool checked)
{
    if (!FInfo)
        return;
    // Only turning the proxy on asks for its settings; turning it off takes
    // effect with OK.
    if (checked)
        FProxyDialog->Execute(FInfo->ProxyPar, true);
    // The tick follows the record and not the click. If the proxy dialog is cancelled for a record
    // without a proxy, Mode is still fpcmNone and the tick disappears; a proxy set earlier keeps
    // it.
    cbProxy->setChecked(checked ? FInfo->ProxyPar.Mode != fpcmNone : false);
}

// The field must be a QLineEdit or a QComboBox, as with both buttons connected in the constructor;
// the casts find out which one it is.
void TProjectDialog::PickFolderFor(QWidget *field)
{
    auto *line = qobject_cast<QLineEdit *>(field);
    auto *combo = qobject_cast<QComboBox *>(field);
    const QString typed = line ? line->text() : combo->currentText();
    // Goes into the picker as the folder to start in and comes back as the folder chosen.
    QString dir = FolderPickerStart(typed, FRootPath);
    const QString title = tld("dialogs", "Project: ") + edName->text();
    // Without a picker, or when it returns false, the field keeps its text.
    if (!PickFolder || !PickFolder(title, FRootPath, dir))
        return;
    if (line)
        line->setText(dir);
    else
        combo->setEditText(dir);
}

void TProjectDialog::PlaceAt(const QPoint &pos)
{
    // The size has to be settled first, as both the centring and the fit to the screen work with
    // the frame's size.
    adjustSize();
    // A negative coordinate means that no position is given. That case, and a point that lies on
    // no screen, use the primary screen.
    QScreen *screen = pos.x() < 0 || pos.y() < 0 ? nullptr : QGuiApplication::screenAt(pos);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    QRect r(pos, frameGeometry().size());
    // On an area of 1920 x 1040 at 0, 0 a window of 520 x 600 gets its corner at 700, 220.
    if (pos.x() < 0 || pos.y() < 0)
        r.moveCenter(area.center());
    move(KeepInsideArea(r, area).topLeft());
}

// Runs the dialog on the caller's record and returns true for OK. The record must stay alive
// during the call, as the handlers reach it through FInfo. After Cancel the form's values are not
// applied.
bool TProjectDialog::Execute(const QPoint &Pos, const QString &ATitle, const QString &APath,
                             const TDictLangList &ALangList, bool ShowSecure, TProjectInfo &PrInfo)
{
    setWindowTitle(ATitle);
    FRootPath = APath;
    FInfo = &PrInfo;

    // Filled before SetValues, which looks for the record's language among these items. Emptying
    // it first keeps the list of an earlier call from staying.
    cbDictLang->clear();
    cbDictLang->addItem(tld("dialogs", "None"), 0);
    for (const auto &lang : ALangList)
        cbDictLang->addItem(lang.first, lang.second);
    // Disables the box but leaves its value, so the stored mode is still shown and read back.
    cbSecure->setEnabled(ShowSecure);
    btnShow->setChecked(false);

    const TProjectFormValues start = ProjectFormValues(PrInfo, APath);
    SetValues(start);
    // SetValues checks the transfer button by code, which sends no idClicked, so the page has to
    // be chosen here. This comes before PlaceAt because the page determines the window's height.
    ShowTransferPage(start.TransferMode);
    edName->setFocus();
    PlaceAt(Pos);

    bool ok;
    // The hook receives the filled dialog and its return value stands for the user's answer;
    // exec() is then not called.
    if (hook())
        ok = hook()(*this);
    else
        ok = exec() == QDialog::Accepted;

    if (ok) {
        const TProjectFormValues v = Values();
        ApplyProjectFormValues(v, PrInfo);
        // Only entries of the transfer kind in use join the histories; text left on the other page
        // is not remembered.
        if (v.TransferMode == tmDirect) {
            hcbShare->AddItem(v.Share);
        } else if (v.TransferMode == tmFtp) {
            hcbServer->AddItem(v.Host);
            hcbUser->AddItem(v.Username);
            hcbDir->AddItem(v.FtpDir);
        }
    }
    // The password lives in the record only, not in a hidden window.
    edtFtpPwd->clear();
    btnShow->setChecked(false);
    // The record belongs to the caller and may be gone after the return, so later calls must not
    // find a pointer to it.
    FInfo = nullptr;
    return ok;
}
