#pragma once
// The transfer log: one section per transfer or deletion, appended to the
// file named like the settings file with the extension "log", 8-bit text in
// code page 1252 with CR LF line ends. The log viewer finds the sections by
// the program's internal name at the start of the header line.
#include <QDateTime>
#include <QFile>
#include <QString>
#include <functional>

class TTransferLog {
public:
    // Every line also goes to the sink (indent, text), whether a file is
    // written or not.
    using Sink = std::function<void(int indent, const QString &text)>;

    TTransferLog(const QString &fileName, bool useLog, const QString &version);
    ~TTransferLog() { Close(); }
    void SetSink(Sink sink) { FSink = std::move(sink); }

    // Opens the file when the log is switched on (appending when asked and
    // the file exists); a file that cannot be opened leaves the log off.
    void Open(bool append);
    bool UseLog() const { return FFile.isOpen(); }

    void WriteLine(int indent, const QString &text);
    // "Tessel (Vers. x)" and "<title>: <date> <time>".
    void WriteHeader(const QString &title);
    // "Directory: folder"; for the root "Root directory" when flag is set.
    void WriteDirectory(int indent, bool flag, const QString &folder);
    void WriteError(int indent, const QString &text) { WriteLine(indent, QStringLiteral("*** ") + text); }
    void WriteSummary(int indent, int NDel, int NCop);
    // "Finished: <date> <time>" and an empty line.
    void Close();

    // "yyyy-mm-dd hh:nn:ss", "invalid timestamp" for a missing time.
    static QString FormatLogTime(const QDateTime &t);
    // System short date and long time, as the header and the end line show it.
    static QString DateTimeText(const QDateTime &t);

private:
    QString FFileName;
    bool FUseLog;
    QString FVersion;
    QFile FFile;
    bool FStarted = false;
    Sink FSink;
};
