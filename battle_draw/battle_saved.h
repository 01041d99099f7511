// What the host keeps of the field while a battle is shown over it: the
// battle's copies of the sprite table and of the video memory that the
// battle picture is composed over, and the flags of the staging and the
// teardown.
//
// One record a process, like the battle module's own state: the staging, the
// teardown and the battle picture reach it through QvBattleHostSavedGet,
// since their calls carry the field state and the battle context only.
#pragma once

#include <cstdint>

// $0700-$091F: the sprite table and its high bits.
inline constexpr uint32_t kQvBattleOamFirst = 0x0700;
inline constexpr int32_t kQvBattleOamBytes = 544;
// $0920-$1DFF, saved at $7F:2000 while the battle runs.
inline constexpr uint32_t kQvBattleFieldSaveFirst = 0x0920;
inline constexpr int32_t kQvBattleFieldSaveBytes = 5344;
inline constexpr uint32_t kQvBattleFieldSaveAt = 0x2000;  // in bank $7F
// The staged records $29B0-$29EF as the staging wrote them.
inline constexpr uint32_t kQvBattleStagedFirst = 0x29B0;
inline constexpr int32_t kQvBattleStagedBytes = 64;

// The field's bytes from $0100 that the staging keeps for the teardown.
inline constexpr uint32_t kQvBattleLowFirst = 0x0100;
inline constexpr int32_t kQvBattleLowBytes = 0x7B;

struct QvBattleHostSaved {
  uint8_t oam[kQvBattleOamBytes];  // $0700-$091F at the staging
  uint8_t vram[65536];             // the video-memory image at the staging
  uint8_t staged[kQvBattleStagedBytes];  // $29B0-$29EF right after the staging wrote them
  int32_t imagesValid;      // oam and vram hold the staging's copies
  int32_t revealUploaded;   // the reveal upload ran (cleared at the staging)
  int32_t positionsRestored;  // the teardown put the final positions back
  int32_t fieldSaved;       // $0920-$1DFF are at $7F:2000
  int32_t stagedValid;      // staged holds a staging's bytes
  int32_t mapMarksClear;    // clear the tile-map change marks at the next location fill (the run driver takes it)
  uint8_t finalPositions[34];  // $1D0C-$1D2D at the teardown
  // $0100-$017A at the staging (the location word, the field's screen and
  // counter bytes): the battle's own tables reuse them.
  uint8_t low[kQvBattleLowBytes];
  uint8_t pad[3];
};
static_assert(sizeof(QvBattleHostSaved) == 544 + 65536 + 64 + 6 * 4 + 34 + kQvBattleLowBytes + 3);

QvBattleHostSaved* QvBattleHostSavedGet();
// Byte i of the staged records ($29B0 + i); 0 outside them or before a staging.
uint8_t QvBattleHostStagedByte(int32_t i);
// Test-only: zeroes the record.
void QvBattleHostSavedTestReset();
