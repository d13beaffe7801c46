/*
 * Builds a frameless splash window of fixed size from a column of labels over a painted gradient.
 * The setters only replace label texts, so they can be called in any order once the window exists.
 * Drawing depends on the event loop: a caller busy with loading has to let events through for a
 * new text to appear.
 */
#include "app/ui/startscreen.h"

#include "app/core/translation.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>

TStartScreen::TStartScreen(QWidget *parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("StartScreen"));
    setFixedSize(480, 300);
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(28, 24, 28, 18);
    auto *title = new QLabel(QStringLiteral("Markloom"), this);
    QFont tf = title->font();
    tf.setPointSize(26);
    tf.setBold(true);
    title->setFont(tf);
    auto *sub = new QLabel(tl("Editor for the files of web sites"), this);
    m_version = new QLabel(this);
    m_legal = new QLabel(this);
    m_legal->setWordWrap(true);
    m_status = new QLabel(this);
    m_project = new QLabel(this);
    m_file = new QLabel(this);
    QFont small = m_file->font();
    small.setPointSizeF(small.pointSizeF() * 0.9);
    m_file->setFont(small);
    // The labels have no background of their own, so the gradient from paintEvent shows through.
    for (QLabel *l : {title, sub, m_version, m_legal, m_status, m_project, m_file})
        l->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    lay->addWidget(title);
    lay->addWidget(sub);
    lay->addSpacing(8);
    lay->addWidget(m_version);
    lay->addWidget(m_legal);
    lay->addStretch(1);
    lay->addWidget(m_status);
    lay->addWidget(m_project);
    lay->addWidget(m_file);
    // On a free area of 1920 by 1080 at the origin the window lands at 720, 390. Without a screen
    // it is not moved.
    if (QScreen *s = QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());
}

void TStartScreen::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    QLinearGradient g(0, 0, width(), height());
    g.setColorAt(0, QColor(0x1f, 0x4e, 0x79));
    g.setColorAt(1, QColor(0x2f, 0x80, 0x9f));
    p.fillRect(rect(), g);
    p.setPen(QColor(255, 255, 255, 60));
    // The outline is drawn one pixel beyond the rectangle's width and height, so without the
    // adjustment its right and bottom sides would fall outside.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

void TStartScreen::SetVersion(const QString &versionLine) { m_version->setText(versionLine); }

// "A, B" is shown as A with B indented on the line below.
void TStartScreen::SetLegal(const QString &legalNotice)
{
    QString t = legalNotice;
    t.replace(QStringLiteral(", "), QStringLiteral("\n    "));
    m_legal->setText(t);
}

void TStartScreen::SetStatus(const QString &text) { m_status->setText(text); }
void TStartScreen::SetProject(const QString &text) { m_project->setText(text); }

void TStartScreen::SetFile(const QString &fileName)
{
    const QFontMetrics fm(m_file->font());
    // The limit is 420 pixels, just inside the 424 that the side margins leave. Cutting in the
    // middle keeps the start of the path and the file name's end.
    m_file->setText(fm.elidedText(fileName, Qt::ElideMiddle, width() - 60));
}

QString TStartScreen::StatusText() const { return m_status->text(); }
QString TStartScreen::ProjectText() const { return m_project->text(); }
