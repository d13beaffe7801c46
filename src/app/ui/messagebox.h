#pragma once
// The one routine that shows every message and question of the program.
#include <QMessageBox>
#include <QPoint>
#include <QRect>
#include <QString>
#include <functional>
#include <optional>

enum class TMsgKind { mkWarning, mkError, mkInformation, mkConfirmation };

struct TMessageRequest {
    QString title; // empty: the program's caption
    QString text;
    TMsgKind kind = TMsgKind::mkInformation;
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
    std::optional<QPoint> at;
};

// Shows the box and returns the button pressed (QMessageBox::StandardButton).
// Error and information boxes always have only OK.
int ShowMessage(const QString &text, TMsgKind kind,
                QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                const QString &title = QString(), std::optional<QPoint> at = std::nullopt);
int ShowMessage(const TMessageRequest &request);

// Shorthands for the common cases.
void ShowError(const QString &text);
void ShowInfo(const QString &text);
// Yes/No (and Cancel when asked); returns the button pressed.
int AskQuestion(const QString &text, bool withCancel = false, std::optional<QPoint> at = std::nullopt);

// The caption every message box carries when the caller gives none
// ("Tessel" + version text); set once by the main window.
void SetMessageCaption(const QString &caption);
QString MessageCaption();

// Tests and the headless companion answer boxes without showing them: the
// hook receives each request and returns the button to act as if pressed.
using TMessageHook = std::function<int(const TMessageRequest &)>;
void SetMessageHook(TMessageHook hook);

// Placement rule, separate so it can be tested: top-left at the point, then
// moved into the work area keeping 20 px from the left, right and top edges
// and 30 px from the bottom (96-dpi pixels scaled by dpiScale).
QRect PlaceMessageBox(const QRect &box, const QPoint &at, const QRect &workArea, qreal dpiScale);
