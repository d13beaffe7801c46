#include "markup/core/markupcommands.h"

#include "app/core/translation.h"

#include <array>

namespace {

constexpr bool kInline = true;
constexpr bool kBlock = false;

#define PAIR(name, caption, hint, key, tag, cat, open, close, mode) \
    TMarkupCommand{name, TL_NOOP(caption), TL_NOOP(hint), key, tag, cat, mcTagPair, open, close, mode, false}
#define PIECE(name, caption, hint, key, tag, cat, text, br) \
    TMarkupCommand{name, TL_NOOP(caption), TL_NOOP(hint), key, tag, cat, mcInsert, text, "", false, br}

const std::array kCommands = {
    // Global 4401..
    PAIR("ActionHead", "Html &head", "Html head", "", 4401, "Global", "<head>", "</head>", kBlock),
    PAIR("ActionTitle", "&Title", "Html title", "", 4402, "Global", "<title>", "</title>", kInline),
    PAIR("ActionSection", "&Paragraph", "Insert paragraph<p>", "Ctrl+P", 4404, "Global", "<p>", "</p>", kInline),
    PIECE("ActionHorLine", "Hor. &line", "Insert hor. line <hr>", "Ctrl+Shift+H", 4409, "Global", "<hr>", true),
    PIECE("ActionFixSpace", "Fix &space", "Insert fix space", "Ctrl+Space", 4410, "Global", "&nbsp;", false),
    TMarkupCommand{"ActionComment", TL_NOOP("&Comment"), TL_NOOP("Insert comment"), "Ctrl+Shift+K", 4411, "Global",
                   mcComment, "", "", true, false},
    PAIR("ActionDiv", "Text&region", "Text area <div>", "", 4412, "Global", "<div>", "</div>", kBlock),
    PAIR("ActionBody", "&Body", "Html body <body>", "", 4414, "Global", "<body>", "</body>", kBlock),
    PAIR("ActionQuote", "&Citation", "Citation <blockquote>", "", 4417, "Global", "<blockquote>", "</blockquote>", kBlock),
    PAIR("ActionSpan", "&Inline container", "Inline container <span>", "", 4418, "Global", "<span>", "</span>", kInline),
    // Lists 4501..
    PAIR("ActionUList", "&Symbolic", "Bullet list <ul>", "", 4501, "Lists", "<ul>", "</ul>", kBlock),
    PAIR("ActionNList", "&Numbered", "Numbered list <ol>", "", 4502, "Lists", "<ol>", "</ol>", kBlock),
    PAIR("ActionListItem", "&Item", "List item <li>", "Ctrl+L", 4503, "Lists", "<li>", "</li>", kInline),
    PAIR("ActionGlosDef", "&Definition", "Glossary - Definition <dl>", "", 4504, "Lists", "<dl>", "</dl>", kBlock),
    PAIR("ActionGlosTitle", "&Title", "Glossary - Title <dt>", "", 4505, "Lists", "<dt>", "</dt>", kInline),
    PAIR("ActionGlosItem", "&Description", "Glossary - description <dd>", "", 4506, "Lists", "<dd>", "</dd>", kInline),
    PAIR("ActionDetails", "&Details", "Folding text", "", 4515, "Lists", "<details>", "</details>", kInline),
    PAIR("ActionSummary", "S&ummary", "Heading for folding text", "", 4516, "Lists", "<summary>", "</summary>", kInline),
    // Fonts 4701..
    PAIR("ActionHd1", "Size &1", "Header Sz. 1", "Alt+1", 4701, "Fonts", "<h1>", "</h1>", kInline),
    PAIR("ActionHd2", "Size &2", "Header Sz. 2", "Alt+2", 4702, "Fonts", "<h2>", "</h2>", kInline),
    PAIR("ActionHd3", "Size &3", "Header Sz. 3", "Alt+3", 4703, "Fonts", "<h3>", "</h3>", kInline),
    PAIR("ActionHd4", "Size &4", "Header Sz. 4", "Alt+4", 4704, "Fonts", "<h4>", "</h4>", kInline),
    PAIR("ActionHd5", "Size &5", "Header Sz. 5", "Alt+5", 4705, "Fonts", "<h5>", "</h5>", kInline),
    PAIR("ActionHd6", "Size &6", "Header Sz. 6", "Alt+6", 4706, "Fonts", "<h6>", "</h6>", kInline),
    PAIR("ActionTextAlignLeft", "Align &left", "Align at left", "", 4707, "Fonts", "<div align=\"left\">", "</div>", kBlock),
    PAIR("ActionTextAlignCenter", "&Centered", "Align centered", "", 4708, "Fonts", "<div align=\"center\">", "</div>", kBlock),
    PAIR("ActionTextAlignRight", "Align &right", "Align at right", "", 4709, "Fonts", "<div align=\"right\">", "</div>", kBlock),
    PAIR("ActionBig", "&Big", "Bigger font <big>", "", 4710, "Fonts", "<big>", "</big>", kInline),
    PAIR("ActionSmall", "&Small", "Smaller font <small>", "", 4711, "Fonts", "<small>", "</small>", kInline),
    PAIR("ActionBold", "B&old", "Bold font <b>", "Ctrl+B", 4712, "Fonts", "<b>", "</b>", kInline),
    PAIR("ActionItalic", "&Italic", "Italic font <i>", "Ctrl+I", 4713, "Fonts", "<i>", "</i>", kInline),
    PAIR("ActionULine", "&Underlined", "Underlined font <u>", "Ctrl+U", 4714, "Fonts", "<u>", "</u>", kInline),
    PAIR("ActionPre", "&Preformatted", "Preformatted font <pre>", "Ctrl+Shift+P", 4715, "Fonts", "<pre>", "</pre>", kBlock),
    PAIR("ActionTeletype", "&Typewriter", "Typewriter font <tt>", "", 4716, "Fonts", "<tt>", "</tt>", kInline),
    PAIR("ActionStrike", "&Striked", "Striked font <strike>", "", 4717, "Fonts", "<strike>", "</strike>", kInline),
    PAIR("ActionSub", "&Subscript", "Subscripted font <sub>", "Ctrl+J", 4718, "Fonts", "<sub>", "</sub>", kInline),
    PAIR("ActionSup", "&Superscript", "Superscript font <sup>", "Ctrl+H", 4719, "Fonts", "<sup>", "</sup>", kInline),
    PAIR("ActionStrong", "&Strong", "Strong font <strong>", "", 4720, "Fonts", "<strong>", "</strong>", kInline),
    PAIR("ActionEmp", "&Emphasized", "Emphasized fon <em>", "", 4721, "Fonts", "<em>", "</em>", kInline),
    // Wrapping 4951..
    PIECE("ActionNewline", "New &line", "Insert line break <br>", "Ctrl+N", 4951, "Wrapping", "<br>", true),
    PAIR("ActionNoBreak", "&No line break", "no line break", "", 4952, "Wrapping", "<nobr>", "</nobr>", kInline),
    PIECE("ActionSoftHyphen", "&Soft hyphen", "Soft hyphen", "Ctrl+-", 4953, "Wrapping", "&shy;", false),
    PIECE("ActionClear", "End of &text wrapping", "Cancel text wrapping round image", "", 4954, "Wrapping",
          "<br clear=\"all\">", true),
};

#undef PAIR
#undef PIECE

constexpr const char *kGlobalItems[] = {
    "ActionHead", "ActionTitle", "ActionBody", "-", "ActionSection", "ActionSpan", "ActionDiv", "ActionQuote", "-",
    "ActionHorLine", "ActionNewline", "ActionClear", "ActionNoBreak", "ActionFixSpace", "ActionSoftHyphen", "-",
    "ActionComment"};
constexpr const char *kFontItems[] = {
    "ActionHd1", "ActionHd2", "ActionHd3", "ActionHd4", "ActionHd5", "ActionHd6", "-",
    "ActionTextAlignLeft", "ActionTextAlignCenter", "ActionTextAlignRight", "-",
    "ActionBold", "ActionItalic", "ActionULine", "ActionStrike", "ActionSub", "ActionSup", "-",
    "ActionBig", "ActionSmall", "ActionTeletype", "ActionPre", "ActionStrong", "ActionEmp"};
constexpr const char *kListItems[] = {
    "ActionUList", "ActionNList", "ActionListItem", "-", "ActionGlosDef", "ActionGlosTitle", "ActionGlosItem", "-",
    "ActionDetails", "ActionSummary"};

const std::array kGroups = {
    TMarkupGroup{"Global", TL_NOOP("&Global"), TL_NOOP("Global"), kGlobalItems},
    TMarkupGroup{"Font", TL_NOOP("&Font"), TL_NOOP("Fonts"), kFontItems},
    TMarkupGroup{"Lists", TL_NOOP("&Lists"), TL_NOOP("Lists"), kListItems},
};

} // namespace

std::span<const TMarkupCommand> TagPairCommands()
{
    return kCommands;
}

const TMarkupCommand *FindMarkupCommand(QStringView name)
{
    for (const TMarkupCommand &c : kCommands)
        if (name == QLatin1String(c.Name))
            return &c;
    return nullptr;
}

TTextEdit MarkupCommandEdit(const TMarkupCommand &cmd, const TEditContext &ctx, const QString &commentText)
{
    switch (cmd.Kind) {
    case mcTagPair:
        return TagPairEdit(ctx, QString::fromUtf8(cmd.Open), QString::fromUtf8(cmd.Close), cmd.Inline);
    case mcComment:
        return CommentEdit(ctx, commentText);
    case mcInsert:
        break;
    }
    TTextEdit e = InsertAtCursorEdit(ctx, QString::fromUtf8(cmd.Open), 0);
    e.LineBreakAfter = cmd.LineBreak;
    return e;
}

std::span<const TMarkupGroup> MarkupGroups()
{
    return kGroups;
}
