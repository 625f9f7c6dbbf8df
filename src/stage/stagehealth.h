#pragma once

#include <QString>
#include <cstdint>
#include <functional>

#include "prompter.h"

class StageController;
class StageScript;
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

// How a tester handshake ended: the indentation was made (or the operator chose to go on without
// it), the operator asked to return to the start point, or the operator stopped waiting for a
// tester that stayed busy (the stage then stays where it is).
enum class TesterOutcome { Made, Return, Stay };

// Appends the handshake with the hardness tester to the script: the start pulse on the
// controller's synchronisation output, then the wait for its busy signal on the synchronisation
// input to go, asking the operator when the tester does not react or stays busy beyond
// `BusyTimeout`. `then` is told how it ended and may append what follows. An absent controller
// ends it at once with Return.
void AppendTrigger(StageScript& script, StageController& stage, int controller,
                   std::function<void(TesterOutcome)> then);

// The handshake run in place (no window message is handled meanwhile). True when the indentation
// was made or the operator chose to go on; false for an absent axis, a stop request, or an
// operator who asked to return or stopped waiting.
bool TriggerIndentation(StageController& stage, int controller);

// The question asked when the tester stays busy beyond its limit.
QString BusyTimeoutQuestion(int32_t busyTimeoutMs);
