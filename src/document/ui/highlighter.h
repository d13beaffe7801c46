#pragma once
// Syntax highlighters of the file types: a Scintilla lexer with named token
// classes. Each class covers one or more Scintilla styles; its foreground,
// background and style (TTokenAttribute) can be read, changed, saved to and
// loaded from a highlighter file. The main window owns one per type; each
// document window holds its own copy (Assign).
#include "document/core/doctypes.h"
#include "document/core/tokenattributes.h"

#include <QColor>
#include <QFont>
#include <QObject>
#include <QString>
#include <memory>

class QsciLexer;

class THighlighter : public QObject {
    Q_OBJECT
public:
    // nullptr for ftText and ftNone.
    static std::unique_ptr<THighlighter> Create(TFileTypes type, QObject *parent = nullptr);
    ~THighlighter() override;

    TFileTypes FileType() const { return FType; }
    QsciLexer *Lexer() const { return FLexer.get(); }
    QString LanguageName() const;

    // The classes, in display order.
    const TTokenAttributes &Attributes() const { return FAttrs; }
    int AttributeCount() const { return FAttrs.size(); }
    // Whether the class paints anything: some classes of the stored list
    // have no style of the lexer behind them and are not offered.
    bool ClassHasStyles(int index) const
    {
        return index >= 0 && index < FStyles.size() && !FStyles[index].Styles.isEmpty();
    }
    int IndexOfAttribute(const QString &name) const;
    TTokenAttribute Attribute(const QString &name) const;
    void SetAttribute(const TTokenAttribute &attr); // by its Name
    void SetAttributes(const TTokenAttributes &attrs);
    // Copies the classes (not the lexer) of another highlighter of the same type.
    void Assign(const THighlighter &other);

    // Class name of a Scintilla style number; empty when none covers it.
    QString AttributeOfStyle(int style) const;

    // Colours used where a class has none of its own, and the font.
    void SetDefaults(const QFont &font, const QColor &foreground, const QColor &background);

    bool SaveToFile(const QString &fileName, QString *error = nullptr) const;
    bool LoadFromFile(const QString &fileName);

    // Extra word characters (the HTML highlighter adds accented letters).
    QString WordCharacters() const { return FWordChars; }

signals:
    void Changed();

private:
    THighlighter(TFileTypes type, QObject *parent);
    void ApplyAll();
    void ApplyAttribute(int index);

    struct TClassStyles {
        QList<int> Styles;
    };
    TFileTypes FType;
    std::unique_ptr<QsciLexer> FLexer;
    TTokenAttributes FAttrs;
    QList<TClassStyles> FStyles;
    QFont FFont;
    QColor FFore = Qt::black, FBack = Qt::white;
    QString FWordChars;
};
