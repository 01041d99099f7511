/*
 * Walks the lead in a straight line with the field's own step routine, prints where it stopped,
 * then tears down the scene and the assets. The walk changes run->leadX and run->leadY in place,
 * so the start is saved first for the printed line.
 */
#include "run/walk_test.h"

#include <cstdio>

#include "base/env_switch.h"
#include "data/asset_container.h"
#include "field/field_scene.h"
#include "field/host_field.h"
#include "field/pad_word.h"
#include "render/text_font.h"
#include "run/run_record.h"

static QvEnvSwitch g_swRun{"QV_RUN"};

void QvRunWalkTestReset() { QvEnvForget(&g_swRun); }

static constexpr int kWalkSteps = 900;

static void Direction(char letter, int* dx, int* dy) {
  *dx = letter == 'r' ? 1 : letter == 'l' ? -1 : 0;
  *dy = letter == 'd' ? 1 : letter == 'u' ? -1 : 0;
}

int QvRunWalkTestSteps(QvRun* run) {
  if (!run) return 0;
  const char letter = run->cl.walkDirection;
  int dx = 0, dy = 0;
  Direction(letter, &dx, &dy);
  QvFieldState* s = run->scene.state;
  // Without a field state the lead index falls back to 1.
  const int lead = s ? QvFieldLeadIndex(s) : 1;
  const int running = QvEnvSet(&g_swRun);
  const double startX = run->leadX, startY = run->leadY;
  int steps = 0;
  while (steps < kWalkSteps) {
    int layer = 0;
    // A refused step leaves the loop before it is counted.
    if (!QvFieldLeadStep(&run->scene, s, lead, &layer, &run->leadX, &run->leadY, dx, dy, running, 1, nullptr,
                         nullptr))
      break;
    steps++;
  }
  // Sixteen units make a tile, so times 16 gives 256ths of a tile and the mask keeps the part
  // within it: 100.5 becomes 1608, and 72 of 256.
  const int subX = int(run->leadX * 16) & 255;
  const int subY = int((run->leadY - 1) * 16) & 255;
  printf("walktest: scene %d dir %c: (%.1f,%.1f) -> (%.1f,%.1f) subtile=(%d,%d)/256 %d steps %s\n",
         int(run->cl.startScene), letter, startX / 16, startY / 16, run->leadX / 16, run->leadY / 16, subX, subY,
         steps, steps < kWalkSteps - 1 ? "BLOCKED" : "open");
  fflush(stdout);
  return steps;
}

int QvRunWalkTest(QvRun* run) {
  if (!run) return 0;
  QvRunWalkTestSteps(run);
  QvFieldSceneFree(&run->scene);
  run->field = nullptr;
  run->drawScene = nullptr;
  QvTextAssetsLoad(nullptr);  // the text box's fonts point into the container
  QvAssetClose(&run->container);
  run->assets = nullptr;
  return 0;
}
