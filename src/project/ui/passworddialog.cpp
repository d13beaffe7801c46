/*
 * Asks for a password and returns it as code page 1252 bytes. The overridden accept closes the
 * dialog only once PasswordFitsCodePage agrees, so the encoding in Execute meets characters the
 * code page has. ServerPrompt and ProxyPrompt fill a translated pattern that can serve as
 * Execute's prompt. The field is emptied before and after each run.
 */
#include "project/ui/passworddialog.h"

#include "app/ui/dialogbuttons.h"
#include "app/core/cp1252.h"
#include "app/core/translation.h"
#include "app/core/textutil.h"
#include "app/ui/messagebox.h"

#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QFormLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace {
// Values go in from left to right, whichever letter the placeholder has, so a translation must
// keep the order host, port, user.
QString fillPrompt(QString pattern, const QString &host, uint port, const QString &user)
{
    pattern.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    const QString values[] = {host, QString::number(port), user};
    qsizetype from = 0;
    for (const QString &v : values) {
        const qsizetype at = pattern.indexOf(QRegularExpression(QStringLiteral("%[su]")), from);
        // A pattern with fewer placeholders simply leaves the remaining values out.
        if (at < 0)
            break;
        pattern.replace(at, 2, v);
        // The search goes on behind the inserted value. Otherwise a host named "%s" would itself
        // be replaced by the port.
        from = at + v.size();
    }
    return pattern;
}
} // namespace

bool PasswordFitsCodePage(QLineEdit *edit)
{
    const QString text = edit->text();
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (cp1252::fromUnicode(text[i].unicode()) >= 0)
            continue;
        // A character above U+FFFF takes two UTF-16 units. They are joined so that the message
        // names the whole character: D83D and DE00 give U+1F600. A lone surrogate is reported by
        // its own number.
        const char32_t code = text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()
                                  ? QChar::surrogateToUcs4(text[i], text[i + 1])
                                  : char32_t(text[i].unicode());
        const QString shown = QString::fromUcs4(&code, 1);
        // The number is padded to four hex digits, so 0x3A9 reads U+03A9. Upper case is applied to
        // the number alone, not to the character shown.
        ShowMessage(FormatS(tld("dialogs", "The password holds the character \"%s\" (U+%s), which code page 1252 "
                                           "does not have.\nPasswords can only hold characters of that code page."),
                            {shown, QStringLiteral("%1").arg(quint32(code), 4, 16, QLatin1Char('0')).toUpper()}),
                    TMsgKind::mkWarning);
        edit->setFocus();
        return false;
    }
    return true;
}

void TPasswordDialog::accept()
{
    if (PasswordFitsCodePage(FEdit))
        QDialog::accept();
}

TPasswordDialog::TPasswordDialog(QWidget *parent) : QDialog(parent)
{
    FPrompt = new QLabel(this);
    QFont bold = FPrompt->font();
    bold.setBold(true);
    FPrompt->setFont(bold);
    // Host and user are part of the prompt; as plain text, angle brackets in them are shown and
    // not read as markup.
    FPrompt->setTextFormat(Qt::PlainText);
    FPrompt->setWordWrap(false);

    FEdit = new QLineEdit(this);
    FEdit->setEchoMode(QLineEdit::Password);
    FEdit->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));
    FPaste = new QPushButton(tld("dialogs", "Paste from clipboard"), this);
    connect(FPaste, &QPushButton::clicked, this, [this] {
        // Emptied first, so that the clipboard replaces what was typed and is not inserted at the
        // cursor.
        FEdit->clear();
        FEdit->paste();
    });

    auto *buttons = OkCancelButtons(this);

    auto *form = new QFormLayout;
    form->addRow(tld("dialogs", "Password:"), FEdit);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(FPrompt);
    layout->addLayout(form);
    layout->addWidget(FPaste, 0, Qt::AlignLeft);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

int TPasswordDialog::Execute(const QString &ATitle, const QString &APrompt, QByteArray &APwd)
{
    setWindowTitle(ATitle);
    QString prompt = APrompt;
    FPrompt->setText(prompt.replace(QLatin1String("\r\n"), QLatin1String("\n")));
    // The caption is not cut short: the box is as wide as it needs (with
    // the application's name the system adds to it, and its buttons).
    QString caption = ATitle;
    if (!QGuiApplication::applicationDisplayName().isEmpty())
        caption += QStringLiteral(" \u2014 ") + QGuiApplication::applicationDisplayName();
    // Title bars set their text in bold, beside an icon and three buttons.
    QFont titleFont = font();
    titleFont.setBold(true);
    const QMargins m = layout()->contentsMargins();
    // The label's width excludes the layout's margins, so they are taken off: a caption of 300
    // pixels with margins of 9 gives 300 + 140 - 18 = 422.
    FPrompt->setMinimumWidth(QFontMetrics(titleFont).horizontalAdvance(caption) + 140 - m.left() - m.right());
    FEdit->clear();
    FEdit->setFocus();
    adjustSize();
    const int result = exec() == QDialog::Accepted ? mrOk : mrCancel;
    // After Cancel the caller's APwd keeps its former content.
    if (result == mrOk)
        APwd = cp1252::encode(FEdit->text());
    FEdit->clear();
    return result;
}

QString TPasswordDialog::ServerPrompt(const QString &AHost, uint APort, const QString &AUser)
{
    return fillPrompt(tld("dialogs", "The connection to server:\r\n  %s:%u\r\nfor user: \"%s\" requires a password!"),
                      AHost, APort, AUser);
}

QString TPasswordDialog::ProxyPrompt(const QString &AHost, uint APort, const QString &AUser)
{
    return fillPrompt(
        tld("dialogs", "The connection to proxy server:\r\n  %s:%u\r\nfor user: \"%s\" requires a password!"),
        AHost, APort, AUser);
}
