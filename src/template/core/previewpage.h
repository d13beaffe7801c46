#pragma once
// The page the preview shows for an HTML document: the editor text written
// beside the document under a working name ("~" + program name), expanded
// first when the document is an HTT template.
#include "template/core/processtemplate.h"
#include "document/core/doctypes.h"

#include <QString>

struct TPreviewSource {
    QString textName; // the document's file name (may be a placeholder)
    QString textPath; // its folder; empty for a document never saved
    QString text;     // the editor text, not the file on disk
    TSynEncoding encoding = seAnsi;
    bool useBom = false;
    TLineBreak lineBreak = lbCRLF;
};

// Writes the preview page and returns its name; empty when it could not be
// written or the template did not expand (the reporter then also receives
// "Error in HTT template"). The working ".htmp" copy is always removed.
QString WritePreviewPage(const TPreviewSource &ASource, const QString &AProgName,
                         const QString &AHtmPath, const TTemplateReporter &AReport = {});
