/*
 * Moves the process into a temporary folder, resets process-wide debug state and builds a run
 * around a small field state; the destructor frees the state and moves back.
 */
#include "support/debug_state_rig.h"

#include <unistd.h>

#include <climits>
#include <vector>

#include "field/field_state.h"
#include "field/wram.h"
#include "render/vram_image.h"
#include "run/debug_keys.h"
#include "run/run_record.h"
#include "run/state_round_trip.h"
#include "support/state_file_seeds.h"

QvTestDebugStateRig::QvTestDebugStateRig(int location) : run(new QvRun{}) {
  char cwd[PATH_MAX];
  if (getcwd(cwd, sizeof cwd)) oldCwd = cwd;
  // Stopping here leaves state null and the run without a field, so no setup continues in the
  // wrong folder.
  if (chdir(dir.path.c_str()) != 0) return;
  QvDebugKeysTestReset();
  QvRunStateRoundTripTestReset();
  QvVramImageTestReset();
  const std::vector<uint8_t> script = QvTestStateFileSeedScript();
  state = QvFieldStateCreate(nullptr, script.data(), int32_t(script.size()), nullptr);
  if (state) QvWramWrite16(state->wram, 0x7E0100, uint32_t(location));
  run->field = state;
  run->running = 1;
  run->trans.currentLocation = location;
  run->leadX = 40;
  run->leadY = 56;
  run->leadStepFacing = 2;
  run->leadFacing = 3;
}

QvTestDebugStateRig::~QvTestDebugStateRig() {
  if (state) QvFieldStateFree(state);
  QvDebugKeysTestReset();
  QvRunStateRoundTripTestReset();
  // This body runs before dir is destroyed, so the process has left the temporary folder by then.
  if (!oldCwd.empty() && chdir(oldCwd.c_str()) != 0) oldCwd.clear();
}
