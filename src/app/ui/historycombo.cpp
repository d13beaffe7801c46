#include "app/ui/historycombo.h"

#include <QFileInfo>
#include <QFocusEvent>
#include <QLineEdit>

THistoryCombo::THistoryCombo(QWidget *parent)
    : QComboBox(parent)
    , FHistory(THistoryList::DefaultMaxLen)
{
    setEditable(true);
    // The list is ours: Return must not add entries behind its back.
    setInsertPolicy(QComboBox::NoInsert);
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
    UpdateList();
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
    FIniFileName = iniName;
    FIniSection = section;
    if (QFileInfo::exists(iniName)) {
        FHistory.LoadFromIni(iniName, section);
        UpdateList();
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
    UpdateList();
}

void THistoryCombo::DeleteItem(const QString &s)
{
    FHistory.RemString(s);
    UpdateList();
}

int THistoryCombo::FindItem(const QString &text) const
{
    const QStringList &items = FHistory.Items();
    for (int i = 0; i < items.size(); ++i)
        if (items[i].startsWith(text, Qt::CaseInsensitive))
            return i;
    return -1;
}

void THistoryCombo::UpdateList()
{
    const QString text = currentText();
    const QSignalBlocker block(this);
    clear();
    addItems(FHistory.Items());
    setCurrentIndex(-1);
    setEditText(text);
    UpdateLook();
}

void THistoryCombo::UpdateLook()
{
    const bool plain = FReadOnly || FHistory.Count() == 0;
    if (plain == FPlain && !styleSheet().isEmpty() == plain)
        return;
    FPlain = plain;
    // A zero-width drop-down sub-control leaves the frame of a text field.
    setStyleSheet(plain ? QStringLiteral("QComboBox::drop-down { width: 0px; border: none; }"
                                         " QComboBox::down-arrow { image: none; }")
                        : QString());
}

void THistoryCombo::showPopup()
{
    if (FPlain)
        return;
    QComboBox::showPopup();
}

void THistoryCombo::focusInEvent(QFocusEvent *e)
{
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
    FModified = text.compare(FFocusText, Qt::CaseInsensitive) != 0;
    if (FAutoUpdate) {
        FHistory.AddString(text);
        UpdateList();
    }
}
