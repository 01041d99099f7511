#include "battle_draw/hud_panel.h"

#include <cstring>
#include <new>

#include "battle/battle_context.h"
#include "battle/battle_module.h"
#include "battle/battle_wram.h"
#include "battle_draw/battle_compose.h"
#include "data/rom_image.h"
#include "data/rom_view.h"
#include "field/wram.h"
#include "render/render_plot.h"
#include "render/text_font.h"

namespace {

constexpr int32_t kBandLines = kQvBattleHudPanelLines;
constexpr int32_t kCols = 256;
constexpr int32_t kBorderTiles = 0x3F9E10;
constexpr int32_t kBorderBytes = 640;

const uint8_t* g_font = nullptr;
QvBattleHudSnap* g_snap = nullptr;  // the panel's snapshot built from the work RAM

// A line count of an HDMA entry: count & $7F with the repeat bit ($80
// alone is 128), else count.
int32_t EntryLines(uint8_t count) {
  if (!(count & 0x80)) return count;
  return (count & 0x7F) ? (count & 0x7F) : 128;
}

// The plain pixel writer: no sprite priority, mask, planes or motion.
QvPlotState PlainPlot() {
  QvPlotState p = *QvRenderPlotState();
  p.sliverMask = nullptr;
  p.priority = -1;
  p.palette = -1;
  p.mathMask = nullptr;
  p.priorityMap = nullptr;
  p.motion = nullptr;
  return p;
}

// Per panel line, the colour maths of the table at $C948 walked from line 0:
// the first line of an entry, and every line of a repeating one (4 bytes
// further each line), reads CGADSUB (pointer + 1) and COLDATA (pointer + 2).
void PanelMaths(const QvWram* w, int32_t top, QvBattleHudMath out[kBandLines]) {
  QvBattleHudMath m{};
  const int32_t last = top + kBandLines - 1;
  int32_t line = 0;
  for (int32_t k = 0; k < 10 && line <= last; k++) {
    const uint32_t at = 0xC948 + 3 * uint32_t(k);
    const uint8_t count = QvBattleRd8(w, at);
    if (!count) break;
    const uint16_t ptr = QvBattleRd16(w, at + 1);
    const bool repeat = count & 0x80;
    const int32_t n = EntryLines(count);
    for (int32_t j = 0; j < n && line + j <= last; j++) {
      if (j == 0 || repeat) {
        const uint32_t p = uint32_t(ptr) + (repeat ? 4 * uint32_t(j) : 0);
        m.cgadsub = QvBattleRd8(w, (p + 1) & 0xFFFF);
        QvBattleHudMathColdata(&m, QvBattleRd8(w, (p + 2) & 0xFFFF));
      }
      const int32_t i = line + j - top;
      if (i >= 0) out[i] = m;
    }
    line += n;
  }
  // Lines past the table keep the values it ended with.
  for (int32_t i = line - top < 0 ? 0 : line - top; i < kBandLines; i++) out[i] = m;
}

}  // namespace

int32_t QvBattleHudPanelTop(const QvWram* w) { return w && (QvBattleRd8(w, 0xCA22) & 1) ? 160 : 8; }
int32_t QvBattleMsgStripTop(const QvWram* w) { return w && (QvBattleRd8(w, 0xCA22) & 1) ? 8 : 184; }

int32_t QvBattleHudWindowEntry(const QvWram* w, int32_t panelTop, int32_t overlap, int32_t* start,
                               int32_t* count) {
  if (!w) return 0;
  int32_t line = 0;
  for (int32_t k = 0; k < 10; k++) {
    const uint32_t at = 0xC867 + 3 * uint32_t(k);
    const uint8_t c = QvBattleRd8(w, at);
    if (!c) break;
    const int32_t n = EntryLines(c);
    if (QvBattleRd16(w, at + 1) == 0xBE9B) {
      const bool over = line < panelTop + kBandLines && line + n > panelTop;
      if (over == (overlap != 0)) {
        if (start) *start = line;
        if (count) *count = n;
        return 1;
      }
    }
    line += n;
  }
  return 0;
}

void QvBattleHudMathColdata(QvBattleHudMath* m, uint8_t coldata) {
  const uint8_t v = coldata & 31;
  if (coldata & 0x20) m->r = v;
  if (coldata & 0x40) m->g = v;
  if (coldata & 0x80) m->b = v;
}

void QvBattleHudMathApply(const QvBattleHudMath& m, uint16_t colour, uint8_t layer, uint8_t rgb[3]) {
  int32_t ch[3] = {colour & 31, (colour >> 5) & 31, (colour >> 10) & 31};
  if (m.cgadsub & layer) {
    const int32_t fixed[3] = {m.r, m.g, m.b};
    for (int32_t k = 0; k < 3; k++) {
      int32_t v = (m.cgadsub & 0x80) ? ch[k] - fixed[k] : ch[k] + fixed[k];
      if (m.cgadsub & 0x40) v >>= 1;
      ch[k] = v < 0 ? 0 : v > 31 ? 31 : v;
    }
  }
  for (int32_t k = 0; k < 3; k++) rgb[k] = uint8_t(ch[k] << 3 | ch[k] >> 2);
}

const uint8_t* QvBattleHudBorderTiles(const QvWram* w, const uint8_t* rom, int32_t len) {
  if (!w) return nullptr;
  return QvRomBlock(rom, len, kBorderTiles + kBorderBytes * (QvBattleRd8(w, 0x2991) & 7), kBorderBytes);
}

int32_t QvBattleHudBorderIndex(uint32_t tile) {
  if (tile >= 0x0F0 && tile <= 0x0FF) return int32_t(tile - 0x0F0);
  if (tile >= 0x3FC && tile <= 0x3FF) return int32_t(tile - 0x3FC + 16);
  return -1;
}

void QvBattleHudRow4(const uint8_t* tile, int32_t y, bool flipX, uint8_t out[8]) {
  const uint8_t p0 = tile[2 * y], p1 = tile[2 * y + 1], p2 = tile[16 + 2 * y], p3 = tile[17 + 2 * y];
  for (int32_t x = 0; x < 8; x++) {
    const int32_t bit = flipX ? x : 7 - x;
    out[x] = uint8_t((p0 >> bit & 1) | (p1 >> bit & 1) << 1 | (p2 >> bit & 1) << 2 | (p3 >> bit & 1) << 3);
  }
}

void QvBattleHudRow2(const uint8_t* tile, int32_t y, bool flipX, uint8_t out[8]) {
  const uint8_t p0 = tile[2 * y], p1 = tile[2 * y + 1];
  for (int32_t x = 0; x < 8; x++) {
    const int32_t bit = flipX ? x : 7 - x;
    out[x] = uint8_t((p0 >> bit & 1) | (p1 >> bit & 1) << 1);
  }
}

void QvBattleHudColoursInit(QvBattleHudColours* c, const QvWram* w) {
  for (uint32_t i = 0; i < 256; i++) c->colours[i] = QvBattleRd16(w, 0x2200 + 2 * i);
  c->m = QvBattleHudMath{};
  memset(c->have, 0, sizeof c->have);
  QvBattleHudMathApply(c->m, c->colours[0], 32, c->backdrop);
}

void QvBattleHudColoursMath(QvBattleHudColours* c, const QvBattleHudMath& m) {
  if (m.cgadsub == c->m.cgadsub && m.r == c->m.r && m.g == c->m.g && m.b == c->m.b) return;
  c->m = m;
  memset(c->have, 0, sizeof c->have);
  QvBattleHudMathApply(m, c->colours[0], 32, c->backdrop);
}

void QvBattleHudLineMark(int32_t y) {
  QvBattleComposed* c = QvBattleComposedGet();
  const int32_t at = y + QvTextDrawStateGet()->bandShift;
  if (c && at >= 0 && at < kQvBattleComposeLines) c->hudLines[at] = 1;
}

void QvBattleHudFontSet(const uint8_t* tiles) { g_font = tiles; }
const uint8_t* QvBattleHudFont() { return g_font; }

// C1 HUD panel: the window frame layer from rows 9-14 of the snapshot, the
// text layer from rows 0-8 over it, through the lines' colour maths.
void QvBattleDrawHudPanel(uint8_t* frame, const QvWram* w, const QvBattleHudSnap* snap) {
  if (!frame || !w) return;
  if (!snap) {
    if (!g_snap) g_snap = new (std::nothrow) QvBattleHudSnap();
    if (!g_snap) return;
    QvBattleHudSnapFromWram(w, g_snap);
    snap = g_snap;
  }
  const int32_t top = QvBattleHudPanelTop(w);
  int32_t start = 0, count = 0;
  if (!QvBattleHudWindowEntry(w, top, 1, &start, &count)) return;
  // The window slides open or shut: only its lines inside the band are drawn.
  const int32_t u = start - top, last = u + count - 1;
  const int32_t first = u < 0 ? 0 : u, end = last > kBandLines - 1 ? kBandLines - 1 : last;
  if (first > end) return;

  QvBattleHudMath maths[kBandLines];
  PanelMaths(w, top, maths);
  static QvBattleHudColours colours;
  QvBattleHudColoursInit(&colours, w);
  int32_t len = 0;
  const uint8_t* rom = QvRomImageGet(&len);
  const uint8_t* border = QvBattleHudBorderTiles(w, rom, len);
  const uint8_t* font = g_font;
  // The text scroll is the first line of the band's own window line table:
  // $BEAB for the panel at the top, $BF6B (152 lines further up) for the
  // panel at the bottom; the battle's start-up fills both so that either
  // band shows map row 0 from its first lines.
  const bool topPanel = top == 8;
  const uint16_t scrollX = QvBattleRd16(w, topPanel ? 0xBEAB : 0xBF6B);
  const uint16_t scrollY = QvBattleRd16(w, topPanel ? 0xBEAD : 0xBF6D);
  const uint16_t* words = snap->words;
  const QvPlotState plot = PlainPlot();

  for (int32_t i = first; i <= end; i++) {
    const int32_t y = top + i;
    QvBattleHudLineMark(y);
    QvBattleHudColoursMath(&colours, maths[i]);
    // The line's frame layer: colour index + 1 (0 the backdrop) or none.
    int16_t under[kCols];
    memset(under, 0xFF, sizeof under);
    if (border) {
      const uint16_t* row = words + 32 * (9 + (i >> 3));
      for (int32_t col = 0; col < 32; col++) {
        const uint16_t word = row[col];
        const int32_t b = QvBattleHudBorderIndex(word & 0x3FF);
        if (b < 0) continue;
        uint8_t px[8];
        QvBattleHudRow4(border + 32 * b, (word & 0x8000) ? 7 - (i & 7) : (i & 7), word & 0x4000, px);
        const int32_t pal = ((word >> 10) & 7) * 16;
        for (int32_t k = 0; k < 8; k++) under[8 * col + k] = int16_t(px[k] ? pal + px[k] + 1 : 0);
      }
    }
    // The text layer over it: colour index or none.
    int16_t over[kCols + 8];
    memset(over, 0xFF, sizeof over);
    const int32_t sy = (scrollY + 1 + y) & 255, textRow = sy >> 3;
    if (font && textRow <= 8) {
      const int32_t fine = scrollX & 7;
      for (int32_t cell = 0; cell < 33; cell++) {
        const uint16_t word = words[32 * textRow + ((((scrollX & 255) >> 3) + cell) & 31)];
        const uint32_t tile = word & 0x3FF;
        if (!(word & 0x2000) || tile < 256 || tile > 511) continue;
        uint8_t px[8];
        QvBattleHudRow2(font + 16 * (tile - 256), (word & 0x8000) ? 7 - (sy & 7) : (sy & 7), word & 0x4000, px);
        const int32_t pal = ((word >> 10) & 7) * 4;
        for (int32_t k = 0; k < 8; k++) {
          const int32_t x = 8 * cell + k - fine;
          if (px[k] && x >= 0 && x < kCols) over[x] = int16_t(pal + px[k]);
        }
      }
    }
    for (int32_t x = 0; x < kCols; x++) {
      const uint8_t* rgb;
      if (over[x] >= 0) rgb = QvBattleHudTextColour(&colours, over[x]);
      else if (under[x] > 0) rgb = QvBattleHudFrameColour(&colours, under[x] - 1);
      else if (under[x] == 0) rgb = colours.backdrop;
      else continue;
      QvRenderPlotWith(plot, frame, x, y, rgb[0], rgb[1], rgb[2]);
    }
  }
}

// C1 name entry: the game's text codes of letters, digits, ':' and '-'.
void QvBattleNameStore(QvWram* w, int32_t slot, const char* name) {
  if (!w || !name || slot < 0 || slot > 7) return;
  const uint32_t at = 0x2C23 + 6 * uint32_t(slot);
  int32_t n = 0;
  for (; n < 5 && name[n]; n++) {
    const char ch = name[n];
    uint8_t code = 0xFF;
    if (ch >= 'A' && ch <= 'Z') code = uint8_t(0xA0 + (ch - 'A'));
    else if (ch >= 'a' && ch <= 'z') code = uint8_t(0xBA + (ch - 'a'));
    else if (ch >= '0' && ch <= '9') code = uint8_t(0xD4 + (ch - '0'));
    else if (ch == ':') code = 0xE3;
    else if (ch == '-') code = 0xEB;
    QvBattleWr8(w, at + uint32_t(n), code);
  }
  QvBattleWr8(w, at + uint32_t(n), 0);
}

void QvBattleHudPanelTestReset() {
  g_font = nullptr;
  delete g_snap;
  g_snap = nullptr;
}
