/*
 * Builds byte records for the naming screen's pictures, whole or deliberately of the wrong length.
 * Each builder writes its header, appends the pixels row by row and applies the length change
 * last, so the header still states the full size when the data is cut. Pixels encode their own
 * position, which lets a test tell from a colour where it was read.
 */
#include "support/naming_assets.h"

#include <algorithm>

#include "base/le.h"

// Coordinates wrap at 256: column 300 gives a red value of 44.
std::array<uint8_t, 3> QvTestNamingPixel(int32_t column, int32_t row, uint8_t tag) {
  return {uint8_t(column & 0xFF), uint8_t(row & 0xFF), tag};
}

// A cut longer than the record empties it. A 2 x 2 picture with a two-byte header has 14 bytes: -4
// leaves 10, and -20 leaves none.
static void Resize(std::vector<uint8_t>& out, int32_t extra) {
  if (extra > 0) out.resize(out.size() + size_t(extra), 0);
  if (extra < 0) out.resize(size_t(-extra) < out.size() ? out.size() - size_t(-extra) : 0);
}

static void PixelsAppend(std::vector<uint8_t>& out, int32_t width, int32_t height, uint8_t tag) {
  for (int32_t r = 0; r < height; r++)
    for (int32_t c = 0; c < width; c++) {
      std::array<uint8_t, 3> p = QvTestNamingPixel(c, r, tag);
      out.insert(out.end(), p.begin(), p.end());
    }
}

std::vector<uint8_t> QvTestNamingRgb8(int32_t width, int32_t height, uint8_t tag, int32_t extra) {
  std::vector<uint8_t> out = {uint8_t(width), uint8_t(height)};
  PixelsAppend(out, width, height, tag);
  Resize(out, extra);
  return out;
}

std::vector<uint8_t> QvTestNamingRgb16(int32_t width, int32_t height, uint8_t tag, int32_t extra) {
  std::vector<uint8_t> out(4, 0);
  QvPutLe16(&out[0], uint16_t(width));
  QvPutLe16(&out[2], uint16_t(height));
  PixelsAppend(out, width, height, tag);
  Resize(out, extra);
  return out;
}

std::vector<uint8_t> QvTestNamingOverlay(int32_t x, int32_t y, int32_t width, int32_t height, uint8_t tag,
                                         int32_t extra) {
  std::vector<uint8_t> out(8, 0);
  // Negative positions are stored in two's complement, so -1 becomes 0xFFFF.
  QvPutLe16(&out[0], uint16_t(x));
  QvPutLe16(&out[2], uint16_t(y));
  QvPutLe16(&out[4], uint16_t(width));
  QvPutLe16(&out[6], uint16_t(height));
  PixelsAppend(out, width, height, tag);
  Resize(out, extra);
  return out;
}

QvTestNamingMark::QvTestNamingMark(int32_t w, int32_t h) : width(w), height(h) {
  for (int32_t k = 0; k < w * h; k++) cells.insert(cells.end(), {1, 2, 3, 0});
}

QvTestNamingMark& QvTestNamingMark::Cell(int32_t column, int32_t row, std::array<uint8_t, 3> rgb, uint8_t drawn) {
  // A cell outside the picture is ignored, and the chain of calls goes on.
  if (column < 0 || column >= width || row < 0 || row >= height) return *this;
  // Cells are row-major, four bytes each: column 1, row 1 of a 3-wide mark starts at byte 16.
  uint8_t* c = &cells[4 * size_t(row * width + column)];
  c[0] = rgb[0];
  c[1] = rgb[1];
  c[2] = rgb[2];
  c[3] = drawn;
  return *this;
}

// Replaces the earlier count; repeated calls do not add up.
QvTestNamingMark& QvTestNamingMark::Extra(int32_t count) {
  extra = count;
  return *this;
}

std::vector<uint8_t> QvTestNamingMark::Bytes() const {
  std::vector<uint8_t> out(2 + cells.size(), 0);
  out[0] = uint8_t(width);
  out[1] = uint8_t(height);
  std::copy(cells.begin(), cells.end(), out.begin() + 2);
  // The length change touches only the copy, so Bytes can be called again with the same result.
  Resize(out, extra);
  return out;
}

void QvTestNamingGridPut(QvTestRom& rom, const std::array<uint8_t, 80>& codes) {
  QvTestRomPutBlock(rom, QvTestRomAt(0xFFC9AC), std::span<const uint8_t>(codes.data(), codes.size()));
}
