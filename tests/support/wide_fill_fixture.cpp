/*
 * Produces a patterned three-layer scene and a one-room widescreen data file. Both are computed
 * from the arguments alone, so equal arguments give equal frames.
 */
#include "support/wide_fill_fixture.h"

#include "support/wide_data_writer.h"

QvTestSceneDesc QvTestWideFillScene(uint8_t designation, uint8_t maths) {
  QvTestSceneDesc d = QvTestSceneStandard();
  d.designation = designation;
  d.maths = maths;
  // As x moves the index by 3, a row alternates between two entries three apart: row 1 of layer 0
  // takes entries 5 and 2, both 511.
  static constexpr uint16_t kPick[3][6] = {{511, 1, 511, 3, 511, 511}, {2, 7, 511, 4, 5, 6}, {1, 511, 2, 1, 511, 2}};
  for (int layer = 0; layer < 3; layer++)
    for (int y = 0; y < 14; y++)
      for (int x = 0; x < 16; x++) QvTestSceneCell(d, layer, x, y, kPick[layer][(x * 3 + y * 5 + layer) % 6]);
  return d;
}

std::vector<uint8_t> QvTestWideFillRoomFile(int32_t location, int32_t grid_width, bool uniform) {
  QvTestWideFile f;
  std::vector<uint8_t> bank(65536, 0);
  for (int y = 0; y < 16; y++)
    for (int x = 0; x < 64; x++)
      bank[size_t(y * 256 + x)] = uint8_t(x < 16 ? 9 : x < 32 ? 12 : x < 48 ? (x + y) % 7 : 20 + (x ^ y) % 5);
  f.BankBytes(bank);
  QvTestWideRoomRecord r;
  r.number = uint16_t(location);
  r.width = uint8_t(grid_width);
  r.height = 14;
  const size_t plane = size_t(grid_width) * 14;
  r.cells.assign(5 * plane, 0);
  for (int y = 0; y < 14; y++) {
    for (int x = 0; x < grid_width; x++) {
      const size_t at = size_t(y * grid_width + x);
      if (uniform) {
        if ((x + y) % 3) r.cells[at] = 257;
        continue;
      }
      // At most one of the first three planes gets a cell: k = 0-2 the first, 3-4 the second, 6
      // the third, and the rest leave a gap.
      const int k = (x * 5 + y * 3) % 11;
      if (k < 3)
        r.cells[at] = uint16_t(257 + k);
      else if (k < 5)
        r.cells[plane + at] = uint16_t(258 + k);
      else if (k == 6)
        r.cells[2 * plane + at] = 259;
      // The fourth plane has its own pattern, with a gap wherever x + 2y is a multiple of 4.
      if ((x + 2 * y) % 4 != 0) r.cells[3 * plane + at] = uint16_t(257 + (x + y) % 4);
    }
  }
  r.banks.push_back({1, 0});
  f.Room(r);
  return f.Bytes();
}
