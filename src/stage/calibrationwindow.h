#pragma once

class StageController;

namespace pelorix {

// The calibration run and the centring at the module's start, shown in a small modal window
// ("Калибровка стола…" with "Отмена") so that the operator sees what the stage is doing and no
// other window of the program opens meanwhile. True when the stage is calibrated and centred.
// Cancelling stops every motor; then, as after a failure, a box says that the program goes on
// without the stage, and the result is false.
bool CalibrateAtStart(StageController& stage);

}  // namespace pelorix
