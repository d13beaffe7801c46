#pragma once
// The prompt for a password the project does not hold.
#include <QByteArray>
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

// A password is kept as code page 1252 bytes: a character the code page
// lacks would silently become "?" and the wrong password be stored. Shows
// a message naming the first such character, puts the focus on the field
// and returns false; true when the field's text fits.
bool PasswordFitsCodePage(QLineEdit *edit);

class TPasswordDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int mrOk = 1;
    static constexpr int mrCancel = 2;

    explicit TPasswordDialog(QWidget *parent = nullptr);

    // Shows the dialog modally with an empty field; on OK APwd receives the
    // typed text in code page 1252. Returns mrOk or mrCancel.
    int Execute(const QString &ATitle, const QString &APrompt, QByteArray &APwd);

    // "The connection to server: ..." and the proxy's variant, as the
    // transfer commands show them.
    static QString ServerPrompt(const QString &AHost, uint APort, const QString &AUser);
    static QString ProxyPrompt(const QString &AHost, uint APort, const QString &AUser);

    QLabel *PromptLabel() const { return FPrompt; }
    QLineEdit *PasswordEdit() const { return FEdit; }
    QPushButton *PasteButton() const { return FPaste; }
    void accept() override;

private:
    QLabel *FPrompt;
    QLineEdit *FEdit;
    QPushButton *FPaste;
};
