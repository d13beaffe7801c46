// Image maps: the map text read and written, the areas' geometry, the
// editor's tools on a picture, and the command on a page.
#include "markedtext.h"

#include "document/ui/editorcontrol.h"
#include "document/ui/mdiform.h"
#include "markup/core/imagemap.h"
#include "markup/ui/imagemapeditor.h"
#include "markup/ui/inputtextdialog.h"
#include "markup/ui/markupactions.h"

#include <gtest/gtest.h>

#include <QAction>

using namespace markedtext;

namespace {

QString S(const char *s)
{
    return QString::fromUtf8(s);
}

// Laid out exactly as MapText writes it with an indent of 2: CRLF line ends, shape and coords
// first, and no href where an area has none. The comparisons are exact, so any change of the
// written form has to be made here as well.
const char *const kMap = "<map name=\"nav\">\r\n"
                         "  <area shape=\"rect\" coords=\"1,2,30,40\" href=\"a.html\" alt=\"A\">\r\n"
                         "  <area shape=\"circle\" coords=\"50,60,7\" alt=\"B\" title=\"T\">\r\n"
                         "  <area shape=\"poly\" coords=\"1,1,9,1,5,8\" href=\"c.html\" alt=\"C\">\r\n"
                         "</map>";

TEST(ImageMapText, RoundTripOfAWrittenMap)
{
    QString clean = S(kMap);
    // Reading must not depend on line breaks, and writing has to supply them again by itself.
    clean.remove(u'\r').remove(u'\n');
    EXPECT_EQ(MapElementName(clean), S("nav"));
    const TAreaList areas = ReadMapAreas(clean);
    ASSERT_EQ(areas.size(), 3);
    EXPECT_EQ(areas[1].Shape, asCircle);
    // A circle is kept as two points, the centre and then the radius in x with y at 0: "50,60,7"
    // becomes (50,60) and (7,0).
    EXPECT_EQ(areas[1].Points, QList<QPoint>({QPoint(50, 60), QPoint(7, 0)}));
    EXPECT_EQ(areas[2].PtCnt(), 3);
    EXPECT_EQ(MapText(S("nav"), areas, 2), S(kMap));
}

TEST(ImageMapText, ShapesAndNumbers)
{
    const TAreaDataObject d = ReadArea(S("<area shape=\"default\" coords=\" 1, x,3,4\" href=\"h\">"));
    // A shape the reader does not know is taken as a rectangle.
    EXPECT_EQ(d.Shape, asRect);
    // A coordinate that is no number counts as 0 but keeps its place, so the pairs after it do not
    // shift: "1, x,3,4" gives (1,0) and (3,4).
    EXPECT_EQ(d.Points, QList<QPoint>({QPoint(1, 0), QPoint(3, 4)}));
    EXPECT_TRUE(ReadArea(S("<area href=\"x\">")).Points.isEmpty());
    // The second area has no points, and is written with neither shape nor coords.
    TAreaList list{ReadArea(S("<area shape=\"default\" coords=\"1,2,3,4\">")), TAreaDataObject{asPoly, {}, {}, {}, {}}};
    EXPECT_EQ(MapText(S("m"), list, 4), S("<map name=\"m\">\r\n    <area shape=\"rect\" coords=\"1,2,3,4\">\r\n"
                                          "    <area >\r\n</map>"));
}

// What the editor does not know of a map stays in it: other attributes of
// the areas and of the map element, and a name that needs escaping.
TEST(ImageMapText, OtherAttributesCarriedThrough)
{
    // "data-alt" comes before the real alt attribute and ends in the same letters, so a plain text
    // search for the name would pick the wrong value.
    const TAreaList areas = ReadMapAreas(S("<map name=\"m\" id=\"i\"><area data-alt=\"no\" shape=\"circle\" "
                                           "coords=\"1,2,3\" target=\"_top\" class=x alt=\"A\"></map>"));
    ASSERT_EQ(areas.size(), 1);
    EXPECT_EQ(areas[0].Alt, S("A"));
    // The unknown attributes are kept as one text with its leading blank, in source order and with
    // the quoting unchanged, ready to be appended to the tag.
    EXPECT_EQ(areas[0].Extra, S(" data-alt=\"no\" target=\"_top\" class=x"));
    EXPECT_EQ(MapText(S("a\"b"), areas, 1, S(" id=\"i\"")),
              S("<map name=\"a&quot;b\" id=\"i\">\r\n <area shape=\"circle\" coords=\"1,2,3\" alt=\"A\" data-alt=\"no\" "
                "target=\"_top\" class=x>\r\n</map>"));
}

TEST(ImageMapText, NormalisedAndNamed)
{
    TAreaDataObject r{asRect, {QPoint(60, 50), QPoint(10, 10)}, {}, {}, {}};
    // The smaller x and y go into the first point and the larger ones into the second, whichever
    // way the rectangle was drawn.
    NormaliseArea(r);
    EXPECT_EQ(r.Points, QList<QPoint>({QPoint(10, 10), QPoint(60, 50)}));
    TAreaDataObject c{asCircle, {QPoint(5, 5), QPoint(-4, 0)}, {}, {}, {}};
    // Only the size of the radius counts, so -4 becomes 4.
    NormaliseArea(c);
    EXPECT_EQ(c.Points[1].x(), 4);
    TAreaList areas{r, c, r};
    areas[1].Alt = S("kept");
    // The number is the position in the list and not a count of the unnamed areas: the third area
    // becomes 3 although only one before it was unnamed.
    NameUnnamedAreas(areas);
    EXPECT_EQ(areas[0].Alt, S("Bereich 1"));
    EXPECT_EQ(areas[1].Alt, S("kept"));
    EXPECT_EQ(areas[2].Alt, S("Bereich 3"));
}

TEST(ImageMapText, ImageTagAndMapElement)
{
    const TImageTagParts p = SplitImageTag(S("<img class=\"c\" src=\"a.png\" alt=\"x\" usemap=\"#Nav\">"));
    EXPECT_TRUE(p.HasSrc);
    EXPECT_EQ(p.Link, S("a.png"));
    // Only src is taken out. The usemap attribute stays among the others even though its name is
    // also returned separately, without the "#".
    EXPECT_EQ(p.Attrs, S(" class=\"c\" alt=\"x\" usemap=\"#Nav\""));
    EXPECT_EQ(p.MapName, S("Nav"));
    const QString page = S("<map name=\"other\"></map>\r\n") + S(kMap) + S("\r\n<img>");
    // The name is matched without regard to letter case, and the map in front with a different
    // name is passed over. The result holds the start and the end of the element, the end lying
    // just past it.
    const auto found = FindMapElement(page, S("NAV"));
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(page.mid(found->first, found->second - found->first), S(kMap));
    EXPECT_FALSE(FindMapElement(page, S("none")).has_value());
}

TEST(ImageMapGeometry, HitsAndHandles)
{
    // The rectangle is stored from its lower right to its upper left corner, so hit testing cannot
    // rely on normalised points.
    TAreaList areas{TAreaDataObject{asRect, {QPoint(40, 40), QPoint(10, 10)}, {}, S("R"), {}},
                    TAreaDataObject{asCircle, {QPoint(100, 100), QPoint(20, 0)}, {}, S("C"), {}},
                    TAreaDataObject{asPoly, {QPoint(200, 0), QPoint(260, 0), QPoint(230, 60)}, S("p.html"), S("P"), {}}};
    TSelectedArea s = FindArea(areas, QPoint(20, 20));
    EXPECT_EQ(s.AreaNr, 0);
    // -1 means that the area was hit as a whole and not at one of its handles.
    EXPECT_EQ(s.PointNr, -1);
    // The handle at (40,10) is one pixel left and three above. It is not one of the two stored
    // points, so rectangle handles have a numbering of their own.
    s = FindArea(areas, QPoint(41, 13)); // near the upper right corner of the drawn-backwards rectangle
    EXPECT_EQ(s.AreaNr, 0);
    EXPECT_EQ(s.PointNr, 1);
    // The circle's handle lies on the slanting radius: 100 - 0.7 * 20 = 86 in both directions.
    s = FindArea(areas, QPoint(86, 86)); // 0.7 r up and left of the centre
    EXPECT_EQ(s.AreaNr, 1);
    EXPECT_EQ(s.PointNr, 0);
    s = FindArea(areas, QPoint(230, 20));
    EXPECT_EQ(s.AreaNr, 2);
    EXPECT_EQ(s.PointNr, -1);
    EXPECT_EQ(s.Hint, S("P: p.html"));
    // For a polygon the handle number is the index of the vertex: (260,0) is the second point,
    // number 1.
    s = FindArea(areas, QPoint(258, 2));
    EXPECT_EQ(s.PointNr, 1);
    EXPECT_EQ(FindArea(areas, QPoint(150, 150)).AreaNr, -1);
}

TEST(ImageMapGeometry, DragsAndMoves)
{
    // The longer side of the drag sets the diameter: 40 across against 10 down gives radius 20.
    // The centre lies that far from the start in both directions, at (30,30), and not in the
    // middle of the dragged box.
    auto [centre, radius] = CircleFromDrag(QPoint(10, 10), QPoint(50, 20));
    EXPECT_EQ(radius, 20);
    EXPECT_EQ(centre, QPoint(30, 30));
    QRect r;
    r.setCoords(3, 10, 20, 30);
    // The step that would take the left side below 0 is dropped, the other kept.
    const QRect moved = MoveInside(r, QPoint(-5, 4), QSize(100, 100));
    EXPECT_EQ(moved.left(), 3);
    EXPECT_EQ(moved.top(), 14);
    // The right side would land on 20 + 80 = 100 in a picture whose last column is 99. The step is
    // dropped whole, not shortened to fit.
    EXPECT_EQ(MoveInside(r, QPoint(80, 0), QSize(100, 100)).left(), 3);
}

TEST(ImageMapEditor, ToolsOnThePicture)
{
    TImageMapEditor editor;
    QImage image(200, 150, QImage::Format_RGB32);
    image.fill(Qt::white);
    editor.SetPicture(image, {});
    editor.SetDrawMode(dmRect);
    // Drawn from the lower right to the upper left, so the stored points show that the editor
    // normalises a finished rectangle.
    editor.MouseDown(QPoint(60, 50), Qt::LeftButton);
    editor.MouseMove(QPoint(10, 10));
    editor.MouseUp(QPoint(10, 10), Qt::LeftButton);
    ASSERT_EQ(editor.Areas().size(), 1);
    EXPECT_EQ(editor.Areas()[0].Points, QList<QPoint>({QPoint(10, 10), QPoint(60, 50)}));
    EXPECT_EQ(editor.DrawMode(), dmRect); // the tool stays chosen

    // A polygon is finished by choosing Select.
    editor.SetDrawMode(dmPoly);
    // Each press and release adds one vertex.
    for (const QPoint p : {QPoint(100, 10), QPoint(150, 10), QPoint(125, 60)}) {
        editor.MouseDown(p, Qt::LeftButton);
        editor.MouseUp(p, Qt::LeftButton);
    }
    editor.SetDrawMode(dmCursor);
    ASSERT_EQ(editor.Areas().size(), 2);
    EXPECT_EQ(editor.Areas()[1].PtCnt(), 3);

    // Moving the rectangle towards the left edge: the step that would take
    // it past the edge is dropped, so it stops short of it.
    editor.MouseDown(QPoint(30, 30), Qt::LeftButton);
    // The first step of -5 takes the left side from 10 to 5. The next one, -15, would take it to
    // -10 and is dropped, so the rectangle ends at 5 to 55 with its height unchanged.
    editor.MouseMove(QPoint(25, 30));
    editor.MouseMove(QPoint(10, 30));
    editor.MouseUp(QPoint(10, 30), Qt::LeftButton);
    EXPECT_EQ(editor.Areas()[0].Points[0], QPoint(5, 10));
    EXPECT_EQ(editor.Areas()[0].Points[1], QPoint(55, 50));

    // Deleting on a vertex asks for the point, inside for the region.
    QStringList asked;
    // Stands in for the question to the user: it notes the wording and agrees to everything.
    editor.Confirm = [&](const QString &q) {
        asked << q;
        return true;
    };
    editor.SetDrawMode(dmDelete);
    // This is the polygon's second vertex. It goes from three points to two and stays in the list
    // as an area.
    editor.MouseDown(QPoint(150, 10), Qt::LeftButton);
    EXPECT_EQ(editor.Areas()[1].PtCnt(), 2);
    // Inside the rectangle at its moved place and away from its corners, so the whole area is
    // meant.
    editor.MouseDown(QPoint(20, 20), Qt::LeftButton);
    EXPECT_EQ(asked, QStringList({S("Delete point?"), S("Delete region?")}));
    EXPECT_EQ(editor.Areas().size(), 1);
}

// ---- the command on a page --------------------------------------------------------

class ImageMapCommand : public ::testing::Test {
protected:
    void SetUp() override
    {
        form.TextBuffer->SetOptions(DefaultEditorOptions);
        form.TextBuffer->SetTabWidth(2);
        m = CreateTagPairActions(&form);
    }
    // The hooks are static and would outlive the test, along with references to local variables
    // that no longer exist.
    void TearDown() override
    {
        TImageMapEditor::Hook = nullptr;
        TInputTextDialog::Hook = nullptr;
    }
    // The "|" in the text marks the caret. The tag mark must be set from that caret before the
    // action is triggered, as the command works on the image tag found there.
    void Run(const char *marked)
    {
        Load(*form.TextBuffer, S(marked));
        form.SetTagMark(form.FindTagMark());
        m->Action(S("ActionImageMap"))->trigger();
    }
    TMDIForm form{nullptr, ftHtml};
    TMarkupActions *m = nullptr;
};

TEST_F(ImageMapCommand, NewMapInFrontOfTheImage)
{
    TInputTextDialog::Hook = [](const TInputTextRequest &r, QString &text) {
        EXPECT_EQ(r.Title, S("Image map"));
        text = S("m1");
        return true;
    };
    // Keeps a copy of the request, so that it can be checked after the command has finished.
    TImageMapRequest seen;
    TImageMapEditor::Hook = [&](const TImageMapRequest &r, TAreaList &areas) {
        seen = r;
        // The corners are given backwards and without an alt text. The page below shows
        // "1,2,30,40" and "Bereich 1", so normalising and naming happen after the editor has
        // returned.
        areas << TAreaDataObject{asRect, {QPoint(30, 40), QPoint(1, 2)}, S("x.html"), {}, {}};
        return true;
    };
    Run("<a name=\"top\"></a>\r\n<img src=\"a.png\" alt=\"A\"|>\r\nnext");
    EXPECT_EQ(seen.Image, S("a.png"));
    EXPECT_EQ(seen.Map, S("m1"));
    EXPECT_EQ(seen.Anchors, QStringList({S("top (1): ")}));
    EXPECT_EQ(form.TextBuffer->Text().toStdString(),
              "<a name=\"top\"></a>\r\n\r\n<map name=\"m1\">\r\n  <area shape=\"rect\" coords=\"1,2,30,40\" "
              "href=\"x.html\" alt=\"Bereich 1\">\r\n</map>\r\n<img src=\"a.png\" alt=\"A\" usemap=\"#m1\">\r\nnext");
}

TEST_F(ImageMapCommand, ExistingMapUnchangedOrRewritten)
{
    // Written in a form of its own: an unchanged map stays byte for byte.
    const QString map = S("<MAP NAME=\"Nav\"><area coords=\"1,2,3,4\"  alt=\"a\"></MAP>");
    // The page spells the name "Nav" and the image "#nav", so the map has to be found regardless
    // of letter case. Its capitals and doubled blank would be lost if it were written again.
    const QString page = S("x\r\n") + map + S("\r\n<img src=\"a.png\" usemap=\"#nav\">");
    TImageMapEditor::Hook = [](const TImageMapRequest &, TAreaList &areas) {
        EXPECT_EQ(areas.size(), 1);
        return true;
    };
    Load(*form.TextBuffer, page + S("|"));
    form.TextBuffer->SetCaretXY({5, 3});
    form.SetTagMark(form.FindTagMark());
    ASSERT_EQ(form.TagMark().TagType, ttImg);
    m->Action(S("ActionImageMap"))->trigger();
    EXPECT_EQ(form.TextBuffer->Text(), page);

    TImageMapEditor::Hook = [](const TImageMapRequest &, TAreaList &areas) {
        areas << TAreaDataObject{asCircle, {QPoint(9, 9), QPoint(3, 0)}, {}, {}, {}};
        return true;
    };
    form.TextBuffer->SetCaretXY({5, 3});
    form.SetTagMark(form.FindTagMark());
    m->Action(S("ActionImageMap"))->trigger();
    // Once an area is added the whole map is written anew: the name takes the spelling of usemap,
    // the old area gains its shape attribute, and the new one is named after its position, 2.
    EXPECT_EQ(form.TextBuffer->Text().toStdString(),
              "x\r\n<map name=\"nav\">\r\n  <area shape=\"rect\" coords=\"1,2,3,4\" alt=\"a\">\r\n"
              "  <area shape=\"circle\" coords=\"9,9,3\" alt=\"Bereich 2\">\r\n</map>\r\n"
              "<img src=\"a.png\" usemap=\"#nav\">");

    // Cancel leaves the page alone.
    const QString before = form.TextBuffer->Text();
    TImageMapEditor::Hook = [](const TImageMapRequest &, TAreaList &) { return false; };
    form.TextBuffer->SetCaretXY({5, 6});
    form.SetTagMark(form.FindTagMark());
    m->Action(S("ActionImageMap"))->trigger();
    EXPECT_EQ(form.TextBuffer->Text(), before);
}

TEST_F(ImageMapCommand, NewMapKeepsTheImagesAttributes)
{
    TInputTextDialog::Hook = [](const TInputTextRequest &, QString &text) {
        text = S("m");
        return true;
    };
    // Accepts without adding an area; a new map is written all the same, with nothing between its
    // tags.
    TImageMapEditor::Hook = [](const TImageMapRequest &, TAreaList &) { return true; };
    // The tag closes with "/>", so usemap has to be inserted before the slash. The other
    // attributes keep their order, and data-x must survive unchanged.
    Run("<img class=\"c\" src=\"a.png\" data-x=\"1\"|/>");
    EXPECT_EQ(form.TextBuffer->Text().toStdString(),
              "\r\n<map name=\"m\">\r\n</map>\r\n<img class=\"c\" src=\"a.png\" data-x=\"1\" usemap=\"#m\"/>");
}

} // namespace
