/*
 * Shows a running transfer with its texts, progress bar and two protocols, and becomes the result
 * box when the run is over. ShowWindow resets everything for a run, the setters and Start methods
 * update it on the way, and CloseWindow or HideWindow ends it. FWStatus tells the two states
 * apart, so the one button means Cancel during the run and OK after it. FTP lines wait in
 * FPendingFtp until FFtpTimer moves them to their list in batches. Place and size are read by
 * LoadFromIni and written back by the destructor.
 */
#include "transfer/ui/transferstatus.h"

#include "app/core/sizetext.h"
#include "app/core/textutil.h"
#include "app/core/translation.h"
#include "app/core/unicodeinifile.h"
#include "app/ui/icons.h"
#include "app/ui/screenplace.h"
#include "transfer/core/ftplogfile.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSplitter>
#include <QVBoxLayout>

namespace {

TTransferStatus::TResultHook &resultHook()
{
    static TTransferStatus::TResultHook h;
    return h;
}

const QColor kBlue(0, 0, 255);
const QColor kRed(255, 0, 0);

// The catalogue keeps the counters as "%u".
QString withCounts(QString text, const QStringList &counts)
{
    // "%u file(s) copied" with the count "3" becomes "%s file(s) copied" and then "3 file(s)
    // copied". The text is passed by value, so replacing in it does not touch the caller's.
    return FormatS(text.replace(QLatin1String("%u"), QLatin1String("%s")), counts);
}

} // namespace

// With a hook set, CloseWindow calls it on the finished window instead of waiting for the user's
// OK.
void TTransferStatus::SetResultHook(TResultHook hook) { resultHook() = std::move(hook); }

// CustomizeWindowHint with the title alone leaves out the frame's own buttons, so the run is ended
// through Button.
TTransferStatus::TTransferStatus(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("TransferStatus"));
    setWindowTitle(tld("dialogs", "Transfer status"));
    // The rest of the program stays usable during a run; CloseWindow makes the window modal only
    // for the result.
    setModal(false);

    ActionLabel = new QLabel(this);
    DestLabel = new QLabel(this);
    QFont bold = ActionLabel->font();
    bold.setBold(true);
    ActionLabel->setFont(bold);
    DestLabel->setFont(bold);
    DirLabel = new QLabel(this);
    lbxLog = new QListWidget(this);
    lbxLog->setObjectName(QStringLiteral("lbxLog"));
    lbxLog->setUniformItemSizes(true);
    StatusLabel = new QLabel(this);
    StatusLabel->setTextFormat(Qt::PlainText);
    ProgLabel = new QLabel(this);
    pbTransfer = new QProgressBar(this);
    pbTransfer->setRange(0, 100);
    pbTransfer->setTextVisible(false);
    Button = new QPushButton(this);
    Button->setObjectName(QStringLiteral("Button"));
    Button->setAutoDefault(false);
    Button->setDefault(true);

    // Paths and file names are shown literally, even when they contain characters that look like
    // markup.
    for (QLabel *l : {ActionLabel, DestLabel, DirLabel, ProgLabel})
        l->setTextFormat(Qt::PlainText);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(ActionLabel);
    layout->addWidget(DestLabel);
    layout->addWidget(DirLabel);
    // The run's protocol above, the FTP client's below (FTP runs only);
    // the user can trade their heights.
    auto *runPane = new QWidget(this);
    auto *runLayout = new QVBoxLayout(runPane);
    runLayout->setContentsMargins(0, 0, 0, 0);
    runLayout->addWidget(new QLabel(tld("dialogs", "Protocol:"), runPane));
    runLayout->addWidget(lbxLog, 1);
    FFtpPane = new QWidget(this);
    auto *ftpLayout = new QVBoxLayout(FFtpPane);
    ftpLayout->setContentsMargins(0, 0, 0, 0);
    lblFtp = new QLabel(tld("dialogs", "FTP protocol:"), FFtpPane);
    lbxFtp = new QListWidget(FFtpPane);
    lbxFtp->setObjectName(QStringLiteral("lbxFtp"));
    lbxFtp->setUniformItemSizes(true);
    lbxFtp->setSelectionMode(QAbstractItemView::NoSelection);
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // A log font of 10 points gives 9 here. A font whose size is set in pixels reports -1, and
    // then the fixed font keeps its own size.
    fixed.setPointSizeF(lbxLog->font().pointSizeF() > 0 ? lbxLog->font().pointSizeF() * 0.9 : fixed.pointSizeF());
    lbxFtp->setFont(fixed);
    ftpLayout->addWidget(lblFtp);
    ftpLayout->addWidget(lbxFtp, 1);
    FSplitter = new QSplitter(Qt::Vertical, this);
    FSplitter->setChildrenCollapsible(false);
    FSplitter->addWidget(runPane);
    FSplitter->addWidget(FFtpPane);
    FSplitter->setStretchFactor(0, 3);
    FSplitter->setStretchFactor(1, 2);
    FFtpPane->hide();
    layout->addWidget(FSplitter, 1);
    layout->addWidget(StatusLabel);
    auto *bottom = new QHBoxLayout;
    auto *bars = new QVBoxLayout;
    bars->addWidget(ProgLabel);
    bars->addWidget(pbTransfer);
    bottom->addLayout(bars, 1);
    bottom->addWidget(Button, 0, Qt::AlignBottom);
    layout->addLayout(bottom);
    resize(460, 380);

    connect(Button, &QPushButton::clicked, this, &TTransferStatus::ButtonClicked);
    // The first waiting line starts the timer and those of the next 100 ms join its batch; without
    // FTP lines nothing ticks.
    FFtpTimer.setSingleShot(true);
    FFtpTimer.setInterval(100);
    connect(&FFtpTimer, &QTimer::timeout, this, &TTransferStatus::FlushFtpLines);
    // Someone reading further up is not pulled down by new lines; back at
    // the end, the pane follows again.
    connect(lbxFtp->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        // Removing and adding rows moves the scroll bar as well; the flag keeps FlushFtpLines from
        // being taken for the user's scrolling. One step short of the end still counts as the end.
        if (!FFtpFlushing)
            FFtpFollow = value >= lbxFtp->verticalScrollBar()->maximum() - 1;
    });
}

TTransferStatus::~TTransferStatus() { WriteBounds(); }

void TTransferStatus::LoadFromIni(const QString &IniName, const QString &Section)
{
    // Remembered before the checks, so WriteBounds has its target even when the ini file does not
    // exist yet.
    FIniName = IniName;
    FIniSection = Section;
    if (FIniName.isEmpty() || FIniSection.isEmpty() || !QFileInfo::exists(FIniName))
        return;
    const auto ini = TUnicodeIniFile::CreateForRead(FIniName);
    // The present geometry is the default, so a missing value changes nothing.
    const int top = ini->ReadInteger(Section, QStringLiteral("Top"), y());
    const int left = ini->ReadInteger(Section, QStringLiteral("Left"), x());
    const int width = ini->ReadInteger(Section, QStringLiteral("Width"), this->width());
    const int height = ini->ReadInteger(Section, QStringLiteral("Height"), this->height());
    move(left, top);
    // A kept size too small for the contents is raised to the layout's minimum.
    resize(std::max(width, minimumSizeHint().width()), std::max(height, minimumSizeHint().height()));
    // A place of its own only once one was kept; until then the window
    // opens over the main window.
    if (ini->ValueExists(Section, QStringLiteral("Top")))
        setProperty("placed", true);
    // Tells AddFtpLine that the size was kept from an earlier session and is not to be enlarged.
    if (ini->ValueExists(Section, QStringLiteral("Height")))
        setProperty("sized", true);
}

void TTransferStatus::WriteBounds()
{
    // A window that was never given an ini file and section keeps nothing.
    if (FIniName.isEmpty() || FIniSection.isEmpty())
        return;
    const auto ini = TUnicodeIniFile::CreateForWrite(FIniName, false);
    ini->WriteInteger(FIniSection, QStringLiteral("Top"), y());
    ini->WriteInteger(FIniSection, QStringLiteral("Left"), x());
    ini->WriteInteger(FIniSection, QStringLiteral("Width"), width());
    ini->WriteInteger(FIniSection, QStringLiteral("Height"), height());
    // Nothing to tell anyone at program end when this fails: the old
    // place is simply kept.
    ini->UpdateFile();
}

int TTransferStatus::TextWidth() const
{
    const QMargins m = layout() ? layout()->contentsMargins() : QMargins();
    // A window 460 pixels wide with a left margin of 9 leaves 442 for the text. The lower limit of
    // 50 keeps something readable in a very narrow window.
    return std::max(50, width() - 2 * m.left());
}

QString TTransferStatus::Shorten(const QString &text, int width) const
{
    // Measured with the bold font of ActionLabel for the other labels too; plain text is usually
    // narrower, so it fits.
    return ActionLabel->fontMetrics().elidedText(text, Qt::ElideMiddle, width);
}

void TTransferStatus::ShowWindow(const QString &ATitle, const QString &AAction, const QString &ADest)
{
    // A Cancel or an OK from the last run also set FStopped; left standing, it would make this run
    // end as cancelled.
    FStopped = false;
    FWStatus = false;
    setWindowTitle(ATitle);
    SetTarget(ADest);
    ProgLabel->clear();
    SetAction(AAction);
    // This and the next lines undo what CloseWindow changed to turn the window into a result box.
    pbTransfer->show();
    StatusLabel->setWordWrap(false);
    StatusLabel->setMinimumHeight(0);
    StatusLabel->clear();
    lbxLog->clear();
    // Lines still waiting from the previous run must not turn up in the new one.
    FPendingFtp.clear();
    FFtpTimer.stop();
    FFtpFollow = true;
    lbxFtp->clear();
    FFtpPane->hide();
    SetDirectory(QString());
    Button->setIcon(ThemeIcon("process-stop"));
    Button->setText(tld("dialogs", "Cancel"));
    // Cancel disables the button, so each run has to enable it again.
    Button->setEnabled(true);
    pbTransfer->setValue(0);
    if (!property("placed").toBool()) {
        // The first run without a kept place: over the middle of the main
        // window rather than in a corner of the screen.
        if (QWidget *owner = parentWidget() ? parentWidget()->window() : nullptr) {
            QRect r(QPoint(), size());
            r.moveCenter(owner->frameGeometry().center());
            if (const QScreen *screen = owner->screen())
                r = KeepInsideArea(r, screen->availableGeometry());
            move(r.topLeft());
        }
        // Set once, so later runs open where the user has moved the window.
        setProperty("placed", true);
    }
    show();
    raise();
}

void TTransferStatus::SetAction(const QString &text)
{
    // Kept in full, because the label holds only the shortened text.
    FActionText = text;
    ActionLabel->setText(Shorten(text, TextWidth()));
}

void TTransferStatus::SetTarget(const QString &text) { DestLabel->setText(text); }

void TTransferStatus::SetDirectory(const QString &text)
{
    FDirText = text;
    DirLabel->setText(Shorten(text, TextWidth()));
}

void TTransferStatus::SetStatusColor(const QColor &color)
{
    QPalette p = StatusLabel->palette();
    p.setColor(QPalette::WindowText, color);
    StatusLabel->setPalette(p);
}

void TTransferStatus::SetStatus(const QString &text)
{
    // The log gets the same shortened text as the label, indented by two spaces below its heading,
    // so Protocol() returns shortened lines too.
    const QString shown = Shorten(text, std::max(50, pbTransfer->width())).trimmed();
    SetStatusColor(kBlue);
    StatusLabel->setText(shown);
    lbxLog->addItem(QStringLiteral("  ") + shown);
    // Making the last row current also scrolls the list down to it.
    lbxLog->setCurrentRow(lbxLog->count() - 1);
}

void TTransferStatus::SetError(const QString &text)
{
    SetStatusColor(kRed);
    // Unlike a status, an error is neither shortened nor indented, so the whole message stays
    // readable in the log.
    StatusLabel->setText(text);
    lbxLog->addItem(text);
    lbxLog->setCurrentRow(lbxLog->count() - 1);
}

void TTransferStatus::SetPosition(int n) { pbTransfer->setValue(std::clamp(n, 0, 100)); }

void TTransferStatus::StartDelete()
{
    SetAction(tld("dialogs", "Deleting"));
    lbxLog->addItem(tld("dialogs", "Delete files:"));
}

void TTransferStatus::StartSync()
{
    SetAction(tld("dialogs", "Synchronizing"));
    lbxLog->addItem(tld("dialogs", "Delete files:"));
}

void TTransferStatus::StartCopy()
{
    SetAction(tld("dialogs", "Copying to"));
    // A synchronisation that found nothing leaves only its heading.
    if (lbxLog->count() == 1)
        lbxLog->clear();
    lbxLog->addItem(tld("dialogs", "Copy files:"));
}

void TTransferStatus::UpdateProgress(qint64 Bytes, qint64 Size)
{
    if (Size > 0) {
        // 1536 of 2048 bytes give 75. Dividing as double is what yields the fraction; whole
        // numbers would give 0 until the file is complete.
        SetPosition(int(std::llround(double(Bytes) / double(Size) * 100.0)));
        ProgLabel->setText(FormatS(tld("dialogs", "%s of %s copied"),
                                   {SizeText(Bytes, 1024), SizeText(Size, 1024)}));
    } else {
        // An empty file or an unknown size has no percentage, and dividing by it must be avoided.
        SetPosition(0);
        ProgLabel->clear();
    }
}

void TTransferStatus::AddFtpLine(TFtpLogKind kind, const QString &text)
{
    QString line;
    bool error = false;
    switch (kind) {
    case TFtpLogKind::Status:
        line = QStringLiteral("Stat: ") + text;
        break;
    case TFtpLogKind::Error:
        error = true;
        // The marker is added only where it is missing: "timeout" and "*** timeout" both become
        // "Stat: *** timeout".
        line = QStringLiteral("Stat: ") + (text.startsWith(QLatin1String("*** ")) ? text : QStringLiteral("*** ") + text);
        break;
    case TFtpLogKind::Sent:
        // The client masks logins already; the window does not rely on it.
        line = QStringLiteral("Sent: ") + TIdLogFile::maskCommand(text);
        break;
    case TFtpLogKind::Received:
        line = QStringLiteral("Recv: ") + text;
        break;
    }
    // isHidden() asks about the pane itself; isVisible() would also be false while the whole
    // window is hidden.
    if (FFtpPane->isHidden()) {
        FFtpPane->show();
        // Room for the new pane: a window at its first size grows.
        if (!property("sized").toBool() && height() < 520) {
            // Taken before resizing, since the old middle is needed below. The first size of 460
            // by 380 becomes 560 by 520, and a larger width is kept.
            const QRect before = geometry();
            resize(std::max(width(), 560), 520);
            // Growing about its middle keeps it over the main window.
            move(before.center() - QPoint(width() / 2, height() / 2));
        }
    }
    // A busy run sends hundreds of lines a second: they are shown in
    // batches, which costs the run nothing noticeable.
    FPendingFtp.push_back({line, error ? kRed : kind == TFtpLogKind::Sent ? kBlue : QColor()});
    // A running timer is not started again, or a steady stream of lines would put the display off
    // without end.
    if (!FFtpTimer.isActive())
        FFtpTimer.start();
}

void TTransferStatus::FlushFtpLines()
{
    // FtpProtocol, CloseWindow and HideWindow call this directly too, so the timer may still be
    // running.
    FFtpTimer.stop();
    if (FPendingFtp.empty())
        return;
    FFtpFlushing = true;
    // Of a batch larger than the list may hold, only the newest lines are shown.
    const int incoming = int(std::min<size_t>(FPendingFtp.size(), kMaxFtpLines));
    // With a limit of 1000, say, 990 lines shown and 30 new ones give an excess of 20, yet 100
    // rows go and 920 remain. The room gained spares the next batches from removing rows again.
    const int excess = lbxFtp->count() + incoming - kMaxFtpLines;
    // When full, the oldest tenth (at least) goes at once.
    if (excess > 0)
        lbxFtp->model()->removeRows(0, std::min(lbxFtp->count(), std::max(excess, kMaxFtpLines / 10)));
    for (size_t i = FPendingFtp.size() - size_t(incoming); i < FPendingFtp.size(); ++i) {
        // Creating the item with the list as its parent appends it and hands it over to the list.
        auto *item = new QListWidgetItem(FPendingFtp[i].first, lbxFtp);
        // An invalid colour stands for the list's normal text colour.
        if (FPendingFtp[i].second.isValid())
            item->setForeground(FPendingFtp[i].second);
    }
    FPendingFtp.clear();
    if (FFtpFollow)
        lbxFtp->scrollToBottom();
    // Reset only after scrolling, so the jump to the end does not count as the user's either.
    FFtpFlushing = false;
}

QStringList TTransferStatus::FtpProtocol()
{
    // Lines still waiting are part of the protocol, which is why this method, unlike Protocol(),
    // is not const.
    FlushFtpLines();
    QStringList out;
    for (int i = 0; i < lbxFtp->count(); ++i)
        out << lbxFtp->item(i)->text();
    return out;
}

// A negative NDel reports a failed run, and a stop takes precedence over it. Otherwise the counts
// choose the text: 0 and 3 give "3 file(s) copied", 2 and 0 "2 file(s) deleted!", and two zeros
// "Nothing to do!".
QString TTransferStatus::ResultText(int NDel, int NCop, bool Stopped, bool *isError)
{
    if (isError)
        *isError = Stopped || NDel < 0;
    if (Stopped)
        return tld("dialogs", "Canceled by user!");
    if (NDel < 0)
        return tld("dialogs", "Error during file transfer!");
    if (NDel <= 0 && NCop <= 0)
        return tld("dialogs", "Nothing to do!");
    if (NDel <= 0)
        return withCounts(tld("dialogs", "%u file(s) copied"), {QString::number(NCop)});
    if (NCop <= 0)
        return withCounts(tld("dialogs", "%u file(s) deleted!"), {QString::number(NDel)});
    // The lookup needs the text with "\r\n"; the line break is simplified only in the finished
    // result.
    return withCounts(tld("dialogs", "%u file(s) deleted\r\n%u file(s) copied!"),
                   {QString::number(NDel), QString::number(NCop)})
        .replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

void TTransferStatus::CloseWindow(int NDel, int NCop)
{
    FlushFtpLines();
    // Qt applies a change of modality only to a hidden window, so it is hidden here and shown
    // again below.
    hide();
    pbTransfer->hide();
    ProgLabel->clear();
    StatusLabel->setWordWrap(true);
    // Leaves room for the two-line result with both deleted and copied files.
    StatusLabel->setMinimumHeight(2 * StatusLabel->fontMetrics().lineSpacing());
    bool error = false;
    StatusLabel->setText(ResultText(NDel, NCop, FStopped, &error));
    // "Canceled by user!" is the run's own end, not a failure: blue.
    SetStatusColor(NDel < 0 && !FStopped ? kRed : kBlue);
    // Has to be set before the window waits, so that the button, Escape and closing now mean OK.
    FWStatus = true;
    Button->setIcon(ThemeIcon("dialog-ok"));
    Button->setText(tld("dialogs", "OK"));
    Button->setEnabled(true);
    QApplication::beep();
    if (resultHook()) {
        show();
        resultHook()(*this);
        hide();
        return;
    }
    setModal(true);
    show();
    raise();
    activateWindow();
    // Waits here until ButtonClicked calls done(); the caller goes on only after the user's OK.
    exec();
    setModal(false);
}

void TTransferStatus::HideWindow()
{
    // Even without a result box the last lines reach the list.
    FlushFtpLines();
    FWStatus = false;
    hide();
}

QStringList TTransferStatus::Protocol() const
{
    QStringList out;
    for (int i = 0; i < lbxLog->count(); ++i)
        out << lbxLog->item(i)->text();
    return out;
}

void TTransferStatus::ButtonClicked()
{
    FStopped = true;
    // After the run the button closes the result box. During it the window stays open, and the end
    // of the run takes it away.
    if (FWStatus) {
        done(QDialog::Accepted);
        hide();
        return;
    }
    // Greyed out as a sign that the cancel was taken; CloseWindow or the next ShowWindow enables
    // it again.
    Button->setEnabled(false);
    emit CancelRequested();
}

void TTransferStatus::closeEvent(QCloseEvent *event)
{
    // The window has no close button; a window manager's close during a run
    // is a Cancel, at the end the result box's OK.
    event->ignore();
    ButtonClicked();
}

void TTransferStatus::keyPressEvent(QKeyEvent *event)
{
    // QDialog would answer Escape with reject() and hide the window while the run went on.
    if (event->key() == Qt::Key_Escape) {
        ButtonClicked();
        return;
    }
    QDialog::keyPressEvent(event);
}
