/*
 * Builds a dialog over working copies of one file type's editor settings and token colours. The
 * constructor makes and wires the widgets; Execute then fills them from its arguments, runs the
 * dialog and writes the values back after OK. Changes to a token class pass through ChangeClass,
 * which edits the chosen entry of FAttrs and calls ShowClass to redraw the sample and the style
 * boxes. Font and background changes update FFont and FBg and take the same redraw path. The
 * replaceable colour and font questions are file-level state, shared by the dialogs of the whole
 * program.
 */
#include "document/ui/htmloptionsdialog.h"

#include "app/ui/dialogbuttons.h"
#include "app/core/translation.h"
#include "document/core/editorprefs.h"
#include "document/ui/highlighter.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QFontDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {
// Empty by default, and askColor then falls back to the Qt dialog. A function set here stays in
// force for later dialogs, so a test that wants the Qt dialog back has to pass an empty function.
THtmlOptionsDialog::TColorAsk gColorAsk;
THtmlOptionsDialog::TFontAsk gFontAsk;

// fromRgb() ignores alpha, so the result is opaque. Attribute colours are compared with clNone
// before they come here, because an unset colour has to be replaced by a default first.
QColor qColor(quint32 ref) { return QColor::fromRgb(RgbFromColorRef(ref)); }
quint32 colorRef(const QColor &c) { return ColorRefFromRgb(c.rgb()); }

// QColorDialog::getColor also returns an invalid colour on Cancel, so both branches follow one
// contract and the callers just test isValid().
QColor askColor(QWidget *parent, const QString &title, const QColor &current)
{
    if (gColorAsk)
        return gColorAsk(title, current);
    return QColorDialog::getColor(current, parent, title);
}
} // namespace

void THtmlOptionsDialog::SetColorAsk(TColorAsk ask) { gColorAsk = std::move(ask); }
void THtmlOptionsDialog::SetFontAsk(TFontAsk ask) { gFontAsk = std::move(ask); }

THtmlOptionsDialog::THtmlOptionsDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("HtmlOptionsDialog"));
    auto *lay = new QVBoxLayout(this);
    auto *cols = new QHBoxLayout;
    lay->addLayout(cols);

    // Syntax highlighting
    FHlGroup = new QGroupBox(tl("Syntax highlighting"), this);
    auto *hl = new QGridLayout(FHlGroup);
    FHighlight = new QCheckBox(tl("Use on these types:"), FHlGroup);
    FHighlight->setObjectName(QStringLiteral("cbHighlight"));
    FTypes = new QLineEdit(FHlGroup);
    FTypes->setObjectName(QStringLiteral("edTypes"));
    hl->addWidget(FHighlight, 0, 0, 1, 3);
    hl->addWidget(FTypes, 1, 0, 1, 3);
    FClasses = new QListWidget(FHlGroup);
    FClasses->setObjectName(QStringLiteral("lbClasses"));
    hl->addWidget(FClasses, 2, 0, 5, 2);
    FSample = new QLabel(FHlGroup);
    FSample->setObjectName(QStringLiteral("lblSample"));
    FSample->setAutoFillBackground(true);
    FSample->setFrameShape(QFrame::Box);
    FSample->setAlignment(Qt::AlignCenter);
    // The captions' samples ("<body> <b>") are text, never markup.
    FSample->setTextFormat(Qt::PlainText);
    FSample->setMinimumHeight(48);
    FSample->setMaximumHeight(64);
    hl->addWidget(FSample, 7, 0, 1, 3);
    hl->setRowStretch(6, 1);
    auto *fore = new QPushButton(tl("Foreground"), FHlGroup);
    fore->setObjectName(QStringLiteral("btnForeground"));
    auto *back = new QPushButton(tl("Background"), FHlGroup);
    back->setObjectName(QStringLiteral("btnBackground"));
    FBold = new QCheckBox(tl("Bold"), FHlGroup);
    FBold->setObjectName(QStringLiteral("cbBold"));
    FItalic = new QCheckBox(tl("Italic"), FHlGroup);
    FItalic->setObjectName(QStringLiteral("cbItalic"));
    FUnderline = new QCheckBox(tl("Underline"), FHlGroup);
    FUnderline->setObjectName(QStringLiteral("cbUnderline"));
    hl->addWidget(fore, 2, 2);
    hl->addWidget(back, 3, 2);
    hl->addWidget(FBold, 4, 2);
    hl->addWidget(FItalic, 5, 2);
    hl->addWidget(FUnderline, 6, 2);
    cols->addWidget(FHlGroup, 1);

    auto *right = new QVBoxLayout;
    cols->addLayout(right);
    // The dialog is the first parent; adding the widget to a group box's layout moves it into that
    // box. Spin() and Box() still find it, because findChild searches the whole tree below the
    // dialog. The range also limits loaded values: a stored tab width of 0 is shown as 1 and goes
    // back as 1 on OK.
    auto spin = [this](const char *name, int min, int max) {
        auto *s = new QSpinBox(this);
        s->setObjectName(QString::fromLatin1(name));
        s->setRange(min, max);
        return s;
    };
    auto box = [this](const char *name, const QString &caption) {
        auto *b = new QCheckBox(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        return b;
    };
    // Tabs
    auto *tabs = new QGroupBox(tl("Tabs"), this);
    // The underscore keeps this layout apart from tl(), which is called for captions while the
    // layout is in scope.
    auto *tl_ = new QGridLayout(tabs);
    // The position in FOptionBoxes is the option number that Execute passes to
    // editorprefs::OptionChecked and, by array order, to ApplyOptionBoxes. Moving a box to another
    // index would tie its caption to a different option.
    FOptionBoxes[0] = box("cbSmartTabs", tl("Automatic"));
    FOptionBoxes[1] = box("cbTabsToSpaces", tl("Fill with spaces"));
    FTabWidth = spin("spTabWidth", 1, 64);
    tl_->addWidget(FOptionBoxes[0], 0, 0, 1, 2);
    tl_->addWidget(FOptionBoxes[1], 1, 0, 1, 2);
    tl_->addWidget(new QLabel(tl("Tabwidth:"), tabs), 2, 0);
    tl_->addWidget(FTabWidth, 2, 1);
    right->addWidget(tabs);
    // Margins
    auto *margins = new QGroupBox(tl("Margins"), this);
    auto *ml = new QGridLayout(margins);
    FGutter = box("cbGutter", tl("Gutter at left margin"));
    FRightEdge = spin("spRightEdge", 0, 1000);
    ml->addWidget(FGutter, 0, 0, 1, 2);
    ml->addWidget(new QLabel(tl("Right edge marker at:"), margins), 1, 0);
    ml->addWidget(FRightEdge, 1, 1);
    right->addWidget(margins);
    // Line numbers
    auto *numbers = new QGroupBox(tl("Line numbers"), this);
    auto *nl = new QGridLayout(numbers);
    FShowNumbers = box("cbLineNumbers", tl("Show"));
    FZeros = box("cbLeadingZeros", tl("Leading zeros"));
    FDigits = spin("spDigits", 1, 20);
    nl->addWidget(FShowNumbers, 0, 0);
    nl->addWidget(FZeros, 0, 1);
    nl->addWidget(new QLabel(tl("Digits:"), numbers), 1, 0);
    nl->addWidget(FDigits, 1, 1);
    right->addWidget(numbers);
    // other
    auto *other = new QGroupBox(tl("other"), this);
    auto *ol = new QVBoxLayout(other);
    FOptionBoxes[2] = box("cbAutoIndent", tl("Automatic indent"));
    FOptionBoxes[3] = box("cbSpecialChars", tl("Show special characters"));
    FOptionBoxes[4] = box("cbAltColumns", tl("Mark columns with Alt"));
    FOptionBoxes[5] = box("cbScrollPastEol", tl("Cursor behind line and"));
    FOptionBoxes[6] = box("cbKeepCaretX", tl("Keep cursor position"));
    for (int i = 2; i < 7; ++i)
        ol->addWidget(FOptionBoxes[i]);
    right->addWidget(other);
    auto *fontRow = new QHBoxLayout;
    auto *fontBtn = new QPushButton(tl("Font"), this);
    fontBtn->setObjectName(QStringLiteral("btnFont"));
    FBgButton = new QPushButton(tl("Bg. Color"), this);
    FBgButton->setObjectName(QStringLiteral("btnBgColor"));
    fontRow->addWidget(fontBtn);
    fontRow->addWidget(FBgButton);
    right->addLayout(fontRow);
    right->addStretch(1);

    auto *bb = OkCancelButtons(this);
    lay->addWidget(bb);

    // The row number in the signal is dropped on purpose: rows and attribute indexes drift apart
    // once a class is left out of the list, so ShowClass asks CurrentClass for the index.
    connect(FClasses, &QListWidget::currentRowChanged, this, &THtmlOptionsDialog::ShowClass);
    connect(fore, &QPushButton::clicked, this, [this] {
        const int i = CurrentClass();
        if (i < 0 || i >= FAttrs.size())
            return;
        const QColor c = askColor(this, tl("Syntax highlighting: foreground color"),
                                  FAttrs[i].Foreground == clNone ? QColor(Qt::black) : qColor(FAttrs[i].Foreground));
        if (c.isValid())
            ChangeClass([&](TTokenAttribute &a) { a.Foreground = colorRef(c); });
    });
    connect(back, &QPushButton::clicked, this, [this] {
        const int i = CurrentClass();
        if (i < 0 || i >= FAttrs.size())
            return;
        // Same rule as for the foreground, with white standing in for an unset background.
        const QColor c = askColor(this, tl("Syntax highlighting: background color"),
                                  FAttrs[i].Background == clNone ? QColor(Qt::white) : qColor(FAttrs[i].Background));
        if (c.isValid())
            ChangeClass([&](TTokenAttribute &a) { a.Background = colorRef(c); });
    });
    const std::pair<QCheckBox *, int> styles[] = {{FBold, fsBold}, {FItalic, fsItalic}, {FUnderline, fsUnderline}};
    for (const auto &[b, bit] : styles) {
        // A lambda cannot capture a structured binding in C++17, so the bit is copied into a plain
        // variable first.
        const int flag = bit;
        connect(b, &QCheckBox::toggled, this, [this, flag](bool on) {
            // ShowClass sets these boxes one after another and their signals arrive at once.
            // Without the FFilling test, filling Bold would run ChangeClass, and through it
            // ShowClass again, in the middle of the fill. For a real click only the one bit is set
            // or cleared, so the other styles of the class stay.
            if (!FFilling)
                ChangeClass([&](TTokenAttribute &a) { a.Style = on ? (a.Style | flag) : (a.Style & ~flag); });
        });
    }
    // "Keep cursor position" is meaningless while the cursor may go behind
    // the line end; its state stays.
    connect(FOptionBoxes[5], &QCheckBox::toggled, this, [this](bool on) { FOptionBoxes[6]->setEnabled(!on); });
    connect(fontBtn, &QPushButton::clicked, this, [this] {
        // The question works on a copy, so a Cancel leaves FFont as it was even if the copy was
        // altered.
        QFont f = FFont;
        bool ok;
        if (gFontAsk) {
            ok = gFontAsk(f);
        } else {
            QFontDialog dlg(FFont, this);
            dlg.setOption(QFontDialog::MonospacedFonts, false);
            ok = dlg.exec() == QDialog::Accepted;
            f = dlg.selectedFont();
        }
        if (ok) {
            FFont = f;
            ShowClass();
        }
    });
    connect(FBgButton, &QPushButton::clicked, this, [this] {
        const QColor c = askColor(this, tl("Select background color"), qColor(FBg));
        if (c.isValid()) {
            FBg = colorRef(c);
            ShowBgButton();
            ShowClass();
        }
    });
}

// Matches the widget type as well as the name: an unknown name, or the name of another kind of
// widget, gives nullptr.
QCheckBox *THtmlOptionsDialog::Box(const char *objectName) const
{
    return findChild<QCheckBox *>(QString::fromLatin1(objectName));
}
QPushButton *THtmlOptionsDialog::Button(const char *objectName) const
{
    return findChild<QPushButton *>(QString::fromLatin1(objectName));
}
QSpinBox *THtmlOptionsDialog::Spin(const char *objectName) const
{
    return findChild<QSpinBox *>(QString::fromLatin1(objectName));
}

void THtmlOptionsDialog::ShowBgButton()
{
    // name() gives the #rrggbb form, so 0xFFFFFF becomes "background-color: #ffffff".
    FBgButton->setStyleSheet(QStringLiteral("background-color: %1").arg(qColor(FBg).name()));
}

// The index comes from the item's user data, not from its row. If class 1 was left out of the
// list, the second row carries 2.
int THtmlOptionsDialog::CurrentClass() const
{
    const QListWidgetItem *item = FClasses->currentItem();
    return item ? item->data(Qt::UserRole).toInt() : -1;
}

// Starts from the dialog's font, but bold, italic and underline come from the class alone, so a
// bold editor font does not make the sample of a plain class bold. With no valid class chosen the
// sample is emptied and the style boxes keep their last state.
void THtmlOptionsDialog::ShowClass()
{
    const int i = CurrentClass();
    QFont f = FFont;
    QPalette pal = FSample->palette();
    if (i < 0 || i >= FAttrs.size()) {
        FSample->clear();
        return;
    }
    const TTokenAttribute &a = FAttrs[i];
    f.setBold(a.Style & fsBold);
    f.setItalic(a.Style & fsItalic);
    f.setUnderline(a.Style & fsUnderline);
    pal.setColor(QPalette::Window, a.Background == clNone ? QColor(Qt::white) : qColor(a.Background));
    pal.setColor(QPalette::WindowText, a.Foreground == clNone ? QColor(Qt::black) : qColor(a.Foreground));
    FSample->setPalette(pal);
    FSample->setFont(f);
    FSample->setText(editorprefs::SampleOfCaption(FCaptions.value(i)));
    FFilling = true;
    FBold->setChecked(a.Style & fsBold);
    FItalic->setChecked(a.Style & fsItalic);
    FUnderline->setChecked(a.Style & fsUnderline);
    FFilling = false;
}

// The one path by which the colour buttons and style boxes alter a class. It edits the working
// copy in place, then redraws; with no row chosen the change is not called at all.
void THtmlOptionsDialog::ChangeClass(const std::function<void(TTokenAttribute &)> &change)
{
    const int i = CurrentClass();
    if (i < 0 || i >= FAttrs.size())
        return;
    change(FAttrs[i]);
    ShowClass();
}

bool THtmlOptionsDialog::Execute(THighlighter *highlighter, TEditorTypeSettings &props, TFileTypes type)
{
    setWindowTitle(editorprefs::DialogTitle(type));
    // Without a highlighter the list is empty. That also ends the loop below before its first
    // pass, so the null highlighter is not dereferenced there.
    FAttrs = highlighter ? highlighter->Attributes() : TTokenAttributes{};
    FCaptions = editorprefs::ClassCaptions(type);
    // The list offers the classes the type names; a highlighter with more
    // keeps the others unchanged.
    FClasses->clear();
    // A class the lexer has no style for would change nothing: left out.
    for (int i = 0; i < FCaptions.size() && i < FAttrs.size(); ++i)
        if (highlighter->ClassHasStyles(i)) {
            // Giving the list as parent appends the item and hands over ownership.
            auto *item = new QListWidgetItem(FCaptions[i], FClasses);
            item->setData(Qt::UserRole, i);
        }
    const bool text = !highlighter;
    FHighlight->setChecked(!text && props.Highlight);
    FHighlight->setEnabled(!text);
    FHlGroup->setEnabled(!text);
    FTypes->setText(props.Types);
    FFont = QFont(props.Font, props.FontSize);
    // FontStyle is a bit set: 1 is bold and 2 is italic.
    FFont.setBold(props.FontStyle & 1);
    FFont.setItalic(props.FontStyle & 2);
    FBg = props.BackgroundColor;
    ShowBgButton();
    for (int i = 0; i < 7; ++i)
        FOptionBoxes[i]->setChecked(editorprefs::OptionChecked(quint32(props.Options), i));
    // The toggled signal fires only on a change, so the handler may not have run while the boxes
    // were filled; the enabled state is therefore set directly.
    FOptionBoxes[6]->setEnabled(!FOptionBoxes[5]->isChecked());
    FTabWidth->setValue(props.TabWidth);
    FRightEdge->setValue(props.RightEdge);
    FGutter->setChecked(props.Gutter);
    FShowNumbers->setChecked(props.LineNumbers);
    FZeros->setChecked(props.LeadingZeroes);
    FDigits->setValue(props.Digits);
    FClasses->setCurrentRow(FClasses->count() > 0 ? 0 : -1);
    // Needed although the row was just set: setting -1 on an empty list changes nothing and emits
    // nothing, and the sample of an earlier run would stay.
    ShowClass();
    // The arguments are written only below this point, which is what makes Cancel leave them
    // alone.
    if (exec() != QDialog::Accepted)
        return false;

    if (highlighter)
        highlighter->SetAttributes(FAttrs);
    props.Gutter = FGutter->isChecked();
    props.LineNumbers = FShowNumbers->isChecked();
    props.LeadingZeroes = FZeros->isChecked();
    props.Digits = FDigits->value();
    props.Highlight = !text && FHighlight->isChecked();
    bool checked[7];
    for (int i = 0; i < 7; ++i)
        checked[i] = FOptionBoxes[i]->isChecked();
    props.Options = int(editorprefs::ApplyOptionBoxes(quint32(props.Options), checked));
    props.TabWidth = FTabWidth->value();
    props.RightEdge = FRightEdge->value();
    props.Font = FFont.family();
    // pointSize() is -1 for a font sized in pixels; the lower limit then stores 1.
    props.FontSize = std::max(1, FFont.pointSize());
    // Each style adds its own bit, so a bold italic font gives 1 | 2 = 3.
    props.FontStyle = (FFont.bold() ? 1 : 0) | (FFont.italic() ? 2 : 0) | (FFont.underline() ? 4 : 0)
                      | (FFont.strikeOut() ? 8 : 0);
    props.BackgroundColor = FBg;
    props.Types = editorprefs::NormalizeExtensions(FTypes->text());
    return true;
}
