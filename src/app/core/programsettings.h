#pragma once
// TProgramSettings: every value the main window keeps in the program
// settings file, with its default, and the two moments it touches the file.
//
// Start-up (main window creation):
//   TSettingsContext ctx;
//   ctx.UiLangCode = UiLangCode;                 // "DecimalComma" default
//   ctx.WindowColor = ColorRefFromRgb(palette().color(QPalette::Base).rgb());
//   ctx.MacroSplitMin = 6 * toolButtonWidth + 6;
//   ctx.ProjectFileUsable = [&](const QString &f) { return ReadProjectFile(f); };
//   TProgramSettings s(ctx);                     // all defaults
//   s.Read(IniName, ctx);                        // missing file: defaults stay
//   ... use s.StdPath, s.Form, s.Types[ftHtml], s.RecentFiles ...
//
// Shutdown (WriteSettings): copy the window's values into the fields, then
//   if (!s.Write(IniName, [&] { WriteChangedProjectFiles(); }))
//       ShowError(s.LastError());                // "Error writing to \"...\""
// Write() runs the steps in their fixed order: Config, Projects, the
// project-file callback, Form, the seven type sections with the printer
// name and orientation, Printer, FileSearch, AnchorList, MailtoList,
// RecentFiles, then one atomic write of the file.
// A failed write leaves the old file as it was.
//
// Colours are stored as 0x00BBGGRR (TColorRef); the helpers below convert
// from and to Qt's 0xAARRGGBB without needing QtGui here.
#include "app/core/historylist.h"

#include <QString>
#include <QStringList>
#include <array>
#include <functional>

class TMemIniFile;

using TColorRef = quint32;
constexpr TColorRef ColorRefFromRgb(quint32 argb)
{
    return ((argb & 0xFF) << 16) | (argb & 0xFF00) | ((argb >> 16) & 0xFF);
}
constexpr quint32 RgbFromColorRef(TColorRef c)
{
    return 0xFF000000u | ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

// Per file type, in the order ftHtml, ftCss, ftJs, ftPhp, ftVbs, ftPerl, ftText.
struct TEditorTypeSettings {
    QString Section;        // "HTML", "CSS", "JS", "PHP", "VBS", "PL", "Text"
    bool Highlight = true;  // 0 for "Text"
    QString Types;          // extensions without dots, separated by ","
    QString Font = QStringLiteral("Courier New");
    int FontSize = 10;      // points, at least 1
    int FontStyle = 0;      // "Fontstyle": bold 1, italic 2, underline 4, strike-out 8
    TColorRef BackgroundColor = 0xFFFFFF;
    int TabWidth = 2;       // at least 1
    int RightEdge = 80;
    int Options = 40632723; // bit n = editor option n (see the editor control)
    bool Gutter = true;
    bool LineNumbers = true;
    int Digits = 4;         // 1..20
    bool LeadingZeroes = false;
};

struct TFormSettings {
    static constexpr int DesignedNavSplit = 280;
    static constexpr int DesignedFormSplit = 271;
    static constexpr int DesignedMacroSplit = 160;
    int Left = 50, Top = 50;
    int Width = 885, Height = 667; // client size
    int State = 0;                 // 0 normal, 1 minimised, 2 maximised
    int NavSplit = DesignedNavSplit;
    int FormSplit = DesignedFormSplit;
    int MacroSplit = DesignedMacroSplit;
    int EditSplit = 200;
};

struct TPrinterSettings {
    int Orientation = 1; // 0 portrait, 1 landscape
    int HeadLine = 5;
    bool Color = false;
    bool Highlight = false;
    bool LineNumbers = false;
    bool Wrap = true;
    double LeftMargin = 25, RightMargin = 15, TopMargin = 20, BottomMargin = 20, Gutter = 0; // mm
    bool Mirror = false;
};

// What the defaults and reading rules need to know about the running program.
struct TSettingsContext {
    QString UiLangCode;              // "DecimalComma" defaults to 0 only for "EN"
    TColorRef WindowColor = 0xFFFFFF; // the system's window colour
    int MacroSplitMin = 0;           // six tool-button widths + 6
    quint16 UserLangId = 0;          // 0: taken from the user's locale
    // Called for each listed project file in list order; false skips it
    // (default: skip files that do not exist).
    std::function<bool(const QString &projectFile)> ProjectFileUsable;
};

class TProgramSettings {
public:
    static constexpr int MaxProjects = 100;
    static constexpr int ListLength = 20; // AnchorList, MailtoList
    static constexpr int TypeCount = 7;
    static const char *const DefaultCustomColors;

    explicit TProgramSettings(const TSettingsContext &ctx = {});
    void SetDefaults(const TSettingsContext &ctx);

    // Section "Config"
    QString StdPath;
    int HTMLHelp = 0; // 0 off, 1 help file, 2 HTML files, 3 wiki
    QString HTMLRefPath;
    bool EdgeBrowser = false;
    QString ExternalBrowser;
    int DictionaryLanguage = 0; // Windows language id
    QString FindText;
    QString ReplaceText;
    std::array<TColorRef, 16> CustomColors{};
    bool Toolbar = true;
    bool UseLogFile = true;
    int AutoSave = 5; // minutes, 0 off; kept within what a timer can hold
    bool FileSizeFormat = true;
    bool DecimalComma = true;
    QString Printer;

    // Section "Projects": full names of the project files in box order.
    QStringList ProjectFiles;
    int ActiveProject = -1;

    TFormSettings Form;
    std::array<TEditorTypeSettings, TypeCount> Types;
    TPrinterSettings Print;

    bool FileReplace = false;        // "FileSearch"
    QStringList AnchorList;          // "AnchorList": History0..19
    QStringList MailtoNames;         // "MailtoList": Name0..19
    QStringList MailtoAddresses;     //               Address0..19 (same length as the names)
    THistoryList RecentFiles{15};    // "RecentFiles"

    // Reads the whole file (CreateForRead) and then the recent-files list.
    void Read(const QString &iniName, const TSettingsContext &ctx);
    // The main window's sections from an open object, in table order.
    void Read(const TMemIniFile &ini, const TSettingsContext &ctx);

    // WriteSettings: false when the settings file could not be written
    // (LastError() then holds the message to show).
    bool Write(const QString &iniName, const std::function<void()> &writeProjectFiles = {});
    // Steps 2 to 9 into an open object.
    void Write(TMemIniFile &ini, const std::function<void()> &writeProjectFiles = {}) const;
    const QString &LastError() const { return FLastError; }

    // "$B8FFFF,$B8B8FF,..." <-> 16 colours; missing or unreadable entries are 0.
    static std::array<TColorRef, 16> ParseCustomColors(const QString &text);
    static QString FormatCustomColors(const std::array<TColorRef, 16> &colors);
    static const char *TypeSection(int type);

private:
    QString FLastError;
};
