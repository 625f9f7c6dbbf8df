/*
 * Feeds presses, moves and releases to MouseTools and checks the ToolStep each call returns:
 * drawing commands, a finished measurement, a request to restore the picture and a scroll
 * distance. Describe turns a command into a short string, so tests compare whole drawing sequences
 * in order. Marks and bands use the NotXor pen, under which the same command drawn twice puts the
 * pixels back, so a repeated "mark" or "band" in an expected list is an erasure. Modes 1, 2 and 5
 * gather clicks, modes 0, 3 and 4 drag a line, and -1 drags the picture.
 */
#include "mousetools.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qtprinters.h"

namespace {

std::string Xy(QPoint p) { return std::to_string(p.x()) + "," + std::to_string(p.y()); }

// One drawing command in words; anything outside the tool set's pens reads "unexpected".
std::string Describe(const OverlayCommand& c) {
    using Shape = OverlayCommand::Shape;
    using Mode = OverlayCommand::PenMode;
    const bool red = c.colour == QColor(255, 0, 0);
    const bool copy2 = red && c.mode == Mode::Copy && c.penWidth == 2;
    // The mark is told from the Brinell circle, also an ellipse, by its pen and its exact 5 by 5
    // size. An odd size gives the rectangle a true centre pixel, which is the clicked point.
    if (c.shape == Shape::Ellipse && red && c.mode == Mode::NotXor && c.penWidth == 0 &&
        c.rect.width() == 5 && c.rect.height() == 5)
        return "mark " + Xy(c.rect.center());
    if (c.shape == Shape::Line && red && c.mode == Mode::NotXor && c.penWidth == 2 &&
        c.points.size() == 2)
        return "band " + Xy(c.points[0]) + " " + Xy(c.points[1]);
    if (c.shape == Shape::Line && copy2 && c.points.size() == 2)
        return "line " + Xy(c.points[0]) + " " + Xy(c.points[1]);
    if (c.shape == Shape::Polygon && copy2) {
        std::string text = "polygon";
        for (QPoint p : c.points) text += " " + Xy(p);
        return text;
    }
    // Only a square rectangle counts as a circle. The halving is integer division, so widths 20
    // and 21 both read as radius 10; the exact diameter has to be checked on the measurement
    // instead.
    if (c.shape == Shape::Ellipse && copy2 && c.rect.width() == c.rect.height())
        return "circle " + Xy(c.rect.center()) + " " + std::to_string(c.rect.width() / 2);
    return "unexpected";
}

std::vector<std::string> Drawn(const ToolStep& step) {
    std::vector<std::string> lines;
    for (const OverlayCommand& c : step.drawing) lines.push_back(Describe(c));
    return lines;
}

using Lines = std::vector<std::string>;

// True when a step asks nothing of its caller. All four outputs are tested, so a call that draws
// nothing but still scrolls or hands on a measurement is not quiet.
bool Quiet(const ToolStep& step) {
    return step.drawing.empty() && !step.measurement && !step.restorePicture &&
           step.scrollBy == QPoint();
}

// Presses and releases the left button at each point; returns the last press's step.
ToolStep Click(MouseTools& tools, std::initializer_list<QPoint> points) {
    ToolStep last;
    for (QPoint p : points) {
        last = tools.Press(p, Qt::LeftButton);
        // Click tools act on the press alone, so the release must be quiet every time, including
        // the one after the press that completed the outline. Steps of earlier presses are
        // dropped; a test that needs their drawings must call Press itself.
        EXPECT_TRUE(Quiet(tools.Release(p, Qt::LeftButton)));
    }
    return last;
}

}  // namespace

TEST(MouseTools, SquarePyramidMarksThreeCornersAndCompletesOnTheFourth) {
    MouseTools tools(1);
    EXPECT_EQ(Drawn(tools.Press({0, 0}, Qt::LeftButton)), Lines{"mark 0,0"});
    EXPECT_TRUE(tools.ButtonHeld());
    EXPECT_TRUE(Quiet(tools.Release({0, 0}, Qt::LeftButton)));
    EXPECT_EQ(Drawn(Click(tools, {{10, 10}})), Lines{"mark 10,10"});
    EXPECT_EQ(Drawn(Click(tools, {{10, 0}})), Lines{"mark 10,0"});
    EXPECT_EQ(tools.ClickCount(), 3);

    // The fourth press draws no mark of its own. It repeats the three earlier marks to erase them,
    // then draws the polygon in order around the outline, although the clicks came as 0,0 then
    // 10,10 then 10,0 then 0,10. Joined in click order they would give a self-crossing figure.
    const ToolStep last = tools.Press({0, 10}, Qt::LeftButton);
    EXPECT_EQ(Drawn(last),
              (Lines{"mark 0,0", "mark 10,10", "mark 10,0", "polygon 0,0 10,0 10,10 0,10"}));
    EXPECT_EQ(tools.ClickCount(), 0);
    EXPECT_FALSE(tools.ButtonHeld());
    EXPECT_TRUE(last.restorePicture);
    ASSERT_TRUE(last.measurement);
    EXPECT_EQ(last.measurement->toolMode, 1);
    const auto* outline = std::get_if<QuadraticRecord>(&last.measurement->outline);
    ASSERT_TRUE(outline);
    EXPECT_NEAR(outline->d1, 14.142136f, 1e-5);
    // Both diagonals are 14.142, the square root of 200, and half their product is the area of
    // 100.
    EXPECT_NEAR(outline->area, 100, 1e-3);
    EXPECT_EQ(outline->x, (std::array<int32_t, 4>{0, 10, 10, 0}));
    EXPECT_EQ(outline->y, (std::array<int32_t, 4>{0, 0, 10, 10}));
    EXPECT_TRUE(Quiet(tools.Release({0, 10}, Qt::LeftButton)));
}

TEST(MouseTools, ThreeClickTools) {
    {
        MouseTools tools(2);
        EXPECT_EQ(Drawn(Click(tools, {{0, 0}, {10, 0}})), Lines{"mark 10,0"});
        const ToolStep last = tools.Press({0, 10}, Qt::LeftButton);
        EXPECT_EQ(Drawn(last), (Lines{"mark 0,0", "mark 10,0", "polygon 0,0 10,0 0,10"}));
        ASSERT_TRUE(last.measurement);
        const auto* outline = std::get_if<TriangularRecord>(&last.measurement->outline);
        ASSERT_TRUE(outline);
        // The distance from the right angle at 0,0 to the opposite side: twice the area, 100,
        // divided by that side's length of 14.142.
        EXPECT_NEAR(outline->h3, 7.0710678f, 1e-5);
        EXPECT_TRUE(last.restorePicture);
        EXPECT_EQ(tools.ClickCount(), 0);
    }
    {
        MouseTools tools(5);
        Click(tools, {{0, 10}, {10, 0}});
        // The middle button counts as a click just as the left one does. The three points all lie
        // 10 from 10,10, which gives the circle its centre and a diameter of exactly 20.
        const ToolStep last = tools.Press({20, 10}, Qt::MiddleButton);
        EXPECT_EQ(Drawn(last), (Lines{"mark 0,10", "mark 10,0", "circle 10,10 10"}));
        ASSERT_TRUE(last.measurement);
        EXPECT_EQ(last.measurement->toolMode, 5);
        const auto* circle = std::get_if<BrinellCircle>(&last.measurement->outline);
        ASSERT_TRUE(circle);
        EXPECT_EQ(circle->diameter, 20.0f);
        EXPECT_TRUE(last.restorePicture);
    }
}

TEST(MouseTools, CollinearBrinellClicksEndTheSequenceLeavingTheMarks) {
    MouseTools tools(5);
    Click(tools, {{0, 0}, {5, 5}});
    // No circle passes through three points on one line, so the third press yields no measurement.
    // It does not erase the two marks either, yet the count returns to zero.
    EXPECT_TRUE(Quiet(tools.Press({10, 10}, Qt::LeftButton)));
    EXPECT_EQ(tools.ClickCount(), 0);
    EXPECT_FALSE(tools.ButtonHeld());
    EXPECT_EQ(Drawn(Click(tools, {{3, 4}})), Lines{"mark 3,4"}) << "a new sequence starts";
    EXPECT_EQ(tools.ClickCount(), 1);
    EXPECT_EQ(Drawn(tools.SetToolMode(1)), Lines{"mark 3,4"})
        << "only the new sequence's mark is taken back";
}

TEST(MouseTools, DragToolsFollowTheCursorWithARubberBand) {
    for (int mode : {0, 3, 4}) {
        MouseTools tools(mode);
        // The press already draws a band of zero length. That gives the first move something to
        // erase, so every move can follow the same pattern: old band again, then the new one.
        EXPECT_EQ(Drawn(tools.Press({5, 5}, Qt::LeftButton)), Lines{"band 5,5 5,5"}) << mode;
        EXPECT_EQ(Drawn(tools.Move({20, 5})), (Lines{"band 5,5 5,5", "band 5,5 20,5"})) << mode;
        // A move to the same point must draw nothing, as there is no new band to show.
        EXPECT_TRUE(Quiet(tools.Move({20, 5}))) << mode;
        EXPECT_EQ(Drawn(tools.Move({20, 30})), (Lines{"band 5,5 20,5", "band 5,5 20,30"})) << mode;
        EXPECT_EQ(tools.CursorPoint(), QPoint(20, 30));

        // The line ends where the cursor last moved, whatever the release reports.
        const ToolStep release = tools.Release({99, 99}, Qt::LeftButton);
        // The release draws no band to take the last one back. The solid line, with the same ends
        // and pen width, is the only drawing in the step.
        EXPECT_EQ(Drawn(release), Lines{"line 5,5 20,30"}) << mode;
        EXPECT_TRUE(release.restorePicture) << mode;
        ASSERT_TRUE(release.measurement) << mode;
        EXPECT_EQ(release.measurement->toolMode, mode);
        const auto* line = std::get_if<DraggedLine>(&release.measurement->outline);
        ASSERT_TRUE(line) << mode;
        EXPECT_EQ(line->anchor, QPoint(5, 5));
        EXPECT_EQ(line->cursor, QPoint(20, 30));
        EXPECT_FALSE(tools.ButtonHeld());
        EXPECT_TRUE(Quiet(tools.Move({40, 40}))) << mode;
        EXPECT_TRUE(Quiet(tools.Release({40, 40}, Qt::LeftButton))) << mode;
    }
    MouseTools tools(0);
    tools.Press({1, 1}, Qt::LeftButton);
    const ToolStep release = tools.Release({1, 1}, Qt::LeftButton);
    ASSERT_TRUE(release.measurement) << "a zero-length line is still handed on";
    EXPECT_TRUE(release.restorePicture);
}

TEST(MouseTools, ThePointerDragsTheImage) {
    MouseTools tools;
    EXPECT_EQ(tools.ToolMode(), -1);
    EXPECT_TRUE(Quiet(tools.Press({50, 50}, Qt::LeftButton)));
    // The scroll is the pressed point minus the cursor: 50 - 40 = 10 and 50 - 45 = 5.
    EXPECT_EQ(tools.Move({40, 45}).scrollBy, QPoint(10, 5));
    // Counted from the previous move this would be -30,-5. The anchor stays put during the drag,
    // so each step carries the whole offset since the press.
    EXPECT_EQ(tools.Move({70, 50}).scrollBy, QPoint(-20, 0)) << "measured from the pressed point";
    EXPECT_EQ(tools.AnchorPoint(), QPoint(50, 50));
    EXPECT_TRUE(Quiet(tools.Release({70, 50}, Qt::LeftButton)));
    EXPECT_TRUE(Quiet(tools.Move({0, 0})));
}

TEST(MouseTools, TheRightButtonNeverMeasures) {
    for (int mode : {-1, 0, 1, 2, 3, 4, 5}) {
        MouseTools tools(mode);
        EXPECT_TRUE(Quiet(tools.Press({5, 5}, Qt::RightButton))) << mode;
        EXPECT_FALSE(tools.ButtonHeld()) << mode;
        EXPECT_EQ(tools.ClickCount(), 0) << mode;
        EXPECT_TRUE(Quiet(tools.Move({9, 9}))) << mode;
        EXPECT_TRUE(Quiet(tools.Release({9, 9}, Qt::RightButton))) << mode;
    }
    MouseTools tools(0);
    tools.Press({1, 1}, Qt::LeftButton);
    // A right press during a left drag must leave the anchor alone, or the band would start from
    // 7,7 and no longer match the one on the picture.
    EXPECT_TRUE(Quiet(tools.Press({7, 7}, Qt::RightButton))) << "does not restart a drag";
    EXPECT_EQ(tools.AnchorPoint(), QPoint(1, 1));
}

TEST(MouseTools, ChangingTheToolAbandonsAStartedSequence) {
    // Each row lists the clicks made with the first tool and the marks the change must draw again
    // to erase, in click order. The last row changes tools before any click, so there is nothing
    // to erase.
    const struct {
        int from, to;
        std::vector<QPoint> clicks;
        Lines erased;
    } cases[] = {
        {1, 2, {{1, 1}, {2, 2}, {3, 3}}, {"mark 1,1", "mark 2,2", "mark 3,3"}},
        {1, 5, {{1, 1}, {2, 2}, {3, 3}}, {"mark 1,1", "mark 2,2", "mark 3,3"}},
        {5, 1, {{4, 4}}, {"mark 4,4"}},
        {2, -1, {{4, 4}, {6, 6}}, {"mark 4,4", "mark 6,6"}},
        {2, 0, {}, {}},
    };
    for (const auto& c : cases) {
        MouseTools tools(c.from);
        for (QPoint p : c.clicks) Click(tools, {p});
        EXPECT_EQ(Drawn(tools.SetToolMode(c.to)), c.erased) << c.from << " to " << c.to;
        EXPECT_EQ(tools.ClickCount(), 0) << c.from << " to " << c.to;
        EXPECT_EQ(tools.ToolMode(), c.to);
    }

    // The new tool starts from its first point: Brinell still takes three clicks after a square
    // pyramid left three behind.
    MouseTools tools(1);
    Click(tools, {{1, 1}, {2, 2}, {3, 3}});
    tools.SetToolMode(5);
    Click(tools, {{0, 10}, {10, 0}});
    const ToolStep circle = Click(tools, {{20, 10}});
    ASSERT_TRUE(circle.measurement);
    // A centre at 10 comes from the three new points alone; none of the square's clicks has
    // entered the circle.
    EXPECT_EQ(std::get<BrinellCircle>(circle.measurement->outline).cx, 10.0f);
}

TEST(MouseTools, ReselectingTheSameToolKeepsTheSequence) {
    MouseTools tools(2);
    Click(tools, {{0, 0}, {10, 0}});
    EXPECT_TRUE(Quiet(tools.SetToolMode(2)));
    EXPECT_EQ(tools.ClickCount(), 2);
    // The third click completes the triangle, which shows that the two points were kept and not
    // just their count.
    EXPECT_TRUE(Click(tools, {{0, 10}}).measurement);
}

TEST(MouseTools, ChangingTheToolMidDragTakesTheBandBack) {
    MouseTools tools(3);
    tools.Press({1, 1}, Qt::LeftButton);
    tools.Move({9, 9});
    // One band with the last drawn ends, 1,1 and 9,9, is the erasure. Any other end point would
    // leave the old band and add a second.
    EXPECT_EQ(Drawn(tools.SetToolMode(-1)), Lines{"band 1,1 9,9"});
    EXPECT_FALSE(tools.ButtonHeld());
    // The new mode scrolls on a held move, so a button state left over from the line tool would
    // show here as a scroll of -19,-19 from the old anchor.
    EXPECT_TRUE(Quiet(tools.Move({20, 20}))) << "no drag goes on with the pointer";
    EXPECT_TRUE(Quiet(tools.Release({20, 20}, Qt::LeftButton)));
}

TEST(MouseTools, ClicksNeverCarryOverToAReplacedPicture) {
    MouseTools tools(1);
    Click(tools, {{0, 0}, {10, 10}});
    tools.PictureReplaced();
    EXPECT_EQ(tools.ClickCount(), 0) << "the sequence is abandoned";
    // With the two earlier clicks still counted, the second of these would be the fourth and would
    // complete a square across two pictures.
    const ToolStep next = Click(tools, {{10, 0}, {0, 10}});
    EXPECT_FALSE(next.measurement) << "two clicks on the new picture make no measurement";
    EXPECT_EQ(tools.ClickCount(), 2);

    MouseTools drag(0);
    drag.Press({1, 1}, Qt::LeftButton);
    drag.Move({5, 1});
    drag.PictureReplaced();
    EXPECT_FALSE(drag.ButtonHeld());
    // Erasing works by drawing again, so on a picture that does not hold the band the erasure
    // itself would paint one.
    EXPECT_TRUE(Quiet(drag.Move({8, 1}))) << "the band gone with the picture is not drawn again";
    EXPECT_TRUE(Quiet(drag.Release({8, 1}, Qt::LeftButton)));
}

TEST(MouseTools, AbandonErasesWhatAStartedMeasurementDrewWithEveryTool) {
    const struct {
        int tool;
        bool drag;
        Lines erased;
    } cases[] = {
        {0, true, {"band 1,1 9,9"}},
        {1, false, {"mark 1,1", "mark 9,9"}},
        {2, false, {"mark 1,1", "mark 9,9"}},
        {3, true, {"band 1,1 9,9"}},
        {4, true, {"band 1,1 9,9"}},
        {5, false, {"mark 1,1", "mark 9,9"}},
        {-1, true, {}},
    };
    for (const auto& c : cases) {
        MouseTools tools(c.tool);
        if (c.drag) {
            tools.Press({1, 1}, Qt::LeftButton);
            tools.Move({9, 9});
        } else {
            Click(tools, {{1, 1}, {9, 9}});
        }
        EXPECT_EQ(Drawn(tools.Abandon()), c.erased) << c.tool;
        EXPECT_EQ(tools.ClickCount(), 0) << c.tool;
        EXPECT_FALSE(tools.ButtonHeld()) << c.tool;
        // A second erasure would bring the marks or the band back, so Abandon must forget what it
        // has erased. The chosen tool stays selected all the same.
        EXPECT_TRUE(Quiet(tools.Abandon())) << c.tool << ": nothing left to erase";
        EXPECT_EQ(tools.ToolMode(), c.tool);
    }
}

// What a zoomed-out view draws again over the picture: exactly the marks and the band now on it.
TEST(MouseTools, LiveOverlayIsWhatIsOnThePictureNow) {
    const auto live = [](const MouseTools& tools) {
        std::vector<std::string> lines;
        for (const OverlayCommand& c : tools.LiveOverlay()) lines.push_back(Describe(c));
        return lines;
    };
    // The presses here come without releases: the click count advances on presses alone.
    MouseTools square(1);
    square.Press({10, 10}, Qt::LeftButton);
    square.Press({30, 12}, Qt::LeftButton);
    EXPECT_EQ(live(square), (Lines{"mark 10,10", "mark 30,12"}));
    square.Press({28, 30}, Qt::LeftButton);
    square.Press({8, 28}, Qt::LeftButton);  // completes
    EXPECT_TRUE(live(square).empty());

    MouseTools line(0);
    line.Press({5, 5}, Qt::LeftButton);
    line.Move({40, 9});
    // Only the current band is listed, not the zero-length one from the press, which the move has
    // already erased.
    EXPECT_EQ(live(line), (Lines{"band 5,5 40,9"}));
    line.Release({40, 9}, Qt::LeftButton);
    EXPECT_TRUE(live(line).empty());

    MouseTools circle(5);  // collinear clicks leave their marks on the picture, untracked
    for (QPoint p : {QPoint(0, 0), QPoint(5, 5), QPoint(10, 10)}) circle.Press(p, Qt::LeftButton);
    // The overlay follows the tracked sequence, not the pixels, so marks left by the failed circle
    // are absent from it although they were not erased.
    EXPECT_TRUE(live(circle).empty());
    circle.Press({3, 4}, Qt::LeftButton);
    circle.Abandon();
    EXPECT_TRUE(live(circle).empty());
}
