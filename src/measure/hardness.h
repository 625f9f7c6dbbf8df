#pragma once

#include <QString>
#include <optional>
#include <variant>

#include "geometry.h"
#include "journal.h"
#include "loadtables.h"
#include "prompter.h"
#include "records.h"

// The hardness computations of the five methods and the line measure. They are pure: they return
// what the window is to show and to store, and the window shows the box through its Prompter and
// stores the record through the MeasurementRecorder.

// The main window's settings a computation reads.
struct MeasureSettings {
    const LoadTable& loads;    // the selected load, kgf
    const ScaleTable& scales;  // the selected scale, µm per pixel
    bool filterOn = false;     // TestProc down: the 3 % regularity check
    bool informOn = true;      // InformBtn down: the result box and the filter message
    int ballPosition = 0;      // ComboBoxBr: 0..4 for a ball of 10, 5, 2.5, 2, 1 mm
};

// A message box to show.
struct BoxText {
    QString caption;
    QString text;
    Prompter::Icon icon = Prompter::Icon::None;
    Prompter::Buttons buttons = Prompter::Ok;
};

// Why a computation stopped without a measurement to keep.
enum class MeasureStop {
    None,          // a measurement to keep (or, for the line measure, its box)
    NoLoad,        // "Определите нагрузку!"
    NoScale,       // "Определите масштаб!"
    Irregular,     // the 3 % filter refused the outline
    BallTooSmall,  // the Brinell imprint is wider than the ball
    ZeroSize,      // nothing to measure: a silent stop
};

using MeasurementRecord =
    std::variant<QuadraticRecord, TriangularRecord, LengthRecord, BrinellRecord>;

// One accepted measurement and the database it belongs to.
struct MeasuredRecord {
    IndenterKind kind = IndenterKind::Quadratic;
    MeasurementRecord record;
};

struct MeasureResult {
    MeasureStop stop = MeasureStop::None;
    // The box to show, if any: the refusal or filter message; or, with a record, the result box
    // (Yes keeps the record, No drops it); or the line measure's box.
    std::optional<BoxText> box;
    // The measurement to append when stop is None: at once without a box, after Yes with one.
    std::optional<MeasuredRecord> measured;
    // The values the window keeps as CurrentLoad (kgf) and ScaleFactor (µm per pixel) when the
    // computation set them, stored measurement or not.
    std::optional<double> currentLoad;
    std::optional<float> scaleFactor;
    // The load the computation used, kgf: what the measurement's journal line records. Brinell
    // uses the selected load without making it CurrentLoad.
    std::optional<double> loadKgf;
};

// The selected load (kgf) and scale (µm per pixel); nullopt for an empty table. A selected index
// outside the table takes the nearest entry.
std::optional<float> SelectedLoad(const LoadTable& loads);
const ScaleEntry* SelectedScale(const ScaleTable& scales);

// Ball diameter in mm and the item text of a ComboBoxBr position ("2,5"); positions outside 0..4
// are taken as 0.
double BallDiameterMm(int position);
QString BallItemText(int position);

// The square pyramid: the outline in pixels as QuadOutline gives it; HV = 1.8544·P/d².
MeasureResult ComputeQuadratic(QuadraticRecord outline, const MeasureSettings& settings);
// The trihedral pyramid: the outline in pixels as TriangleOutline gives it; H = 1.57·P/h².
MeasureResult ComputeTriangular(TriangularRecord outline, const MeasureSettings& settings);
// The rhombic pyramid: a dragged length; H = 12.873·P/L² (a zero length is stored with H 0).
MeasureResult ComputeRhombic(DraggedLine line, const MeasureSettings& settings);
// The bicylindrical tip: a dragged length; H = 4.168·P/L³.
MeasureResult ComputeBiCylindric(DraggedLine line, const MeasureSettings& settings);
// The Brinell ball: the imprint circle in pixels; HB = 2·P / (π·D·(D − √(D² − d²))), P in kgf,
// D and d in mm. An empty load table computes with P = 0. The refusal of an imprint wider than the
// ball writes both sizes printf-style with six decimals, after the locale's decimal separator
// ("10,500000" on a Russian system).
MeasureResult ComputeBrinell(BrinellCircle circle, const MeasureSettings& settings);

// The line measure: length in µm and direction in degrees (counter-clockwise from rightwards as
// seen on the screen) in an information box "Линейный промер".
MeasureResult LineMeasure(DraggedLine line, const ScaleTable& scales);

// The computation of the measurement's tool.
MeasureResult ComputeMeasurement(const Measurement& measurement, const MeasureSettings& settings);

// The record as its method's database stores it.
QByteArray EncodedRecord(const MeasuredRecord& measured);
