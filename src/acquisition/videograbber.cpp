#include "videograbber.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QLabel>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>
#include <chrono>

#include "imagefiles.h"

namespace {

// How long the capture thread waits for one frame before it looks at the stop flag again.
constexpr int kFrameSliceMs = 100;
// A preview without a frame for this long shows that no signal comes.
constexpr int kSilenceMs = 2000;

}  // namespace

QString FrameSizeText(QSize size) {
    return QStringLiteral("%1 x %2").arg(size.width()).arg(size.height());
}

VideoGrabber::VideoGrabber(VideoDeviceList devices, QWidget* parent)
    : QWidget(parent), devices_(std::move(devices)) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    silenceTimer_ = new QTimer(this);
    silenceTimer_->setInterval(500);
    connect(silenceTimer_, &QTimer::timeout, this, [this] {
        if (IsPreviewing() && sinceFrame_.isValid() && sinceFrame_.elapsed() > kSilenceMs) update();
    });
    resize(640, 480);
}

VideoGrabber::~VideoGrabber() {
    StopPreview();
    if (auto* device = CurrentDevice()) device->Close();
}

QStringList VideoGrabber::VideoDevices() const {
    QStringList names;
    for (const auto& d : devices_) names << d->Name();
    return names;
}

::VideoDevice* VideoGrabber::CurrentDevice() const {
    return device_ >= 0 && device_ < int(devices_.size()) ? devices_[device_].get() : nullptr;
}

void VideoGrabber::SetVideoDevice(int position) {
    if (position < 0 || position >= int(devices_.size())) return;
    const bool wasRunning = IsPreviewing();
    StopPreview();
    if (auto* old = CurrentDevice()) old->Close();
    device_ = position;
    size_ = -1;
    QString error;
    if (!devices_[position]->Open(&error)) {
        emit DeviceError(QStringLiteral("Не удалось открыть устройство \"%1\": %2")
                             .arg(devices_[position]->Name(), error));
    } else {
        const int sizes = devices_[position]->FrameSizes().size();
        const int preferred = devices_[position]->PreferredSize();
        size_ = sizes == 0 ? -1 : (preferred >= 0 && preferred < sizes ? preferred : 0);
        ApplyMirror();
    }
    UpdateViewSize();
    emit VideoDeviceSelected();
    if (wasRunning) StartPreview();
}

QStringList VideoGrabber::VideoSizes() const {
    QStringList names;
    if (auto* d = CurrentDevice())
        for (QSize s : d->FrameSizes()) names << FrameSizeText(s);
    return names;
}

QSize VideoGrabber::CurrentFrameSize() const {
    auto* d = CurrentDevice();
    if (!d) return {};
    const QList<QSize> sizes = d->FrameSizes();
    return size_ >= 0 && size_ < sizes.size() ? sizes[size_] : QSize();
}

void VideoGrabber::SetVideoSize(int position) {
    auto* d = CurrentDevice();
    if (!d || position < 0 || position >= d->FrameSizes().size()) return;
    const bool wasRunning = IsPreviewing();
    StopPreview();
    size_ = position;
    UpdateViewSize();
    if (wasRunning) StartPreview();
}

QStringList VideoGrabber::VideoInputs() const {
    auto* d = CurrentDevice();
    return d ? d->Inputs() : QStringList();
}
int VideoGrabber::VideoInput() const {
    auto* d = CurrentDevice();
    return d ? d->Input() : -1;
}
void VideoGrabber::SetVideoInput(int position) {
    if (auto* d = CurrentDevice()) d->SetInput(position);
}
QStringList VideoGrabber::AnalogVideoStandards() const {
    auto* d = CurrentDevice();
    return d ? d->Standards() : QStringList();
}
int VideoGrabber::AnalogVideoStandard() const {
    auto* d = CurrentDevice();
    return d ? d->Standard() : -1;
}
void VideoGrabber::SetAnalogVideoStandard(int position) {
    if (auto* d = CurrentDevice()) d->SetStandard(position);
}
bool VideoGrabber::IsAnalogVideoDecoderAvailable() const {
    auto* d = CurrentDevice();
    return d && d->HasDecoder();
}
bool VideoGrabber::IsVideoCrossbarAvailable() const {
    auto* d = CurrentDevice();
    return d && d->HasCrossbar();
}

bool VideoGrabber::StartPreview() {
    if (IsPreviewing()) return true;
    auto* d = CurrentDevice();
    const QSize size = CurrentFrameSize();
    if (!d || size.isEmpty()) return false;
    QString error;
    if (!d->StartStreaming(size, &error)) {
        emit DeviceError(QStringLiteral("Не удалось запустить видеопоток устройства \"%1\": %2")
                             .arg(d->Name(), error));
        return false;
    }
    running_ = true;
    sinceFrame_.start();
    sinceStart_.start();
    framesMade_ = 0;
    overlayNs_ = 0;
    framesShown_ = 0;
    framesPainted_ = 0;
    paintedNumber_ = 0;
    thread_ = std::thread([this] { CaptureLoop(); });
    silenceTimer_->start();
    return true;
}

void VideoGrabber::StopPreview() {
    if (!thread_.joinable()) return;
    running_ = false;
    thread_.join();
    silenceTimer_->stop();
    if (auto* d = CurrentDevice()) d->StopStreaming();
    std::lock_guard lock(mutex_);
    latest_ = QImage();
    presentPending_ = false;
}

void VideoGrabber::CaptureLoop() {
    auto* device = CurrentDevice();
    QImage frame;
    while (running_) {
        const auto result = device->NextFrame(frame, kFrameSliceMs);
        if (result == ::VideoDevice::FrameResult::Timeout) continue;
        if (result == ::VideoDevice::FrameResult::Lost) {
            running_ = false;
            QMetaObject::invokeMethod(
                this, [this] { OnLost(); }, Qt::QueuedConnection);
            return;
        }
        // A request made before this point gets this frame, drawn with the overlay state that the
        // requester set before asking.
        const qint64 request = captureRequest_.exchange(0);
        QRect shapeRect;
        QColor shapeColour;
        int penWidth;
        bool shapeOn, flipV, flipH;
        FrameOverlay overlay;
        {
            std::lock_guard lock(mutex_);
            shapeRect = shapeRect_;
            shapeColour = shapeColour_;
            penWidth = shapePenWidth_;
            shapeOn = shapeEnabled_;
            flipV = softTopDown_;
            flipH = softLeftRight_;
            overlay = overlay_;
        }
        if (flipV || flipH) frame = frame.mirrored(flipH, flipV);
        const auto t0 = std::chrono::steady_clock::now();
        if (shapeOn || overlay) {
            QPainter painter(&frame);
            if (shapeOn) {
                painter.setPen(QPen(shapeColour, penWidth));
                painter.setBrush(Qt::NoBrush);
                painter.drawEllipse(shapeRect.adjusted(0, 0, -1, -1));
            }
            if (overlay) overlay(painter, frame.size());
        }
        overlayNs_ += std::chrono::duration_cast<std::chrono::nanoseconds>(
                          std::chrono::steady_clock::now() - t0)
                          .count();
        const qint64 number = ++framesMade_;
        if (request) {
            QImage copy = frame;  // shared: the device draws the next frame into a new buffer
            QMetaObject::invokeMethod(
                this,
                [this, copy, request, number] {
                    const auto dest = FrameCaptureDest(request & 3);
                    const qint64 id = request >> 2;
                    QString fileName;
                    bool success = true;
                    if (dest != fc_TBitmap) {
                        fileName = QDir(StoragePath)
                                       .filePath(QStringLiteral("Frame%1.%2")
                                                     .arg(number)
                                                     .arg(dest == fc_BmpFile ? "bmp" : "jpg"));
                        success = SaveImageFileQuality(copy, fileName, 100);
                    }
                    emit FrameCaptureCompleted(dest == fc_TBitmap ? copy : QImage(), copy.width(),
                                               copy.height(), number, sinceStart_.elapsed(), dest,
                                               fileName, success, id);
                },
                Qt::QueuedConnection);
        }
        bool post = false;
        {
            std::lock_guard lock(mutex_);
            latest_ = frame;
            post = !presentPending_;
            presentPending_ = true;
        }
        if (post)
            QMetaObject::invokeMethod(
                this, [this] { Present(); }, Qt::QueuedConnection);
    }
}

void VideoGrabber::Present() {
    QImage frame;
    {
        std::lock_guard lock(mutex_);
        frame = std::move(latest_);
        latest_ = QImage();
        presentPending_ = false;
    }
    if (frame.isNull() || !IsPreviewing()) return;
    sinceFrame_.restart();
    ++framesShown_;
    const bool resized = frame.size() != shown_.size();
    shown_ = std::move(frame);
    if (resized) UpdateViewSize();
    update();
}

void VideoGrabber::OnLost() {
    const QString name = CurrentDevice() ? CurrentDevice()->Name() : QString();
    if (thread_.joinable()) thread_.join();
    silenceTimer_->stop();
    {
        std::lock_guard lock(mutex_);
        latest_ = QImage();
        presentPending_ = false;
    }
    update();
    emit DeviceLost(
        QStringLiteral("Устройство \"%1\" не отвечает (отключено?). Просмотр остановлен.")
            .arg(name));
}

QSize VideoGrabber::ViewSizeFor(QSize frame) const {
    return QSize(frame.width() * zoom_ / 100, frame.height() * zoom_ / 100);
}

void VideoGrabber::UpdateViewSize() {
    const QSize frame = shown_.isNull() || !IsPreviewing() ? CurrentFrameSize() : shown_.size();
    if (frame.isEmpty()) return;
    const QSize view = ViewSizeFor(frame);
    if (view != size()) {
        resize(view);
        emit ResizeVideo();
    }
}

void VideoGrabber::SetPreviewZoomSize(int percent) {
    zoom_ = std::clamp(percent, 1, 400);
    UpdateViewSize();
    update();
}

void VideoGrabber::SetShapeOverlay(const QRect& frameRect, const QColor& penColour, int penWidth) {
    std::lock_guard lock(mutex_);
    shapeRect_ = frameRect;
    shapeColour_ = penColour;
    shapePenWidth_ = penWidth;
}

void VideoGrabber::SetShapeOverlayEnabled(bool enabled) {
    std::lock_guard lock(mutex_);
    shapeEnabled_ = enabled;
}

bool VideoGrabber::ShapeOverlayEnabled() const {
    std::lock_guard lock(mutex_);
    return shapeEnabled_;
}

QRect VideoGrabber::ShapeOverlayRect() const {
    std::lock_guard lock(mutex_);
    return shapeRect_;
}

int VideoGrabber::ShapeOverlayPenWidth() const {
    std::lock_guard lock(mutex_);
    return shapePenWidth_;
}

void VideoGrabber::SetFrameOverlay(FrameOverlay overlay) {
    std::lock_guard lock(mutex_);
    overlay_ = std::move(overlay);
}

qint64 VideoGrabber::CaptureFrameTo(FrameCaptureDest dest, const QString&) {
    if (!IsPreviewing()) return 0;
    const qint64 id = nextRequestId_++;
    captureRequest_ = (id << 2) | qint64(dest);
    return id;
}

void VideoGrabber::ShowDialog(DialogKind kind) {
    auto* d = CurrentDevice();
    if (!d) return;
    QStringList items;
    int current = -1;
    QString title, label;
    switch (kind) {
        case dlg_VideoDevice:
            title = QStringLiteral("Настройка устройства");
            label = d->Description();
            break;
        case dlg_StreamConfig:
            title = QStringLiteral("Настройка видеопотока");
            label = QStringLiteral("Разрешение видеокадров");
            items = VideoSizes();
            current = size_;
            break;
        case dlg_VideoCrossbar:
            title = QStringLiteral("Настройка видеорежима");
            label = QStringLiteral("Источник видеосигнала");
            items = VideoInputs();
            current = VideoInput();
            break;
    }
    int chosen = -1;
    if (dialogRunner) {
        chosen = dialogRunner(kind, items, current);
    } else {
        QDialog dialog(window());
        dialog.setWindowTitle(title);
        auto* layout = new QVBoxLayout(&dialog);
        auto* text = new QLabel(label, &dialog);
        text->setWordWrap(true);
        layout->addWidget(text);
        QComboBox* box = nullptr;
        if (kind != dlg_VideoDevice) {
            box = new QComboBox(&dialog);
            box->addItems(items);
            box->setCurrentIndex(current);
            box->setEnabled(!items.isEmpty());
            layout->addWidget(box);
        }
        auto* buttons = new QDialogButtonBox(&dialog);
        buttons->addButton(QStringLiteral("Применить"), QDialogButtonBox::AcceptRole);
        buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
        connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
        layout->addWidget(buttons);
        if (dialog.exec() == QDialog::Accepted && box) chosen = box->currentIndex();
    }
    if (chosen < 0 || chosen == current) return;
    if (kind == dlg_StreamConfig) SetVideoSize(chosen);
    if (kind == dlg_VideoCrossbar) SetVideoInput(chosen);
}

bool VideoGrabber::IsVideoQualitySettingAvailable(int index) const {
    return VideoQuality(index).available;
}
bool VideoGrabber::IsCameraControlSettingAvailable(int index) const {
    return CameraControl(index).available;
}
SettingState VideoGrabber::VideoQuality(int index) const {
    auto* d = CurrentDevice();
    return d ? d->Setting(SettingKind::Quality, index) : SettingState();
}
SettingState VideoGrabber::CameraControl(int index) const {
    auto* d = CurrentDevice();
    return d ? d->Setting(SettingKind::Control, index) : SettingState();
}
bool VideoGrabber::SetVideoQuality(int index, bool automatic, bool toDefault, int value) {
    auto* d = CurrentDevice();
    return d && d->SetSetting(SettingKind::Quality, index, automatic, toDefault, value);
}
bool VideoGrabber::SetCameraControl(int index, bool automatic, bool toDefault, int value) {
    auto* d = CurrentDevice();
    return d && d->SetSetting(SettingKind::Control, index, automatic, toDefault, value);
}

void VideoGrabber::SetVideoProcessingTopDown(bool on) {
    topDown_ = on;
    ApplyMirror();
}

void VideoGrabber::SetVideoProcessingLeftRight(bool on) {
    leftRight_ = on;
    ApplyMirror();
}

void VideoGrabber::ApplyMirror() {
    auto* d = CurrentDevice();
    const bool byDevice = d && d->SetMirror(topDown_, leftRight_);
    std::lock_guard lock(mutex_);
    softTopDown_ = !byDevice && topDown_;
    softLeftRight_ = !byDevice && leftRight_;
}

void VideoGrabber::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const bool silent =
        IsPreviewing() && sinceFrame_.isValid() && sinceFrame_.elapsed() > kSilenceMs;
    if (shown_.isNull() || !IsPreviewing() || silent) {
        painter.fillRect(rect(), Qt::black);
        if (silent) {
            painter.setPen(Qt::white);
            painter.drawText(rect(), Qt::AlignCenter, QStringLiteral("Нет видеосигнала"));
        }
        return;
    }
    painter.drawImage(rect(), shown_);
    if (paintedNumber_ != framesShown_) {
        paintedNumber_ = framesShown_;
        ++framesPainted_;
    }
}
