#pragma once
// The SFTP client as the publishing engine's remote folder: a current folder
// kept on our side (SFTP has none), entered only after LSTAT showed a real
// folder and REALPATH confirmed the path, so a link is never followed.
#include "transfer/core/remotefolder.h"
#include "transfer/core/sftpclient.h"
#include "transfer/core/ftpparams.h"

#include <atomic>
#include <mutex>

class TSftpRemoteFolder : public TRemoteFolder {
public:
    explicit TSftpRemoteFolder(TSftpClient &client) : FClient(client) {}

    TTextChange CaseMode = tcNone;

    // After the client connected: the login folder becomes the current one.
    bool Start();

    bool IsConnected() const override { return FClient.Connected() && !FAborted; }
    void Abort() override;
    int TakeReconnects() override { return 0; }
    QString TakeError() override;

    QString LoginFolder() const override { return FLogin; }
    QString ServerFolder() override { return FCwd; }
    QString KnownFolder() const override { return FCwd; }
    bool EnterPath(const QString &path, bool create) override;
    bool EnterFolder(const QString &name, int depth) override;
    bool LeaveFolder() override;
    bool ListFolder(TRemoteListing &entries) override;
    bool MakeFolder(const QString &name) override;
    bool RemoveFolder(const QString &name) override;

    int Upload(QIODevice &source, const QString &name, const TRemoteProgress &progress) override;
    int Download(const QString &name, QIODevice &dest, const TRemoteProgress &progress) override;
    void CancelTransfer() override { FClient.Cancel(); }
    qint64 FileSize(const QString &name) override;
    QDateTime FileTime(const TRemoteEntry &entry) override { return entry.modified; }
    bool RenameOver(const QString &from, const QString &to) override;
    bool RemoveFile(const QString &name) override;
    bool SetFileTime(const QString &name, const QDateTime &utc) override;
    QString MapLocalName(const QString &localName) const override;

private:
    QString path(const QString &name) const;
    bool failed(const QString &text);

    TSftpClient &FClient;
    QString FLogin;
    QString FCwd;
    QString FError;
    std::atomic<bool> FAborted{false};
};
