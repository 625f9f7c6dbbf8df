#pragma once

#include <QString>
#include <array>
#include <cstdint>

#include "stageini.h"

// The hardware description of one axis.
struct AxisHardware {
    QString Name;
    uint8_t Travel = 0;   // millimetres
    float Step = 0;       // micrometres per full motor step
    uint8_t Divider = 0;  // step divisor handed to the controller with every move
    int32_t Speed = 0;    // full speed in the driver's unit (full steps per second)
};

// The hardware keys of Stage.ini (sections axisX, axisY, axisZ and Common). Read only; the module
// never writes them. Every unusable value gives its default.
struct StageHardware {
    std::array<AxisHardware, 3> Axes;  // X, Y, Z
    int32_t BacklashX = 200;           // micrometres from the limit switch to the working range
    int32_t BacklashY = 200;
    int32_t PulseDuration = 1000;  // ms, the tester's start pulse
    int32_t WaitBusy = 1000;       // ms before the tester's busy line is read
    bool InvertLimits = true;      // active level of both limit switches
    int32_t BusyTimeout = 60000;   // ms the tester may stay busy before the operator is asked
};

inline const QString kStageIniName = QStringLiteral("Stage.ini");

StageHardware ReadStageHardware(const StageIni& ini);
