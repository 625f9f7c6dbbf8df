/*
 * Declares the camera that owns one V4L2 descriptor and the buffers mapped from it. The lists of
 * sizes, inputs and standards are a snapshot taken by Open, so their getters are empty before it
 * and keep the last answers after Close. Everything about the current stream is set by
 * StartStreaming and used by NextFrame.
 */
#pragma once

#include <QString>
#include <cstdint>
#include <mutex>
#include <vector>

#include "videodevice.h"

// A real camera through V4L2 (via libv4l2, which converts the device's formats with
// libv4lconvert): mmap streaming, frames converted to RGB24 and handed on as RGB32.
class V4l2Camera : public VideoDevice {
  public:
    V4l2Camera(QString path, QString cardName);
    ~V4l2Camera() override;

    // The capture devices among /dev/video*.
    static VideoDeviceList Enumerate();

    QString Name() const override { return name_; }
    bool Open(QString* error) override;
    void Close() override;
    QList<QSize> FrameSizes() const override { return sizes_; }
    int PreferredSize() const override;
    QStringList Inputs() const override { return inputs_; }
    int Input() const override;
    bool SetInput(int position) override;
    QStringList Standards() const override { return standardNames_; }
    int Standard() const override;
    bool SetStandard(int position) override;
    // A single input leaves nothing to switch.
    bool HasCrossbar() const override { return inputs_.size() > 1; }
    bool HasDecoder() const override { return !standards_.empty(); }
    bool StartStreaming(QSize size, QString* error) override;
    void StopStreaming() override;
    FrameResult NextFrame(QImage& frame, int timeoutMs) override;
    double FramePeriodMs() const override;
    SettingState Setting(SettingKind kind, int index) const override;
    bool SetSetting(SettingKind kind, int index, bool automatic, bool toDefault,
                    int value) override;
    bool SetMirror(bool topDown, bool leftRight) override;
    QString Description() const override;

  private:
    int Ioctl(unsigned long request, void* arg) const;
    bool ReadControl(uint32_t cid, int32_t* value) const;
    bool WriteControl(uint32_t cid, int32_t value) const;
    void FreeBuffers();

    QString path_;
    QString name_;
    QString driver_;
    // Owned by this object; -1 while the device is closed.
    int fd_ = -1;
    QList<QSize> sizes_;
    QStringList inputs_;
    // Ids in the order of standardNames_, with equal positions.
    std::vector<uint64_t> standards_;
    QStringList standardNames_;
    bool hasFlip_ = false;
    // Bit i is set when the exposure menu has entry i.
    uint32_t exposureMenuMask_ = 0;
    struct Buffer {
        void* start = nullptr;
        size_t length = 0;
    };
    // The position is the driver's buffer index; empty when nothing is streaming.
    std::vector<Buffer> buffers_;
    QSize streamSize_;
    // Includes any padding at the end of a line.
    uint32_t bytesPerLine_ = 0;
    qint64 lastSequence_ = -1;  // of the last frame dequeued; capture thread
};
