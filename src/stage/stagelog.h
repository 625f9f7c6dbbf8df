#pragma once

#include <QLoggingCategory>

// What the stage hardware was told and answered: moves, stops, pulses, the tester's load, waits
// that failed. Quiet by default; QT_LOGGING_RULES="hardness.stage.debug=true" turns it on.
Q_DECLARE_LOGGING_CATEGORY(lcStage)
