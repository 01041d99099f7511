// The effect system's services to the renderer: the base scroll, the scroll
// channels by line, the mosaic tables and the line-table swap.
#include "battle/effect_layers.h"

#include <cstring>

#include "battle/battle_wram.h"
#include "battle/scroll_lines.h"
#include "field/wram.h"

namespace {

constexpr int32_t kMaxLines = 256;

// One indirect channel: its next table entry, data address, line count and
// whether it transfers on the coming line.
struct Channel {
  uint16_t next;
  uint16_t data;
  uint16_t last;  // where the latest transfer read
  uint8_t count;
  bool transfer;
  bool done;
  bool read;  // a transfer happened
};

uint8_t Rd(const uint8_t* bank, uint16_t a) { return bank[a]; }

// The first entry transfers on the first line; a table that opens with a count of 0 ends the
// channel at once.
void Start(Channel* c, const uint8_t* bank, uint16_t table) {
  c->count = Rd(bank, table);
  c->data = uint16_t(Rd(bank, uint16_t(table + 1)) | Rd(bank, uint16_t(table + 2)) << 8);
  c->next = uint16_t(table + 3);
  c->last = c->data;
  c->done = c->count == 0;
  c->transfer = !c->done;
  c->read = false;
}

// After the line: the count runs down; bit 7 repeats the transfer; at 0 the
// next entry (a count of 0 ends the channel).
void Count(Channel* c, const uint8_t* bank) {
  if (c->done) return;
  // A count of 3 transfers on one line and holds for two more. 0x83 transfers on three lines
  // running, then reaches 0x80, whose low seven bits are 0, and loads the next entry. 0x80 itself
  // drops to 0x7F and lasts 128 lines on one transfer.
  c->count = uint8_t(c->count - 1);
  c->transfer = (c->count & 0x80) != 0;
  if (c->count & 0x7F) return;
  c->count = Rd(bank, c->next);
  if (!c->count) {
    c->done = true;
    c->transfer = false;
    return;
  }
  c->data = uint16_t(Rd(bank, uint16_t(c->next + 1)) | Rd(bank, uint16_t(c->next + 2)) << 8);
  c->next = uint16_t(c->next + 3);
  c->transfer = true;
}

const uint8_t* Bank(const QvWram* w) { return w->bytes; }

// The image a line reads: the first split below it, else the work RAM.
const uint8_t* LineBank(const QvWram* w, int32_t line) {
  for (int32_t k = 0; k < QvBfxLineCutCount(); k++)
    if (QvBfxLineCutLine(k) > line) return QvBfxLineCutCopy(k);
  return Bank(w);
}

// The signed distance on a ring of 1024, from -512 to 511: v 5 with base 1020 gives 9, not -1015.
int16_t Wrap(uint16_t v, uint16_t base) { return int16_t(((v - base - 512) & 0x3FF) - 512); }

// The kept pre-reload tables and the current ones they stood in for.
struct Swap {
  int32_t in;
  const QvBattleContext* ctx;
  int32_t images;                 // the work RAM, then each split's copy
  uint8_t* at[1 + kQvBfxLineCutsMax];
  uint8_t current[1 + kQvBfxLineCutsMax][391];
};
Swap g_swap;

// The block reaches $C9EC and so covers the tables at $C894, $C8C1 and $C975 that the line walks
// below start from.
void Put(uint8_t* bank, const uint8_t* bytes) {
  memcpy(bank + 0xC867, bytes, 390);
  bank[0xCA22] = bytes[390];
}

void Take(const uint8_t* bank, uint8_t* bytes) {
  memcpy(bytes, bank + 0xC867, 390);
  bytes[390] = bank[0xCA22];
}

}  // namespace

const uint8_t* QvBfxScrollBase(const QvWram* w) {
  const QvBfxScrollBaseRecord* held = QvBfxScrollBaseHeld();
  return w && held && held->image == w ? held->bytes : nullptr;
}

// Channel 0 feeds values 0 and 1, channel 1 feeds 2 and 3. Offsets are relative to the base, so
// they stay 0 until a transfer changes a value. An n outside 1-256 leaves the outputs unwritten;
// kinds may be null.
void QvBfxHdmaLines(const QvWram* w, int32_t n, int16_t (*offsets)[4], uint8_t* kinds) {
  if (!w || !offsets || n <= 0 || n > kMaxLines) return;
  uint16_t base[4];
  const uint8_t* held = QvBfxScrollBase(w);
  for (uint32_t k = 0; k < 4; k++)
    base[k] = uint16_t((held ? uint16_t(held[2 * k] | held[2 * k + 1] << 8) : QvBattleRd16(w, 0x2C70 + 2 * k)) & 0x3FF);
  const uint8_t* bank = Bank(w);
  Channel ch[2];
  Start(&ch[0], bank, 0xC894);
  Start(&ch[1], bank, 0xC8C1);
  uint16_t value[4] = {base[0], base[1], base[2], base[3]};
  for (int32_t line = 0; line < n; line++) {
    for (int32_t c = 0; c < 2; c++) {
      Channel* h = &ch[c];
      if (!h->transfer) continue;
      const uint8_t b0 = Rd(bank, h->data), b1 = Rd(bank, uint16_t(h->data + 1));
      const uint8_t b2 = Rd(bank, uint16_t(h->data + 2)), b3 = Rd(bank, uint16_t(h->data + 3));
      value[2 * c] = uint16_t((b0 | b1 << 8) & 0x3FF);
      value[2 * c + 1] = uint16_t((b3 & 3) << 8 | b2);
      h->last = h->data;
      h->read = true;
      h->data = uint16_t(h->data + 4);
    }
    for (int32_t k = 0; k < 4; k++) offsets[line][k] = Wrap(value[k], base[k]);
    if (kinds) {
      uint8_t kind = 0;
      // Tests last because data has already moved on by 4. Like the values, the bit persists on
      // lines without a transfer.
      if (ch[0].read && ch[0].last >= 0xBC89 && ch[0].last <= 0xBD08) kind |= 1;
      if (ch[1].read && ch[1].last >= 0xBD09 && ch[1].last <= 0xBD88) kind |= 2;
      kinds[line] = kind;
    }
    Count(&ch[0], bank);
    Count(&ch[1], bank);
  }
}

// Returns the number of mosaic lines. The arrays are first filled for a plain picture, so they are
// usable even when there is no work RAM.
int32_t QvBfxPixelIndexSetup(const QvWram* w, int32_t n, uint8_t* sizes, int16_t* rows) {
  if (!sizes || !rows || n <= 0 || n > kMaxLines) return 0;
  for (int32_t line = 0; line < n; line++) {
    sizes[line] = 1;
    rows[line] = int16_t(line);
  }
  if (!w) return 0;
  Channel c;
  Start(&c, LineBank(w, 0), 0xC975);
  int32_t mosaic = 0, e = 0;
  uint8_t value = 0;
  for (int32_t line = 0; line < n; line++) {
    const uint8_t* bank = LineBank(w, line);
    if (c.transfer) {
      value = Rd(bank, uint16_t(c.data + 1));
      c.data = uint16_t(c.data + 2);
      e = line;
    }
    if (value > 15 && (value & 0x0F)) {
      const int32_t size = (value >> 4) + 1;
      sizes[line] = uint8_t(size);
      rows[line] = int16_t(line - ((line - e + 1) % size));
      mosaic++;
    }
    Count(&c, bank);
  }
  return mosaic;
}

void QvBattleMosaicApply(uint8_t* picture, int32_t width, int32_t gridX, const uint8_t* sizes, const int16_t* rows,
                         const uint8_t* lineAbove, uint8_t* copy) {
  constexpr int32_t kLines = 224;
  if (!picture || !copy || !sizes || !rows || width <= 0 || width > 544) return;
  const size_t row = size_t(width) * 3;
  // The picture is overwritten in place, so source rows come from this copy, which must hold 224
  // rows of 3 bytes a pixel.
  memcpy(copy, picture, row * kLines);
  for (int32_t line = 0; line < kLines; line++) {
    const int32_t s = sizes[line];
    if (s <= 1) continue;
    const int32_t src = rows[line];
    const uint8_t* from = src >= 0 && src < kLines ? copy + size_t(src) * row : lineAbove ? lineAbove : copy;
    uint8_t* out = picture + size_t(line) * row;
    // The column's place in its block, (x - gridX) mod s, stepped along.
    int32_t phase = (s + (0 - gridX) % s) % s;
    for (int32_t x = 0; x < width; x++) {
      int32_t left = x - phase;
      // A block cut by the left edge repeats pixel 0: with gridX 3 and s 4, x 0-2 show pixel 0 and
      // x 3 opens the next block.
      if (left < 0) left = 0;
      memcpy(out + 3 * x, from + 3 * left, 3);
      if (++phase == s) phase = 0;
    }
  }
}

// Swapping in lays this frame's kept tables over the current ones, and swapping out restores them.
// A second swap in, or a swap out without one, does nothing. g_swap holds raw pointers between the
// two calls, so the images must stay in place.
void QvBfxLineStateSwap(QvBattleContext* ctx, int32_t swapIn) {
  if (!ctx || !ctx->wram) return;
  if (!swapIn) {
    if (!g_swap.in || g_swap.ctx != ctx) return;
    for (int32_t k = 0; k < g_swap.images; k++) Put(g_swap.at[k], g_swap.current[k]);
    g_swap.in = 0;
    return;
  }
  const QvBfxLineStateRecord* kept = QvBfxLineStateKept();
  if (g_swap.in || !kept || kept->ctx != ctx || kept->frame != ctx->frame) return;
  uint8_t saved[391];
  memcpy(saved, kept->windows, 390);
  saved[390] = kept->ca22;
  g_swap.ctx = ctx;
  g_swap.images = 0;
  g_swap.at[g_swap.images++] = QvWramBytes(ctx->wram);
  for (int32_t k = 0; k < QvBfxLineCutCount(); k++) g_swap.at[g_swap.images++] = QvBfxLineCutImage(k);
  for (int32_t k = 0; k < g_swap.images; k++) {
    // The current bytes must be saved before Put overwrites them, or there is nothing to restore.
    Take(g_swap.at[k], g_swap.current[k]);
    Put(g_swap.at[k], saved);
  }
  g_swap.in = 1;
}
