#pragma once
// "Edit text": one labelled line, optionally with a history list, opened at
// a screen point. Enter is OK, Esc is Cancel.
#include <QDialog>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <functional>

class QComboBox;
class QLabel;

struct TInputTextRequest {
    QPoint Pos;
    QString Title; // empty: the caption stays "Edit text"
    QString Label;
    QStringList History; // offered below the line; empty: none
};

class TInputTextDialog : public QDialog {
    Q_OBJECT
public:
    explicit TInputTextDialog(QWidget *parent = nullptr);

    void Prepare(const TInputTextRequest &request, const QString &text);
    QString Text() const;

    using THook = std::function<bool(const TInputTextRequest &request, QString &text)>;
    static THook Hook;
    // OK: text is the entered line. With history, the entered text goes to
    // its top (at most maxHistory entries, the same text once).
    static bool Ask(QWidget *parent, const TInputTextRequest &request, QString &text,
                    QStringList *history = nullptr, int maxHistory = 20);

    QLabel *lblText = nullptr;
    QComboBox *cbText = nullptr;
};
