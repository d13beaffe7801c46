/*
 * Checks how a message box is moved into the work area of the screen, and which buttons and
 * caption an error message gets.
 */
#include "app/ui/messagebox.h"
#include "common/testutil.h"

#include <gtest/gtest.h>

TEST(MessageBoxPlacement, MovesIntoWorkAreaKeepingMargins)
{
    const QRect work(0, 0, 1920, 1040);
    struct Case { QPoint at; qreal scale; QPoint expected; };
    // The margins grow with the scale, the box does not: at scale 2 the left margin is 40 and the
    // lowest top is 1040 - 60 - 200 = 780.
    const Case cases[] = {
        {{100, 100}, 1.0, {100, 100}},   // fits: top-left at the point
        {{1900, 100}, 1.0, {1920 - 20 - 300, 100}},   // right edge keeps 20 px
        {{100, 1030}, 1.0, {100, 1040 - 30 - 200}},   // bottom keeps 30 px
        {{-50, -50}, 1.0, {20, 20}},     // left and top keep 20 px
        {{-50, 2000}, 2.0, {40, 1040 - 60 - 200}},    // scaled to the resolution
    };
    for (const auto &c : cases) {
        const QRect r = PlaceMessageBox(QRect(0, 0, 300, 200), c.at, work, c.scale);
        EXPECT_EQ(r.topLeft(), c.expected) << c.at.x() << "," << c.at.y();
        EXPECT_EQ(r.size(), QSize(300, 200));
    }
}

TEST(MessageBox, ErrorsHaveOnlyOkAndCarryTheProgramCaption)
{
    // Must exist before ShowMessage is called, since it records the request.
    testutil::MessageRecorder rec;
    SetMessageCaption(QStringLiteral("Tessel (Version 1.2.3)"));
    ShowMessage(QStringLiteral("boom"), TMsgKind::mkError, QMessageBox::Yes | QMessageBox::No);
    ASSERT_EQ(rec.requests().size(), 1u);
    // For an error, the Yes and No passed in are replaced by a single Ok.
    EXPECT_EQ(rec.requests()[0].buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    EXPECT_EQ(rec.requests()[0].title, QStringLiteral("Tessel (Version 1.2.3)"));
}
