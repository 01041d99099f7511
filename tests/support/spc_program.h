// 64 KB sound-RAM images with hand-assembled SPC700 code, for the cost
// table's tests and seeds. Nothing in them comes from the game.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

struct QvTestSpcImage {
  std::vector<uint8_t> ram = std::vector<uint8_t>(65536, 0);
  // Bytes from address at on, wrapping at $FFFF.
  void Put(uint16_t at, std::initializer_list<uint8_t> bytes);
  void Word(uint16_t at, uint16_t value);
  const uint8_t* data() const { return ram.data(); }
};

// The small driver block of the build tests: code at $0200-$021F with a call,
// a branch, a handler reached only through the first handler table ($1544)
// and dead bytes between them.
inline constexpr uint16_t kQvTestSndtBase = 0x0200;
inline constexpr uint16_t kQvTestSndtLength = 0x0020;
inline constexpr uint16_t kQvTestSndtHandler = 0x0218;
QvTestSpcImage QvTestSndtDriver();
