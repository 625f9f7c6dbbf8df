#pragma once

#include <QImage>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "depthsettings.h"
#include "hardeningdepth.h"
#include "journal.h"
#include "loadtables.h"
#include "measurementrecorder.h"
#include "particulars.h"
#include "traverse.h"

// The program's side of the wizard's automatic traverse: the camera's frame of each point, the
// indentation nearest the frame's centre found by the detector and measured as an accepted
// automatic outline (square pyramid, the load and scale selected in the main window), stored as
// the operator's "Да" stores it with the point's cell and stage position in its journal line, and
// the frame kept in Image/ under a name that carries the cell. At the end the measured points make
// a hardness profile, saved as a group in Groop/Data/, and its hardening depth.

// Where the frames come from: one frame asked for, then looked for until it has come.
class TraverseCamera {
  public:
    enum class Poll { Waiting, Frame, Failed };
    virtual ~TraverseCamera() = default;
    virtual void RequestFrame() = 0;
    virtual Poll PollFrame(QImage& frame) = 0;
};

// What the traverse reads from the main window when it begins.
struct TraverseSettings {
    QString appFolder;
    LoadTable loads;
    ScaleTable scales;
    bool filterOn = false;  // the 3 % regularity check
    QString groupName;      // the group file's name, without ".phg"; empty: the date and time
    DepthSettings depth;
    TestParticulars particulars;  // carried by each measurement's journal line
    // A detection less sure than this is refused.
    double minConfidence = 0.6;
};

// The sharpness of a frame for the focus search: the mean squared brightness gradient over the
// middle half of the frame. Greater is sharper; 0 for an empty frame.
double FrameSharpness(const QImage& frame);

// The name a frame of a cell is kept under in Image/: "<group> X3 Y1.jpg".
QString TraverseFrameName(const QString& groupName, int column, int row);

// A group name made of the date and time, for when the operator gives none.
QString DefaultTraverseName();

class TraverseMeasurer : public PointMeasurer {
  public:
    struct PointResult {
        TraversePoint point;
        bool measured = false;
        double hardnessHv = 0;
        QString frameFile;  // empty when the frame could not be kept
        QString reason;     // why a point was refused
    };
    struct SeriesResult {
        std::vector<PointResult> points;  // the points visited, in order
        bool stopped = false;
        QString groupFile;  // empty when no group was saved
        QString groupError;
        std::vector<ProfilePoint> profile;
        std::optional<double> limitHv;
        DepthResult depth;
    };

    // The camera and the recorder outlive the measurer; the recorder stores every point measured.
    TraverseMeasurer(TraverseCamera& camera, TraverseSettings settings,
                     MeasurementRecorder& recorder);

    void BeginSeries(const std::vector<TraversePoint>& points, const QString& name) override;
    void BeginPoint(const TraversePoint& point) override;
    PointVerdict PollPoint() override;
    void BeginSharpness() override;
    bool PollSharpness(double& sharpness) override;
    void EndSeries(bool stopped) override;

    const TraverseSettings& Settings() const { return settings_; }
    const SeriesResult& Result() const { return result_; }
    // Told once the series is over, with its result.
    std::function<void(const SeriesResult&)> onSeriesEnd;
    // Told when a measurement could not be stored, with the text of an "Ошибка" box.
    std::function<void(const QString&)> onError;

  private:
    PointResult Measure(const QImage& frame, const TraversePoint& point);

    TraverseCamera& camera_;
    TraverseSettings settings_;
    MeasurementRecorder& recorder_;
    QString givenName_;
    SeriesResult result_;
    TraversePoint current_;
};
