// The "&Convert" commands and the tag editor on the editor: the rows of
// ConvertCommands() and "Edit &tag".
#include "markup/ui/markupactions.h"

#include "app/core/translation.h"
#include "app/ui/messagebox.h"
#include "document/ui/editorcontrol.h"
#include "document/ui/mdiform.h"
#include "markup/core/htmlchars.h"
#include "markup/core/htmlscan.h"
#include "markup/core/insertcommands.h"
#include "markup/core/textconvert.h"
#include "markup/core/anchorsource.h"
#include "markup/core/imagemap.h"
#include "markup/ui/dialogplace.h"
#include "markup/ui/imagemapeditor.h"
#include "markup/ui/inputtextdialog.h"
#include "markup/ui/markupshared.h"
#include "markup/ui/refdialogs.h"
#include "markup/ui/removetagsdialog.h"

#include <QAction>
#include <QMenu>

namespace {

// The buffer may hold LF or CR breaks; edits are computed with CR LF.
QString CrLf(QString s)
{
    // The order matters: pairs shrink to LF first, so that the CR of a pair is not counted as a
    // break of its own. "a CR LF b CR c" becomes "a LF b LF c" and then gets exactly two CR LF.
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    s.replace(u'\r', u'\n');
    s.replace(u'\n', QStringLiteral("\r\n"));
    return s;
}

TBufferCoord EndOf(const TEditorControl *e)
{
    const int last = e->LineCount();
    return TBufferCoord{int(e->Lines(last - 1).size()) + 1, last};
}

} // namespace

void TMarkupActions::CreateConvertActions(const TAddAction &addAction)
{
    for (const TConvertCommand &cmd : ConvertCommands()) {
        QAction *a = MakeAction(addAction, cmd.Name, cmd.Caption, cmd.Hint, cmd.Tag, "Actions", "");
        // The lambda keeps this pointer for as long as the action lives, so the rows behind
        // ConvertCommands() must outlive the actions.
        const TConvertCommand *row = &cmd;
        connect(a, &QAction::triggered, this, [this, row] { Execute(*row); });
    }
    QAction *edit = MakeAction(addAction, "ActionEditTag", TL_NOOP("Edit &tag"), TL_NOOP("Edit tag at cursor"), 4413,
                               "Global", "");
    connect(edit, &QAction::triggered, this, &TMarkupActions::EditTag);
    QAction *map = MakeAction(addAction, "ActionImageMap", TL_NOOP("&Image map"), TL_NOOP("Edit image Map"), 4415,
                              "Global", "");
    connect(map, &QAction::triggered, this, &TMarkupActions::ImageMap);
}

// Runs one row of the command table. The tag case, reference and wrap kinds end in ApplyEdit() on
// this editor; removing tags and decoding only read its text and hand the result elsewhere.
void TMarkupActions::Execute(const TConvertCommand &cmd)
{
    if (!FEditor)
        return;
    const TFileTypes type = FileType();
    const THtmlCharTable &table = HtmlCharTable();
    switch (cmd.Kind) {
    case cvUpperTags:
    case cvLowerTags:
    case cvToHtml:
    case cvToIso: {
        // Style sheets, scripts and text hold no tags: a "<" there is code.
        if ((cmd.Kind == cvUpperTags || cmd.Kind == cvLowerTags) && type != ftHtml && type != ftPhp)
            return;
        const QString text = CrLf(FEditor->Text());
        QString out;
        if (cmd.Kind == cvUpperTags || cmd.Kind == cvLowerTags)
            out = TagCaseText(text, cmd.Kind == cvUpperTags);
        else
            out = cmd.Kind == cvToHtml ? CharsToEntities(text, table) : EntitiesToChars(text, table);
        // Compared with the CR LF form, not with the buffer: a document that differs only in its
        // kind of line break counts as unchanged and is not marked modified.
        if (out == text)
            return;
        const TBufferCoord caret = FEditor->CaretXY();
        TTextEdit e;
        e.From = TBufferCoord{1, 1};
        e.To = EndOf(FEditor);
        e.NewText = out;
        // The tag case keeps the caret; the references change the line, so
        // the caret goes to its start.
        e.SelBegin = e.SelEnd = (cmd.Kind == cvUpperTags || cmd.Kind == cvLowerTags) ? caret : TBufferCoord{1, caret.Line};
        ApplyEdit(FEditor, e);
        FEditor->SetModified(true);
        return;
    }
    case cvWordToIso: {
        if (!FEditor->SelAvail()) {
            const TBufferCoord caret = FEditor->CaretXY();
            // EntityWordRange() works with 0-based indexes, the editor with 1-based columns. A
            // caret in column 5 is passed as 4, and a range 2..8 is selected below as columns 3 to
            // 9.
            const auto [from, to] = EntityWordRange(FEditor->Lines(caret.Line - 1), caret.Char - 1);
            if (from == to)
                return;
            FEditor->SetSelection({from + 1, caret.Line}, {to + 1, caret.Line});
        }
        // Read only now, so that a word selected just above is taken up like a selection the user
        // made.
        const TEditContext ctx = EditContextOf(FEditor, type);
        ApplyEdit(FEditor, InsertAtCursorEdit(ctx, EntitiesToChars(ctx.SelText, table), 0));
        return;
    }
    case cvWrap: {
        const int tab = FEditor->TabWidth();
        const TBufferCoord caret = FEditor->CaretXY();
        // Leading white space of the caret's line, which is not necessarily the first line of the
        // selection.
        const int autoIndent = LeadingWhiteCount(FEditor->Lines(caret.Line - 1));
        TWrapRequest r;
        if (FEditor->SelAvail()) {
            r.StartColumn = FEditor->BlockBegin().Char;
            r.Indent = autoIndent ? autoIndent : tab;
        } else {
            // Without a selection the caret sets the hanging indent: in column 9 it has 8
            // characters in front of it, so further lines get 8 blanks. In column 1 that is 0 and
            // the tab width steps in. The whole line is then selected as the text to wrap.
            r.StartColumn = caret.Char - 1;
            r.Indent = r.StartColumn ? r.StartColumn : tab;
            FEditor->LineStart();
            FEditor->SelectToLineEnd();
        }
        const TEditContext ctx = EditContextOf(FEditor, type);
        // An empty line leaves nothing selected even after the step above.
        if (!ctx.HasSelection())
            return;
        r.Text = ctx.SelText;
        r.IndentFirst = !r.Text.startsWith(u'<');
        // The start column may be 0 here, from a caret in column 1, but a column has to be at
        // least 1. The line's own indent is also a lower bound: caret column 1 on a line indented
        // by 4 gives max(0, 4, 1) = 4.
        r.StartColumn = std::max({r.StartColumn, autoIndent, 1});
        r.RightEdge = FEditor->RightEdge() > 0 ? FEditor->RightEdge() : 80;
        TTextEdit e;
        e.From = ctx.SelBegin;
        e.To = ctx.SelEnd;
        e.NewText = WrapText(r);
        e.SelBegin = ctx.SelBegin;
        // The reflowed text ends up selected, its end found by walking over the new text from the
        // old start.
        e.SelEnd = AdvancePos(ctx.SelBegin, e.NewText);
        ApplyEdit(FEditor, e);
        return;
    }
    case cvRemoveTags: {
        // A reference into the shared settings, not a copy, so what is changed through it is still
        // there the next time the command runs.
        TRemoveTagsOptions &options = MarkupShared().RtOptions;
        if (!TRemoveTagsDialog::Execute(FWindow, options))
            return;
        const QString text = RemoveTagsText(FEditor->Text(), options, table);
        if (text.isEmpty()) {
            ShowError(tl("No untagged text found!"));
            return;
        }
        if (OpenTextDocument)
            OpenTextDocument(text);
        return;
    }
    case cvDecode: {
        QString coded;
        if (FEditor->SelAvail()) {
            coded = FEditor->SelText();
        } else if (type == ftHtml) {
            const QString all = FEditor->Text();
            // Searches outwards from the caret for the enclosing apostrophes. In x('abc') with the
            // caret in front of b, at is 4, open is 2 and close is 6, so mid(3, 3) yields abc. At
            // index 0 the backward search is skipped, because a start of -1 would make
            // lastIndexOf() begin at the end of the text.
            const qsizetype at = FEditor->RowColToCharIndex(FEditor->CaretXY());
            const qsizetype open = at > 0 ? all.lastIndexOf(u'\'', at - 1) : -1;
            const qsizetype close = all.indexOf(u'\'', at);
            if (open >= 0 && close > open)
                coded = all.mid(open + 1, close - open - 1);
        }
        // With neither a selection nor a quoted string, coded is still empty here. A failed or
        // empty decoding ends the command without a message.
        const std::optional<QString> decoded = DecodeMailCode(coded);
        if (decoded && !decoded->isEmpty())
            ShowInfo(tl("Decoded text:") + QStringLiteral("\r\n") + *decoded);
        return;
    }
    }
}

// Edits the image or link tag the form has marked. The dialogs work on copies of the link,
// attributes and text; the document changes only in the one ApplyEdit() at the end, so every
// earlier return leaves its text alone.
void TMarkupActions::EditTag()
{
    if (!FEditor || !FForm)
        return;
    const TTagMark mark = FForm->CurrentTagMark();
    if (mark.TagType == ttNone)
        return;
    // The mark is cleared before any dialog opens and is not set again on cancel; the rest of the
    // method uses the copy taken above.
    FForm->SetTagMark(TTagMark{});
    const QString all = FEditor->Text();
    const qsizetype start = FEditor->RowColToCharIndex(mark.TagStart);
    // TagEnd lies behind the ">", so the last character of the tag is at tagEnd - 1. Testing the
    // order of both ends first also keeps that index from going below 0.
    const qsizetype tagEnd = FEditor->RowColToCharIndex(mark.TagEnd);
    // A tag without its ">" is not rewritten: the text behind it is the user's.
    if (tagEnd <= start || all.at(tagEnd - 1) != u'>')
        return;
    const TBufferCoord oldBegin = FEditor->BlockBegin(), oldEnd = FEditor->BlockEnd();
    const TBufferCoord oldCaret = FEditor->CaretXY();
    // Puts back caret and selection after a cancel. A block whose caret stood at its beginning is
    // selected from end to start, so that the caret returns to the same side.
    const auto restore = [&] {
        if (oldBegin == oldEnd)
            FEditor->SetCaretXY(oldCaret);
        else if (oldCaret == oldBegin)
            FEditor->SetSelection(oldEnd, oldBegin);
        else
            FEditor->SetSelection(oldBegin, oldEnd);
    };
    const QString tag = all.mid(start, tagEnd - start);
    const QString linkName = mark.TagType == ttHRef ? QStringLiteral("href") : QStringLiteral("src");
    // The dialog shows what the page means, not its escapes; it reads its
    // fields from every attribute, wherever they stand.
    QString link = AttrValue(tag, linkName);
    QString attrs = OtherAttrs(tag, {linkName});
    TTextEdit e;
    e.From = mark.TagStart;
    e.To = mark.TagEnd;
    if (mark.TagType == ttImg) {
        if (!TImageDialog::Execute(FWindow, TextPath(), link, attrs)) {
            restore();
            return;
        }
        // What the dialog does not edit stays in the tag, where it was.
        QList<std::pair<QString, QString>> values{{QStringLiteral("src"), link}};
        for (const auto &[name, value] : AttrPairs(attrs))
            values.append({name, UnescapeAttr(value)});
        e.NewText = RewriteTag(tag, ImageDialogAttrNames(), values);
        e.SelBegin = e.SelEnd = mark.TagStart;
    } else {
        QString text, inner;
        // An end tag in either letter case counts. Without one, close is -1, the edit covers the
        // start tag alone and the link text begins empty.
        const qsizetype close = all.indexOf(QLatin1String("</a>"), tagEnd, Qt::CaseInsensitive);
        if (close >= 0) {
            inner = all.mid(tagEnd, close - tagEnd);
            // The dialog gets the text on one line with "|" for each break. In a document with CR
            // the CR stands for the break and LF is dropped, so CR LF gives one "|" and not two;
            // LF counts only where the document has no CR at all. Other control characters, tabs
            // included, are left out.
            for (QChar c : std::as_const(inner)) {
                if (c == u'\r' || (c == u'\n' && !all.contains(u'\r')))
                    text += u'|';
                else if (c.unicode() >= 32)
                    text += c;
            }
            // Extends the edit over the link text and the 4 characters of the end tag.
            e.To = FEditor->CharIndexToRowCol(close + 4);
        }
        const QString shownText = text;
        if (!TURLEingabeDialog::HtmlRef(FWindow, tl("Edit link"), TextPath(), attrs, text, link, FForm->DecComma())) {
            restore();
            return;
        }
        QList<std::pair<QString, QString>> values{{QStringLiteral("href"), link}};
        for (const auto &[name, value] : AttrPairs(attrs))
            values.append({name, UnescapeAttr(value)});
        // A text the dialog gave back unchanged keeps its own breaks and "|".
        QString written = inner;
        if (text != shownText) {
            written = text;
            written.replace(u'|', QStringLiteral("\r\n"));
        }
        const QString open =
            RewriteTag(tag, {QStringLiteral("href"), QStringLiteral("title"), QStringLiteral("target")}, values);
        // An existing end tag is copied as it was written, so "</A>" stays in upper case; a
        // missing one is added.
        e.NewText = open + written + (close >= 0 ? all.mid(close, 4) : QStringLiteral("</a>"));
        // An empty text leaves the caret between the tags, ready for it.
        e.SelBegin = e.SelEnd = written.isEmpty() ? AdvancePos(mark.TagStart, open) : mark.TagStart;
    }
    ApplyEdit(FEditor, e);
}

void AddConvertMenu(QMenu *parent, const QList<QAction *> &actions)
{
    auto *menu = new QMenu(tl(ConvertMenuCaption), parent);
    menu->setObjectName(QStringLiteral("MenuConvert"));
    menu->menuAction()->setObjectName(QStringLiteral("MenuConvert"));
    bool separator = false;
    for (const char *item : ConvertMenuItems()) {
        if (qstrcmp(item, "-") == 0) {
            // A "-" is only remembered and is added once another action follows. The menu thus
            // never starts or ends with a separator, and "-", A, "-", "-", B gives A, separator,
            // B.
            separator = !menu->actions().isEmpty();
            continue;
        }
        // An item without an action of that name is skipped, and a remembered separator waits for
        // the next one that is found.
        for (QAction *a : actions)
            if (a->objectName() == QLatin1String(item)) {
                if (separator)
                    menu->addSeparator();
                separator = false;
                menu->addAction(a);
                break;
            }
    }
    parent->addSeparator();
    parent->addMenu(menu);
}

// Edits the map of the marked image. If the image names a map that is found in the text, that
// element is replaced; otherwise a new map is written in front of the image's line, and the image
// gets a usemap only if it had none.
void TMarkupActions::ImageMap()
{
    if (!FEditor || !FForm)
        return;
    const TTagMark mark = FForm->CurrentTagMark();
    if (mark.TagType != ttImg)
        return;
    FForm->SetTagMark(TTagMark{});
    const TBufferCoord caret = FEditor->CaretXY();
    const QString all = FEditor->Text();
    const qsizetype tagStart = FEditor->RowColToCharIndex(mark.TagStart);
    const qsizetype tagEnd = FEditor->RowColToCharIndex(mark.TagEnd);
    if (tagEnd <= tagStart || all.at(tagEnd - 1) != u'>')
        return;
    const TImageTagParts parts = SplitImageTag(all.mid(tagStart, tagEnd - tagStart));

    QString name = parts.MapName;
    TAreaList areas, original;
    QString mapExtra; // the map element's own other attributes
    std::optional<std::pair<qsizetype, qsizetype>> element;
    if (!name.isEmpty()) {
        element = FindMapElement(all, name);
        if (element) {
            QString text = all.mid(element->first, element->second - element->first);
            QString clean;
            for (QChar c : std::as_const(text))
                if (c.unicode() >= 32)
                    clean += c;
            areas = original = ReadMapAreas(clean);
            // The map's start tag up to its first ">". If there is none, indexOf() gives -1 and
            // left(0) an empty string.
            mapExtra = OtherAttrs(clean.left(clean.indexOf(u'>') + 1), {QStringLiteral("name")});
        }
    } else if (!TInputTextDialog::Ask(FWindow, {MousePosBelow(20), tl("Image map"), tl("Name:"), {}}, name) ||
               name.isEmpty()) {
        // Cancelling or leaving the name empty ends the command, since the name is what ties the
        // image to its map.
        return;
    }
    QStringList anchors;
    for (const QString &e : AnchorEntriesOfText(all))
        anchors << QString(e).remove(u'|');
    if (!TImageMapEditor::Execute(FWindow, {TextPath(), parts.Link, name, anchors}, areas)) {
        FEditor->SetCaretXY(caret);
        return;
    }
    const QString map = MapText(name, areas, FEditor->TabWidth(), mapExtra);
    TTextEdit e;
    if (element) {
        // An unchanged map stays exactly as it was written.
        if (areas == original) {
            FEditor->SetCaretXY(caret);
            return;
        }
        // These offsets count in the text read before the dialog opened, so the buffer must still
        // be the same at this point.
        e.From = FEditor->CharIndexToRowCol(element->first);
        e.To = FEditor->CharIndexToRowCol(element->second);
        e.NewText = map;
        e.SelBegin = e.SelEnd = AdvancePos(e.From, map);
    } else {
        // In front of the image's line, with the image naming the map.
        const TBufferCoord lineStart{1, mark.TagStart.Line};
        // The edit starts in column 1 to get the map in front of the line, so the text ahead of
        // the tag is replaced too and has to be written again. For a tag in column 3 that is
        // left(2), the two characters before it.
        const QString before = FEditor->Lines(mark.TagStart.Line - 1).left(mark.TagStart.Char - 1);
        QString tag = all.mid(tagStart, tagEnd - tagStart);
        if (parts.MapName.isEmpty())
            tag = RewriteTag(tag, {QStringLiteral("usemap")}, {{QStringLiteral("usemap"), QStringLiteral("#") + name}});
        e.From = lineStart;
        e.To = mark.TagEnd;
        e.NewText = QStringLiteral("\r\n") + map + QStringLiteral("\r\n") + before + tag;
        // Leaves the caret in column 1 of the image's line, which has moved down below the new
        // map.
        e.SelBegin = e.SelEnd = AdvancePos(lineStart, QStringLiteral("\r\n") + map + QStringLiteral("\r\n"));
    }
    ApplyEdit(FEditor, e);
}
