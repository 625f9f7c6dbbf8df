#pragma once

// The automatic traverse of the wizard: after the run, each point is visited as the operator's
// inspection would visit it, and the program measures the indentation under the objective. The
// stage module knows nothing of cameras and measurements: the program hands it a PointMeasurer.

#include <QString>
#include <QStringList>
#include <vector>

class StageIni;

// One point of the series: its matrix cell (from 1) and where the stage stands over it.
struct TraversePoint {
    int column = 1;
    int row = 1;
    double xUm = 0;
    double yUm = 0;
    double distanceUm = 0;  // from the specimen's edge
};

enum class PointVerdict {
    Pending,   // still at work: asked again at the next look
    Measured,  // measured and stored
    Refused,   // nothing found, or not sure of it: nothing stored
};

// The program's side of the traverse. Everything is called on the GUI thread, one look at a time:
// nothing may wait there.
class PointMeasurer {
  public:
    virtual ~PointMeasurer() = default;
    // The traverse begins: `points` in the order they will be visited; `name` is the profile's
    // name as the operator gave it (empty: the measurer's own, the date and time).
    virtual void BeginSeries(const std::vector<TraversePoint>& points, const QString& name) = 0;
    // The picture of the point under the objective has settled: measuring it begins.
    virtual void BeginPoint(const TraversePoint& point) = 0;
    virtual PointVerdict PollPoint() = 0;
    // Focusing: a frame's sharpness is asked for with BeginSharpness and read with PollSharpness,
    // which answers false while the frame has not come (`sharpness` < 0: no frame at all).
    virtual void BeginSharpness() = 0;
    virtual bool PollSharpness(double& sharpness) = 0;
    // The traverse is over (its end, or a stop): the measured points make the profile.
    virtual void EndSeries(bool stopped) = 0;
};

// The cells of a traverse and what became of each.
class TraverseTally {
  public:
    enum class Cell { Waiting, Measured, Refused };

    void Reset(int columns, int rows);
    void Set(int column, int row, Cell cell);
    Cell At(int column, int row) const;
    int Total() const { return columns_ * rows_; }
    int Measured() const { return measured_; }
    int Done() const { return measured_ + refused_; }
    // The refused cells in the order of the series (row by row), as (column, row).
    std::vector<std::pair<int, int>> Refused() const;
    // "Измерено 7 из 15".
    QString Progress() const;

  private:
    int columns_ = 0, rows_ = 0;
    int measured_ = 0, refused_ = 0;
    std::vector<Cell> cells_;
};

// The focus search: from the position the picture is taken at, a coarse pass over ±range in
// coarse steps, then a fine pass over ±coarse step around the sharpest coarse position.
struct FocusSearch {
    double rangeUm = 40;
    double coarseStepUm = 10;
    double fineStepUm = 2;

    // The positions of the coarse pass around `centre`, and of the fine pass around `best`.
    std::vector<double> CoarsePositions(double centre) const;
    std::vector<double> FinePositions(double best) const;
};

// The traverse's waits and focus search as Stage.ini's [Traverse] section gives them (Settle,
// FocusSettle in ms; Focus 0 or 1; FocusRange, FocusCoarseStep, FocusFineStep in um).
struct TraverseKeys {
    int settleMs = 300;
    int focusSettleMs = 100;
    bool focusOn = true;
    FocusSearch focus;
};
// The bounds of what makes sense: waits up to 10 s, steps from 0,1 um, a range up to 500 um, and
// at most kMaxFocusFrames frames for the two passes of one point's search.
inline constexpr int kMaxSettleMs = 10000;
inline constexpr double kMinFocusStepUm = 0.1;
inline constexpr double kMaxFocusRangeUm = 500;
inline constexpr int kMaxFocusFrames = 60;
// Reads the keys over `defaults`. A value that is not a number or lies outside its bounds is not
// taken: the default stays, and `refused` gets a line naming the key, the value and the bounds.
TraverseKeys ReadTraverseKeys(const StageIni& ini, const TraverseKeys& defaults,
                              QStringList* refused);
