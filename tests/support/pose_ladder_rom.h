// The party's pose ladders in a synthetic ROM: every character's pose table
// and ladder table laid out in bank $24 at made-up offsets (not the game's),
// the bytes of one window put at its entries, the fallen poses; and a
// test-only table pack holding the lead's attack trajectory, loaded while
// the guard lives.
#pragma once

#include <cstdint>
#include <span>

#include "support/synthetic_rom.h"

// Character c's pose table at bank $24 + $4000 + $400 c (facing f at
// + $100 f), its ladder table at bank $24 + $8000 + $100 c.
inline constexpr int32_t kQvTestPcPoseStride = 0x100;
int32_t QvTestPcPoseAt(int32_t c, int32_t facing, int32_t window, int32_t entry);
int32_t QvTestPcLadderAt(int32_t c, int32_t window, int32_t entry);
// The table entries of characters 0-6 (and the one after the last).
void QvTestPcLadderLayout(QvTestRom& rom);
// Ladder bytes from entry 0 of the window on.
void QvTestPcLadderPut(QvTestRom& rom, int32_t c, int32_t window, std::span<const uint8_t> dwells);
// Pose bytes of one facing, from entry 0 of the window on.
void QvTestPcPosesPut(QvTestRom& rom, int32_t c, int32_t facing, int32_t window, std::span<const uint8_t> poses);
// The fallen pose of character c at facing f.
inline constexpr int32_t kQvTestFallenPoses = 0x115F42;
void QvTestPcFallenPut(QvTestRom& rom, int32_t c, int32_t facing, uint8_t pose);

// The made-up trajectory: entry i's pose byte (byte 3); bytes 0-2 hold $EE.
uint8_t QvTestTrajPose(int32_t i);

// A pack with every table zero but qvTavinAttackTraj (91 entries of 4 bytes).
class QvTestLeadTrajPack {
 public:
  QvTestLeadTrajPack();
  ~QvTestLeadTrajPack();
  QvTestLeadTrajPack(const QvTestLeadTrajPack&) = delete;
  QvTestLeadTrajPack& operator=(const QvTestLeadTrajPack&) = delete;
  int Loaded() const { return loaded_; }

 private:
  int loaded_ = 0;
};
