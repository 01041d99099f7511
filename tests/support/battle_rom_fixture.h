// The battle's ROM tables in a synthetic image: the random table, enemy
// headers with their pointer and animation-table entries, the party
// characters' table entries, and the image installed as the program-wide one
// (whole or cut short) for the readers that look it up themselves.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "support/synthetic_rom.h"

// 256 bytes at the random table's offset.
void QvTestBattleRomRandTable(QvTestRom& rom, std::span<const uint8_t> bytes);

// One enemy's 10-byte header and the table entries its indexes select.
struct QvTestBattleEnemy {
  uint8_t gfxIndex, frameIndex, paletteIndex, animIndex, flags;
  uint8_t halfWidth, height;  // header bytes 7 and 8
  uint32_t gfxPtr, framePtr;  // 24-bit console pointers
  uint16_t poseTable;         // animation table 1's entry (bank $24 offset)
  uint16_t nextPoseTable;     // the entry after it: 4 x the facing stride on
  uint16_t secondTable;       // animation table 2's entry
};
void QvTestBattleRomEnemy(QvTestRom& rom, int32_t id, const QvTestBattleEnemy& e);

// Character c's entries of the same four tables.
struct QvTestBattlePc {
  uint32_t framePtr, sheetPtr;
  uint16_t poseTable, nextPoseTable, ladderTable;
};
void QvTestBattleRomPc(QvTestRom& rom, int32_t c, const QvTestBattlePc& p);

// A copy of the first len bytes of rom (all of them for len < 0) as the
// program-wide image while the guard lives; the copy is exactly that long, so
// a reader that reads past a short image's end reads outside the buffer (the
// sanitizers catch it); a length of 0 installs no image. The image is
// forgotten on both ends.
class QvTestBattleRomInstall {
 public:
  explicit QvTestBattleRomInstall(const QvTestRom& rom, int32_t len = -1);
  ~QvTestBattleRomInstall();
  QvTestBattleRomInstall(const QvTestBattleRomInstall&) = delete;
  QvTestBattleRomInstall& operator=(const QvTestBattleRomInstall&) = delete;
  // The installed copy: where the readers' pointers point.
  const uint8_t* Bytes() const { return bytes_.data(); }

 private:
  std::vector<uint8_t> bytes_;
};

// A reader and the image length it needs: ok() holds on an image of exactly
// need bytes and fails on one a byte shorter and on none.
struct QvTestRomNeed {
  const char* what;
  int32_t need;
  std::function<bool()> ok;
};
// Checks each case on the three images cut from rom (gtest expectations).
void QvTestExpectRomNeeds(const QvTestRom& rom, std::span<const QvTestRomNeed> cases);

// An item's flag byte (bit 7: usable in battle) and target area code.
void QvTestBattleRomItem(QvTestRom& rom, int32_t id, uint8_t flags, uint8_t area);
// A tech's area code and flag byte.
void QvTestBattleRomTech(QvTestRom& rom, int32_t tech, uint8_t area, uint8_t flags);
// A tech's participant set n (three characters, 0xFF none) and its three
// costs through cost slots 3 tech .. 3 tech + 2.
void QvTestBattleRomTechParty(QvTestRom& rom, int32_t tech, int32_t n, const uint8_t chars[3],
                              const uint8_t costs[3]);
// Character c's single techs: first, and the first of the next character.
void QvTestBattleRomCharTechs(QvTestRom& rom, int32_t c, uint8_t first, uint8_t next);
// The seats' tech-list bases and record offsets from $1A80.
void QvTestBattleRomTechBases(QvTestRom& rom, const uint8_t listBase[3], const uint16_t recordOffset[3]);
