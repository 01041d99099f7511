// What the ported op handlers keep beside the work RAM, one set a process:
// the change flags of the staging area $C800-$DFFF with the snapshot taken
// for a battle's hand-over, and the copy of the four sound output ports that
// the peek ops read. The run-ahead saves and restores it as one block.
#pragma once

#include <cstdint>

inline constexpr uint32_t kQvStagingFirst = 0x7EC800;
inline constexpr uint32_t kQvStagingEnd = 0x7EE000;
inline constexpr int kQvStagingWords = 3072;

struct QvVmPortState {
  uint8_t trackFlags[kQvStagingWords];    // 1: the game's own routines rewrote the word
  uint8_t trackSnapshot[kQvStagingWords];  // the flags at the snapshot
  uint8_t stagingSnapshot[2 * kQvStagingWords];
  int32_t snapshotTaken;
  uint8_t soundPorts[4];                   // refreshed by the run driver before each field frame
};

QvVmPortState* QvVmPortStateGet();
// The sound output ports as the active sound side reads them.
void QvVmSoundPortsSet(const uint8_t ports[4]);
// With a null buffer the block's size in bytes; else copies the state and
// the loaded-map marks into the buffer (save) or back from it (restore).
int32_t QvVmPortStateBlock(void* buffer, int save);
// Test-only: every flag, snapshot and port back to 0.
void QvVmPortStateTestReset();
