/*
 * Reads a sprite sheet record in place and draws one of its frames as colour indices. Checks come
 * in stages: QvSheetOpen tests the header, QvSheetFrameGet the frame's bytes, and QvSheetTile each
 * tile as it is looked up. The views point into the caller's bytes, which must outlive them. The
 * two shorter decode calls pass null to QvRenderSheetDecodeFull for the outputs they leave out.
 */
#include "render/sheet_decoder.h"

#include <cstring>

#include "base/le.h"

int32_t QvSheetGroupCount(int32_t mode) {
  static const int32_t kGroups[4] = {4, 8, 12, 24};
  return kGroups[mode & 3];
}

// With 10 tiles and 4 groups, frame 2 starts at 52 + 640 + 80 = 772. Asking for frame + 1 gives
// the end of a frame.
uint64_t QvSheetFrameAt(uint32_t tile_count, int32_t groups, int32_t frame) {
  return uint64_t(kQvSheetTilesAt) + uint64_t(kQvSheetTileBytes) * tile_count +
         uint64_t(kQvSheetGroupBytes) * uint64_t(uint32_t(groups)) * uint64_t(uint32_t(frame));
}

// The view is zeroed before the check, so after a refusal its bytes are null and the lookups below
// return nothing.
int QvSheetOpen(const uint8_t* bytes, size_t size, QvSheet* out) {
  *out = QvSheet{};
  if (!bytes || size < kQvSheetTilesAt) return 0;
  out->bytes = bytes;
  out->size = size;
  out->mode = bytes[kQvSheetModeAt] & 3;
  out->groups = QvSheetGroupCount(out->mode);
  out->frameCount = bytes[kQvSheetFrameCountAt];
  out->tileCount = QvLe16(bytes + kQvSheetTileCountAt);
  return 1;
}

const uint8_t* QvSheetColour(const QvSheet* s, int32_t k) {
  if (!s->bytes || k < 0 || k >= 16) return nullptr;
  return s->bytes + kQvSheetPaletteAt + 3 * size_t(k);
}

const uint8_t* QvSheetTile(const QvSheet* s, uint32_t k) {
  if (!s->bytes || k >= s->tileCount) return nullptr;
  const uint64_t at = uint64_t(kQvSheetTilesAt) + uint64_t(kQvSheetTileBytes) * k;
  // The tile count comes from the record itself, so a tile below it can still run past the real
  // size.
  if (at + kQvSheetTileBytes > s->size) return nullptr;
  return s->bytes + at;
}

int QvSheetFrameGet(const QvSheet* s, int32_t frame, QvSheetFrame* out) {
  *out = QvSheetFrame{};
  if (!s->bytes || frame < 0 || frame >= s->frameCount) return 0;
  const uint64_t at = QvSheetFrameAt(s->tileCount, s->groups, frame);
  // The record must hold the whole frame, tiles before it included.
  if (QvSheetFrameAt(s->tileCount, s->groups, frame + 1) > s->size) return 0;
  out->cells = s->bytes + at;
  // Four 2-byte words a group come first: for 4 groups with cells at 772, positions start at 804
  // and end at 812.
  out->positions = out->cells + 8 * size_t(s->groups);
  out->groups = s->groups;
  return 1;
}

uint16_t QvSheetFrameCell(const QvSheetFrame* f, int32_t i) {
  if (!f->cells || i < 0 || i >= 4 * f->groups) return 0;
  return QvLe16(f->cells + 2 * size_t(i));
}

int32_t QvSheetFrameGroupX(const QvSheetFrame* f, int32_t k) {
  if (!f->positions || k < 0 || k >= f->groups) return 0;
  // The byte is read as signed, so 0xF8 is -8.
  return int8_t(f->positions[2 * size_t(k)]);
}

int32_t QvSheetFrameGroupY(const QvSheetFrame* f, int32_t k) {
  if (!f->positions || k < 0 || k >= f->groups) return 0;
  return int8_t(f->positions[2 * size_t(k) + 1]);
}

int32_t QvSheetFrameCellX(const QvSheetFrame* f, int32_t i) { return QvSheetFrameGroupX(f, i / 4) + 8 * (i & 1); }

// Cell 7 belongs to group 1 and is its lower right tile: 7 / 2 = 3 is odd, and so is 7, so 8 is
// added on both axes.
int32_t QvSheetFrameCellY(const QvSheetFrame* f, int32_t i) {
  return QvSheetFrameGroupY(f, i / 4) + 8 * ((i / 2) & 1);
}

// The class a cell's pixels take in the class plane.
static uint8_t CellClass(const QvSheet* s, const QvSheetFrame* f, int32_t i) {
  switch (s->mode) {
    case 3:
      return 2;
    case 0:
      // Unsigned values above 231 are the signed positions -24 to -1; 0 and above, and -25 and
      // below, give class 0.
      return uint8_t(QvSheetFrameGroupY(f, i / 4)) > 231 ? 1 : 0;
    default:
      return i >= 16 ? 1 : 0;
  }
}

int QvRenderSheetDecodeFull(const uint8_t* sheet, size_t size, int32_t frame, uint8_t* canvas, uint8_t* palette,
                            int32_t box[4], uint8_t* classes) {
  int32_t min_x = kQvSheetCanvas, min_y = kQvSheetCanvas, max_x = -1, max_y = -1;
  // Written before any check, so a refused call still reports an empty box.
  if (box) {
    box[kQvSheetBoxMinX] = min_x;
    box[kQvSheetBoxMinY] = min_y;
    box[kQvSheetBoxMaxX] = max_x;
    box[kQvSheetBoxMaxY] = max_y;
  }
  if (!canvas) return 0;
  QvSheet s;
  QvSheetFrame f;
  if (!QvSheetOpen(sheet, size, &s) || !QvSheetFrameGet(&s, frame, &f)) return 0;

  if (palette) memcpy(palette, sheet + kQvSheetPaletteAt, kQvSheetPaletteBytes);
  // The clear must come before drawing, because a 0 on the canvas is what marks a pixel as still
  // free.
  memset(canvas, 0, size_t(kQvSheetCanvas) * kQvSheetCanvas);
  for (int32_t i = 0; i < 4 * f.groups; i++) {
    const uint16_t cell = QvSheetFrameCell(&f, i);
    const uint8_t* tile = QvSheetTile(&s, cell & kQvSheetCellTile);
    if (!tile) continue;
    const bool flip_x = cell & kQvSheetCellFlipX, flip_y = cell & kQvSheetCellFlipY;
    // Positions run from -128 to 127, so the last pixel of a right-hand cell is at most 128 + 127
    // + 8 + 7 = 270.
    const int32_t left = kQvSheetOrigin + QvSheetFrameCellX(&f, i);
    const int32_t top = kQvSheetOrigin + QvSheetFrameCellY(&f, i);
    const uint8_t cls = CellClass(&s, &f, i);
    for (int32_t r = 0; r < 8; r++) {
      const int32_t y = top + r;
      if (y < 0 || y >= kQvSheetCanvas) continue;
      // A vertical flip reads the tile's rows from 7 down to 0, and the pixel index below does the
      // same for columns.
      const uint8_t* src = tile + 8 * (flip_y ? 7 - r : r);
      for (int32_t c = 0; c < 8; c++) {
        const uint8_t pixel = src[flip_x ? 7 - c : c];
        // 0 is transparent; above 15 names none of the sheet's 16 colours.
        if (!pixel || pixel > 15) continue;
        const int32_t x = left + c;
        if (x < 0 || x >= kQvSheetCanvas) continue;
        const size_t at = size_t(y) * kQvSheetCanvas + size_t(x);
        if (canvas[at]) continue;  // an earlier cell is in front
        canvas[at] = pixel;
        // Written only for a pixel that was just drawn, so the class comes from the cell in front.
        if (classes) classes[at] = cls;
        // The box grows only here, so transparent, hidden and clipped pixels do not widen it.
        if (x < min_x) min_x = x;
        if (x > max_x) max_x = x;
        if (y < min_y) min_y = y;
        if (y > max_y) max_y = y;
      }
    }
  }
  if (box) {
    box[kQvSheetBoxMinX] = min_x;
    box[kQvSheetBoxMinY] = min_y;
    box[kQvSheetBoxMaxX] = max_x;
    box[kQvSheetBoxMaxY] = max_y;
  }
  return 1;
}

int QvRenderSheetDecodeBox(const uint8_t* sheet, size_t size, int32_t frame, uint8_t* canvas, uint8_t* palette,
                           int32_t box[4]) {
  return QvRenderSheetDecodeFull(sheet, size, frame, canvas, palette, box, nullptr);
}

int QvRenderSheetDecode(const uint8_t* sheet, size_t size, int32_t frame, uint8_t* canvas, uint8_t* palette) {
  return QvRenderSheetDecodeFull(sheet, size, frame, canvas, palette, nullptr, nullptr);
}
