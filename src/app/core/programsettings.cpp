/*
 * Moves the program's settings between memory and an ini file. Read first restores the defaults
 * and then passes each current value as the fallback for its key, so a missing key keeps its
 * default; out-of-range values are repaired on the way in. The overloads taking a file name open
 * the ini, call the overload that works on an ini object, and handle the recent files themselves.
 * Write fills the ini in memory, and UpdateFile then stores it in one go.
 */
#include "app/core/programsettings.h"

#include "app/core/langid.h"
#include "app/core/unicodeinifile.h"

#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Read and Write share these section names; changing one makes the values in existing files look
// missing.
const QString sConfig = QStringLiteral("Config");
const QString sProjects = QStringLiteral("Projects");
const QString sForm = QStringLiteral("Form");
const QString sPrinter = QStringLiteral("Printer");
const QString sFileSearch = QStringLiteral("FileSearch");
const QString sAnchorList = QStringLiteral("AnchorList");
const QString sMailtoList = QStringLiteral("MailtoList");
const QString sRecentFiles = QStringLiteral("RecentFiles");

// Parallel to kTypes and indexed by editor type. "Text" has to stay last, because SetDefaults
// turns highlighting off for the last type.
constexpr const char *kSections[] = {"HTML", "CSS", "JS", "PHP", "VBS", "PL", "Text"};
constexpr const char *kTypes[] = {"html,htm,htt", "css", "js", "php", "vbs", "pl", "txt"};

// The autosave timer counts milliseconds in an int.
constexpr int kMaxAutoSave = std::numeric_limits<int>::max() / 60000;

QString projectKey(int i)
{
    // At least two digits, padded with zeros: 0 gives "Name00" and 12 gives "Name12".
    return QStringLiteral("Name%1").arg(i, 2, 10, QLatin1Char('0'));
}

// Margins are whole millimetres in the file; halves go to the even number.
int roundMargin(double mm)
{
    // Converting a double that is not finite or does not fit into an int is undefined, so the
    // first case gives 0 and the clamp below takes care of the second.
    if (!std::isfinite(mm))
        return 0;
    // The default rounding mode rounds halves to the even neighbour.
    return int(std::nearbyint(std::clamp(mm, -1e6, 1e6)));
}

} // namespace

// Kept as text because it serves twice: SetDefaults parses it, and Read passes it as the fallback
// for a missing "CustomColors" key.
const char *const TProgramSettings::DefaultCustomColors =
    "$B8FFFF,$B8B8FF,$98B8FF,$68B8FF,$B0FFB0,$FFB890,$FFB070,$D09898,"
    "$003080,$0050B0,$006000,$208000,$804000,$705000,$780000,$580058";

// An index out of range gives an empty string, not a null pointer, so the result can be used as a
// string without a check.
const char *TProgramSettings::TypeSection(int type)
{
    return type >= 0 && type < TypeCount ? kSections[type] : "";
}

TProgramSettings::TProgramSettings(const TSettingsContext &ctx)
{
    SetDefaults(ctx);
}

// Resets the lists as well as the single values. Read depends on that, because it appends project
// files and mail addresses to what is there and would otherwise double them on a second call.
void TProgramSettings::SetDefaults(const TSettingsContext &ctx)
{
    StdPath.clear();
    HTMLHelp = 0;
    HTMLRefPath.clear();
    EdgeBrowser = false;
    ExternalBrowser.clear();
    // A language id of 0 in the context means none was given, and the user's default is asked for.
    DictionaryLanguage = ctx.UserLangId ? ctx.UserLangId : langid::UserDefaultLangId();
    FindText.clear();
    ReplaceText.clear();
    CustomColors = ParseCustomColors(QString::fromLatin1(DefaultCustomColors));
    Toolbar = true;
    UseLogFile = true;
    AutoSave = 5;
    FileSizeFormat = true;
    // Off only when the interface language is exactly "EN" in any case; any other code starts with
    // the decimal comma.
    DecimalComma = ctx.UiLangCode.compare(QLatin1String("EN"), Qt::CaseInsensitive) != 0;
    Printer.clear();
    ProjectFiles.clear();
    ActiveProject = -1;
    Form = TFormSettings{};
    // The context's minimum also applies to the default, just as Read applies it to a stored
    // value.
    Form.MacroSplit = std::max(Form.MacroSplit, ctx.MacroSplitMin);
    for (int t = 0; t < TypeCount; ++t) {
        TEditorTypeSettings e;
        e.Section = QString::fromLatin1(kSections[t]);
        e.Types = QString::fromLatin1(kTypes[t]);
        // Highlighting starts switched on for each type except the last one, plain text.
        e.Highlight = t != TypeCount - 1;
        e.BackgroundColor = ctx.WindowColor;
        Types[t] = e;
    }
    Print = TPrinterSettings{};
    FileReplace = false;
    AnchorList.clear();
    MailtoNames.clear();
    MailtoAddresses.clear();
    RecentFiles.ClearAll();
}

// Always gives 16 colours: missing or unreadable entries stay 0, entries past the sixteenth are
// ignored, and a value is cut to its low 24 bits. An unreadable entry keeps its place, so the
// colours after it do not shift.
std::array<TColorRef, 16> TProgramSettings::ParseCustomColors(const QString &text)
{
    std::array<TColorRef, 16> colors{};
    const QStringList parts = text.split(QLatin1Char(','));
    for (int i = 0; i < 16 && i < parts.size(); ++i) {
        int v = 0;
        if (TMemIniFile::ParseInteger(parts[i], v))
            colors[i] = TColorRef(v) & 0xFFFFFF;
    }
    return colors;
}

QString TProgramSettings::FormatCustomColors(const std::array<TColorRef, 16> &colors)
{
    QStringList parts;
    // The width of 3 is a minimum, not a fixed length: 0 becomes "$000" and 0x003080 becomes
    // "$3080". The dropped zeros do not change the number.
    for (TColorRef c : colors)
        parts << QLatin1Char('$') + QStringLiteral("%1").arg(c & 0xFFFFFF, 3, 16, QLatin1Char('0')).toUpper();
    return parts.join(QLatin1Char(','));
}

void TProgramSettings::Read(const QString &iniName, const TSettingsContext &ctx)
{
    const auto ini = TUnicodeIniFile::CreateForRead(iniName);
    // Has to come before the recent files are loaded, since it calls SetDefaults, which empties
    // that list.
    Read(*ini, ctx);
    // The list reads its own section once the main window's keys are in.
    RecentFiles.LoadFromIni(*ini, sRecentFiles);
}

// Leaves RecentFiles empty; a caller with its own ini object has to load that list separately.
void TProgramSettings::Read(const TMemIniFile &ini, const TSettingsContext &ctx)
{
    SetDefaults(ctx);

    // "Config"
    StdPath = ini.ReadString(sConfig, QStringLiteral("StdPath"), StdPath);
    HTMLHelp = ini.ReadInteger(sConfig, QStringLiteral("HTMLHelp"), HTMLHelp);
    HTMLRefPath = ini.ReadString(sConfig, QStringLiteral("HTMLRefPath"), HTMLRefPath);
    // Modes 1 and 2 depend on the reference path, so they fall back to 0 when it is empty or no
    // longer exists. The check stands after both keys are read; other mode values pass unchanged.
    if ((HTMLHelp == 1 || HTMLHelp == 2) && (HTMLRefPath.isEmpty() || !QFileInfo::exists(HTMLRefPath)))
        HTMLHelp = 0;
    EdgeBrowser = ini.ReadBool(sConfig, QStringLiteral("EdgeBrowser"), EdgeBrowser);
    ExternalBrowser = ini.ReadString(sConfig, QStringLiteral("ExternalBrowser"), ExternalBrowser);
    DictionaryLanguage = ini.ReadInteger(sConfig, QStringLiteral("DictionaryLanguage"), DictionaryLanguage);
    FindText = ini.ReadString(sConfig, QStringLiteral("FindText"), FindText);
    ReplaceText = ini.ReadString(sConfig, QStringLiteral("ReplaceText"), ReplaceText);
    CustomColors = ParseCustomColors(ini.ReadString(sConfig, QStringLiteral("CustomColors"),
                                                    QString::fromLatin1(DefaultCustomColors)));
    Toolbar = ini.ReadBool(sConfig, QStringLiteral("Toolbar"), Toolbar);
    UseLogFile = ini.ReadBool(sConfig, QStringLiteral("UseLogFile"), UseLogFile);
    // The limit is 35791, the largest number whose product with 60000 still fits in an int; a
    // negative value becomes 0.
    AutoSave = std::clamp(ini.ReadInteger(sConfig, QStringLiteral("AutoSave"), AutoSave), 0, kMaxAutoSave);
    FileSizeFormat = ini.ReadBool(sConfig, QStringLiteral("FileSizeFormat"), FileSizeFormat);
    DecimalComma = ini.ReadBool(sConfig, QStringLiteral("DecimalComma"), DecimalComma);
    Printer = ini.ReadString(sConfig, QStringLiteral("Printer"), Printer);

    // "Projects": missing files drop out and the rest move up; the active
    // index follows its project so that the same one is selected again.
    const int count = std::min(ini.ReadInteger(sProjects, QStringLiteral("Count"), 0), MaxProjects);
    const int active = ini.ReadInteger(sProjects, QStringLiteral("Active"), -1);
    // Starts as the stored index, and the loop corrects it. With four files, the second one
    // missing and 2 active, the third file lands at index 1 and ActiveProject becomes 1.
    ActiveProject = active;
    for (int i = 0; i < count; ++i) {
        const QString name = ini.ReadString(sProjects, projectKey(i), QString());
        // The context may supply its own test for a project file; without one, the name must
        // belong to an existing regular file.
        const bool usable = !name.isEmpty()
            && (ctx.ProjectFileUsable ? ctx.ProjectFileUsable(name) : QFileInfo(name).isFile());
        if (usable) {
            // The size before the append is the index this file is about to get, so the two steps
            // must stay in this order.
            if (i == active)
                ActiveProject = int(ProjectFiles.size());
            ProjectFiles.append(name);
        } else if (i == active) {
            // The active project itself has dropped out, so none is selected rather than a
            // neighbour.
            ActiveProject = -1;
        }
    }
    // An index past the stored list moves down by the number of dropped files. It stays at or past
    // the end of the new list, so ActiveProject needs a range check before it is used as an index.
    if (active >= count)
        ActiveProject = active - (count - int(ProjectFiles.size()));

    // "Form"
    Form.Left = ini.ReadInteger(sForm, QStringLiteral("Left"), Form.Left);
    Form.Top = ini.ReadInteger(sForm, QStringLiteral("Top"), Form.Top);
    Form.Width = ini.ReadInteger(sForm, QStringLiteral("Width"), Form.Width);
    Form.Height = ini.ReadInteger(sForm, QStringLiteral("Height"), Form.Height);
    Form.State = ini.ReadInteger(sForm, QStringLiteral("State"), Form.State);
    Form.NavSplit = ini.ReadInteger(sForm, QStringLiteral("NavSplit"), Form.NavSplit);
    Form.FormSplit = ini.ReadInteger(sForm, QStringLiteral("FormSplit"), Form.FormSplit);
    // The minimum comes from the context, so a smaller value from the file is raised to it.
    Form.MacroSplit = std::max(ini.ReadInteger(sForm, QStringLiteral("MacroSplit"), Form.MacroSplit), ctx.MacroSplitMin);
    Form.EditSplit = ini.ReadInteger(sForm, QStringLiteral("EditSplit"), Form.EditSplit);
    // A value that is too small is replaced by 200, not raised to the limit of 100.
    if (Form.EditSplit < 100)
        Form.EditSplit = 200;

    // The seven type sections
    for (TEditorTypeSettings &e : Types) {
        // SetDefaults has just filled in the section names, so they are ready for use as ini
        // sections here.
        const QString &s = e.Section;
        e.Highlight = ini.ReadBool(s, QStringLiteral("Highlight"), e.Highlight);
        e.Types = ini.ReadString(s, QStringLiteral("Types"), e.Types);
        e.Font = ini.ReadString(s, QStringLiteral("Font"), e.Font);
        e.FontSize = ini.ReadInteger(s, QStringLiteral("FontSize"), e.FontSize);
        // A size of 0 or less gives 10, not the nearest allowed value.
        if (e.FontSize < 1)
            e.FontSize = 10;
        // The key is spelled "Fontstyle" here and in Write, and both must agree. The mask keeps
        // the four low bits, so 0x1F is read as 0xF.
        e.FontStyle = ini.ReadInteger(s, QStringLiteral("Fontstyle"), e.FontStyle) & 0xF;
        // The ini holds plain integers, so the colour passes through int and is then cut to 24
        // bits.
        e.BackgroundColor = TColorRef(ini.ReadInteger(s, QStringLiteral("BackgroundColor"), int(e.BackgroundColor))) & 0xFFFFFF;
        e.TabWidth = ini.ReadInteger(s, QStringLiteral("TabWidth"), e.TabWidth);
        if (e.TabWidth < 1)
            e.TabWidth = 2;
        e.RightEdge = ini.ReadInteger(s, QStringLiteral("RightEdge"), e.RightEdge);
        e.Options = ini.ReadInteger(s, QStringLiteral("Options"), e.Options);
        e.Gutter = ini.ReadBool(s, QStringLiteral("Gutter"), e.Gutter);
        e.LineNumbers = ini.ReadBool(s, QStringLiteral("LineNumbers"), e.LineNumbers);
        // Here the nearest limit is taken: 0 becomes 1 and 50 becomes 20.
        e.Digits = std::clamp(ini.ReadInteger(s, QStringLiteral("Digits"), e.Digits), 1, 20);
        e.LeadingZeroes = ini.ReadBool(s, QStringLiteral("LeadingZeroes"), e.LeadingZeroes);
    }

    // "Printer"
    Print.Orientation = ini.ReadInteger(sPrinter, QStringLiteral("Orientation"), Print.Orientation);
    // Anything but 0 or 1 counts as 1, which MakePrintLayout takes as landscape.
    if (Print.Orientation != 0 && Print.Orientation != 1)
        Print.Orientation = 1;
    Print.HeadLine = ini.ReadInteger(sPrinter, QStringLiteral("HeadLine"), Print.HeadLine);
    Print.Color = ini.ReadBool(sPrinter, QStringLiteral("Color"), Print.Color);
    Print.Highlight = ini.ReadBool(sPrinter, QStringLiteral("Highlight"), Print.Highlight);
    Print.LineNumbers = ini.ReadBool(sPrinter, QStringLiteral("LineNumbers"), Print.LineNumbers);
    Print.Wrap = ini.ReadBool(sPrinter, QStringLiteral("Wrap"), Print.Wrap);
    // The margins are doubles in memory but whole numbers in the ini, so the fallback is converted
    // to int as well.
    Print.LeftMargin = ini.ReadInteger(sPrinter, QStringLiteral("LeftMargin"), int(Print.LeftMargin));
    Print.RightMargin = ini.ReadInteger(sPrinter, QStringLiteral("RightMargin"), int(Print.RightMargin));
    Print.TopMargin = ini.ReadInteger(sPrinter, QStringLiteral("TopMargin"), int(Print.TopMargin));
    Print.BottomMargin = ini.ReadInteger(sPrinter, QStringLiteral("BottomMargin"), int(Print.BottomMargin));
    Print.Gutter = ini.ReadInteger(sPrinter, QStringLiteral("Gutter"), int(Print.Gutter));
    Print.Mirror = ini.ReadBool(sPrinter, QStringLiteral("Mirror"), Print.Mirror);

    FileReplace = ini.ReadBool(sFileSearch, QStringLiteral("FileReplace"), FileReplace);

    TNumberedListOptions list;
    // The same limit applies when the list is written.
    list.MaxCount = ListLength;
    ReadNumberedList(ini, sAnchorList, AnchorList, list);

    // Names and addresses are parallel lists: a pair stays together even
    // when one half is empty, so that no name gets another's address.
    if (ini.SectionExists(sMailtoList)) {
        for (int i = 0; i < ListLength; ++i) {
            const QString name = ini.ReadString(sMailtoList, QStringLiteral("Name%1").arg(i), QString());
            const QString address = ini.ReadString(sMailtoList, QStringLiteral("Address%1").arg(i), QString());
            // Only a pair with both halves empty is skipped, and later pairs move up. With entries
            // 0 and 2 filled, entry 2 ends at index 1 in both lists.
            if (name.isEmpty() && address.isEmpty())
                continue;
            MailtoNames << name;
            MailtoAddresses << address;
        }
    }
}

// Fills the ini object but stores nothing on disk, and leaves out the recent files; the caller
// does both. The callback for the project files is optional and runs in the middle, so those files
// are written before the settings that name them are stored.
void TProgramSettings::Write(TMemIniFile &ini, const std::function<void()> &writeProjectFiles) const
{
    // 2. "Config"
    ini.WriteString(sConfig, QStringLiteral("StdPath"), StdPath);
    ini.WriteInteger(sConfig, QStringLiteral("HTMLHelp"), HTMLHelp);
    ini.WriteString(sConfig, QStringLiteral("HTMLRefPath"), HTMLRefPath);
    ini.WriteBool(sConfig, QStringLiteral("EdgeBrowser"), EdgeBrowser);
    ini.WriteString(sConfig, QStringLiteral("ExternalBrowser"), ExternalBrowser);
    ini.WriteInteger(sConfig, QStringLiteral("DictionaryLanguage"), DictionaryLanguage);
    ini.WriteString(sConfig, QStringLiteral("FindText"), FindText);
    ini.WriteString(sConfig, QStringLiteral("ReplaceText"), ReplaceText);
    ini.WriteString(sConfig, QStringLiteral("CustomColors"), FormatCustomColors(CustomColors));
    ini.WriteBool(sConfig, QStringLiteral("Toolbar"), Toolbar);
    ini.WriteBool(sConfig, QStringLiteral("UseLogFile"), UseLogFile);
    ini.WriteInteger(sConfig, QStringLiteral("AutoSave"), AutoSave);
    ini.WriteBool(sConfig, QStringLiteral("FileSizeFormat"), FileSizeFormat);
    ini.WriteBool(sConfig, QStringLiteral("DecimalComma"), DecimalComma);

    // 3. "Projects"
    ini.EraseSection(sProjects);
    // The section has just been erased, because a shorter list would leave the higher "NameNN"
    // keys of an earlier one behind.
    ini.WriteInteger(sProjects, QStringLiteral("Count"), int(ProjectFiles.size()));
    ini.WriteInteger(sProjects, QStringLiteral("Active"), ActiveProject);
    // Stops at MaxProjects, the same limit Read applies to the count.
    for (int i = 0; i < ProjectFiles.size() && i < MaxProjects; ++i)
        ini.WriteString(sProjects, projectKey(i), ProjectFiles[i]);

    // 4. The changed project files themselves
    if (writeProjectFiles)
        writeProjectFiles();

    // 5. "Form": the bounds only in the normal state, so that the last
    // normal bounds survive a maximised or minimised end.
    if (Form.State == 0) {
        ini.WriteInteger(sForm, QStringLiteral("Left"), Form.Left);
        ini.WriteInteger(sForm, QStringLiteral("Top"), Form.Top);
        ini.WriteInteger(sForm, QStringLiteral("Width"), Form.Width);
        ini.WriteInteger(sForm, QStringLiteral("Height"), Form.Height);
    }
    ini.WriteInteger(sForm, QStringLiteral("State"), Form.State);
    ini.WriteInteger(sForm, QStringLiteral("NavSplit"), Form.NavSplit);
    ini.WriteInteger(sForm, QStringLiteral("FormSplit"), Form.FormSplit);
    ini.WriteInteger(sForm, QStringLiteral("MacroSplit"), Form.MacroSplit);
    ini.WriteInteger(sForm, QStringLiteral("EditSplit"), Form.EditSplit);

    // 6. The seven type sections, the printer name and orientation
    for (const TEditorTypeSettings &e : Types) {
        // The keys below must match those in Read letter for letter, or a value would be written
        // and never found again.
        const QString &s = e.Section;
        ini.WriteBool(s, QStringLiteral("Highlight"), e.Highlight);
        ini.WriteString(s, QStringLiteral("Types"), e.Types);
        ini.WriteString(s, QStringLiteral("Font"), e.Font);
        ini.WriteInteger(s, QStringLiteral("FontSize"), e.FontSize);
        ini.WriteInteger(s, QStringLiteral("Fontstyle"), e.FontStyle);
        ini.WriteInteger(s, QStringLiteral("BackgroundColor"), int(e.BackgroundColor));
        ini.WriteInteger(s, QStringLiteral("TabWidth"), e.TabWidth);
        ini.WriteInteger(s, QStringLiteral("RightEdge"), e.RightEdge);
        ini.WriteInteger(s, QStringLiteral("Options"), e.Options);
        ini.WriteBool(s, QStringLiteral("Gutter"), e.Gutter);
        ini.WriteBool(s, QStringLiteral("LineNumbers"), e.LineNumbers);
        ini.WriteInteger(s, QStringLiteral("Digits"), e.Digits);
        ini.WriteBool(s, QStringLiteral("LeadingZeroes"), e.LeadingZeroes);
    }
    // The printer's name is a key of "Config", where Read looks for it, while its options have a
    // section of their own.
    ini.WriteString(sConfig, QStringLiteral("Printer"), Printer);
    ini.WriteInteger(sPrinter, QStringLiteral("Orientation"), Print.Orientation);
    ini.WriteInteger(sPrinter, QStringLiteral("HeadLine"), Print.HeadLine);

    // 7. "Printer"
    ini.WriteBool(sPrinter, QStringLiteral("Color"), Print.Color);
    ini.WriteBool(sPrinter, QStringLiteral("Highlight"), Print.Highlight);
    ini.WriteBool(sPrinter, QStringLiteral("LineNumbers"), Print.LineNumbers);
    ini.WriteBool(sPrinter, QStringLiteral("Wrap"), Print.Wrap);
    // Fractions are lost in the file: 12.5 is stored as 12 and 13.5 as 14, and these whole values
    // come back on the next read.
    ini.WriteInteger(sPrinter, QStringLiteral("LeftMargin"), roundMargin(Print.LeftMargin));
    ini.WriteInteger(sPrinter, QStringLiteral("RightMargin"), roundMargin(Print.RightMargin));
    ini.WriteInteger(sPrinter, QStringLiteral("TopMargin"), roundMargin(Print.TopMargin));
    ini.WriteInteger(sPrinter, QStringLiteral("BottomMargin"), roundMargin(Print.BottomMargin));
    ini.WriteInteger(sPrinter, QStringLiteral("Gutter"), roundMargin(Print.Gutter));
    ini.WriteBool(sPrinter, QStringLiteral("Mirror"), Print.Mirror);

    // 8.
    ini.WriteBool(sFileSearch, QStringLiteral("FileReplace"), FileReplace);

    // 9. The lists
    TNumberedListOptions list;
    list.MaxCount = ListLength;
    // Clears the old section first, so that entries of a longer earlier list do not survive.
    list.EraseFirst = true;
    WriteNumberedList(ini, sAnchorList, AnchorList, list);
    // The same options object serves the three lists and keeps its other values, so each call
    // depends on the changes made before it.
    list.Prefix = QStringLiteral("Name");
    WriteNumberedList(ini, sMailtoList, MailtoNames, list);
    list.Prefix = QStringLiteral("Address");
    // Names and addresses share one section. Erasing it again here would delete the names just
    // written, so the names must go first with the erase and the addresses second without it.
    list.EraseFirst = false;
    WriteNumberedList(ini, sMailtoList, MailtoAddresses, list);
}

// Not const, unlike the other overload, because it records the error text.
bool TProgramSettings::Write(const QString &iniName, const std::function<void()> &writeProjectFiles)
{
    // Cleared at the start, so that after a success no message from an earlier failure remains.
    FLastError.clear();
    // 1. Without clearing: the sections of other owners stay.
    auto ini = TUnicodeIniFile::CreateForWrite(iniName, false);
    // Runs the project file callback as well, so those files may already be written when storing
    // the settings fails below.
    Write(*ini, writeProjectFiles);
    // 11. The recent files go into the same write: a second write of the
    // file would leave new settings beside the old list when the program
    // dies between the two.
    RecentFiles.SaveToIni(*ini, sRecentFiles, true);
    // 10.
    if (!ini->UpdateFile()) {
        // Copied now, because the ini object and its message are gone once this method returns.
        FLastError = ini->LastError();
        return false; // the destructor retries once more and reports nothing new
    }
    return true;
}
