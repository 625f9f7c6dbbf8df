/*
 * Plays a camera in software, in one of two modes that Open chooses. Without a specimen it draws
 * one steel surface larger than the frame and lets a window drift over it; with one it asks
 * SimStageLink for the stage and has SimBenchScene redraw when the view changes. NextFrame paces
 * the frames, and Render puts settings, mirroring and noise on the picture. The mutex guards
 * settings and test flags only; the images and the frame clock are used without it, so Open and
 * StartStreaming must not overlap NextFrame.
 */
#include "simulatedcamera.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPolygonF>
#include <QtMath>
#include <algorithm>
#include <cmath>
#include <thread>

namespace {

// A small deterministic generator: the same specimen every run.
class Noise {
  public:
    explicit Noise(uint32_t seed) : state_(seed) {}
    uint32_t NextInt() {
        state_ = state_ * 1664525u + 1013904223u;
        return state_;
    }
    double Next() { return double(NextInt() >> 8) / double(1u << 24); }  // 0..1

  private:
    uint32_t state_;
};

// A power of two, so that Render can wrap its index with a mask.
constexpr int kNoiseTableSize = 1 << 16;

// Sensor noise, roughly triangular in -3..3, shared by every frame.
const std::array<int8_t, kNoiseTableSize>& NoiseTable() {
    static const auto table = [] {
        std::array<int8_t, kNoiseTableSize> t{};
        Noise noise(97);
        // Each term is 0 to 3, so the difference is 0 in 4 of 16 cases and +3 or -3 in one each.
        for (auto& v : t) v = int8_t(int(noise.Next() * 4) - int(noise.Next() * 4));
        return t;
    }();
    return table;
}

// StartStreaming accepts no other sizes, and PreferredSize is an index into this list, so a size
// inserted before 1280 x 960 would shift it.
const QList<QSize> kSizes = {{640, 480},   {800, 600},   {1024, 768},  {1280, 960},
                             {1600, 1200}, {1920, 1080}, {2048, 1536}, {2592, 1944}};

// Each side of the outline becomes a triangle that runs to the deepest point and darkens towards
// it; the rim goes on last, over the faces. With four sides, opposite faces share a grey, 70 or
// 84.
void Indent(QPainter& painter, const QPolygonF& outline, QPointF deepest) {
    for (int i = 0; i < outline.size(); ++i) {
        const QPointF a = outline[i], b = outline[(i + 1) % outline.size()];
        QLinearGradient gradient((a + b) / 2, deepest);
        const int edge = 70 + 14 * (i % 2);
        gradient.setColorAt(0, QColor(edge, edge, edge + 4));
        gradient.setColorAt(1, QColor(26, 26, 30));
        painter.setPen(Qt::NoPen);
        painter.setBrush(gradient);
        painter.drawPolygon(QPolygonF({a, b, deepest}));
    }
    // The rim: the corners an operator clicks stay dark to their tips.
    painter.setPen(QPen(QColor(35, 35, 38), 1.2, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPolygon(outline);
}

// The corners lie right, below, left and above the centre, so the diagonals run level and upright:
// 160 puts each corner 80 pixels out.
QPolygonF Square(QPointF centre, double diagonal) {
    const double r = diagonal / 2;
    return QPolygonF({centre + QPointF(r, 0), centre + QPointF(0, r), centre + QPointF(-r, 0),
                      centre + QPointF(0, -r)});
}

}  // namespace

// Each row fills a Control in the order of its fields. CurrentPicture looks up all seven without
// checking for null, so none may be taken out.
SimulatedCamera::SimulatedCamera(double framesPerSecond) : framesPerSecond_(framesPerSecond) {
    // kind, index, min, max, step, default, auto available, value, automatic
    controls_ = {
        {SettingKind::Quality, vq_Brightness, -64, 64, 1, 0, false, 0, false},
        {SettingKind::Quality, vq_Contrast, 0, 200, 1, 100, false, 100, false},
        {SettingKind::Quality, vq_Saturation, 0, 200, 1, 100, false, 100, false},
        {SettingKind::Quality, vq_Gamma, 50, 300, 1, 100, false, 100, false},
        {SettingKind::Quality, vq_WhiteBalance, 2800, 6500, 10, 4600, true, 4600, true},
        {SettingKind::Quality, vq_Gain, 0, 100, 1, 0, true, 0, false},
        {SettingKind::Control, cc_Exposure, 10, 400, 1, 100, true, 100, false},
    };
}

SimulatedCamera::~SimulatedCamera() = default;

QString SimulatedCamera::DeviceName() { return QStringLiteral("Имитатор камеры"); }

void SimulatedCamera::UseSpecimen(const BenchSample& specimen) { givenSpecimen_ = specimen; }

double SimulatedCamera::IndentationDiagonalPx(QSize frameSize) {
    // An eighth of the width, 160 pixels at 1280; MakeSpecimen draws with the same value.
    return std::floor(frameSize.width() * 0.125);
}

// A specimen given to UseSpecimen wins over the environment variable; with neither, the camera
// draws its own surface. A file that fails to read ends the call before the bench is touched, so
// an earlier scene stays.
bool SimulatedCamera::Open(QString* error) {
    std::optional<BenchSample> specimen = givenSpecimen_;
    if (!specimen) {
        const QString path = qEnvironmentVariable(kSpecimenVariable);
        if (!path.isEmpty()) {
            const BenchSampleRead read = ReadBenchSample(path);
            if (!read.sample) {
                if (error) *error = QStringLiteral("файл образца «%1», %2").arg(path, read.Text());
                qCWarning(lcCamera).noquote() << "specimen file" << path << ":" << read.Text();
                return false;
            }
            specimen = read.sample;
        }
    }
    if (specimen) {
        bench_ = std::make_unique<SimBenchScene>(*specimen);
        stage_ = std::make_unique<SimStageLink>();
    } else {
        bench_.reset();
        stage_.reset();
    }
    // StartStreaming drops the picture only when the size changes, so it must be dropped here too,
    // or a reopened camera could show the earlier specimen.
    drawnView_.reset();
    specimen_ = QImage();
    qCDebug(lcCamera).noquote() << "opened" << DeviceName() << "at" << framesPerSecond_
                                << "frames per second";
    return true;
}

QList<QSize> SimulatedCamera::FrameSizes() const { return kSizes; }

int SimulatedCamera::PreferredSize() const { return 3; }  // 1280 x 960

QString SimulatedCamera::Description() const {
    return QStringLiteral(
               "Имитатор камеры микроскопа: полированный образец с отпечатками, "
               "%1 кадров в секунду")
        .arg(framesPerSecond_, 0, 'f', 0);
}

QImage SimulatedCamera::MakeSpecimen(QSize frameSize) {
    // Room for the drift: a 1280 x 960 frame gets a 1292 x 972 specimen.
    const int width = frameSize.width() + 2 * kDriftPx, height = frameSize.height() + 2 * kDriftPx;
    Noise noise(11);
    // Polished steel: low-frequency shading, fine grain, a faint warm tint of the lamp.
    const int cell = std::max(16, frameSize.width() / 40);
    // The blend below reads one grid point beyond its cell, hence the 2 extra. With cells of 32
    // pixels and width 1292, column 1291 falls in cell 40 and needs point 41, the last of 42.
    const int cw = width / cell + 2, ch = height / cell + 2;
    std::vector<double> coarse(size_t(cw) * ch);
    for (double& v : coarse) v = noise.Next();
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        const double fy = double(y) / cell;
        const int iy = int(fy);
        const double ty = fy - iy;
        for (int x = 0; x < width; ++x) {
            const double fx = double(x) / cell;
            const int ix = int(fx);
            const double tx = fx - ix;
            const double a = coarse[iy * cw + ix], b = coarse[iy * cw + ix + 1];
            const double c = coarse[(iy + 1) * cw + ix], d = coarse[(iy + 1) * cw + ix + 1];
            const double smooth = (a * (1 - tx) + b * tx) * (1 - ty) + (c * (1 - tx) + d * tx) * ty;
            const double shade = 140 + 40 * smooth + 10 * (noise.Next() - 0.5) + 16.0 * x / width;
            const int g = std::clamp(int(shade), 0, 255);
            line[x] = qRgb(std::min(255, g + 10), std::min(255, g + 4), std::max(0, g - 8));
        }
    }
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < 12; ++i) {
        const int g = 110 + int(noise.Next() * 90);
        painter.setPen(QPen(QColor(g, g, g - 6, 80), 0.6 + noise.Next()));
        const QPointF from(noise.Next() * width, noise.Next() * height);
        const double angle = -0.35 + noise.Next() * 0.2;
        const double length = 150 + noise.Next() * width;
        painter.drawLine(from, from + QPointF(qCos(angle) * length, qSin(angle) * length));
    }
    // The central indentation and a row of smaller ones above it, as a series leaves them.
    const QPointF centre(width / 2.0, height / 2.0);
    const double diagonal = IndentationDiagonalPx(frameSize);
    Indent(painter, Square(centre, diagonal), centre);
    for (int i = -1; i <= 1; ++i) {
        const QPointF at = centre + QPointF(i * diagonal * 1.6, -frameSize.height() * 0.3);
        Indent(painter, Square(at, diagonal * 0.55), at);
    }
    return image;
}

// The specimen must cover the frame at the given offset, and both images need 32-bit pixels. Noise
// goes in before the tables, so exposure and gain act on it as well.
void SimulatedCamera::Render(const QImage& specimen, QPoint offset, const Picture& p,
                             uint32_t noiseSeed, bool noise, QImage& frame) {
    // One table per channel folds exposure, gain, contrast, brightness, gamma and white balance.
    const double level = (p.exposure / 100.0) * (1.0 + p.gain / 25.0);
    // 4600 is neutral. At 6500 red is scaled by 0.79 and blue by 1.21; at 2800 it is 1.2 and 0.8.
    const double warm = (p.whiteBalance - 4600) / 9000.0;
    const double channelGain[3] = {1.0 - warm, 1.0, 1.0 + warm};
    uint8_t lut[3][256];
    for (int c = 0; c < 3; ++c) {
        for (int v = 0; v < 256; ++v) {
            double x = v / 255.0 * level * channelGain[c];
            // Contrast turns about mid grey, and brightness is added afterwards so that contrast
            // does not scale it. Default settings leave v unchanged.
            x = (x - 0.5) * (p.contrast / 100.0) + 0.5 + p.brightness / 255.0;
            // The clamp comes first because pow of a negative base with a fractional exponent is
            // NaN. Gamma 200 gives exponent 0.5, which lifts 0.25 to 0.5.
            x = std::pow(std::clamp(x, 0.0, 1.0), 100.0 / std::max(1, p.gamma));
            lut[c][v] = uint8_t(std::lround(x * 255.0));
        }
    }
    const int saturation = p.saturation * 256 / 100;  // 256 is neutral
    const int width = frame.width(), height = frame.height();
    const auto& table = NoiseTable();
    Noise rows(noiseSeed);
    for (int y = 0; y < height; ++y) {
        const int sy = offset.y() + (p.topDown ? height - 1 - y : y);
        const auto* src = reinterpret_cast<const QRgb*>(specimen.constScanLine(sy)) + offset.x();
        auto* dst = reinterpret_cast<QRgb*>(frame.scanLine(y));
        // One random start per row into the shared table costs far less than a random number per
        // pixel.
        const uint32_t rowOffset = noise ? rows.NextInt() >> 8 : 0;
        for (int x = 0; x < width; ++x) {
            const QRgb s = src[p.leftRight ? width - 1 - x : x];
            const int n = noise ? table[(rowOffset + uint32_t(x)) & (kNoiseTableSize - 1)] : 0;
            int r = qRed(s) + n, g = qGreen(s) + n, b = qBlue(s) + n;
            if (saturation != 256) {
                // The weights add up to 256, which the shift divides out. Saturation 200 doubles
                // the distance from grey: r = 200 at l = 150 becomes 250. Values beyond 0..255 are
                // clamped at the lookup.
                const int l = (r * 77 + g * 150 + b * 29) >> 8;
                r = l + (((r - l) * saturation) >> 8);
                g = l + (((g - l) * saturation) >> 8);
                b = l + (((b - l) * saturation) >> 8);
            }
            dst[x] = qRgb(lut[0][std::clamp(r, 0, 255)], lut[1][std::clamp(g, 0, 255)],
                          lut[2][std::clamp(b, 0, 255)]);
        }
    }
}

bool SimulatedCamera::StartStreaming(QSize size, QString* error) {
    if (!kSizes.contains(size)) {
        if (error)
            *error = QStringLiteral("Размер кадра %1 не поддерживается").arg(FrameSizeText(size));
        return false;
    }
    if (size != size_) {
        specimen_ = QImage();  // drawn on the capture thread at the first frame
        drawnView_.reset();
    }
    size_ = size;
    // The first frame is due at once, and the drift begins anew from here.
    start_ = nextFrame_ = std::chrono::steady_clock::now();
    qCDebug(lcCamera).noquote() << DeviceName() << "streaming" << FrameSizeText(size) << "RGB32";
    return true;
}

void SimulatedCamera::StopStreaming() {
    qCDebug(lcCamera).noquote() << DeviceName() << "streaming stopped";
}

VideoDevice::FrameResult SimulatedCamera::NextFrame(QImage& frame, int timeoutMs) {
    using namespace std::chrono;
    Picture picture;
    bool steady;
    {
        // Settings are copied under the lock and used after its release, so one frame cannot mix
        // old and new ones.
        std::lock_guard lock(mutex_);
        if (unplugged_) return FrameResult::Lost;
        if (silent_) {
            std::this_thread::sleep_for(milliseconds(timeoutMs));
            return FrameResult::Timeout;
        }
        picture = CurrentPicture();
        steady = steady_;
    }
    const auto now = steady_clock::now();
    // A frame due later than the caller will wait stays scheduled for a later call.
    if (nextFrame_ - now > milliseconds(timeoutMs)) {
        std::this_thread::sleep_for(milliseconds(timeoutMs));
        return FrameResult::Timeout;
    }
    if (bench_) {
        // The bench: what lies under the stage now, drawn again only when that changed.
        SimStageView view;
        // The result can be ignored: without a driver the fresh view keeps its defaults and has no
        // presses.
        stage_->Read(view);
        if (specimen_.isNull() || !drawnView_ || !(*drawnView_ == view)) {
            if (specimen_.size() != size_) specimen_ = QImage(size_, QImage::Format_RGB32);
            bench_->Draw(view, specimen_);
            drawnView_ = std::move(view);
        }
    } else if (specimen_.isNull()) {
        specimen_ = MakeSpecimen(size_);
    }
    // Drawing is done before this wait, so its time comes out of the frame period instead of
    // adding to it.
    std::this_thread::sleep_until(nextFrame_);
    const auto period =
        duration_cast<steady_clock::duration>(duration<double>(1.0 / framesPerSecond_));
    nextFrame_ += period;
    // At 30 frames per second a period is 33.3 ms; being 80 ms behind counts as 2 dropped frames,
    // and the schedule starts again from now.
    if (const auto late = steady_clock::now() - nextFrame_; late > steady_clock::duration::zero()) {
        // Fell behind: the frames due meanwhile are dropped, not sent in a burst.
        if (const auto dropped = late / period; dropped > 0)
            qCDebug(lcCamera).noquote() << DeviceName() << "dropped" << qint64(dropped) << "frames";
        nextFrame_ = steady_clock::now();
    }

    QPoint offset = bench_ ? QPoint(0, 0) : QPoint(kDriftPx, kDriftPx);
    if (!steady && !bench_) {
        const double t = duration<double>(steady_clock::now() - start_).count();
        // The offset swings between 0 and 12, just what the margin of MakeSpecimen allows; a
        // larger swing would read outside the image. With periods of 40 and 55 s the path repeats
        // after 440 s.
        offset += QPoint(int(std::lround(kDriftPx * std::sin(2 * M_PI * t / 40.0))),
                         int(std::lround(kDriftPx * std::sin(2 * M_PI * t / 55.0 + 1.0))));
    }
    // The caller may still share the last frame. Writing to a shared image makes Qt copy pixels
    // that are about to be replaced, so a new one is made.
    if (frame.size() != size_ || frame.format() != QImage::Format_RGB32 || !frame.isDetached())
        frame = QImage(size_, QImage::Format_RGB32);
    Render(specimen_, offset, picture, frameSeed_++, !steady, frame);
    return FrameResult::Frame;
}

// Callers hold the mutex. The pointer stays valid because controls_ keeps its size after the
// constructor.
SimulatedCamera::Control* SimulatedCamera::Find(SettingKind kind, int index) {
    for (auto& c : controls_)
        if (c.kind == kind && c.index == index) return &c;
    return nullptr;
}

const SimulatedCamera::Control* SimulatedCamera::Find(SettingKind kind, int index) const {
    return const_cast<SimulatedCamera*>(this)->Find(kind, index);
}

SimulatedCamera::Picture SimulatedCamera::CurrentPicture() const {
    // Automatic modes hold the default: the simulated light never changes.
    auto v = [this](SettingKind kind, int index) {
        const Control* c = Find(kind, index);
        // With automatic on, a stored white balance of 3000 still gives 4600.
        return c->automatic ? c->defaultValue : c->value;
    };
    Picture p;
    p.brightness = v(SettingKind::Quality, vq_Brightness);
    p.contrast = v(SettingKind::Quality, vq_Contrast);
    p.saturation = v(SettingKind::Quality, vq_Saturation);
    p.gamma = v(SettingKind::Quality, vq_Gamma);
    p.whiteBalance = v(SettingKind::Quality, vq_WhiteBalance);
    p.gain = v(SettingKind::Quality, vq_Gain);
    p.exposure = v(SettingKind::Control, cc_Exposure);
    p.topDown = topDown_;
    p.leftRight = leftRight_;
    return p;
}

SettingState SimulatedCamera::Setting(SettingKind kind, int index) const {
    std::lock_guard lock(mutex_);
    SettingState s;
    if (const Control* c = Find(kind, index)) {
        s.available = true;
        s.autoAvailable = c->autoAvailable;
        s.automatic = c->automatic;
        s.min = c->min;
        s.max = c->max;
        s.step = c->step;
        s.defaultValue = c->defaultValue;
        s.value = c->value;
    }
    return s;
}

bool SimulatedCamera::SetSetting(SettingKind kind, int index, bool automatic, bool toDefault,
                                 int value) {
    std::lock_guard lock(mutex_);
    Control* c = Find(kind, index);
    if (!c) return false;
    // This path restores the value and leaves the mode alone; the other arguments are not used.
    if (toDefault) {
        c->value = c->defaultValue;
        return true;
    }
    // Asking for automatic where there is none gives manual mode, and a value out of range goes to
    // the nearest limit: exposure 1000 is stored as 400. The call still returns true.
    c->automatic = automatic && c->autoAvailable;
    c->value = std::clamp(value, c->min, c->max);
    return true;
}

bool SimulatedCamera::SetMirror(bool topDown, bool leftRight) {
    std::lock_guard lock(mutex_);
    topDown_ = topDown;
    leftRight_ = leftRight;
    return true;
}

void SimulatedCamera::SetSteady(bool steady) {
    std::lock_guard lock(mutex_);
    steady_ = steady;
}

void SimulatedCamera::SimulateUnplug() {
    std::lock_guard lock(mutex_);
    // Nothing clears this flag, so each later NextFrame reports the loss too.
    unplugged_ = true;
}

void SimulatedCamera::SimulateSilence(bool silent) {
    std::lock_guard lock(mutex_);
    silent_ = silent;
}

VideoDeviceList WithSimulatedCamera(VideoDeviceList devices) {
    // Added at the end, so the other devices keep their positions; a specimen file is not read
    // until Open.
    devices.push_back(std::make_unique<SimulatedCamera>());
    return devices;
}
