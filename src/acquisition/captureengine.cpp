/*
 * Streams a camera on a worker thread and hands its frames to the engine's thread. Start launches
 * CaptureLoop, which reads a frame, mirrors it if needed, paints the overlays and stores it as the
 * newest one. Settings travel to the loop, and the newest frame back, under mutex_, while the stop
 * flag, the pending request and the counters are atomics. Capture requests are picked up by the
 * loop and answered by AnswerCapture through a queued call. TakeFrame builds on this with two
 * timers, one for the pause without the mark and one for the time limit. Device and size change
 * only while no capture thread runs.
 */
#include "captureengine.h"

#include <QDir>
#include <QPainter>
#include <QTimer>
#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>

#include "capturelogic.h"
#include "imagefiles.h"

namespace {

// How long the capture thread waits for one frame before it looks at the stop flag again.
constexpr int kFrameSliceMs = 100;

}  // namespace

CaptureEngine::CaptureEngine(VideoDeviceList devices, QObject* parent)
    : QObject(parent), devices_(std::move(devices)) {
    // The two timers run one after the other within a take: this one ends in RequestTakenFrame,
    // which starts takeTimer_. Both fire once, and both are children of the engine, so they are
    // deleted with it.
    delayTimer_ = new QTimer(this);
    delayTimer_->setSingleShot(true);
    connect(delayTimer_, &QTimer::timeout, this, &CaptureEngine::RequestTakenFrame);
    takeTimer_ = new QTimer(this);
    takeTimer_->setSingleShot(true);
    connect(takeTimer_, &QTimer::timeout, this, [this] {
        qCDebug(lcCamera) << "no frame within" << takeTimer_->interval()
                          << "ms: the frame is not taken";
        EndTake(false, QImage());
    });
}

// Uses StopThread rather than Stop, so no StreamStopped is emitted from a half-destroyed engine.
// The thread must be joined before Close because it calls NextFrame on the same device.
CaptureEngine::~CaptureEngine() {
    StopThread();
    if (auto* device = CurrentDevice()) {
        device->Close();
        qCDebug(lcCamera).noquote() << "closed" << device->Name();
    }
}

QStringList CaptureEngine::VideoDevices() const {
    QStringList names;
    for (const auto& d : devices_) names << d->Name();
    return names;
}

::VideoDevice* CaptureEngine::CurrentDevice() const {
    return device_ >= 0 && device_ < int(devices_.size()) ? devices_[device_].get() : nullptr;
}

void CaptureEngine::SetVideoDevice(int position) {
    if (position < 0 || position >= int(devices_.size())) return;
    const bool wasRunning = IsStreaming();
    // Must come before device_ changes: the capture thread and StopThread both find their device
    // through CurrentDevice, so a later stop would address the new device instead of the streaming
    // one.
    Stop();
    if (auto* old = CurrentDevice()) {
        old->Close();
        qCDebug(lcCamera).noquote() << "closed" << old->Name();
    }
    // The new position is kept even when Open fails. size_ then stays -1, CurrentFrameSize is
    // empty, and the Start at the end returns false without touching the device.
    device_ = position;
    size_ = -1;
    ::VideoDevice* device = devices_[position].get();
    QString error;
    if (!device->Open(&error)) {
        qCWarning(lcCamera).noquote() << "cannot open" << device->Name() << ":" << error;
        emit DeviceError(
            QStringLiteral("Не удалось открыть устройство \"%1\": %2").arg(device->Name(), error));
    } else {
        const int sizes = device->FrameSizes().size();
        const int preferred = device->PreferredSize();
        // The device's preference counts only if it is a valid index: with 3 sizes, a preference
        // of 2 gives 2, while 5 or -1 gives 0. Without sizes the result is -1.
        size_ = sizes == 0 ? -1 : (preferred >= 0 && preferred < sizes ? preferred : 0);
        qCDebug(lcCamera).noquote() << "opened" << device->Name() << "with" << sizes
                                    << "frame sizes, chosen" << FrameSizeText(CurrentFrameSize());
        // The mirror flags belong to the engine, not the device, so the newly opened one has to be
        // asked again whether it can mirror by itself.
        ApplyMirror();
    }
    emit FrameSizeSelected();
    emit VideoDeviceSelected();
    if (wasRunning) Start();
}

QStringList CaptureEngine::VideoSizes() const {
    QStringList names;
    if (auto* d = CurrentDevice())
        for (QSize s : d->FrameSizes()) names << FrameSizeText(s);
    return names;
}

QSize CaptureEngine::CurrentFrameSize() const {
    auto* d = CurrentDevice();
    if (!d) return {};
    const QList<QSize> sizes = d->FrameSizes();
    return size_ >= 0 && size_ < sizes.size() ? sizes[size_] : QSize();
}

void CaptureEngine::SetVideoSize(int position) {
    auto* d = CurrentDevice();
    if (!d || position < 0 || position >= d->FrameSizes().size()) return;
    const bool wasRunning = IsStreaming();
    // Start returns at once while a stream runs, so the new size takes effect only after a full
    // stop and restart.
    Stop();
    size_ = position;
    emit FrameSizeSelected();
    if (wasRunning) Start();
}

QStringList CaptureEngine::VideoInputs() const {
    auto* d = CurrentDevice();
    return d ? d->Inputs() : QStringList();
}
int CaptureEngine::VideoInput() const {
    auto* d = CurrentDevice();
    return d ? d->Input() : -1;
}
void CaptureEngine::SetVideoInput(int position) {
    if (auto* d = CurrentDevice()) d->SetInput(position);
}
QStringList CaptureEngine::AnalogVideoStandards() const {
    auto* d = CurrentDevice();
    return d ? d->Standards() : QStringList();
}
int CaptureEngine::AnalogVideoStandard() const {
    auto* d = CurrentDevice();
    return d ? d->Standard() : -1;
}
void CaptureEngine::SetAnalogVideoStandard(int position) {
    if (auto* d = CurrentDevice()) d->SetStandard(position);
}
bool CaptureEngine::IsAnalogVideoDecoderAvailable() const {
    auto* d = CurrentDevice();
    return d && d->HasDecoder();
}
bool CaptureEngine::IsVideoCrossbarAvailable() const {
    auto* d = CurrentDevice();
    return d && d->HasCrossbar();
}

bool CaptureEngine::Start() {
    if (IsStreaming()) return true;
    auto* d = CurrentDevice();
    const QSize size = CurrentFrameSize();
    if (!d || size.isEmpty()) return false;
    QString error;
    if (!d->StartStreaming(size, &error)) {
        qCWarning(lcCamera).noquote()
            << "cannot stream" << d->Name() << "at" << FrameSizeText(size) << ":" << error;
        emit DeviceError(QStringLiteral("Не удалось запустить видеопоток устройства \"%1\": %2")
                             .arg(d->Name(), error));
        return false;
    }
    qCDebug(lcCamera).noquote() << "streaming started:" << d->Name() << FrameSizeText(size);
    // Set before the thread is created; otherwise CaptureLoop could find the flag false and end at
    // once. The counters below are reset here for the same reason, as the loop writes them.
    running_ = true;
    sinceStart_.start();
    framesMade_ = 0;
    overlayNs_ = 0;
    frameIntervalNs_ = 0;
    thread_ = std::thread([this] { CaptureLoop(); });
    emit StreamStarted();
    return true;
}

// Tests joinable() and not running_, since a thread that ended by itself still has to be joined.
// The join can wait for the frame slice in progress, and the device is stopped only afterwards, so
// StopStreaming does not overlap NextFrame.
void CaptureEngine::StopThread() {
    if (!thread_.joinable()) return;
    running_ = false;
    thread_.join();
    if (auto* d = CurrentDevice()) d->StopStreaming();
    qCDebug(lcCamera) << "streaming stopped after" << framesMade_.load() << "frames in"
                      << sinceStart_.elapsed() << "ms";
    std::lock_guard lock(mutex_);
    // A FrameAvailable already queued can still arrive after this; its receiver then gets a null
    // image from TakeLatestFrame.
    latest_ = QImage();
    availablePending_ = false;
}

void CaptureEngine::Stop() {
    if (!IsStreaming()) return;
    StopThread();
    emit StreamStopped();
}

void CaptureEngine::CaptureLoop() {
    auto* device = CurrentDevice();
    QImage frame;
    qint64 silentSlices = 0;
    // The last few frame intervals: the shortest of them is the stream's frame period, so that
    // one late frame (a busy machine) does not stretch the capture time-out.
    std::chrono::steady_clock::time_point lastFrameAt;
    bool hadFrame = false;
    std::array<qint64, 4> intervalsNs{};
    size_t intervalCount = 0;
    while (running_) {
        const auto result = device->NextFrame(frame, kFrameSliceMs);
        if (result == ::VideoDevice::FrameResult::Timeout) {
            if (++silentSlices == 1)
                qCDebug(lcCamera) << "time-out: no frame within" << kFrameSliceMs << "ms";
            continue;
        }
        if (result == ::VideoDevice::FrameResult::Lost) {
            running_ = false;
            // The thread cannot join itself, so the clean-up is queued to the engine's thread.
            // Until OnLost has joined it, IsStreaming still returns true.
            QMetaObject::invokeMethod(
                this, [this] { OnLost(); }, Qt::QueuedConnection);
            return;
        }
        if (silentSlices > 0) {
            qCDebug(lcCamera) << "frames again after" << silentSlices << "time-outs";
            silentSlices = 0;
        }
        const auto frameAt = std::chrono::steady_clock::now();
        if (hadFrame) {
            // A ring of four: the fifth interval overwrites the first. Intervals of 40, 40, 95 and
            // 40 ms give a period of 40 ms.
            intervalsNs[intervalCount++ % intervalsNs.size()] =
                std::chrono::duration_cast<std::chrono::nanoseconds>(frameAt - lastFrameAt).count();
            // Slots not yet filled hold 0 and would win the minimum, so only the known ones are
            // compared.
            const size_t known = std::min(intervalCount, intervalsNs.size());
            frameIntervalNs_ = *std::min_element(intervalsNs.begin(), intervalsNs.begin() + known);
        }
        lastFrameAt = frameAt;
        hadFrame = true;
        // A request made before this point gets this frame, drawn with the overlay state that the
        // requester set before asking.
        const qint64 request = captureRequest_.exchange(0);
        QRect shapeRect;
        QColor shapeColour;
        int penWidth, cropWidth;
        bool shapeOn, cropOn, flipV, flipH;
        FrameOverlay overlay;
        {
            // The settings are copied so that painting runs without the lock, and a setter on the
            // engine's thread does not wait for a whole frame to be drawn.
            std::lock_guard lock(mutex_);
            shapeRect = shapeRect_;
            shapeColour = shapeColour_;
            penWidth = shapePenWidth_;
            shapeOn = shapeEnabled_;
            cropOn = cropOn_;
            cropWidth = cropWidth_;
            flipV = softTopDown_;
            flipH = softLeftRight_;
            overlay = overlay_;
        }
        // Done before painting, so the mark, the crop bars and the hook keep their positions in
        // the picture as shown instead of being mirrored with it.
        if (flipV || flipH) frame = frame.mirrored(flipH, flipV);
        const auto t0 = std::chrono::steady_clock::now();
        if (shapeOn || cropOn || overlay) {
            QPainter painter(&frame);
            if (shapeOn) {
                painter.setPen(QPen(shapeColour, penWidth));
                painter.setBrush(Qt::NoBrush);
                // QPainter outlines a rectangle one pixel beyond its width and height with a
                // 1-pixel pen. Shrinking by 1 makes a 60 x 60 mark cover 60 pixels, not 61.
                painter.drawEllipse(shapeRect.adjusted(0, 0, -1, -1));
            }
            if (cropOn)
                for (const QRect& bar : CropBars(frame.size(), cropWidth))
                    painter.fillRect(bar, QColor::fromRgb(kCropBarColour));
            if (overlay) overlay(painter, frame.size());
        }
        overlayNs_ += std::chrono::duration_cast<std::chrono::nanoseconds>(
                          std::chrono::steady_clock::now() - t0)
                          .count();
        const qint64 number = ++framesMade_;
        if (request) {
            QImage copy = frame;  // shared: the device draws the next frame into a new buffer
            QMetaObject::invokeMethod(
                this, [this, copy, request, number] { AnswerCapture(copy, request, number); },
                Qt::QueuedConnection);
        }
        bool post = false;
        {
            std::lock_guard lock(mutex_);
            latest_ = frame;
            // At most one notification is outstanding. If three frames arrive before the receiver
            // calls TakeLatestFrame, it gets one signal and the third frame, so a slow receiver
            // skips frames instead of piling up queued calls.
            post = !availablePending_;
            availablePending_ = true;
        }
        if (post)
            QMetaObject::invokeMethod(
                this, [this] { emit FrameAvailable(); }, Qt::QueuedConnection);
    }
}

QImage CaptureEngine::TakeLatestFrame() {
    std::lock_guard lock(mutex_);
    QImage frame = std::move(latest_);
    latest_ = QImage();
    // Lets the capture thread announce again. A receiver of FrameAvailable that never takes the
    // frame gets no further signal until the stream is stopped.
    availablePending_ = false;
    return frame;
}

void CaptureEngine::AnswerCapture(const QImage& frame, qint64 request, qint64 number) {
    // Unpacks what CaptureFrameTo packed: the low two bits are the destination, the rest the id.
    // Request 5 to a JPEG file is 5 * 4 + 2 = 22, and 22 gives back 2 and 5.
    const auto dest = FrameCaptureDest(request & 3);
    const qint64 id = request >> 2;
    QString fileName;
    bool success = true;
    if (dest != fc_TBitmap) {
        fileName = QDir(StoragePath)
                       .filePath(QStringLiteral("Frame%1.%2")
                                     .arg(number)
                                     .arg(dest == fc_BmpFile ? "bmp" : "jpg"));
        success = SaveImageFileQuality(frame, fileName, 100);
    }
    // For file destinations the image argument is null, though the width and height are still
    // those of the frame. A take is ended only after this signal, so its receivers still see
    // TakingFrame as true.
    emit FrameCaptureCompleted(dest == fc_TBitmap ? frame : QImage(), frame.width(), frame.height(),
                               number, sinceStart_.elapsed(), dest, fileName, success, id);
    // An answer that comes after its time-out is no longer awaited.
    if (takeRequest_ != 0 && id == takeRequest_) {
        const bool taken = dest == fc_TBitmap && success && !frame.isNull();
        EndTake(taken, frame);
    }
}

void CaptureEngine::OnLost() {
    const QString name = CurrentDevice() ? CurrentDevice()->Name() : QString();
    // The loop returns right after queuing this call, so the join is short. It is also what makes
    // IsStreaming false before the signals below go out.
    if (thread_.joinable()) thread_.join();
    qCWarning(lcCamera).noquote() << "device lost:" << name << "after" << framesMade_.load()
                                  << "frames";
    {
        std::lock_guard lock(mutex_);
        latest_ = QImage();
        availablePending_ = false;
    }
    emit StreamStopped();
    // Covers only a take whose frame was already requested. During the pause takeRequest_ is 0;
    // the delay timer then fires, finds no stream and ends the take itself.
    if (takeRequest_) EndTake(false, QImage());
    emit DeviceLost(
        QStringLiteral("Устройство \"%1\" не отвечает (отключено?). Просмотр остановлен.")
            .arg(name));
}

void CaptureEngine::SetShapeOverlay(const QRect& frameRect, const QColor& penColour, int penWidth) {
    std::lock_guard lock(mutex_);
    shapeRect_ = frameRect;
    shapeColour_ = penColour;
    shapePenWidth_ = penWidth;
}

void CaptureEngine::SetShapeOverlayEnabled(bool enabled) {
    std::lock_guard lock(mutex_);
    shapeEnabled_ = enabled;
}

bool CaptureEngine::ShapeOverlayEnabled() const {
    std::lock_guard lock(mutex_);
    return shapeEnabled_;
}

QRect CaptureEngine::ShapeOverlayRect() const {
    std::lock_guard lock(mutex_);
    return shapeRect_;
}

int CaptureEngine::ShapeOverlayPenWidth() const {
    std::lock_guard lock(mutex_);
    return shapePenWidth_;
}

void CaptureEngine::SetCropBorder(bool on, int width) {
    std::lock_guard lock(mutex_);
    cropOn_ = on;
    cropWidth_ = width;
}

void CaptureEngine::SetFrameOverlay(FrameOverlay overlay) {
    std::lock_guard lock(mutex_);
    overlay_ = std::move(overlay);
}

qint64 CaptureEngine::CaptureFrameTo(FrameCaptureDest dest, const QString&) {
    if (!IsStreaming()) return 0;
    const qint64 id = nextRequestId_++;
    // Ids start at 1, so a packed request is never 0, the value that means no request. There is
    // one slot: a second call before the next frame replaces the first request.
    captureRequest_ = (id << 2) | qint64(dest);
    return id;
}

bool CaptureEngine::TakeFrame() {
    if (TakingFrame() || !IsStreaming()) return false;
    // Has to be read before the mark is switched off, since EndTake restores the mark from this
    // value.
    markBeforeTake_ = ShapeOverlayEnabled();
    SetShapeOverlayEnabled(false);
    delayTimer_->start(markOffDelayMs);
    return true;
}

// A take has two phases: the pause, when only the delay timer is active, and the wait for the
// frame, when takeRequest_ holds its id.
bool CaptureEngine::TakingFrame() const { return takeRequest_ != 0 || delayTimer_->isActive(); }

void CaptureEngine::RequestTakenFrame() {
    takeRequest_ = CaptureFrameTo(fc_TBitmap, QString());
    if (!takeRequest_) {
        qCDebug(lcCamera) << "the stream stopped before the frame was asked for";
        EndTake(false, QImage());
        return;
    }
    takeTimer_->start(CaptureTimeoutNowMs());
}

// With captureTimeoutMs at 2000, a reported period of 0 and a seen one of 1000 ms, three periods
// win and the limit is 3000 ms. A reported NaN or infinity is dropped, as it would otherwise get
// through std::max.
int CaptureEngine::CaptureTimeoutNowMs() const {
    auto* d = CurrentDevice();
    const double reported = d ? d->FramePeriodMs() : 0.0;
    const double seen = double(frameIntervalNs_.load()) / 1e6;
    return CaptureTimeoutMs(captureTimeoutMs,
                            std::isfinite(reported) ? std::max(reported, seen) : seen);
}

// Clearing takeRequest_ makes AnswerCapture ignore a late frame for the take. The request itself
// is not withdrawn from the capture thread, so FrameCaptureCompleted can still be emitted for it.
void CaptureEngine::CancelTakeFrame() {
    delayTimer_->stop();
    takeTimer_->stop();
    takeRequest_ = 0;
}

// The take is cleared and the mark restored before the signal, so a slot may call TakeFrame again
// straight away. A change to the mark's enabled state made during the take is overwritten here.
void CaptureEngine::EndTake(bool taken, const QImage& frame) {
    CancelTakeFrame();
    SetShapeOverlayEnabled(markBeforeTake_);
    if (taken)
        emit FrameTaken(frame);
    else
        emit FrameNotTaken();
}

bool CaptureEngine::IsVideoQualitySettingAvailable(int index) const {
    return VideoQuality(index).available;
}
bool CaptureEngine::IsCameraControlSettingAvailable(int index) const {
    return CameraControl(index).available;
}
SettingState CaptureEngine::VideoQuality(int index) const {
    auto* d = CurrentDevice();
    return d ? d->Setting(SettingKind::Quality, index) : SettingState();
}
SettingState CaptureEngine::CameraControl(int index) const {
    auto* d = CurrentDevice();
    return d ? d->Setting(SettingKind::Control, index) : SettingState();
}
bool CaptureEngine::SetVideoQuality(int index, bool automatic, bool toDefault, int value) {
    auto* d = CurrentDevice();
    return d && d->SetSetting(SettingKind::Quality, index, automatic, toDefault, value);
}
bool CaptureEngine::SetCameraControl(int index, bool automatic, bool toDefault, int value) {
    auto* d = CurrentDevice();
    return d && d->SetSetting(SettingKind::Control, index, automatic, toDefault, value);
}

void CaptureEngine::SetVideoProcessingTopDown(bool on) {
    topDown_ = on;
    ApplyMirror();
}

void CaptureEngine::SetVideoProcessingLeftRight(bool on) {
    leftRight_ = on;
    ApplyMirror();
}

// Exactly one side mirrors: when SetMirror succeeds both software flags are cleared, because
// flipping in the loop as well would undo the device's work. When it fails, the software does all
// that is asked for, and a running stream picks it up at its next frame.
void CaptureEngine::ApplyMirror() {
    auto* d = CurrentDevice();
    const bool byDevice = d && d->SetMirror(topDown_, leftRight_);
    if ((topDown_ || leftRight_) && !byDevice)
        qCDebug(lcCamera) << "mirrored in software: top-down" << topDown_ << "left-right"
                          << leftRight_;
    std::lock_guard lock(mutex_);
    softTopDown_ = !byDevice && topDown_;
    softLeftRight_ = !byDevice && leftRight_;
}
