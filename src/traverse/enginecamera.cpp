/*
 * Handles one frame request at a time: RequestFrame starts a capture, the engine's signal brings
 * it to Completed, and Finish settles the outcome and restores the mark. The caller must keep
 * polling, because the timeout is checked only in PollFrame.
 */
#include "enginecamera.h"

#include "captureengine.h"

EngineTraverseCamera::EngineTraverseCamera(CaptureEngine& engine) : engine_(engine) {
    connection_ =
        QObject::connect(&engine, &CaptureEngine::FrameCaptureCompleted, &engine,
                         [this](const QImage& frame, int, int, qint64, qint64, int, const QString&,
                                bool success, qint64 id) { Completed(frame, success, id); });
}

EngineTraverseCamera::~EngineTraverseCamera() {
    // The engine is the connection's context, so the connection would otherwise outlive this
    // object.
    QObject::disconnect(connection_);
    if (markOff_) engine_.SetShapeOverlayEnabled(markWas_);
}

void EngineTraverseCamera::RequestFrame() {
    frame_ = QImage();
    // A request repeated while one is waiting finds the mark already off; reading it again would
    // lose the state to restore.
    if (!markOff_) {
        markWas_ = engine_.ShapeOverlayEnabled();
        markOff_ = true;
        engine_.SetShapeOverlayEnabled(false);
    }
    skip_ = markWas_ ? 1 : 0;
    timeoutMs_ = engine_.CaptureTimeoutNowMs();
    clock_.start();
    request_ = engine_.CaptureFrameTo(CaptureEngine::fc_TBitmap, QString());
    state_ = Poll::Waiting;
    if (request_ == 0) Finish(Poll::Failed);
}

void EngineTraverseCamera::Completed(const QImage& frame, bool success, qint64 id) {
    // Completions of other captures, and those arriving after the request has settled, are
    // ignored.
    if (state_ != Poll::Waiting || id != request_) return;
    if (success && skip_ > 0) {
        --skip_;
        request_ = engine_.CaptureFrameTo(CaptureEngine::fc_TBitmap, QString());
        if (request_ == 0) Finish(Poll::Failed);
        return;
    }
    frame_ = frame;
    Finish(success && !frame.isNull() ? Poll::Frame : Poll::Failed);
}

void EngineTraverseCamera::Finish(Poll state) {
    state_ = state;
    if (markOff_) engine_.SetShapeOverlayEnabled(markWas_);
    markOff_ = false;
}

TraverseCamera::Poll EngineTraverseCamera::PollFrame(QImage& frame) {
    if (state_ == Poll::Waiting && clock_.isValid() && clock_.elapsed() > timeoutMs_)
        Finish(Poll::Failed);
    if (state_ == Poll::Frame) frame = frame_;
    return state_;
}
