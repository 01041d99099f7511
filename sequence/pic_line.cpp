// The picture unit's line renderer: a line's registers decoded into its
// context, its sprite line, and its pixels composed from the background
// layers, the sprites, the windows, colour maths and the brightness, with the
// widescreen side columns drawn through the margin mask and callback.
#include <cstddef>
#include <cstring>

#include "base/note.h"
#include "sequence/pic_internal.h"

namespace {

constexpr int32_t kMaxPerSide = 144;  // (544 - 256) / 2
constexpr int32_t kMaxWide = 256 + 2 * kMaxPerSide;

// Bits per pixel of BG1-BG4 per mode (0: no layer; 7 and 9 are mode 7).
constexpr uint8_t kBpp[10][4] = {{2, 2, 2, 2}, {4, 4, 2, 0}, {4, 4, 0, 0}, {8, 4, 0, 0}, {8, 2, 0, 0},
                                 {4, 2, 0, 0}, {4, 0, 0, 0}, {8, 0, 0, 0}, {4, 4, 2, 0}, {8, 7, 0, 0}};

// Layer order per mode, front to back: kObj | n for the sprites of priority
// n, else BG (layer x 2 + priority); mode 7's BG1 takes priority 0.
constexpr uint8_t kObj = 0x40;
constexpr uint8_t kEnd = 0xFF;
#define BGH(l) uint8_t((l - 1) * 2 + 1)
#define BGL(l) uint8_t((l - 1) * 2)
constexpr uint8_t kOrder[10][13] = {
    {kObj | 3, BGH(1), BGH(2), kObj | 2, BGL(1), BGL(2), kObj | 1, BGH(3), BGH(4), kObj | 0, BGL(3), BGL(4), kEnd},
    {kObj | 3, BGH(1), BGH(2), kObj | 2, BGL(1), BGL(2), kObj | 1, BGH(3), kObj | 0, BGL(3), kEnd},
    {kObj | 3, BGH(1), kObj | 2, BGH(2), kObj | 1, BGL(1), kObj | 0, BGL(2), kEnd},
    {kObj | 3, BGH(1), kObj | 2, BGH(2), kObj | 1, BGL(1), kObj | 0, BGL(2), kEnd},
    {kObj | 3, BGH(1), kObj | 2, BGH(2), kObj | 1, BGL(1), kObj | 0, BGL(2), kEnd},
    {kObj | 3, BGH(1), kObj | 2, BGH(2), kObj | 1, BGL(1), kObj | 0, BGL(2), kEnd},
    {kObj | 3, BGH(1), kObj | 2, kObj | 1, BGL(1), kObj | 0, kEnd},
    {kObj | 3, kObj | 2, kObj | 1, BGL(1), kObj | 0, kEnd},
    {BGH(3), kObj | 3, BGH(1), BGH(2), kObj | 2, BGL(1), BGL(2), kObj | 1, kObj | 0, BGL(3), kEnd},
    {kObj | 3, kObj | 2, BGH(2), kObj | 1, BGL(1), kObj | 0, BGL(2), kEnd},
};
#undef BGH
#undef BGL

// Sprite sizes (small, large) by OBSEL bits 5-7.
constexpr uint8_t kObjSize[8][2] = {{8, 16}, {8, 32}, {8, 64}, {16, 32}, {16, 64}, {32, 64}, {16, 32}, {16, 32}};

int32_t FloorMod(int32_t a, int32_t m) {
  const int32_t r = a % m;
  return r < 0 ? r + m : r;
}
int32_t FloorDiv(int32_t a, int32_t m) { return (a - FloorMod(a, m)) / m; }
int32_t Signed10(uint32_t v) { return (v & 0x200) ? int32_t(v & 0x3FF) - 0x400 : int32_t(v & 0x3FF); }
int32_t Signed13(uint32_t v) { return (v & 0x1000) ? int32_t(v & 0x1FFF) - 0x2000 : int32_t(v & 0x1FFF); }
// The mode-7 centre offset folded into 10 bits with its sign.
int32_t Fold(int32_t d) { return d < 0 ? (d & 0x3FF) - 1024 : d & 0x3FF; }

void BuildSprites(QvPicState* s, QvPicLine* L, int32_t y) {
  memset(L->objColour, 0, sizeof L->objColour);
  memset(L->objPriority, 0, sizeof L->objPriority);
  const uint8_t obsel = s->regs[0x01];
  const uint8_t* size = kObjSize[obsel >> 5];
  const uint32_t base1 = uint32_t(obsel & 7) * 8192;
  const uint32_t base2 = base1 + (uint32_t((obsel >> 3) & 3) + 1) * 4096;
  const int32_t first = (s->regs[0x03] & 0x80) ? (s->oamAddr & 0xFE) / 2 : 0;
  int32_t kept[32];
  int32_t count = 0;
  for (int32_t i = 0; i < 128; i++) {
    const int32_t idx = (first + i) & 127;
    const uint8_t* o = &s->oamLow[idx * 4];
    const uint8_t hi = uint8_t(s->oamHigh[idx / 4] >> (2 * (idx & 3)));
    const int32_t sz = size[(hi >> 1) & 1];
    const int32_t x9 = o[0] | (hi & 1) << 8;
    const int32_t sx = x9 >= 256 ? x9 - 512 : x9;
    if (((y - o[1]) & 255) >= sz || sx <= -sz) continue;
    if (count == 32) {
      s->rangeOver = 1;
      break;
    }
    kept[count++] = idx;
  }
  // Drawn last-found first: earlier sprites cover later ones.
  int32_t tiles = 0;
  for (int32_t k = count - 1; k >= 0; k--) {
    const uint8_t* o = &s->oamLow[kept[k] * 4];
    const uint8_t hi = uint8_t(s->oamHigh[kept[k] / 4] >> (2 * (kept[k] & 3)));
    const int32_t sz = size[(hi >> 1) & 1];
    const int32_t x9 = o[0] | (hi & 1) << 8;
    const int32_t sx = x9 >= 256 ? x9 - 512 : x9;
    const uint8_t tile = o[2], attr = o[3];
    const int hflip = attr & 0x40, vflip = attr & 0x80;
    int32_t row = (y - o[1]) & 255;
    if (vflip) row = sz - 1 - row;
    const uint8_t colourBase = uint8_t(128 + ((attr >> 1) & 7) * 16);
    const uint8_t prio = (attr >> 4) & 3;
    const uint32_t base = (attr & 1) ? base2 : base1;
    for (int32_t col = 0; col < sz; col += 8) {
      if (sx + col + 7 > 262) continue;
      if (++tiles == 35) {
        s->timeOver = 1;
        return;
      }
      const int32_t src = hflip ? sz - 8 - col : col;
      const uint32_t t = ((((tile >> 4) + (row >> 3)) & 15) << 4) + ((tile + (src >> 3)) & 15);
      const uint32_t addr = base + t * 16 + uint32_t(row & 7);
      const uint16_t p01 = s->vram[addr & 0x7FFF], p23 = s->vram[(addr + 8) & 0x7FFF];
      for (int32_t px = 0; px < 8; px++) {
        const int32_t screen = sx + col + px;
        if (screen < 0 || screen > 255) continue;
        const int bit = hflip ? px : 7 - px;
        const int pixel = ((p01 >> bit) & 1) | ((p01 >> (8 + bit)) & 1) << 1 | ((p23 >> bit) & 1) << 2 |
                          ((p23 >> (8 + bit)) & 1) << 3;
        if (!pixel) continue;
        L->objColour[screen] = uint8_t(colourBase + pixel);
        L->objPriority[screen] = prio;
      }
    }
  }
}

}  // namespace

void QvPicLineDecode(QvPicState* s, QvPicLine* L, int32_t n) {
  const uint8_t* r = s->regs;
  L->blank = (r[0x00] & 0x80) ? 1 : 0;
  const int32_t bright = r[0x00] & 15;
  for (int32_t c = 0; c < 32; c++) L->channel[c] = uint8_t(((c * 8) | (c / 4)) * bright / 15);
  const uint8_t setini = r[0x33];
  if ((setini & 0x0B) && QvPicNoteOnce(kQvPicNoteHires))
    QvNote("seqpic: SETINI $%02X asks for hires / interlace -- drawn as the plain picture\n", setini);
  const uint8_t bgmode = r[0x05];
  L->bgMode = bgmode & 7;
  L->mode = L->bgMode;
  if (L->mode == 1 && (bgmode & 8)) L->mode = 8;
  if (L->mode == 7 && (setini & 0x40)) L->mode = 9;
  for (int i = 0; i < 4; i++) {
    L->tile16[i] = (bgmode >> (4 + i)) & 1;
    const uint8_t sc = r[0x07 + i];
    L->mapWide[i] = sc & 1;
    L->mapTall[i] = (sc >> 1) & 1;
    L->mapBase[i] = uint16_t((sc >> 2) * 1024);
    const uint8_t nba = r[0x0B + i / 2];
    L->charBase[i] = uint16_t(((i & 1) ? nba >> 4 : nba & 15) * 4096);
  }
  L->mosaicOn = r[0x06] & 15;
  L->mosaicSize = uint8_t((r[0x06] >> 4) + 1);
  L->m7sel = r[0x1A];
  L->tm = r[0x2C];
  L->ts = r[0x2D];
  L->tmw = r[0x2E];
  L->tsw = r[0x2F];
  L->winSel[0] = r[0x23] & 15;
  L->winSel[1] = r[0x23] >> 4;
  L->winSel[2] = r[0x24] & 15;
  L->winSel[3] = r[0x24] >> 4;
  L->winSel[4] = r[0x25] & 15;
  L->winSel[5] = r[0x25] >> 4;
  for (int i = 0; i < 4; i++) L->winLogic[i] = (r[0x2A] >> (2 * i)) & 3;
  L->winLogic[4] = r[0x2B] & 3;
  L->winLogic[5] = (r[0x2B] >> 2) & 3;
  L->winLeft[0] = r[0x26];
  L->winRight[0] = r[0x27];
  L->winLeft[1] = r[0x28];
  L->winRight[1] = r[0x29];
  L->cgwsel = r[0x30];
  L->cgadsub = r[0x31];
  L->m7X0 = L->m7Y0 = 0;
  if (L->mode == 7 || L->mode == 9) {
    int32_t line = n;
    if ((L->mosaicOn & 1) && L->mosaicSize >= 2) line -= FloorMod(line - s->mosaicStart, L->mosaicSize);
    if (L->m7sel & 2) line = 255 - line;
    const int32_t a = s->m7[0], b = s->m7[1], c = s->m7[2], d = s->m7[3];
    const int32_t mx = Signed13(s->m7X), my = Signed13(s->m7Y);
    const int32_t cx = Fold(Signed13(s->m7H) - mx), cy = Fold(Signed13(s->m7V) - my);
    L->m7X0 = ((a * cx) & ~63) + ((b * line) & ~63) + ((b * cy) & ~63) + mx * 256;
    L->m7Y0 = ((c * cx) & ~63) + ((d * line) & ~63) + ((d * cy) & ~63) + my * 256;
  }
  BuildSprites(s, L, n - 1);
}

namespace {

// The state's fields a line snapshot holds, each at its place in both; the
// OAM address is taken but never restored (the sprites read it at the
// frame's end).
struct SnapField {
  size_t state, snap, bytes;
  int restored;
};
#define QV_SNAP(f) {offsetof(QvPicState, f), offsetof(QvPicLineSnapshot, f), sizeof QvPicLineSnapshot::f, 1}
constexpr SnapField kSnapFields[] = {
    QV_SNAP(regs), QV_SNAP(bgH), QV_SNAP(bgV), QV_SNAP(m7),    QV_SNAP(m7X),         QV_SNAP(m7Y),
    QV_SNAP(m7H),  QV_SNAP(m7V), QV_SNAP(fixed), QV_SNAP(mosaicStart),
    {offsetof(QvPicState, oamAddr), offsetof(QvPicLineSnapshot, oamAddr), sizeof QvPicLineSnapshot::oamAddr, 0},
};
#undef QV_SNAP
static_assert(sizeof QvPicLineSnapshot::regs == sizeof QvPicState::regs);
static_assert(sizeof QvPicLineSnapshot::fixed == sizeof QvPicState::fixed);

// take: the fields from the state into the snapshot; else the restored
// ones back from the snapshot into the state.
void SnapshotCopy(const uint8_t* from, uint8_t* to, int take) {
  for (const SnapField& f : kSnapFields) {
    if (!take && !f.restored) continue;
    memcpy(to + (take ? f.snap : f.state), from + (take ? f.state : f.snap), f.bytes);
  }
}

}  // namespace

void QvPicSnapshotTake(const QvPicState* s, QvPicLineSnapshot* out) {
  SnapshotCopy(reinterpret_cast<const uint8_t*>(s), reinterpret_cast<uint8_t*>(out), 1);
}

void QvPicSnapshotRestore(QvPicState* s, const QvPicLineSnapshot* in) {
  SnapshotCopy(reinterpret_cast<const uint8_t*>(in), reinterpret_cast<uint8_t*>(s), 0);
}

namespace {

// The map word of layer at (X, Y) with tiles tw x th pixels.
uint16_t MapWord(const QvPicState* s, const QvPicLine* L, int layer, int32_t X, int32_t Y, int tw, int th) {
  const int32_t tx = X >> (tw == 16 ? 4 : 3), ty = Y >> (th == 16 ? 4 : 3);
  uint32_t addr = L->mapBase[layer] + uint32_t((ty & 31) * 32 + (tx & 31));
  if (L->mapWide[layer] && (tx & 32)) addr += 1024;
  if (L->mapTall[layer] && (ty & 32)) addr += L->mapWide[layer] ? 2048 : 1024;
  return s->vram[addr & 0x7FFF];
}

// The tile fetch at (X, Y): the colour value (0 transparent), the tile's
// priority in *prio.
int32_t Fetch(const QvPicState* s, const QvPicLine* L, int layer, int32_t X, int32_t Y, int* prio) {
  const int bpp = kBpp[L->mode][layer];
  const int hires = L->mode == 5 || L->mode == 6;
  const int tw = (L->tile16[layer] || hires) ? 16 : 8, th = L->tile16[layer] ? 16 : 8;
  const uint16_t e = MapWord(s, L, layer, X, Y, tw, th);
  *prio = (e >> 13) & 1;
  int32_t px = X & (tw - 1), py = Y & (th - 1);
  if (e & 0x4000) px = tw - 1 - px;
  if (e & 0x8000) py = th - 1 - py;
  uint32_t tile = e & 0x3FF;
  if (px >= 8) tile += 1;
  if (py >= 8) tile += 16;
  px &= 7;
  py &= 7;
  const uint32_t addr = L->charBase[layer] + tile * uint32_t(bpp * 4) + uint32_t(py);
  const int bit = 7 - px;
  int pixel = 0;
  for (int plane = 0; plane < bpp; plane += 2) {
    const uint16_t w = s->vram[(addr + uint32_t(plane * 4)) & 0x7FFF];
    pixel |= ((w >> bit) & 1) << plane | ((w >> (8 + bit)) & 1) << (plane + 1);
  }
  if (!pixel) return 0;
  const int32_t palette = (e >> 10) & 7;
  if (bpp == 2) return pixel + palette * 4 + (L->mode == 0 ? layer * 32 : 0);
  if (bpp == 4) return pixel + palette * 16;
  return pixel | palette << 8;  // the palette stays above bit 7 for direct colour
}

// The mode-7 pixel at screen x (0 transparent).
int32_t Mode7(const QvPicState* s, const QvPicLine* L, int32_t x) {
  if (L->m7sel & 1) x = 255 - x;
  const int32_t X = s->m7[0] * x + L->m7X0, Y = s->m7[2] * x + L->m7Y0;
  const int inside = X >= 0 && X <= 0x3FFFF && Y >= 0 && Y <= 0x3FFFF;
  const int32_t col = ((X >> 8) & 0x3FF), row = ((Y >> 8) & 0x3FF);
  uint32_t tile;
  if (inside || !(L->m7sel & 0x80)) {
    tile = s->vram[((row / 8) * 128 + col / 8) & 0x7FFF] & 0xFF;
  } else if (L->m7sel & 0x40) {
    tile = 0;
  } else {
    return 0;
  }
  return s->vram[(tile * 64 + uint32_t((row & 7) * 8 + (col & 7))) & 0x7FFF] >> 8;
}

// The BG3 map entry of the offset table at column col, row 0 or 1.
uint16_t OffsetEntry(const QvPicState* s, const QvPicLine* L, int32_t col, int32_t row) {
  return MapWord(s, L, 2, col * 8 + s->bgH[2], row * 8 + s->bgV[2], 8, 8);
}

struct LineArgs {
  QvPicState* s;
  const QvPicLine* L;
  int32_t cols;  // side columns per side in use
  int margin;    // the margin callback takes the layers' pixels
};

// The pixel of layer at screen x of line y. p 0 or 1 asks for that priority
// (the callback's form); p -1 takes the tile's, into *prio.
int32_t BgPixel(const LineArgs& a, int layer, int32_t x, int32_t y, int main, int p, int* prio) {
  QvPicState* s = a.s;
  const QvPicLine* L = a.L;
  *prio = p < 0 ? 0 : p;
  const int mosaic = ((L->mosaicOn >> layer) & 1) && L->mosaicSize >= 2;
  if (mosaic) {
    y -= FloorMod(y - s->mosaicStart, L->mosaicSize);
    x -= FloorMod(x, L->mosaicSize);
  }
  int skipOffsets = 0;
  if (a.margin && L->bgMode < 5) {
    const int32_t hs = Signed10(s->bgH[layer]);
    int32_t X = x + hs, Y = int32_t((y + s->bgV[layer]) & 0x3FF);
    int moved = 0;
    const int outside = x < 0 || x > 255;
    if (L->mode == 2 && outside) {
      const int32_t k = FloorDiv(x + (s->bgH[layer] & 7), 8);
      if (k >= 1) {
        const uint16_t bit = layer == 0 ? 0x2000 : 0x4000;
        const uint16_t eh = OffsetEntry(s, L, k - 1, 0), ev = OffsetEntry(s, L, k - 1, 1);
        if (eh & bit) {
          X = (Signed10(eh) & ~7) + ((x + hs) & 7) + 8 * k;
          moved = 1;
        }
        if (ev & bit) {
          Y = (Signed10(ev) + y) & 0x3FF;
          moved = 1;
        }
      }
    }
    const int32_t got = s->side.margin(s, layer, &X, Y, p < 0 ? 0 : p);
    if (got >= 0) return got;
    if (moved) {
      const int32_t v = Fetch(s, L, layer, X, Y, prio);
      return (p >= 0 && *prio != p) ? 0 : v;
    }
    x = X - hs;
    skipOffsets = x < 0 || x > 255;
  }
  if (L->mode == 7 || L->mode == 9) {
    const int32_t v = Mode7(s, L, x);
    if (L->mode == 9 && layer == 1) {
      *prio = (v >> 7) & 1;
      return (p >= 0 && *prio != p) ? 0 : (v & 0x7F);
    }
    *prio = 0;
    return (p > 0) ? 0 : v;
  }
  const uint16_t hs = s->bgH[layer];
  int32_t X = x + hs;
  if (L->mode == 5 || L->mode == 6) X = (main && !mosaic) ? 2 * X + 1 : 2 * X;
  int32_t Y = y + s->bgV[layer];
  if ((L->mode == 2 || L->mode == 4 || L->mode == 6) && !skipOffsets && layer < 2) {
    int32_t k;
    if (L->mode == 6) k = (X - ((2 * hs) & 0xFFF0) - (X & 15)) / 16;
    else k = FloorDiv(X - (hs & ~7), 8);
    if (k >= 1) {
      const uint16_t bit = layer == 0 ? 0x2000 : 0x4000;
      uint16_t eh = 0, ev = 0;
      if (L->mode == 4) {
        const uint16_t e = OffsetEntry(s, L, k - 1, 0);
        if (e & 0x8000) ev = e;
        else eh = e;
      } else {
        eh = OffsetEntry(s, L, k - 1, 0);
        ev = OffsetEntry(s, L, k - 1, 1);
      }
      if (eh & bit) X = L->mode == 6 ? (8 * k + (eh & 0x3F8)) * 2 + (X & 15) : 8 * k + (eh & 0x3F8) + (X & 7);
      if (ev & bit) Y = y + (ev & 0x3FF);
    }
  }
  const int32_t v = Fetch(s, L, layer, X, Y, prio);
  return (p >= 0 && *prio != p) ? 0 : v;
}

// The common case of a layer's row (no margin callback, no mosaic, no
// offset table, no mode 7 or hires): each tile row is decoded once and its
// pixels laid out along the row. Gives what BgPixel gives pixel by pixel.
int FastRowApplies(const LineArgs& a, int layer) {
  const QvPicLine* L = a.L;
  if (a.margin && L->bgMode < 5) return 0;
  if (((L->mosaicOn >> layer) & 1) && L->mosaicSize >= 2) return 0;
  return L->mode == 0 || L->mode == 1 || L->mode == 3 || L->mode == 8;
}

template <int bpp>
void FastRowOf(const LineArgs& a, int layer, int32_t y, int32_t c, int32_t (*val)[kMaxWide]) {
  const QvPicState* s = a.s;
  const QvPicLine* L = a.L;
  const int tw = L->tile16[layer] ? 16 : 8, th = tw;
  const int32_t Y = y + s->bgV[layer];
  const int32_t add = (bpp == 2) ? (L->mode == 0 ? layer * 32 : 0) : 0;
  int32_t x = -c;
  const int32_t end = 256 + c;
  while (x < end) {
    const int32_t X = x + s->bgH[layer];
    const int32_t tileX = X & ~7;  // the 8-pixel column this pixel lies in
    const uint16_t e = MapWord(s, L, layer, X, Y, tw, th);
    const int prio = (e >> 13) & 1;
    int32_t px0 = X & (tw - 1) & ~7;  // the 8-pixel half of a 16-pixel tile
    int32_t py = Y & (th - 1);
    if (e & 0x4000) px0 = (tw - 8) - px0;
    if (e & 0x8000) py = th - 1 - py;
    uint32_t tile = e & 0x3FF;
    if (px0 >= 8) tile += 1;
    if (py >= 8) tile += 16;
    const uint32_t addr = L->charBase[layer] + tile * uint32_t(bpp * 4) + uint32_t(py & 7);
    uint16_t planes[4];
    for (int k = 0; k < bpp / 2; k++) planes[k] = s->vram[(addr + uint32_t(k * 8)) & 0x7FFF];
    const int32_t palette = (e >> 10) & 7;
    const int32_t base = bpp == 2 ? palette * 4 + add : bpp == 4 ? palette * 16 : palette << 8;
    int32_t row[8];
    for (int bit = 0; bit < 8; bit++) {
      int pixel = 0;
      for (int k = 0; k < bpp / 2; k++)
        pixel |= ((planes[k] >> bit) & 1) << (2 * k) | ((planes[k] >> (8 + bit)) & 1) << (2 * k + 1);
      const int32_t v = pixel ? (bpp == 8 ? (pixel | base) : pixel + base) : 0;
      row[(e & 0x4000) ? bit : 7 - bit] = v;
    }
    // The pixels of this 8-pixel column from x on.
    for (int32_t k = X - tileX; k < 8 && x < end; k++, x++) {
      val[prio][x + c] = row[k];
      val[prio ^ 1][x + c] = 0;
    }
  }
}

void FastRow(const LineArgs& a, int layer, int32_t y, int32_t c, int32_t (*val)[kMaxWide]) {
  switch (kBpp[a.L->mode][layer]) {
    case 2: FastRowOf<2>(a, layer, y, c, val); break;
    case 4: FastRowOf<4>(a, layer, y, c, val); break;
    default: FastRowOf<8>(a, layer, y, c, val); break;
  }
}

// The span [lo, hi] of x where one window with left l and right r is
// inside, over a line with c side columns per side: edges that come near
// the picture's sides reach through the side columns.
void WindowSpan(int32_t l, int32_t r, int32_t c, int32_t* lo, int32_t* hi) {
  constexpr int32_t kFar = 1 << 20;
  *lo = l;
  *hi = r;
  if (c <= 0 || r - l <= 15) {
    if (c > 0 && ((r > 254 && l >= 240) || (l <= 0 && r <= 15))) *lo = kFar;
    return;
  }
  if (r > 254 && l >= 240) {
    *lo = kFar;
    return;
  }
  const int left = l <= 0, right = r >= 255;
  if (left == right) {
    *lo = l <= 16 ? -kFar : l;
    *hi = r >= 239 ? kFar : r;
    return;
  }
  // Touching one edge: stretched over the wide line of e pixels.
  const int32_t e = 2 * c + 255;
  *lo = l <= 0 ? -kFar : (l * e + 127) / 255 - c;
  *hi = r >= 255 ? kFar : (r * e + 127) / 255 - c;
}

// Fills inside[] over the line for one window user.
void WindowRow(const QvPicLine* L, int user, int32_t c, uint8_t* inside) {
  const uint8_t sel = L->winSel[user];
  const int on1 = (sel >> 1) & 1, on2 = (sel >> 3) & 1;
  int32_t lo1, hi1, lo2, hi2;
  WindowSpan(L->winLeft[0], L->winRight[0], c, &lo1, &hi1);
  WindowSpan(L->winLeft[1], L->winRight[1], c, &lo2, &hi2);
  const int inv1 = sel & 1, inv2 = (sel >> 2) & 1, logic = L->winLogic[user];
  for (int32_t x = -c; x < 256 + c; x++) {
    const int t1 = on1 ? ((x >= lo1 && x <= hi1) ^ inv1) : 0;
    const int t2 = on2 ? ((x >= lo2 && x <= hi2) ^ inv2) : 0;
    int in;
    if (!on2) in = t1;
    else if (!on1) in = t2;
    else if (logic == 0) in = t1 | t2;
    else if (logic == 1) in = t1 & t2;
    else if (logic == 2) in = t1 ^ t2;
    else in = !(t1 ^ t2);
    inside[x + c] = uint8_t(in);
  }
}

// A screen's frontmost pixel: its layer (0-3 BG, 4 OBJ, 5 the backdrop)
// and its value.
struct Front {
  int layer;
  int32_t value;
};

// A screen's layer order for one line: only the entries it has on, with
// whether the window masks them and whether the margin mode keeps them out
// of the side columns.
struct Order {
  int count;
  uint8_t entry[12];
  uint8_t layer[12];
  uint8_t masked[12];
  uint8_t marginOut[12];
};

void OrderFor(const QvPicLine* L, int main, uint8_t marginMode, uint8_t marginValue, Order* o) {
  const uint8_t on = main ? L->tm : L->ts, masked = main ? L->tmw : L->tsw;
  const int marginApplies = marginValue == 0 || ((marginValue >> L->bgMode) & 1);
  o->count = 0;
  for (const uint8_t* e = kOrder[L->mode]; *e != kEnd; e++) {
    const int layer = (*e & kObj) ? 4 : *e >> 1;
    if (!((on >> layer) & 1)) continue;
    const int k = o->count++;
    o->entry[k] = *e;
    o->layer[k] = uint8_t(layer);
    o->masked[k] = (masked >> layer) & 1;
    o->marginOut[k] = uint8_t(marginApplies && ((marginMode >> layer) & 1));
  }
}

// A screen's frontmost pixels over the line, each its value with its layer
// (0-3 BG, 4 OBJ, 5 the backdrop) in bits 24-31: the entries are laid down
// back to front, each opaque pixel covering what lies behind it. Pixels
// outside 0-255 take no sprites, nor the layers the margin mode keeps out.
void FrontRow(const QvPicLine* L, const Order& o, const int32_t (*val)[2][kMaxWide], const uint8_t (*win)[kMaxWide],
              int32_t c, int32_t* front) {
  const int32_t width = 256 + 2 * c;
  for (int32_t i = 0; i < width; i++) front[i] = 5 << 24;
  for (int k = o.count - 1; k >= 0; k--) {
    const int layer = o.layer[k];
    const uint8_t* mask = o.masked[k] ? win[layer] : nullptr;
    const int32_t id = layer << 24;
    if (layer == 4) {
      const uint8_t prio = o.entry[k] & 3;
      int32_t* f = front + c;
      const uint8_t* m = mask ? mask + c : nullptr;
#pragma omp simd
      for (int32_t x = 0; x < 256; x++) {
        const bool take = L->objColour[x] && L->objPriority[x] == prio && !(m && m[x]);
        f[x] = take ? (L->objColour[x] | id) : f[x];
      }
      continue;
    }
    const int32_t* v = val[layer][o.entry[k] & 1];
    const int32_t from = o.marginOut[k] ? c : 0, to = o.marginOut[k] ? c + 256 : width;
    if (mask) {
#pragma omp simd
      for (int32_t i = from; i < to; i++) front[i] = (v[i] != 0 && !mask[i]) ? (v[i] | id) : front[i];
    } else {
#pragma omp simd
      for (int32_t i = from; i < to; i++) front[i] = v[i] != 0 ? (v[i] | id) : front[i];
    }
  }
}

// The 15-bit colour of a value of layer.
inline uint16_t Colour(const QvPicState* s, const QvPicLine* L, const Front& f) {
  if (f.value > 0xFFFF) return uint16_t(f.value & 0x7FFF);
  if ((L->cgwsel & 1) && f.layer == 0 && kBpp[L->mode][0] == 8) {
    const int32_t c = f.value & 0xFF, pal = (f.value >> 8) & 7;
    const int32_t r = (c & 7) * 4 + (pal & 1) * 2, g = ((c >> 3) & 7) * 4 + ((pal >> 1) & 1) * 2;
    const int32_t b = (c >> 6) * 8 + ((pal >> 2) & 1) * 4;
    return uint16_t(r | g << 5 | b << 10);
  }
  return s->cgram[f.value & 0xFF];
}

}  // namespace

namespace {

// The output colour of a pixel from its screens' frontmost pixels: the clip
// to black, colour maths with the sub screen or the fixed colour, and the
// brightness. inside: the colour window's test at the pixel.
inline void Shade(const QvPicState* s, const QvPicLine* L, const Front& f, const Front& sf, int inside, uint8_t* o) {
  const uint8_t cgwsel = L->cgwsel, cgadsub = L->cgadsub;
  const int clip = cgwsel >> 6, prevent = (cgwsel >> 4) & 3, useSub = (cgwsel >> 1) & 1;
  const uint16_t colour = Colour(s, L, f);
  int32_t r = colour & 31, g = (colour >> 5) & 31, b = (colour >> 10) & 31;
  if (clip == 3 || (clip == 1 && !inside) || (clip == 2 && inside)) r = g = b = 0;
  const int enabled = ((cgadsub >> f.layer) & 1) && !(f.layer == 4 && f.value < 192);
  const int allowed = prevent == 0 || (prevent == 1 && inside) || (prevent == 2 && !inside);
  if (enabled && allowed) {
    int32_t sr = s->fixed[0], sg = s->fixed[1], sb = s->fixed[2];
    int subBackdrop = 0;
    if (useSub) {
      if (sf.layer != 5) {
        const uint16_t sc = Colour(s, L, sf);
        sr = sc & 31;
        sg = (sc >> 5) & 31;
        sb = (sc >> 10) & 31;
      } else {
        subBackdrop = 1;
      }
    }
    if (cgadsub & 0x80) {
      r -= sr;
      g -= sg;
      b -= sb;
    } else {
      r += sr;
      g += sg;
      b += sb;
    }
    if ((cgadsub & 0x40) && !subBackdrop) {
      r >>= 1;
      g >>= 1;
      b >>= 1;
    }
    r = r < 0 ? 0 : r > 31 ? 31 : r;
    g = g < 0 ? 0 : g > 31 ? 31 : g;
    b = b < 0 ? 0 : b > 31 ? 31 : b;
  }
  o[0] = L->channel[r];
  o[1] = L->channel[g];
  o[2] = L->channel[b];
}

// The side columns in use by a line render of the state.
int32_t SideColumns(const QvPicState* s) {
  int32_t c = s->side.buffer ? s->side.perSide : 0;
  return c < 0 ? 0 : c > kMaxPerSide ? kMaxPerSide : c;
}

}  // namespace

void QvPicPixel(QvPicState* s, const QvPicLine* L, int32_t x, int32_t n, uint8_t* rgb) {
  const int32_t c = SideColumns(s);
  if (L->blank) {
    rgb[0] = rgb[1] = rgb[2] = 0;
    return;
  }
  const LineArgs a{s, L, c, s->side.margin != nullptr && c > 0};
  const int hires = L->mode == 5 || L->mode == 6;
  int32_t val[2][4][2] = {};  // screen, layer, priority
  for (int layer = 0; layer < 4; layer++) {
    if (!kBpp[L->mode][layer]) continue;
    for (int screen = 0; screen < (hires ? 2 : 1); screen++) {
      int prio;
      if (a.margin && L->bgMode < 5) {
        val[screen][layer][1] = BgPixel(a, layer, x, n, !screen, 1, &prio);
        val[screen][layer][0] = BgPixel(a, layer, x, n, !screen, 0, &prio);
      } else {
        const int32_t v = BgPixel(a, layer, x, n, !screen, -1, &prio);
        val[screen][layer][prio] = v;
      }
    }
  }
  if (!hires) memcpy(val[1], val[0], sizeof val[0]);
  uint8_t inside[6];
  for (int user = 0; user < 6; user++) {
    const uint8_t sel = L->winSel[user];
    if (!(sel & 0x0A)) {
      inside[user] = 0;
      continue;
    }
    uint8_t one[kMaxWide];
    WindowRow(L, user, c, one);
    inside[user] = one[x + c];
  }
  const int side = x < 0 || x > 255;
  auto front = [&](int main) -> Front {
    Order o;
    OrderFor(L, main, s->side.marginMode, s->side.marginValue, &o);
    for (int k = 0; k < o.count; k++) {
      const int layer = o.layer[k];
      if (o.masked[k] && inside[layer]) continue;
      if (side && (o.marginOut[k] || layer == 4)) continue;
      if (layer == 4) {
        if (L->objColour[x] && L->objPriority[x] == (o.entry[k] & 3)) return {4, L->objColour[x]};
        continue;
      }
      if (const int32_t v = val[main ? 0 : 1][layer][o.entry[k] & 1]) return {layer, v};
    }
    return {5, 0};
  };
  Shade(s, L, front(1), front(0), inside[5], rgb);
}

void QvPicLineRender(QvPicState* s, const QvPicLine* L, int32_t n, uint8_t* row) {
  const int32_t c = SideColumns(s);
  const int32_t width = 256 + 2 * c;
  uint8_t* sideRow = c ? s->side.buffer + size_t(n - 1) * size_t(width) * 3 : nullptr;
  if (L->blank) {
    memset(row, 0, 256 * 3);
    if (c) {
      memset(sideRow, 0, size_t(c) * 3);
      memset(sideRow + (256 + c) * 3, 0, size_t(c) * 3);
    }
    return;
  }
  const LineArgs a{s, L, c, s->side.margin != nullptr && c > 0};
  static thread_local int32_t mainVal[4][2][kMaxWide];
  static thread_local int32_t subVal[4][2][kMaxWide];
  static thread_local uint8_t win[6][kMaxWide];
  const int hires = L->mode == 5 || L->mode == 6;
  const uint8_t used = L->tm | L->ts;
  for (int layer = 0; layer < 4; layer++) {
    if (!kBpp[L->mode][layer] || !((used >> layer) & 1)) {
      memset(mainVal[layer], 0, sizeof mainVal[layer]);
      if (hires) memset(subVal[layer], 0, sizeof subVal[layer]);
      continue;
    }
    if (FastRowApplies(a, layer)) {
      FastRow(a, layer, n, c, mainVal[layer]);
      continue;
    }
    for (int screen = 0; screen < (hires ? 2 : 1); screen++) {
      int32_t (*val)[kMaxWide] = screen ? subVal[layer] : mainVal[layer];
      for (int32_t x = -c; x < 256 + c; x++) {
        const int32_t i = x + c;
        int prio;
        if (a.margin && L->bgMode < 5) {
          val[1][i] = BgPixel(a, layer, x, n, !screen, 1, &prio);
          val[0][i] = BgPixel(a, layer, x, n, !screen, 0, &prio);
        } else {
          const int32_t v = BgPixel(a, layer, x, n, !screen, -1, &prio);
          val[prio][i] = v;
          val[prio ^ 1][i] = 0;
        }
      }
    }
  }
  // Only the windows that something reads: the layers masked on a screen,
  // and the colour window when a region depends on it.
  const uint8_t masked = L->tmw | L->tsw;
  const int clipOrPrevent = (((L->cgwsel >> 6) - 1) & 3) < 2 || ((((L->cgwsel >> 4) & 3) - 1) & 3) < 2;
  for (int user = 0; user < 6; user++) {
    const int needed = user < 5 ? ((masked >> user) & 1) : clipOrPrevent;
    if (!needed || !(L->winSel[user] & 0x0A)) {
      memset(win[user], 0, size_t(256 + 2 * c));
      continue;
    }
    WindowRow(L, user, c, win[user]);
  }
  Order mainOrder, subOrder;
  OrderFor(L, 1, s->side.marginMode, s->side.marginValue, &mainOrder);
  OrderFor(L, 0, s->side.marginMode, s->side.marginValue, &subOrder);
  const int32_t(*subSet)[2][kMaxWide] = hires ? subVal : mainVal;
  const uint8_t cgwsel = L->cgwsel, cgadsub = L->cgadsub;
  const int prevent = (cgwsel >> 4) & 3, useSub = (cgwsel >> 1) & 1;
  static thread_local int32_t mainFront[kMaxWide], subFront[kMaxWide];
  static thread_local uint8_t rgb[kMaxWide * 3];
  FrontRow(L, mainOrder, mainVal, win, c, mainFront);
  const int anyMaths = (cgadsub & 0x3F) && prevent != 3;
  if (useSub && anyMaths) FrontRow(L, subOrder, subSet, win, c, subFront);
  for (int32_t i = 0; i < width; i++) {
    const Front f{mainFront[i] >> 24, mainFront[i] & 0xFFFFFF};
    const Front sf = useSub && anyMaths ? Front{subFront[i] >> 24, subFront[i] & 0xFFFFFF} : Front{5, 0};
    Shade(s, L, f, sf, win[5][i], rgb + i * 3);
  }
  memcpy(row, rgb + c * 3, 256 * 3);
  if (c) {
    memcpy(sideRow, rgb, size_t(c) * 3);
    memcpy(sideRow + (256 + c) * 3, rgb + (256 + c) * 3, size_t(c) * 3);
  }
}
