#pragma once
// The text dialog: a title, one or two labelled one-line text fields and
// optionally a check box. Each field starts with the caller's text,
// selected; two fields stand side by side, one spans the dialog.
#include <QDialog>
#include <QPoint>
#include <QString>
#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;

enum TSwitchMode : quint8 { tsNotVis, tsOff, tsOn }; // check box hidden, unchecked, checked

struct TTextEingabeRequest {
    QPoint Pos;
    QString Title;
    QString Desc1, Desc2, SwDesc; // Desc2 empty: one field
};

class TTextEingabe : public QDialog {
    Q_OBJECT
public:
    explicit TTextEingabe(QWidget *parent = nullptr);

    // OK: the texts and the check box state (unchanged when hidden).
    bool Execute(const QPoint &APos, const QString &Titel, const QString &Desc1, const QString &Desc2,
                 const QString &SwDesc, QString &AText, QString &BText, TSwitchMode &TSw);
    void Prepare(const QString &Titel, const QString &Desc1, const QString &Desc2, const QString &SwDesc,
                 const QString &AText, const QString &BText, TSwitchMode TSw);

    using THook = std::function<bool(const TTextEingabeRequest &request, QString &AText, QString &BText,
                                     TSwitchMode &TSw)>;
    static THook Hook;
    static bool Ask(QWidget *parent, const TTextEingabeRequest &request, QString &AText, QString &BText,
                    TSwitchMode &TSw);

    QLabel *lblA = nullptr;
    QLineEdit *edA = nullptr;
    QLabel *lblB = nullptr;
    QLineEdit *edB = nullptr;
    QCheckBox *cbSwitch = nullptr;
};
