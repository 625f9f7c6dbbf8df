#pragma once

// The arithmetic of the indentation series wizard, without a window: its states and navigation,
// the programme settings kept in Stage.ini, the rounding of typed values, the check of the end
// coordinates against the travel, and the layout of the matrix view.

#include <QString>
#include <cstdint>

class StageIni;

enum WizardStateId : uint8_t {
    kStateNone = 0,
    kStateCalibrate = 1,
    kStateStartPosition = 2,
    kStateParameters = 3,
    kStateLimitCheck = 4,
    kStateMatrixPreview = 5,
    kStateIndenterPrompt = 6,
    kStateRunning = 7,
    kStateObjectivePrompt = 8,
    kStateInspect = 9,
    kStateNextPoint = 10,
    kStateFinished = 11,
    // The automatic traverse: each point visited and measured by the program.
    kStateTraverse = 12,
};

// The navigation buttons and the focus controls of a state; an empty caption hides the button.
struct WizardStateRow {
    QString prev;
    QString next;
    bool focus = false;
};
// The row of states 1..12; an empty row (no buttons, focus off) for any other value.
WizardStateRow StateRow(uint8_t state);
uint8_t StateAfterNext(uint8_t state);
uint8_t StateAfterPrev(uint8_t state);

// The programme of one axis as its group on the parameters page holds it.
struct AxisProgramme {
    bool Used = false;
    double Offset = 0;    // um, from the start point to the first indentation
    double Length = 100;  // um between indentations; negative lays them out the other way
    int32_t Steps = 10;   // number of indentations, 1..99
    int8_t Codir = 1;     // 1: the user's coordinate runs with the stage axis, -1: against it
};

// The wizard's keys of Stage.ini.
struct WizardSettings {
    AxisProgramme X{true, 0, 100, 10, 1};
    AxisProgramme Y{false, 0, 100, 10, 1};
    int8_t CodirZ = 1;
    float HighSpeed = 5000;
    float LowSpeed = 2;
    int32_t FocusSpeed = 5000;
};

inline constexpr int32_t kMinSteps = 1;
inline constexpr int32_t kMaxSteps = 99;
inline constexpr double kYOffsetLimitUm = 5000;

// Reads the keys with their defaults. Values the controls could not hold are brought into their
// range (steps 1..99, the Y offset -5000..5000), offsets and steps are rounded as a typed value
// is, and a `Codirected` other than 1 or -1 reads as 1.
WizardSettings ReadWizardSettings(const StageIni& ini);
// Writes the keys whose value differs from what the file gives now, so that an untouched file
// stays as it is. `Codirected` is never written.
void WriteWizardSettings(StageIni& ini, const WizardSettings& settings);

// Rounds a typed offset or step to the nearest multiple of 5 um, a quotient ending in one half
// going to the even neighbour. A step that comes out 0 becomes 5; an offset stays 0.
double RoundToFiveUm(double um, bool isStep);

// Rounds half to even, as every conversion of a coordinate for display does.
int64_t RoundEven(double value);

// The ends of an axis's travel seen from the user's coordinate: Origin is where it is 0.
struct AxisEnds {
    double Origin = 0;
    double FarEnd = 0;
};
AxisEnds EndsOf(int32_t travelMin, int32_t travelMax, int8_t codir);
// The user's coordinate of a stage position.
inline double UserCoordinate(double positionUm, const AxisEnds& ends, int8_t codir) {
    return (positionUm - ends.Origin) * codir;
}

// The stage position of the last indentation of an axis's programme started at positionUm.
double LastIndentationUm(const AxisProgramme& axis, double positionUm);

// The text of the limit notice for the axes whose last indentation lies outside their range, or
// an empty text when the programme fits. Each axis is given with its programme, its present
// position and its range, or skipped when not used.
struct AxisLimitInput {
    bool used = false;
    AxisProgramme programme;
    double positionUm = 0;
    int32_t travelMin = 0;
    int32_t travelMax = 0;
    AxisEnds ends;
};
QString LimitNotice(const AxisLimitInput& x, const AxisLimitInput& y);

// The layout of the matrix view for a view of width x height pixels.
struct MatrixLayout {
    int nx = 1, ny = 1;  // points per row and rows
    int sx = 1, sy = 1;  // drawing direction of columns and rows (-1, 0 or 1)
    int cell = 0;        // cell size in pixels, even
    int x0 = 0, y0 = 0;  // corner of the first cell
    int x1 = 0, y1 = 0;  // far corner of the last cell
    // The hatched bands for the offsets: two opposite corners, both included.
    struct Band {
        bool shown = false;
        int xa = 0, ya = 0, xb = 0, yb = 0;
    };
    Band bandX, bandY;
};
MatrixLayout LayOutMatrix(int width, int height, const AxisProgramme& x, const AxisProgramme& y);

// The diamond and cross of one marker in a cell given by two opposite corners.
struct MarkerShape {
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // the shrunk cell
    int cx = 0, cy = 0;                  // its centre
};
MarkerShape ShapeMarker(int x1, int y1, int x2, int y2);

// Window placement: a rectangle in screen pixels.
struct PixelRect {
    int x = 0, y = 0, width = 0, height = 0;
};
// The corner of the screen nearest to the window's design position: 5 pixels from the left or
// right edge, 5 from the top or 40 from the bottom.
PixelRect PlaceInCorner(const PixelRect& design, int screenWidth, int screenHeight);
// A new window position flush with an edge of the work area when within 50 pixels of it.
PixelRect SnapToWorkArea(const PixelRect& window, const PixelRect& workArea);

// A whole number typed into a field of the parameters page, or why it cannot be taken: the field
// is empty, incomplete or out of its range. The reason names the axis and the field.
enum class ProgrammeField { Offset, Step, Count };
struct FieldValue {
    bool ok = false;
    double value = 0;
    QString error;
};
FieldValue ReadProgrammeField(const QString& text, ProgrammeField field, bool xAxis);
// The range a field takes.
void ProgrammeFieldRange(ProgrammeField field, bool xAxis, int32_t* minimum, int32_t* maximum);
