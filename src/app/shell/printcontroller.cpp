/*
 * Prints the active document and handles the choice of printer and the page settings. All commands
 * work on one QPrinter, made on first use and kept, and on the print settings of the host, which
 * are copied to the printer before a dialog and read back after OK. PrintSettingsFor turns those
 * settings into margins, fonts and header texts for the editor's print component. FPrinting is set
 * while a job runs and keeps a second job or a printer change from starting.
 */
#include "app/shell/printcontroller.h"

#include "app/core/printlayout.h"
#include "app/core/programsettings.h"
#include "app/shell/documentmanager.h"
#include "app/shell/hauptform.h"
#include "app/ui/pageformatdialog.h"
#include "document/ui/editorcontrol.h"

#include <QAction>
#include <QDate>
#include <QFileInfo>
#include <QFontInfo>
#include <QLocale>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

namespace {
TPrintController::TPrintAsk gPrintAsk;
TPrintController::TPrintAsk gSetupAsk;

bool runPrintDialog(QPrinter &printer, int pageCount, QWidget *parent, bool withRange)
{
    QPrintDialog dlg(&printer, parent);
    if (withRange) {
        // A page range has to start at page 1 and must not end before it, so a count of 0 is
        // raised to 1.
        dlg.setMinMax(1, std::max(1, pageCount));
        dlg.setOption(QAbstractPrintDialog::PrintPageRange, true);
    }
    return dlg.exec() == QDialog::Accepted;
}
} // namespace

void TPrintController::SetPrintAsk(TPrintAsk ask) { gPrintAsk = std::move(ask); }
void TPrintController::SetSetupAsk(TPrintAsk ask) { gSetupAsk = std::move(ask); }

TPrintController::TPrintController(THauptForm *host) : QObject(host), Host(host)
{
    setObjectName(QStringLiteral("PrintController"));
    const std::pair<const char *, void (TPrintController::*)()> commands[] = {
        {"ActionPrint", &TPrintController::ActionPrintExecute},
        {"ActionPrintSetup", &TPrintController::ActionPrintSetupExecute},
        {"ActionPrintLayout", &TPrintController::ActionPrintLayoutExecute}};
    for (const auto &[name, run] : commands) {
        // The lambda needs a copy of its own, because it is called long after the loop's variables
        // are gone.
        const auto fn = run;
        QAction *a = Host->Actions[name];
        connect(a, &QAction::triggered, this, [this, fn] { (this->*fn)(); });
        a->setEnabled(true);
    }
}

TPrintController::~TPrintController() = default;

// A stored printer is taken only if the system still knows it; otherwise the system's default
// stays selected. As the object is kept, choices made in one dialog still hold for the next job.
QPrinter &TPrintController::Printer()
{
    if (!FPrinter) {
        FPrinter = std::make_unique<QPrinter>(QPrinter::HighResolution);
        const QString chosen = Host->Settings().Printer;
        if (!chosen.isEmpty() && !QPrinterInfo::printerInfo(chosen).isNull())
            FPrinter->setPrinterName(chosen);
        if (FPrinter->printerName().isEmpty()) {
            // No printer queue here: the job goes to a PDF file.
            FPrinter->setOutputFormat(QPrinter::PdfFormat);
            FPrinter->setOutputFileName(Host->Paths.UserPath + QStringLiteral("print.pdf"));
        }
    }
    return *FPrinter;
}

TPageFormatDialog *TPrintController::PageDialog()
{
    if (!FPageDialog)
        FPageDialog = new TPageFormatDialog(Host);
    return FPageDialog;
}

// Works out the layout afresh for each job, as the header carries the file name and today's date.
// The text's top margin is the layout's TextTop, which takes the height of the header line into
// account.
TEditorPrintSettings TPrintController::PrintSettingsFor(TMDIForm *w) const
{
    TEditorPrintSettings s;
    QFont header = s.PrintFont;
    header.setBold(true);
    // The height of the header's line in millimetres.
    const double lineMm = QFontInfo(header).pointSizeF() * 25.4 / 72.0 * 1.3;
    const TPrintLayout l = MakePrintLayout(Host->Settings().Print, w->TextName,
                                           QLocale().toString(QDate::currentDate(), QLocale::ShortFormat), lineMm);
    s.MarginLeft = l.MarginLeft;
    s.MarginRight = l.MarginRight;
    s.MarginTop = l.TextTop;
    s.MarginBottom = l.MarginBottom;
    s.MarginGutter = l.MarginGutter;
    s.MirrorMargins = l.Mirror;
    s.HeaderMargin = l.HeaderMargin;
    s.LineNumbers = l.LineNumbers;
    s.WrapLines = l.Wrap;
    s.Highlight = l.Highlight;
    s.Colour = l.Colour;
    s.HeaderFont = header;
    s.FooterFont = s.PrintFont;
    s.HeaderLeft = l.HeaderLeft;
    s.HeaderRight = l.HeaderRight;
    s.FooterRight = l.FooterRight;
    return s;
}

void TPrintController::ActionPrintExecute()
{
    TMDIForm *w = Host->Documents()->ActiveDocument();
    if (!w || FPrinting)
        return;
    QPrinter &printer = Printer();
    printer.setDocName(w->Caption());
    TPrinterSettings &ps = Host->Settings().Print;
    // The page count below depends on the paper's orientation, so the stored one has to be set
    // first.
    printer.setPageOrientation(ps.Orientation == 1 ? QPageLayout::Landscape : QPageLayout::Portrait);
    // Clears a range left from the job before, since the printer object is reused.
    printer.setPrintRange(QPrinter::AllPages);
    const TEditorPrintSettings settings = PrintSettingsFor(w);
    const int pages = w->TextBuffer->PrintPageCount(printer, settings);
    printer.setFromTo(1, std::max(1, pages));
    const bool ok = gPrintAsk ? gPrintAsk(printer, pages, Host) : runPrintDialog(printer, pages, Host, true);
    if (!ok)
        return;
    ps.Orientation = printer.pageLayout().orientation() == QPageLayout::Landscape ? 1 : 0;
    // A PDF job leaves the stored printer name alone, so that a chosen printer is found again once
    // its queue is back.
    if (printer.outputFormat() == QPrinter::NativeFormat)
        Host->Settings().Printer = printer.printerName();
    FPrinting = true;
    const bool range = printer.printRange() == QPrinter::PageRange;
    // Zero for both pages stands for the whole document; for a range the dialog's own page numbers
    // are passed on.
    w->TextBuffer->Print(printer, settings, range ? printer.fromPage() : 0, range ? printer.toPage() : 0);
    FPrinting = false;
}

void TPrintController::ActionPrintSetupExecute()
{
    if (FPrinting)
        return;
    QPrinter &printer = Printer();
    TPrinterSettings &ps = Host->Settings().Print;
    printer.setPageOrientation(ps.Orientation == 1 ? QPageLayout::Landscape : QPageLayout::Portrait);
    // The set-up has no document, so the page count is 0 and no range is offered.
    const bool ok = gSetupAsk ? gSetupAsk(printer, 0, Host) : runPrintDialog(printer, 0, Host, false);
    if (!ok)
        return;
    ps.Orientation = printer.pageLayout().orientation() == QPageLayout::Landscape ? 1 : 0;
    if (printer.outputFormat() == QPrinter::NativeFormat)
        Host->Settings().Printer = printer.printerName();
}

void TPrintController::ActionPrintLayoutExecute()
{
    PageDialog()->Execute(Host->Settings().Print);
}
