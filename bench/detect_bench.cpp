// The indentation detector on drawn pictures of known truth: accuracy by condition, and the time
// of one detection on a 2592 x 1944 picture against one Gaussian blur of that picture.
//
//   detect_bench [count of square indentations, default 500]

#include <QElapsedTimer>
#include <QGuiApplication>
#include <cmath>
#include <cstdio>
#include <map>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <random>
#include <string>

#include "benchutil.h"
#include "indentdetector.h"
#include "indentsynth.h"

namespace {

// Results of one group of pictures. The middle fields don't add up to count: an outline between 1
// % and 3 % off is counted in neither within1 nor wrong3, and a refusal appears only in refused.
struct Tally {
    int count = 0;
    int within1 = 0;       // found, mean diagonal within 1 %
    int wrong3 = 0;        // found, but more than 3 % off
    int refused = 0;       // "не найдено"
    double worst = 0;      // largest error of an outline given, per cent
    double signedSum = 0;  // of the errors of the outlines given, larger positive
};

// `errorPercent` is signed: positive when the outline given is larger than the truth.
void Add(Tally& t, bool found, double errorPercent) {
    ++t.count;
    // A refusal leaves early, so the placeholder error the caller passes for it never reaches the
    // sum or the worst value.
    if (!found) {
        ++t.refused;
        return;
    }
    // Summed before the sign is dropped, so the mean shows bias while worst shows spread: errors
    // of +2 and -2 give a mean of 0 and a worst of 2.
    t.signedSum += errorPercent;
    errorPercent = std::abs(errorPercent);
    if (errorPercent <= 1) ++t.within1;
    if (errorPercent > 3) ++t.wrong3;
    t.worst = std::max(t.worst, errorPercent);
}

// The three percentages are taken over all pictures, refusals included, but the mean only over
// outlines given. With 10 pictures, 1 refused, 8 within 1 % and 1 more than 3 % off, the row reads
// 80, 10 and 90: a refusal lowers the first column but not the third. The field widths must match
// the heading printed in Accuracy.
void PrintRow(const std::string& name, const Tally& t) {
    if (t.count == 0) return;
    const int found = t.count - t.refused;
    std::printf("%-26s %5d %9.1f %9.1f %9.1f %9.2f %+9.2f\n", name.c_str(), t.count,
                100.0 * t.within1 / t.count, 100.0 * t.refused / t.count,
                100.0 * (t.count - t.wrong3) / t.count, t.worst,
                found > 0 ? t.signedSum / found : 0.0);
}

// A random scene; the conditions drawn are returned by name.
IndentScene RandomScene(std::mt19937& random, bool ball, bool present,
                        std::vector<std::string>& conditions) {
    // Every value comes from the shared generator, and a condition that applies may draw further
    // numbers. Adding, removing or reordering a draw therefore changes all scenes that follow, and
    // figures from before and after such a change describe different pictures.
    std::uniform_real_distribution<double> unit(0, 1);
    IndentScene s;
    s.ball = ball;
    s.present = present;
    s.seed = random();
    s.size = 20 + unit(random) * 380;
    // The picture grows with the indentation to leave a margin around it: size 400 gives 920 x
    // 760, while size 20 would give 236 x 190 and is raised to 320 x 240.
    s.width = int(std::max(320.0, s.size * 1.8 + 200));
    s.height = int(std::max(240.0, s.size * 1.5 + 160));
    s.centre = QPointF(s.width / 2.0 + (unit(random) - 0.5) * 60,
                       s.height / 2.0 + (unit(random) - 0.5) * 60);
    s.rotation = -45 + 90 * unit(random);
    s.noise = 1 + 3 * unit(random);
    // Exactly one size class is added to each scene, so a list of length 1 means that no other
    // condition was drawn. Accuracy relies on this for its "plain" row.
    conditions.push_back(s.size < 60    ? "size 20-60 px"
                         : s.size < 200 ? "size 60-200 px"
                                        : "size 200-400 px");
    // Replaces the ordinary noise of 1 to 4 set above; it does not add to it.
    if (unit(random) < 0.3) {
        s.noise = 6 + 8 * unit(random);
        conditions.push_back("noise 6-14");
    }
    if (unit(random) < 0.3) {
        s.blur = 1 + 1.5 * unit(random);
        conditions.push_back("blur 1-2.5 px");
    }
    if (unit(random) < 0.3) {
        s.unevenLight = 0.2 + 0.3 * unit(random);
        conditions.push_back("uneven light 20-50 %");
    }
    if (unit(random) < 0.3) {
        s.scratches = 1 + int(unit(random) * 4);
        conditions.push_back("scratches");
    }
    if (unit(random) < 0.2) {
        s.grainBoundaries = 1 + int(unit(random) * 3);
        conditions.push_back("grain boundaries");
    }
    if (unit(random) < 0.4) {
        s.brightOnDark = true;
        conditions.push_back("bright on dark");
    }
    if (unit(random) < 0.3) {
        s.colour = true;
        conditions.push_back("colour");
    }
    if (unit(random) < 0.3) {
        s.rim = 1 + unit(random);
        conditions.push_back("dark rim 1-2 px");
    }
    return s;
}

// With four points, the mean of the distances 0-2 and 1-3, which are the diagonals only if the
// points run in order around the outline. Any other number of points falls back to the diameter,
// so both shapes yield one length to compare with the scene's size.
double MeanDiagonal(const IndentDetection& d) {
    if (d.points.size() != 4) return d.diameter;
    return 0.5 * (std::hypot(d.points[2].x() - d.points[0].x(), d.points[2].y() - d.points[0].y()) +
                  std::hypot(d.points[3].x() - d.points[1].x(), d.points[3].y() - d.points[1].y()));
}

void Accuracy(int squares) {
    // The fixed seed makes runs with the same count comparable. Squares, balls and empty pictures
    // draw from this one generator in turn, so another count of squares also changes the later
    // scenes.
    std::mt19937 random(20261216);
    std::uniform_real_distribution<double> unit(0, 1);
    for (const bool ball : {false, true}) {
        std::map<std::string, Tally> byCondition;
        std::map<QString, int> reasons;
        Tally all;
        // Balls get a fifth of the count: 100 for the default 500, and 2 for the smallest count
        // main allows, 10.
        const int count = ball ? squares / 5 : squares;
        for (int i = 0; i < count; ++i) {
            std::vector<std::string> conditions;
            const IndentScene scene = RandomScene(random, ball, true, conditions);
            const QImage picture = DrawIndentScene(scene);
            // The operator clicks somewhere in the middle half of the indentation.
            const double reach = scene.size * (ball ? 0.25 : 0.15);
            const QPointF click = scene.centre + QPointF((unit(random) - 0.5) * 2 * reach,
                                                         (unit(random) - 0.5) * 2 * reach);
            const IndentDetection d = DetectIndentation(
                picture, click, ball ? IndentShape::Ball : IndentShape::SquarePyramid);
            // Relative to the true size: a mean diagonal of 203 on a size of 200 gives +1.5, which
            // is neither within 1 % nor more than 3 % off.
            const double error = d.found ? 100 * (MeanDiagonal(d) - scene.size) / scene.size : 0;
            Add(all, d.found, error);
            if (!d.found) ++reasons[d.reason];
            // One picture counts under each of its conditions, so the rows overlap and their
            // counts add up to more than the "all" row.
            for (const auto& c : conditions) Add(byCondition[c], d.found, error);
            if (conditions.size() == 1) Add(byCondition["plain"], d.found, error);
        }
        std::printf("\n%s: %d pictures, sizes 20-400 px, rotation -45..45 degrees\n",
                    ball ? "Brinell imprints" : "Square-pyramid indentations", count);
        std::printf("%-26s %5s %9s %9s %9s %9s %9s\n", "condition", "count", "within1%", "refused%",
                    "not>3%off", "worst%", "mean%");
        for (const auto& [name, tally] : byCondition) PrintRow(name, tally);
        PrintRow("all", all);
        for (const auto& [reason, n] : reasons)
            std::printf("  refused %3d: %s\n", n, qPrintable(reason));
    }

    // Pictures with no indentation near the click.
    Tally empty;
    int refused = 0;
    // The count of 100 lets refused be printed directly as a percentage; another count would need
    // a division there.
    for (int i = 0; i < 100; ++i) {
        std::vector<std::string> conditions;
        IndentScene scene = RandomScene(random, i % 2 == 1, false, conditions);
        // The click lies up to 50 px from the scene's centre on each axis. Even in the smallest
        // picture, 240 high with its centre up to 30 px off the middle, it stays 40 px inside the
        // edge.
        const QPointF click =
            scene.centre + QPointF((unit(random) - 0.5) * 100, (unit(random) - 0.5) * 100);
        const IndentDetection d = DetectIndentation(
            DrawIndentScene(scene), click, i % 2 ? IndentShape::Ball : IndentShape::SquarePyramid);
        refused += d.found ? 0 : 1;
    }
    std::printf("\nEmpty pictures (no indentation near the click): 100, refused %d %%\n", refused);
    std::printf(
        "Goals: within1%% >= 95 %% of indentations; not>3%%off >= 99 %%; empty refused >= 98 %%\n");
}

void Speed() {
    IndentScene scene;
    scene.width = 2592;
    scene.height = 1944;
    scene.centre = QPointF(1300, 950);
    scene.rotation = 17;
    scene.noise = 4;
    std::printf(
        "\nSpeed on %d x %d (15 runs, interleaved; median, and the fastest run, which other "
        "work on the machine disturbs least):\n",
        scene.width, scene.height);
    for (const bool colour : {false, true}) {
        scene.colour = colour;
        for (const double size : {40.0, 120.0, 400.0}) {
            scene.size = size;
            const QImage picture = DrawIndentScene(scene);
            // Wraps the picture's pixels without copying, so picture must outlive grey and grey
            // may only be read. The line length is passed because QImage may pad its lines, and
            // the channel count must agree with the picture's format.
            cv::Mat grey(picture.height(), picture.width(), colour ? CV_8UC4 : CV_8UC1,
                         const_cast<uchar*>(picture.constBits()), size_t(picture.bytesPerLine()));
            // Kept outside the loop so that the first blur allocates the buffer and later runs
            // reuse it.
            cv::Mat blurred;
            std::vector<double> blurMs, detectMs;
            bool found = true;
            // Both timings are taken in each pass, so a slow spell of the machine tends to hit
            // both sides of the ratio.
            for (int run = 0; run < 15; ++run) {
                QElapsedTimer timer;
                timer.start();
                cv::GaussianBlur(grey, blurred, cv::Size(5, 5), 0);
                blurMs.push_back(timer.nsecsElapsed() / 1e6);
                timer.restart();
                // The click is slightly off the true centre, so the detector is not handed the
                // exact answer.
                const IndentDetection d = DetectIndentation(picture, scene.centre + QPointF(3, -2),
                                                            IndentShape::SquarePyramid);
                detectMs.push_back(timer.nsecsElapsed() / 1e6);
                // One miss in the 15 runs is enough to mark the whole row NOT FOUND.
                found = found && d.found;
            }
            const double b = bench::Median(blurMs), t = bench::Median(detectMs);
            const double bMin = bench::Min(blurMs), tMin = bench::Min(detectMs);
            std::printf(
                "  %s, diagonal %3.0f px: GaussianBlur 5x5 %.2f ms (fastest %.2f), detection "
                "%.2f ms (fastest %.2f), ratio %.2f (fastest %.2f; goal <= 3)%s\n",
                colour ? "colour" : "grey  ", size, b, bMin, t, tMin, t / b, tMin / bMin,
                found ? "" : "  NOT FOUND");
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    bench::DefaultToOffscreen();
    QGuiApplication app(argc, argv);
    // Keeps OpenCV on one thread, so the blur is not made faster by spreading over cores and the
    // ratio depends less on the machine.
    cv::setNumThreads(1);
    // Text that is not a number reads as 0 and is raised to 10, as is any smaller count.
    const int squares = argc > 1 ? std::max(10, std::atoi(argv[1])) : 500;
    Accuracy(squares);
    Speed();
    return 0;
}
