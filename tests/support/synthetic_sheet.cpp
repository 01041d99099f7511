/*
 * Gathers palette, tiles and frames in memory and writes them out only in Bytes(). Adding a tile
 * or frame returns its index, which later Cell and Group calls take; the setters return the
 * builder so that calls chain. Frames hold room for the largest mode, so the mode may change until
 * Bytes() picks how much of each frame to write. The two functions at the end build a ready-made
 * block sheet and a separate animation blob.
 */
#include "support/synthetic_sheet.h"

#include "base/le.h"

QvTestSheetBuilder::QvTestSheetBuilder(int32_t m) : mode(uint8_t(m)) {}

QvTestSheetBuilder& QvTestSheetBuilder::Mode(int32_t m) {
  mode = uint8_t(m);
  return *this;
}

QvTestSheetBuilder& QvTestSheetBuilder::Colour(int32_t k, uint8_t r, uint8_t g, uint8_t b) {
  if (k >= 0 && k < 16) {
    palette[size_t(3 * k)] = r;
    palette[size_t(3 * k + 1)] = g;
    palette[size_t(3 * k + 2)] = b;
  }
  return *this;
}

static uint8_t PatternPixel(char ch) {
  if (ch >= '1' && ch <= '9') return uint8_t(ch - '0');
  if (ch >= 'a' && ch <= 'f') return uint8_t(ch - 'a' + 10);
  if (ch >= 'A' && ch <= 'F') return uint8_t(ch - 'A' + 10);
  return 0;
}

int32_t QvTestSheetBuilder::Tile(std::initializer_list<const char*> rows) {
  std::array<uint8_t, 64> pixels{};
  int32_t r = 0;
  for (const char* row : rows) {
    if (r >= 8) break;
    // The row test stops at a null pointer or at the terminator, so a short string is not read
    // past its end and the remaining pixels keep their initial 0.
    for (int32_t c = 0; c < 8 && row && row[c]; c++) pixels[size_t(8 * r + c)] = PatternPixel(row[c]);
    r++;
  }
  return TileBytes(pixels);
}

int32_t QvTestSheetBuilder::TileBytes(const std::array<uint8_t, 64>& pixels) {
  tiles.push_back(pixels);
  return int32_t(tiles.size()) - 1;
}

int32_t QvTestSheetBuilder::TileFill(uint8_t value) {
  std::array<uint8_t, 64> pixels;
  pixels.fill(value);
  return TileBytes(pixels);
}

int32_t QvTestSheetBuilder::Frame() {
  // The arrays in FrameCells have no initial values, so both fills must run before the frame is
  // copied into the list.
  FrameCells f;
  f.cells.fill(kQvTestSheetEmptyCell);
  f.positions.fill(0);
  frames.push_back(f);
  return int32_t(frames.size()) - 1;
}

QvTestSheetBuilder& QvTestSheetBuilder::Cell(int32_t frame, int32_t cell, int32_t tile, int32_t flips) {
  // The mask keeps a large index out of the flip bits. Tile 5 flipped both ways gives 0xC005, and
  // tile -1 gives 0x07FF, the empty cell.
  uint16_t word = uint16_t(tile & 0x07FF);
  if (flips & kQvTestSheetFlipX) word = uint16_t(word | 0x4000);
  if (flips & kQvTestSheetFlipY) word = uint16_t(word | 0x8000);
  return CellWord(frame, cell, word);
}

QvTestSheetBuilder& QvTestSheetBuilder::CellWord(int32_t frame, int32_t cell, uint16_t word) {
  if (frame >= 0 && size_t(frame) < frames.size() && cell >= 0 && cell < 96)
    frames[size_t(frame)].cells[size_t(cell)] = word;
  return *this;
}

QvTestSheetBuilder& QvTestSheetBuilder::Group(int32_t frame, int32_t group, int32_t x, int32_t y) {
  if (frame >= 0 && size_t(frame) < frames.size() && group >= 0 && group < 24) {
    frames[size_t(frame)].positions[size_t(2 * group)] = int8_t(x);
    frames[size_t(frame)].positions[size_t(2 * group + 1)] = int8_t(y);
  }
  return *this;
}

QvTestSheetBuilder& QvTestSheetBuilder::FrameCount(int32_t count) {
  frameCount = count;
  return *this;
}

QvTestSheetBuilder& QvTestSheetBuilder::TileCount(int32_t count) {
  tileCount = count;
  return *this;
}

QvTestSheetBuilder& QvTestSheetBuilder::Extra(int32_t count) {
  extra = count;
  return *this;
}

int32_t QvTestSheetBuilder::Groups() const {
  static const int32_t kGroups[4] = {4, 8, 12, 24};
  // Only the low two bits choose the size, so mode byte 0xFD is written whole but gives 8 groups.
  return kGroups[mode & 3];
}

std::vector<uint8_t> QvTestSheetBuilder::Bytes() const {
  const size_t g = size_t(Groups());
  std::vector<uint8_t> out(52, 0);
  out[0] = mode;
  // An override changes the header alone; the tiles and frames below are still written in full.
  // Without one the real count is cut to the field's width, so 256 frames would store 0.
  out[1] = uint8_t(frameCount >= 0 ? frameCount : int32_t(frames.size()));
  QvPutLe16(&out[2], uint16_t(tileCount >= 0 ? tileCount : int32_t(tiles.size())));
  for (size_t i = 0; i < 48; i++) out[4 + i] = palette[i];
  for (const auto& t : tiles) out.insert(out.end(), t.begin(), t.end());
  for (const FrameCells& f : frames) {
    // All cell words of a frame precede its positions. In mode 1, g is 8: 32 words take 64 bytes
    // and 16 position bytes follow, 80 in total.
    for (size_t i = 0; i < 4 * g; i++) {
      out.push_back(uint8_t(f.cells[i]));
      out.push_back(uint8_t(f.cells[i] >> 8));
    }
    for (size_t k = 0; k < 2 * g; k++) out.push_back(uint8_t(f.positions[k]));
  }
  if (extra > 0) out.resize(out.size() + size_t(extra), 0);
  // Cutting comes last and so counts back from the finished record; a cut as long as the record or
  // longer leaves it empty.
  if (extra < 0) out.resize(size_t(-extra) < out.size() ? out.size() - size_t(-extra) : 0);
  return out;
}

std::vector<uint8_t> QvTestSheetBlocks(const std::vector<std::array<uint8_t, 3>>& colours, int32_t cells, int32_t x,
                                       int32_t y) {
  QvTestSheetBuilder b(0);
  // Stops at 15 colours because colour 0 is left for empty pixels. Each pass adds one tile and one
  // frame, so both indexes equal k.
  for (size_t k = 0; k < colours.size() && k < 15; k++) {
    b.Colour(int32_t(k) + 1, colours[k][0], colours[k][1], colours[k][2]);
    int32_t t = b.TileFill(uint8_t(k + 1));
    int32_t f = b.Frame();
    for (int32_t c = 0; c < cells && c < 4; c++) b.Cell(f, c, t);
    b.Group(f, 0, x, y);
  }
  return b.Bytes();
}

std::vector<uint8_t> QvTestAnimBlob(const std::vector<std::vector<QvTestAnimRecord>>& anims) {
  std::vector<uint8_t> b{uint8_t(anims.size())};
  for (const auto& a : anims) {
    b.push_back(uint8_t(a.size()));
    for (const QvTestAnimRecord& r : a) b.insert(b.end(), r.begin(), r.end());
  }
  return b;
}
