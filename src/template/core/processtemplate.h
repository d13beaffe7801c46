#pragma once
// Expansion of HTT templates: a header of variables, then a body in which
// every "[%name]" is replaced by the variable's value. Expansion always reads
// the template file and writes the HTML file beside it.
#include <QString>
#include <functional>

// One variable of a template header.
class TVarField {
public:
    explicit TVarField(const QString &AValue) : FValue(AValue) {}
    static TVarField Create(const QString &AValue) { return TVarField(AValue); }
    QString FValue;
};

enum class TTemplateReportKind {
    trStatus,  // the current step ("Processing HTML template: %s")
    trProblem, // why nothing or not everything was produced
};

struct TTemplateReport {
    TTemplateReportKind kind;
    QString text;
    bool inTransfer;
};

// Receives what the expansion has to say. In a transfer both kinds go to
// the status window (status as its current action, a problem as its status)
// and to the transfer log indented by 8 spaces; the expansion itself lets
// pending events run after the status. Outside a transfer the caller
// decides: the window shows problems in a message box, the command line
// prints them. A call without a reporter stays silent.
using TTemplateReporter = std::function<void(const TTemplateReport &)>;

// Expands AName into the ".html" file beside it (extension replaced) and
// returns that file's name, or an empty string when nothing was produced.
// The previous page is kept as ".html.bak".
QString ProcessTemplate(const QString &AName, bool AInTransfer,
                        const TTemplateReporter &AReport = {});

// A template read as the page it makes, without writing anything: Body is
// the text with every line that does not reach the page blanked (line breaks
// kept, so positions are those of the file); Expand replaces the
// placeholders of one line of it as the expansion does.
struct TTemplateView {
    QString Body;
    bool HasHeader = false;
    std::function<QString(const QString &)> Expand;
};
TTemplateView ReadTemplateView(const QString &text);

// True for a file name whose extension is "htt", whatever its case.
bool IsTemplateName(const QString &AFileName);

// "Save as &HTML": expands the template as last saved on disk. On an empty
// result the reporter also receives "Error writing HTML template!".
QString SaveTemplateAsHtml(const QString &ATextName, const TTemplateReporter &AReport = {});
