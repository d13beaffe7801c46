#pragma once
// THtmlOptionsDialog ("&View .."): the editor look of one file type - font,
// background, tabs, margins, gutter, line numbers, editing options,
// highlighting and its extensions, and the colours and styles of the
// highlighter's token classes. It works on copies: Cancel changes nothing.
#include "app/core/programsettings.h"
#include "document/core/doctypes.h"
#include "document/core/tokenattributes.h"

#include <QDialog>
#include <QFont>
#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;
class QGroupBox;
class THighlighter;

class THtmlOptionsDialog : public QDialog {
    Q_OBJECT
public:
    explicit THtmlOptionsDialog(QWidget *parent = nullptr);

    // highlighter: the type's (nullptr for text). True on OK: props and the
    // highlighter's classes then hold the new values.
    bool Execute(THighlighter *highlighter, TEditorTypeSettings &props, TFileTypes type);

    // The colour and font questions; tests replace them. The colour one
    // gets the dialog title and the current colour and returns an invalid
    // colour on Cancel; the font one returns false on Cancel.
    using TColorAsk = std::function<QColor(const QString &title, const QColor &current)>;
    using TFontAsk = std::function<bool(QFont &font)>;
    static void SetColorAsk(TColorAsk ask);
    static void SetFontAsk(TFontAsk ask);

    // The fields, for tests and the screenshot.
    QCheckBox *Box(const char *objectName) const;
    QListWidget *ClassList() const { return FClasses; }
    QLineEdit *Extensions() const { return FTypes; }
    QPushButton *Button(const char *objectName) const;
    QSpinBox *Spin(const char *objectName) const;
    QLabel *Sample() const { return FSample; }
    const TTokenAttributes &WorkingClasses() const { return FAttrs; }

private:
    void ShowClass();
    // The attribute index of the chosen row (-1 for none).
    int CurrentClass() const;
    void ChangeClass(const std::function<void(TTokenAttribute &)> &change);
    void ShowBgButton();

    TTokenAttributes FAttrs;
    QStringList FCaptions;
    QFont FFont;
    TColorRef FBg = 0xFFFFFF;
    QGroupBox *FHlGroup = nullptr;
    QCheckBox *FHighlight = nullptr;
    QLineEdit *FTypes = nullptr;
    QListWidget *FClasses = nullptr;
    QLabel *FSample = nullptr;
    QCheckBox *FBold = nullptr, *FItalic = nullptr, *FUnderline = nullptr;
    QCheckBox *FOptionBoxes[7] = {};
    QCheckBox *FGutter = nullptr, *FShowNumbers = nullptr, *FZeros = nullptr;
    QSpinBox *FTabWidth = nullptr, *FRightEdge = nullptr, *FDigits = nullptr;
    QPushButton *FBgButton = nullptr;
    bool FFilling = false;
};
