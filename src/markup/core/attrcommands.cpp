/*
 * Holds two constant tables of insert commands, one for HTML attributes and one for CSS
 * properties, and the functions that turn a command and a value into text. A row is found by name
 * or by walking a table; its kind tells what input it needs, and FillFormat puts the value in
 * place of "%s". The edit functions only describe a change as a TTextEdit, with caret and line
 * break, and leave applying it to others. The remaining helpers prepare choice lists, links, file
 * filters and step sizes, and keep no state between calls.
 */
#include "markup/core/attrcommands.h"

#include "app/core/translation.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <array>

namespace {

// These macros fill TAttrCommand by position, so a field added or moved in the struct has to be
// followed in each macro and in the two rows written out in kAttributes. An offset of -1 goes with
// texts such as "margin:;" or " style=\"\"", whose empty value slot lies one character before the
// end; 0 goes with the others.
#define FIXED(name, caption, hint, tag, cat, text, offset) \
    TAttrCommand{name, caption, hint, tag, cat, akFixed, text, offset, false, "", "", "", "", atNumber, ""}
// Like FIXED a finished text without "%s", but with its own kind, the flag set and no offset to
// choose.
#define PROP(name, caption, hint, tag, cat, text) \
    TAttrCommand{name, caption, hint, tag, cat, akProperty, text, 0, true, "", "", "", "", atNumber, ""}
// The macro takes type before start, while the struct stores start first. Rows of type atSize may
// start with a unit, as "100%" or "10px"; those of type atNumber start with plain digits. The flag
// is false for CSS properties too: NumberAttrEdit works out the line break from the file type and
// the value.
#define NUM(name, caption, hint, tag, cat, label, tail, format, type, start) \
    TAttrCommand{name, caption, hint, tag, cat, akNumber, format, 0, false, label, tail, "", start, type, ""}
// Start colors are six hex digits without "#". The css flag is false for the HTML attributes and
// true for the rows made by CSSCOLOR.
#define COLOR(name, caption, hint, tag, cat, title, tail, format, start, css) \
    TAttrCommand{name, caption, hint, tag, cat, akColor, format, 0, css, title, tail, "", start, atNumber, ""}
// The choices are one comma-separated string, the form SplitCommaText takes apart.
#define LIST(name, caption, hint, tag, cat, prompt, tail, items, format) \
    TAttrCommand{name, caption, hint, tag, cat, akList, format, 0, true, prompt, tail, items, "", atNumber, ""}
// The filter is a chain of "description|masks" pairs, the form that QtFileFilter and FilterEntryOf
// read; it sits in the field where LIST keeps its choices.
#define FILEC(name, caption, hint, tag, cat, title, filter, format, css) \
    TAttrCommand{name, caption, hint, tag, cat, akFile, format, 0, css, title, "", filter, "", atNumber, ""}
// No text is stored, as a fixed format would not do: the kind alone selects the treatment.
// BackgroundPositionText and StyleBlockEdit build the text for two such kinds.
#define SPECIAL(name, caption, hint, tag, cat, kind) \
    TAttrCommand{name, caption, hint, tag, cat, kind, "", 0, true, "", "", "", "", atNumber, ""}

// QtFileFilter makes "GIF (*.gif *.GIF);;JPEG (*.jpg *.JPG);;PNG (*.png *.PNG)" of this, and
// FilterEntryOf finds "png" at index 2.
constexpr const char *kImageFilter = "GIF|*.gif|JPEG|*.jpg|PNG|*.png";
// Shared by the border style rows for the four sides and for all sides, so that they offer the
// same choices.
constexpr const char *kBorderStyles = "none,hidden,dotted,dashed,solid,double,groove,ridge,inset,outset";

// The array size is deduced from the rows, so none has to be counted, but each row must be a
// TAttrCommand. Attribute texts begin with a blank so that they can follow a tag name or another
// attribute directly; the colgroup and col rows are whole tags and have none. TL_NOOP only marks a
// text for translation, so the table holds the untranslated wording.
const std::array kAttributes = {
    // Alignment 4100..
    FIXED("ActionAlignLeft", TL_NOOP("&Left"), TL_NOOP("Align at left"), 4100, "Alignment", " align=\"left\"", 0),
    FIXED("ActionAlignCenter", TL_NOOP("&Centered"), TL_NOOP("Align hor. centered"), 4101, "Alignment", " align=\"center\"", 0),
    FIXED("ActionAlignRight", TL_NOOP("&right"), TL_NOOP("Align at right"), 4102, "Alignment", " align=\"right\"", 0),
    FIXED("ActionAlignTop", TL_NOOP("&Top"), TL_NOOP("Align at top"), 4103, "Alignment", " valign=\"top\"", 0),
    FIXED("ActionAlignMiddle", TL_NOOP("&Middle"), TL_NOOP("Align vert. centered"), 4104, "Alignment", " valign=\"middle\"", 0),
    FIXED("ActionAlignBottom", TL_NOOP("&Bottom"), TL_NOOP("Align at bottom"), 4105, "Alignment", " valign=\"bottom\"", 0),
    FIXED("ActionAlignJust", TL_NOOP("&Justify"), TL_NOOP("Align justified"), 4106, "Alignment", " align=\"justify\"", 0),
    FIXED("ActionAlignChar", TL_NOOP("at &character"), TL_NOOP("Align at character"), 4107, "Alignment",
          " align=\"char\" char=\"\"", -1),
    FIXED("ActionAlignBase", TL_NOOP("at &base line"), TL_NOOP("Align at base line"), 4108, "Alignment", " valign=\"baseline\"", 0),
    // Dimensions 4001..
    NUM("ActionHeight", TL_NOOP("&Height"), TL_NOOP("Height of an element"), 4001, "Dimensions", TL_NOOP("Height:"), "",
        " height=\"%s\"", atSize, "30"),
    NUM("ActionWidth", TL_NOOP("&Width"), TL_NOOP("Width of an element"), 4002, "Dimensions", TL_NOOP("Width:"), "",
        " width=\"%s\"", atSize, "100%"),
    // Colors 4201.. (the body colours carry no hint)
    COLOR("ActionTextColor", TL_NOOP("&Text color"), "", 4201, "Colors", "", "", " text=\"#%s\"", "000000", false),
    COLOR("ActionBgColor", TL_NOOP("Background &color"), "", 4202, "Colors", "", "", " bgcolor=\"#%s\"", "FFFFFF", false),
    COLOR("ActionLinkColor", TL_NOOP("Color of &links"), "", 4203, "Colors", "", "", " link=\"#%s\"", "0000FF", false),
    COLOR("ActionVisitColor", TL_NOOP("Color of &visited links"), "", 4204, "Colors", "", "", " vlink=\"#%s\"", "FF00FF", false),
    COLOR("ActionActColor", TL_NOOP("Color of &active links"), "", 4205, "Colors", "", "", " alink=\"#%s\"", "FF0000", false),
    SPECIAL("ActionColor", TL_NOOP("&Color"), TL_NOOP("Insert or change color value"), 4206, "Colors", akWordColor),
    FILEC("ActionBgImg", TL_NOOP("Background &image"), TL_NOOP("Background image"), 4207, "Colors",
          TL_NOOP("Background image"), kImageFilter, " background=\"%s\"", false),
    // Fonts
    COLOR("ActionFontColor", TL_NOOP("&Color"), TL_NOOP("Font color"), 4722, "Fonts", TL_NOOP("Font color"), "",
          " style=\"color:%s;\"", "000000", false),
    // Lists
    FIXED("ActionListDisc", TL_NOOP("&Disc"), TL_NOOP("List with disc symbol"), 4507, "Lists", " type=\"disc\"", 0),
    FIXED("ActionListSquare", TL_NOOP("&Square"), TL_NOOP("List with square symbol"), 4508, "Lists", " type=\"square\"", 0),
    FIXED("ActionListCircle", TL_NOOP("&Circle"), TL_NOOP("List with circle symbol"), 4509, "Lists", " type=\"circle\"", 0),
    NUM("ActionListStart", TL_NOOP("&Start value"), TL_NOOP("Start value of list"), 4510, "Lists", TL_NOOP("Start value"), "",
        " start=\"%s\"", atNumber, "1"),
    FIXED("ActionUAlpha", TL_NOOP("&A,B,C"), TL_NOOP("List with uppercase letters"), 4511, "Lists", " type=\"A\"", 0),
    FIXED("ActionLAlpha", TL_NOOP("a,&b,c"), TL_NOOP("List with lowercase letters"), 4512, "Lists", " type=\"a\"", 0),
    FIXED("ActionRUNum", TL_NOOP("&I,II,III"), TL_NOOP("List with roman numbers"), 4513, "Lists", " type=\"I\"", 0),
    FIXED("ActionRLNum", TL_NOOP("i,&ii,iii"), TL_NOOP("List with lower roman numbers"), 4514, "Lists", " type=\"i\"", 0),
    // Tables
    TAttrCommand{"ActionColgroup", TL_NOOP("Column definition"), TL_NOOP("Predefined column widths <colgroup>"), 4905,
                 "Tables", akBlockPair, "<colgroup>", 0, false, "", "", "", "", atNumber, "</colgroup>"},
    NUM("ActionColWidth", TL_NOOP("Column width"), TL_NOOP("Column width <col>"), 4906, "Tables", TL_NOOP("Row width"), "",
        "<col width=\"%s\">", atSize, "20%"),
    NUM("ActionBorder", TL_NOOP("&Margin width"), TL_NOOP("Margin width"), 4907, "Tables", TL_NOOP("Width of border lines"), "",
        " border=\"%s\"", atNumber, "1"),
    NUM("ActionRowspan", TL_NOOP("&Rows"), TL_NOOP("Row span"), 4908, "Tables", TL_NOOP("Number of rows:"), "",
        " rowspan=\"%s\"", atNumber, "2"),
    NUM("ActionColSpan", TL_NOOP("&Columns"), TL_NOOP("Column span"), 4909, "Tables", TL_NOOP("Number of columns:"), "",
        " colspan=\"%s\"", atNumber, "2"),
    NUM("ActionCellspacing", TL_NOOP("&outside"), TL_NOOP("Outer cell distance"), 4910, "Tables",
        TL_NOOP("Cell spacing (outside)"), "", " cellspacing=\"%s\"", atSize, "2"),
    NUM("ActionCellpadding", TL_NOOP("&inside"), TL_NOOP("Inner cell distance "), 4911, "Tables",
        TL_NOOP("Cell pading (inside)"), "", " cellpadding=\"%s\"", atSize, "2"),
    // Frames
    TAttrCommand{"ActionFScroll", TL_NOOP("&Scrollbars"), "", 4604, "Frames", akList, " scrolling=\"%s\"", 0, true,
                 TL_NOOP("Scroll bars"), "", "yes,no", "", atNumber, ""},
    FIXED("ActionFNoResize", TL_NOOP("&Fixed size"), "", 4605, "Frames", " noresize", 0),
    NUM("ActionFMWidth", TL_NOOP("Hor. &distance"), "", 4606, "Frames", TL_NOOP("Hor. frame spacing:"), "",
        " marginwidth=\"%s\"", atNumber, "5"),
    NUM("ActionFMHeight", TL_NOOP("&Vert. distance"), "", 4607, "Frames", TL_NOOP("Vert. frame spacing:"), "",
        " marginheight=\"%s\"", atNumber, "5"),
    NUM("ActionFBorder", TL_NOOP("&Frame borders"), "", 4608, "Frames", TL_NOOP("Frame border width:"), "",
        " border=\"%s\"", atNumber, "2"),
    // Forms
    NUM("ActionFormSize", TL_NOOP("&Length of text field"), "", 4309, "Forms", TL_NOOP("Size of text area:"), "",
        " size=\"%s\"", atNumber, "20"),
    NUM("ActionFormMax", TL_NOOP("&Max. text length"), "", 4310, "Forms", TL_NOOP("Max. length of text input:"), "",
        " maxlength=\"%s\"", atNumber, "20"),
};

// Fixes the category and the type atSize, since these CSS lengths carry units. The wrappers expand
// to the macros above only where they are used, so NUM, COLOR and LIST must stay defined until the
// end of kCss.
#define CSSNUM(name, caption, hint, tag, label, tail, format, start) \
    NUM(name, caption, hint, tag, "Styles", label, tail, format, atSize, start)
// Each of these rows starts from black, and the "#" stands in the format: "color:#%s;" with
// "000000" gives "color:#000000;".
#define CSSCOLOR(name, caption, hint, tag, title, tail, format) \
    COLOR(name, caption, hint, tag, "Styles", title, tail, format, "000000", true)
// Label and tail are kept apart so that the rows for the single sides can share a label, as "Frame
// style " with "at top:" or "at left:".
#define CSSLIST(name, caption, hint, tag, prompt, tail, items, format) \
    LIST(name, caption, hint, tag, "Styles", prompt, tail, items, format)

// Most rows are bare declarations for use in a style sheet or a style attribute, but the link tag
// and " style=\"\"" are HTML. The style sheet filter is pasted together from literals, which works
// only while TL_NOOP expands to the literal itself; its descriptions are marked one by one because
// QtFileFilter translates each separately.
const std::array kCss = {
    FIXED("ActionMargin", TL_NOOP("&all distances"), TL_NOOP("Global margins/distances"), 5001, "Styles", "margin:;", -1),
    CSSNUM("ActionMarginLeft", TL_NOOP("Distance at &left"), TL_NOOP("Outer margin/distance at left"), 5002,
           TL_NOOP("Margin (outside):"), TL_NOOP("at left:"), "margin-left:%s;", "10px"),
    FILEC("ActionStylesInclude", TL_NOOP("External &style sheet"), TL_NOOP("Use external &style sheet"), 5003, "Styles",
          TL_NOOP("Include central style sheets"), TL_NOOP("Central style sheet") "|*.css|" TL_NOOP("all") "|*.*",
          "<link rel=stylesheet type=\"text/css\" href=\"%s\">", true),
    FIXED("ActionStyles", TL_NOOP("Style &attributes"), TL_NOOP("Insert style &attributes"), 5004, "Styles", " style=\"\"", -1),
    FIXED("ActionFontFam", TL_NOOP("&Font"), TL_NOOP("Font family"), 5005, "Styles", "font-family:;", -1),
    CSSLIST("ActionFontStyle", TL_NOOP("&Style"), TL_NOOP("Font style"), 5006, TL_NOOP("Font style"), "",
            "italic,oblique,normal", "font-style:%s;"),
    CSSLIST("ActionFontVar", TL_NOOP("&Variant"), TL_NOOP("Font variant"), 5007, TL_NOOP("Font variant"), "",
            "small-caps,normal", "font-variant:%s;"),
    CSSNUM("ActionFontSize", TL_NOOP("&Size"), TL_NOOP("Font size"), 5008, TL_NOOP("Font size"), "", "font-size:%s;", "1.0em"),
    CSSLIST("ActionFontWeight", TL_NOOP("&Weight"), TL_NOOP("Font weight"), 5009, TL_NOOP("Font weight"), "",
            "bold,bolder,lighter,normal", "font-weight:%s;"),
    CSSLIST("ActionFontStretch", TL_NOOP("&Stretch"), TL_NOOP("Font stretch"), 5010, TL_NOOP("Font stretch"), "",
            "wider,narrower,condensed,semi-condensed,extra-condensed,ultra-condensed,expanded,semi-expanded,"
            "extra-expanded,ultra-expanded,normal",
            "font-stretch:%s;"),
    FIXED("ActionFont", TL_NOOP("&Basic"), TL_NOOP("Font"), 5011, "Styles", "font: ", 0),
    CSSNUM("ActionFontWSpace", TL_NOOP("&Word spacing"), TL_NOOP("Word spacing"), 5012, TL_NOOP("Word spacing"), "",
           "word-spacing:%s;", "1.0em"),
    CSSNUM("ActionFontLSpace", TL_NOOP("&Letter spacing"), TL_NOOP("Letter spacing"), 5013, TL_NOOP("Letter spacing"), "",
           "letter-spacing:%s;", "0.2em"),
    CSSLIST("ActionFontDeco", TL_NOOP("&Decoration"), TL_NOOP("Text decoration"), 5014, TL_NOOP("Text decoration"), "",
            "underline,overline,line-through,blink,none", "text-decoration:%s;"),
    CSSLIST("ActionFontTrans", TL_NOOP("&Transform"), TL_NOOP("Text transform"), 5015, TL_NOOP("Text transform"), "",
            "capitalize,uppercase,lowercase,none", "text-transform:%s;"),
    CSSCOLOR("ActionFontCol", TL_NOOP("&Color"), TL_NOOP("Text color"), 5016, TL_NOOP("Font color"), "", "color:#%s;"),
    FIXED("ActionFontShad", TL_NOOP("S&hadow"), TL_NOOP("Text shadow"), 5017, "Styles", "text-shadow: ", 0),
    CSSNUM("ActionTextIndent", TL_NOOP("&Indent"), TL_NOOP("Indent"), 5018, TL_NOOP("Indention:"), "", "text-indent:%s;",
           "1.0em"),
    CSSNUM("ActionLineHeight", TL_NOOP("&Line height"), TL_NOOP("Line height"), 5019, TL_NOOP("Line height:"), "",
           "line-height:%s;", "1.2em"),
    CSSLIST("ActionVertAlign", TL_NOOP("&Vert. alignment"), TL_NOOP("Vert. alignment"), 5020, TL_NOOP("Vert. alignment:"), "",
            "top,middle,bottom,baseline,sub,super,text-top,text-bottom", "vertical-align:%s;"),
    CSSLIST("ActionHorAlign", TL_NOOP("&Hor. alignment"), TL_NOOP("Hor. alignment"), 5021, TL_NOOP("Hor. alignment:"), "",
            "left,center,right,justify", "text-align:%s;"),
    CSSLIST("ActionWhiteSpace", TL_NOOP("&Text wrap"), TL_NOOP("Wrap selected text"), 5022, TL_NOOP("Text wrapping"), "",
            "normal,pre,nowrap", "white-space:%s;"),
    CSSNUM("ActionMarginTop", TL_NOOP("Distance at &top"), TL_NOOP("Outer margin/distance top"), 5023,
           TL_NOOP("Margin (outside):"), TL_NOOP("at top:"), "margin-top:%s;", "10px"),
    CSSNUM("ActionMarginBottom", TL_NOOP("Distance at &bottom"), TL_NOOP("Outer margin/distance bottom"), 5024,
           TL_NOOP("Margin (outside):"), TL_NOOP("at bottom:"), "margin-bottom:%s;", "10px"),
    CSSNUM("ActionMarginRight", TL_NOOP("Distance at &right"), TL_NOOP("Outer margin/distance right"), 5025,
           TL_NOOP("Margin (outside):"), TL_NOOP("at right:"), "margin-right:%s;", "10px"),
    CSSNUM("ActionPaddingTop", TL_NOOP("Distance at &top"), TL_NOOP("Inner distance at top"), 5026,
           TL_NOOP("Margin (inside):"), TL_NOOP("at top:"), "padding-top:%s;", "5px"),
    CSSNUM("ActionPaddingBottom", TL_NOOP("Distance at &bottom"), TL_NOOP("Inner distance at bottom"), 5027,
           TL_NOOP("Margin (inside):"), TL_NOOP("at bottom:"), "padding-bottom:%s;", "5px"),
    CSSNUM("ActionPaddingLeft", TL_NOOP("Distance at &left"), TL_NOOP("Inner distance at left"), 5028,
           TL_NOOP("Margin (inside):"), TL_NOOP("at left:"), "padding-left:%s;", "5px"),
    CSSNUM("ActionPaddingRight", TL_NOOP("Distance at &right"), TL_NOOP("Inner distance at right"), 5029,
           TL_NOOP("Margin (inside):"), TL_NOOP("at right:"), "padding-right:%s;", "5px"),
    FIXED("ActionPadding", TL_NOOP("&All distances"), TL_NOOP("Distance all sides"), 5030, "Styles", "padding:;", -1),
    CSSNUM("ActionBorderTopWidth", TL_NOOP("&Top"), TL_NOOP("Border width at top"), 5031, TL_NOOP("Frame width "),
           TL_NOOP("at top:"), "border-top-width:%s;", "2px"),
    CSSLIST("ActionBorderTopStyle", TL_NOOP("&Top"), TL_NOOP("Border style at top"), 5032, TL_NOOP("Frame style "),
            TL_NOOP("at top:"), kBorderStyles, "border-top-style:%s;"),
    CSSCOLOR("ActionBorderTopColor", TL_NOOP("&Top"), TL_NOOP("Border color at top"), 5033, TL_NOOP("Frame color "),
             TL_NOOP("at top:"), "border-top-color:#%s;"),
    CSSNUM("ActionBorderBottomWidth", TL_NOOP("&bottom"), TL_NOOP("Border width at bottom"), 5034, TL_NOOP("Frame width "),
           TL_NOOP("at bottom:"), "border-bottom-width:%s;", "2px"),
    CSSLIST("ActionBorderBottomStyle", TL_NOOP("&Bottom"), TL_NOOP("Border style at bottom"), 5035, TL_NOOP("Frame style "),
            TL_NOOP("at bottom:"), kBorderStyles, "border-bottom-style:%s;"),
    CSSCOLOR("ActionBorderBottomColor", TL_NOOP("&Bottom"), TL_NOOP("Border color at bottom"), 5036,
             TL_NOOP("Frame color "), TL_NOOP("at bottom:"), "border-bottom-color:#%s;"),
    CSSNUM("ActionBorderLeftWidth", TL_NOOP("&Left"), TL_NOOP("Border width at left"), 5037, TL_NOOP("Frame width "),
           TL_NOOP("at left:"), "border-left-width:%s;", "2px"),
    CSSLIST("ActionBorderLeftStyle", TL_NOOP("&Left"), TL_NOOP("Border style at left"), 5038, TL_NOOP("Frame style "),
            TL_NOOP("at left:"), kBorderStyles, "border-left-style:%s;"),
    CSSCOLOR("ActionBorderLeftColor", TL_NOOP("&Left"), TL_NOOP("Border color at left"), 5039, TL_NOOP("Frame color "),
             TL_NOOP("at left:"), "border-left-color:#%s;"),
    CSSNUM("ActionBorderRightWidth", TL_NOOP("&Right"), TL_NOOP("Border width at right"), 5040, TL_NOOP("Frame width "),
           TL_NOOP("at right:"), "border-right-width:%s;", "2px"),
    CSSLIST("ActionBorderRightStyle", TL_NOOP("&Right"), TL_NOOP("Border style at right"), 5041, TL_NOOP("Frame style "),
            TL_NOOP("at right:"), kBorderStyles, "border-right-style:%s;"),
    CSSCOLOR("ActionBorderRightColor", TL_NOOP("&Right"), TL_NOOP("Border color at right"), 5042, TL_NOOP("Frame color "),
             TL_NOOP("at right:"), "border-right-color:#%s;"),
    CSSNUM("ActionBorderWidth", TL_NOOP("&All sides"), TL_NOOP("Border width all around"), 5043, TL_NOOP("Frame width "),
           TL_NOOP("(all sides)"), "border-width:%s;", "2px"),
    CSSCOLOR("ActionBorderColor", TL_NOOP("&All sides"), TL_NOOP("Border color all around"), 5044, TL_NOOP("Frame color "),
             TL_NOOP("(all sides)"), "border-color:#%s;"),
    CSSLIST("ActionBorderStyle", TL_NOOP("&All sides"), TL_NOOP("Border style all around"), 5045, TL_NOOP("Frame style "),
            TL_NOOP("(all sides)"), kBorderStyles, "border-style:%s;"),
    FIXED("ActionBorderAll", TL_NOOP("&All sides"), TL_NOOP("Border properties all around"), 5046, "Styles", "border:;", -1),
    FIXED("ActionBorderAllTop", TL_NOOP("&Top"), TL_NOOP("Border properties at top"), 5047, "Styles", "border-top:;", -1),
    FIXED("ActionBorderAllBottom", TL_NOOP("&Bottom"), TL_NOOP("Border properties at bottom"), 5048, "Styles",
          "border-bottom:;", -1),
    FIXED("ActionBorderAllLeft", TL_NOOP("&Left"), TL_NOOP("Border properties at left"), 5049, "Styles", "border-left:;", -1),
    FIXED("ActionBorderAllRight", TL_NOOP("&Right"), TL_NOOP("Border properties at right"), 5050, "Styles",
          "border-right:;", -1),
    CSSLIST("ActionListPos", TL_NOOP("&Indent"), TL_NOOP("List indent"), 5051, TL_NOOP("List indention:"), "",
            "inside,outside", "list-style-position:%s;"),
    CSSLIST("ActionListType", TL_NOOP("&Type"), TL_NOOP("Type of list"), 5052, TL_NOOP("List type:"), "",
            "decimal,lower-roman,upper-roman,lower-alpha,upper-alpha,disc,circle,square,none", "list-style-type:%s;"),
    FILEC("ActionListImage", TL_NOOP("&Bullet graphic"), TL_NOOP("List with bullet graphics"), 5053, "Styles",
          TL_NOOP("Bullet graphic"), kImageFilter, "list-style-image:url(%s);", true),
    FIXED("ActionListAll", TL_NOOP("&Global"), TL_NOOP("Global list properties"), 5054, "Styles", "list-style:;", -1),
    FIXED("ActionStyleBg", TL_NOOP("&All Properties"), TL_NOOP("Background properties"), 5055, "Styles", "background:;", -1),
    CSSCOLOR("ActionStyleBgCol", TL_NOOP("&Color"), TL_NOOP("Background color"), 5056, TL_NOOP("Background color"), "",
             "background-color:#%s;"),
    FILEC("ActionStyleBgImg", TL_NOOP("&Image"), TL_NOOP("Background image"), 5057, "Styles", TL_NOOP("Background image"),
          kImageFilter, "background-image:url(%s);", true),
    CSSLIST("ActionStyleBgRpt", TL_NOOP("&Repeat"), TL_NOOP("Repeat effect of background"), 5058,
            TL_NOOP("Repeat effect of background"), "", "repeat,repeat-x,repeat-y,no-repeat", "background-repeat:%s;"),
    CSSLIST("ActionStyleBgAtt", TL_NOOP("Water&mark"), TL_NOOP("Background watermark"), 5059,
            TL_NOOP("Background watermark"), "", "scroll,fixed", "background-attachment:%s;"),
    SPECIAL("ActionStyleBgPos", TL_NOOP("&Position"), TL_NOOP("Background position"), 5060, "Styles", akBgPosition),
    PROP("ActionStyleBgTransp", TL_NOOP("&Transparent"), TL_NOOP("Transparent Background"), 5061, "Styles",
         "background-color:transparent"),
    SPECIAL("ActionStylesHtml", TL_NOOP("&Internal styles "), TL_NOOP("Define Styles in HTML head"), 0, "Styles",
            akStyleBlock),
};

#undef FIXED
#undef PROP
#undef NUM
#undef COLOR
#undef LIST
#undef FILEC
#undef SPECIAL
#undef CSSNUM
#undef CSSCOLOR
#undef CSSLIST

} // namespace

// The span refers to the static table and copies nothing, so it and pointers to its rows stay
// valid while the program runs.
std::span<const TAttrCommand> AttributeCommands()
{
    return kAttributes;
}

// Same lifetime as AttributeCommands; the rows come in table order.
std::span<const TAttrCommand> CssCommands()
{
    return kCss;
}

// Goes through both tables row by row and compares names with regard to case. An unknown name
// gives nullptr, which the caller has to test for.
const TAttrCommand *FindAttrCommand(QStringView name)
{
    // Attributes are searched first, so a name used in both tables would hide the CSS row. The
    // list of spans is temporary, but the returned pointer leads into the static table and
    // outlives it.
    for (const auto &table : {AttributeCommands(), CssCommands()})
        for (const TAttrCommand &c : table)
            if (name == QLatin1String(c.Name))
                return &c;
    return nullptr;
}

// Plain text replacement, not printf: only the first "%s" is filled and the value is not scanned
// again, so percent signs in it do no harm. " width=\"%s\"" with "50%" gives " width=\"50%\"".
QString FillFormat(const char *format, const QString &value)
{
    QString s = QString::fromUtf8(format);
    const qsizetype at = s.indexOf(QLatin1String("%s"));
    // A format without a placeholder comes back unchanged and the value is dropped.
    if (at >= 0)
        s.replace(at, 2, value);
    return s;
}

// An empty value is allowed and still inserts the attribute or property, ready to be completed by
// hand.
TTextEdit NumberAttrEdit(const TEditContext &ctx, const char *format, const QString &value)
{
    // Without a value the offset is -1: "margin-left:%s;" becomes "margin-left:;" and the place
    // for the value is just before the last character. With a value the offset is 0.
    TTextEdit e = InsertAtCursorEdit(ctx, FillFormat(format, value), value.isEmpty() ? -1 : 0);
    // A finished declaration in a style sheet ends its line. With the value still to be typed a
    // break would come too early, and in other file types the text belongs inside a tag or
    // attribute.
    e.LineBreakAfter = ctx.Env.FileType == ftCss && !value.isEmpty();
    return e;
}

// For text that is already complete; unlike NumberAttrEdit it has no empty value to consider, so
// the file type alone decides about the line break.
TTextEdit CssPropertyEdit(const TEditContext &ctx, const QString &text)
{
    TTextEdit e = InsertAtCursorEdit(ctx, text, 0);
    e.LineBreakAfter = ctx.Env.FileType == ftCss;
    return e;
}

// An empty range means there is nothing to replace: the text then goes in at the caret, even if
// from and to name another place.
TTextEdit ReplaceRangeEdit(const TEditContext &ctx, const TBufferCoord &from, const TBufferCoord &to,
                           const QString &text)
{
    TTextEdit e;
    e.From = from == to ? ctx.Caret : from;
    e.To = from == to ? ctx.Caret : to;
    e.NewText = text;
    // Both ends of the selection are put behind the new text, so nothing stays selected. The
    // position is counted from From over the new text, as the old end no longer applies after the
    // replacement.
    e.SelBegin = e.SelEnd = AdvancePos(e.From, text);
    return e;
}

TTextEdit StyleBlockEdit(const TEditContext &ctx)
{
    // The middle line holds the blanks up to the caret's column: the editor
    // keeps no caret beyond the end of a line.
    const QStringList lines = {QStringLiteral("%indent%<style type=\"text/css\">"), QStringLiteral("%indent%%tab%<!--"),
                               QStringLiteral("%tab%"), QStringLiteral("%indent%%tab%-->"),
                               QStringLiteral("%indent%</style>")};
    // Index 2 is the third line, counted from 0. It consists of "%tab%" alone, so with a tab width
    // of 4 the caret goes to column 5, right behind the blanks. Putting "%indent%" in front of
    // that line would require the column to grow by the indent as well.
    return InsertLinesEdit(ctx, lines, 2, ctx.Env.TabWidth + 1);
}

// Negative offsets are written as they are: 10 and -5 give "background-position:10px -5px;".
QString BackgroundPositionText(int horizontal, int vertical)
{
    return QStringLiteral("background-position:%1px %2px;").arg(horizontal).arg(vertical);
}

// Splits at commas outside double quotes and trims each item, quoted ones included. The text
// a,"b,c","d""e" gives the three items a, b,c and d"e. A quote that is never closed takes the rest
// of the text, commas included, into the last item.
QStringList SplitCommaText(const QString &text)
{
    QStringList items;
    QString cur;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            // Inside quotes a doubled quote stands for one quote character. The second is skipped,
            // or it would be read as the closing one.
            if (c == u'"' && i + 1 < text.size() && text[i + 1] == u'"') {
                cur += c;
                ++i;
            } else if (c == u'"') {
                quoted = false;
            } else {
                cur += c;
            }
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u',') {
            // Empty items between commas are kept, so positions in the list match those in the
            // text.
            items << cur.trimmed();
            cur.clear();
        } else {
            cur += c;
        }
    }
    // The last item has no comma behind it and is added here. Empty or blank text gives an empty
    // list, while "a," gives "a" and an empty item, because a comma has already been seen.
    if (!cur.trimmed().isEmpty() || !items.isEmpty())
        items << cur.trimmed();
    return items;
}

// Gives the text to write into a link: addresses unchanged, files relative to basePath and with
// forward slashes.
QString RelativeLink(const QString &file, const QString &basePath)
{
    // An address rather than a file name is used as typed: a scheme
    // ("https:", "mailto:"), a network path ("//host/x"), a query or a
    // fragment would be mangled by the path arithmetic.
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*:"));
    // An existing absolute file is recognized before the address tests, because "C:/site/a.png"
    // also matches the scheme pattern and a file name may contain "#". Names starting with "//"
    // are excluded here since Qt counts them as absolute paths too.
    const bool chosenFile = QDir::isAbsolutePath(file) && !file.startsWith(QLatin1String("//")) && QFileInfo::exists(file);
    if (!chosenFile
        && (file.startsWith(QLatin1String("//")) || file.contains(u'?') || file.contains(u'#')
            || scheme.match(file).hasMatch()))
        return file;
    // With base "/www/pages" the file "/www/img/a.png" becomes "../img/a.png". Without a base path
    // the name is kept and only its slashes are changed.
    QString link = file;
    if (!basePath.isEmpty())
        link = QDir(basePath).relativeFilePath(QDir::fromNativeSeparators(file));
    // Still needed after the step above: fromNativeSeparators converts backslashes only on
    // Windows, and without a base path it is not called.
    link.replace(u'\\', u'/');
    return link;
}

// Turns "description|mask;mask" pairs into Qt's form, with masks separated by blanks and entries
// by ";;". The entries keep their order, so an index from FilterEntryOf fits the result. Without a
// translate function the descriptions are used as they are.
QString QtFileFilter(const QString &filter, QString (*translate)(const QString &))
{
    const QStringList parts = filter.split(u'|');
    QStringList out;
    // Steps over whole pairs; a last description without masks is left out, and an empty filter
    // gives an empty string.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList masks;
        for (const QString &m : parts[i + 1].split(u';', Qt::SkipEmptyParts)) {
            masks << m;
            // File names on disk keep their case, the extension should not matter.
            if (m != QLatin1String("*.*") && m.toUpper() != m)
                masks << m.toUpper();
        }
        // Translated before the masks are cut off, so the lookup sees the description exactly as
        // it stands in the filter.
        QString desc = translate ? translate(parts[i]) : parts[i];
        // The filter dialog writes the masks into the description too, as
        // "Pages (*.htm;*.html)"; Qt reads them from the last brackets.
        if (desc.endsWith(u')') && desc.contains(QLatin1String(" (")))
            desc.truncate(desc.lastIndexOf(QLatin1String(" (")));
        out << desc + QLatin1String(" (") + masks.join(u' ') + u')';
    }
    return out.join(QLatin1String(";;"));
}

// Finds the zero-based filter entry with a mask for this extension, which is given without its
// dot. Case does not matter and the first match wins.
int FilterEntryOf(const QString &filter, const QString &ext)
{
    // Without this test the comparison would be made with a bare "*.".
    if (ext.isEmpty())
        return -1;
    const QStringList parts = filter.split(u'|');
    // Masks stand at the odd places, so halving gives the entry: for "GIF|*.gif|JPEG|*.jpg" the
    // extension "jpg" matches at 3, which is entry 1.
    for (qsizetype i = 1; i < parts.size(); i += 2)
        for (const QString &mask : parts[i].split(u';', Qt::SkipEmptyParts))
            if (mask.compare(QLatin1String("*.") + ext, Qt::CaseInsensitive) == 0)
                return int(i / 2);
    // A catch-all "*.*" is not taken as a match, so an extension without its own mask ends here.
    return -1;
}

// Chooses a step that grows with the value, so that small numbers can be set finely and large ones
// reached quickly. Modes other than 1 and 2 use the fixed step.
int AdaptiveStep(int mode, int value, int fixedStep)
{
    // Only the size counts: -45 gets the same step as 45.
    const int v = value < 0 ? -value : value;
    // Decimal steps, half a power of ten from 10 upwards: 7 gives 1, 45 gives 5, 450 gives 50, and
    // from 10000 on it stays at 5000. A limit belongs to the larger step, so 10 already gives 5.
    if (mode == 1)
        return v < 10 ? 1 : v < 100 ? 5 : v < 1000 ? 50 : v < 10000 ? 500 : 5000;
    // Steps in powers of eight: 5 gives 1, 40 gives 8, 100 gives 64, 1000 gives 512, and from 4096
    // on it is 4096.
    if (mode == 2)
        return v < 8 ? 1 : v < 64 ? 8 : v < 512 ? 64 : v < 4096 ? 512 : 4096;
    return fixedStep;
}
