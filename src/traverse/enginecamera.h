#pragma once

#include <QElapsedTimer>
#include <QImage>
#include <QMetaObject>

#include "traversemeasurer.h"

class CaptureEngine;

// The capture window's camera as the traverse takes frames from it: the next frame after a request
// with the mark switched off (one frame let through first so that none drawn with it comes), the
// mark back as it was once the frame has come. No frame within the engine's capture timeout, or
// a stream that is not running, fails the request.
class EngineTraverseCamera : public TraverseCamera {
  public:
    explicit EngineTraverseCamera(CaptureEngine& engine);
    ~EngineTraverseCamera() override;
    EngineTraverseCamera(const EngineTraverseCamera&) = delete;
    EngineTraverseCamera& operator=(const EngineTraverseCamera&) = delete;

    void RequestFrame() override;
    Poll PollFrame(QImage& frame) override;

  private:
    void Completed(const QImage& frame, bool success, qint64 id);
    void Finish(Poll state);

    CaptureEngine& engine_;
    QMetaObject::Connection connection_;
    qint64 request_ = 0;
    int skip_ = 0;
    bool markWas_ = false;
    bool markOff_ = false;
    Poll state_ = Poll::Failed;
    QImage frame_;
    QElapsedTimer clock_;
    int timeoutMs_ = 2000;
};
