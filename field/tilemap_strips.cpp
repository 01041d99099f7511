#include "field/tilemap_strips.h"

#include <cstring>
#include <vector>

#include "data/vram_sink.h"
#include "field/location_load.h"
#include "field/vm_port_state.h"
#include "field/vram_transfer.h"
#include "field/wram.h"

static constexpr uint16_t kMarksFirst = 0xC800;
static constexpr uint32_t kMarksEnd = 0xE000;

static uint8_t g_marks[kQvStripMarkWords];
static int32_t g_kind = kQvStripKindNone;
static uint16_t g_cursor = kQvStripRowBuffer;
static uint8_t g_mark = 0;
static QvFieldStripKindHook g_kind_hook{};

// Bank $7E at a 16-bit address: the game's pointers here never leave the bank.
static uint8_t R8(const QvWram* w, uint16_t a) { return QvWramRead8(w, 0x7E0000u + a); }
static uint16_t R16(const QvWram* w, uint16_t a) {
  return uint16_t(R8(w, a) | (R8(w, uint16_t(a + 1)) << 8));
}
static void W8(QvWram* w, uint16_t a, uint32_t v) { QvWramWrite8(w, 0x7E0000u + a, v); }
static void W16(QvWram* w, uint16_t a, uint32_t v) {
  W8(w, a, v & 0xFF);
  W8(w, uint16_t(a + 1), (v >> 8) & 0xFF);
}

// ---- Strip state ----------------------------------------------------------

void QvFieldStripKindHookSet(const QvFieldStripKindHook* hook) {
  g_kind_hook = hook && hook->set ? *hook : QvFieldStripKindHook{};
}

void QvFieldStripKindSet(int32_t kind) {
  g_kind = kind;
  if (g_kind_hook.set) g_kind_hook.set(g_kind_hook.user, kind);
}

int32_t QvFieldStripKind() { return g_kind; }
const uint8_t* QvFieldStripMarks() { return g_marks; }

int32_t QvFieldStripStateBlock(void* buffer, int save) {
  constexpr int32_t size = int32_t(sizeof g_marks + sizeof g_kind);
  if (!buffer) return size;
  uint8_t* b = static_cast<uint8_t*>(buffer);
  if (save) {
    memcpy(b, g_marks, sizeof g_marks);
    memcpy(b + sizeof g_marks, &g_kind, sizeof g_kind);
  } else {
    memcpy(g_marks, b, sizeof g_marks);
    memcpy(&g_kind, b + sizeof g_marks, sizeof g_kind);
    // The renderer keeps its own copy of the kind: tell it the restored one.
    if (g_kind_hook.set) g_kind_hook.set(g_kind_hook.user, g_kind);
  }
  return size;
}

int32_t QvFieldStripCursorBlock(void* buffer, int save) {
  constexpr int32_t size = int32_t(sizeof g_cursor + sizeof g_mark);
  if (!buffer) return size;
  uint8_t* b = static_cast<uint8_t*>(buffer);
  if (save) {
    memcpy(b, &g_cursor, sizeof g_cursor);
    memcpy(b + sizeof g_cursor, &g_mark, sizeof g_mark);
  } else {
    memcpy(&g_cursor, b, sizeof g_cursor);
    memcpy(&g_mark, b + sizeof g_cursor, sizeof g_mark);
  }
  return size;
}

void QvFieldStripTestReset() {
  memset(g_marks, 0, sizeof g_marks);
  g_kind = kQvStripKindNone;
  g_cursor = kQvStripRowBuffer;
  g_mark = 0;
  g_kind_hook = {};
}

void QvFieldStripBegin(uint16_t at) { g_cursor = at; }
uint16_t QvFieldStripCursor() { return g_cursor; }
void QvFieldStripMarkSet(uint8_t mark) { g_mark = mark ? 1 : 0; }

static uint8_t MarkAt(uint16_t at) {
  return at >= kMarksFirst && at < kMarksEnd ? g_marks[(at - kMarksFirst) / 2] : 0;
}

// ---- Strip building -------------------------------------------------------

void QvFieldStripAddrs(QvWram* w, uint16_t a, uint16_t m, uint16_t b, uint16_t c, uint16_t d, uint16_t e, uint16_t f,
                       uint16_t g) {
  if (!w) return;
  const uint16_t counters = R16(w, a);
  const uint16_t map = R16(w, m);
  const uint8_t left = uint8_t(counters), top = uint8_t(counters >> 8);

  // Row strips: 34 words from the column left of the ring's left edge, in
  // parts where the row leaves one 32-column screen block for the other.
  const uint16_t col = uint16_t((left - 1) & 0x3F);
  const uint16_t rowAt = uint16_t((top & 0x1F) * 32);
  const uint16_t n = uint16_t(32 - (col & 0x1F));
  const uint16_t t = uint16_t(rowAt + col + (col >= 32 ? 992 : 0));
  W16(w, 0x1D62, col);
  W16(w, 0x1D52, rowAt);
  W16(w, 0x1D6C, n);
  if (n >= 2) {
    W16(w, c, 2 * n);
    W16(w, uint16_t(c + 2), 68 - 2 * n);
    W16(w, uint16_t(c + 4), 0);
  } else {
    W16(w, c, 2);
    W16(w, uint16_t(c + 2), 64);
    W16(w, uint16_t(c + 4), 2);
    W16(w, 0x1D5E, uint16_t(t - 31));
  }
  const uint16_t other = col >= 32 ? 0 : 1024;
  W16(w, b, uint16_t(map + t));
  W16(w, uint16_t(b + 2), uint16_t(map + rowAt + other));
  W16(w, uint16_t(b + 4), uint16_t(map + R16(w, 0x1D5E)));

  // The bottom row: 28 rows further down the ring.
  const uint16_t rowAt2 = uint16_t(((top - 4) & 0x1F) * 32);
  const uint16_t d0 = uint16_t(map + rowAt2 + col + (col >= 32 ? 992 : 0));
  W16(w, d, d0);
  W16(w, uint16_t(d + 2), uint16_t(map + rowAt2 + other));
  W16(w, uint16_t(d + 4), uint16_t(d0 - 31));

  // Column strips: 32 words from the row above the ring's top, in the part
  // down to the ring's last row and the part from its first.
  const uint16_t x = uint16_t(left & 0x3F);
  const uint16_t firstRow = uint16_t((top - 1) & 0x1F);
  const uint16_t firstAt = uint16_t(32 * firstRow);
  W16(w, 0x1D62, x);
  W16(w, 0x1D64, firstRow);
  W16(w, 0x1D52, firstAt);
  W16(w, f, 2 * (32 - firstRow));
  W16(w, uint16_t(f + 2), 2 * firstRow);
  const uint16_t block = x >= 32 ? 992 : 0;
  W16(w, e, uint16_t(map + x + firstAt + block));
  W16(w, uint16_t(e + 2), uint16_t(map + x + block));

  // The right column: 32 columns away, in the other screen block.
  const uint16_t j = uint16_t((x - 32) & 0x3F);
  if (x >= 32) {
    W16(w, uint16_t(g + 2), uint16_t(map + j));
    W16(w, g, uint16_t(map + firstAt + (x & 0x1F)));
  } else {
    W16(w, uint16_t(g + 2), uint16_t(map + j + 992));
    W16(w, g, uint16_t(map + firstAt + x + 1024));
  }
}

// View set of a layer: BG2 has its own when it scrolls on its own.
static uint16_t ViewSet(int layer, int separate) { return layer == 1 && separate ? 0x1D12 : 0x1D0A; }

void QvFieldStripRow(QvWram* w, int layer, int top, int separate) {
  if (!w || layer < 0 || layer > 2) return;
  const uint16_t view = ViewSet(layer, separate);
  QvFieldStripBegin(uint16_t(kQvStripRowBuffer + kQvStripLayerStride * layer));
  W16(w, 0x1D5C, 18);
  W16(w, 0x1D58, uint16_t(R16(w, view) - 1));
  W16(w, 0x1D5A, R16(w, uint16_t(view + (top ? 4 : 6))));
  QvFieldStripRowCells(w, layer);
  const uint16_t pending = top ? 0x1D79 : 0x1D78;
  W8(w, pending, R8(w, pending) | (1u << layer));
}

void QvFieldStripColumn(QvWram* w, int layer, int left, int separate) {
  if (!w || layer < 0 || layer > 2) return;
  const uint16_t view = ViewSet(layer, separate);
  QvFieldStripBegin(uint16_t(kQvStripColumnBuffer + kQvStripLayerStride * layer));
  W16(w, 0x1D58, R16(w, uint16_t(view + (left ? 0 : 2))));
  W16(w, 0x1D5C, 15);
  W16(w, 0x1D5A, uint16_t(R16(w, uint16_t(view + 4)) - 1));
  QvFieldStripColumnCells(w, layer);
  const uint16_t pending = left ? 0x1D7B : 0x1D7A;
  W8(w, pending, R8(w, pending) | (1u << layer));
}

uint16_t QvFieldStripCell(const QvWram* w, int layer, uint8_t row, uint8_t column, uint8_t* mark) {
  if (mark) *mark = 0;
  if (!w || layer < 0 || layer > 2) return 0;
  const uint16_t p = uint16_t(row * 256 + column);
  const uint16_t mapAt = uint16_t(0x3000 + 0x40 * layer + p);
  const uint8_t cell = R8(w, mapAt);
  uint16_t at;
  if (layer == 2) {
    at = uint16_t(0xC000 + 8 * cell);
  } else {
    const uint8_t set = (R8(w, uint16_t(0x30C0 + p)) >> layer) & 1;
    at = uint16_t(0xB000 + 8 * (cell + 256 * set));
  }
  if (mark) {
    const uint8_t width = R8(w, uint16_t(0x0BCB + 4 * layer));
    const uint8_t height = R8(w, uint16_t(0x0BCD + 4 * layer));
    const bool outside = column >= width || row >= height;
    const uint32_t loadAt = uint32_t(mapAt) - 0x3000u;
    const bool loaded = loadAt < uint32_t(kQvFieldMapLoadMarks) && QvFieldMapLoadMarks()[loadAt];
    *mark = outside && !loaded ? 1 : 0;
  }
  return at;
}

void QvFieldStripWord(QvWram* w, uint16_t address) {
  if (!w) return;
  W8(w, g_cursor, R8(w, address));
  W8(w, uint16_t(g_cursor + 1), R8(w, uint16_t(address + 1)));
  if (g_cursor >= kMarksFirst && g_cursor < kMarksEnd) {
    const int i = (g_cursor - kMarksFirst) / 2;
    g_marks[i] = g_mark;
    QvVmPortStateGet()->trackFlags[i] = g_mark ? 0 : 1;
  }
  g_cursor = uint16_t(g_cursor + 2);
}

// The cell at (row, column) of a layer, its mark made the current one.
static uint16_t CellAt(QvWram* w, int layer, uint16_t row, uint16_t column) {
  uint8_t mark = 0;
  const uint16_t at = QvFieldStripCell(w, layer, uint8_t(row), uint8_t(column), &mark);
  g_mark = mark;
  return at;
}

// One 8-pixel row: the top words (h 0) or the bottom words (h 4) of each cell.
void QvFieldStripRowCells(QvWram* w, int layer) {
  if (!w || layer < 0 || layer > 2) return;
  const uint8_t columnMask = R8(w, uint16_t(0x1D1E + 2 * layer));
  const uint8_t rowMask = R8(w, uint16_t(0x1D1F + 2 * layer));
  const uint16_t start = R16(w, 0x1D58);
  const uint16_t startRow = R16(w, 0x1D5A);
  uint16_t column = uint16_t((start >> 1) & columnMask);
  const uint16_t row = uint16_t((startRow >> 1) & rowMask);
  W16(w, 0x1D52, column);
  W16(w, 0x1D54, row);
  const uint16_t h = startRow & 1 ? 4 : 0;
  uint16_t cells = R16(w, 0x1D5C);
  auto stepColumn = [&] {
    column = uint16_t((column + 1) & columnMask);
    W16(w, 0x1D52, column);
  };
  const bool odd = start & 1;
  if (odd) {
    // Starting on a cell's right half; BG1 and BG2 make up for it with the
    // closing word, BG3 builds the full count after it.
    QvFieldStripWord(w, uint16_t(CellAt(w, layer, row, column) + h + 2));
    if (layer != 2 && cells) W16(w, 0x1D5C, --cells);
    stepColumn();
  }
  while (cells) {
    const uint16_t at = CellAt(w, layer, row, column);
    QvFieldStripWord(w, uint16_t(at + h));
    QvFieldStripWord(w, uint16_t(at + h + 2));
    stepColumn();
    W16(w, 0x1D5C, --cells);
  }
  // The closing word continues the row: the next cell's left word.
  if (odd && layer != 2) QvFieldStripWord(w, uint16_t(CellAt(w, layer, row, column) + h));
}

// One 8-pixel column: the left words (h 0) or the right words (h 2) of each
// cell, top and bottom.
void QvFieldStripColumnCells(QvWram* w, int layer) {
  if (!w || layer < 0 || layer > 2) return;
  const uint8_t columnMask = R8(w, uint16_t(0x1D1E + 2 * layer));
  const uint8_t rowMask = R8(w, uint16_t(0x1D1F + 2 * layer));
  const uint16_t start = R16(w, 0x1D58);
  const uint16_t startRow = R16(w, 0x1D5A);
  const uint16_t column = uint16_t((start >> 1) & columnMask);
  uint16_t row = uint16_t((startRow >> 1) & rowMask);
  W16(w, 0x1D52, column);
  W16(w, 0x1D54, row);
  const uint16_t h = start & 1 ? 2 : 0;
  uint16_t cells = R16(w, 0x1D5C);
  auto stepRow = [&] {
    row = uint16_t((row + 1) & rowMask);
    W16(w, 0x1D54, row);
  };
  if (startRow & 1) {
    QvFieldStripWord(w, uint16_t(CellAt(w, layer, row, column) + h + 4));
    stepRow();
  }
  while (cells) {
    const uint16_t at = CellAt(w, layer, row, column);
    QvFieldStripWord(w, uint16_t(at + h));
    QvFieldStripWord(w, uint16_t(at + h + 4));
    stepRow();
    W16(w, 0x1D5C, --cells);
  }
}

// Row i of a layer build: 16 cells from (column, row) into the i-th 64 bytes
// of the staging area.
static void BuildRow(QvWram* w, int layer, int i, uint16_t column, uint16_t row) {
  QvFieldStripBegin(uint16_t(kQvStripRowBuffer + 64 * i));
  W16(w, 0x1D5C, 16);
  W16(w, 0x1D58, column);
  W16(w, 0x1D5A, row);
  QvFieldStripRowCells(w, layer);
}

int32_t QvFieldLayerBuild(QvWram* w, int layer) {
  if (!w || layer < 0 || layer > 2) return 0;
  if (layer != 0 && (R8(w, 0x1D35) & (1u << layer))) {
    // A fixed layer: its whole 64 x 32 tilemap, the second screen block from
    // column 32 for a wide layer, a repeat of the first for a 16 x 16 one,
    // else rows 32-63 for a tall one (which then needs the tall tilemap).
    const uint8_t width = R8(w, layer == 1 ? 0x0BCF : 0x0BD3);
    const uint8_t height = R8(w, layer == 1 ? 0x0BD1 : 0x0BD5);
    for (int i = 0; i < 32; i++) BuildRow(w, layer, i, 0, uint16_t(i));
    if (width != 16) {
      for (int i = 0; i < 32; i++) BuildRow(w, layer, 32 + i, 32, uint16_t(i));
    } else if (height == 16) {
      for (int i = 0; i < 32; i++) BuildRow(w, layer, 32 + i, 0, uint16_t(i));
    } else {
      for (int i = 0; i < 32; i++) BuildRow(w, layer, 32 + i, 0, uint16_t(32 + i));
      W8(w, layer == 1 ? 0x1D85 : 0x1D86, 2);
    }
    return 4096;
  }
  if (layer == 1 && (R8(w, 0x0BC9) & 0x80)) {
    // BG2 at half speed: its own view rows, at most the 32 rows sent.
    const uint16_t top = R16(w, 0x1D16), bottom = R16(w, 0x1D18), column = R16(w, 0x1D12);
    for (int i = 0; i < 32 && uint32_t(top) + uint32_t(i) <= bottom; i++) BuildRow(w, layer, i, column, uint16_t(top + i));
    return 2048;
  }
  const uint16_t top = R16(w, 0x1D0E), column = R16(w, 0x1D0A);
  W16(w, 0x1D5E, 32);
  for (int i = 0; i < 32; i++) {
    BuildRow(w, layer, i, column, uint16_t(top + i));
    W16(w, 0x1D5E, uint16_t(31 - i));
  }
  return 2048;
}

// ---- Strip transfers ------------------------------------------------------

int QvFieldStripSinkInstalled() {
  const QvVramSink* s = QvVramSinkCurrent();
  if (!s || !s->write) return 0;
  return s->write == QvVramPlainWrite && s->user == QvVramPlainGet() ? 0 : 1;
}

void QvFieldStripSend(QvWram* w, uint16_t address, uint16_t offset, uint16_t bytes) {
  if (!w || !QvFieldStripSinkInstalled()) return;
  const int32_t words = bytes / 2;
  std::vector<uint8_t> run;
  run.reserve(size_t(bytes));
  int32_t i = 0;
  while (i < words) {
    const uint8_t mark = MarkAt(uint16_t(offset + 2 * i));
    int32_t j = i;
    run.clear();
    while (j < words && MarkAt(uint16_t(offset + 2 * j)) == mark) {
      run.push_back(R8(w, uint16_t(offset + 2 * j)));
      run.push_back(R8(w, uint16_t(offset + 2 * j + 1)));
      j++;
    }
    QvFieldStripKindSet(mark ? kQvStripKindMarked : kQvStripKindPlain);
    QvFieldVramUpload(uint16_t(address + i), run.data(), int32_t(run.size()));
    i = j;
  }
  QvFieldStripKindSet(kQvStripKindPlain);
}

void QvFieldStripSendRow(QvWram* w, uint16_t base, uint16_t offset, uint16_t lengths, uint16_t addresses) {
  if (!w) return;
  uint16_t from = uint16_t(base + offset);
  for (int part = 0; part < 3; part++) {
    const uint16_t n = R16(w, uint16_t(lengths + 2 * part));
    QvFieldStripSend(w, R16(w, uint16_t(addresses + 2 * part)), from, n);
    from = uint16_t(from + n);
  }
}

void QvFieldStripSendColumn(QvWram* w, uint16_t base, uint16_t offset, uint16_t lengths, uint16_t addresses) {
  if (!w || !QvFieldStripSinkInstalled()) return;
  uint16_t from = uint16_t(base + offset);
  for (int part = 0; part < 2; part++) {
    const uint16_t n = R16(w, uint16_t(lengths + 2 * part)) / 2;
    const uint16_t to = R16(w, uint16_t(addresses + 2 * part));
    for (uint16_t i = 0; i < n; i++) {
      const uint8_t bytes[2] = {R8(w, from), R8(w, uint16_t(from + 1))};
      QvFieldStripKindSet(MarkAt(from) ? kQvStripKindMarked : kQvStripKindPlain);
      QvFieldVramUpload(uint16_t(to + 32 * i), bytes, 2);
      from = uint16_t(from + 2);
    }
  }
  QvFieldStripKindSet(kQvStripKindPlain);
}

// ---- Region copies --------------------------------------------------------

// Walks the rectangle row by row from the top, each row from the left, with
// the source and target byte addresses of one map.
template <typename Fn>
static void RegionWalk(QvWram* w, uint16_t base, Fn&& fn) {
  const uint8_t c0 = R8(w, 0x013E), r0 = R8(w, 0x013F);
  const uint8_t c1 = R8(w, 0x0140), r1 = R8(w, 0x0141);
  const uint8_t tc = R8(w, 0x0142), tr = R8(w, 0x0143);
  W16(w, 0x01DB, uint16_t(c1 - c0));
  W16(w, 0x01DD, uint16_t(r1 - r0));
  // A last column or row before the first is an empty rectangle.
  if (c1 < c0 || r1 < r0) return;
  for (int i = 0; i <= r1 - r0; i++) {
    for (int j = 0; j <= c1 - c0; j++) {
      const uint16_t from = uint16_t(base + (r0 + i) * 256 + c0 + j);
      const uint16_t to = uint16_t(base + (tr + i) * 256 + tc + j);
      fn(from, to);
    }
  }
}

void QvFieldRegionCopyMap(QvWram* w, uint16_t base) {
  if (!w) return;
  RegionWalk(w, base, [w](uint16_t from, uint16_t to) { W8(w, to, R8(w, from)); });
}

void QvFieldRegionMerge(QvWram* w, uint8_t keep, uint8_t clear) {
  if (!w) return;
  RegionWalk(w, 0x30C0, [w, keep, clear](uint16_t from, uint16_t to) {
    W8(w, to, (R8(w, from) & keep) | (R8(w, to) & clear));
  });
}

void QvFieldRegionCopy(QvWram* w) {
  if (!w) return;
  const uint8_t mask = R8(w, 0x0144);
  if (!mask) return;
  static constexpr uint16_t kMaps[6] = {0x3000, 0x3040, 0x3080, 0x30C0, 0x7000, 0x7040};
  for (int bit = 0; bit < 6; bit++) {
    if (!(mask & (1u << bit))) continue;
    W16(w, 0x01F0, kMaps[bit]);
    QvFieldRegionCopyMap(w, kMaps[bit]);
  }
  // The ninth tile-id bits of BG1 and BG2 alone.
  if (mask & 0x40) QvFieldRegionMerge(w, 0x01, 0xFE);
  if (mask & 0x80) QvFieldRegionMerge(w, 0x02, 0xFD);
}
