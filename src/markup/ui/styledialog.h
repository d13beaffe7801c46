#pragma once
// "Select property": one value out of a short list, for the CSS commands.
// The items come as a comma text (markup/core/attrcommands.h,
// SplitCommaText); the first is preselected.
#include <QDialog>
#include <QPoint>
#include <QString>
#include <functional>
#include <optional>

class QLabel;
class QListWidget;
class QPushButton;

class TStyleDialog : public QDialog {
    Q_OBJECT
public:
    explicit TStyleDialog(QWidget *parent = nullptr);

    // Centred on the screen; OK: AStyle is the selected item.
    bool Execute(const QString &ACaption, const QString &AItems, QString &AStyle);
    // At APos (kept on the screen).
    bool Execute(const QPoint &APos, const QString &ACaption, const QString &AItems, QString &AStyle);

    void Prepare(const QString &ACaption, const QString &AItems);
    QString Selected() const;

    // pos is empty for the centred form.
    using THook = std::function<bool(std::optional<QPoint> pos, const QString &caption, const QString &items,
                                     QString &style)>;
    static THook Hook;
    static bool Ask(QWidget *parent, std::optional<QPoint> pos, const QString &caption, const QString &items,
                    QString &style);

    QLabel *lblPrompt = nullptr;
    QListWidget *lbItems = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;

private:
    bool Run(std::optional<QPoint> pos, const QString &ACaption, const QString &AItems, QString &AStyle);
};
