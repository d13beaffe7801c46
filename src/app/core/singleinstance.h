#pragma once
// One running program per user, display and settings file.
//
// The first program to start listens on a local socket in the user's runtime
// folder; a later start with the same settings file hands its file names and
// the folder it was started in to that program and ends. Two copies sharing
// one settings file would overwrite each other's settings, recent files and
// user dictionary as they close.
//
// The decision (hand over, or listen) is taken under a lock file beside the
// socket, so two programs starting at once never both listen. A socket left
// behind by a program that is gone answers nobody and is taken over.
#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>

class QLocalServer;
class QLockFile;

class TSingleInstance : public QObject {
    Q_OBJECT
public:
    enum TStart {
        siFirst,      // this program listens now: it is the running program
        siHandedOver, // a running program took the files: this one ends
        siAlone,      // neither (no runtime folder, no answer): run without the socket
    };

    // settingsFile: the settings file of this run (made absolute here).
    explicit TSingleInstance(const QString &settingsFile, QObject *parent = nullptr);
    ~TSingleInstance() override;

    // The socket of a settings file on the current display.
    static QString SocketName(const QString &settingsFile);

    // Hands folder and files to the running program, or becomes it.
    // timeoutMs bounds the wait for a running program's answer.
    TStart Start(const QString &folder, const QStringList &files, int timeoutMs = 10000);
    bool Listening() const;

signals:
    // A later start asked to open these files (absolute names) and to bring
    // the window forward.
    void OpenRequested(const QStringList &files);

private:
    bool HandOver(const QString &folder, const QStringList &files, int timeoutMs);
    bool Listen();
    void Accept();

    QString FSocket;
    std::unique_ptr<QLocalServer> FServer;
};

// The request a later start sends and its reading; false for anything else.
QByteArray OpenRequestText(const QString &folder, const QStringList &files);
bool ParseOpenRequest(const QByteArray &text, QString *folder, QStringList *files);
