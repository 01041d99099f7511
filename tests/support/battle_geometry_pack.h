// A test-only table pack for the battle's geometry: the three bearing tables
// filled with made-up values (not the game's) that make each rule visible,
// loaded into the registry while the guard lives; every table reads as zeros
// again afterwards.
#pragma once

#include <cstdint>
#include <vector>

// Made-up arctangent cells: row 0 (level vectors) 0, column 0 (vertical
// ones) 64, any other cell (row, col) 3 row + col.
uint8_t QvTestAtanCell(int32_t row, int32_t col);
// Made-up facing codes: the bearing's quarter (bearing >> 6).
uint8_t QvTestFaceCode(int32_t bearing);
// Made-up sine magnitudes: 255 at angles 10 and 138, 1 at 200, 64 at 64 and
// 192, else the angle's low 7 bits; bytes 1-3 of each entry hold 0xEE.
uint8_t QvTestSinByte(int32_t angle);

class QvTestGeometryPack {
 public:
  QvTestGeometryPack();
  ~QvTestGeometryPack();
  QvTestGeometryPack(const QvTestGeometryPack&) = delete;
  QvTestGeometryPack& operator=(const QvTestGeometryPack&) = delete;
  // 1 when the pack loaded.
  int Loaded() const { return loaded_; }

 private:
  int loaded_ = 0;
};
