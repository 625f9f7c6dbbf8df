#pragma once

// Control interface of the simulated controller driver: extra exports beside the USMC_* entry
// points, for tests and demonstrations. Looked up by name like the entry points.
//
// The simulation: up to three controllers, each driving one axis with a limit switch at each end
// of its travel. Positions are in microsteps; a move runs at the speed handed to USMC_Start, taken
// as full steps (8 microsteps) per second, towards its destination and stops there or on a limit
// switch (switch 1 at the lower end, switch 2 at the upper end) when the mode enables the switch.
// A motor whose power is off does not move. The X controller (number 0) has a hardness tester
// wired to its synchronisation lines: the output idles at the level of the polarity word
// (`SyncOutInverted` true); a pulse (the word set false, then true again) starts the tester,
// which after its reaction time holds the synchronisation input active for its load cycle.
//
// With USMC_SIM_LOG naming a file, the simulation appends its events to it as they happen, one
// line each, times in simulated milliseconds:
//   <t> move <controller> <from> <to>            a motor starts (microsteps)
//   <t> halt <controller> <at> <why>             it stops: arrived, switch, stopped, power, zeroed
//   <t> pulse 0 <start> <end>                    a start pulse on the X controller's output
//   <t> busy 0 <from> <until>                    the tester's load cycle: the one a pulse
//                                                started (<t> is the pulse's end), or one the
//                                                tester began by itself while a motor ran
//                                                (<t> is that motor's start)
//
// The simulated mechanics move the stage 1.25 um per full step (kUsmcSimUmPerStep); the bench
// exports below tell the simulated camera, loaded in the same process, where the stage stands and
// where the tester has pressed, in micrometres from each axis's lower limit switch (the stage's
// zero once it is calibrated).
//
// Time runs in real time multiplied by the speed-up factor (environment variable
// USMC_SIM_SPEEDUP at load, or UsmcSim_SetSpeedUp). All times below are simulated milliseconds;
// with USMC_SIM_SPEEDUP the tester's default reaction and load cycle keep their real length.
//
// For trying the program with a difficult tester, the environment at load (real milliseconds):
//   USMC_SIM_TESTER_REACT_MS=1500   the tester starts its load this long after each pulse ends
//   USMC_SIM_TESTER_CYCLE_MS=3000   and holds it this long
//   USMC_SIM_BUSY_DURING_MOVE=300   this long after the first motor start that follows a pulse,
//                                   the tester begins a load by itself (once)

#include <cstdint>

inline constexpr double kUsmcSimUmPerStep = 1.25;

enum UsmcSimTesterMode : int32_t {
    kTesterReacts = 0,       // busy for the cycle time after each pulse
    kTesterNeverReacts = 1,  // the input never becomes active
    kTesterNeverEnds = 2,    // the input becomes active and stays so
};

// What one controller was commanded and where it is.
struct UsmcSimAxisReport {
    int32_t Position;         // the controller's position counter, microsteps
    int32_t Physical;         // distance from the lower limit switch, microsteps
    int32_t Running;          // 1 while moving
    int32_t Powered;          // 1 when the motor power is on
    int32_t Limit1;           // 1 when the lower switch is touched
    int32_t Limit2;           // 1 when the upper switch is touched
    int32_t LastDestination;  // destination of the last USMC_Start
    float LastSpeed;          // speed of the last USMC_Start as handed over
    int32_t LastDivider;      // byte 0 of the last start parameters
    int32_t LastSlowStartStop;
    int32_t Starts;      // USMC_Start calls
    int32_t Stops;       // USMC_Stop calls
    int32_t StateReads;  // USMC_GetState calls
    int32_t ModeReads;   // USMC_GetMode calls
    int32_t ModeWrites;  // USMC_SetMode calls
    int32_t Zeroings;    // USMC_SetCurrentPosition calls
};

extern "C" {
// Back to the defaults: 3 controllers, USMC_Init succeeding, X and Y travel 26 mm and Z 10 mm at
// 1.25 um per full step (208000 and 64000 microsteps) with every axis in its middle, 35 degrees
// and 24 V, a tester reacting after 200 ms with a 3000 ms cycle, speed-up unchanged, empty log.
void UsmcSim_Reset();
// The count USMC_Init reports (0..255); at most three of them are simulated.
void UsmcSim_SetDeviceCount(uint32_t count);
// What USMC_Init returns; nonzero fails and leaves the device list untouched.
void UsmcSim_SetInitResult(uint32_t result);
void UsmcSim_SetSpeedUp(double factor);
double UsmcSim_NowMs();
// Travel between the switches and the axis's distance from the lower switch, in microsteps.
void UsmcSim_SetTravel(uint32_t device, int32_t travel, int32_t physical);
// Faults: every USMC_GetState of the controller fails (with a driver error text), or its motor
// stalls (it reports running but does not move) until told otherwise.
void UsmcSim_FailStateReads(uint32_t device, int32_t on);
void UsmcSim_SetStalled(uint32_t device, int32_t on);
// Every USMC_Start of the controller is refused (with a driver error text) until told otherwise.
void UsmcSim_FailStarts(uint32_t device, int32_t on);
// The tester begins a load of its own (busy for `cycleMs`) `afterMs` after the next motor start,
// once.
void UsmcSim_RaiseBusyDuringMove(double afterMs, double cycleMs);
void UsmcSim_SetTemperature(uint32_t device, float celsius);
void UsmcSim_SetVoltage(uint32_t device, float volts);
void UsmcSim_SetTester(int32_t mode, double reactMs, double cycleMs);
// 0 when the controller is not simulated.
int32_t UsmcSim_GetReport(uint32_t device, UsmcSimAxisReport* report);
// Pulses seen on the X controller's output: their count, and the start and end of one.
int32_t UsmcSim_PulseCount();
int32_t UsmcSim_GetPulse(int32_t index, double* startMs, double* endMs);
// The bench. The number of controllers USMC_Init reports that are simulated (0..3).
int32_t UsmcSim_AxisCount();
// An axis's distance from its lower limit switch, micrometres; 0 when it is not simulated.
int32_t UsmcSim_PositionUm(uint32_t device, double* um);
// Where X, Y and Z stood (positionUm[3], as above) when pulse `index` began, and when the load
// cycle that pulse started began (negative when the tester did not answer it); 0 when no such
// pulse.
int32_t UsmcSim_GetPulseStage(int32_t index, double* positionUm, double* loadFromMs);
// When the tester's last load cycle ends (negative when none started; huge when it never ends).
double UsmcSim_TesterBusyUntilMs();
// The command log: one line per command other than state reads, e.g. "Start 0 6400",
// "Stop 1", "SetMode 0", "SetCurrentPosition 2 0", "Init", "Close". Copies at most size - 1
// bytes with a terminating zero and returns the full length.
int32_t UsmcSim_GetLog(char* buffer, int32_t size);
void UsmcSim_ClearLog();
}
