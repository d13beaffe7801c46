// The password prompt hands back what was typed, in code page 1252.
#include "project/ui/passworddialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPushButton>
#include "common/testutil.h"

namespace {

// Drives the password prompt with a callback handed to AnswerModal before Execute, which then runs
// the dialog until the callback accepts or rejects it. The caller's byte array is both the old
// value and the place for the result: OK overwrites it with code page 1252 bytes, Cancel leaves it
// alone. One dialog object can be opened repeatedly and starts with an empty field each time. The
// two prompt texts are checked without a window.
TEST(PasswordDialog, OkReturnsTypedTextCancelKeepsOldValue)
{
    TPasswordDialog dlg;
    QByteArray pwd = "old";
    testutil::AnswerModal(dlg, [&] {
        EXPECT_TRUE(dlg.PasswordEdit()->text().isEmpty());
        dlg.PasswordEdit()->setText(QStringLiteral("Grüße€"));
        dlg.accept();
    });
    EXPECT_EQ(dlg.Execute(QStringLiteral("FTP connection"), QStringLiteral("prompt"), pwd), TPasswordDialog::mrOk);
    // The euro sign becomes the single byte 0x80. The literal is split before "e" because e is a
    // hex digit and would be read as part of the \xDF escape.
    EXPECT_EQ(pwd, QByteArray("Gr\xFC\xDF" "e\x80"));

    testutil::AnswerModal(dlg, [&] {
        EXPECT_TRUE(dlg.PasswordEdit()->text().isEmpty()) << "field must start empty";
        dlg.PasswordEdit()->setText(QStringLiteral("typed"));
        dlg.reject();
    });
    EXPECT_EQ(dlg.Execute(QStringLiteral("FTP connection"), QStringLiteral("prompt"), pwd), TPasswordDialog::mrCancel);
    EXPECT_EQ(pwd, QByteArray("Gr\xFC\xDF" "e\x80"));
}

TEST(PasswordDialog, PasteReplacesTheField)
{
    TPasswordDialog dlg;
    QApplication::clipboard()->setText(QStringLiteral("from clipboard"));
    QByteArray pwd;
    testutil::AnswerModal(dlg, [&] {
        // Text is typed first, so that a paste which inserted instead of replacing would give a
        // different result.
        dlg.PasswordEdit()->setText(QStringLiteral("typed before"));
        dlg.PasteButton()->click();
        dlg.accept();
    });
    dlg.Execute(QStringLiteral("t"), QStringLiteral("p"), pwd);
    EXPECT_EQ(pwd, "from clipboard");
}

TEST(PasswordDialog, Prompts)
{
    EXPECT_EQ(TPasswordDialog::ServerPrompt(QStringLiteral("ftp.example.org"), 21, QStringLiteral("anna")),
              QStringLiteral("The connection to server:\n  ftp.example.org:21\nfor user: \"anna\" requires a password!"));
    // A user name of "%s" must come out literally, which would fail if the finished text went
    // through another round of formatting.
    EXPECT_EQ(TPasswordDialog::ProxyPrompt(QStringLiteral("proxy"), 8021, QStringLiteral("%s")),
              QStringLiteral("The connection to proxy server:\n  proxy:8021\nfor user: \"%s\" requires a password!"));
}

} // namespace
