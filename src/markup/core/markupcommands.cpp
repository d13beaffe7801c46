/*
 * Holds the fixed tables behind the markup menus and tool pages, with the lookups into them and
 * the step that turns one command into a text edit. A command is found by its name with
 * FindMarkupCommand, and MarkupCommandEdit then picks the edit routine from its kind and returns
 * the edit for the caller to carry out. Menus and pages are lists of strings that refer to
 * commands and submenus by name, so a renamed row has to be renamed in each list too. The tables
 * are constant and there is no other state, so the calls may come in any order.
 */
#include "markup/core/markupcommands.h"

#include "app/core/translation.h"

#include <array>

namespace {

// Readable values for the Inline field of the tag pair rows; MarkupCommandEdit hands it on to
// TagPairEdit as the last argument.
constexpr bool kInline = true;
constexpr bool kBlock = false;

// A row for a pair of tags. LineBreak is set to false because the tag pair branch of
// MarkupCommandEdit returns without reading it.
#define PAIR(name, caption, hint, key, tag, cat, open, close, mode) \
    TMarkupCommand{name, caption, hint, key, tag, cat, mcTagPair, open, close, mode, false}
// A row for a single piece of text. The text goes into Open, while Close and Inline are only
// filler, as the insert branch reads neither. br decides whether a line break follows the piece.
#define PIECE(name, caption, hint, key, tag, cat, text, br) \
    TMarkupCommand{name, caption, hint, key, tag, cat, mcInsert, text, "", false, br}

// The array takes its length and element type from the rows, so a new row needs no count, but each
// one must be a TMarkupCommand. ActionComment is written out because neither macro sets mcComment;
// its Open and Close are empty, since the text comes from the caller of MarkupCommandEdit. Names
// must stay unique, as the lookup stops at the first match; captions need not be, "&Title" stands
// in three rows. No two rows share a key or a tag at present, so check both before adding one.
const std::array kCommands = {
    // Captions and hints are marked at the call so the extractor sees them.
    // Global 4401..
    PAIR("ActionHead", TL_NOOP("Html &head"), TL_NOOP("Html head"), "", 4401, "Global", "<head>", "</head>", kBlock),
    PAIR("ActionTitle", TL_NOOP("&Title"), TL_NOOP("Html title"), "", 4402, "Global", "<title>", "</title>", kInline),
    PAIR("ActionSection", TL_NOOP("&Paragraph"), TL_NOOP("Insert paragraph<p>"), "Ctrl+P", 4404, "Global", "<p>", "</p>", kInline),
    PIECE("ActionHorLine", TL_NOOP("Hor. &line"), TL_NOOP("Insert hor. line <hr>"), "Ctrl+Shift+H", 4409, "Global", "<hr>", true),
    PIECE("ActionFixSpace", TL_NOOP("Fix &space"), TL_NOOP("Insert fix space"), "Ctrl+Space", 4410, "Global", "&nbsp;", false),
    TMarkupCommand{"ActionComment", TL_NOOP("&Comment"), TL_NOOP("Insert comment"), "Ctrl+Shift+K", 4411, "Global",
                   mcComment, "", "", true, false},
    PAIR("ActionDiv", TL_NOOP("Text&region"), TL_NOOP("Text area <div>"), "", 4412, "Global", "<div>", "</div>", kBlock),
    PAIR("ActionBody", TL_NOOP("&Body"), TL_NOOP("Html body <body>"), "", 4414, "Global", "<body>", "</body>", kBlock),
    PAIR("ActionQuote", TL_NOOP("&Citation"), TL_NOOP("Citation <blockquote>"), "", 4417, "Global", "<blockquote>", "</blockquote>", kBlock),
    PAIR("ActionSpan", TL_NOOP("&Inline container"), TL_NOOP("Inline container <span>"), "", 4418, "Global", "<span>", "</span>", kInline),
    // Lists 4501..
    PAIR("ActionUList", TL_NOOP("&Symbolic"), TL_NOOP("Bullet list <ul>"), "", 4501, "Lists", "<ul>", "</ul>", kBlock),
    PAIR("ActionNList", TL_NOOP("&Numbered"), TL_NOOP("Numbered list <ol>"), "", 4502, "Lists", "<ol>", "</ol>", kBlock),
    PAIR("ActionListItem", TL_NOOP("&Item"), TL_NOOP("List item <li>"), "Ctrl+L", 4503, "Lists", "<li>", "</li>", kInline),
    PAIR("ActionGlosDef", TL_NOOP("&Definition"), TL_NOOP("Glossary - Definition <dl>"), "", 4504, "Lists", "<dl>", "</dl>", kBlock),
    PAIR("ActionGlosTitle", TL_NOOP("&Title"), TL_NOOP("Glossary - Title <dt>"), "", 4505, "Lists", "<dt>", "</dt>", kInline),
    PAIR("ActionGlosItem", TL_NOOP("&Description"), TL_NOOP("Glossary - description <dd>"), "", 4506, "Lists", "<dd>", "</dd>", kInline),
    PAIR("ActionDetails", TL_NOOP("&Details"), TL_NOOP("Folding text"), "", 4515, "Lists", "<details>", "</details>", kInline),
    PAIR("ActionSummary", TL_NOOP("S&ummary"), TL_NOOP("Heading for folding text"), "", 4516, "Lists", "<summary>", "</summary>", kInline),
    // Fonts 4701..
    PAIR("ActionHd1", TL_NOOP("Size &1"), TL_NOOP("Header Sz. 1"), "Alt+1", 4701, "Fonts", "<h1>", "</h1>", kInline),
    PAIR("ActionHd2", TL_NOOP("Size &2"), TL_NOOP("Header Sz. 2"), "Alt+2", 4702, "Fonts", "<h2>", "</h2>", kInline),
    PAIR("ActionHd3", TL_NOOP("Size &3"), TL_NOOP("Header Sz. 3"), "Alt+3", 4703, "Fonts", "<h3>", "</h3>", kInline),
    PAIR("ActionHd4", TL_NOOP("Size &4"), TL_NOOP("Header Sz. 4"), "Alt+4", 4704, "Fonts", "<h4>", "</h4>", kInline),
    PAIR("ActionHd5", TL_NOOP("Size &5"), TL_NOOP("Header Sz. 5"), "Alt+5", 4705, "Fonts", "<h5>", "</h5>", kInline),
    PAIR("ActionHd6", TL_NOOP("Size &6"), TL_NOOP("Header Sz. 6"), "Alt+6", 4706, "Fonts", "<h6>", "</h6>", kInline),
    PAIR("ActionTextAlignLeft", TL_NOOP("Align &left"), TL_NOOP("Align at left"), "", 4707, "Fonts", "<div align=\"left\">", "</div>", kBlock),
    PAIR("ActionTextAlignCenter", TL_NOOP("&Centered"), TL_NOOP("Align centered"), "", 4708, "Fonts", "<div align=\"center\">", "</div>", kBlock),
    PAIR("ActionTextAlignRight", TL_NOOP("Align &right"), TL_NOOP("Align at right"), "", 4709, "Fonts", "<div align=\"right\">", "</div>", kBlock),
    PAIR("ActionBig", TL_NOOP("&Big"), TL_NOOP("Bigger font <big>"), "", 4710, "Fonts", "<big>", "</big>", kInline),
    PAIR("ActionSmall", TL_NOOP("&Small"), TL_NOOP("Smaller font <small>"), "", 4711, "Fonts", "<small>", "</small>", kInline),
    PAIR("ActionBold", TL_NOOP("B&old"), TL_NOOP("Bold font <b>"), "Ctrl+B", 4712, "Fonts", "<b>", "</b>", kInline),
    PAIR("ActionItalic", TL_NOOP("&Italic"), TL_NOOP("Italic font <i>"), "Ctrl+I", 4713, "Fonts", "<i>", "</i>", kInline),
    PAIR("ActionULine", TL_NOOP("&Underlined"), TL_NOOP("Underlined font <u>"), "Ctrl+U", 4714, "Fonts", "<u>", "</u>", kInline),
    PAIR("ActionPre", TL_NOOP("&Preformatted"), TL_NOOP("Preformatted font <pre>"), "Ctrl+Shift+P", 4715, "Fonts", "<pre>", "</pre>", kBlock),
    PAIR("ActionTeletype", TL_NOOP("&Typewriter"), TL_NOOP("Typewriter font <tt>"), "", 4716, "Fonts", "<tt>", "</tt>", kInline),
    PAIR("ActionStrike", TL_NOOP("&Striked"), TL_NOOP("Striked font <strike>"), "", 4717, "Fonts", "<strike>", "</strike>", kInline),
    PAIR("ActionSub", TL_NOOP("&Subscript"), TL_NOOP("Subscripted font <sub>"), "Ctrl+J", 4718, "Fonts", "<sub>", "</sub>", kInline),
    PAIR("ActionSup", TL_NOOP("&Superscript"), TL_NOOP("Superscript font <sup>"), "Ctrl+H", 4719, "Fonts", "<sup>", "</sup>", kInline),
    PAIR("ActionStrong", TL_NOOP("&Strong"), TL_NOOP("Strong font <strong>"), "", 4720, "Fonts", "<strong>", "</strong>", kInline),
    PAIR("ActionEmp", TL_NOOP("&Emphasized"), TL_NOOP("Emphasized fon <em>"), "", 4721, "Fonts", "<em>", "</em>", kInline),
    // Tables 4901..
    PAIR("ActionTabRow", TL_NOOP("&Row"), TL_NOOP("Insert row <tr>"), "", 4902, "Tables", "<tr>", "</tr>", kInline),
    PAIR("ActionTabTitle", TL_NOOP("&Title"), TL_NOOP("Insert column title <th>"), "", 4903, "Tables", "<th>", "</th>", kInline),
    PAIR("ActionTabData", TL_NOOP("&Data"), TL_NOOP("Insert data field <td>"), "Ctrl+Shift+F", 4904, "Tables", "<td>", "</td>", kInline),
    PAIR("ActionTable", TL_NOOP("&Structure"), TL_NOOP("Table structure"), "", 4912, "Tables", "<table>", "</table>", kBlock),
    // Wrapping 4951..
    PIECE("ActionNewline", TL_NOOP("New &line"), TL_NOOP("Insert line break <br>"), "Ctrl+N", 4951, "Wrapping", "<br>", true),
    PAIR("ActionNoBreak", TL_NOOP("&No line break"), TL_NOOP("no line break"), "", 4952, "Wrapping", "<nobr>", "</nobr>", kInline),
    PIECE("ActionSoftHyphen", TL_NOOP("&Soft hyphen"), TL_NOOP("Soft hyphen"), "Ctrl+-", 4953, "Wrapping", "&shy;", false),
    PIECE("ActionClear", TL_NOOP("End of &text wrapping"), TL_NOOP("Cancel text wrapping round image"), "", 4954, "Wrapping",
          "<br clear=\"all\">", true),
};

#undef PAIR
#undef PIECE

// Item notation for this and the following lists: a plain string is a command name, "-" parts two
// blocks of items, and ">" followed by a key refers to a row of kSubMenus. A command's Category
// does not decide where it is listed: ActionNewline belongs to "Wrapping" but appears here. Some
// names, such as ActionLink and ActionMailto, have no row in kCommands, so FindMarkupCommand gives
// nullptr for them.
constexpr const char *kGlobalItems[] = {
    "ActionHead", "ActionTitle", "ActionBody", "-", "ActionSection", "ActionSpan", "ActionDiv", "ActionQuote", "-",
    "ActionHorLine", "ActionNewline", "ActionClear", "ActionNoBreak", "ActionFixSpace", "ActionSoftHyphen", "-",
    "ActionComment", "-", "ActionLink", "ActionTarget", "ActionGoto", "ActionImage", "-", "ActionMailto",
    "ActionMailtoCode"};
constexpr const char *kFontItems[] = {
    "ActionHd1", "ActionHd2", "ActionHd3", "ActionHd4", "ActionHd5", "ActionHd6", "-",
    "ActionTextAlignLeft", "ActionTextAlignCenter", "ActionTextAlignRight", "-",
    "ActionBold", "ActionItalic", "ActionULine", "ActionStrike", "ActionSub", "ActionSup", "-",
    "ActionBig", "ActionSmall", "ActionTeletype", "ActionPre", "ActionStrong", "ActionEmp", "-", "ActionFontColor"};
// The tool page's version of the list items. kListMenuItems repeats these entries and adds
// ">ListProps", so a change here normally belongs there as well.
constexpr const char *kListItems[] = {
    "ActionUList", "ActionNList", "ActionListItem", "-", "ActionGlosDef", "ActionGlosTitle", "ActionGlosItem", "-",
    "ActionDetails", "ActionSummary"};
constexpr const char *kListMenuItems[] = {
    "ActionUList", "ActionNList", "ActionListItem", "-", "ActionGlosDef", "ActionGlosTitle", "ActionGlosItem", "-",
    "ActionDetails", "ActionSummary", "-", ">ListProps"};
// Used as the submenu "TableProps" on the tool page, while kTableMenuItems spells out the same
// entries directly in the menu. Keep the two in step.
constexpr const char *kTableProps[] = {
    "ActionBorder", "ActionCellspacing", "ActionCellpadding", "-", "ActionColSpan", "ActionRowspan", "-",
    "ActionColgroup", "ActionColWidth"};
// Serves both the "Alignment" group and the "Alignments" submenu. These are not the
// ActionTextAlign... commands of the font list, which wrap the text in an aligned div.
constexpr const char *kAlignItems[] = {
    "ActionAlignLeft", "ActionAlignCenter", "ActionAlignRight", "ActionAlignJust", "ActionAlignChar", "-",
    "ActionAlignTop", "ActionAlignMiddle", "ActionAlignBottom", "ActionAlignBase"};
constexpr const char *kAttributeMenuItems[] = {">BodyColors", ">Size", "-", "ActionColor", "ActionBgImg"};
// Nothing but submenu references, so no entry here can be found with FindMarkupCommand.
constexpr const char *kStyleItems[] = {">CssBasics", ">CssFont", ">CssSection", ">CssDistances",
                                       ">CssFrames", ">CssLists", ">CssBackgrounds"};

constexpr const char *kBodyColors[] = {"ActionBgColor", "ActionTextColor", "ActionLinkColor", "ActionVisitColor",
                                       "ActionActColor"};
constexpr const char *kSize[] = {"ActionWidth", "ActionHeight"};
constexpr const char *kListProps[] = {
    "ActionListDisc", "ActionListSquare", "ActionListCircle", "-", "ActionUAlpha", "ActionLAlpha", "ActionRUNum",
    "ActionRLNum", "-", "ActionListStart"};
constexpr const char *kCssBasics[] = {"ActionStylesInclude", "ActionStylesHtml", "ActionStyles"};
constexpr const char *kCssFont[] = {
    "ActionFontFam", "ActionFont", "ActionFontSize", "ActionFontStyle", "ActionFontVar", "ActionFontWeight",
    "ActionFontStretch", "-", "ActionFontWSpace", "ActionFontLSpace", "-", "ActionFontDeco", "ActionFontTrans",
    "ActionFontCol", "ActionFontShad"};
constexpr const char *kCssSection[] = {"ActionTextIndent", "ActionLineHeight", "ActionVertAlign", "ActionHorAlign",
                                       "ActionWhiteSpace"};
// A submenu made of further submenus, as is kCssFrames. Code that expands ">" items has to do so
// at each level: "Styles" leads to ">CssDistances", that to ">CssMargins", and only there do
// command names appear. The references must not form a loop, or such an expansion would not end.
constexpr const char *kCssDistances[] = {">CssMargins", ">CssPaddings"};
constexpr const char *kCssMargins[] = {"ActionMargin", "-", "ActionMarginTop", "ActionMarginBottom",
                                       "ActionMarginLeft", "ActionMarginRight"};
constexpr const char *kCssPaddings[] = {"ActionPadding", "-", "ActionPaddingTop", "ActionPaddingBottom",
                                        "ActionPaddingLeft", "ActionPaddingRight"};
constexpr const char *kCssFrames[] = {">CssBorderAll", ">CssBorderWidth", ">CssBorderStyle", ">CssBorderColor"};
constexpr const char *kCssBorderAll[] = {"ActionBorderAll", "-", "ActionBorderAllTop", "ActionBorderAllBottom",
                                         "ActionBorderAllLeft", "ActionBorderAllRight"};
constexpr const char *kCssBorderWidth[] = {"ActionBorderWidth", "-", "ActionBorderTopWidth", "ActionBorderBottomWidth",
                                           "ActionBorderLeftWidth", "ActionBorderRightWidth"};
constexpr const char *kCssBorderStyle[] = {"ActionBorderStyle", "-", "ActionBorderTopStyle", "ActionBorderBottomStyle",
                                           "ActionBorderLeftStyle", "ActionBorderRightStyle"};
constexpr const char *kCssBorderColor[] = {"ActionBorderColor", "-", "ActionBorderTopColor", "ActionBorderBottomColor",
                                           "ActionBorderLeftColor", "ActionBorderRightColor"};
constexpr const char *kCssLists[] = {"ActionListAll", "ActionListPos", "ActionListType", "ActionListImage"};
constexpr const char *kCssBackgrounds[] = {"ActionStyleBg", "ActionStyleBgCol", "ActionStyleBgTransp",
                                           "ActionStyleBgImg", "ActionStyleBgRpt", "ActionStyleBgAtt",
                                           "ActionStyleBgPos"};

constexpr const char *kTableMenuItems[] = {
    "ActionNewTable", "ActionTable", "ActionTabRow", "ActionTabTitle", "ActionTabData", "-",
    "ActionBorder", "ActionCellspacing", "ActionCellpadding", "-", "ActionColSpan", "ActionRowspan", "-",
    "ActionColgroup", "ActionColWidth"};
// The first five table commands as in kTableMenuItems, with the properties folded into one
// ">TableProps" entry instead of being listed singly.
constexpr const char *kTablesPage[] = {"ActionNewTable", "ActionTable", "ActionTabRow", "ActionTabTitle",
                                       "ActionTabData", "-", ">TableProps"};
constexpr const char *kFrameItems[] = {"ActionFrameCols", "ActionFrameRows", "ActionFrameRef", "ActionIFrames", "-",
                                       "ActionFScroll", "ActionFNoResize", "ActionFMWidth", "ActionFMHeight",
                                       "ActionFBorder"};
// Shared by the "Forms" group and the "Forms" tool page, so an edit here changes both.
constexpr const char *kFormMenuItems[] = {
    "ActionForm", "-", "ActionInputText", "ActionInputPwd", "ActionTextArea", "ActionFormSize", "ActionFormMax",
    "ActionFormValue", "-", "ActionInputRadio", "ActionInputCheck", "ActionInputButton", "-", ">SelectField"};
constexpr const char *kSelectField[] = {"ActionSelect", "ActionSelectGroup", "ActionSelectOpt"};
constexpr const char *kOtherItems[] = {
    "ActionDate", "ActionMonth", "ActionYear", "-", "ActionFileSize", "ActionHashMD5", "ActionHashSHA1",
    "ActionHashSHA256", "-", "ActionJSBody", "ActionJSInclude", "ActionJSLink", "ActionJsText", "ActionJsDecode"};
// Differs from kAttributeMenuItems by ">Alignments" and ">ListProps". The tool pages have no
// alignment page and kListItems leaves out the list properties, so without these two entries
// neither set could be reached from the pages.
constexpr const char *kAttributesPage[] = {">BodyColors", ">Alignments", ">Size", ">ListProps", "-",
                                           "ActionColor", "ActionBgImg"};

// The top-level menus in their order. Keys here are separate from those of the tool pages, and
// they differ in places: this table has "Font" where kToolPages has "Fonts".
const std::array kGroups = {
    TMarkupGroup{"Global", TL_NOOP("&Global"), kGlobalItems, true},
    TMarkupGroup{"Font", TL_NOOP("&Font"), kFontItems, true},
    TMarkupGroup{"Lists", TL_NOOP("&Lists"), kListMenuItems, true},
    TMarkupGroup{"Tables", TL_NOOP("&Tables"), kTableMenuItems, true},
    TMarkupGroup{"Frames", TL_NOOP("&Frames"), kFrameItems, true},
    TMarkupGroup{"Forms", TL_NOOP("F&orms"), kFormMenuItems, false},
    TMarkupGroup{"Alignment", TL_NOOP("Ali&gnment"), kAlignItems, true},
    TMarkupGroup{"Attributes", TL_NOOP("Attri&butes"), kAttributeMenuItems, false},
    TMarkupGroup{"Styles", TL_NOOP("St&yles"), kStyleItems, false},
    TMarkupGroup{"Other", TL_NOOP("&Other"), kOtherItems, false},
};

// The targets of the ">" items, with keys stored without that sign. Keys must be unique and match
// the references letter for letter. Captions are worded to be read below their parent, which is
// why "CssMargins" shows just "&Outside" under "Distances", and they need not be unique.
const std::array kSubMenus = {
    TMarkupSubMenu{"BodyColors", TL_NOOP("Body colors"), kBodyColors},
    TMarkupSubMenu{"Alignments", TL_NOOP("Alignments"), kAlignItems},
    TMarkupSubMenu{"Size", TL_NOOP("Size"), kSize},
    TMarkupSubMenu{"TableProps", TL_NOOP("Table properties"), kTableProps},
    TMarkupSubMenu{"ListProps", TL_NOOP("List properties"), kListProps},
    TMarkupSubMenu{"CssBasics", TL_NOOP("CSS basics"), kCssBasics},
    TMarkupSubMenu{"CssFont", TL_NOOP("Font formatting"), kCssFont},
    TMarkupSubMenu{"CssSection", TL_NOOP("Section formatting"), kCssSection},
    TMarkupSubMenu{"CssDistances", TL_NOOP("Distances"), kCssDistances},
    TMarkupSubMenu{"CssMargins", TL_NOOP("&Outside"), kCssMargins},
    TMarkupSubMenu{"CssPaddings", TL_NOOP("&Inside"), kCssPaddings},
    TMarkupSubMenu{"CssFrames", TL_NOOP("Frames"), kCssFrames},
    TMarkupSubMenu{"CssBorderAll", TL_NOOP("&Properties"), kCssBorderAll},
    TMarkupSubMenu{"CssBorderWidth", TL_NOOP("&Width"), kCssBorderWidth},
    TMarkupSubMenu{"CssBorderStyle", TL_NOOP("&Style"), kCssBorderStyle},
    TMarkupSubMenu{"CssBorderColor", TL_NOOP("&Color"), kCssBorderColor},
    TMarkupSubMenu{"CssLists", TL_NOOP("Lists"), kCssLists},
    TMarkupSubMenu{"CssBackgrounds", TL_NOOP("Backgrounds"), kCssBackgrounds},
    // The button's own click makes a selection list; its drop-down holds the rest.
    TMarkupSubMenu{"SelectField", TL_NOOP("&Selection field"), kSelectField, "ActionSelect"},
};

// Tool pages in their order, pointing at the same lists as the menus except for Lists, Tables and
// Attributes, which have lists of their own.
const std::array kToolPages = {
    TMarkupToolPage{"Global", kGlobalItems},
    TMarkupToolPage{"Fonts", kFontItems},
    TMarkupToolPage{"Lists", kListItems},
    TMarkupToolPage{"Tables", kTablesPage},
    TMarkupToolPage{"Frames", kFrameItems},
    TMarkupToolPage{"Forms", kFormMenuItems},
    TMarkupToolPage{"Attributes", kAttributesPage},
    TMarkupToolPage{"Styles", kStyleItems},
    TMarkupToolPage{"Other", kOtherItems},
};

} // namespace

// Returns the whole command table, not just the tag pairs: the comment row and the insert rows are
// in it too, so check Kind before using Close or Inline. The span refers to static data and stays
// valid while the program runs.
std::span<const TMarkupCommand> TagPairCommands()
{
    return kCommands;
}

// Walks the table from the top and compares the exact name, case included. The result points into
// the static table, so the caller must not delete it. Separators, submenu references, an empty
// name and commands kept elsewhere all give nullptr, which callers going through an item list have
// to expect.
const TMarkupCommand *FindMarkupCommand(QStringView name)
{
    for (const TMarkupCommand &c : kCommands)
        if (name == QLatin1String(c.Name))
            return &c;
    return nullptr;
}

// Builds the edit for one command from the given context. commentText matters only to mcComment
// and is ignored for the other kinds.
TTextEdit MarkupCommandEdit(const TMarkupCommand &cmd, const TEditContext &ctx, const QString &commentText)
{
    switch (cmd.Kind) {
    case mcTagPair:
        return TagPairEdit(ctx, QString::fromUtf8(cmd.Open), QString::fromUtf8(cmd.Close), cmd.Inline);
    case mcComment:
        return CommentEdit(ctx, commentText);
    case mcInsert:
        // Leaves the switch for the insert code below, the one kind that does not return from its
        // own case.
        break;
    }
    TTextEdit e = InsertAtCursorEdit(ctx, QString::fromUtf8(cmd.Open), 0);
    // The break is passed on as a flag and not added to the text: ActionHorLine yields its tag
    // with LineBreakAfter true, ActionFixSpace its entity with LineBreakAfter false.
    e.LineBreakAfter = cmd.LineBreak;
    return e;
}

std::span<const TMarkupGroup> MarkupGroups()
{
    return kGroups;
}

std::span<const TMarkupToolPage> MarkupToolPages()
{
    return kToolPages;
}

// Expects the key without the leading ">": "Size" finds its row, ">Size" gives nullptr, so the
// caller strips the sign from a list item first. The comparison is exact, and the pointer refers
// to the static table.
const TMarkupSubMenu *FindMarkupSubMenu(QStringView key)
{
    for (const TMarkupSubMenu &m : kSubMenus)
        if (key == QLatin1String(m.Key))
            return &m;
    return nullptr;
}
