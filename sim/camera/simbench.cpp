/*
 * Pictures a simulated specimen as a microscope camera would see it. SimStageLink finds the
 * simulated driver among the libraries already loaded and copies the stage position and the
 * presses begun so far into a SimStageView. SimBenchScene draws such a view in layers: grain from
 * a repeating tile, the specimen's edge and mount, then the indentations, and last one blur over
 * them all. The picture follows from the BenchSample and the view, so a view that has not changed
 * need not be drawn again.
 */
#include "simbench.h"

#include <dlfcn.h>
#include <link.h>

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <string>

#include "indentsynth.h"

namespace {

constexpr int kTile = 1024;  // pixels; the surface repeats after this many
constexpr double kMaxBlurPx = 40;

// A small deterministic generator: the same surface every run.
class Random {
  public:
    explicit Random(uint32_t seed) : state_(seed) {}
    double Next() {  // 0..1
        state_ = state_ * 1664525u + 1013904223u;
        // The low bits of this kind of generator repeat quickly, so eight are dropped; the result
        // stays below 1.
        return double(state_ >> 8) / double(1u << 24);
    }

  private:
    uint32_t state_;
};

// A C++ remainder keeps the sign of the dividend, hence the second step: -1 stays -1, then becomes
// 1023, a valid index.
int Wrap(int64_t i) { return int(((i % kTile) + kTile) % kTile); }

std::vector<uint8_t> MakeTile() {
    Random random(29);
    // Polished steel: low-frequency shading over a fine grain, a few polishing scratches.
    constexpr int kCell = 32, kCells = kTile / kCell;
    std::vector<double> coarse(kCells * kCells);
    for (double& v : coarse) v = random.Next();
    QImage image(kTile, kTile, QImage::Format_RGB32);
    for (int y = 0; y < kTile; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        const int iy = y / kCell;
        const double ty = double(y % kCell) / kCell;
        for (int x = 0; x < kTile; ++x) {
            const int ix = x / kCell;
            const double tx = double(x % kCell) / kCell;
            auto at = [&](int cx, int cy) {
                // Cell indices wrap so that the shading meets itself at the seams: column 1023
                // lies in cell 31 and blends towards cell 0.
                return coarse[(cy % kCells) * kCells + (cx % kCells)];
            };
            const double smooth = (at(ix, iy) * (1 - tx) + at(ix + 1, iy) * tx) * (1 - ty) +
                                  (at(ix, iy + 1) * (1 - tx) + at(ix + 1, iy + 1) * tx) * ty;
            const int g = std::clamp(int(150 + 36 * smooth + 10 * (random.Next() - 0.5)), 0, 255);
            line[x] = qRgb(g, g, g);
        }
    }
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < 10; ++i) {
        const int g = 115 + int(random.Next() * 80);
        painter.setPen(QPen(QColor(g, g, g, 80), 0.6 + random.Next()));
        const QPointF from(random.Next() * kTile, random.Next() * kTile);
        const double angle = -0.35 + random.Next() * 0.2;
        const double length = 150 + random.Next() * kTile;
        const QPointF to = from + QPointF(std::cos(angle) * length, std::sin(angle) * length);
        // Drawn with its neighbours so that it runs on across the tile's seams.
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                painter.drawLine(from + QPointF(dx * kTile, dy * kTile),
                                 to + QPointF(dx * kTile, dy * kTile));
    }
    painter.end();
    std::vector<uint8_t> tile(size_t(kTile) * kTile);
    for (int y = 0; y < kTile; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < kTile; ++x) tile[size_t(y) * kTile + x] = uint8_t(qGray(line[x]));
    }
    return tile;
}

// One pass of a running box average of width 2 * radius + 1 along a line of `count` pixels,
// `stride` apart; the ends repeat the edge pixels.
void BoxLine(QRgb* line, int count, int stride, int radius, std::vector<QRgb>& scratch) {
    scratch.resize(size_t(count));
    for (int i = 0; i < count; ++i) scratch[size_t(i)] = line[i * stride];
    const int width = 2 * radius + 1;
    int sum[3] = {0, 0, 0};
    auto add = [&](int i, int sign) {
        const QRgb p = scratch[size_t(std::clamp(i, 0, count - 1))];
        sum[0] += sign * qRed(p), sum[1] += sign * qGreen(p), sum[2] += sign * qBlue(p);
    };
    for (int i = -radius; i <= radius; ++i) add(i, +1);
    for (int i = 0; i < count; ++i) {
        // The sum covers the window around i; one pixel enters and one leaves per step, so the
        // cost does not grow with the radius. With radius 1, values 10, 20, 60 give sums 40, 90,
        // 140 and results 13, 30, 46.
        line[i * stride] = qRgb(sum[0] / width, sum[1] / width, sum[2] / width);
        add(i + radius + 1, +1);
        add(i - radius, -1);
    }
}

// A Gaussian blur approximated by three box averages each way.
void Blur(QImage& image, double sigma) {
    // A box of width w has variance (w * w - 1) / 12, and three must add up to sigma squared.
    // Sigma 5 gives w = 10.05 and radius 5; below about 0.87 the radius is 0 and the image stays
    // as it is.
    const int radius = int(std::lround((std::sqrt(12 * sigma * sigma / 3 + 1) - 1) / 2));
    if (radius < 1) return;
    const int width = image.width(), height = image.height();
    const int stride = int(image.bytesPerLine() / sizeof(QRgb));
    auto* bits = reinterpret_cast<QRgb*>(image.bits());
    std::vector<QRgb> scratch;
    for (int pass = 0; pass < 3; ++pass) {
        for (int y = 0; y < height; ++y)
            BoxLine(bits + size_t(y) * stride, width, 1, radius, scratch);
        for (int x = 0; x < width; ++x) BoxLine(bits + x, height, stride, radius, scratch);
    }
}

}  // namespace

// The comparison is exact: SimulatedCamera redraws the bench on the smallest difference, and the
// order of the presses counts too.
bool SimStageView::operator==(const SimStageView& other) const {
    if (xUm != other.xUm || yUm != other.yUm || zUm != other.zUm ||
        presses.size() != other.presses.size())
        return false;
    for (size_t i = 0; i < presses.size(); ++i)
        if (presses[i].number != other.presses[i].number ||
            presses[i].xUm != other.presses[i].xUm || presses[i].yUm != other.presses[i].yUm)
            return false;
    return true;
}

SimBenchScene::SimBenchScene(BenchSample specimen)
    : specimen_(std::move(specimen)), tile_(MakeTile()) {}

QPointF SimBenchScene::PixelOf(QSize frameSize, const SimStageView& view, double xUm,
                               double yUm) const {
    const double scale = specimen_.umPerPixel;
    // Y is subtracted because rows count downwards. At 0.5 um per pixel in a 1280 x 960 frame, a
    // point 100 um to the right and 50 um up lands at (840, 380).
    return QPointF(frameSize.width() / 2.0 + (xUm - view.xUm) / scale,
                   frameSize.height() / 2.0 - (yUm - view.yUm) / scale);
}

double SimBenchScene::DiagonalPx(const SimStageView::Press& press) const {
    // Only the press's X decides the distance from the edge; a negative one lies off the specimen,
    // and the 0 returned makes Draw skip the press.
    const double distance = specimen_.DistanceUm(press.xUm);
    if (distance < 0 || specimen_.Missed(press.number)) return 0;
    return specimen_.DiagonalUm(specimen_.IndentHardness(press.number, distance)) /
           specimen_.umPerPixel;
}

double SimBenchScene::BlurPx(const SimStageView& view) const {
    if (!view.zUm) return 0;
    // The surface height is taken at the frame's centre, so one blur serves the whole picture. At
    // 0.5 um per pixel, 10.5 um out of focus gives 6 um, or 12 pixels.
    const double defocus = std::abs(*view.zUm - specimen_.focusZUm - specimen_.HeightUm(view.xUm));
    // About the depth of field of a dry objective of high aperture: half a micrometre sharp, then
    // a blur circle growing with the distance.
    const double blurUm = 0.6 * std::max(0.0, defocus - 0.5);
    return std::min(kMaxBlurPx, blurUm / specimen_.umPerPixel);
}

void SimBenchScene::Draw(const SimStageView& view, QImage& frame) const {
    const int width = frame.width(), height = frame.height();
    const double scale = specimen_.umPerPixel;
    // The surface is fixed to the specimen: whole-pixel shifts of the repeating tile.
    const int64_t shiftX = int64_t(std::floor(view.xUm / scale)) - width / 2;
    const int64_t shiftY = -int64_t(std::floor(view.yUm / scale)) - height / 2;

    // Per column: the share of the pixel on the specimen, and the darkening of its rounded edge.
    std::vector<double> share(static_cast<size_t>(width)), shade(static_cast<size_t>(width));
    for (int x = 0; x < width; ++x) {
        const double xUm = view.xUm + (x - width / 2.0) * scale;
        const double distance = specimen_.DistanceUm(xUm);
        // The distance depends on X alone, so both factors are worked out once per column. A pixel
        // centred on the edge counts half; the shade is 0.45 there and about 0.80 at 1.5 um
        // inside.
        share[size_t(x)] = std::clamp(distance / scale + 0.5, 0.0, 1.0);
        shade[size_t(x)] = 1 - 0.55 * std::exp(-std::max(0.0, distance) / 1.5);
    }
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(frame.scanLine(y));
        const uint8_t* row = tile_.data() + size_t(Wrap(shiftY + y)) * kTile;
        for (int x = 0; x < width; ++x) {
            const int g = row[Wrap(shiftX + x)];
            const double a = share[size_t(x)];
            // The mount: a dark, warm resin with the surface's grain faintly in it.
            const double m = 44 + 0.2 * (g - 150);
            const double s = g * shade[size_t(x)];
            const double r = a * (s + 10) + (1 - a) * (m + 9);
            const double gr = a * (s + 4) + (1 - a) * (m + 4);
            const double b = a * (s - 8) + (1 - a) * (m - 2);
            line[x] = qRgb(std::clamp(int(r + 0.5), 0, 255), std::clamp(int(gr + 0.5), 0, 255),
                           std::clamp(int(b + 0.5), 0, 255));
        }
    }

    for (const SimStageView::Press& press : view.presses) {
        const double diagonal = DiagonalPx(press);
        if (!(diagonal > 0)) continue;
        const PyramidOutline outline(PixelOf(frame.size(), view, press.xUm, press.yUm), diagonal,
                                     specimen_.rotationDeg);
        const QRect bounds = outline.PixelBounds().intersected(frame.rect());
        for (int y = bounds.top(); y <= bounds.bottom(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(frame.scanLine(y));
            for (int x = bounds.left(); x <= bounds.right(); ++x) {
                // Multiplying by the share cuts an indentation off where the specimen ends.
                const double cover = outline.Coverage(x, y) * share[size_t(x)];
                if (cover <= 0) continue;
                // The faces darken towards the bottom; two of them catch a little more light.
                const double depth = outline.Depth(x, y);
                const double edge = 70 + 14 * (outline.Face(x, y) % 2);
                // The grey runs from 70 or 84 at depth 0 to 26 at depth 1; a face that starts at
                // 84 has 55 halfway.
                const double level = edge + (26 - edge) * depth;
                const QRgb p = line[x];
                line[x] = qRgb(int(qRed(p) * (1 - cover) + level * cover + 0.5),
                               int(qGreen(p) * (1 - cover) + level * cover + 0.5),
                               int(qBlue(p) * (1 - cover) + (level + 4) * cover + 0.5));
            }
        }
    }

    // The blur comes last so that surface, edge and indentations go out of focus together.
    if (const double blur = BlurPx(view); blur > 0) Blur(frame, blur);
}

SimStageLink::~SimStageLink() {
    if (handle_) dlclose(handle_);
}

namespace {

int CollectLibrary(dl_phdr_info* info, size_t, void* data) {
    // The main program comes with an empty name and is passed over; returning 0 keeps the walk
    // going.
    if (info->dlpi_name && info->dlpi_name[0])
        static_cast<std::vector<std::string>*>(data)->emplace_back(info->dlpi_name);
    return 0;
}

}  // namespace

bool SimStageLink::Find() {
    const auto now = std::chrono::steady_clock::now();
    // Read comes here on every call until the driver turns up, so the search is held to twice a
    // second.
    if (now < nextLook_) return false;
    nextLook_ = now + std::chrono::milliseconds(500);
    std::vector<std::string> loaded;
    dl_iterate_phdr(CollectLibrary, &loaded);
    for (const std::string& name : loaded) {
        // Takes a reference only to what is already loaded; loads nothing.
        void* handle = dlopen(name.c_str(), RTLD_LAZY | RTLD_NOLOAD);
        if (!handle) continue;
        axisCount_ = reinterpret_cast<decltype(axisCount_)>(dlsym(handle, "UsmcSim_AxisCount"));
        positionUm_ = reinterpret_cast<decltype(positionUm_)>(dlsym(handle, "UsmcSim_PositionUm"));
        pulseCount_ = reinterpret_cast<decltype(pulseCount_)>(dlsym(handle, "UsmcSim_PulseCount"));
        pulseStage_ =
            reinterpret_cast<decltype(pulseStage_)>(dlsym(handle, "UsmcSim_GetPulseStage"));
        nowMs_ = reinterpret_cast<decltype(nowMs_)>(dlsym(handle, "UsmcSim_NowMs"));
        // Read calls all five without checking, so a library that lacks one is let go again. The
        // handle kept here holds the library in memory, and the pointers valid, until the
        // destructor.
        if (axisCount_ && positionUm_ && pulseCount_ && pulseStage_ && nowMs_) {
            handle_ = handle;
            return true;
        }
        dlclose(handle);
    }
    // The last library tried may have left some pointers set.
    axisCount_ = nullptr, positionUm_ = nullptr, pulseCount_ = nullptr, pulseStage_ = nullptr;
    nowMs_ = nullptr;
    return false;
}

bool SimStageLink::Read(SimStageView& view) {
    if (!handle_ && !Find()) return false;
    const int axes = axisCount_();
    // If the driver writes nothing for X or Y, the view's own value stays.
    double position[3] = {view.xUm, view.yUm, view.zUm.value_or(0)};
    for (int i = 0; i < 3; ++i) positionUm_(uint32_t(i), &position[i]);
    view.xUm = position[0];
    view.yUm = position[1];
    // With fewer than three axes Z is dropped, and BlurPx then gives 0.
    view.zUm = axes >= 3 ? std::optional<double>(position[2]) : std::nullopt;
    view.presses.clear();
    const double now = nowMs_();
    const int count = pulseCount_();
    for (int i = 0; i < count; ++i) {
        double at[3] = {0, 0, 0}, loadFromMs = -1;
        // A pulse counts from the moment its load begins: at 5000 ms, one loaded from 4200 is
        // listed and one from 6000 is not. The number comes from the index, so skipped pulses
        // leave gaps.
        if (pulseStage_(i, at, &loadFromMs) && loadFromMs >= 0 && loadFromMs <= now)
            view.presses.push_back({i + 1, at[0], at[1]});
    }
    return true;
}
