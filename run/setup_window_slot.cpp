/*
 * Unpacks the gate's setup call for QvLauncherRun; a missing call or folder counts as not Play.
 */
#include "run/setup_window_slot.h"

#include "host/setup_launcher.h"

int QvLauncherSetupWindow(const QvLauncherSetupCall* call) {
  if (!call || !call->folder) return 0;
  return QvLauncherRun(call->folder->folder, call->romPath, call->dataReady);
}
