/*
 * Computes insertions as single replacements and, for documents held as strings, applies them.
 * EditContextOf takes the snapshot, an edit routine works out the new text and the selection after
 * it, and ApplyEdit carries that out. CommentEdit builds on TagPairEdit and InsertAtCursorEdit,
 * and TagPairEdit uses the latter for an inline pair without a selection. From and To are
 * positions in the old text, SelBegin and SelEnd in the new one, so an edit fits only the text its
 * snapshot came from.
 */
#include "markup/core/tagpair.h"

#include <algorithm>

namespace {

const QString kCrLf = QStringLiteral("\r\n");

QString Blanks(int n)
{
    return QString(std::max(0, n), QLatin1Char(' '));
}

bool OnlyBlanksAndTabs(QStringView s)
{
    return std::all_of(s.begin(), s.end(), [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); });
}

} // namespace

TBufferCoord AdvancePos(const TBufferCoord &from, const QString &text)
{
    const qsizetype lastBreak = text.lastIndexOf(QLatin1Char('\n'));
    if (lastBreak < 0)
        return TBufferCoord{from.Char + int(text.size()), from.Line};
    return TBufferCoord{int(text.size() - lastBreak - 1) + 1, from.Line + int(text.count(QLatin1Char('\n')))};
}

int LeadingWhiteCount(const QString &line)
{
    int n = 0;
    while (n < line.size() && (line[n] == QLatin1Char(' ') || line[n] == QLatin1Char('\t')))
        ++n;
    return n;
}

QString ExpandIndent(const TEditContext &ctx, const QString &text)
{
    // A tab in the leading white space counts as one blank here, not as a tab stop.
    const int lead = LeadingWhiteCount(ctx.CaretLineText);
    const QString indent = (ctx.Env.AutoIndent && lead > 0) ? Blanks(lead) : Blanks(ctx.Env.TabWidth);
    QString s = text;
    s.replace(QStringLiteral("%indent%"), indent, Qt::CaseInsensitive);
    s.replace(QStringLiteral("%tab%"), Blanks(ctx.Env.TabWidth), Qt::CaseInsensitive);
    return s;
}

TTextEdit InsertAtCursorEdit(const TEditContext &ctx, const QString &text, int offset)
{
    TTextEdit e;
    e.From = ctx.SelBegin;
    e.To = ctx.SelEnd;
    e.NewText = text;
    TBufferCoord caret = AdvancePos(e.From, text);
    // The caret's line after the edit ends with what followed the selection.
    const int lineLength = caret.Char - 1 + int(ctx.EndLineText.size()) - (ctx.SelEnd.Char - 1);
    // With "<b></b>" put at Char 3 of a six-character line and offset -4, the caret moves from 10
    // to 6, between the tags. The inner max keeps the upper bound at 1 or more, as std::clamp
    // needs.
    caret.Char = std::clamp(caret.Char + offset, 1, std::max(1, lineLength + 1));
    e.SelBegin = e.SelEnd = caret;
    return e;
}

bool CssRuleOfTag(const QString &open, int tabWidth, QString *ruleOpen, QString *ruleClose)
{
    if (!open.startsWith(QLatin1Char('<')) || (open.size() > 1 && open[1] == QLatin1Char('!')))
        return false;
    // 1-based positions of the first ">" and the first blank
    const int c = int(open.indexOf(QLatin1Char('>'))) + 1;
    if (c == 0)
        return false;
    const int d = int(open.indexOf(QLatin1Char(' '))) + 1;
    // Only a blank in front of the ">" means attributes. For "<div id>" c is 8 and d is 5, so mid
    // takes the three characters of the name.
    if (d > 0 && d < c)
        *ruleOpen = open.mid(1, d - 2) + QStringLiteral(":? {");
    else
        *ruleOpen = open.mid(1, c - 2) + QStringLiteral(" {");
    *ruleClose = Blanks(tabWidth) + QLatin1Char('}');
    return true;
}

TTextEdit TagPairEdit(const TEditContext &ctx, QString open, QString close, bool isInline)
{
    const int tab = ctx.Env.TabWidth;
    if (ctx.Env.FileType == ftCss) {
        QString o, c;
        if (CssRuleOfTag(open, tab, &o, &c)) {
            open = o;
            close = c;
            isInline = false;
        }
    }
    const bool selected = ctx.HasSelection();
    if (isInline) {
        if (!selected)
            return InsertAtCursorEdit(ctx, open + close, -int(close.size()));
        TTextEdit e;
        e.From = ctx.SelBegin;
        e.To = ctx.SelEnd;
        e.NewText = open + ctx.SelText + close;
        e.SelBegin = AdvancePos(e.From, open);
        e.SelEnd = AdvancePos(e.SelBegin, ctx.SelText);
        return e;
    }

    // n counts the characters in front of the selection and becomes the block's indentation. With
    // four blanks there, nothing selected and a tab width of 2, the caret ends at Char 7 of the
    // next line and the closing tag gets four blanks.
    int n = ctx.SelBegin.Char - 1;
    TTextEdit e;
    e.From = ctx.SelBegin;
    e.To = ctx.SelEnd;
    QString lead;
    if (!OnlyBlanksAndTabs(QStringView(ctx.BeginLineText).left(n))) {
        // The opening tag needs a line of its own. Without a selection the
        // block goes below the caret's line; a selection is broken off in
        // front, so the text it holds is enclosed once and nothing is copied.
        if (!selected)
            e.From = e.To = TBufferCoord{int(ctx.BeginLineText.size()) + 1, ctx.SelBegin.Line};
        lead = kCrLf;
        n = 0;
    }
    const int firstLine = e.From.Line + (lead.isEmpty() ? 0 : 1);
    if (!selected) {
        e.NewText = lead + open + kCrLf + Blanks(n + tab) + kCrLf + Blanks(n) + close;
        e.SelBegin = e.SelEnd = TBufferCoord{n + tab + 1, firstLine + 1};
        return e;
    }
    // Only the first line of the selection gets the n blanks; its further lines keep their own
    // white space.
    e.NewText = lead + open + kCrLf + Blanks(n) + ctx.SelText + kCrLf + Blanks(n) + close;
    e.SelBegin = TBufferCoord{n + 1, firstLine + 1};
    e.SelEnd = AdvancePos(e.SelBegin, ctx.SelText);
    return e;
}

TTextEdit InsertLinesEdit(const TEditContext &ctx, const QStringList &lines, int lineOffset, int column)
{
    QString text;
    for (const QString &l : lines)
        text += ExpandIndent(ctx, l) + kCrLf;
    TTextEdit e;
    e.From = ctx.SelBegin;
    e.To = ctx.SelEnd;
    e.NewText = text;
    // Counted from the line the text goes into, so a selection spanning
    // several lines does not shift the target.
    e.SelBegin = e.SelEnd = TBufferCoord{std::max(1, column), std::max(1, ctx.SelBegin.Line + lineOffset)};
    return e;
}

TTextEdit CommentEdit(const TEditContext &ctx, const QString &text)
{
    const bool html = ctx.Env.FileType == ftHtml;
    if (ctx.HasSelection())
        return html ? TagPairEdit(ctx, QStringLiteral("<!-- "), QStringLiteral("-->"), true)
                    : TagPairEdit(ctx, QStringLiteral("/* "), QStringLiteral(" */"), true);
    return html ? InsertAtCursorEdit(ctx, QStringLiteral("<!-- ") + text + QStringLiteral(" -->"), -4)
                : InsertAtCursorEdit(ctx, QStringLiteral("/* ") + text + QStringLiteral(" */"), -3);
}

// ---- plain text -------------------------------------------------------------

qsizetype IndexOfPos(const QString &text, const TBufferCoord &pos)
{
    qsizetype index = 0;
    for (int line = 1; line < pos.Line; ++line) {
        const qsizetype br = text.indexOf(kCrLf, index);
        if (br < 0)
            return text.size();
        index = br + 2;
    }
    qsizetype end = text.indexOf(kCrLf, index);
    if (end < 0)
        end = text.size();
    return std::min(index + std::max(0, pos.Char - 1), end);
}

namespace {

QString LineOf(const QString &text, int line)
{
    const QStringList lines = text.split(kCrLf);
    return line >= 1 && line <= lines.size() ? lines[line - 1] : QString();
}

} // namespace

TEditContext EditContextOf(const TTextState &state, const TEditEnv &env)
{
    TEditContext ctx;
    // The anchor may lie behind the caret; ordering the two lets the routines count on SelBegin
    // coming first.
    ctx.SelBegin = std::min(state.Anchor, state.Caret);
    ctx.SelEnd = std::max(state.Anchor, state.Caret);
    ctx.Caret = state.Caret;
    const qsizetype b = IndexOfPos(state.Text, ctx.SelBegin);
    ctx.SelText = state.Text.mid(b, IndexOfPos(state.Text, ctx.SelEnd) - b);
    ctx.BeginLineText = LineOf(state.Text, ctx.SelBegin.Line);
    ctx.EndLineText = LineOf(state.Text, ctx.SelEnd.Line);
    ctx.CaretLineText = LineOf(state.Text, ctx.Caret.Line);
    ctx.Env = env;
    return ctx;
}

void ApplyEdit(TTextState &state, const TTextEdit &edit, const TEditEnv &env)
{
    const qsizetype from = IndexOfPos(state.Text, edit.From);
    // To has to be converted while the text is still the old one, since the replacement shifts
    // everything behind From.
    state.Text.replace(from, IndexOfPos(state.Text, edit.To) - from, edit.NewText);
    state.Anchor = edit.SelBegin;
    state.Caret = edit.SelEnd;
    // The edit routines above leave this flag false. The indentation is copied as it stands, tabs
    // included, so after a line with two leading blanks the caret ends at Char 3.
    if (edit.LineBreakAfter) {
        QString line = LineOf(state.Text, state.Caret.Line);
        const QString indent = env.AutoIndent ? line.left(LeadingWhiteCount(line)) : QString();
        state.Text.insert(IndexOfPos(state.Text, state.Caret), kCrLf + indent);
        state.Anchor = state.Caret = TBufferCoord{int(indent.size()) + 1, state.Caret.Line + 1};
    }
}
