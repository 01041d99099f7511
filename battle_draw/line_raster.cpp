// The battle's line effects: the six line channels the battle's effects set
// up, run line by line over the composed field picture.
#include "battle_draw/line_raster.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <type_traits>

#include "battle/battle_context.h"
#include "battle/scroll_lines.h"
#include "battle_draw/effect_layer.h"
#include "field/wram.h"

namespace {

constexpr int32_t kCols = kQvBfxPlaneColumns;
constexpr int32_t kFrameLines = 224;

// Layer numbers: their bit in TM, TS, TMW and TSW is 1 << n.
enum Layer { kBg1 = 0, kBg2 = 1, kBg3 = 2, kBg4 = 3, kObj = 4, kBackdrop = 5, kColour = 6 };

// One channel's place in its table. next is the address of the coming entry and data the address
// the next transfer reads. first keeps the data address of the first entry, because data moves on
// with each transfer. count holds the lines left in bits 0-6 and the repeat flag in bit 7.
struct Channel {
  uint16_t next, data, first;
  uint8_t count;
  bool transfer, done;
};

struct RasterState {
  // The fixed colour at the end of the last frame pass. The next scan starts from it, since a
  // colour write may set one channel and leave the other two.
  uint8_t fixKept[3];
  // Nonzero for the lines BandFill may fill when they have no effect of their own.
  uint8_t band[kFrameLines];
  uint8_t effect[256];  // the frame pass's effect flag of each line
  // The registers of each line, written by a frame pass while band lines are set. An entry counts
  // only where effect holds 1 for the line.
  QvBfxLineRegs kept[256];
  // 1 once the environment variable has been read, so it is looked up once and not for each frame.
  int32_t traceRead;
  int32_t traceFrame;  // -1 none
};
RasterState g_raster{{0, 0, 0}, {}, {}, {}, 0, -1};

// Loads the first entry of a table. A count of 0 ends the channel before it has transferred
// anything; with another count the first line transfers, whether or not the repeat bit is set.
// Addresses wrap at 16 bits, so a table stays inside the 64 KB bank.
void Start(Channel* c, const uint8_t* bank, uint16_t table) {
  c->count = bank[table];
  c->data = uint16_t(bank[uint16_t(table + 1)] | bank[uint16_t(table + 2)] << 8);
  c->first = c->data;
  c->next = uint16_t(table + 3);
  c->done = c->count == 0;
  c->transfer = !c->done;
}

// Ends a line for the channel. Bit 7 is tested after the decrement: $83 transfers on its three
// lines, $03 on its first alone, and $80 becomes $7F and so lasts 128 lines with one transfer.
// When the low seven bits reach 0 the next entry is loaded and transfers on the coming line. A
// count of 0 ends the channel for the frame, and its registers keep their last values.
void Count(Channel* c, const uint8_t* bank) {
  if (c->done) return;
  c->count = uint8_t(c->count - 1);
  c->transfer = (c->count & 0x80) != 0;
  if (c->count & 0x7F) return;
  c->count = bank[c->next];
  if (!c->count) {
    c->done = true;
    c->transfer = false;
    return;
  }
  c->data = uint16_t(bank[uint16_t(c->next + 1)] | bank[uint16_t(c->next + 2)] << 8);
  c->next = uint16_t(c->next + 3);
  c->transfer = true;
}

// Channel k's transfer into the line's registers.
void Write(int32_t k, Channel* c, const uint8_t* bank, QvBfxLineRegs* r) {
  uint8_t b[4];
  // Channel 4 has two registers to set. The others move four bytes on, even channel 3, whose
  // fourth byte is not used.
  const int32_t n = k == 4 ? 2 : 4;
  for (int32_t i = 0; i < n; i++) b[i] = bank[uint16_t(c->data + i)];
  // A repeating entry reads the following bytes on its next line; a new entry replaces data
  // altogether.
  c->data = uint16_t(c->data + n);
  switch (k) {
    case 0:
      memcpy(r->bgsc, b, 4);
      break;
    case 1:
      // The scroll registers are written twice, sharing the previous byte.
      for (int32_t i = 0; i < 2; i++) {
        r->bg3x = uint16_t((b[i] << 8 | (r->latch & 0xF8) | ((r->bg3x >> 8) & 7)) & 0x3FF);
        r->latch = b[i];
      }
      for (int32_t i = 2; i < 4; i++) {
        // Two bytes make one value: $34 then $01 end as $134, the first reaching the low byte
        // through the latch. The latch runs on from the horizontal bytes above and into the next
        // transfer.
        r->bg3y = uint16_t((b[i] << 8 | r->latch) & 0x3FF);
        r->latch = b[i];
      }
      break;
    case 2:
      r->tm = b[0], r->ts = b[1], r->tmw = b[2], r->tsw = b[3];
      break;
    case 3:
      r->cgwsel = b[0], r->cgadsub = b[1];
      // Bits 5, 6 and 7 choose red, green and blue, so $2A sets red to 10 and leaves green and
      // blue as earlier lines set them.
      for (int32_t ch = 0; ch < 3; ch++)
        if (b[2] & (0x20 << ch)) r->fix[ch] = b[2] & 0x1F;
      break;
    case 4:
      r->bgmode = b[0], r->mosaic = b[1];
      break;
    default:
      memcpy(r->window, b, 4);
      break;
  }
}

const uint8_t* LineBank(const QvWram* w, int32_t line) {
  for (int32_t k = 0; k < QvBfxLineCutCount(); k++)
    if (QvBfxLineCutLine(k) > line) return QvBfxLineCutCopy(k);
  return w->bytes;
}

// Whether at least one of the two windows is enabled for the layer. In a nibble, bits 1 and 3
// enable windows 1 and 2, and bits 0 and 2 invert them; hence $0A for a low nibble and $A0 for a
// high one. The default is the sprites.
bool Windowed(int32_t layer, const QvBfxWindowSel* s) {
  switch (layer) {
    case kBg1: return (s->w12 & 0x0A) != 0;
    case kBg2: return (s->w12 & 0xA0) != 0;
    case kBg3: return (s->w34 & 0x0A) != 0;
    case kBg4: return (s->w34 & 0xA0) != 0;
    default: return (s->wobj & 0x0A) != 0;
  }
}

// The layer's window test for every column of the frame.
void InsideRow(int32_t layer, const QvBfxWindowSel* s, const QvBfxLineRegs* r, uint8_t out[kCols]) {
  uint8_t nib = 0, logic = 0;
  switch (layer) {
    case kBg1: nib = s->w12 & 15, logic = s->bglog & 3; break;
    case kBg2: nib = s->w12 >> 4, logic = (s->bglog >> 2) & 3; break;
    case kBg3: nib = s->w34 & 15, logic = (s->bglog >> 4) & 3; break;
    // The default here is the colour window in the high nibble, not the sprites as in Windowed.
    // Callers ask for BG1, BG2, BG3 and the colour window; BG4 and the sprites have no case.
    default: nib = s->wobj >> 4, logic = (s->objlog >> 2) & 3; break;
  }
  // QvBfxWindowTest column by column, without its branches.
  const bool e1 = nib & 2, e2 = nib & 8;
  // With both windows off nothing counts as inside, even if an invert bit is set.
  if (!e1 && !e2) {
    memset(out, 0, kCols);
    return;
  }
  const int32_t l1 = r->window[0], r1 = r->window[1], l2 = r->window[2], r2 = r->window[3];
  const uint8_t i1 = nib & 1 ? 1 : 0, i2 = nib & 4 ? 1 : 0;
  // Each window's test as a run inside it, then the logic column by column.
  uint8_t a[kCols], b[kCols];
  auto span = [](uint8_t* t, int32_t left, int32_t right, uint8_t invert) {
    // Both edges belong to the window. With left past right the window is empty, and the row stays
    // at the invert value: 0 throughout, or 1 throughout when inverted.
    memset(t, invert, kCols);
    if (left <= right) memset(t + left, invert ^ 1, size_t(right - left + 1));
  };
  if (!e2) {
    span(out, l1, r1, i1);
    return;
  }
  if (!e1) {
    span(out, l2, r2, i2);
    return;
  }
  span(a, l1, r1, i1);
  span(b, l2, r2, i2);
  // OR, AND, XOR and XNOR, numbered as in QvBfxWindowTest; the two must stay in step.
  switch (logic) {
    case 0: for (int32_t x = 0; x < kCols; x++) out[x] = uint8_t(a[x] | b[x]); break;
    case 1: for (int32_t x = 0; x < kCols; x++) out[x] = uint8_t(a[x] & b[x]); break;
    case 2: for (int32_t x = 0; x < kCols; x++) out[x] = uint8_t(a[x] ^ b[x]); break;
    default: for (int32_t x = 0; x < kCols; x++) out[x] = uint8_t(a[x] ^ b[x] ^ 1); break;
  }
}

// Each bit of a tile's row byte spread to a byte of its own, in column
// order: [0] plain (bit 7 first), [1] flipped (bit 0 first). The bytes are
// laid out for memcpy into a row, so column n is byte n in memory.
struct SpreadTable {
  uint64_t v[2][256];
};
constexpr SpreadTable MakeSpread() {
  SpreadTable t{};
  for (int32_t flip = 0; flip < 2; flip++)
    for (int32_t b = 0; b < 256; b++) {
      uint8_t bytes[8] = {};
      for (int32_t n = 0; n < 8; n++) bytes[n] = uint8_t((b >> (flip ? n : 7 - n)) & 1);
      uint64_t v = 0;
      // Column n goes to bits 8n and up, which is byte n in memory on a little-endian machine; the
      // assertion below holds the build to that. For example, b = $80 sets byte 0 in the plain
      // table and byte 7 in the flipped one.
      for (int32_t n = 0; n < 8; n++) v |= uint64_t(bytes[n]) << (8 * n);
      t.v[flip][b] = v;
    }
  return t;
}
constexpr SpreadTable kSpreadTable = MakeSpread();
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the spread rows are copied byte for byte");
constexpr const uint64_t (&kSpread)[2][256] = kSpreadTable.v;

// The frame's columns all lie inside a row of this width and margin.
bool MirrorsInside(int32_t width, int32_t margin) { return margin >= 0 && margin + kCols <= width; }

// A row's columns off the frame take the frame column they mirror.
void Bg3Mirror(int32_t width, int32_t margin, uint8_t* q, uint8_t* pri) {
  for (int32_t x = 0; x < width; x++) {
    const int32_t i = x - margin;
    if (i >= 0 && i < kCols) continue;
    // The picture reflects at both edges: column -1 takes 255 - 255 = 0, and column 256 takes 255
    // - 0 = 255. The sources are frame columns, which this loop skips, so filling in place cannot
    // read a column already replaced.
    const int32_t from = margin + (255 - (i & 255));
    q[x] = q[from], pri[x] = pri[from];
  }
}

// The BG3 pixels of a line at picture columns x (column x - margin of the
// frame, mirrored where asked): colour index and priority, as QvBfxBg3Pixel
// gives them. A tile's word and row are read and decoded once for its eight
// columns.
void Bg3Row(const QvBattleContext* ctx, int32_t line, uint8_t bg3sc, int32_t tile16, int32_t width, int32_t margin,
            bool mirror, uint8_t* q, uint8_t* pri) {
  // A mirrored column shows the frame column it mirrors, which this row
  // already holds when the frame's columns all lie inside it.
  if (mirror && MirrorsInside(width, margin)) {
    Bg3Row(ctx, line, bg3sc, tile16, width, margin, false, q, pri);
    Bg3Mirror(width, margin, q, pri);
    return;
  }
  const int32_t shift = tile16 ? 4 : 3, edge = tile16 ? 0x200 : 0x100;
  // No scroll is added, so the row equals what QvBfxBg3Pixel gives for scroll values of 0.
  const int32_t py = line & 0x3FF;
  uint32_t rowBase = (uint32_t(bg3sc >> 2) << 10) + uint32_t(((py >> shift) & 31) * 32);
  // Bits 2-7 of bg3sc place the map in steps of 1024 words; bit 0 makes it two screens wide and
  // bit 1 two high. The lower screens start 2048 words on when the map is also wide, else 1024.
  if ((bg3sc & 2) && (py & edge)) rowBase += (bg3sc & 1) ? 2048 : 1024;
  const int32_t ty = py & ((1 << shift) - 1);
  // The eight decoded pixels of the tile column px >> 3.
  uint8_t tq[8], tp[8];
  auto decode = [&](int32_t px) {
    uint32_t address = rowBase + uint32_t((px >> shift) & 31);
    if ((bg3sc & 1) && (px & edge)) address += 1024;
    address &= 0xFFFF;
    // The context holds a copy of video words $7C00-$7FFF alone. A map word elsewhere gives eight
    // transparent pixels instead of a read outside the copy.
    if (address < 0x7C00 || address > 0x7FFF) {
      memset(tq, 0, 8), memset(tp, 0, 8);
      return;
    }
    const uint32_t at = 2 * (address - 0x7C00);
    const uint16_t word = uint16_t(ctx->fxLayerMap[at] | ctx->fxLayerMap[at + 1] << 8);
    const bool hf = word & 0x4000, vf = word & 0x8000;
    int32_t tile = word & 0x3FF;
    // A 16 x 16 cell is made of four tiles, the right one 1 further and the lower one 16 further.
    // A flip swaps the halves here; the pixels within the tile are turned separately, by cy and by
    // the flipped spread table.
    if (tile16) tile += (((ty >= 8) != vf) ? 16 : 0) + ((((px & 15) >= 8) != hf) ? 1 : 0);
    const int32_t cy = vf ? 7 - (ty & 7) : ty & 7;
    const int32_t off = tile * 16 + cy * 2;
    // A high tile number can run past the tile copy; its pixels are then transparent.
    if (off + 1 >= int32_t(sizeof ctx->fxLayerTiles)) {
      memset(tq, 0, 8), memset(tp, 0, 8);
      return;
    }
    const uint8_t b0 = ctx->fxLayerTiles[off], b1 = ctx->fxLayerTiles[off + 1];
    // The eight colour numbers a byte each, then palette and priority only
    // where the number is not 0.
    const uint64_t* spread = kSpread[hf ? 1 : 0];
    const uint64_t c = spread[b0] | spread[b1] << 1;
    // Gives 1 in each byte whose colour number is not 0. The shift also brings a neighbour's low
    // bit into bit 7, which the mask drops.
    const uint64_t drawn = (c | c >> 1) & 0x0101010101010101ull;
    // One multiplication serves eight columns because no byte can overflow into the next: the
    // largest is 3 + 7 x 4 = 31. Colour number 2 in palette 5 becomes 2 + 20 = 22, while number 0
    // stays 0 whatever the palette.
    const uint64_t qs = c + drawn * ((word >> 10) & 7) * 4, ps = drawn * ((word >> 13) & 1);
    memcpy(tq, &qs, 8), memcpy(tp, &ps, 8);
  };
  if (!mirror) {
    // Columns run on by one, so a tile's columns come together.
    int32_t x = 0;
    while (x < width) {
      const int32_t px = (x - margin) & 0x3FF;
      decode(px & ~7);
      // The first piece may begin inside a tile. With a margin of 43, x = 0 is map column -43 &
      // $3FF = 981, whose pixel in the tile is 5, so 3 pixels are copied and whole tiles follow.
      const int32_t first = px & 7;
      int32_t n = 8 - first;
      if (n > width - x) n = width - x;
      if (n == 8) {  // a whole tile: copies of a size known here
        memcpy(q + x, tq, 8);
        memcpy(pri + x, tp, 8);
      } else {
        memcpy(q + x, tq + first, size_t(n));
        memcpy(pri + x, tp + first, size_t(n));
      }
      x += n;
    }
    return;
  }
  // Reached when the frame's columns do not all fit in the row, so each column finds its source on
  // its own. key is the tile column now decoded; -1 matches none and forces the first decode.
  int32_t key = -1;
  for (int32_t x = 0; x < width; x++) {
    const int32_t i = x - margin;
    const int32_t col = (i < 0 || i >= kCols) ? 255 - (i & 255) : i;
    const int32_t px = col & 0x3FF;
    if ((px >> 3) != key) {
      key = px >> 3;
      decode(px & ~7);
    }
    q[x] = tq[px & 7], pri[x] = tp[px & 7];
  }
}

// TMW and TSW agree on every windowed layer of the mask.
bool Agree(const QvBfxLineRegs* r, const QvBfxWindowSel* s, uint8_t layers) {
  // BG3 is left out because the callers' layer masks do not hold its bit.
  for (int32_t l : {kBg1, kBg2, kBg4, kObj})
    if ((layers & (1 << l)) && Windowed(l, s) && ((r->tmw ^ r->tsw) & (1 << l))) return false;
  return true;
}

// The operand is the sub screen, and of the layers at most BG3 takes the maths: $3B is the bits of
// BG1, BG2, BG4, the sprites and the backdrop. BG3's own bit is not asked for.
bool OnlyBg3Maths(const QvBfxLineRegs* r) { return (r->cgwsel & 2) && (r->cgadsub & 0x3B) == 0; }

// The layer a sub-screen-only extraction covers: 1 BG1, 2 BG2, else 0.
int32_t ExtraLayer(const QvBfxLineRegs* r) {
  // TS $03 with TM $01 leaves 2, BG2. If both layers are on the sub screen alone the result is 3,
  // which a single layer picture cannot cover, so it becomes 0.
  const int32_t e = r->ts & 3 & ~r->tm;
  return e == 1 || e == 2 ? e : 0;
}

// Whether the line can be drawn here. Direct colour (CGWSEL bit 0) rules it out. When the maths
// reads a sub screen holding layers other than BG3, one of the four cases must supply that
// operand; otherwise the fixed colour and BG3 are enough.
bool EffectLine(const QvBfxLineRegs* r, const QvBfxWindowSel* s) {
  if (r->cgwsel & 1) return false;
  if ((r->cgwsel & 2) && (r->ts & 0x1B) && (r->cgadsub & 0x3F))
    return QvBfxMathDeferSame(r, s) || QvBfxMathDeferObj(r, s) || QvBfxMathDirectMain(r, s) ||
           QvBfxMathDeferLayer(r, s);
  return true;
}

void Colour(const QvBattleContext* ctx, int32_t index, uint8_t c[3]) {
  const uint16_t word = uint16_t(ctx->palette[2 * index] | ctx->palette[2 * index + 1] << 8);
  c[0] = word & 31, c[1] = (word >> 5) & 31, c[2] = (word >> 10) & 31;
}

// Each channel of c with the operand's: added or subtracted, maybe halved,
// clamped to 0-31.
[[gnu::always_inline]] inline void Maths(uint8_t c[3], const uint8_t op[3], bool subtract, bool halve) {
  for (int32_t ch = 0; ch < 3; ch++) {
    // Halving comes before the clamp. 30 + 20 halved is 25, whereas clamping to 31 first would
    // give 15. A negative difference stays negative when shifted and ends at 0.
    int32_t v = subtract ? c[ch] - op[ch] : c[ch] + op[ch];
    if (halve) v >>= 1;
    c[ch] = uint8_t(v < 0 ? 0 : v > 31 ? 31 : v);
  }
}

// A channel of 0-31 widened to 0-255: its top bits repeated below it
// (computed, not looked up: the pixel loop's stores would hold up its loads).
constexpr uint8_t Widen(uint8_t v) { return uint8_t(v << 3 | v >> 2); }
static_assert(Widen(1) == 8 && Widen(4) == 33 && Widen(12) == 99 && Widen(20) == 165 && Widen(30) == 247 &&
              Widen(31) == 255);

// A context can be read when its video copies are there.
bool Valid(const QvBattleContext* ctx) { return ctx != nullptr; }

// What is kept of a line's registers after the scan. valid tells an effect line from one the scan
// has cleared to 0. BGMODE bit 6 is the 16 x 16 tile size of BG3.
QvBfxLineEntry Entry(const QvBfxLineRegs* r) {
  QvBfxLineEntry e{};
  e.valid = 1;
  e.cgwsel = r->cgwsel, e.cgadsub = r->cgadsub, e.ts = r->ts, e.tsw = r->tsw;
  e.bg3sc = r->bgsc[2];
  e.bg3Tile16 = (r->bgmode >> 6) & 1;
  memcpy(e.fix, r->fix, 3);
  memcpy(e.window, r->window, 4);
  return e;
}

void Trace(const QvBattleContext* ctx, int32_t line, const QvBfxLineRegs* r, const QvBfxWindowSel* s) {
  printf("fxline f%d line %3d TM=%02X TS=%02X TMW=%02X TSW=%02X CGWSEL=%02X CGADSUB=%02X fix=(%d,%d,%d) W1=%d..%d "
         "W2=%d..%d BG3SC=%02X bg3=(%d,%d) mode=%02X sel=%02X/%02X/%02X log=%02X/%02X\n",
         int(ctx->frame), int(line + 1), r->tm, r->ts, r->tmw, r->tsw, r->cgwsel, r->cgadsub, r->fix[0], r->fix[1],
         r->fix[2], r->window[0], r->window[1], r->window[2], r->window[3], r->bgsc[2], r->bg3x, r->bg3y, r->bgmode,
         s->w12, s->w34, s->wobj, s->bglog, s->objlog);
}

// Tracing is off when the variable is unset or empty. atoi reads text that is not a number as 0,
// which selects frame 0.
bool TraceFrame(const QvBattleContext* ctx) {
  if (!g_raster.traceRead) {
    g_raster.traceRead = 1;
    const char* v = getenv("QV_BATTLE_FXLINES");
    g_raster.traceFrame = v && *v ? atoi(v) : -1;
  }
  return g_raster.traceFrame >= 0 && ctx->frame == g_raster.traceFrame;
}

// Band lines without the effect take the nearest effect line of the most
// frequent signature: the lines filled.
int32_t BandFill(uint8_t* picture, int32_t width, int32_t lines, const uint8_t* ids, const QvBattleContext* ctx) {
  const int32_t n = lines < kFrameLines ? lines : kFrameLines;
  // A signature is TM, CGWSEL and CGADSUB in one word. At most 224 lines are counted, so the 256
  // places cannot run out.
  uint32_t sigs[256];
  int32_t counts[256];
  int32_t kinds = 0, best = -1, bestCount = 0;
  for (int32_t l = 0; l < n; l++) {
    if (!g_raster.effect[l]) continue;
    const QvBfxLineRegs* r = &g_raster.kept[l];
    const uint32_t sig = uint32_t(r->tm) | uint32_t(r->cgwsel) << 8 | uint32_t(r->cgadsub) << 16;
    int32_t k = 0;
    while (k < kinds && sigs[k] != sig) k++;
    if (k == kinds) sigs[kinds] = sig, counts[kinds++] = 0;
    // best changes when a count goes above the highest so far, so in a tie the signature that
    // reached the count first is kept.
    if (++counts[k] > bestCount) bestCount = counts[k], best = k;
  }
  if (best < 0) return 0;
  auto matches = [&](int32_t p) {
    if (p < 0 || p >= n || !g_raster.effect[p]) return false;
    const QvBfxLineRegs* r = &g_raster.kept[p];
    return (uint32_t(r->tm) | uint32_t(r->cgwsel) << 8 | uint32_t(r->cgadsub) << 16) == sigs[best];
  };
  QvBfxPlanes* planes = QvBfxPlanesGet();
  int32_t filled = 0;
  for (int32_t l = 0; l < n; l++) {
    if (!g_raster.band[l] || g_raster.effect[l]) continue;
    const int32_t toward = l < n / 2 ? 1 : -1;
    int32_t p = -1;
    for (int32_t k = 1; k < 256 && p < 0; k++) {
      if (matches(l + toward * k)) p = l + toward * k;
      else if (k >= 65 && matches(l - toward * k)) p = l - toward * k;
    }
    if (p < 0) continue;
    // The line's entry is copied along with its look, so the planes describe the registers its
    // pixels were drawn with.
    if (planes) planes->lines[l] = planes->lines[p];
    QvBfxLinePixels(picture, width, ids, ctx, 0, 0, l, &g_raster.kept[p]);
    // The effect flag stays 0, so a filled line does not become the source of another.
    filled++;
  }
  return filled;
}

// The six channels run over lines 0 to n - 1 from r: each line's registers
// go to onLine(line, regs, selects, effect); the colour channel then runs on to the
// frame's end, so the fixed colour follows the whole frame.
template <class OnLine>
void Walk(const QvWram* w, const QvBattleContext* ctx, int32_t n, QvBfxLineRegs* r, OnLine&& onLine) {
  const QvBfxWindowSel sel = QvBfxWindowSelOf(ctx);
  // The tables of channels 0-4, in the order Write numbers them: map addresses, BG3 scroll, screen
  // and window masks, colour maths, mode and mosaic. Channel 5, the window edges, has its table at
  // the address the context gives.
  static constexpr uint16_t kTables[5] = {0xC867, 0xC8EE, 0xC91B, 0xC948, 0xC975};
  Channel ch[6];
  const uint8_t* first = LineBank(w, 0);
  for (int32_t k = 0; k < 5; k++) Start(&ch[k], first, kTables[k]);
  Start(&ch[5], first, ctx->colWinBase);
  // Judged once for the frame, by where the screen-mask and colour-maths tables first point. If it
  // fails, the lines are still walked and handed over, with effect 0, so the registers and the
  // fixed colour stay right.
  const bool qualifies =
      ch[2].first == 0xBE8D && (ch[3].first == 0xBE95 || (ch[3].first >= 0xBB05 && ch[3].first <= 0xBC84));
  for (int32_t line = 0; line < n; line++) {
    const uint8_t* bank = LineBank(w, line);
    // The order within a line matters: transfers first, then the line is shown, then the counts
    // move. An entry loaded by Count thus takes effect on the following line.
    for (int32_t k = 0; k < 6; k++)
      if (ch[k].transfer) Write(k, &ch[k], bank, r);
    onLine(line, *r, sel, qualifies && EffectLine(r, &sel));
    for (int32_t k = 0; k < 6; k++) Count(&ch[k], bank);
  }
  for (int32_t line = n; line < kFrameLines; line++) {
    const uint8_t* bank = LineBank(w, line);
    if (ch[3].transfer) Write(3, &ch[3], bank, r);
    Count(&ch[3], bank);
  }
}

}  // namespace

void QvBfxBandLinesSet(const uint8_t* mask) {
  // The mask must hold 224 bytes. It stays in force for later frames until it is set again.
  if (mask) memcpy(g_raster.band, mask, sizeof g_raster.band);
  else memset(g_raster.band, 0, sizeof g_raster.band);
}

// Points into the shared state, so the three bytes change with the next frame pass.
const uint8_t* QvBfxFixKept() { return g_raster.fixKept; }

QvBfxWindowSel QvBfxWindowSelOf(const QvBattleContext* ctx) {
  QvBfxWindowSel s{};
  // Without a context the result is all 0: no window enabled.
  if (!ctx) return s;
  s.w12 = ctx->shownWin[0], s.w34 = ctx->shownWin[1], s.wobj = ctx->shownWin[2];
  s.bglog = ctx->shownWin[3], s.objlog = ctx->shownWin[4];
  return s;
}

int32_t QvBfxWindowTest(int32_t enable1, int32_t invert1, int32_t enable2, int32_t invert2, int32_t logic, int32_t x,
                        int32_t w1Left, int32_t w1Right, int32_t w2Left, int32_t w2Right) {
  const bool in1 = (x >= w1Left && x <= w1Right) != (invert1 != 0);
  const bool in2 = (x >= w2Left && x <= w2Right) != (invert2 != 0);
  // The logic counts when both windows are enabled. With one enabled its own test decides, and
  // with none the column is outside.
  if (enable1 && enable2) {
    switch (logic & 3) {
      case 0: return in1 || in2;
      case 1: return in1 && in2;
      case 2: return in1 != in2;
      default: return in1 == in2;
    }
  }
  if (enable1) return in1;
  if (enable2) return in2;
  return 0;
}

// Finds one pixel through its map word, its tile and two colour bits, and returns palette x 4 +
// colour number. 0 means transparent, and also a map word or tile outside the copies; the
// priority, cleared first, is then 0 too. Bg3Row does the same work eight columns at a time and
// must give the same results.
int32_t QvBfxBg3Pixel(const QvBattleContext* ctx, int32_t x, int32_t y, uint8_t bg3sc, int32_t scrollX,
                      int32_t scrollY, int32_t tile16, int32_t* priority) {
  if (priority) *priority = 0;
  if (!ctx) return 0;
  const int32_t shift = tile16 ? 4 : 3;
  const int32_t px = (x + scrollX) & 0x3FF, py = (y + scrollY) & 0x3FF;
  const int32_t edge = tile16 ? 0x200 : 0x100;
  uint32_t address = uint32_t(bg3sc >> 2) << 10;
  address += uint32_t(((py >> shift) & 31) * 32 + ((px >> shift) & 31));
  if ((bg3sc & 1) && (px & edge)) address += 1024;
  if ((bg3sc & 2) && (py & edge)) address += (bg3sc & 1) ? 2048 : 1024;
  address &= 0xFFFF;
  if (address < 0x7C00 || address > 0x7FFF) return 0;
  const uint32_t at = 2 * (address - 0x7C00);
  const uint16_t word = uint16_t(ctx->fxLayerMap[at] | ctx->fxLayerMap[at + 1] << 8);
  const bool hf = word & 0x4000, vf = word & 0x8000;
  int32_t tile = word & 0x3FF;
  int32_t tx = px & ((1 << shift) - 1), ty = py & ((1 << shift) - 1);
  if (tile16) {
    // Flips act on the whole 16-pixel cell. Column 3 flipped lies in the right tile, at 7 - 3 = 4
    // within it, which is column 12 of the cell.
    const bool right = (tx >= 8) != hf, lower = (ty >= 8) != vf;
    tile += (lower ? 16 : 0) + (right ? 1 : 0);
  }
  tx &= 7, ty &= 7;
  if (hf) tx = 7 - tx;
  if (vf) ty = 7 - ty;
  const int32_t off = tile * 16 + ty * 2;
  if (off + 1 >= int32_t(sizeof ctx->fxLayerTiles)) return 0;
  const int32_t bit = 7 - tx;
  const int32_t c = ((ctx->fxLayerTiles[off] >> bit) & 1) | ((ctx->fxLayerTiles[off + 1] >> bit) & 1) << 1;
  if (!c) return 0;
  if (priority) *priority = (word >> 13) & 1;
  return ((word >> 10) & 7) * 4 + c;
}

int32_t QvBfxBg3PixelIndex(const QvBattleContext* ctx, int32_t x, int32_t y, uint8_t bg3sc, int32_t scrollX,
                           int32_t scrollY, int32_t tile16) {
  return QvBfxBg3Pixel(ctx, x, y, bg3sc, scrollX, scrollY, tile16, nullptr);
}

// The sub screen shows the main screen's layers, BG3 aside, and their windows agree. The composed
// pixel behind BG3 can then serve as the sub-screen operand. TM $17 with TS $13 qualifies; BG3 on
// the sub screen does not.
int32_t QvBfxMathDeferSame(const QvBfxLineRegs* r, const QvBfxWindowSel* s) {
  if (!OnlyBg3Maths(r)) return 0;
  const uint8_t sub = r->ts & 0x1B;
  return sub && !(r->ts & 4) && sub == (r->tm & 0x1B) && Agree(r, s, sub) ? 1 : 0;
}

// The sub screen holds the sprites alone, and no window masks them there.
int32_t QvBfxMathDeferObj(const QvBfxLineRegs* r, const QvBfxWindowSel* s) {
  if (!OnlyBg3Maths(r)) return 0;
  return (r->ts & 0x1F) == 0x10 && !((r->tsw & 0x10) && Windowed(kObj, s)) ? 1 : 0;
}

// The sub screen holds just the BG1 and BG2 of the main screen. TM $17 with TS $03 passes here but
// not in QvBfxMathDeferSame, because the main screen also has sprites.
int32_t QvBfxMathDirectMain(const QvBfxLineRegs* r, const QvBfxWindowSel* s) {
  if (!OnlyBg3Maths(r)) return 0;
  return (r->ts & 3) && (r->ts & 0x1F) == (r->tm & 3) && Agree(r, s, 3) ? 1 : 0;
}

int32_t QvBfxMathDeferLayer(const QvBfxLineRegs* r, const QvBfxWindowSel* s) {
  if (!OnlyBg3Maths(r)) return 0;
  const int32_t e = ExtraLayer(r);
  // The extra layer is missing from the composed picture, so its own layer picture has to exist.
  if (!e || !QvBfxFrameBuffer(e) || (r->ts & 4)) return 0;
  const uint8_t rest = uint8_t(0x1B & ~e);
  if ((r->ts & rest) != (r->tm & rest) || !Agree(r, s, rest)) return 0;
  // e counts the layers from 1 and Windowed from 0, hence e - 1. A window cutting the extra layer
  // on the sub screen rules the case out.
  return (r->tsw & e) && Windowed(e - 1, s) ? 0 : 1;
}

// Works on one line of the picture in place, so a second call would apply the maths twice. Frame
// column 0 lies at x = margin. A pixel passes through the window masks, BG3, the clip to black,
// the maths and last the planes. wide 0 writes the planes; wide 1 does not; wide 2 also leaves the
// frame's columns alone when they all lie in the row.
void QvBfxLinePixels(uint8_t* picture, int32_t width, const uint8_t* ids, const QvBattleContext* ctx, int32_t margin,
                     int32_t wide, int32_t line, const QvBfxLineRegs* regs) {
  if (!picture || !ids || !ctx || !regs || width <= 0 || line < 0 || line >= kFrameLines) return;
  // A copy: the pixel writes below cannot be taken to change it.
  const QvBfxLineRegs lineRegs = *regs;
  const QvBfxLineRegs* r = &lineRegs;
  const QvBfxWindowSel sel = QvBfxWindowSelOf(ctx);
  const QvBfxWindowSel* s = &sel;
  QvBfxPlanes* planes = wide ? nullptr : QvBfxPlanesGet();
  const bool half = r->cgadsub & 0x40, subtractLine = r->cgadsub & 0x80, addSub = r->cgwsel & 2;
  const uint8_t fix[3] = {r->fix[0], r->fix[1], r->fix[2]};

  // 1. BG1/BG2 masked by their windows on the main screen.
  auto masked = [&](int32_t l) { return (r->tmw & (1 << l)) && Windowed(l, s); };
  const uint8_t tm12 = r->tm & 3;
  // True when each of BG1 and BG2 on the main screen has a window masking it. Where those windows
  // all cover a column, the backdrop shows.
  bool maskedAll = tm12 != 0;
  for (int32_t l : {kBg1, kBg2})
    if ((tm12 & (1 << l)) && !masked(l)) maskedAll = false;
  int32_t maskedLayer = -1, partner = -1;
  if (tm12 == 3 && !maskedAll) {
    // Here one layer at most is masked, and the other shows through the hole. Pictures are
    // numbered from 1, so layer 0 needs picture 2 and layer 1 picture 1: 2 - l. Without that
    // picture the mask is not applied.
    for (int32_t l : {kBg1, kBg2})
      if (masked(l) && QvBfxFrameBuffer(2 - l)) maskedLayer = l, partner = 1 - l;
  }
  const bool maskedPartner = maskedLayer >= 0;
  // 2.
  if (!(r->cgadsub & 0x3F) && !(r->tm & 4) && !maskedAll && !maskedPartner) return;
  // 3.
  const bool mode1 = (r->bgmode & 7) == 1 && (r->bgmode & 8);
  const bool caseSame = QvBfxMathDeferSame(r, s), caseObj = QvBfxMathDeferObj(r, s);
  const bool caseMain = QvBfxMathDirectMain(r, s), caseLayer = QvBfxMathDeferLayer(r, s);
  const int32_t extra = ExtraLayer(r);
  const uint8_t bg3sc = r->bgsc[2];
  const int32_t tile16 = (r->bgmode >> 6) & 1;
  const bool bg3Main = r->tm & 4, bg3Sub = r->ts & 4;
  const bool subLayers = (r->ts & 0x1B) != 0;
  uint8_t backdrop[3];
  Colour(ctx, 0, backdrop);

  // 4. The line's BG3 pixels; wide columns with no BG3 of their own mirror
  // the frame's.
  static uint8_t bg3q[1024], bg3p[1024];
  const bool bg3 = bg3Main || bg3Sub;
  if (bg3) {
    const int32_t w = width < 1024 ? width : 1024;
    Bg3Row(ctx, line, bg3sc, tile16, w, margin, false, bg3q, bg3p);
    if (wide) {
      bool mirror = true;
      // A single BG3 pixel beyond the frame is enough to show that the layer has its own content
      // there, and the line is not mirrored.
      for (int32_t x = 0; x < w && mirror; x++) {
        const int32_t i = x - margin;
        if ((i < 0 || i >= kCols) && bg3q[x]) mirror = false;
      }
      if (mirror && MirrorsInside(w, margin)) Bg3Mirror(w, margin, bg3q, bg3p);
      else if (mirror) Bg3Row(ctx, line, bg3sc, tile16, w, margin, true, bg3q, bg3p);
    }
  }
  // The windows of the line, column by column; the BG3 colours.
  uint8_t inBg[2][kCols], inBg3[kCols], inColour[kCols];
  // Left unset otherwise: inBg is read in the masked form of the pixel loop, which is chosen by
  // the same condition.
  if (maskedAll || maskedPartner) {
    InsideRow(kBg1, s, r, inBg[0]);
    InsideRow(kBg2, s, r, inBg[1]);
  }
  if ((r->tmw | r->tsw) & 4) InsideRow(kBg3, s, r, inBg3);
  else memset(inBg3, 0, sizeof inBg3);
  // Bits 4-7 hold the clip and prevent modes. With both 0 the colour window has no say and need
  // not be worked out.
  if (r->cgwsel & 0xF0) InsideRow(kColour, s, r, inColour);
  else memset(inColour, 0, sizeof inColour);
  // Four bytes a colour so that one is read as a word.
  uint8_t colours[32][4];
  for (int32_t n = 0; n < 32; n++) Colour(ctx, n, colours[n]), colours[n][3] = 0;
  // By column: the colour window's clip to black and its prevention of the
  // maths; by layer, whether it takes the maths.
  uint8_t clipRow[kCols], preventRow[kCols];
  const int32_t clipMode = (r->cgwsel >> 6) & 3, preventMode = (r->cgwsel >> 4) & 3;
  for (int32_t x = 0; x < kCols; x++) {
    const bool in = inColour[x];
    // Both modes read alike: 0 nowhere, 1 outside the colour window, 2 inside it, 3 everywhere.
    // CGWSEL $10 thus prevents the maths outside the window and clips nothing.
    clipRow[x] = clipMode == 3 || (clipMode == 2 && in) || (clipMode == 1 && !in);
    preventRow[x] = preventMode == 3 || (preventMode == 2 && in) || (preventMode == 1 && !in);
  }
  // By column: BG3 may show on the main screen.
  uint8_t mainBg3[kCols];
  if (bg3Main && (r->tmw & 4))
    for (int32_t x = 0; x < kCols; x++) mainBg3[x] = uint8_t(inBg3[x] ^ 1);
  else
    memset(mainBg3, bg3Main ? 1 : 0, sizeof mainBg3);
  bool layerMaths[6];
  for (int32_t l = 0; l < 6; l++) layerMaths[l] = (r->cgadsub & (l == kBackdrop ? 0x20 : 1 << l)) != 0;
  const bool bg3SubMasked = r->tsw & 4;
  // The layer by the low three bits of a pixel's id, the lowest set bit winning: odd values are
  // BG1, 2 and 6 BG2, 4 BG3, and 0 the backdrop.
  static constexpr uint8_t kLayerOfId[8] = {kBackdrop, kBg1, kBg2, kBg1, kBg3, kBg1, kBg2, kBg1};
  if (width > 1024) width = 1024;

  // The planes are written through their own pointers, none of which
  // overlaps another or the tables of this line.
  uint8_t* __restrict row = picture + 3 * size_t(line) * size_t(width);
  const uint8_t* __restrict idRow = ids + size_t(line) * size_t(width);
  uint8_t* const modesPlane = planes ? planes->mode : nullptr;
  uint32_t* const flagPlane = planes ? planes->flags : nullptr;
  uint8_t* const coverPlane = planes ? planes->cover + size_t(line) * 256 : nullptr;
  const uint8_t* layerPic[2] = {QvBfxFrameBuffer(1), QvBfxFrameBuffer(2)};
  // The pixel loop, made for the line's kind so that its tests on the pass,
  // the masks, the mode and the margin are made once here, not per pixel.
  // The layers whose window must cover a pixel for it to be masked by all.
  const bool allNeed[2] = {(tm12 & 1) && masked(kBg1), (tm12 & 2) && masked(kBg2)};
  // The columns x0 to x1 - 1; the part of the row they lie in: 0 any, 1 the
  // frame, 2 left of it, 3 right of it.
  auto run = [&](auto wideRun, auto maskedRun, auto mode1Run, auto partRun, auto subtractRun, int32_t x0,
                 int32_t x1) {
    constexpr bool kWideRun = decltype(wideRun)::value, kMasked = decltype(maskedRun)::value;
    constexpr bool kMode1 = decltype(mode1Run)::value;
    constexpr int32_t kPart = decltype(partRun)::value;
    constexpr bool subtract = decltype(subtractRun)::value;
    // The wide pass writes no plane.
    uint8_t* __restrict modes = kWideRun ? nullptr : modesPlane;
    uint32_t* __restrict flagWords = kWideRun ? nullptr : flagPlane;
    uint8_t* __restrict cover = kWideRun ? nullptr : coverPlane;
    // The line's tables and settings as locals: read through the closure's
    // references they would be loaded again after every byte written.
    uint8_t* __restrict const out = row;
    const uint8_t* __restrict const idsIn = idRow;
    const size_t lineAt = size_t(line) * kCols;
    const int32_t marginX = margin;
    const uint8_t* __restrict const bg3Index = bg3q;
    const uint8_t* __restrict const bg3Priority = bg3p;
    const uint8_t(*__restrict const palette)[4] = colours;
    const uint8_t* __restrict const clip = clipRow;
    const uint8_t* __restrict const prevent = preventRow;
    const uint8_t* __restrict const bg3Shows = mainBg3;
    const bool* __restrict const takesMaths = layerMaths;
    const uint8_t* __restrict const bg3Window = inBg3;
    const uint8_t fixed[3] = {fix[0], fix[1], fix[2]};
    const bool halveLine = half, addsSub = addSub, bg3OnSub = bg3Sub, bg3SubWindowed = bg3SubMasked;
    for (int32_t x = x0; x < x1; x++) {
      const int32_t i = x - marginX;
      // The window tables cover the frame's columns alone, so a column beyond takes the nearest
      // edge's entry. With a margin of 40, x = 10 is i = -30 and reads entry 0.
      const int32_t j = kPart == 1 ? i : kPart == 2 ? 0 : kPart == 3 ? kCols - 1 : i < 0 ? 0 : i > kCols - 1 ? kCols - 1 : i;
      const bool onFrame = kPart == 1 || (kPart == 0 && i >= 0 && i < kCols);
      // Off the frame this falls back to the line's first entry, a mere placeholder: the planes
      // and layer pictures are touched under onFrame alone.
      const size_t at = lineAt + size_t(onFrame ? i : 0);
      const uint8_t id = idsIn[x];
      int32_t k = kLayerOfId[id & 7];
      uint8_t* px = out + 3 * x;
      uint8_t c[4] = {uint8_t(px[0] >> 3), uint8_t(px[1] >> 3), uint8_t(px[2] >> 3), 0};
      // The composed colour before masks, BG3 and clip change c. It later serves as the sub-screen
      // operand.
      uint8_t scene[3] = {c[0], c[1], c[2]};
      // a.
      if (kMasked && maskedPartner && !kWideRun && (k == kBg1 || k == kBg2) && onFrame && inBg[maskedLayer][j]) {
        const uint8_t* lp = layerPic[partner] + 4 * at;
        // If the other layer drew here, its colour shows and its maths bit applies from now on. If
        // not, the hole goes through to the backdrop, which has a maths bit of its own.
        if (lp[3] & kQvBfxLayerDrew) {
          c[0] = lp[0] >> 3, c[1] = lp[1] >> 3, c[2] = lp[2] >> 3;
          k = partner;
        } else {
          memcpy(c, backdrop, 3);
          k = kBackdrop;
        }
        if (cover) cover[i] = 1;
      }
      // b.
      if (kMasked && maskedAll && (k == kBg1 || k == kBg2)) {
        // A layer that is not on the main screen has no need set and cannot stop the backdrop from
        // showing.
        const bool inAll = !(allNeed[0] && !inBg[0][j]) && !(allNeed[1] && !inBg[1][j]);
        if (inAll) {
          memcpy(c, backdrop, 3);
          k = kBackdrop;
          if (cover && onFrame) cover[i] = 1;
        }
      }
      // c.
      bool fetched = false, front = false, keep = false;
      uint8_t effect[3] = {0, 0, 0};
      if ((k == kBackdrop || kMode1) && bg3Shows[j]) {
        const int32_t q = bg3Index[x], p = bg3Priority[x];
        // Index 0 is transparent. Over the backdrop any other BG3 pixel shows; over a layer it
        // needs the priority bit, and that is reached only in mode 1 with BGMODE bit 3 set.
        if (q && (k == kBackdrop || p)) {
          memcpy(c, palette[q], 4);
          k = kBg3;
          fetched = true;
          if (kMode1 && p) {
            front = true;
            if (modes && onFrame) modes[at] = kQvBfxModeFront;
          } else if (!kMode1 && p && !kWideRun) {
            keep = true;
            // The colour is saved before the clip and the maths, because step g. stores it in the
            // planes unaltered.
            memcpy(effect, c, 3);
          }
        }
      }
      // d.
      if (clip[j]) c[0] = c[1] = c[2] = 0;
      // Clip and prevention are separate: a pixel clipped to black above still takes the operand
      // unless prevented.
      const bool maths = takesMaths[k] && !prevent[j];
      if (maths) {
        // Stays true until one of the cases below has dealt with the maths; step f. then leaves
        // the pixel alone.
        bool plain = true;
        if (fetched) {
          // Neither BG1 nor BG2 lies under the BG3 pixel, so a sub screen made of them is empty
          // here. The fixed colour then stands in and is not halved.
          const bool sceneBackdrop = (id & 3) == 0;
          auto against = [&](const uint8_t* op, bool halve) {
            Maths(c, op, subtract, halve);
            plain = false;
          };
          if (front && modes && onFrame) {
            // On the frame the maths of a front pixel is put off: the mode and the flag word
            // record it, and c is stored without it. The extra layer gives mode 4 for BG1 and 5
            // for BG2. With no case the mode stays -1 and step f. does the maths at once.
            int32_t mode = -1;
            if (caseLayer) mode = extra ? 3 + extra : 3;
            else if (caseSame) mode = kQvBfxModeSameSub;
            else if (caseObj) mode = kQvBfxModeObjSub;
            if (mode >= 0) {
              modes[at] = uint8_t(mode);
              flagWords[at] = QvBfxFlagWord(c, subtract, halveLine, fixed);
              plain = false;
            }
          } else if (front && kWideRun && (caseSame || caseLayer)) {
            // The wide pass has no planes to put the maths off to, so it is applied straight away
            // against the composed pixel.
            against(sceneBackdrop ? fixed : scene, halveLine && !sceneBackdrop);
          } else if (front && kWideRun && caseObj) {
            against(fixed, false);
          } else if (!front && caseMain) {
            against(sceneBackdrop ? fixed : scene, halveLine && !sceneBackdrop);
          } else if (!front && caseLayer && !kWideRun && onFrame) {
            const uint8_t* lp = layerPic[extra - 1] + 4 * at;
            // Where the extra layer drew nothing, the fixed colour takes its place and the halving
            // is dropped.
            const bool drew = lp[3] & kQvBfxLayerDrew;
            const uint8_t op[3] = {uint8_t(lp[0] >> 3), uint8_t(lp[1] >> 3), uint8_t(lp[2] >> 3)};
            against(drew ? op : fixed, halveLine && drew);
          }
        }
        // f.
        if (plain) {
          bool fixStood = true;
          uint8_t op[3] = {fixed[0], fixed[1], fixed[2]};
          if (addsSub && bg3OnSub && (!bg3SubWindowed || !bg3Window[j])) {
            const int32_t q = bg3Index[x];
            if (q) {
              memcpy(op, palette[q], 3);
              fixStood = false;
            }
          }
          // A fixed colour standing in for an empty sub screen is not halved; one chosen as the
          // operand by CGWSEL is. With the half bit set, 10 and a fixed 6 add to 16 in the first
          // case and 8 in the second.
          Maths(c, op, subtract, halveLine && !(addsSub && fixStood));
        }
      }
      // g.
      if (keep && modes && onFrame) {
        // Chooses what the planes record for a priority BG3 pixel. Without maths it is the plain
        // effect, and with maths but no sub-screen layer to read, the fixed-colour one. With such
        // layers it is written in the sprites-only case alone; otherwise the planes stay as they
        // are.
        int32_t mode = kQvBfxModeEffect;
        bool write = true;
        if (maths && addsSub && subLayers) {
          if (caseObj) mode = kQvBfxModeEffectObj;
          else write = false;
        } else if (maths) {
          mode = kQvBfxModeEffectFix;
        }
        if (write) {
          modes[at] = uint8_t(mode);
          flagWords[at] = QvBfxFlagWord(effect, subtract, halveLine && (mode == kQvBfxModeEffectObj || !addsSub), fixed);
        }
      }
      px[0] = Widen(c[0]), px[1] = Widen(c[1]), px[2] = Widen(c[2]);
    }
  };
  auto withParts = [&](auto w, auto m, auto m1, auto sub) {
    using Any = std::integral_constant<int32_t, 0>;
    using Frame = std::integral_constant<int32_t, 1>;
    using Left = std::integral_constant<int32_t, 2>;
    using Right = std::integral_constant<int32_t, 3>;
    // When the frame fits in the row, the three parts need no per-column test of where they lie.
    // With margin 0 and a width of 256 the left and right parts are empty.
    if (MirrorsInside(width, margin)) {
      run(w, m, m1, Left{}, sub, 0, margin);
      if (wide != 2) run(w, m, m1, Frame{}, sub, margin, margin + kCols);
      run(w, m, m1, Right{}, sub, margin + kCols, width);
    } else {
      run(w, m, m1, Any{}, sub, 0, width);
    }
  };
  // This and the next two lambdas each turn one run-time flag into a type, so the pixel loop is
  // built for each combination and chosen once a line.
  auto withFrame = [&](auto w, auto m, auto m1) {
    if (subtractLine) withParts(w, m, m1, std::true_type{});
    else withParts(w, m, m1, std::false_type{});
  };
  auto withMode1 = [&](auto w, auto m) {
    if (mode1) withFrame(w, m, std::true_type{});
    else withFrame(w, m, std::false_type{});
  };
  auto withMasked = [&](auto w) {
    if (maskedAll || maskedPartner) withMode1(w, std::true_type{});
    else withMode1(w, std::false_type{});
  };
  if (wide) withMasked(std::true_type{});
  else withMasked(std::false_type{});
}

// Counts without drawing and without touching the shared state. The registers can start at 0
// because the effect test does not read the fixed colour.
int32_t QvBfxLinesEffectCount(const QvWram* w, const QvBattleContext* ctx, int32_t lines) {
  if (!w || !Valid(ctx) || lines <= 0) return 0;
  QvBfxLineRegs r{};
  int32_t effectLines = 0;
  Walk(w, ctx, lines < kFrameLines ? lines : kFrameLines, &r,
       [&](int32_t, const QvBfxLineRegs&, const QvBfxWindowSel&, bool effect) { effectLines += effect; });
  return effectLines;
}

// Clears what the pass will write, walks the channels and draws each effect line as its registers
// come up. A frame pass also fills the planes, keeps the fixed colour and fills the band lines; a
// wide pass does not. Returns the lines drawn, band lines included.
int32_t QvBfxLineScan(uint8_t* picture, int32_t width, int32_t lines, const uint8_t* ids, const QvWram* w,
                      const QvBattleContext* ctx, int32_t margin, int32_t wide) {
  QvBfxPlanes* planes = QvBfxPlanesGet();
  const int32_t n = lines < kFrameLines ? lines : kFrameLines;
  bool band = false;
  for (int32_t l = 0; l < n; l++) band = band || g_raster.band[l];
  if (!wide) {
    if (band) memset(g_raster.effect, 0, sizeof g_raster.effect);
    if (planes) {
      memset(planes->mode, 0, sizeof planes->mode);
      memset(planes->cover, 0, sizeof planes->cover);
      memset(planes->lines, 0, sizeof planes->lines);
    }
  } else {
    memset(g_raster.effect, 0, sizeof g_raster.effect);
  }
  // Comes after the clearing, so a call that cannot draw leaves no entries of an earlier frame
  // behind.
  if (!picture || !ids || !w || !Valid(ctx) || width <= 0 || lines <= 0) return 0;
  QvBfxLineRegs r{};
  memcpy(r.fix, g_raster.fixKept, 3);
  const bool trace = TraceFrame(ctx);
  int32_t effectLines = 0;
  Walk(w, ctx, n, &r, [&](int32_t line, const QvBfxLineRegs& regs, const QvBfxWindowSel& sel, bool effect) {
    if (trace) Trace(ctx, line, &regs, &sel);
    if (!wide && band) {
      // Lines without the effect are recorded too; BandFill needs the whole frame before it can
      // tell which signature is the most frequent.
      g_raster.effect[line] = effect ? 1 : 0;
      g_raster.kept[line] = regs;
    }
    if (!effect) return;
    effectLines++;
    if (!wide && planes) planes->lines[line] = Entry(&regs);
    QvBfxLineRegs shown = regs;
    // Cleared in the copy alone: the walk goes on with the real scroll values, which the trace
    // prints and later transfers build on.
    shown.bg3x = shown.bg3y = 0;
    QvBfxLinePixels(picture, width, ids, ctx, margin, wide, line, &shown);
  });
  if (!wide) {
    memcpy(g_raster.fixKept, r.fix, 3);
    // Must follow the walk, since it reads the flags and registers the walk has recorded.
    if (band) effectLines += BandFill(picture, width, n, ids, ctx);
  }
  return effectLines;
}

int32_t QvBfxLinesRaster(uint8_t* frame, int32_t width, int32_t lines, const uint8_t* ids, const QvWram* w,
                         const QvBattleContext* ctx) {
  return QvBfxLineScan(frame, width, lines, ids, w, ctx, 0, 0);
}

namespace {

// The wide pass (wide 1, or 2 for the columns off the frame only), leaving
// what the frame pass kept for the sprites alone.
int32_t WidePass(uint8_t* canvas, int32_t width, int32_t lines, const uint8_t* ids, const QvWram* w,
                 const QvBattleContext* ctx, int32_t margin, int32_t wide) {
  static uint8_t effect[256];
  static QvBfxLineEntry entries[256];
  uint8_t fix[3];
  memcpy(fix, g_raster.fixKept, 3);
  memcpy(effect, g_raster.effect, sizeof effect);
  QvBfxPlanes* planes = QvBfxPlanesGet();
  if (planes) memcpy(entries, planes->lines, sizeof entries);
  // The scan clears the effect flags when wide is set, so the copies are taken before it and put
  // back after it.
  const int32_t effectLines = QvBfxLineScan(canvas, width, lines, ids, w, ctx, margin, wide);
  memcpy(g_raster.fixKept, fix, 3);
  memcpy(g_raster.effect, effect, sizeof effect);
  if (planes) memcpy(planes->lines, entries, sizeof entries);
  return effectLines;
}

}  // namespace

int32_t QvBfxLinesRasterAlt(uint8_t* canvas, int32_t width, int32_t lines, const uint8_t* ids, const QvWram* w,
                            const QvBattleContext* ctx, int32_t margin) {
  return WidePass(canvas, width, lines, ids, w, ctx, margin, 1);
}

int32_t QvBfxLinesRasterAltSides(uint8_t* canvas, int32_t width, int32_t lines, const uint8_t* ids, const QvWram* w,
                                 const QvBattleContext* ctx, int32_t margin) {
  return WidePass(canvas, width, lines, ids, w, ctx, margin, 2);
}

// Returns the fixed colour to black, drops the band and lets the trace variable be read again. The
// kept registers need no clearing, as they are read only where an effect flag is set.
void QvBfxLinesTestReset() {
  memset(g_raster.fixKept, 0, sizeof g_raster.fixKept);
  memset(g_raster.band, 0, sizeof g_raster.band);
  memset(g_raster.effect, 0, sizeof g_raster.effect);
  g_raster.traceRead = 0;
  g_raster.traceFrame = -1;
}
