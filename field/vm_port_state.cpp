/*
 * Keeps one process-wide record and packs it, followed by the loaded-map marks, into a flat block
 * whose layout is the same for saving and restoring.
 */
#include "field/vm_port_state.h"

#include <cstring>

#include "field/location_load.h"

static QvVmPortState g_state;

QvVmPortState* QvVmPortStateGet() { return &g_state; }

void QvVmSoundPortsSet(const uint8_t ports[4]) {
  if (ports) memcpy(g_state.soundPorts, ports, sizeof g_state.soundPorts);
}

int32_t QvVmPortStateBlock(void* buffer, int save) {
  constexpr int32_t size = int32_t(sizeof(QvVmPortState)) + kQvFieldMapLoadMarks;
  if (!buffer) return size;
  uint8_t* b = static_cast<uint8_t*>(buffer);
  uint8_t* marks = QvFieldMapLoadMarks();
  if (save) {
    // Raw struct bytes come first, so a block fits only a build with the same struct layout and
    // mark count.
    memcpy(b, &g_state, sizeof g_state);
    memcpy(b + sizeof g_state, marks, kQvFieldMapLoadMarks);
  } else {
    memcpy(&g_state, b, sizeof g_state);
    memcpy(marks, b + sizeof g_state, kQvFieldMapLoadMarks);
  }
  return size;
}

void QvVmPortStateTestReset() { g_state = QvVmPortState{}; }
