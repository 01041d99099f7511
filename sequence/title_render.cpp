// The title renderer's pixels: BG1 and BG2 (mode 2 with BG1's offset table,
// mode 7 from the title's own mode-7 tables), the display OAM's sprites,
// plain windows, colour maths and the brightness; the serial picture and
// the wide, scaled, in-between one on the row workers.
#include "sequence/title_render.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "data/table_registry.h"
#include "sequence/title_internal.h"

namespace {

constexpr int32_t kLines = 224;
constexpr int32_t kMaxWidth = 1024;
constexpr int32_t kBg2H = 832;  // BG2 is always drawn at this H scroll and V scroll 0

int32_t Signed10(uint32_t v) { return (v & 0x200) ? int32_t(v & 0x3FF) - 0x400 : int32_t(v & 0x3FF); }
int32_t Signed13(uint32_t v) { return (v & 0x1000) ? int32_t(v & 0x1FFF) - 0x2000 : int32_t(v & 0x1FFF); }
int32_t Fold(int32_t d) { return d < 0 ? (d & 0x3FF) - 1024 : d & 0x3FF; }
int64_t FloorDiv(int64_t a, int64_t b) {
  int64_t q = a / b;
  if ((a % b) != 0 && ((a < 0) != (b < 0))) q--;
  return q;
}

uint16_t VramWord(const QvTitleScene* s, uint32_t a) {
  a &= 0x7FFF;
  return uint16_t(s->vram[2 * a] | s->vram[2 * a + 1] << 8);
}
uint16_t OffsetWord(const QvTitleDisplay* d, int32_t k) {
  return uint16_t(d->offsets[2 * k] | d->offsets[2 * k + 1] << 8);
}

// The layer order per mode, front to back: kObj | n for the sprites of
// priority n, else BG (layer x 2 + priority); mode 7's BG1 has priority 0.
constexpr uint8_t kObj = 0x40;
constexpr uint8_t kEnd = 0xFF;
constexpr uint8_t kOrderMode0[] = {kObj | 3, 1, 3, kObj | 2, 0, 2, kObj | 1, kObj | 0, kEnd};
constexpr uint8_t kOrderMode1[] = {kObj | 3, 1, kObj | 2, 3, kObj | 1, 0, kObj | 0, 2, kEnd};
constexpr uint8_t kOrderMode7[] = {kObj | 3, kObj | 2, kObj | 1, 0, kObj | 0, kEnd};
const uint8_t* OrderOf(int mode) { return mode == 0 ? kOrderMode0 : mode == 7 ? kOrderMode7 : kOrderMode1; }

// What a pixel's layers give: BG1 and BG2 by priority, the sprite and its
// priority.
struct Layers {
  int32_t bg[2][2];
  uint8_t obj, objPrio;
};

// A window user's test at x: the plain left <= x <= right of each window.
int WindowIn(const QvTitleLine& L, int user, int32_t x) {
  const QvTitleWindow& w = L.window[user];
  if (!w.enable1 && !w.enable2) return 0;
  const int t1 = w.enable1 ? ((x >= L.wh[0] && x <= L.wh[1]) ^ (w.invert1 & 1)) : 0;
  const int t2 = w.enable2 ? ((x >= L.wh[2] && x <= L.wh[3]) ^ (w.invert2 & 1)) : 0;
  if (!w.enable2) return t1;
  if (!w.enable1) return t2;
  switch (w.logic & 3) {
    case 0: return t1 | t2;
    case 1: return t1 & t2;
    case 2: return t1 ^ t2;
    default: return !(t1 ^ t2);
  }
}

// A screen's frontmost pixel: its layer (0-1 BG, 4 OBJ, 5 the backdrop) in
// bits 24-31 and its colour index.
int32_t FrontOf(const QvTitleLine& L, uint8_t on, uint8_t masked, const Layers& p, int32_t x) {
  for (const uint8_t* e = OrderOf(L.bgMode); *e != kEnd; e++) {
    const int layer = (*e & kObj) ? 4 : *e >> 1;
    if (!((on >> layer) & 1)) continue;
    if (((masked >> layer) & 1) && WindowIn(L, layer, x)) continue;
    if (layer == 4) {
      if (p.obj && p.objPrio == (*e & 3)) return 4 << 24 | p.obj;
      continue;
    }
    if (const int32_t v = p.bg[layer][*e & 1]) return layer << 24 | v;
  }
  return 5 << 24;
}

// The pixel's colour: the clip to black, colour maths with the sub screen
// or the fixed colour (halved only against the fixed colour), the
// brightness.
void Shade(const QvTitleLine& L, const uint16_t* palette, const uint8_t* channel, const Layers& p, int32_t x,
           uint8_t* o) {
  const int32_t f = FrontOf(L, L.tm, L.tmw, p, x);
  const int layer = f >> 24;
  const int32_t index = f & 0xFF;
  const uint16_t colour = palette[index];
  int32_t r = colour & 31, g = (colour >> 5) & 31, b = (colour >> 10) & 31;
  const int needsWindow = L.clip == 1 || L.clip == 2 || L.prevent == 1 || L.prevent == 2;
  const int inside = needsWindow ? WindowIn(L, 5, x) : 0;
  if (L.clip == 3 || (L.clip == 1 && !inside) || (L.clip == 2 && inside)) r = g = b = 0;
  const int enabled = ((L.enables >> layer) & 1) && !(layer == 4 && index < 192);
  const int allowed = L.prevent == 0 || (L.prevent == 1 && inside) || (L.prevent == 2 && !inside);
  if (enabled && allowed) {
    int32_t sr = L.fixed[0], sg = L.fixed[1], sb = L.fixed[2];
    int againstFixed = 1;
    if (L.useSub) {
      const int32_t sf = FrontOf(L, L.ts, L.tsw, p, x);
      if ((sf >> 24) != 5) {
        const uint16_t sc = palette[sf & 0xFF];
        sr = sc & 31;
        sg = (sc >> 5) & 31;
        sb = (sc >> 10) & 31;
        againstFixed = 0;
      }
    }
    if (L.subtract) {
      r -= sr;
      g -= sg;
      b -= sb;
    } else {
      r += sr;
      g += sg;
      b += sb;
    }
    if (L.half && againstFixed) {
      r >>= 1;
      g >>= 1;
      b >>= 1;
    }
    r = r < 0 ? 0 : r > 31 ? 31 : r;
    g = g < 0 ? 0 : g > 31 ? 31 : g;
    b = b < 0 ? 0 : b > 31 ? 31 : b;
  }
  o[0] = channel[r];
  o[1] = channel[g];
  o[2] = channel[b];
}

// The tile pixel of BG1 (0) or BG2 (1) at map position (X, Y).
int32_t Fetch(const QvTitleScene* s, const QvTitleLine& L, int l, int32_t X, int32_t Y, int* prio) {
  const uint8_t sc = l ? L.bg2sc : L.bg1sc;
  const int32_t tx = X >> 3, ty = Y >> 3;
  uint32_t addr = uint32_t(sc >> 2) * 1024 + uint32_t((ty & 31) * 32 + (tx & 31));
  if ((sc & 1) && (tx & 32)) addr += 1024;
  if ((sc & 2) && (ty & 32)) addr += (sc & 1) ? 2048 : 1024;
  const uint16_t e = VramWord(s, addr);
  *prio = (e >> 13) & 1;
  int32_t px = X & 7, py = Y & 7;
  if (e & 0x4000) px = 7 - px;
  if (e & 0x8000) py = 7 - py;
  const int bpp = L.bgMode == 0 ? 2 : 4;
  const uint32_t charBase = uint32_t(l ? L.bg12nba >> 4 : L.bg12nba & 15) * 4096;
  const uint32_t a = charBase + (e & 0x3FFu) * uint32_t(bpp * 4) + uint32_t(py);
  const int bit = 7 - px;
  int pixel = 0;
  for (int plane = 0; plane < bpp; plane += 2) {
    const uint16_t w = VramWord(s, a + uint32_t(plane * 4));
    pixel |= ((w >> bit) & 1) << plane | ((w >> (8 + bit)) & 1) << (plane + 1);
  }
  if (!pixel) return 0;
  const int32_t pal = (e >> 10) & 7;
  return bpp == 2 ? pixel + (pal + l * 8) * 4 : pixel + pal * 16;
}

// BG1 or BG2 at screen x of the line (modes 0-6); in mode 2 BG1 takes the
// offset table, whose columns past the 256 read on into its vertical words.
int32_t BgPixel(const QvTitleScene* s, const QvTitleDisplay* d, const QvTitleLine& L, int l, int32_t x,
                int* prio) {
  const int32_t y = L.line;
  const int32_t hs = l ? kBg2H : L.bg1h, vs = l ? 0 : L.bg1v;
  int32_t X = x + hs, Y = y + vs;
  if (L.bgMode == 2 && l == 0) {
    const int32_t k = int32_t(FloorDiv(x + (hs & 7), 8));
    const int32_t b3 = L.bg3h >> 3;
    if (k >= 1 && k <= 32) {
      const int32_t col = (k - 1 + b3) & 31;
      const uint16_t eh = OffsetWord(d, col), ev = OffsetWord(d, 32 + col);
      if (eh & 0x2000) X = 8 * k + (eh & 0x3F8) + (X & 7);
      if (ev & 0x2000) Y = y + (ev & 0x3FF);
    } else if (k > 32) {
      const int32_t kk = k + (b3 & 0x7F);
      if (kk <= 96) {
        const uint16_t ev = OffsetWord(d, 31 + kk);
        if (ev & 0x2000) Y = y + (ev & 0x3FF);
      }
    }
  }
  return Fetch(s, L, l, X, Y, prio);
}

// Mode 7: the line's start and the pixel at a plane position.
void Mode7Start(const QvTitleLine& L, int32_t line, int64_t* X0, int64_t* Y0) {
  const int32_t a = L.m7[0], b = L.m7[1], c = L.m7[2], d = L.m7[3];
  const int32_t mx = Signed13(uint32_t(QV_TITLE_M7_X)), my = Signed13(uint32_t(QV_TITLE_M7_Y));
  const int32_t cx = Fold(Signed13(L.bg1h) - mx), cy = Fold(Signed13(L.bg1v) - my);
  *X0 = ((a * cx) & ~63) + ((b * line) & ~63) + ((b * cy) & ~63) + mx * 256;
  *Y0 = ((c * cx) & ~63) + ((d * line) & ~63) + ((d * cy) & ~63) + my * 256;
}

int32_t Mode7Pixel(int64_t X, int64_t Y) {
  if (X < 0 || X > 0x3FFFF || Y < 0 || Y > 0x3FFFF) return 0;
  const int32_t col = int32_t(X >> 8), row = int32_t(Y >> 8);
  const int32_t r = (row >> 3) - QV_TITLE_M7_MAP_R0, c = (col >> 3) - QV_TITLE_M7_MAP_C0;
  int32_t tile = 0;
  if (r >= 0 && r < QV_TITLE_M7_MAP_H && c >= 0 && c < QV_TITLE_M7_MAP_W) {
    const int64_t k = int64_t(r) * QV_TITLE_M7_MAP_W + c;
    tile = k < int64_t(sizeof qvTitleM7Map) ? qvTitleM7Map[k] : 0;
  }
  if (tile >= QV_TITLE_M7_TILES) return 0;
  const int64_t k = int64_t(tile) * 64 + (row & 7) * 8 + (col & 7);
  return k < int64_t(sizeof qvTitleM7Chr) ? qvTitleM7Chr[k] : 0;
}

// The sprites of line y into a line of width columns (colour 0: none):
// sprites of the logo window move right by right and may lie anywhere on
// the line, the others only on the 256 core columns (at margin).
void SpriteLine(const QvTitleScene* s, const QvTitleDisplay* d, int32_t y, int32_t width, int32_t margin,
                int32_t right, uint8_t* colour, uint8_t* prio) {
  memset(colour, 0, size_t(width));
  const uint8_t obsel = s->obsel;
  const uint32_t base1 = uint32_t(obsel & 7) * 8192;
  const uint32_t base2 = base1 + (uint32_t((obsel >> 3) & 3) + 1) * 4096;
  int32_t kept[32];
  int32_t count = 0;
  for (int32_t i = 0; i < 128; i++) {
    const uint8_t* o = d->oam + 4 * i;
    const uint8_t hi = uint8_t(d->oam[512 + i / 4] >> (2 * (i & 3)));
    const int32_t size = (hi & 2) ? 16 : 8;
    const int32_t x9 = o[0] | (hi & 1) << 8;
    const int32_t sx = x9 >= 256 ? x9 - 512 : x9;
    if (((y - o[1]) & 255) >= size || sx <= -size) continue;
    if (count == 32) break;  // range over
    kept[count++] = i;
  }
  int32_t tiles = 0;
  for (int32_t k = count - 1; k >= 0; k--) {
    const int32_t i = kept[k];
    const uint8_t* o = d->oam + 4 * i;
    const uint8_t hi = uint8_t(d->oam[512 + i / 4] >> (2 * (i & 3)));
    const int32_t size = (hi & 2) ? 16 : 8;
    const int32_t x9 = o[0] | (hi & 1) << 8;
    const int32_t sx = x9 >= 256 ? x9 - 512 : x9;
    const uint8_t tile = o[2], attr = o[3];
    const int hflip = attr & 0x40;
    int32_t row = (y - o[1]) & 255;
    if (attr & 0x80) row = size - 1 - row;
    const int logo = i >= d->spriteWindow[0] && i < d->spriteWindow[1];
    const int32_t shift = margin + (logo ? right : 0);
    const uint8_t colourBase = uint8_t(128 + ((attr >> 1) & 7) * 16);
    const uint8_t priority = (attr >> 4) & 3;
    const uint32_t base = (attr & 1) ? base2 : base1;
    for (int32_t col = 0; col < size; col += 8) {
      if (sx + col + 7 > 262) continue;
      if (++tiles == 35) return;  // time over
      const int32_t src = hflip ? size - 8 - col : col;
      const uint32_t t = ((((tile >> 4) + (row >> 3)) & 15) << 4) + ((tile + (src >> 3)) & 15);
      const uint32_t addr = base + t * 16 + uint32_t(row & 7);
      const uint16_t p01 = VramWord(s, addr), p23 = VramWord(s, addr + 8);
      for (int32_t px = 0; px < 8; px++) {
        const int32_t screen = sx + col + px;
        if (!logo && (screen < 0 || screen > 255)) continue;
        const int32_t at = screen + shift;
        if (at < 0 || at >= width) continue;
        const int bit = hflip ? px : 7 - px;
        const int pixel = ((p01 >> bit) & 1) | ((p01 >> (8 + bit)) & 1) << 1 | ((p23 >> bit) & 1) << 2 |
                          ((p23 >> (8 + bit)) & 1) << 3;
        if (!pixel) continue;
        colour[at] = uint8_t(colourBase + pixel);
        prio[at] = priority;
      }
    }
  }
}

void ChannelTable(uint8_t inidisp, uint8_t* channel) {
  const int32_t bright = inidisp & 15;
  for (int32_t c = 0; c < 32; c++) channel[c] = uint8_t(((c * 8) | (c / 4)) * bright / 15);
}

// BG1 and BG2 of a line in modes 0-6 at screen x, with the wide picture's
// rules on a slide line (wide: the parallel renderer's side columns apply).
void BgLayers(const QvTitleScene* s, const QvTitleLine& L, int32_t x, int wide, Layers* p) {
  const QvTitleDisplay* d = &s->display;
  const uint8_t used = L.tm | L.ts;
  const int outside = x < 0 || x > 255;
  for (int l = 0; l < 2; l++) {
    if (!((used >> l) & 1)) continue;
    if (wide && outside && l == 1) continue;
    if (wide && l == 0 && (outside || L.slide) && Signed10(L.bg1h) + x - L.slideAt > 511) continue;
    int prio;
    const int32_t v = BgPixel(s, d, L, l, x, &prio);
    p->bg[l][prio] = v;
  }
}

QvTitleLine g_lines[kLines];  // the parallel renderer's (main thread only)
uint8_t g_objColour[kLines][kMaxWidth];
uint8_t g_objPrio[kLines][kMaxWidth];

}  // namespace

void QvTitleRender(const QvTitleScene* s, uint8_t* out, int32_t width, int32_t height) {
  if (!out || width <= 0 || height <= 0) return;
  memset(out, 0, size_t(width) * size_t(height) * 3);
  if (!s || (s->display.inidisp & 0x80)) return;
  const QvTitleDisplay* d = &s->display;
  uint8_t channel[32];
  ChannelTable(d->inidisp, channel);
  QvTitleLine start;
  QvTitleLineStart(s, d, &start);
  QvTitleLine* lines = new (std::nothrow) QvTitleLine[size_t(height)];
  if (!lines) return;
  QvTitleLinesRun(s, start, lines, height);
  uint8_t objColour[256], objPrio[256];
  for (int32_t n = 1; n <= height; n++) {
    const QvTitleLine& L = lines[size_t(n - 1)];
    SpriteLine(s, d, n - 1, 256, 0, 0, objColour, objPrio);
    int64_t X0 = 0, Y0 = 0;
    if (L.bgMode == 7) Mode7Start(L, n, &X0, &Y0);
    uint8_t* row = out + size_t(n - 1) * size_t(width) * 3;
    for (int32_t x = 0; x < width; x++) {
      Layers p{};
      if (L.bgMode == 7) p.bg[0][0] = Mode7Pixel(X0 + int64_t(L.m7[0]) * x, Y0 + int64_t(L.m7[2]) * x);
      else BgLayers(s, L, x, 0, &p);
      if (x < 256 && objColour[x]) {
        p.obj = objColour[x];
        p.objPrio = objPrio[x];
      }
      Shade(L, d->palette, channel, p, x, row + size_t(x) * 3);
    }
  }
  delete[] lines;
}

void QvTitleRenderParallel(const QvTitleScene* s, const QvTitleDisplay* previous, int32_t t, uint8_t* out,
                           int32_t width, int32_t margin, int32_t scale) {
  if (!s || !out || width <= 0 || width > kMaxWidth) return;
  if (scale < 1) scale = 1;
  const size_t outWidth = size_t(width) * size_t(scale);
  memset(out, 0, outWidth * size_t(kLines) * size_t(scale) * 3);
  if (s->display.inidisp & 0x80) return;
  // 2. Between two game frames: the scroll and the matrix moved back
  // towards the frame before, unless they jumped.
  QvTitleDisplay now = s->display;
  const int mode = s->bgMode & 7;
  int slideSkipped = 0;
  if (previous && t < 256 && (mode == 7 || mode == 2)) {
    const int32_t dh = Signed13(uint32_t(now.bg1h - previous->bg1h));
    const int32_t dv = Signed13(uint32_t(now.bg1v - previous->bg1v));
    int moves = std::abs(dh) <= 64 && std::abs(dv) <= 64;
    if (mode == 7) {
      if (std::abs(now.m7[3] - previous->m7[3]) > 128) moves = 0, slideSkipped = 1;
      for (int k = 0; k < 3; k++)
        if (std::abs(now.m7[k] - previous->m7[k]) > 128) moves = 0;
    }
    if (moves) {
      const int32_t back = 256 - t;
      if (mode == 7)
        for (int k = 0; k < 4; k++) now.m7[k] = int16_t(now.m7[k] - (now.m7[k] - previous->m7[k]) * back / 256);
      now.bg1h = uint16_t(now.bg1h - dh * back / 256);
      now.bg1v = uint16_t(now.bg1v - dv * back / 256);
    }
  }
  QvTitleLine start;
  QvTitleLineStart(s, &now, &start);
  // 3. The mode-2 slide spans the wide picture.
  const int32_t right = width - 256 - margin;
  const int32_t s0 = s->slideStart, s1 = s->slideEnd;
  const int slides = mode == 2 && s->slideActive && right > 0 && s0 != s1 && !slideSkipped;
  if (slides) {
    const int32_t w = s1 - s0;
    const int32_t x = Signed10(start.bg1h);
    if ((x >= s0 && x <= s1) || (x <= s0 && x >= s1)) {
      const int32_t span = s1 > s0 ? w + right : w - right;
      start.bg1h = uint16_t((s1 - span * (s1 - x) / w) & 0x3FF);
    }
  }
  // 4. The lines and their sprites, on this thread.
  QvTitleLinesRun(s, start, g_lines, kLines);
  for (int32_t n = 0; n < kLines; n++) {
    g_lines[n].slide = slides ? (g_lines[n].bg1sc & 1) : 0;
    g_lines[n].slideAt = slides ? s1 - 128 : 0;
    SpriteLine(s, &now, n, width, margin, right, g_objColour[n], g_objPrio[n]);
  }
  uint8_t channel[32];
  ChannelTable(now.inidisp, channel);
  const uint16_t* palette = now.palette;
  // 5. The rows on the workers, each writing its own scale rows.
#pragma omp parallel for schedule(dynamic, 8)
  for (int32_t n = 0; n < kLines; n++) {
    const QvTitleLine& L = g_lines[n];
    const uint8_t* objColour = g_objColour[n];
    const uint8_t* objPrio = g_objPrio[n];
    uint8_t* first = out + size_t(n) * size_t(scale) * outWidth * 3;
    if (L.bgMode != 7) {
      for (int32_t ox = 0; ox < width; ox++) {
        const int32_t x = ox - margin;
        uint8_t rgb[3] = {0, 0, 0};
        if ((x >= 0 && x <= 255) || L.slide) {
          Layers p{};
          BgLayers(s, L, x, 1, &p);
          if (objColour[ox]) {
            p.obj = objColour[ox];
            p.objPrio = objPrio[ox];
          }
          Shade(L, palette, channel, p, x, rgb);
        }
        for (int32_t k = 0; k < scale; k++) memcpy(first + (size_t(ox) * size_t(scale) + size_t(k)) * 3, rgb, 3);
      }
      for (int32_t j = 1; j < scale; j++) memcpy(first + size_t(j) * outWidth * 3, first, outWidth * 3);
      continue;
    }
    // Mode 7: the plane position at sub-pixel precision, between this
    // line's start and the next one's by sub-row.
    int64_t X0, Y0, X1, Y1;
    Mode7Start(L, L.line, &X0, &Y0);
    Mode7Start(n + 1 < kLines ? g_lines[n + 1] : L, L.line + 1, &X1, &Y1);
    // Output pixel u = scale x + f (x the screen column) lies at plane
    // position start + (A u) / scale = start + A x + (A f) / scale: the
    // sub-pixel steps are made once, and sub-pixels that fall on the same
    // plane pixel of the same column share its colour.
    int64_t stepX[4], stepY[4];
    const int32_t subs = scale < 4 ? scale : 4;
    for (int32_t f = 0; f < subs; f++) {
      stepX[f] = FloorDiv(int64_t(L.m7[0]) * f, scale);
      stepY[f] = FloorDiv(int64_t(L.m7[2]) * f, scale);
    }
    for (int32_t j = 0; j < scale; j++) {
      const int64_t xs = X0 + FloorDiv((X1 - X0) * j, scale), ys = Y0 + FloorDiv((Y1 - Y0) * j, scale);
      uint8_t* row = first + size_t(j) * outWidth * 3;
      for (int32_t column = 0; column < width; column++) {
        const int32_t x = column - margin;
        Layers p{};
        if (objColour[column]) {
          p.obj = objColour[column];
          p.objPrio = objPrio[column];
        }
        const int64_t px = xs + int64_t(L.m7[0]) * x, py = ys + int64_t(L.m7[2]) * x;
        int32_t last = -1;
        uint8_t rgb[3] = {0, 0, 0};
        for (int32_t f = 0; f < scale; f++) {
          const int64_t fx = f < 4 ? stepX[f] : FloorDiv(int64_t(L.m7[0]) * f, scale);
          const int64_t fy = f < 4 ? stepY[f] : FloorDiv(int64_t(L.m7[2]) * f, scale);
          const int32_t v = Mode7Pixel(px + fx, py + fy);
          if (v != last) {
            last = v;
            p.bg[0][0] = v;
            Shade(L, palette, channel, p, x, rgb);
          }
          memcpy(row + (size_t(column) * size_t(scale) + size_t(f)) * 3, rgb, 3);
        }
      }
    }
  }
}
