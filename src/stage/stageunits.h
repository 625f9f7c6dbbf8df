#pragma once

#include <cstdint>

// The controller counts 8 microsteps per full motor step, whatever step divisor a move uses.
inline constexpr double kMicrostepsPerStep = 8.0;

// Micrometres to the controller's microsteps: um / stepUm * 8, rounded to the nearest integer with
// halves going to the even one, held within 32 bits. 0 when stepUm is not a usable step.
int32_t MicrostepsFromUm(double um, float stepUm);

// Microsteps to micrometres: microsteps / 8 * stepUm.
double UmFromMicrosteps(int32_t microsteps, float stepUm);
