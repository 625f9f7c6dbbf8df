#pragma once

#include <QString>
#include <cstdint>

#include "prompter.h"

class StageController;
class StageHost;

// The module's message box: owned by the caller's window, caption and text each cut to 255
// characters. Returns the button pressed.
Prompter::Button ShowModuleMessage(StageHost& host, uint32_t ownerWindow, const QString& caption,
                                   const QString& text,
                                   Prompter::Buttons buttons = Prompter::Buttons(Prompter::Yes) |
                                                               Prompter::No);

// Reads the temperature and supply voltage of every controller and asks the operator about a value
// out of range, reading the controller again after each Yes. False as soon as the operator answers
// anything but Yes; true when every controller has passed.
bool CheckControllers(StageController& stage);

// Gives the hardness tester its start pulse on the controller's synchronisation output, then waits
// for its busy signal on the synchronisation input to go. False means stop the run: the axis is
// absent, a stop was requested, or the operator asked to return after the tester did not react or
// stayed busy beyond `BusyTimeout`. While the tester is busy the thread's window messages are
// handled between polls.
bool TriggerIndentation(StageController& stage, int controller);
