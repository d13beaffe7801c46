#pragma once
// "Options for removing HTML tags": which tags keep a line break, and how
// the plain text is formatted.
#include "markup/core/textconvert.h"

#include <QDialog>
#include <functional>

class QCheckBox;
class QSpinBox;

class TRemoveTagsDialog : public QDialog {
    Q_OBJECT
public:
    explicit TRemoveTagsDialog(QWidget *parent = nullptr);

    void Prepare(const TRemoveTagsOptions &options);
    TRemoveTagsOptions Options() const;

    // OK: options holds the choices.
    static bool Execute(QWidget *parent, TRemoveTagsOptions &options);
    using THook = std::function<bool(TRemoveTagsOptions &options)>;
    static THook Hook;

    QCheckBox *cbParagraph = nullptr, *cbNewline = nullptr, *cbHeadLine = nullptr, *cbListLine = nullptr,
              *cbTableData = nullptr, *cbWrap = nullptr, *cbExtraLine = nullptr;
    QSpinBox *seLineLength = nullptr;
};
