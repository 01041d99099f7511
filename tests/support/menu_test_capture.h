// A made-up work-RAM capture for the menu test: a two-member party with its
// character records, the play time, the gold and a bag, on top of a capture
// of the lead's words. The record's further words that the menus' panels
// show (maximum HP, MP, maximum MP) lie at offsets of this fixture's own.
#pragma once

#include <cstdint>
#include <vector>

struct QvWram;

inline constexpr uint32_t kQvTestHpMaxAt = 0x05, kQvTestMpAt = 0x07, kQvTestMpMaxAt = 0x09;

struct QvTestMenuMember {
  uint8_t level;
  uint16_t hp, hpMax, mp, mpMax;
  uint8_t pwr, spdByte, mdef;  // spdByte: the record's byte (the screen shows it plus 1)
  uint16_t next;
  uint8_t weapon;
};

struct QvTestMenuCapture {
  uint8_t party[3] = {0x00, 0x01, 0x80};
  QvTestMenuMember members[2] = {{1, 70, 70, 8, 8, 5, 12, 2, 20, 0x11}, {1, 65, 65, 12, 12, 4, 9, 3, 24, 0x12}};
  uint8_t hours = 8, minutes = 28;
  uint32_t gold = 400;
  std::vector<uint8_t> bag = {0x01, 0x02};  // ids from $2400
  uint16_t location = 0x0013;
  uint8_t lock = 0x00;  // $7F:01DF
};

// The 131,072 bytes of the capture.
std::vector<uint8_t> QvTestMenuCaptureRam(const QvTestMenuCapture& c);
// A member's record (character n at $2600 + 80 x n) written into a work RAM.
void QvTestMenuMemberWrite(QvWram* w, int member, const QvTestMenuMember& m);
