// The "Search in files" tab against a host standing in for the main window:
// what it asks of the open documents, and a replacement when "Save all"
// left a document modified.
#include "search/ui/searchfilespanel.h"

#include "app/ui/historycombo.h"
#include "common/testutil.h"
#include "search/ui/resulttree.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QMessageBox>
#include <QRadioButton>
#include <QTemporaryDir>

namespace {

class Host : public TSearchHost {
public:
    QList<TOpenDocument> docs;
    mutable int textsFetched = 0;
    bool saveAllResult = true;
    int saveAllCalls = 0;
    QString folder;

    QList<TOpenDocument> OpenDocuments(bool withText) const override
    {
        QList<TOpenDocument> out = docs;
        if (withText)
            ++textsFetched;
        else
            for (TOpenDocument &d : out)
                d.Text.clear();
        return out;
    }
    QString ActiveFileName() const override { return docs.isEmpty() ? QString() : docs.front().FileName; }
    bool HasProjects() const override { return false; }
    QString ProjectTextTypes() const override { return {}; }
    QString HtmPath() const override { return folder; }
    QString ProjectName() const override { return {}; }
    QString ProjectFolder() const override { return {}; }
    bool SaveAll() override
    {
        ++saveAllCalls;
        return saveAllResult;
    }
    TSynEncoding AsciiEncoding() const override { return seUTF8; }
    bool OpenFileAt(const QString &, const TTextBlockPos &) override { return true; }
    QStringList rewritten;
    void FilesRewritten(const QStringList &files) override { rewritten = files; }
    QString AskFolder(const QString &, const QString &, const QString &) override { return {}; }
};

class SearchPanel : public ::testing::Test {
protected:
    void SetUp() override
    {
        host.folder = dir.path() + QLatin1Char('/');
        for (int i = 0; i < 3; ++i)
            host.docs << TSearchHost::TOpenDocument{dir.filePath(QStringLiteral("p%1.htm").arg(i)), tsOld, false,
                                                    QString(100000, QLatin1Char('t'))};
        panel = std::make_unique<TSearchFilesPanel>(&host, &results);
    }
    QTemporaryDir dir;
    Host host;
    TSearchResultsPage results;
    std::unique_ptr<TSearchFilesPanel> panel;
};

// Bringing the scope up to date (every tab switch) needs the documents'
// names and states, never their texts.
TEST_F(SearchPanel, UpdatingTheScopeFetchesNoTexts)
{
    panel->TabShown();
    for (int i = 0; i < 10; ++i)
        panel->UpdateSearchScope();
    EXPECT_EQ(host.textsFetched, 0);
    EXPECT_TRUE(panel->rbSearchOpen->isEnabled());
    EXPECT_EQ(panel->hcSearchTypes->currentText(), QStringLiteral("htm"));
}

// "Save all" could not save one document: its file is not rewritten under
// it, and the message says so; the other files are.
TEST_F(SearchPanel, AFileWhoseDocumentStaysModifiedIsNotReplaced)
{
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(testutil::writeFile(host.docs[i].FileName, "old text"));
    host.docs[1].Modified = true;
    host.saveAllResult = false;
    panel->rbSearchFolder->click();
    panel->hcSearchDir->setEditText(dir.path() + QLatin1Char('/'));
    panel->hcSearchTypes->setEditText(QStringLiteral("htm"));
    panel->hcSearch->setEditText(QStringLiteral("old"));
    panel->cbReplace->click();
    panel->cbConfirm->setChecked(false);
    panel->hcReplace->setEditText(QStringLiteral("new"));
    testutil::MessageRecorder rec({QMessageBox::Yes});
    panel->btnStartSearchClick();
    panel->WaitForRun();
    EXPECT_EQ(host.saveAllCalls, 1);
    EXPECT_EQ(testutil::readFile(host.docs[0].FileName), QByteArray("new text"));
    EXPECT_EQ(testutil::readFile(host.docs[1].FileName), QByteArray("old text"));
    EXPECT_EQ(testutil::readFile(host.docs[2].FileName), QByteArray("new text"));
    ASSERT_EQ(rec.texts().size(), 2); // the question, then the report
    EXPECT_TRUE(rec.texts()[1].contains(QStringLiteral("p1.htm"))) << rec.texts()[1].toStdString();
    EXPECT_EQ(host.rewritten, (QStringList{host.docs[0].FileName, host.docs[2].FileName}));
}

} // namespace
