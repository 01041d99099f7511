// Event-script blobs for tests, laid out as the game's: byte 0 the object
// count, sixteen little-endian function pointers an object, then the code.
// Function pointers are code offsets plus 32 x the count byte. The code
// begins with one $00 byte, so no function starts at code offset 0.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <vector>

struct QvTestScript {
  // objects: how many objects have function tables here; count: byte 0
  // (the table is 32 x count bytes; -1 takes objects).
  explicit QvTestScript(int objects, int count = -1);

  // Function f of the object starts at the end of the code; returns the offset.
  int32_t Func(int object, int f);
  // Function f of the object starts at a code offset (outside the code too).
  void FuncAt(int object, int f, int32_t offset);
  // Appends bytes; returns the offset of the first.
  int32_t Ops(std::initializer_list<uint8_t> bytes);
  // Appends n copies of a byte; returns the offset of the first.
  int32_t Fill(uint8_t byte, int n);
  int32_t Here() const { return int32_t(code.size()); }
  // 32 x count: a code offset plus this is the game's script address.
  uint32_t Base() const { return uint32_t(count) * 32; }

  std::vector<uint8_t> Bytes() const;

  int objects;
  uint8_t count;
  std::vector<std::array<int32_t, 16>> funcs;  // code offsets; INT32_MIN: pointer 0
  std::vector<uint8_t> code;
};
