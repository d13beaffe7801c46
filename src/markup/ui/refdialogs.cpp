/*
 * Runs the modal dialogs for a link and for an image and turns their answers back into address and
 * attribute text. The static entry points parse the caller's strings, let either a dialog or the
 * Hook edit the values, and write the strings back only after acceptance. On a dialog instance
 * Prepare has to come first, because it sets the folder that file choosers, relative links and
 * previews resolve against. Accepted addresses go into the histories of MarkupShared(), which also
 * supplies the link filter, the letter case and the size units.
 */
#include "markup/ui/refdialogs.h"

#include "app/core/sizetext.h"
#include "app/core/translation.h"
#include "app/ui/icons.h"
#include "app/ui/messagebox.h"
#include "markup/core/anchorsource.h"
#include "markup/core/attrcommands.h"
#include "markup/core/imagefetch.h"
#include "markup/ui/dialogplace.h"
#include "markup/ui/inputtextdialog.h"
#include "markup/ui/markupshared.h"
#include "markup/ui/valuedialogs.h"
#include "search/ui/filefilterdialog.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryFile>
#include <QToolButton>
#include <QVBoxLayout>

TURLEingabeDialog::THook TURLEingabeDialog::Hook;
TImageDialog::THook TImageDialog::Hook;

namespace {

// Shared by all image dialogs of the run and not written to the settings file; empty until an
// image has been chosen.
QString &LastImageFolder()
{
    static QString folder;
    return folder;
}

// The row number doubles as the index into LinkTargetValues(), in Prepare and in Values, so order
// and count must match that list.
QStringList TargetCaptions()
{
    return {tl("<none>"), tl("new window"), tl("current window"), tl("parent window"), tl("top window")};
}

// The link's file part ("page.html" of "page.html#top") as a file name.
QString LinkedFile(const QString &link, const QString &path)
{
    const QString file = link.section(u'#', 0, 0);
    // An empty result means there is no local file to look at: "#top" has no file part, and a
    // remote link is not on disk.
    if (file.isEmpty() || IsRemoteLink(file))
        return QString();
    return QDir(path).absoluteFilePath(file);
}

} // namespace

// ---- link dialog ----------------------------------------------------------------------

TURLEingabeDialog::TURLEingabeDialog(QWidget *parent) : QDialog(parent)
{
    auto *lblFile = new QLabel(tl("File:"), this);
    cbFile = new QComboBox(this);
    cbFile->setEditable(true);
    // Typed text does not enter the list by itself; the history grows only in Run, after
    // acceptance.
    cbFile->setInsertPolicy(QComboBox::NoInsert);
    cbFile->setMinimumWidth(360);
    lblFile->setBuddy(cbFile);
    btnSelectFile = new QPushButton(tl("Select file"), this);
    btnFilter = new QToolButton(this);
    btnFilter->setText(tl("Filter"));
    btnFilter->setToolTip(tl("File filter for links"));
    btnFilter->setIcon(ThemeIcon("view-filter"));
    // Without a theme icon the button would be blank, so it then shows its text.
    btnFilter->setToolButtonStyle(btnFilter->icon().isNull() ? Qt::ToolButtonTextOnly : Qt::ToolButtonIconOnly);
    btnAnchor = new QPushButton(tl("Add local anchor"), this);
    lblText = new QLabel(tl("Text:"), this);
    edText = new QLineEdit(this);
    lblText->setBuddy(edText);
    auto *lblTitle = new QLabel(tl("Title:"), this);
    edTitle = new QLineEdit(this);
    lblTitle->setBuddy(edTitle);
    btnCopyTitle = new QPushButton(tl("Copy to title"), this);
    lblTarget = new QLabel(tl("Target:"), this);
    cbTarget = new QComboBox(this);
    cbTarget->addItems(TargetCaptions());
    lblTarget->setBuddy(cbTarget);

    auto *grid = new QGridLayout;
    grid->addWidget(lblFile, 0, 0);
    grid->addWidget(cbFile, 0, 1);
    auto *fileButtons = new QHBoxLayout;
    fileButtons->addWidget(btnSelectFile);
    fileButtons->addWidget(btnFilter);
    fileButtons->addWidget(btnAnchor);
    fileButtons->addStretch(1);
    grid->addLayout(fileButtons, 1, 1);
    grid->addWidget(lblText, 2, 0);
    grid->addWidget(edText, 2, 1);
    grid->addWidget(lblTitle, 3, 0);
    auto *titleRow = new QHBoxLayout;
    titleRow->addWidget(edTitle, 1);
    titleRow->addWidget(btnCopyTitle);
    grid->addLayout(titleRow, 3, 1);
    grid->addWidget(lblTarget, 4, 0);
    grid->addWidget(cbTarget, 4, 1);
    auto *lay = new QVBoxLayout(this);
    lay->addLayout(grid);
    lay->addWidget(OkCancelButtons(this));

    connect(btnSelectFile, &QPushButton::clicked, this, &TURLEingabeDialog::SelectFile);
    connect(btnAnchor, &QPushButton::clicked, this, &TURLEingabeDialog::AddLocalAnchor);
    connect(btnFilter, &QToolButton::clicked, this, &TURLEingabeDialog::EditFilter);
    connect(btnCopyTitle, &QPushButton::clicked, this, [this] { edTitle->setText(edText->text()); });
    // This signal also fires when code sets the text, so the anchor button follows typing, file
    // selection and Prepare alike.
    connect(cbFile, &QComboBox::editTextChanged, this, &TURLEingabeDialog::UpdateAnchorButton);
}

void TURLEingabeDialog::Prepare(const TLinkRefRequest &request, const TLinkRefValues &values)
{
    // Has to precede the changes to cbFile, since each of them can trigger UpdateAnchorButton,
    // which reads FRequest.
    FRequest = request;
    setWindowTitle(request.Caption);
    cbFile->clear();
    cbFile->addItems(MarkupShared().UrlList.Items());
    // Set after the items, because filling an empty combo box selects its first entry and would
    // replace the text.
    cbFile->setEditText(values.Url);
    lblText->setText(request.Area ? tl("Alt:") : tl("Text:"));
    edText->setText(values.Text);
    edTitle->setText(values.Title);
    const int t = LinkTargetValues().indexOf(values.Target.toLower());
    cbTarget->setCurrentIndex(std::max(0, t));
    // An image map area has no target choice here, and AreaRef does not hand one back.
    lblTarget->setVisible(!request.Area);
    cbTarget->setVisible(!request.Area);
    UpdateAnchorButton();
    cbFile->setFocus();
    FitWidthToTitle(this);
}

TLinkRefValues TURLEingabeDialog::Values() const
{
    TLinkRefValues v;
    // Only the address is trimmed; text and title keep their spaces as typed.
    v.Url = cbFile->currentText().trimmed();
    v.Text = edText->text();
    v.Title = edTitle->text();
    v.Target = LinkTargetValues().value(cbTarget->currentIndex());
    return v;
}

// Enables the anchor button when the link names an existing local file or the caller supplied
// anchors. For "page.html#x" the file page.html is checked; for "#x" only FRequest.Anchors counts.
void TURLEingabeDialog::UpdateAnchorButton()
{
    const QString file = LinkedFile(cbFile->currentText(), FRequest.Path);
    btnAnchor->setEnabled((!file.isEmpty() && QFileInfo(file).isFile()) || !FRequest.Anchors.isEmpty());
}

void TURLEingabeDialog::SelectFile()
{
    const QString current = LinkedFile(cbFile->currentText(), FRequest.Path);
    QString start = FRequest.Path;
    // Only the folder has to exist, so a link to a missing file still opens the chooser in the
    // place it points to.
    if (!current.isEmpty() && QFileInfo(QFileInfo(current).path()).isDir())
        start = QFileInfo(current).path();
    // The entry whose masks hold the link's extension is offered first.
    const QString filter = LinkFilter();
    const QString ext = QFileInfo(cbFile->currentText().section(u'#', 0, 0)).suffix();
    // The Qt filter string holds its entries separated by ";;", so the split list can be indexed
    // with the entry number from FilterEntryOf. An index outside the list yields an empty string,
    // which preselects nothing.
    QString selected = QtFileFilter(filter).split(QStringLiteral(";;")).value(FilterEntryOf(filter, ext));
    const QString file =
        QFileDialog::getOpenFileName(this, tl("Select file"), start, QtFileFilter(filter), &selected);
    if (file.isEmpty())
        return;
    // Replaces the whole link, so an anchor behind the former file name goes with it.
    cbFile->setEditText(LinkInCase(RelativeLink(file, FRequest.Path)));
    // The size goes to the clipboard for the text that may mention it.
    const bool comma = FRequest.DecComma >= 0 ? FRequest.DecComma == 1 : MarkupShared().DecComma();
    QApplication::clipboard()->setText(SizeText(QFileInfo(file).size(), MarkupShared().FileSzDec() ? 1000 : 1024,
                                                comma ? QLatin1Char(',') : QLatin1Char('.')));
    edText->setFocus();
}

// Returns the filter in the form "caption|masks|caption|masks", with masks separated by
// semicolons. A filter stored by EditFilter replaces the built-in entries completely instead of
// adding to them.
QString TURLEingabeDialog::LinkFilter()
{
    if (!MarkupShared().UrlFilter.isEmpty())
        return MarkupShared().UrlFilter;
    return tl("HTML document") + QStringLiteral("|*.htm;*.html;*.htt;*.php|") + tl("all images")
           + QStringLiteral("|*.gif;*.jpg;*.jpeg;*.png|") + tl("all") + QStringLiteral("|*.*");
}

void TURLEingabeDialog::EditFilter()
{
    QString filter = LinkFilter();
    TFileFilterDialog dlg(this);
    // The editor starts from the filter in effect, built-in or stored. Only acceptance stores it,
    // and from then on it serves every link dialog and is saved with the shared record.
    if (dlg.Execute(tl("File filter for links"), filter))
        MarkupShared().UrlFilter = filter;
}

// Offers the anchors of the linked file if that file exists, otherwise those the caller passed in.
// If the chosen source has none, the user types a name instead, with the shared anchor names at
// hand.
void TURLEingabeDialog::AddLocalAnchor()
{
    const QString link = cbFile->currentText().trimmed();
    const QString filePart = link.section(u'#', 0, 0);
    const QString file = LinkedFile(link, FRequest.Path);
    QStringList entries;
    if (!file.isEmpty() && QFileInfo(file).isFile())
        AnchorEntriesOfFile(file, entries);
    else
        entries = FRequest.Anchors;
    QString name;
    if (entries.isEmpty()) {
        if (!TInputTextDialog::Ask(this, {MousePosBelow(20), tl("Goto anchor"), tl("Name:"), {}}, name,
                                   &MarkupShared().AnchorList()))
            return;
    } else {
        // Strips the "|" characters both for the displayed list and for AnchorName, which gets the
        // stripped entry below.
        for (QString &e : entries)
            e.remove(u'|');
        int index = 0;
        if (TSelectFromListDialog::Ask(this, {tl("Select local anchor"), QFileInfo(file).fileName(), entries, false},
                                       index) != TSelectFromListDialog::srOk)
            return;
        name = AnchorName(entries.value(index));
    }
    // Only the part before "#" is kept, so choosing "new" turns "page.html#old" into
    // "page.html#new" and "#old" into "#new".
    cbFile->setEditText(filePart + u'#' + name);
}

// Common path of HtmlRef and AreaRef: shows the dialog, or asks the Hook if one is set, and
// records an accepted address in the history. When the dialog is cancelled, values stays as it
// was.
bool TURLEingabeDialog::Run(QWidget *parent, const TLinkRefRequest &request, TLinkRefValues &values)
{
    // Relative names typed or chosen resolve against the document's folder.
    const QString former = QDir::currentPath();
    if (!request.Path.isEmpty())
        QDir::setCurrent(request.Path);
    bool ok = false;
    if (Hook) {
        ok = Hook(request, values);
    } else {
        TURLEingabeDialog dlg(parent);
        dlg.Prepare(request, values);
        ok = dlg.exec() == QDialog::Accepted;
        if (ok)
            values = dlg.Values();
    }
    QDir::setCurrent(former);
    if (ok)
        MarkupShared().UrlList.AddString(values.Url);
    return ok;
}

// Edits a link whose title and target are packed in AAttr. On acceptance AAttr is built anew from
// just these two values; on cancel all three strings stay untouched.
bool TURLEingabeDialog::HtmlRef(QWidget *parent, const QString &ACaption, const QString &APath, QString &AAttr,
                                QString &AText, QString &aurl, int decComma)
{
    TLinkRefValues v{aurl, AText, AttrValue(AAttr, QStringLiteral("title")),
                     AttrValue(AAttr, QStringLiteral("target"))};
    if (!LinkTargetValues().contains(v.Target.toLower()))
        v.Target.clear();
    if (!Run(parent, {ACaption, APath, {}, false, decComma}, v))
        return false;
    // Only a link with a local file part updates the remembered file; "#top" or a remote address
    // leaves the earlier one in place.
    if (!IsRemoteLink(v.Url) && !v.Url.section(u'#', 0, 0).isEmpty())
        MarkupShared().LastLocalFile = QDir(APath).absoluteFilePath(v.Url.section(u'#', 0, 0));
    aurl = v.Url;
    AText = v.Text;
    AAttr = LinkAttrText(v.Title, v.Target.toLower());
    return true;
}

// Variant for an image map area: the title travels as plain text instead of inside an attribute
// string, the caller's anchors are offered, and the remembered local file is not touched.
bool TURLEingabeDialog::AreaRef(QWidget *parent, const QString &ACaption, const QString &APath,
                                const QStringList &Anchors, QString &AURL, QString &AText, QString &ATitle)
{
    TLinkRefValues v{AURL, AText, ATitle, QString()};
    if (!Run(parent, {ACaption, APath, Anchors, true}, v))
        return false;
    AURL = v.Url;
    AText = v.Text;
    ATitle = v.Title;
    return true;
}

// ---- image dialog ---------------------------------------------------------------------

TImageDialog::TImageDialog(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(tl("Insert image"));
    auto *lblImage = new QLabel(tl("Image:"), this);
    cbImage = new QComboBox(this);
    cbImage->setEditable(true);
    cbImage->setInsertPolicy(QComboBox::NoInsert);
    cbImage->setMinimumWidth(320);
    lblImage->setBuddy(cbImage);
    btnSelect = new QPushButton(tl("Select image"), this);
    lblPreview = new QLabel(this);
    lblPreview->setFixedSize(220, 220);
    lblPreview->setAlignment(Qt::AlignCenter);
    lblPreview->setFrameShape(QFrame::StyledPanel);

    auto *props = new QGroupBox(tl("Properties"), this);
    auto *form = new QFormLayout(props);
    edAlt = new QLineEdit(props);
    edTitle = new QLineEdit(props);
    auto *btnCopy = new QPushButton(tl("Copy hint to title"), props);
    edWidth = new QLineEdit(props);
    edHeight = new QLineEdit(props);
    cbAlign = new QComboBox(props);
    // The rows after the first are attribute values, not captions, and stay untranslated because
    // Attrs() returns the row's text as it is.
    cbAlign->addItems({tl("<none>"), QStringLiteral("left"), QStringLiteral("right"), QStringLiteral("top"),
                       QStringLiteral("middle"), QStringLiteral("bottom")});
    seBorder = new QSpinBox(props);
    seBorder->setRange(-1, 20);
    seHSpace = new QSpinBox(props);
    seHSpace->setRange(0, 100);
    seVSpace = new QSpinBox(props);
    seVSpace->setRange(0, 100);
    auto *btnCalc = new QPushButton(tl("Calculate size"), props);
    auto *btnReset = new QPushButton(tl("Reset"), props);
    form->addRow(tl("Hint:"), edAlt);
    form->addRow(tl("Title:"), edTitle);
    form->addRow(QString(), btnCopy);
    form->addRow(tl("Width:"), edWidth);
    form->addRow(tl("Height:"), edHeight);
    form->addRow(tl("Alignment:"), cbAlign);
    form->addRow(tl("Frame:"), seBorder);
    form->addRow(tl("Left and right:"), seHSpace);
    form->addRow(tl("Top and bottom:"), seVSpace);
    auto *sizeButtons = new QHBoxLayout;
    sizeButtons->addWidget(btnCalc);
    sizeButtons->addWidget(btnReset);
    form->addRow(sizeButtons);

    auto *top = new QGridLayout;
    top->addWidget(lblImage, 0, 0, 1, 2);
    top->addWidget(cbImage, 1, 0);
    top->addWidget(btnSelect, 1, 1);
    auto *middle = new QHBoxLayout;
    middle->addWidget(lblPreview, 0, Qt::AlignTop);
    middle->addWidget(props, 1);
    auto *lay = new QVBoxLayout(this);
    lay->addLayout(top);
    lay->addLayout(middle);
    lay->addWidget(OkCancelButtons(this));

    connect(btnCopy, &QPushButton::clicked, this, [this] { edTitle->setText(edAlt->text()); });
    connect(btnCalc, &QPushButton::clicked, this, [this] {
        // The size is invalid until a preview has loaded, so after a failed load the button leaves
        // both fields alone.
        if (FPictureSize.isValid()) {
            edWidth->setText(QString::number(FPictureSize.width()));
            edHeight->setText(QString::number(FPictureSize.height()));
        }
    });
    connect(btnReset, &QPushButton::clicked, this, [this] {
        edWidth->clear();
        edHeight->clear();
    });
    connect(btnSelect, &QPushButton::clicked, this, [this] {
        QString start = FPath;
        const QString current = cbImage->currentText();
        // Start folder in order of preference: that of the current local image if it exists, then
        // the last one an image was chosen from, then the document's.
        if (!current.isEmpty() && !IsRemoteLink(current)
            && QFileInfo(QFileInfo(QDir(FPath).absoluteFilePath(current)).path()).isDir())
            start = QFileInfo(QDir(FPath).absoluteFilePath(current)).path();
        else if (!LastImageFolder().isEmpty())
            start = LastImageFolder();
        const QString filter = tl("all images") + QStringLiteral("|*.gif;*.jpg;*.png|GIF|*.gif|JPEG|*.jpg|PNG|*.png|") +
                               tl("all files") + QStringLiteral("|*.*");
        const QString file = QFileDialog::getOpenFileName(this, tl("Select image"), start, QtFileFilter(filter));
        if (file.isEmpty())
            return;
        LastImageFolder() = QFileInfo(file).path();
        cbImage->setEditText(LinkInCase(RelativeLink(file, FPath)));
        // The user has just chosen this image, so its size fills the fields and a failure is
        // reported.
        LoadPreview(cbImage->currentText(), true, true);
    });
    // Fires when the user picks an entry, not on setEditText, which is why Prepare and the file
    // button load the preview themselves.
    connect(cbImage, &QComboBox::textActivated, this, [this](const QString &link) { LoadPreview(link, true, true); });
}

// Loads link, local or remote, into the preview and returns true only if it could be decoded as an
// image. fillSize also overwrites the width and height fields; tell lets failures show a message,
// otherwise they are silent. Preview and size are cleared first, so no failure leaves those of the
// former image behind.
bool TImageDialog::LoadPreview(const QString &link, bool fillSize, bool tell)
{
    lblPreview->clear();
    FPictureSize = QSize();
    if (link.isEmpty())
        return false;
    QString file;
    // Declared out here because a QTemporaryFile deletes its file when destroyed, and the reader
    // below still needs the download.
    std::unique_ptr<QTemporaryFile> temp;
    if (link.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)
        || link.startsWith(QLatin1String("https://"), Qt::CaseInsensitive)) {
        const QUrl url(link);
        // Qt replaces the XXXXXX with a unique part; the suffix of the address's path is kept at
        // the end.
        temp = std::make_unique<QTemporaryFile>(QDir::tempPath() + QStringLiteral("/~markloom-XXXXXX.") +
                                                QFileInfo(url.path()).suffix());
        // The address is checked before a file is created or anything is fetched. A refusal and a
        // failure to create the file give the same message.
        if (!RemoteImageAllowed(url) || !temp->open()) {
            if (tell)
                ShowError(tl("The picture could not be fetched for the preview."));
            return false;
        }
        // open() was needed to create the file and fix its name. Closing does not delete it, and
        // the fetch then works with the name alone.
        temp->close();
        QString why;
        QApplication::setOverrideCursor(Qt::WaitCursor);
        const bool fetched = FetchRemoteImage(url, temp->fileName(), &why);
        // Restored before the result is examined, so that neither the error message nor the early
        // return keeps the wait cursor.
        QApplication::restoreOverrideCursor();
        if (!fetched) {
            lblPreview->setText(tl("No preview"));
            if (tell)
                ShowError(tl("The picture could not be fetched for the preview.") + QStringLiteral("\r\n") + why);
            return false;
        }
        file = temp->fileName();
    } else {
        // A relative link resolves against the document's folder; an absolute path is taken as it
        // is.
        file = QDir(FPath).absoluteFilePath(link);
        if (!QFileInfo(file).isFile()) {
            if (tell)
                ShowError(tl("File: \"%s\"\r\nnot found!").replace(QLatin1String("%s"), link));
            return false;
        }
    }
    QImageReader reader(file);
    const QImage image = reader.read();
    if (image.isNull()) {
        if (tell)
            ShowError(tl("Invalid image format!"));
        return false;
    }
    // The size of the picture itself, not of the scaled preview, since "Calculate size" writes it
    // into the fields.
    FPictureSize = image.size();
    // boundedTo returns the image's own size only if it fits the 220 by 220 label. An image of 100
    // by 50 is shown unscaled, one of 440 by 220 shrinks to 220 by 110.
    lblPreview->setPixmap(QPixmap::fromImage(image.size().boundedTo(lblPreview->size()) == image.size()
                                                 ? image
                                                 : image.scaled(lblPreview->size(), Qt::KeepAspectRatio,
                                                                Qt::SmoothTransformation)));
    if (fillSize) {
        edWidth->setText(QString::number(image.width()));
        edHeight->setText(QString::number(image.height()));
    }
    return true;
}

void TImageDialog::Prepare(const QString &path, const QString &image, const TImageAttrs &attrs)
{
    // Needed before LoadPreview below, which resolves a relative image name against it.
    FPath = path;
    cbImage->clear();
    cbImage->addItems(MarkupShared().ImageList.Items());
    cbImage->setEditText(image);
    edAlt->setText(attrs.Alt);
    edTitle->setText(attrs.Title);
    edWidth->setText(attrs.Width);
    edHeight->setText(attrs.Height);
    const int align = cbAlign->findText(attrs.Align.trimmed(), Qt::MatchFixedString);
    cbAlign->setCurrentIndex(attrs.Align.isEmpty() || align < 0 ? 0 : align);
    // The spin boxes limit what they are given to their ranges: a border of 25 shows as 20, and
    // Attrs() then returns 20.
    seBorder->setValue(attrs.Border);
    seHSpace->setValue(attrs.HSpace);
    seVSpace->setValue(attrs.VSpace);
    // These two have no field in the dialog; they are only held here so that Attrs() can return
    // them unchanged.
    FUseMap = attrs.UseMap;
    FOnClick = attrs.OnClick;
    // Quiet, and without filling the size: opening the dialog on a missing image shows no message,
    // and the width and height from the tag survive. A remote image is fetched here already,
    // before the window appears.
    LoadPreview(image, false, false);
    cbImage->setFocus();
    FitWidthToTitle(this);
}

TImageAttrs TImageDialog::Attrs() const
{
    TImageAttrs a;
    a.Alt = edAlt->text();
    a.Title = edTitle->text();
    // Width and height stay text, so a value such as "50%" passes through unconverted.
    a.Width = edWidth->text().trimmed();
    a.Height = edHeight->text().trimmed();
    a.Align = cbAlign->currentIndex() > 0 ? cbAlign->currentText() : QString();
    a.Border = seBorder->value();
    a.HSpace = seHSpace->value();
    a.VSpace = seVSpace->value();
    a.UseMap = FUseMap;
    a.OnClick = FOnClick;
    return a;
}

// Edits an image address and its attribute text through the dialog or the Hook. Work happens on
// copies, so AImg and AAttr change only on acceptance, when AAttr is rebuilt from the parsed
// attributes.
bool TImageDialog::Execute(QWidget *parent, const QString &APath, QString &AImg, QString &AAttr)
{
    TImageAttrs attrs = ParseImageAttrs(AAttr);
    // With no attributes at all, as for a new image, the frame starts at 0 whatever the parser
    // gives for an absent border.
    if (AAttr.isEmpty())
        attrs.Border = 0;
    QString image = AImg;
    bool ok = false;
    if (Hook) {
        ok = Hook({APath}, image, attrs);
    } else {
        TImageDialog dlg(parent);
        dlg.Prepare(APath, image, attrs);
        ok = dlg.exec() == QDialog::Accepted;
        if (ok) {
            image = dlg.cbImage->currentText().trimmed();
            attrs = dlg.Attrs();
        }
    }
    if (!ok)
        return false;
    MarkupShared().ImageList.AddString(image);
    AImg = image;
    AAttr = ImageAttrText(attrs);
    return true;
}
