// The battle's callback table to the host's sound side. The host fills the
// cookie, the post and the voice count always, and the last three only while
// the sound-call timing rule is on; every caller tests a slot before it
// calls it. The battle keeps its own copy (one battle engine a process).
#pragma once

#include <cstdint>

struct QvBattleHostOps {
  void* cookie;  // passed first to every operation (the audio host)
  // Posts the sound command block $1E00-$1E03 of the image.
  int (*postBlock)(void* cookie, uint8_t* wram);
  // The sound side's active voices.
  int (*voiceCount)(void* cookie);
  // Posts the block as from that scan line of the frame; the vertical
  // blanks the post crossed.
  int32_t (*postAtLine)(void* cookie, uint8_t* wram, int32_t line, int pastIntro);
  // Runs the sound side for one game frame.
  void (*frameRun)(void* cookie);
  // Sound output port n ($2140 + n).
  int32_t (*portRead)(void* cookie, int32_t port);
};

// Copies the six slots and marks the table installed; a null table, or one
// without its post, uninstalls it (the battle is silent then).
void QvBattleHostOpsSet(const QvBattleHostOps* ops);
// The installed table, or null.
const QvBattleHostOps* QvBattleHostOpsGet();
