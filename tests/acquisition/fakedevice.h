#pragma once

#include <QImage>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "videodevice.h"

// A capture device for tests: plain frames with one marked corner pixel, no mirroring of its own,
// a recorded list of the settings sent to it, switches for silence and unplugging, and a frame
// period of its choice (sent and reported apart, so that either can be tested alone).
class FakeDevice : public VideoDevice {
  public:
    struct Call {
        SettingKind kind;
        int index;
        bool automatic;
        bool toDefault;
        int value;
    };

    QString name = QStringLiteral("Тестовая камера");
    QList<QSize> sizes = {{320, 240}, {640, 480}};
    QStringList inputs = {"Composite", "S-Video"};
    QStringList standards = {"PAL", "NTSC"};
    int input = 0, standard = 0;
    std::map<std::pair<int, int>, SettingState> settings;  // (kind, index)
    std::vector<Call> calls;
    std::atomic<bool> silent{false};
    std::atomic<bool> unplugged{false};
    std::atomic<int> framesSent{0};
    // Waits that ended without a frame because of silence: once one has, no frame is on its way.
    std::atomic<int> silentWaits{0};
    std::atomic<int> frameEveryMs{10};          // the time from one frame sent to the next
    std::atomic<double> reportedPeriodMs{0.0};  // what FramePeriodMs tells
    QSize streaming;

    QString Name() const override { return name; }
    bool Open(QString*) override { return true; }
    void Close() override {}
    QList<QSize> FrameSizes() const override { return sizes; }
    QStringList Inputs() const override { return inputs; }
    int Input() const override { return input; }
    bool SetInput(int p) override {
        input = p;
        return true;
    }
    QStringList Standards() const override { return standards; }
    int Standard() const override { return standard; }
    bool SetStandard(int p) override {
        standard = p;
        return true;
    }
    bool HasCrossbar() const override { return true; }
    bool HasDecoder() const override { return true; }
    bool StartStreaming(QSize size, QString*) override {
        streaming = size;
        return true;
    }
    void StopStreaming() override { streaming = QSize(); }
    FrameResult NextFrame(QImage& frame, int timeoutMs) override {
        if (unplugged) return FrameResult::Lost;
        if (silent) {
            std::this_thread::sleep_for(std::chrono::milliseconds(timeoutMs));
            ++silentWaits;
            return FrameResult::Timeout;
        }
        const int due = frameEveryMs - waitedMs_;
        if (due > timeoutMs) {
            std::this_thread::sleep_for(std::chrono::milliseconds(timeoutMs));
            waitedMs_ += timeoutMs;
            return FrameResult::Timeout;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(std::max(due, 0)));
        waitedMs_ = 0;
        if (silent) return FrameResult::Timeout;  // fell silent while the frame was awaited
        frame = QImage(streaming, QImage::Format_RGB32);
        frame.fill(qRgb(90, 90, 90));
        frame.setPixel(0, 0, qRgb(0, 255, 0));  // top-left marker: shows mirroring
        ++framesSent;
        return FrameResult::Frame;
    }
    SettingState Setting(SettingKind kind, int index) const override {
        std::lock_guard lock(mutex_);
        auto it = settings.find({int(kind), index});
        return it == settings.end() ? SettingState() : it->second;
    }
    bool SetSetting(SettingKind kind, int index, bool automatic, bool toDefault,
                    int value) override {
        std::lock_guard lock(mutex_);
        calls.push_back({kind, index, automatic, toDefault, value});
        auto it = settings.find({int(kind), index});
        if (it == settings.end()) return false;
        if (toDefault) {
            it->second.value = it->second.defaultValue;
        } else {
            it->second.automatic = automatic;
            it->second.value = value;
        }
        return true;
    }
    bool SetMirror(bool, bool) override { return false; }
    double FramePeriodMs() const override { return reportedPeriodMs; }

  private:
    mutable std::mutex mutex_;
    int waitedMs_ = 0;  // capture thread
};
