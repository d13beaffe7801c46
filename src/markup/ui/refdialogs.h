#pragma once
// The link dialog for references (TURLEingabeDialog: HtmlRef for links,
// AreaRef for the areas of an image map) and the image dialog
// (TImageDialog). Both answer through a static Hook while one is set.
#include "markup/core/insertcommands.h"

#include <QDialog>
#include <QString>
#include <QStringList>
#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QToolButton;

// What the link dialog shows and hands back.
struct TLinkRefValues {
    QString Url, Text, Title, Target; // Target: "", "_blank", ...
};

struct TLinkRefRequest {
    QString Caption;
    QString Path; // the document's folder, links are relative to it
    QStringList Anchors; // offered by "Add local anchor" when the link names no file
    bool Area = false; // an image map's area: "Alt:" instead of "Text:", no target
    // The document's decimal separator for the size "Select file" copies:
    // 1 comma, 0 point, -1 the program-wide one.
    int DecComma = -1;
};

class TURLEingabeDialog : public QDialog {
    Q_OBJECT
public:
    explicit TURLEingabeDialog(QWidget *parent = nullptr);

    // The link dialog: AAttr's title and target are shown; on OK AAttr is
    // rebuilt from title and target, AText and aurl are the answers.
    static bool HtmlRef(QWidget *parent, const QString &ACaption, const QString &APath, QString &AAttr,
                        QString &AText, QString &aurl, int decComma = -1);
    // The same for an image map's area.
    static bool AreaRef(QWidget *parent, const QString &ACaption, const QString &APath, const QStringList &Anchors,
                        QString &AURL, QString &AText, QString &ATitle);

    using THook = std::function<bool(const TLinkRefRequest &request, TLinkRefValues &values)>;
    static THook Hook;

    void Prepare(const TLinkRefRequest &request, const TLinkRefValues &values);
    // The filter of "Select file": the user's own ("File filter for links")
    // or the pages, the pictures and all files.
    static QString LinkFilter();
    TLinkRefValues Values() const;

    QComboBox *cbFile = nullptr;
    QPushButton *btnSelectFile = nullptr;
    QToolButton *btnFilter = nullptr;
    QPushButton *btnAnchor = nullptr;
    QLabel *lblText = nullptr;
    QLineEdit *edText = nullptr;
    QLineEdit *edTitle = nullptr;
    QPushButton *btnCopyTitle = nullptr;
    QLabel *lblTarget = nullptr;
    QComboBox *cbTarget = nullptr;

private:
    static bool Run(QWidget *parent, const TLinkRefRequest &request, TLinkRefValues &values);
    void SelectFile();
    void AddLocalAnchor();
    void UpdateAnchorButton();
    void EditFilter();
    TLinkRefRequest FRequest;
};

struct TImageRequest {
    QString Path; // the document's folder
};

class TImageDialog : public QDialog {
    Q_OBJECT
public:
    explicit TImageDialog(QWidget *parent = nullptr);

    // AImg and AAttr in and out: the attribute text is parsed into the
    // fields and built again from them.
    static bool Execute(QWidget *parent, const QString &APath, QString &AImg, QString &AAttr);

    using THook = std::function<bool(const TImageRequest &request, QString &image, TImageAttrs &attrs)>;
    static THook Hook;

    void Prepare(const QString &path, const QString &image, const TImageAttrs &attrs);
    TImageAttrs Attrs() const;
    // Loads the picture of a link into the preview; false (and a message
    // when asked) when it is missing or not a picture. Remote links are
    // fetched into a temporary file that is removed again.
    bool LoadPreview(const QString &link, bool fillSize, bool tell);

    QComboBox *cbImage = nullptr;
    QPushButton *btnSelect = nullptr;
    QLabel *lblPreview = nullptr;
    QLineEdit *edAlt = nullptr, *edTitle = nullptr, *edWidth = nullptr, *edHeight = nullptr;
    QComboBox *cbAlign = nullptr;
    QSpinBox *seBorder = nullptr, *seHSpace = nullptr, *seVSpace = nullptr;

private:
    QString FPath;
    QString FUseMap, FOnClick;
    QSize FPictureSize;
};
