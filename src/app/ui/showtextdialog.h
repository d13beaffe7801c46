#pragma once
// TShowTextDialog: a read-only text window with its own search, jumps
// between sections and between error lines, deletion of a selected part or
// of the whole file, and a print-out of its own. The program shows the
// transfer log in it.
#include "app/core/textviewer.h"

#include <QDialog>
#include <QFont>
#include <QPoint>
#include <QPrinter>
#include <functional>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QLineEdit;
class QCheckBox;
class QRadioButton;

enum TShowDlgType { stShow, stModal };
enum TShowDlgBtn { sbOpen = 1, sbErase = 2, sbPrint = 4, sbSearch = 8, sbSection = 16, sbError = 32,
                   sbFont = 64, sbCodepage = 128 };
using TShowDlgButtons = int;

struct TViewerPrinterSettings {
    QString PrtName;
    int Margins[4] = {200, 150, 100, 150}; // left, top, right, bottom in 0.1 mm
    QString FontName = QStringLiteral("Courier New");
    int FontSize = 10;
    int FontStyle = 0;
    QPageLayout::Orientation Orientation = QPageLayout::Portrait;
};

class TShowTextDialog : public QDialog {
    Q_OBJECT
public:
    explicit TShowTextDialog(QWidget *parent = nullptr);

    // Shows the file; false (after the message) when it does not exist.
    bool Execute(const QString &title, const QString &textDatei, const QString &prevCap1, const QString &nextCap1,
                 const QString &srchText1, const QString &prevCap2, const QString &nextCap2,
                 const QString &srchText2, const QString &filter, QPoint aPos, int line, TShowDlgType dlgType,
                 TShowDlgButtons buttons, int codePage);

    // Printing asks for the printer here; tests and machines without a
    // printer queue replace it. Returns false when cancelled. The printer
    // arrives set to the viewer's settings.
    using TPrintAsk = std::function<bool(QPrinter &printer, QWidget *parent)>;
    static void SetPrintAsk(TPrintAsk ask);

    QString TextName;
    QString FTitle;
    QString FFilter;
    QString SectText;
    QString ErrText;
    int LPos = 0;
    TShowDlgType FDlgType = stModal;
    int FCodePage = 0;
    TViewerPrinterSettings PrinterSettings;

    const TTextViewerDoc &Doc() const { return FDoc; }
    QPlainTextEdit *Memo() const { return FMemo; }
    QString StatusText(int panel) const;
    QPushButton *Button(const QString &objectName) const;

    // The commands, as the buttons and keys run them.
    void NextMarker(bool section);
    void PreviousMarker(bool section);
    void FindNext(bool reverse = false);
    void SetSearch(const QString &text, bool matchCase, bool wholeWords, bool down);
    void DeleteClicked();
    void DeleteSelection(); // the Delete key
    void PrintClicked();
    // The layout of a print-out onto any printer (also a PDF printer).
    void PrintTo(QPrinter &printer, int fromLine, int toLine);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool LoadFile();
    void ShowPosition();
    void ArrangeButtons(TShowDlgButtons buttons);
    void SelectRange(qsizetype start, qsizetype length, bool scrollMore);
    void OpenSearch();
    bool AskAndDeleteSelection();

    TTextViewerDoc FDoc;
    QPlainTextEdit *FMemo = nullptr;
    QLabel *FPanel0 = nullptr, *FPanel1 = nullptr;
    QWidget *FButtonRow = nullptr;
    QDialog *FFind = nullptr;
    QLineEdit *FFindText = nullptr;
    QCheckBox *FFindCase = nullptr, *FFindWords = nullptr;
    QRadioButton *FFindDown = nullptr;
    QString FSearch;
    bool FSearchCase = false, FSearchWords = false, FSearchDown = true;
    QFont FFont;
};
