// The enemies' graphics headers, pose frames, cell layouts, palettes and
// names, read from the program-wide ROM image.
#include "battle/battle_rom_enemy.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "battle/battle_rom_tables.h"
#include "data/lz.h"

namespace {

// Follows an enemy's number through the ROM's tables to its graphics, palette, animation frames
// and screen cells. HeaderLoad resolves the five header bytes into pointers, and the public
// readers build on it, so an id outside 0-255 or a short image makes them report failure. Pose
// lookups go through PoseFrames, and cell lookups go through FrameCells and then the slot's video
// layout. Nothing is cached: every call fetches the ROM view and reads the tables again.
constexpr int32_t kHeaderImageMin = 0x250000;  // the headers end below 0x250000
constexpr int32_t kPalettes = 0x240000;
constexpr int32_t kBank24 = 0x240000;
constexpr int32_t kFrameSizes = 0x0CF40A;
constexpr int32_t kCellLayouts = 0x0CF3B6;
constexpr int32_t kSlotVideoBases = 0x0CF941;
constexpr int32_t kSheetV = 0x0CF967, kSheetW = 0x0CF957;
constexpr int32_t kSlotIndexBases = 0x0CF865;
constexpr int32_t kSlotTiles = 0x0CFAF3;
constexpr int32_t kCellMapImageMin = 0x0CFB4B;  // the slot tile lists end at 0x0CFB4A
constexpr int32_t kPoseKinds = 0x0CFB91;
constexpr int32_t kDurations = 0x0CFBCE;
constexpr int32_t kUnpackScratch = 0x20000;

// Fills out only after the id and the image length have passed, so a 0 leaves it untouched. The
// header's first two bytes index pointer tables, and the fourth selects both animation tables.
int HeaderLoad(const QvBattleRomView& v, int32_t id, QvBattleEnemyRomHeader* out) {
  if (id < 0 || id > 255 || v.len < kHeaderImageMin) return 0;
  const int32_t h = kQvBattleEnemyHeaders + kQvBattleEnemyHeaderBytes * id;
  const uint8_t gfx = QvBattleRomAt8(v, h), frames = QvBattleRomAt8(v, h + 1);
  out->frameIndex = frames;
  out->paletteIndex = QvBattleRomAt8(v, h + 2);
  out->animIndex = QvBattleRomAt8(v, h + 3);
  out->flags = QvBattleRomAt8(v, h + 4);
  const int32_t a = kQvBattleAnimTable1 + 2 * out->animIndex;
  const uint16_t pose = QvBattleRomAt16(v, a), next = QvBattleRomAt16(v, a + 2);
  // The table entries are 16-bit addresses within bank $E4, which PoseFrames reads at file offset
  // 0x240000.
  out->poseTable = 0xE40000u | pose;
  out->secondTable = 0xE40000u | QvBattleRomAt16(v, kQvBattleAnimTable2 + 2 * out->animIndex);
  out->frames = QvBattleRomAt24(v, kQvBattleFramePtrs + 3 * frames);
  out->gfx = QvBattleRomAt24(v, kQvBattleGfxPtrs + 3 * gfx);
  // The distance to the next pose table is shared by four facings: tables at $1000 and $1080 give
  // a stride of $20. The subtraction is cut to 16 bits before the shift.
  out->stride = uint16_t(next - pose) >> 2;
  return 1;
}

// The offset within a pose table of the pose's kind, -1 when unreadable.
int32_t PoseKindOffset(const QvBattleRomView& v, int32_t pose) {
  if (pose < 0 || pose > 255 || !QvBattleRomHolds(v, kPoseKinds + pose, 1)) return -1;
  const uint8_t kind = QvBattleRomAt8(v, kPoseKinds + pose);
  // The kind picks where the pose's 8 bytes start within a facing's block; any kind other than 0
  // or 1 uses 24.
  return kind == 0 ? 12 : kind == 1 ? 4 : 24;
}

// The file offset of the pose's 8 frame bytes at the facing, -1 on failure.
int32_t PoseFrames(const QvBattleRomView& v, const QvBattleEnemyRomHeader& h, int32_t pose, int32_t facing,
                   int32_t* kindOut) {
  if (facing < 0 || facing > 3) return -1;
  const int32_t kind = PoseKindOffset(v, pose);
  if (kind < 0) return -1;
  if (kindOut) *kindOut = kind;
  // With a pose table at $1000, stride $20, facing 2 and kind offset 4 this is 0x240000 + $1000 +
  // $40 + 4 = 0x241044. The caller still has to check that the image holds it.
  return kBank24 + int32_t(h.poseTable & 0xFFFF) + facing * h.stride + kind;
}

// The packed graphics into scratch (kUnpackScratch bytes): the bytes
// written, 0 on failure. Bounded by the image and the scratch, so a packet
// that runs past either fails rather than reading or writing outside.
int32_t Unpack(const QvBattleRomView& v, const QvBattleEnemyRomHeader& h, uint8_t* scratch) {
  const int32_t off = QvBattleRomPtrOffset(h.gfx);
  // A graphics pointer with no file offset counts as a failed unpack.
  if (off < 0) return 0;
  return QvLzDecompress(v.bytes, v.len, scratch, kUnpackScratch, off);
}

// Where a frame's tiles land in object video memory: up to six runs of runLen tiles, each run
// starting at origin plus its runStart, in bytes. cellWords limits how many positions can name a
// word of the frame.
struct Layout {
  int32_t origin;
  uint16_t runStart[6];
  int32_t runLen, runs;
  int32_t cellWords;  // 4 x cells
};

// The layout row, origin and runs of a frame of `cells` cells in the slot.
Layout LayoutGet(const QvBattleRomView& v, int32_t slot, int32_t facing, int32_t cells) {
  Layout l{};
  // Facing 2 has a row of its own, number 5, except in slot 3, which keeps row 2.
  const int32_t row = facing == 2 && slot != 3 ? 5 : facing;
  const int32_t at = kCellLayouts + 14 * row;
  for (int j = 0; j < 6; j++) l.runStart[j] = QvBattleRomAt16(v, at + 2 * j);
  l.runLen = QvBattleRomAt8(v, at + 12);
  // A row has room for six run starts, so a larger count is cut to stay inside runStart.
  l.runs = std::min<int32_t>(QvBattleRomAt8(v, at + 13), 6);
  l.origin = int32_t(QvBattleRomAt16(v, kSlotVideoBases + 2 * slot)) + 2 * int32_t(QvBattleRomAt16(v, kSheetV)) -
             int32_t(QvBattleRomAt16(v, kSheetW));
  l.cellWords = 4 * cells;
  return l;
}

// Each run position of the layout: visit(OBJ tile, cell word index) for the
// positions on a tile boundary within the first 256 tiles that name a cell
// word of the frame; the index runs over every position.
template <typename Visit>
void LayoutWalk(const Layout& l, Visit visit) {
  int32_t i = 0;
  for (int32_t j = 0; j < l.runs; j++) {
    int32_t off = l.origin + l.runStart[j];
    // i moves on even when a position is skipped, which keeps later tiles paired with their own
    // words. A tile takes 32 bytes, so offset $440 is tile 34. A visitor that returns false ends
    // the whole walk.
    for (int32_t r = 0; r < l.runLen; r++, i++, off += 32)
      if (off >= 0 && off % 32 == 0 && i < l.cellWords && off / 32 < 256)
        if (!visit(off / 32, i)) return;
  }
}

// Slots run from 0 to 10 and facings from 0 to 3; both index ROM tables directly, so callers check
// them before LayoutGet.
int CellArgsOk(int32_t slot, int32_t facing) { return slot >= 0 && slot <= 10 && facing >= 0 && facing <= 3; }

}  // namespace

// Returns a pointer into the ROM image itself rather than a copy, so the caller must not free it.
const uint8_t* QvBattleRomEnemyHeaders() {
  QvBattleRomView v;
  if (!QvBattleRomViewGet(&v)) return nullptr;
  return QvRomBlock(v.bytes, v.len, kQvBattleEnemyHeaders, 256 * kQvBattleEnemyHeaderBytes);
}

int QvBattleRomEnemyHeader(int32_t id, QvBattleEnemyRomHeader* out) {
  QvBattleRomView v;
  if (!out || !QvBattleRomViewGet(&v)) return 0;
  // Loaded into a local first, so the caller's record changes only on success.
  QvBattleEnemyRomHeader h{};
  if (!HeaderLoad(v, id, &h)) return 0;
  *out = h;
  return 1;
}

int32_t QvBattleRomEnemyGfxOffset(int32_t id) {
  QvBattleRomView v;
  QvBattleEnemyRomHeader h;
  if (!QvBattleRomViewGet(&v) || !HeaderLoad(v, id, &h)) return -1;
  return QvBattleRomPtrOffset(h.gfx);
}

int32_t QvBattleRomGfxUnpack(int32_t id, uint8_t* dst, int32_t length) {
  QvBattleRomView v;
  QvBattleEnemyRomHeader h;
  if (!dst || length <= 0 || !QvBattleRomViewGet(&v) || !HeaderLoad(v, id, &h)) return 0;
  uint8_t* scratch = static_cast<uint8_t*>(malloc(kUnpackScratch));
  if (!scratch) return 0;
  // The whole packet is unpacked into scratch even when the caller wants less, because the
  // unpacker is bounded by the scratch size and not by length. A packet of 4096 bytes with length
  // 2048 copies the first 2048 and returns 2048.
  const int32_t n = std::min(Unpack(v, h, scratch), length);
  if (n > 0) memcpy(dst, scratch, size_t(n));
  free(scratch);
  return std::max(n, 0);
}

int QvBattleRomEnemyPalette(int32_t id, uint16_t out[16]) {
  QvBattleRomView v;
  QvBattleEnemyRomHeader h;
  if (!out || !QvBattleRomViewGet(&v) || !HeaderLoad(v, id, &h)) return 0;
  // Each palette is 12 colors of two bytes, so index 2 starts at 0x240030.
  const int32_t at = kPalettes + 24 * h.paletteIndex;
  if (!QvBattleRomHolds(v, at, 24)) return 0;
  // The 12 colors go to entries 1-12; entry 0 and entries 13-15 are set to 0 to fill the row of
  // 16.
  out[0] = 0;
  for (int32_t k = 0; k < 12; k++) out[1 + k] = QvBattleRomAt16(v, at + 2 * k);
  out[13] = out[14] = out[15] = 0;
  return 1;
}

int32_t QvBattleRomEnemyFrame(int32_t id, int32_t pose, int32_t facing) {
  QvBattleRomView v;
  QvBattleEnemyRomHeader h;
  if (!QvBattleRomViewGet(&v) || !HeaderLoad(v, id, &h)) return -1;
  const int32_t at = PoseFrames(v, h, pose, facing, nullptr);
  if (at < 0 || !QvBattleRomHolds(v, at, 1)) return -1;
  // Returns only the first of the pose's 8 frame bytes; QvBattleRomEnemyAnim reads them all.
  return QvBattleRomAt8(v, at);
}

int QvBattleRomEnemyAnim(int32_t id, int32_t pose, int32_t facing, uint8_t frames[8], uint8_t durations[8]) {
  QvBattleRomView v;
  QvBattleEnemyRomHeader h;
  if (!frames || !durations || !QvBattleRomViewGet(&v) || !HeaderLoad(v, id, &h)) return 0;
  int32_t kind = 0;
  const int32_t at = PoseFrames(v, h, pose, facing, &kind);
  // The duration codes sit at the same place of the second table, without
  // the facing stride.
  const int32_t codes = kBank24 + int32_t(h.secondTable & 0xFFFF) + kind;
  // Every range is checked before the first write, so a failure leaves both arrays as they were.
  // The duration table needs all 256 entries because a code can be any byte.
  if (at < 0 || !QvBattleRomHolds(v, at, 8) || !QvBattleRomHolds(v, codes, 8) ||
      !QvBattleRomHolds(v, kDurations, 256))
    return 0;
  for (int32_t k = 0; k < 8; k++) {
    frames[k] = QvBattleRomAt8(v, at + k);
    // Two lookups: the second table gives a code, and the code picks the duration.
    durations[k] = QvBattleRomAt8(v, kDurations + QvBattleRomAt8(v, codes + k));
  }
  return 1;
}

// The frame's record into words and bytes; the cells, 0 on failure.
static int32_t FrameCells(const QvBattleRomView& v, const QvBattleEnemyRomHeader& h, int32_t frame, int32_t facing,
                          uint16_t* words, uint8_t* bytes) {
  if (frame < 0 || facing < 0 || facing > 3 || !QvBattleRomHolds(v, kFrameSizes, 8)) return 0;
  const int32_t size = QvBattleRomAt16(v, kFrameSizes + 2 * facing);
  // A cell takes 10 bytes, four tile words and two position bytes, so a size of 160 means 16
  // cells.
  const int32_t cells = std::min(size / 10, kQvBattleFrameCellsMax);
  const int32_t base = QvBattleRomPtrOffset(h.frames);
  // Computed in 64 bits because the frame number comes from the caller and has no upper limit
  // here.
  const int64_t at = int64_t(base) + int64_t(frame) * size;
  if (cells <= 0 || base < 0 || !QvBattleRomHolds(v, at, 10 * cells)) return 0;
  uint8_t rec[10 * kQvBattleFrameCellsMax];
  QvRomCopy(rec, v.bytes, v.len, int32_t(at), 10 * cells);
  for (int32_t k = 0; k < 4 * cells; k++) words[k] = uint16_t(rec[2 * k] | rec[2 * k + 1] << 8);
  // The record holds all the tile words first and the position bytes after them, so 16 cells have
  // their positions at byte 128.
  memcpy(bytes, rec + 8 * cells, size_t(2 * cells));
  return cells;
}

int32_t QvBattleRomEnemyFrameCells(int32_t id, int32_t frame, int32_t facing, uint16_t* words, uint8_t* bytes) {
  QvBattleRomView v;
  QvBattleEnemyRomHeader h;
  if (!words || !bytes || !QvBattleRomViewGet(&v) || !HeaderLoad(v, id, &h)) return 0;
  return FrameCells(v, h, frame, facing, words, bytes);
}

int32_t QvBattleRomEnemyCellMap(int32_t slot, int32_t id, int32_t frame, int32_t facing, QvBattleEnemyCellRec* out,
                                int32_t max) {
  QvBattleRomView v;
  QvBattleEnemyRomHeader h;
  if (!out || max <= 0 || !CellArgsOk(slot, facing) || !QvBattleRomViewGet(&v) || v.len < kCellMapImageMin ||
      !HeaderLoad(v, id, &h))
    return 0;
  uint16_t words[4 * kQvBattleFrameCellsMax];
  uint8_t bytes[2 * kQvBattleFrameCellsMax];
  const int32_t cells = FrameCells(v, h, frame, facing, words, bytes);
  if (cells == 0) return 0;
  const Layout l = LayoutGet(v, slot, facing, cells);
  int16_t map[256];  // OBJ tile -> cell word index, -1 none
  std::fill(map, map + 256, int16_t(-1));
  // Inverts the layout so that a tile number finds its word; if two positions share a tile, the
  // later one wins.
  LayoutWalk(l, [&](int32_t tile, int32_t i) {
    map[tile] = int16_t(i);
    return true;
  });
  const auto word = [&](int32_t tile) -> uint16_t { return map[tile] >= 0 ? words[map[tile]] : 0; };
  // Converts the slot's index base into an entry number at four bytes per entry: $11C0 gives
  // ($11C0 - $11B0) / 4 = 4.
  int32_t s = (int32_t(QvBattleRomAt16(v, kSlotIndexBases + 2 * slot)) - 0x11B0) / 4;
  int32_t n = 0;
  for (int32_t c = 0; c < cells && n < max; c++, s++) {
    // The tile list has 44 entries. A cell outside it is left out and takes no place in out, so
    // the result can be smaller than the frame's cell count.
    if (s < 0 || s > 43) continue;
    const uint8_t t = QvBattleRomAt8(v, kSlotTiles + 2 * s);
    QvBattleEnemyCellRec& r = out[n++];
    r = QvBattleEnemyCellRec{};
    r.x = bytes[2 * c];
    r.y = bytes[2 * c + 1];
    r.tile = t;
    // A cell is two tiles wide and two high, and the lower pair lies 16 tiles further on. The
    // limits keep each index within the 256-entry map: 238 + 17 is 255. A tile without a word
    // stays 0.
    r.words[0] = word(t);
    if (t != 255) r.words[1] = word(t + 1);
    if (t <= 239) r.words[2] = word(t + 16);
    if (t <= 238) r.words[3] = word(t + 17);
  }
  return n;
}

// Gives the tile and word pairs in layout order instead of grouping them by cell, so a tile named
// twice appears twice. The walk stops once max pairs are written.
int32_t QvBattleRomEnemyCellMapAlt(int32_t slot, int32_t id, int32_t frame, int32_t facing, uint8_t* tiles,
                                   uint16_t* words, int32_t max) {
  QvBattleRomView v;
  QvBattleEnemyRomHeader h;
  if (!tiles || !words || max <= 0 || !CellArgsOk(slot, facing) || !QvBattleRomViewGet(&v) ||
      v.len < kCellMapImageMin || !HeaderLoad(v, id, &h))
    return 0;
  uint16_t cellWords[4 * kQvBattleFrameCellsMax];
  uint8_t bytes[2 * kQvBattleFrameCellsMax];
  const int32_t cells = FrameCells(v, h, frame, facing, cellWords, bytes);
  if (cells == 0) return 0;
  int32_t n = 0;
  LayoutWalk(LayoutGet(v, slot, facing, cells), [&](int32_t tile, int32_t k) {
    tiles[n] = uint8_t(tile);
    words[n] = cellWords[k];
    return ++n < max;
  });
  return n;
}

int32_t QvBattleRomEnemyCellCheck(int32_t id, int32_t pose, int32_t facing, int32_t cells, int32_t* count) {
  if (count) *count = 0;
  QvBattleRomView v;
  QvBattleEnemyRomHeader h;
  if (cells < 1 || cells > 16 || !QvBattleRomViewGet(&v) || !HeaderLoad(v, id, &h)) return -1;
  const int32_t at = PoseFrames(v, h, pose, facing, nullptr);
  if (at < 0 || !QvBattleRomHolds(v, at, 1)) return -1;
  const int32_t frame = QvBattleRomAt8(v, at);
  const int32_t base = QvBattleRomPtrOffset(h.frames);
  // The record size comes from the caller's cell count here, not from the ROM's size table, so a
  // wrong count reads from a different place.
  const int64_t rec = int64_t(base) + int64_t(cells) * frame * 10;
  if (base < 0 || !QvBattleRomHolds(v, rec, 8 * cells)) return -1;
  uint8_t* scratch = static_cast<uint8_t*>(malloc(kUnpackScratch));
  if (!scratch) return -1;
  // Only the unpacked size matters for the check, so the scratch is freed at once.
  const int32_t size = Unpack(v, h, scratch);
  free(scratch);
  if (size <= 0) return -1;
  int32_t nonEmpty = 0, inside = 0;
  for (int32_t k = 0; k < 4 * cells; k++) {
    const uint16_t word = QvBattleRomAt16(v, int32_t(rec) + 2 * k);
    // A word whose low 11 bits are zero names tile 0 and counts as empty, whatever its upper bits
    // hold.
    if (!((word >> 8) & 7) && !(word & 0xFF)) continue;
    nonEmpty++;
    // 4096 unpacked bytes make 128 tiles: $207F names tile 127 and is inside, while $2085 names
    // tile 133 and is not. A frame fits when the return value equals count.
    if ((word & 0x7FF) < size / 32) inside++;
  }
  if (count) *count = nonEmpty;
  return inside;
}

// Maps three runs of codes to letters and digits, so $A5 becomes F and $D6 becomes 2. Codes
// outside them become a question mark, apart from the two that are spaces.
char QvBattleTextToAscii(uint8_t code) {
  if (code >= 0xA0 && code <= 0xB9) return char('A' + (code - 0xA0));
  if (code >= 0xBA && code <= 0xD3) return char('a' + (code - 0xBA));
  if (code >= 0xD4 && code <= 0xDD) return char('0' + (code - 0xD4));
  if (code == 0xEF || code == 0xFF) return ' ';
  return '?';
}

int32_t QvBattleRomEnemyName(int32_t id, char* buf, int32_t size) {
  if (!buf || size <= 0) return 0;
  // Ended first, so each failure after this point leaves an empty string.
  buf[0] = '\0';
  QvBattleRomView v;
  if (id < 0 || id > 255 || !QvBattleRomViewGet(&v)) return 0;
  const int32_t at = kQvBattleEnemyNames + kQvBattleEnemyNameLen * id;
  if (!QvBattleRomHolds(v, at, kQvBattleEnemyNameLen)) return 0;
  // One byte is kept for the terminator, so a small buffer shortens the name and a size of 1 gives
  // an empty one.
  int32_t n = std::min(kQvBattleEnemyNameLen, size - 1);
  for (int32_t k = 0; k < n; k++) buf[k] = QvBattleTextToAscii(QvBattleRomAt8(v, at + k));
  while (n > 0 && buf[n - 1] == ' ') n--;
  // The padding spaces at the end are trimmed, while spaces inside the name stay; the returned
  // length counts what is left.
  buf[n] = '\0';
  return n;
}
