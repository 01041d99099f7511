// Fixtures of the enemies' deaths: the reward records, the dissolve rates,
// the dissolve's lead-in and the death tint placed in a synthetic ROM, and a
// test-only table pack with the dissolve's length and a made-up dither
// (not the game's), loaded while the guard lives.
#pragma once

#include <cstdint>

#include "support/synthetic_rom.h"

inline constexpr int32_t kQvTestRewards = 0x0C5E00;     // 7 bytes by enemy id
inline constexpr int32_t kQvTestFadeRates = 0x0EF156;   // a word by graphics kind 0-7
inline constexpr int32_t kQvTestLeadIn = 0x0D00C0;      // the dissolve's lead-in in steps
inline constexpr int32_t kQvTestDeathTint = 0x0EEFE1;   // 9 bytes for $CCD9-$CCE1

struct QvTestReward {
  uint16_t xp, gold;
  uint8_t drop, charm, tp;
};
void QvTestRomReward(QvTestRom& rom, int32_t enemyId, const QvTestReward& r);

// The made-up dither: entry i of the 8 x 8 tile is (i * 5) AND 63.
uint8_t QvTestDitherAt(int32_t i);

class QvTestDissolvePack {
 public:
  explicit QvTestDissolvePack(int32_t steps);
  ~QvTestDissolvePack();
  QvTestDissolvePack(const QvTestDissolvePack&) = delete;
  QvTestDissolvePack& operator=(const QvTestDissolvePack&) = delete;
  int Loaded() const { return loaded_; }

 private:
  int loaded_ = 0;
};
