/*
 * Builds 8 KB save images and spoils them in set ways. A slot is written in three stages: filler,
 * then the chosen fields over it, then the sum, which covers all 2,560 bytes and so has to follow
 * every other write to them. The two spoiling functions change a byte by XOR, so a second call
 * undoes the first.
 */
#include "tests/support/sram_image.h"

static constexpr int32_t kSlotBytes = 2560;

std::vector<uint8_t> QvTestSramImage() { return std::vector<uint8_t>(kQvTestSramBytes, 0xFF); }

uint16_t QvTestSramSum(const uint8_t* slot) {
  uint32_t sum = 0, carry = 0;
  for (int32_t k = 0; k < kSlotBytes / 2; k++) {
    // With k = 0 this is the word at 2558, with k = 1279 the word at 0. The carry of that last
    // addition is dropped.
    const int32_t at = kSlotBytes - 2 - 2 * k;
    sum += uint32_t(slot[at] | slot[at + 1] << 8) + carry;
    carry = sum >> 16;
    sum &= 0xFFFF;
  }
  return uint16_t(sum);
}

static void Put16(uint8_t* p, uint16_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}

static void SumStore(std::vector<uint8_t>* image, int32_t slot) {
  Put16(image->data() + 0x1FF0 + 2 * slot, QvTestSramSum(image->data() + 0x0A00 * slot));
}

void QvTestSramSlotPut(std::vector<uint8_t>* image, int32_t slot, const QvTestSaveSlot& s) {
  if (!image || image->size() < size_t(kQvTestSramBytes) || slot < 0 || slot > 2) return;
  uint8_t* b = image->data() + 0x0A00 * slot;
  for (int32_t j = 0; j < kSlotBytes; j++) b[j] = uint8_t(j * 13 + 7 * slot + s.seed);
  b[0x580] = s.lead;  // $2980: the party order
  for (int32_t e = 1; e < 9; e++) b[0x580 + e] = 0x80;
  b[0x212 + 80 * (s.lead & 7)] = s.level;  // $2600 + 80 x member + $12
  b[0x591] = uint8_t((b[0x591] & 0xF8) | (s.style & 7));  // $2991
  Put16(b + 0x59C, s.saveCount);                          // $299C
  b[0x5E0] = uint8_t(s.gold), b[0x5E1] = uint8_t(s.gold >> 8), b[0x5E2] = uint8_t(s.gold >> 16);
  // $0400-$0405: frames, seconds, minute units and tens, hour units and tens.
  b[0x5E3] = 17, b[0x5E4] = 45;
  // Units come first: 34 minutes give 4, then 3. Minute tens wrap at 6, so 75 minutes would be
  // stored as 15.
  b[0x5E5] = s.minutes % 10, b[0x5E6] = s.minutes / 10 % 6;
  b[0x5E7] = s.hours % 10, b[0x5E8] = s.hours / 10 % 10;
  Put16(b + 0x5F3, s.location);  // $0100
  SumStore(image, slot);
  (*image)[0x1FF8 + 2 * slot] = 0x1B;
  (*image)[0x1FF9 + 2 * slot] = 0xE4;
}

void QvTestSramSumBreak(std::vector<uint8_t>* image, int32_t slot) {
  if (!image || slot < 0 || slot > 2) return;
  (*image)[0x1FF0 + 2 * slot] ^= 1;
}

void QvTestSramTailChange(std::vector<uint8_t>* image, int32_t slot) {
  if (!image || slot < 0 || slot > 2) return;
  (*image)[0x0A00 * slot + 2100 + 157] ^= 0x5A;
}
