/*
 * Couples an editable combo box to a history list and draws it as a plain text field while the
 * list is empty or the box is read-only. Each change of the list runs the hook set in the
 * constructor, which calls UpdateList to refill the box and UpdateLook to choose the appearance.
 * Losing the focus feeds the text into the list, and the destructor writes the list back if both
 * INI names are known.
 */
#include "app/ui/historycombo.h"

#include <QFileInfo>
#include <QFocusEvent>
#include <QLineEdit>
#include <QResizeEvent>
#include <QPainter>
#include <QStyle>

THistoryCombo::THistoryCombo(QWidget *parent)
    : QComboBox(parent)
    , FHistory(THistoryList::DefaultMaxLen)
{
    setEditable(true);
    // The list is ours: Return must not add entries behind its back.
    setInsertPolicy(QComboBox::NoInsert);
    // Whoever changes the list, the box shows it at once.
    FHistory.SetOnChange([this] { UpdateList(); });
    UpdateLook();
}

THistoryCombo::~THistoryCombo()
{
    if (!FIniFileName.isEmpty() && !FIniSection.isEmpty())
        SaveToIni();
}

void THistoryCombo::SetMaxItems(int n)
{
    FHistory.SetMaxLen(n);
}

void THistoryCombo::SetReadOnly(bool readOnly)
{
    FReadOnly = readOnly;
    if (lineEdit())
        lineEdit()->setReadOnly(readOnly);
    UpdateLook();
}

void THistoryCombo::LoadFromIni(const QString &iniName, const QString &section)
{
    // The names are kept even when the file does not exist yet, so that a later SaveToIni can
    // still write there.
    FIniFileName = iniName;
    FIniSection = section;
    if (QFileInfo::exists(iniName)) {
        FHistory.LoadFromIni(iniName, section);
    }
}

bool THistoryCombo::SaveToIni() const
{
    if (FIniFileName.isEmpty() || FIniSection.isEmpty())
        return false;
    return FHistory.SaveToIni(FIniFileName, FIniSection, FEraseSection);
}

void THistoryCombo::AddItem(const QString &s)
{
    FHistory.AddString(s);
}

void THistoryCombo::DeleteItem(const QString &s)
{
    FHistory.RemString(s);
}

int THistoryCombo::FindItem(const QString &text) const
{
    // An empty text is a prefix of any entry, so it finds index 0 as soon as the list holds
    // something.
    const QStringList &items = FHistory.Items();
    for (int i = 0; i < items.size(); ++i)
        if (items[i].startsWith(text, Qt::CaseInsensitive))
            return i;
    return -1;
}

void THistoryCombo::UpdateList()
{
    const QString text = currentText();
    // Refilling is no choice by the user, so listeners must not hear the index and text changes it
    // causes.
    const QSignalBlocker block(this);
    clear();
    addItems(FHistory.Items());
    // Adding to an empty box makes entry 0 current. Resetting the index also empties the line, so
    // the saved text goes back afterwards.
    setCurrentIndex(-1);
    setEditText(text);
    UpdateLook();
}

void THistoryCombo::UpdateLook()
{
    const bool plain = FReadOnly || FHistory.Count() == 0;
    if (plain != FPlain) {
        FPlain = plain;
        if (!plain) {
            // Lets the box place its text field beside the button again.
            QResizeEvent re(size(), size());
            QComboBox::resizeEvent(&re);
        }
        update();
    }
    FitLineEdit();
}

QStyleOptionFrame THistoryCombo::FrameOption() const
{
    QStyleOptionFrame opt;
    opt.initFrom(this);
    opt.rect = rect();
    opt.lineWidth = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, this);
    opt.midLineWidth = 0;
    opt.state |= QStyle::State_Sunken;
    if (FReadOnly)
        opt.state |= QStyle::State_ReadOnly;
    return opt;
}

// As a plain field the text takes the whole box, drop-down button included.
void THistoryCombo::FitLineEdit()
{
    if (!FPlain || !lineEdit())
        return;
    const QStyleOptionFrame opt = FrameOption();
    lineEdit()->setGeometry(style()->subElementRect(QStyle::SE_LineEditContents, &opt, this));
}

void THistoryCombo::paintEvent(QPaintEvent *e)
{
    if (!FPlain) {
        QComboBox::paintEvent(e);
        return;
    }
    QPainter p(this);
    const QStyleOptionFrame opt = FrameOption();
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &opt, &p, this);
}

void THistoryCombo::resizeEvent(QResizeEvent *e)
{
    // The base class puts the text field beside the drop-down button, so the plain layout has to
    // be applied after it.
    QComboBox::resizeEvent(e);
    FitLineEdit();
}

void THistoryCombo::showEvent(QShowEvent *e)
{
    QComboBox::showEvent(e);
    FitLineEdit();
}

void THistoryCombo::changeEvent(QEvent *e)
{
    QComboBox::changeEvent(e);
    if (e->type() == QEvent::StyleChange || e->type() == QEvent::FontChange)
        FitLineEdit();
}

void THistoryCombo::showPopup()
{
    if (FPlain)
        return;
    QComboBox::showPopup();
}

void THistoryCombo::focusInEvent(QFocusEvent *e)
{
    // Closing the drop-down list gives the focus back with this reason. The text from the real
    // entry stays the reference, so an entry picked from the list still counts as a change.
    if (e->reason() != Qt::PopupFocusReason)
        FFocusText = currentText();
    QComboBox::focusInEvent(e);
}

void THistoryCombo::focusOutEvent(QFocusEvent *e)
{
    QComboBox::focusOutEvent(e);
    // Opening the drop-down list takes the focus only for a moment.
    if (e->reason() == Qt::PopupFocusReason)
        return;
    const QString text = currentText();
    // Going from "abc" to "ABC" leaves this false, yet the new text is still passed to the list
    // below.
    FModified = text.compare(FFocusText, Qt::CaseInsensitive) != 0;
    if (FAutoUpdate) {
        FHistory.AddString(text);
    }
}
