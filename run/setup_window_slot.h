// The setup window as the launcher gate's setup slot.
#pragma once

#include "run/launcher_gate.h"

// Runs the setup window on the gate's data folder: 1 when the player chose
// Play, 0 when not, -1 when no window could be made.
int QvLauncherSetupWindow(const QvLauncherSetupCall* call);
