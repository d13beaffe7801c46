#pragma once
// The window's side of template expansion: the same engine, with problems
// shown in message boxes.
#include "template/core/previewpage.h"

#include <QString>

// "Save as &HTML" (ActionSaveHtml) for the active HTT document's TextName.
// Returns the page written, or empty after an error box.
QString ActionSaveHtmlRun(const QString &ATextName);

// The preview's page for the active HTML document; empty after an error box.
QString PreparePreviewPage(const TPreviewSource &ASource, const QString &AProgName,
                           const QString &AHtmPath);
