/*
 * Resets the option block, freeing its two buffers first, so a new block must start out zeroed.
 */
#include "run/command_line.h"

#include <cstdlib>

void QvRunCommandLineReset(QvRunCommandLine* cl) {
  if (!cl) return;
  free(cl->walkFileText);
  free(cl->testCapture);
  *cl = QvRunCommandLine{};
  cl->startScene = 1;
  cl->talkObject = -1;
  cl->startX = -1;
  cl->startY = -1;
  cl->reenterLocation = -1;
  cl->testCapturePath = kQvRunTestCaptureDefault;
}
