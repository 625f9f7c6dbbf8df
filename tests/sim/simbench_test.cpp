#include "simbench.h"

#include <gtest/gtest.h>

#include <cmath>

#include "indentdetector.h"
#include "simulatedcamera.h"

namespace {

// A specimen of one hardness whose indentations have `diagonalPx` pixels at 0.25 um per pixel.
BenchSample Uniform(double diagonalPx, double rotation = 0) {
    BenchSample s;
    s.umPerPixel = 0.25;
    s.edgeXUm = 0;
    s.profile = {{0, 400}};
    const double dMm = diagonalPx * s.umPerPixel / 1000;
    s.loadKgf = 400 * dMm * dMm / 1.8544;
    s.rotationDeg = rotation;
    return s;
}

// The frame as the camera sends it: the scene through the picture settings, with sensor noise.
QImage Frame(const SimBenchScene& scene, const SimStageView& view, QSize size = {800, 600},
             bool noise = true) {
    QImage drawn(size, QImage::Format_RGB32);
    scene.Draw(view, drawn);
    QImage frame(size, QImage::Format_RGB32);
    SimulatedCamera::Render(drawn, QPoint(0, 0), SimulatedCamera::Picture(), 5, noise, frame);
    return frame;
}

double ColumnMean(const QImage& frame, int x) {
    double sum = 0;
    for (int y = 0; y < frame.height(); ++y) sum += qGray(frame.pixel(x, y));
    return sum / frame.height();
}

int MaxDifference(const QImage& a, const QImage& b) {
    int worst = a.size() == b.size() ? 0 : 255;
    for (int y = 0; y < a.height() && worst < 255; ++y)
        for (int x = 0; x < a.width(); ++x)
            worst = std::max(worst, std::abs(qGray(a.pixel(x, y)) - qGray(b.pixel(x, y))));
    return worst;
}

// Mean gradient magnitude of a grey row band: falls as the picture blurs.
double Sharpness(const QImage& frame) {
    double sum = 0;
    int n = 0;
    for (int y = 1; y < frame.height() - 1; y += 3)
        for (int x = 1; x < frame.width() - 1; ++x) {
            sum += std::abs(qGray(frame.pixel(x + 1, y)) - qGray(frame.pixel(x - 1, y)));
            ++n;
        }
    return sum / n;
}

}  // namespace

// The drawn tips are where the diagonal puts them: the detector reads the diagonal of simulated
// frames within 1 % at every size from 40 pixels, turned or not, at any sub-pixel position.
TEST(SimBench, TheDetectorReadsTheDrawnDiagonal) {
    const double sizes[] = {40, 56, 83, 130, 210, 380};
    const double rotations[] = {0, 45, -17};
    const QPointF offsets[] = {{0, 0}, {0.37, -0.21}, {-0.5, 0.5}};
    int i = 0;
    for (double size : sizes) {
        for (double rotation : rotations) {
            const QPointF offset = offsets[i++ % 3];
            SCOPED_TRACE(testing::Message() << size << " px turned " << rotation);
            const SimBenchScene scene(Uniform(size, rotation));
            SimStageView view;
            view.xUm = 500;
            view.yUm = 700;
            view.presses = {{1, 500 + offset.x() * 0.25, 700 - offset.y() * 0.25}};
            ASSERT_DOUBLE_EQ(scene.DiagonalPx(view.presses[0]), size);
            const QImage frame = Frame(scene, view);
            const QPointF centre =
                scene.PixelOf(frame.size(), view, view.presses[0].xUm, view.presses[0].yUm);
            const IndentDetection d = DetectIndentation(frame, centre + QPointF(size * 0.08, 0),
                                                        IndentShape::SquarePyramid);
            ASSERT_TRUE(d.found) << d.reason.toStdString();
            EXPECT_NEAR(d.diameter, size, size * 0.01);
            EXPECT_NEAR(
                std::hypot(d.points[0].x() - d.points[2].x(), d.points[0].y() - d.points[2].y()),
                size, size * 0.01);
        }
    }
}

// A known position: the edge where the specimen puts it, the darker mount beyond it, an
// indentation where the stage stood at its pulse, and the surface moving with the stage.
TEST(SimBench, ThePictureShowsTheSpecimenAtTheStagePosition) {
    BenchSample s = Uniform(120);
    s.edgeXUm = 8000;
    const SimBenchScene scene(s);
    SimStageView view;
    view.xUm = 8020;  // the edge 80 pixels left of the centre column
    view.yUm = 3000;
    view.presses = {{1, 8050, 3010},   // 30 um right of the view, 10 um up
                    {2, 7990, 3000},   // in the mount: no indentation
                    {3, 8030, 2960}};  // 40 um down
    s.missedPulses = {3};
    const SimBenchScene missing(s);
    const QImage frame = Frame(scene, view, {800, 600}, false);

    // The mount left of the edge, the polished surface right of it.
    const int edge = 400 - 80;
    EXPECT_LT(ColumnMean(frame, edge - 3), 70);
    EXPECT_LT(ColumnMean(frame, 20), 70);
    EXPECT_GT(ColumnMean(frame, edge + 12), 120);
    EXPECT_GT(ColumnMean(frame, 780), 120);

    const struct {
        int press;
        QPointF at;
    } indents[] = {{0, {400 + 120, 300 - 40}}, {2, {400 + 40, 300 + 160}}};
    for (const auto& c : indents) {
        SCOPED_TRACE(c.press);
        EXPECT_EQ(scene.PixelOf(frame.size(), view, view.presses[size_t(c.press)].xUm,
                                view.presses[size_t(c.press)].yUm),
                  c.at);
        const IndentDetection d =
            DetectIndentation(frame, c.at + QPointF(5, 3), IndentShape::SquarePyramid);
        ASSERT_TRUE(d.found) << d.reason.toStdString();
        EXPECT_NEAR(d.diameter, 120, 1.2);
        QPointF centre;
        for (const QPointF& p : d.points) centre += p / 4;
        EXPECT_LT(std::hypot(centre.x() - c.at.x(), centre.y() - c.at.y()), 0.5);
    }
    EXPECT_EQ(scene.DiagonalPx(view.presses[1]), 0);
    // The missed pulse leaves the surface as it was.
    const QImage without = Frame(missing, view, {800, 600}, false);
    EXPECT_TRUE(DetectIndentation(frame, QPointF(440, 460), IndentShape::SquarePyramid).found);
    EXPECT_FALSE(DetectIndentation(without, QPointF(440, 460), IndentShape::SquarePyramid).found);

    // The stage 10 um further in X and 5 um further in Y: everything moves 40 pixels left and
    // 20 pixels down.
    SimStageView moved = view;
    moved.xUm += 10;
    moved.yUm += 5;
    const QImage after = Frame(scene, moved, {800, 600}, false);
    EXPECT_LE(MaxDifference(after.copy(0, 20, 760, 580), frame.copy(40, 0, 760, 580)), 1);
}

// With a focus axis the picture blurs with the distance from focus; the tilt moves focus across
// the specimen; without one it stays sharp.
TEST(SimBench, FocusFollowsTheTiltedSurface) {
    BenchSample s = Uniform(120);
    s.tiltUmPerMm = 2;
    s.focusZUm = 5000;
    const SimBenchScene scene(s);
    SimStageView view;
    view.xUm = 1000;  // 1 mm from the edge: the surface 2 um higher
    const double sharp = Sharpness(Frame(scene, view, {640, 480}, false));
    struct Case {
        double zUm;
        double blurPx;
    };
    const Case cases[] = {{5002, 0}, {5002.4, 0}, {5001, 1.2}, {5005, 6}, {4980, 40}};
    double previous = 1e9;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zUm);
        view.zUm = c.zUm;
        EXPECT_NEAR(scene.BlurPx(view), c.blurPx, 1e-9);
        const double sharpness = Sharpness(Frame(scene, view, {640, 480}, false));
        if (c.blurPx == 0) {
            EXPECT_EQ(sharpness, sharp);
        } else {
            EXPECT_LT(sharpness, previous * 0.8);
        }
        previous = sharpness;
    }
}
