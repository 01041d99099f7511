/*
 * Lays out chest records, message strings and dictionary words in a synthetic ROM, each found
 * through a table of 16-bit pointers. Record pointers count from the record area, message and word
 * pointers from the message bank. Text is first turned into codes, and the resulting bytes are
 * then handed to the message or word writer.
 */
#include "support/chest_rom.h"

namespace {
constexpr int32_t kMessageBank = 0x1E0000;
constexpr int32_t kMessagePointers = 0x1EFF00;
constexpr int32_t kDictionaryPointers = 0x1EF9BE;
}  // namespace

void QvTestChestTablePut(QvTestRom& rom, const std::vector<QvTestChestLocation>& locations, uint16_t first) {
  uint16_t at = first;
  size_t next = 0;
  // A location's records lie between its pointer and the next one, hence the 513th pointer. With
  // first 0 and two records at location 3 alone, pointers 0-3 are 0 and pointers 4-512 are 8.
  for (int32_t a = 0; a <= 512; a++) {
    QvTestRomPut16(rom, kQvTestChestPointers + 2 * a, at);
    // Only the next unplaced location is compared, so the list must rise without duplicates; an
    // entry out of order would hold back itself and those after it.
    if (next < locations.size() && locations[next].location == a) {
      for (const QvTestChestRecord& r : locations[next].records) {
        QvTestRomPut16(rom, kQvTestChestRecords + at, r.position);
        QvTestRomPut16(rom, kQvTestChestRecords + at + 2, r.payload);
        at = uint16_t(at + 4);
      }
      next++;
    }
  }
}

static uint8_t Code(char c) {
  if (c >= 'A' && c <= 'Z') return uint8_t(160 + (c - 'A'));
  if (c >= 'a' && c <= 'z') return uint8_t(186 + (c - 'a'));
  if (c >= '0' && c <= '9') return uint8_t(212 + (c - '0'));
  switch (c) {
    case '!': return 222;
    case '?': return 223;
    case '/': return 224;
    case '"': return 225;
    case ':': return 227;
    case '&': return 228;
    case '(': return 229;
    case ')': return 230;
    case '\'': return 231;
    case '.': return 232;
    case ',': return 233;
    case '=': return 234;
    case '-': return 235;
    case '+': return 236;
    case '%': return 237;
    case '\n': return 6;
    case '#': return 13;
    case '@': return 31;
    default: return 238;  // a space
  }
}

std::vector<uint8_t> QvTestChestText(const std::string& text) {
  std::vector<uint8_t> out;
  for (char c : text) out.push_back(Code(c));
  return out;
}

void QvTestChestMessagePut(QvTestRom& rom, int kind, uint16_t pointer, const std::vector<uint8_t>& codes) {
  QvTestRomPut16(rom, kMessagePointers + 2 * kind, pointer);
  std::vector<uint8_t> bytes = codes;
  bytes.push_back(0);
  QvTestRomPutBlock(rom, kMessageBank + pointer, bytes);
}

void QvTestChestWordPut(QvTestRom& rom, uint8_t code, uint16_t pointer, const std::vector<uint8_t>& bytes) {
  QvTestRomPut16(rom, kDictionaryPointers + 2 * code, pointer);
  QvTestRomPut8(rom, kMessageBank + pointer, uint8_t(bytes.size()));
  QvTestRomPutBlock(rom, kMessageBank + pointer + 1, bytes);
}
