#pragma once
// "Edit text": one line of text under a description, OK and Cancel. With a
// list of offers the line is a combo box offering them.
#include <QDialog>
#include <QPoint>
#include <QStringList>
#include <optional>

class QComboBox;
class QLabel;

class TEditTextDialog : public QDialog {
    Q_OBJECT
public:
    explicit TEditTextDialog(QWidget *parent = nullptr);
    // Shows the dialog (top-left at `at` when given); true on OK with text
    // set to the line as entered.
    bool Execute(const QString &title, const QString &description, QString &text,
                 const QStringList &offers = {}, std::optional<QPoint> at = std::nullopt);
    QComboBox *Edit() const { return FEdit; }

private:
    QLabel *FDescription = nullptr;
    QComboBox *FEdit = nullptr;
};
