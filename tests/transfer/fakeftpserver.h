#pragma once
// A scripted FTP server for the client tests: plain FTP on 127.0.0.1 with an
// in-memory tree, PASV/EPSV/PORT data connections, and hooks that let a test
// replace any reply, drop the connection, or serve raw listing lines. It
// records every command line the client sent, so tests can assert the exact
// conversation.
#include <QByteArray>
#include <QDateTime>
#include <QMap>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

class FakeFtpServer {
public:
    struct File {
        QByteArray data;
        QDateTime mtime; // UTC
    };
    // What a hook wants done with a command.
    struct Action {
        bool handled = false;
        QString reply;      // sent as it is (may hold several "\r\n"-separated lines)
        bool drop = false;  // close the control connection without a reply
    };
    using Hook = std::function<Action(const QString &cmd, const QString &arg, int connection)>;

    FakeFtpServer();
    ~FakeFtpServer();

    quint16 port() const { return m_port; }
    void setUser(const QString &user, const QString &pass) { m_user = user; m_pass = pass; }
    QStringList features;                 // FEAT lines; empty: FEAT refused
    QString greeting = QStringLiteral("220 Fake FTP ready");
    QString root = QStringLiteral("/");  // directory after login
    bool mlsd = true;                     // MLSD served (and "MLST" should be in features)
    QStringList rawListing;               // when set, LIST/MLSD send these lines instead
    Hook hook;                            // consulted before the built-in handling
    // A connection cut in the middle of an upload: the next cutStorCount
    // STORs end after cutStorAfter bytes (kept as a partial file) with both
    // connections closed and no reply.
    std::atomic<qint64> cutStorAfter{-1};
    std::atomic<int> cutStorCount{0};

    void addDir(const QString &path);
    void addFile(const QString &path, const QByteArray &data, const QDateTime &mtimeUtc);
    bool hasDir(const QString &path) const;
    bool hasFile(const QString &path) const;
    File file(const QString &path) const;

    QStringList commands() const;         // all lines received, all connections
    QList<QByteArray> rawCommands() const; // the same lines as the bytes that came
    void clearCommands();
    int connections() const { return m_connections.load(); }

private:
    void run();
    void serve(int fd, int connection);
    QString abs(const QString &cwd, const QString &name) const;

    int m_listenFd = -1;
    quint16 m_port = 0;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_connections{0};
    mutable std::mutex m_mutex;
    QStringList m_commands;
    QList<QByteArray> m_rawCommands;
    QMap<QString, File> m_files;
    QStringList m_dirs;
    QString m_user = QStringLiteral("user");
    QString m_pass = QStringLiteral("secret");
};
