#pragma once
// The publishing engine's observer for the window: the status window shows
// the run, message boxes its messages, the password prompt and the list of
// files to delete its questions, and the window's events keep running while
// a worker copies.
#include "transfer/core/publish.h"

#include <QPointer>
#include <vector>

class QWidget;
class TPasswordDialog;
class TTransferStatus;

class TPublishWindowObserver : public TPublishObserver {
public:
    // password: the program's password prompt (none: one is made for the
    // question).
    TPublishWindowObserver(TTransferStatus *status, QWidget *parent, TPasswordDialog *password = nullptr);

    // A dry run (the dialog's "Preview", the list before deleting): the
    // status window only shows the connection and goes away without a
    // result box; the findings are collected.
    bool DryRun = false;
    // The run is being stopped because the program closes: no result box.
    bool Quiet = false;
    std::vector<TPlannedAction> Plan;
    // The question that comes with the list of files to delete (empty: the
    // synchronisation's).
    QString ConfirmTitle, ConfirmQuestion;
    // Every transfer-log line of the run (tests and the preview read them).
    QStringList Lines;

    void ShowWindow(const QString &title, const QString &action, const QString &target) override;
    void SetAction(const QString &text) override;
    void SetDirectory(const QString &text) override;
    void SetStatus(const QString &text) override;
    void SetError(const QString &text) override;
    void SetPosition(int percent) override;
    void StartDelete() override;
    void StartSync() override;
    void StartCopy() override;
    void Progress(const TPublishProgress &p) override;
    void CloseWindow(int nDel, int nCop, bool stopped) override;
    void HideWindow() override;
    void LogLine(int indent, const QString &text) override;
    void ProtocolLine(TFtpLogKind kind, const QString &text) override;
    void Planned(const TPlannedAction &a) override;
    void Message(TPublishMessageKind kind, const QString &text) override;
    bool AskPassword(const QString &title, const QString &text, QByteArray &password) override;
    bool Confirm(const QString &text) override;
    bool ConfirmHostKey(const TSftpHostKey &key) override;
    bool ConfirmDeletions(const std::vector<TPlannedAction> &list) override;
    bool PreviewDeletions() const override { return !DryRun; }
    void ProcessEvents() override;

private:
    QPointer<TTransferStatus> FStatus;
    QPointer<QWidget> FParent;
    QPointer<TPasswordDialog> FPassword;
};
