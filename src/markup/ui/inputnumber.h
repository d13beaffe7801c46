#pragma once
// The two-number dialog: a title and one or two labelled whole-number
// fields with up/down buttons. The second field is hidden when it has no
// label. Created for each use and released afterwards.
#include <QDialog>
#include <QPoint>
#include <QString>
#include <functional>

class QLabel;
class QSpinBox;

struct TNumberField {
    int Min = 1;
    int Max = 1000;
    int Step = 1;
    int Mode = 0; // adaptive step: 0 none, 1 or 2 (AdaptiveStep)
};

struct TInputNumberRequest {
    QPoint Pos;
    QString Title;
    QString Desc1, Desc2; // Desc2 empty: one field
    TNumberField Field1, Field2;
};

class TInputNumber : public QDialog {
    Q_OBJECT
public:
    explicit TInputNumber(QWidget *parent = nullptr);

    TNumberField Field1, Field2; // set before Execute

    // The first field shows Desc1 and AVal, the second Desc2 and BVal.
    bool Execute(const QPoint &APos, const QString &Titel, int &BVal, int &AVal, const QString &Desc2,
                 const QString &Desc1);
    void Prepare(const QString &Titel, int BVal, int AVal, const QString &Desc2, const QString &Desc1);

    using THook = std::function<bool(const TInputNumberRequest &request, int &BVal, int &AVal)>;
    static THook Hook;
    // The hook when set, else a dialog with the request's fields.
    static bool Ask(QWidget *parent, const TInputNumberRequest &request, int &BVal, int &AVal);

    QLabel *lblA = nullptr;
    QSpinBox *seA = nullptr;
    QLabel *lblB = nullptr;
    QSpinBox *seB = nullptr;

private:
    void ApplyField(QSpinBox *box, const TNumberField &f, QMetaObject::Connection &conn);
    QMetaObject::Connection FConnA, FConnB;
};
