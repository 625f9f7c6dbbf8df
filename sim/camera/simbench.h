#pragma once

#include <QImage>
#include <QPointF>
#include <QSize>
#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

#include "benchsample.h"

// Where the simulated stage stands and where the simulated tester has pressed, in micrometres
// from each axis's lower limit switch (the stage's own coordinates once it is calibrated).
struct SimStageView {
    struct Press {
        int number;  // the tester's pulse, from 1
        double xUm, yUm;
    };
    // Without a stage the view rests over X = Y = 13 mm.
    double xUm = 13000, yUm = 13000;
    std::optional<double> zUm;   // none: no focus axis, the picture stays sharp
    std::vector<Press> presses;  // loads that have begun, in pulse order

    bool operator==(const SimStageView& other) const;
};

// The objective's picture of the specimen under the stage: the polished surface fixed to the
// stage, the edge and the darker mount beyond it, the indentations the tester made, blurred by the
// distance from focus. The frame's centre is over the stage's position, +X to the right and +Y up.
class SimBenchScene {
  public:
    explicit SimBenchScene(BenchSample specimen);

    const BenchSample& Specimen() const { return specimen_; }
    // Draws the frame (RGB32, of the frame's size).
    void Draw(const SimStageView& view, QImage& frame) const;
    // Where a stage point appears in a frame of this size (pixel centres at whole coordinates).
    QPointF PixelOf(QSize frameSize, const SimStageView& view, double xUm, double yUm) const;
    // The diagonal, in pixels, of the indentation a press leaves; 0 when it leaves none (a missed
    // pulse, or a press outside the specimen).
    double DiagonalPx(const SimStageView::Press& press) const;
    // The blur of the picture (Gaussian sigma, pixels) at the view's focus.
    double BlurPx(const SimStageView& view) const;

  private:
    BenchSample specimen_;
    std::vector<uint8_t> tile_;  // the polished surface's grey, kTile x kTile, repeating
};

// The simulated stage driver as the camera sees it: found among the libraries loaded in this
// process by its bench exports, so that a real driver is never asked. Once found, it is kept
// loaded while this object lives. Runs on the capture thread.
class SimStageLink {
  public:
    SimStageLink() = default;
    ~SimStageLink();
    SimStageLink(const SimStageLink&) = delete;
    SimStageLink& operator=(const SimStageLink&) = delete;

    // Reads the stage into `view`; false, leaving it as it is, when no simulated driver is loaded.
    bool Read(SimStageView& view);

  private:
    bool Find();

    void* handle_ = nullptr;
    std::chrono::steady_clock::time_point nextLook_{};
    int32_t (*axisCount_)() = nullptr;
    int32_t (*positionUm_)(uint32_t, double*) = nullptr;
    int32_t (*pulseCount_)() = nullptr;
    int32_t (*pulseStage_)(int32_t, double*, double*) = nullptr;
    double (*nowMs_)() = nullptr;
};
