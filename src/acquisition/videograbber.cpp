/*
 * Shows the frames of a capture engine in a widget that takes the size of the zoomed video. Attach
 * connects the engine's signals: a new frame runs Present, which keeps it in shown_ and asks for a
 * repaint, and paintEvent draws it or a black field. A timer and paintEvent both judge silence by
 * sinceFrame_, which starts with the stream and restarts with each accepted frame. ShowDialog
 * hands the chosen list position back to the engine.
 */
#include "videograbber.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// A preview without a frame for this long shows that no signal comes.
constexpr int kSilenceMs = 2000;

}  // namespace

VideoGrabber::VideoGrabber(CaptureEngine& engine, QWidget* parent)
    : QWidget(parent), engine_(&engine) {
    Attach();
}

VideoGrabber::VideoGrabber(VideoDeviceList devices, QWidget* parent)
    : QWidget(parent), engine_(new CaptureEngine(std::move(devices), this)) {
    Attach();
}

// An engine of its own goes with the view as its child.
VideoGrabber::~VideoGrabber() = default;

void VideoGrabber::Attach() {
    // Qt no longer clears the background before painting, so each path through paintEvent must
    // cover the whole rectangle.
    setAttribute(Qt::WA_OpaquePaintEvent);
    silenceTimer_ = new QTimer(this);
    silenceTimer_->setInterval(500);
    // Only asks for a repaint; paintEvent tests the silence again and draws the notice, at most
    // about half a second after the limit.
    connect(silenceTimer_, &QTimer::timeout, this, [this] {
        if (engine_->IsStreaming() && sinceFrame_.isValid() && sinceFrame_.elapsed() > kSilenceMs)
            update();
    });
    resize(640, 480);

    connect(engine_, &CaptureEngine::FrameAvailable, this, &VideoGrabber::Present);
    connect(engine_, &CaptureEngine::FrameSizeSelected, this, &VideoGrabber::UpdateViewSize);
    connect(engine_, &CaptureEngine::StreamStarted, this, [this] {
        // Started here and not at the first frame, so a stream that never delivers one is also
        // reported as silent.
        sinceFrame_.start();
        framesShown_ = 0;
        framesPainted_ = 0;
        // Equal to framesShown_ again, so repainting a picture left from the previous stream is
        // not counted.
        paintedNumber_ = 0;
        silenceTimer_->start();
    });
    connect(engine_, &CaptureEngine::StreamStopped, silenceTimer_, &QTimer::stop);
    connect(engine_, &CaptureEngine::DeviceLost, this, [this](const QString& text) {
        update();
        emit DeviceLost(text);
    });
}

void VideoGrabber::Present() {
    QImage frame = engine_->TakeLatestFrame();
    // A frame handed over once the stream has stopped is dropped without restarting the silence
    // clock.
    if (frame.isNull() || !engine_->IsStreaming()) return;
    sinceFrame_.restart();
    ++framesShown_;
    // Compared before the move replaces shown_, because UpdateViewSize then reads the new size
    // from it.
    const bool resized = frame.size() != shown_.size();
    shown_ = std::move(frame);
    if (resized) UpdateViewSize();
    update();
}

QSize VideoGrabber::ViewSizeFor(QSize frame) const {
    // Whole-number arithmetic rounds down: 640 x 480 at 33 percent gives 211 x 158.
    return QSize(frame.width() * zoom_ / 100, frame.height() * zoom_ / 100);
}

void VideoGrabber::UpdateViewSize() {
    // The size of the real frame counts while streaming; before the first frame or when stopped,
    // the size selected in the engine does.
    const QSize frame =
        shown_.isNull() || !engine_->IsStreaming() ? engine_->CurrentFrameSize() : shown_.size();
    if (frame.isEmpty()) return;
    const QSize view = ViewSizeFor(frame);
    // ResizeVideo goes out only for a real change and after the resize, so receivers already see
    // the new size.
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

void VideoGrabber::ShowDialog(DialogKind kind) {
    auto* d = engine_->CurrentDevice();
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
            items = engine_->VideoSizes();
            current = engine_->VideoSize();
            break;
        case dlg_VideoCrossbar:
            title = QStringLiteral("Настройка видеорежима");
            label = QStringLiteral("Источник видеосигнала");
            items = engine_->VideoInputs();
            current = engine_->VideoInput();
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
            // With current at -1 nothing is selected, and accepting the box untouched gives -1
            // back, which changes nothing.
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
    // Ends a cancelled dialog, the text-only device dialog and a choice of the position already
    // set, so the engine is not disturbed for nothing.
    if (chosen < 0 || chosen == current) return;
    if (kind == dlg_StreamConfig) engine_->SetVideoSize(chosen);
    if (kind == dlg_VideoCrossbar) engine_->SetVideoInput(chosen);
}

void VideoGrabber::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const bool silent =
        engine_->IsStreaming() && sinceFrame_.isValid() && sinceFrame_.elapsed() > kSilenceMs;
    if (shown_.isNull() || !engine_->IsStreaming() || silent) {
        painter.fillRect(rect(), Qt::black);
        if (silent) {
            painter.setPen(Qt::white);
            painter.drawText(rect(), Qt::AlignCenter, QStringLiteral("Нет видеосигнала"));
        }
        return;
    }
    painter.drawImage(rect(), shown_);
    // Repaints also come without a new frame, and several frames may share one repaint: if
    // framesShown_ goes from 5 to 8 between two paints, framesPainted_ grows by one.
    if (paintedNumber_ != framesShown_) {
        paintedNumber_ = framesShown_;
        ++framesPainted_;
    }
}
