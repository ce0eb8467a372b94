#pragma once
// Switching the computer off at the end of a recording: a ten-second countdown on the
// progress overlay, then a forced power-off through systemd-logind on the system D-Bus.
#include "ProgressOverlay.h"

#include <QString>
#include <functional>

namespace zv {

// Waits the given milliseconds with the window unresponsive; tests replace it.
using Wait = std::function<void(int ms)>;
void sleepWait(int ms);

// "Авто ВЫКЛЮЧЕНИЕ Компьютера через 10 сек" with the bar at 0, then 9 ... 1 seconds with
// the bar at 10 ... 90, a second each, then the bar at 100. The window handles its
// pending messages once at each of eleven points, and nothing cancels the countdown.
// A test of the program itself may shorten its second: ZV_POWER_OFF_SECOND_MS, read when
// the countdown begins.
void powerOffCountdown(ProgressOverlay& overlay, const Wait& wait);

// Asks logind to power off at once, not interactively: no question to the user, and
// logind ends the running sessions itself. Gives empty text when the request was
// accepted, otherwise the title of the failure box naming the step that failed. The
// calls are asynchronous: the window's event loop runs while the answers are awaited,
// kPowerOffAnswerMs at most in all.
QString requestPowerOff();
inline constexpr int kPowerOffAnswerMs = 5000;

}  // namespace zv
