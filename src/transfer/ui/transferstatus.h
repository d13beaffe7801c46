#pragma once
// The transfer status window: what is being done, where to, the folder and
// file at hand, a progress bar, a scrolling protocol of the run and a Cancel
// button. At the end of a run the same window turns into a modal result box.
#include "transfer/core/ftpcontrol.h"

#include <QColor>
#include <QDialog>
#include <QString>
#include <QTimer>
#include <functional>
#include <utility>
#include <vector>

class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class QSplitter;

class TTransferStatus : public QDialog {
    Q_OBJECT
public:
    explicit TTransferStatus(QWidget *parent = nullptr);
    ~TTransferStatus() override; // writes the place and size back

    // Where the window's "Top", "Left", "Width" and "Height" are kept; read
    // now (the current values are the defaults), written when destroyed.
    void LoadFromIni(const QString &IniName, const QString &Section);

    // A run starts: clears everything and shows the window (not modal).
    void ShowWindow(const QString &ATitle, const QString &AAction, const QString &ADest);
    void SetAction(const QString &text);
    void SetTarget(const QString &text);
    void SetDirectory(const QString &text);
    void SetStatus(const QString &text);
    void SetError(const QString &text);
    void SetPosition(int n);
    void StartDelete();
    void StartSync();
    void StartCopy();
    void UpdateProgress(qint64 Bytes, qint64 Size);
    // A line of the FTP client's protocol ("Stat", "Sent", "Recv"), shown
    // live below the run's protocol; logins appear masked. The pane shows
    // up with the first line of a run.
    void AddFtpLine(TFtpLogKind kind, const QString &text);
    // The FTP protocol pane as shown.
    QStringList FtpProtocol();
    // Most lines the FTP pane keeps (the oldest go first, a tenth at a time).
    static constexpr int kMaxFtpLines = 5000;
    // The run ended: the result text, then the window is shown modally until
    // the button is pressed.
    void CloseWindow(int NDel, int NCop);
    // The run ended with a message of its own: the window just goes away.
    void HideWindow();

    // The text CloseWindow shows for the counters (and whether it is an
    // error), without a window.
    static QString ResultText(int NDel, int NCop, bool Stopped, bool *isError = nullptr);

    bool Stopped() const { return FStopped; }
    // The run was stopped by something other than the button (a "No" to
    // the list of files to delete): the result box says so.
    void MarkStopped() { FStopped = true; }
    bool ShowsResult() const { return FWStatus; }
    // The protocol list as shown.
    QStringList Protocol() const;

    // Tests see the result box instead of waiting for a click: the hook gets
    // the window (showing the result, not modal) and the box closes when it
    // returns. An empty hook shows the box modally again.
    using TResultHook = std::function<void(TTransferStatus &)>;
    static void SetResultHook(TResultHook hook);

    QLabel *ActionLabel = nullptr, *DestLabel = nullptr, *DirLabel = nullptr;
    QListWidget *lbxLog = nullptr;
    QLabel *lblFtp = nullptr;
    QListWidget *lbxFtp = nullptr;
    QLabel *StatusLabel = nullptr, *ProgLabel = nullptr;
    QProgressBar *pbTransfer = nullptr;
    QPushButton *Button = nullptr;

signals:
    // Cancel was pressed during a run (the main window stops the run).
    void CancelRequested();

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void ButtonClicked();
    void SetStatusColor(const QColor &color);
    QString Shorten(const QString &text, int width) const;
    int TextWidth() const;
    void WriteBounds();
    void FlushFtpLines();

    bool FWStatus = false;
    bool FStopped = false;
    QSplitter *FSplitter = nullptr;
    QWidget *FFtpPane = nullptr;
    std::vector<std::pair<QString, QColor>> FPendingFtp;
    QTimer FFtpTimer;
    bool FFtpFollow = true;
    bool FFtpFlushing = false;
    QString FActionText, FDirText;
    QString FIniName, FIniSection;
};
