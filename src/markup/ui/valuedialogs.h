#pragma once
// Small dialogs of the reference commands: one item out of a list, a mail
// address, a date in a chosen format, a file's size, and the file question
// the size and hash commands ask. Each answers through its static Hook
// while one is set (tests, headless use).
#include <QDate>
#include <QDialog>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <functional>

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;

// ---- "Select item from list" ---------------------------------------------------

struct TSelectFromListRequest {
    QString Title;
    QString Description;
    QStringList Items;
    bool AllowPrompt = false; // offers "Prompt"
};

class TSelectFromListDialog : public QDialog {
    Q_OBJECT
public:
    enum TResult { srOk = 1, srCancel = 2, srPrompt = 6 };
    explicit TSelectFromListDialog(QWidget *parent = nullptr);
    void Prepare(const TSelectFromListRequest &request);

    using THook = std::function<int(const TSelectFromListRequest &request, int &index)>;
    static THook Hook;
    // srOk with index, srCancel, or srPrompt.
    static int Ask(QWidget *parent, const TSelectFromListRequest &request, int &index);

    QLabel *lblDescription = nullptr;
    QListWidget *lbItems = nullptr;
    QPushButton *btnPrompt = nullptr;
};

// ---- mail address ---------------------------------------------------------------

class TMailAdrDialog : public QDialog {
    Q_OBJECT
public:
    explicit TMailAdrDialog(QWidget *parent = nullptr);

    // text in: split at its first "@"; out: name part + base ("@" put in
    // front of a base without one). Both lists get their part on top.
    static bool Execute(QWidget *parent, const QPoint &pos, QStringList &names, QStringList &bases, QString &text);

    // Answers with the name part and the base.
    using THook = std::function<bool(const QStringList &names, const QStringList &bases, QString &name,
                                     QString &base)>;
    static THook Hook;

    QComboBox *cbName = nullptr;
    QComboBox *cbBase = nullptr;
};

// ---- date -----------------------------------------------------------------------

class TDateDialog : public QDialog {
    Q_OBJECT
public:
    explicit TDateDialog(QWidget *parent = nullptr);

    // format: index of DateFormats() in and out; OK: text is the date in
    // that format.
    static bool Execute(QWidget *parent, int &format, const QString &date, QString &text);

    using THook = std::function<bool(int &format, QDate &date)>;
    static THook Hook;

    QDateEdit *dpDate = nullptr;
    QListWidget *lbFormats = nullptr;

private:
    void FillFormats();
};

// ---- file size ------------------------------------------------------------------

class TFileSizeDialog : public QDialog {
    Q_OBJECT
public:
    explicit TFileSizeDialog(QWidget *parent = nullptr);

    // fileName in and out; decimal (base 1000) and comma in and out; OK:
    // size is the size text as entered, readable.
    static bool Execute(QWidget *parent, QString &fileName, bool &decimal, bool &comma, qint64 &size);

    // Answers with the size text the user leaves in the field.
    using THook = std::function<bool(const QString &fileName, bool &decimal, bool &comma, QString &sizeText)>;
    static THook Hook;

    QLineEdit *edFile = nullptr;
    QLineEdit *edSize = nullptr;
    QRadioButton *rbDecimal = nullptr, *rbBinary = nullptr, *rbComma = nullptr, *rbPoint = nullptr;

private:
    void UpdateSize();
};

// ---- the file question ------------------------------------------------------------

// An existing file to read; empty when cancelled.
QString AskOpenFile(QWidget *parent, const QString &title, const QString &filter, const QString &start);
extern std::function<QString(const QString &title, const QString &start)> AskOpenFileHook;
