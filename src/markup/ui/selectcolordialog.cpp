/*
 * Offers 16 fixed and 16 changeable colours as panels, keeps one current selection and shows it in
 * a preview. Prepare copies the caller's list and colour into FList and FSelection; clicks and the
 * system colour dialog change only these copies, and Execute writes them back on OK. The state "no
 * color" lives in the check box, not in FSelection. SelectColor passes in the shared list, so
 * accepted changes reach its other users.
 */
#include "markup/ui/selectcolordialog.h"

#include "app/core/translation.h"
#include "markup/ui/dialogplace.h"

#include <QCheckBox>
#include <QColor>
#include <QColorDialog>
#include <QCursor>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TSelectColorDialog::THook TSelectColorDialog::Hook;

namespace {

// The byte order differs between the two types: red is 0x0000FF as a TColorRef but 0xFF0000 in the
// colour part of a QRgb.
QColor QColorOf(TColorRef c)
{
    return QColor::fromRgb(RgbFromColorRef(c));
}

TColorRef ColorRefOf(const QColor &c)
{
    // The mask leaves just the three colour bytes, the form in which FSelection is kept and
    // compared.
    return ColorRefFromRgb(c.rgb()) & 0xFFFFFF;
}

// The chosen panel carries a double frame so the choice stays visible.
QString PanelStyle(TColorRef c, bool chosen)
{
    // name() returns "#rrggbb" and mid(1) drops its "#", as the template has one already; red
    // becomes "#ff0000".
    return QStringLiteral("QPushButton { background-color: #%1; border: %2; }"
                          "QPushButton:hover { border: 2px solid #000000; }")
        .arg(QColorOf(c).name().mid(1),
             chosen ? QStringLiteral("3px double #000000") : QStringLiteral("1px solid #808080"));
}

QPushButton *MakePanel(QWidget *parent)
{
    auto *b = new QPushButton(parent);
    b->setFixedSize(26, 22);
    b->setFocusPolicy(Qt::TabFocus);
    // An auto-default button becomes the default while it has the focus; Enter on a panel would
    // then pick its colour instead of pressing OK.
    b->setAutoDefault(false);
    return b;
}

// Not owned: a bound list must stay alive until another list or nullptr is bound.
TColorList *gBoundColors = nullptr;

} // namespace

TSelectColorDialog::TSelectColorDialog(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(tl("Select color"));
    auto *lay = new QVBoxLayout(this);

    lay->addWidget(new QLabel(tl("Basic colors:"), this));
    auto *basic = new QGridLayout;
    basic->setSpacing(3);

    for (int i = 0; i < 16; ++i) {
        QPushButton *b = MakePanel(this);
        const TColorRef c = BasicColors()[size_t(i)];
        b->setToolTip(ColorToHex(c));
        b->setObjectName(QStringLiteral("BasicColor%1").arg(i));
        connect(b, &QPushButton::clicked, this, [this, c] { SelectPanel(c); });
        // Two rows of eight: panel 10 goes to row 1, column 2.
        basic->addWidget(b, i / 8, i % 8);
        BasicPanels << b;
    }
    lay->addLayout(basic);
    lay->setAlignment(basic, Qt::AlignHCenter);

    lay->addWidget(new QLabel(tl("Additional colors:"), this));
    auto *extra = new QGridLayout;
    extra->setSpacing(3);

    for (int i = 0; i < 16; ++i) {
        QPushButton *b = MakePanel(this);
        b->setObjectName(QStringLiteral("AdditionalColor%1").arg(i));
        // Captures the index, unlike the basic panels, because Prepare and OtherColor replace the
        // entries of FList and a click must take the current one.
        connect(b, &QPushButton::clicked, this, [this, i] { SelectPanel(FList[size_t(i)]); });
        extra->addWidget(b, i / 8, i % 8);
        AdditionalPanels << b;
    }
    lay->addLayout(extra);
    lay->setAlignment(extra, Qt::AlignHCenter);

    btnOther = new QPushButton(tl("Select other color"), this);
    btnOther->setAutoDefault(false);
    connect(btnOther, &QPushButton::clicked, this, [this] { OtherColor(); });
    lay->addWidget(btnOther);

    auto *sel = new QHBoxLayout;
    sel->addWidget(new QLabel(tl("Selection:"), this));
    pnlSelection = new QLabel(this);
    pnlSelection->setFixedSize(60, 26);
    pnlSelection->setFrameShape(QFrame::Box);
    pnlSelection->setAutoFillBackground(true);
    sel->addWidget(pnlSelection);
    sel->addStretch(1);
    cbNoColor = new QCheckBox(tl("no color"), this);
    // FSelection is left alone here, so unchecking the box brings the last colour back.
    connect(cbNoColor, &QCheckBox::toggled, this, [this] { ShowSelection(); });
    sel->addWidget(cbNoColor);
    lay->addLayout(sel);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btnOK = new QPushButton(tl("OK"), this);
    btnOK->setDefault(true);
    btnCancel = new QPushButton(tl("Cancel"), this);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    lay->addLayout(buttons);
}

void TSelectColorDialog::Prepare(const QString &ATitle, TColorRef ACol, const TColorList &AList)
{
    setWindowTitle(ATitle.isEmpty() ? tl("Select color") : ATitle);
    FList = AList;
    ShowPanels();
    // Blocked because FSelection still holds the old colour at this point; ShowSelection runs once
    // below, when both are set.
    const QSignalBlocker block(cbNoColor);
    cbNoColor->setChecked(ACol == NoColor);
    // NoColor is not stored as a selection; black takes its place and appears if the user unchecks
    // the box.
    FSelection = ACol == NoColor ? 0 : ACol & 0xFFFFFF;
    ShowSelection();
    FitWidthToTitle(this);
    adjustSize();
}

// Updates only the tooltips of the additional panels. Their colours are painted by ShowSelection,
// so both must run after FList changes.
void TSelectColorDialog::ShowPanels()
{
    for (int i = 0; i < 16; ++i)
        AdditionalPanels[i]->setToolTip(ColorToHex(FList[size_t(i)]));
}

void TSelectColorDialog::ShowSelection()
{
    const bool none = cbNoColor->isChecked();
    for (int i = 0; i < 16; ++i) {
        const TColorRef b = BasicColors()[size_t(i)], a = FList[size_t(i)];
        // The match is by value: if the same colour sits in several panels, each of them gets the
        // frame.
        BasicPanels[i]->setStyleSheet(PanelStyle(b, !none && b == FSelection));
        AdditionalPanels[i]->setStyleSheet(PanelStyle(a, !none && a == FSelection));
    }
    QPalette pal = pnlSelection->palette();
    // With no colour chosen the preview takes the dialog's own background and so looks empty.
    pal.setColor(QPalette::Window, cbNoColor->isChecked() ? palette().color(QPalette::Window) : QColorOf(FSelection));
    pnlSelection->setPalette(pal);
    pnlSelection->setToolTip(cbNoColor->isChecked() ? QString() : ColorToHex(FSelection));
}

void TSelectColorDialog::SelectPanel(TColorRef color)
{
    FSelection = color & 0xFFFFFF;
    const QSignalBlocker block(cbNoColor);
    cbNoColor->setChecked(false);
    ShowSelection();
}

TColorRef TSelectColorDialog::Selection() const
{
    return cbNoColor->isChecked() ? NoColor : FSelection;
}

// Edits the additional colours and picks a new selection in Qt's colour dialog. Cancel returns
// before FList or FSelection is touched; the custom colours stored in QColorDialog are static and
// are filled again from FList on the next call.
void TSelectColorDialog::OtherColor()
{
    // The system dialog's custom colours are the program's additional ones.
    for (int i = 0; i < 16; ++i)
        QColorDialog::setCustomColor(i, QColorOf(FList[size_t(i)]));
    QColorDialog dlg(QColorOf(FSelection), this);
    // A native dialog would keep its own custom colours.
    dlg.setOption(QColorDialog::DontUseNativeDialog);
    dlg.setWindowTitle(windowTitle());
    if (dlg.exec() != QDialog::Accepted)
        return;
    // The user may have changed several custom colours, whichever one was selected, so the whole
    // set is read back. SelectPanel below then repaints the panels.
    for (int i = 0; i < 16; ++i)
        FList[size_t(i)] = ColorRefOf(QColorDialog::customColor(i));
    ShowPanels();
    SelectPanel(ColorRefOf(dlg.selectedColor()));
}

bool TSelectColorDialog::Execute(const QPoint &APos, const QString &ATitle, TColorRef &ACol, TColorList &AList)
{
    Prepare(ATitle, ACol, AList);
    PlaceDialogAt(this, APos);
    if (exec() != QDialog::Accepted)
        return false;
    AList = FList;
    ACol = Selection();
    return true;
}

bool TSelectColorDialog::Ask(QWidget *parent, const QPoint &pos, const QString &title, TColorRef &color,
                             TColorList &list)
{
    if (Hook)
        return Hook(pos, title, color, list);
    TSelectColorDialog dlg(parent);
    return dlg.Execute(pos, title, color, list);
}

TColorList &ProgramAdditionalColors()
{
    // Created with the defaults on the first call and used while nothing is bound. Changes made to
    // it are not carried over to a list bound later.
    static TColorList own = DefaultAdditionalColors();
    return gBoundColors ? *gBoundColors : own;
}

void BindAdditionalColors(TColorList *list)
{
    gBoundColors = list;
}

bool SelectColor(QWidget *parent, const QString &title, TColorRef &color)
{
    QString t = title;
    t.remove(u'&');
    return TSelectColorDialog::Ask(parent, QCursor::pos(), t, color, ProgramAdditionalColors());
}
