#pragma once
// Printing the active document: "&Print ..", the printer choice
// ("&Selection ..") and "&Page settings ..", with the "Printer" settings.
// Without any printer queue the print dialog still prints to a PDF file, so
// the commands stay enabled.
#include <QObject>
#include <functional>
#include <memory>

class QPrinter;
class QWidget;
class THauptForm;
class TPageFormatDialog;
class TMDIForm;
struct TEditorPrintSettings;

class TPrintController : public QObject {
    Q_OBJECT
public:
    explicit TPrintController(THauptForm *host);
    ~TPrintController() override;

    // The print dialog; tests replace it. Gets the printer (set up for the
    // job) and the page count; true on OK with the printer's range chosen.
    using TPrintAsk = std::function<bool(QPrinter &printer, int pageCount, QWidget *parent)>;
    static void SetPrintAsk(TPrintAsk ask);
    // The printer set-up dialog ("&Selection ..").
    static void SetSetupAsk(TPrintAsk ask);

    void ActionPrintExecute();
    void ActionPrintSetupExecute();
    void ActionPrintLayoutExecute();
    TPageFormatDialog *PageDialog();
    QPrinter &Printer();
    // The print component's settings for a document (header, footer, options).
    TEditorPrintSettings PrintSettingsFor(TMDIForm *w) const;
    bool Printing() const { return FPrinting; }

private:
    THauptForm *Host;
    std::unique_ptr<QPrinter> FPrinter;
    TPageFormatDialog *FPageDialog = nullptr;
    bool FPrinting = false;
};
