#include "indentdetector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "autooutline.h"
#include "indentsynth.h"

namespace {

double Distance(QPointF a, QPointF b) { return std::hypot(a.x() - b.x(), a.y() - b.y()); }

// Each found tip is matched to the nearest true tip; the largest distance.
double WorstTipError(const std::vector<QPointF>& found, const std::vector<QPointF>& truth) {
    double worst = 0;
    for (const QPointF& f : found) {
        double nearest = 1e9;
        for (const QPointF& t : truth) nearest = std::min(nearest, Distance(f, t));
        worst = std::max(worst, nearest);
    }
    return worst;
}

struct FoundCase {
    std::string name;
    IndentScene scene;
};

IndentScene Scene(double size, double rotation) {
    IndentScene s;
    s.size = size;
    s.rotation = rotation;
    s.width = int(size * 1.6 + 200);
    s.height = int(size * 1.4 + 160);
    s.centre = QPointF(s.width / 2.0 + 0.3, s.height / 2.0 - 0.4);
    return s;
}

std::vector<FoundCase> FoundCases() {
    std::vector<FoundCase> cases;
    auto add = [&](std::string name, IndentScene s) { cases.push_back({std::move(name), s}); };
    add("plain", Scene(120, 0));
    add("turned 45", Scene(120, 45));
    add("turned -33", Scene(160, -33));
    add("small", Scene(24, 12));
    add("large", Scene(390, 7));
    IndentScene s = Scene(140, 20);
    s.brightOnDark = true;
    add("bright on dark", s);
    s = Scene(100, -10);
    s.noise = 12;
    add("noisy", s);
    s = Scene(100, 30);
    s.blur = 2;
    add("blurred", s);
    s = Scene(150, -25);
    s.unevenLight = 0.5;
    add("uneven light", s);
    s = Scene(130, 5);
    s.colour = true;
    add("colour", s);
    s = Scene(180, 15);
    s.scratches = 3;
    s.seed = 7;
    add("scratches", s);
    s = Scene(180, -15);
    s.grainBoundaries = 2;
    s.seed = 5;
    add("grain boundaries", s);
    return cases;
}

}  // namespace

// Square indentations under each condition: the tips within half a pixel (a pixel for the smallest
// and the blurred), so the mean diagonal is well within 1 %.
TEST(IndentDetector, FindsTheTipsOfSquareIndentations) {
    for (const FoundCase& c : FoundCases()) {
        SCOPED_TRACE(c.name);
        const QImage picture = DrawIndentScene(c.scene);
        const QPointF click = c.scene.centre + QPointF(c.scene.size * 0.1, -c.scene.size * 0.05);
        const IndentDetection d = DetectIndentation(picture, click, IndentShape::SquarePyramid);
        ASSERT_TRUE(d.found) << d.reason.toStdString();
        ASSERT_EQ(d.points.size(), 4u);
        const double allowed = c.scene.size < 50 || c.scene.blur > 0 ? 1.0 : 0.5;
        EXPECT_LT(WorstTipError(d.points, SceneTips(c.scene)), allowed);
        EXPECT_NEAR(d.diameter, c.scene.size, c.scene.size * 0.01);
        EXPECT_GT(d.confidence, 0.6);
        // Outline order: opposite tips are a diagonal apart.
        EXPECT_NEAR(Distance(d.points[0], d.points[2]), c.scene.size, c.scene.size * 0.015);
        EXPECT_NEAR(Distance(d.points[1], d.points[3]), c.scene.size, c.scene.size * 0.015);
    }
}

TEST(IndentDetector, FindsTheEdgeOfRoundImprints) {
    for (FoundCase c : FoundCases()) {
        SCOPED_TRACE(c.name);
        c.scene.ball = true;
        const QImage picture = DrawIndentScene(c.scene);
        const IndentDetection d =
            DetectIndentation(picture, c.scene.centre + QPointF(-5, 3), IndentShape::Ball);
        ASSERT_TRUE(d.found) << d.reason.toStdString();
        ASSERT_EQ(d.points.size(), 3u);
        EXPECT_NEAR(d.diameter, c.scene.size, std::max(0.5, c.scene.size * 0.01));
        EXPECT_LT(Distance(d.centre, c.scene.centre), 0.5);
        for (const QPointF& p : d.points)
            EXPECT_NEAR(Distance(p, c.scene.centre), c.scene.size / 2, 0.5);
    }
}

// Where there is no indentation of the asked shape around the click, nothing is found and the
// reason says so.
TEST(IndentDetector, RefusesRatherThanGuess) {
    IndentScene empty = Scene(120, 0);
    empty.present = false;
    empty.scratches = 4;
    empty.grainBoundaries = 3;
    const QImage surface = DrawIndentScene(empty);

    IndentScene round = Scene(150, 0);
    round.ball = true;
    IndentScene square = Scene(150, 20);
    IndentScene cut = Scene(150, 0);
    cut.centre = QPointF(40, cut.height / 2.0);

    struct Case {
        const char* name;
        QImage picture;
        QPointF click;
        IndentShape shape;
    };
    const Case cases[] = {
        {"bare surface", surface, empty.centre, IndentShape::SquarePyramid},
        {"bare surface, ball", surface, empty.centre + QPointF(30, -20), IndentShape::Ball},
        {"beside the indentation", DrawIndentScene(square), square.centre + QPointF(120, 0),
         IndentShape::SquarePyramid},
        {"round imprint for the square tool", DrawIndentScene(round), round.centre,
         IndentShape::SquarePyramid},
        {"square indentation for the ball", DrawIndentScene(square), square.centre,
         IndentShape::Ball},
        {"cut by the picture's edge", DrawIndentScene(cut), cut.centre + QPointF(10, 0),
         IndentShape::SquarePyramid},
        {"no picture", QImage(), QPointF(10, 10), IndentShape::SquarePyramid},
        {"click outside the picture", surface, QPointF(-5, 10), IndentShape::SquarePyramid},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const IndentDetection d = DetectIndentation(c.picture, c.click, c.shape);
        EXPECT_FALSE(d.found);
        EXPECT_TRUE(d.points.empty());
        EXPECT_FALSE(d.reason.isEmpty());
        EXPECT_TRUE(DetectionStatusText(d).startsWith(QStringLiteral("Не найдено: ")));
    }
}

// A scratch under the click with no indentation: a thin dark line is not an indentation.
TEST(IndentDetector, AScratchUnderTheClickIsNoIndentation) {
    QImage picture(400, 300, QImage::Format_Grayscale8);
    picture.fill(190);
    for (int x = 0; x < 400; ++x)
        for (int y = 148; y <= 151; ++y) picture.setPixel(x, y, 60);
    EXPECT_FALSE(DetectIndentation(picture, QPointF(200, 149.5), IndentShape::SquarePyramid).found);
    EXPECT_FALSE(DetectIndentation(picture, QPointF(200, 149.5), IndentShape::Ball).found);
}

TEST(IndentDetector, StatusTextGivesTheConfidence) {
    IndentDetection d;
    d.found = true;
    d.confidence = 0.874;
    EXPECT_EQ(DetectionStatusText(d), QStringLiteral("Отпечаток найден, уверенность 87 %"));
}

namespace {

IndentDetection Found(std::vector<QPointF> points) {
    IndentDetection d;
    d.found = true;
    d.points = std::move(points);
    d.confidence = 0.9;
    return d;
}

}  // namespace

// A pending square outline: drawn in its own colour with four handles; a dragged handle changes
// what is accepted; accepting hands the exact diagonals on, with whole-pixel vertices.
TEST(AutoOutline, SquareOutlineIsCorrectedAndAccepted) {
    AutoOutline outline;
    ASSERT_TRUE(outline.Start(1, Found({{340.4, 300}, {400, 240.3}, {460.2, 300}, {400, 359.6}})));
    const OverlayCommands drawing = outline.Drawing();
    ASSERT_EQ(drawing.size(), 5u);
    EXPECT_EQ(drawing[0].shape, OverlayCommand::Shape::Polygon);
    for (const OverlayCommand& c : drawing) {
        EXPECT_EQ(c.colour, AutoOutline::kColour);
        EXPECT_EQ(c.mode, OverlayCommand::PenMode::Copy);
    }
    EXPECT_EQ(drawing[2].rect.center(), QPoint(400, 240));

    EXPECT_FALSE(outline.Grab({420, 260}));  // nowhere near a handle
    ASSERT_TRUE(outline.Grab({395, 244}));
    EXPECT_TRUE(outline.Drag({400, 239.3}));
    EXPECT_FALSE(outline.Drag({400, 239.3}));
    outline.Drop();
    EXPECT_FALSE(outline.Drag({0, 0}));

    const auto measurement = outline.Accept();
    ASSERT_TRUE(measurement);
    EXPECT_FALSE(outline.Active());
    EXPECT_EQ(measurement->toolMode, 1);
    const auto& quad = std::get<QuadraticRecord>(measurement->outline);
    EXPECT_NEAR(quad.d1, 120.3, 1e-4);  // 239.3 to 359.6
    EXPECT_NEAR(quad.d2, 119.8, 1e-4);  // 340.4 to 460.2
    EXPECT_NEAR(quad.dm, 120.05, 1e-4);
    EXPECT_EQ(quad.x[0], 340);
    EXPECT_EQ(quad.y[1], 239);
}

TEST(AutoOutline, CircleOutlineAcceptsTheCircleThroughItsPoints) {
    AutoOutline outline;
    ASSERT_TRUE(outline.Start(5, Found({{400, 199.5}, {486.603, 349.5}, {313.397, 349.5}})));
    const OverlayCommands drawing = outline.Drawing();
    ASSERT_EQ(drawing.size(), 4u);
    EXPECT_EQ(drawing[0].shape, OverlayCommand::Shape::Ellipse);
    EXPECT_NEAR(drawing[0].rect.width(), 200, 1.5);

    // Handles dragged onto one line: no circle, the outline stays pending to be corrected.
    ASSERT_TRUE(outline.Grab({400, 200}));
    outline.Drag({400, 349.5});
    outline.Drop();
    EXPECT_FALSE(outline.Accept());
    EXPECT_TRUE(outline.Active());
    ASSERT_TRUE(outline.Grab({400, 349.5}));
    outline.Drag({400, 199.5});
    const auto measurement = outline.Accept();
    ASSERT_TRUE(measurement);
    const auto& circle = std::get<BrinellCircle>(measurement->outline);
    EXPECT_NEAR(circle.diameter, 200, 0.05);
    EXPECT_NEAR(circle.cx, 400, 0.05);
    EXPECT_NEAR(circle.cy, 299.5, 0.05);
}

TEST(AutoOutline, NothingPendsForNothingFoundOrAnotherTool) {
    AutoOutline outline;
    IndentDetection none;
    none.reason = QStringLiteral("нет контраста под щелчком");
    EXPECT_FALSE(outline.Start(1, none));
    EXPECT_FALSE(outline.Start(2, Found({{1, 1}, {5, 1}, {3, 4}})));
    EXPECT_FALSE(outline.Start(5, Found({{1, 1}, {5, 1}, {5, 5}, {1, 5}})));
    EXPECT_FALSE(outline.Active());
    EXPECT_TRUE(outline.Drawing().empty());
    EXPECT_FALSE(outline.Accept());

    ASSERT_TRUE(outline.Start(1, Found({{1, 1}, {5, 1}, {5, 5}, {1, 5}})));
    outline.Discard();
    EXPECT_FALSE(outline.Active());
    EXPECT_FALSE(outline.Grab({1, 1}));
}

// The sample pictures shipped with the program, drawn to known sizes: a double click in the middle
// measures them as drawn, closely enough that the hardness is within 0,5 % of the one they are
// drawn for (a Vickers number goes with the square of the diagonal, a Brinell number at this ball
// with about twice the diameter's error).
TEST(IndentDetector, MeasuresTheSamplePicturesAsDrawn) {
    struct Sample {
        const char* file;
        IndentShape shape;
        double size;       // diagonal or diameter, pixels
        double tolerance;  // share of the size
    };
    for (const Sample& s : {Sample{"vickers-d120px.jpg", IndentShape::SquarePyramid, 120, 0.0025},
                            Sample{"brinell-d200px.jpg", IndentShape::Ball, 200, 0.002}}) {
        SCOPED_TRACE(s.file);
        const QImage picture(QStringLiteral(HARDNESS_SAMPLES_DIR "/") +
                             QString::fromLatin1(s.file));
        ASSERT_FALSE(picture.isNull());
        const IndentDetection found = DetectIndentation(picture, QPointF(395, 295), s.shape);
        ASSERT_TRUE(found.found) << found.reason.toStdString();
        double size = found.diameter;
        if (s.shape == IndentShape::SquarePyramid)
            size = (Distance(found.points[0], found.points[2]) +
                    Distance(found.points[1], found.points[3])) /
                   2;
        EXPECT_NEAR(size, s.size, s.size * s.tolerance);
    }
}
