#pragma once
// The start screen shown while the program loads dictionaries and the
// project: version, legal notice, a status line, the project line and the
// current file name shortened to fit.
#include <QWidget>

class QLabel;

class TStartScreen : public QWidget {
    Q_OBJECT
public:
    explicit TStartScreen(QWidget *parent = nullptr);
    void SetVersion(const QString &versionLine);
    void SetLegal(const QString &legalNotice); // ", " becomes a line break + four spaces
    void SetStatus(const QString &text);
    void SetProject(const QString &text);
    void SetFile(const QString &fileName);
    QString StatusText() const;
    QString ProjectText() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *m_version, *m_legal, *m_status, *m_project, *m_file;
};
