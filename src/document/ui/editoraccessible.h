// What assistive technology sees of an editor: its text, caret and
// selections in the character offsets Qt's accessibility speaks (UTF-16
// units from the start of the document), and the events that tell a screen
// reader what changed.
//
// QScintilla brings an accessible interface of its own, but it turns a byte
// position into an offset by counting every character from the start of the
// document, and it does so on every caret move even when no reader is
// listening: in a large document each key cost tens of milliseconds. Ours
// converts through Scintilla's per-line character index (a lookup by line)
// and stays silent while accessibility is off.
#pragma once

#include <QAccessibleWidget>
#include <QObject>

class QsciScintillaBase;

// Makes every editor's accessible interface ours. Call once an editor widget
// has been made (QScintilla installs its own factory then; the factory
// installed last is asked first).
void InstallEditorAccessibility();

// Character offsets <-> Scintilla byte positions of an editor.
int EditorOffsetOf(QsciScintillaBase *sci, qint64 pos);
qint64 EditorPositionOf(QsciScintillaBase *sci, int offset);

class TEditorAccessible : public QAccessibleWidget,
                          public QAccessibleTextInterface,
                          public QAccessibleEditableTextInterface {
public:
    explicit TEditorAccessible(QsciScintillaBase *sci);

    void *interface_cast(QAccessible::InterfaceType t) override;
    QAccessible::State state() const override;
    QString text(QAccessible::Text t) const override;

    // QAccessibleTextInterface
    void selection(int selectionIndex, int *startOffset, int *endOffset) const override;
    int selectionCount() const override;
    void addSelection(int startOffset, int endOffset) override;
    void removeSelection(int selectionIndex) override;
    void setSelection(int selectionIndex, int startOffset, int endOffset) override;
    int cursorPosition() const override;
    void setCursorPosition(int position) override;
    QString text(int startOffset, int endOffset) const override;
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset,
                             int *endOffset) const override;
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset,
                            int *endOffset) const override;
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset,
                         int *endOffset) const override;
    int characterCount() const override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint &point) const override;
    void scrollToSubstring(int startIndex, int endIndex) override;
    QString attributes(int offset, int *startOffset, int *endOffset) const override;

    // QAccessibleEditableTextInterface
    void deleteText(int startOffset, int endOffset) override;
    void insertText(int offset, const QString &text) override;
    void replaceText(int startOffset, int endOffset, const QString &text) override;

private:
    QsciScintillaBase *Sci() const;
    // The unit of the given kind that holds offset (step 0), or the one
    // before (-1) or after (+1) it.
    QString Unit(int offset, QAccessible::TextBoundaryType boundaryType, int step, int *startOffset,
                 int *endOffset) const;
    // Selections that hold text, as (start, end) byte positions.
    QList<QPair<qint64, qint64>> Selections() const;
    // Scintilla's number of the selectionIndex-th selection that holds
    // text; -1 when there is none.
    qint64 SciSelection(int selectionIndex) const;
};

// Sends the text and caret events of an editor while accessibility is on.
class TEditorAccessEvents : public QObject {
    Q_OBJECT
public:
    explicit TEditorAccessEvents(QsciScintillaBase *sci);

    // Events go to Qt's accessibility while an assistive technology
    // listens; with a listener set they go to it instead, always (a
    // platform without an accessibility bridge drops them otherwise).
    using TListener = void (*)(QAccessibleEvent *);
    static void SetListener(TListener listener);

private:
    static bool Listening();
    static void Send(QAccessibleEvent *ev);

    void Modified(int pos, int type, const char *text, int length);
    void UpdateUi(int updated);

    QsciScintillaBase *FSci;
    // What a deletion is about to remove, sent once it is gone.
    int FRemovedAt = -1;
    QString FRemoved;
};
