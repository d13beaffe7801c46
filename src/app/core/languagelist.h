#pragma once
// The languages offered in the menu "Desktop &language".
//
// One entry per language: its display name and its two-letter code packed
// into 16 bits (first character in the low byte; no code packs to 0). The
// first entry after loading is "&System default" with no code. The list comes
// from the built-in resource ":/languages.txt" (UTF-16 with BOM) or, when a
// list-file name is given, from APath + that name; lines are code "=" name,
// "#" starts a comment, blank lines are ignored.
//
// This class is UI-free; TLanguageMenu (app/ui/languagemenu.h) shows it as
// radio entries of a QMenu and reports the user's choice.
//
// Typical use by the main window:
//   FLanguages = new TLanguageList(setup.ProgPath, QString(), this);
//   FLanguages->LoadLanguageNames(UiLangCode()); // names in the UI language, code checked
//   FLanguageMenu = new TLanguageMenu(FLanguages, this);
//   FLanguageMenu->SetMenu(menuDesktopLanguage);
//   FLanguageMenu->OnLanguageItemClick = [this](QObject *, const QString &code) { LanguageItemClick(code); };
#include <QList>
#include <QObject>
#include <QString>

class TLanguageList : public QObject {
    Q_OBJECT
public:
    // APath: program folder (a trailing "/" is added); Filename: list file
    // below it, empty for the built-in list. The list is loaded at once.
    TLanguageList(const QString &APath, const QString &Filename = QString(), QObject *parent = nullptr);

    // Reloads the list (algorithm 1). False, with the list unchanged, when the
    // list source cannot be read.
    bool LoadList();
    // Display names in the current interface language, then selects LangCode.
    // False when LangCode is empty (nothing done) or, with a list file, when
    // the translated name file is missing (the code is selected all the same).
    bool LoadLanguageNames(const QString &LangCode);

    int Count() const { return FItems.size(); }
    QString Name(int index) const { return FItems.value(index).Name; }
    quint16 PackedCode(int index) const { return FItems.value(index).Code; }
    QString Code(int index) const { return UnpackCode(PackedCode(index)); }
    // First entry with that code (codes shorter than two characters find the
    // "&System default" entry); -1 when none.
    int IndexOfCode(const QString &code) const;

    QString SelectedLanguageCode() const { return FLangCode; }
    // Selects the entry of `code` (algorithm 4); an unknown code changes nothing.
    void SetSelectedLanguageCode(const QString &code);
    QString CurrentLanguage() const { return FCurrentLanguage; }
    int SelectedIndex() const { return IndexOfCode(FLangCode); }

    QString Path() const { return FPath; }
    QString LangName() const { return FLangName; }
    // Source of the built-in list; tests point it at a fixture.
    void SetBuiltInResource(const QString &name) { FBuiltIn = name; }

    static quint16 PackCode(const QString &code);
    static QString UnpackCode(quint16 packed);
    // Text of a list file: BOM-detected UTF-16/UTF-8; without BOM UTF-8 when
    // valid, else code page 1252.
    static QString DecodeListFile(const QByteArray &bytes);

Q_SIGNALS:
    // The entries changed (reloaded, renamed or re-sorted): menus rebuild.
    void Changed();
    // A code was selected (algorithm 4): menus check entry `index`.
    void Selected(int index);

private:
    struct TItem {
        QString Name;
        quint16 Code = 0;
    };
    static QList<TItem> Parse(const QString &text);
    void Sort();
    bool ReadSource(QString &text) const;

    QList<TItem> FItems;
    QString FLangCode;
    QString FCurrentLanguage;
    QString FPath;
    QString FLangName;
    QString FBuiltIn = QStringLiteral(":/languages.txt");
};
