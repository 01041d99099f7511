/*
 * Paints the box in a fixed order: window, then text, then hand, so each later part covers the
 * earlier one. The parts share one drawing state, whose open half-height limits the window lines
 * and whose clip band limits the text and the hand. QvTextBoxClip derives that band from the
 * per-line tables and must run before anything clipped is drawn; the drawing routines put it back
 * to none when they finish. The window has three sources, tried in turn: the game's own colour
 * map, a stored picture and a computed panel.
 */
#include "render/text_box.h"

#include <cstring>

#include "base/note.h"
#include "render/colour_maths.h"
#include "render/motion_record.h"
#include "render/render_plot.h"
#include "render/text_box_lines.h"
#include "render/text_font.h"

static int32_t g_margin;
// Each note is said once, because the same unsupported set-up would otherwise repeat it on every
// drawn frame.
static bool g_said_colour_window;
static bool g_said_sub_screen;

void QvTextBoxMotionMarginSet(int32_t margin) { g_margin = margin < 0 ? 0 : margin; }

void QvTextBoxTestReset() {
  g_margin = 0;
  g_said_colour_window = false;
  g_said_sub_screen = false;
}

static int32_t Max(int32_t a, int32_t b) { return a > b ? a : b; }
static int32_t Min(int32_t a, int32_t b) { return a < b ? a : b; }

static bool HaveFont(const QvTextFont* font) { return font && font->widths && font->glyphs; }

static void ClipNone(QvTextDrawState* st) {
  st->clipFirst = -1;
  st->clipLast = kQvTextClipNone;
}

// The band that the opening window leaves for the text, before the field's
// per-line tables are consulted. 64-bit: the half-height of a fully open
// window is far larger than the screen.
static void ClipDefault(QvTextDrawState* st, int32_t top) {
  int64_t open = st->openHalf;
  int64_t first = int64_t(top) + 40 - open, last = int64_t(top) + 40 + open;
  if (first < top + 4) first = top + 4;
  if (last > top + 76) last = top + 76;
  st->clipFirst = int32_t(first);
  st->clipLast = int32_t(last);
}

static bool LineVisible(int32_t y, int32_t mid, int32_t open) {
  return int64_t(y) >= int64_t(mid) - open && int64_t(y) < int64_t(mid) + open;
}

int32_t QvTextBoxBg3Shown(int32_t top) {
  const QvTextBoxLineTables* t = QvTextBoxLineTablesGet();
  if (!t || !t->bg3Valid) return 0;
  for (int32_t y = Max(top, 0); y < Min(top + kQvTextBoxLines, kQvFrameLines); y++)
    if (t->covered[y]) return 1;
  return 0;
}

int32_t QvTextBoxClip(int32_t top) {
  QvTextDrawState* st = QvTextDrawStateGet();
  ClipDefault(st, top);
  // Without BG3 information the default band set just above stays in force and the caller may
  // draw.
  if (!QvTextBoxBg3Shown(top)) return 1;
  const QvTextBoxLineTables* t = QvTextBoxLineTablesGet();
  int64_t open = st->openHalf;
  // This search starts from the full 80 lines, not the inset band, since the tables themselves say
  // where BG3 is on. Both ends are clamped to the frame before they index the per-line arrays.
  int64_t from = int64_t(top) + 40 - open, to = int64_t(top) + 40 + open;
  if (from < top) from = top;
  if (from < 0) from = 0;
  if (to > top + kQvTextBoxLines) to = top + kQvTextBoxLines;
  if (to > kQvFrameLines) to = kQvFrameLines;
  int32_t first = -1, last = -1;
  for (int32_t y = int32_t(from); y < int32_t(to); y++) {
    if (!t->bg3On[y] || !t->covered[y]) continue;
    if (first < 0) first = y;
    last = y;
  }
  // The box is up but none of its open lines shows BG3, so the caller must draw no text at all.
  if (first < 0) {
    ClipNone(st);
    return 0;
  }
  // The band is one run from the first to the last matching line, so gaps between them are not cut
  // out. The end is exclusive: matches on 30 and 90 store 30 and 91.
  st->clipFirst = first;
  st->clipLast = last + 1;
  return 1;
}

void QvTextBoxLinesDraw(uint8_t* frame, const QvTextFont* font, const uint8_t* text, int32_t length,
                        const QvTextBoxLines* lines, int32_t top) {
  if (!HaveFont(font) || !text || !lines) return;
  QvTextDrawState* st = QvTextDrawStateGet();
  if (!QvTextBoxClip(top)) return;
  for (int32_t k = 0; k < kQvTextBoxPageLines; k++) {
    int32_t at = lines->start[k], shown = lines->visible[k];
    // A line not yet reached by the typewriter is skipped, but later lines are still looked at.
    if (at < 0 || shown <= 0) continue;
    int32_t x = 8, y = top + 10 + 16 * k, counted = 0;
    for (; at < length; at++) {
      uint8_t c = text[at];
      // Any of these three codes ends the line; the next one begins at its own start offset, not
      // after the code.
      if (c == 10 || c == 11 || c == 12) break;
      if (c == 2) {  // a space that the typewriter does not count
        x += 4;
        continue;
      }
      // Tested before counting, so exactly `shown` characters are handled, blanks included.
      if (counted >= shown) break;
      counted++;
      if (c == ' ') x += 4;
      else x += QvTextGlyphDraw(frame, font, QvTextGlyphIndex(c), x, y);
    }
  }
  ClipNone(st);
}

static void Widen(uint16_t c, uint8_t rgb[3]) {
  rgb[0] = QvWiden5(c & 31);
  rgb[1] = QvWiden5((c >> 5) & 31);
  rgb[2] = QvWiden5((c >> 10) & 31);
}

void QvTextBoxCursorDraw(uint8_t* frame, int32_t top, int32_t option_line) {
  static const uint16_t kWords[4] = {0x28FC, 0x28FD, 0x28FE, 0x28FF};
  static const uint16_t kFixed[4] = {0, 0x0C63, 0x18C6, 0x739C};
  const QvTextDrawState* st = QvTextDrawStateGet();
  if (!st->tileFont) return;
  for (int32_t i = 0; i < 4; i++) {
    // The words split into tiles 252 to 255 and palette 2, so the colours come from entries 8 to
    // 11 of the palette copy.
    int32_t tile = kWords[i] & 0x3FF, palette = (kWords[i] >> 10) & 7;
    const uint8_t* bits = st->tileFont + 0x600 + (tile - 252) * 16;
    int32_t x0 = 16 + 8 * (i & 1), y0 = top + 16 * option_line + 6 + 8 * (i >> 1);
    for (int32_t r = 0; r < 8; r++) {
      int32_t y = y0 + r;
      if (y < st->clipFirst || y >= st->clipLast) continue;
      for (int32_t c = 0; c < 8; c++) {
        // Two bit planes, one byte each per row, leftmost pixel in the top bit. Value 0 is
        // transparent.
        int32_t v = ((bits[2 * r] >> (7 - c)) & 1) | (((bits[2 * r + 1] >> (7 - c)) & 1) << 1);
        if (!v) continue;
        uint8_t rgb[3];
        Widen(st->paletteCopy ? st->paletteCopy[4 * palette + v] : kFixed[v], rgb);
        QvRenderPlot(frame, x0 + c, y, rgb[0], rgb[1], rgb[2]);
      }
    }
  }
}

// CGWSEL's two-bit region selectors (force black in bits 6-7, prevent maths
// in bits 4-5): 0 never, 1 outside the colour window, 2 inside, 3 always.
static bool RegionHit(uint8_t mode, bool inside) {
  return mode == 3 || (mode == 1 && !inside) || (mode == 2 && inside);
}

// The window as the game's own registers would show it: the menus' colour
// index map through the frame's palette, the per-line fixed colour maths and
// CGWSEL's black and prevent regions. 0 where the set-up is not modelled.
static int32_t GameWindowDraw(uint8_t* frame, int32_t top, int32_t mid, int32_t open) {
  const QvTextDrawState* st = QvTextDrawStateGet();
  const QvTextBoxLineTables* t = QvTextBoxLineTablesGet();
  // Every refusal comes before the first plot, so a return of 0 leaves the frame untouched for the
  // fallback.
  if (!st->windowMapValid || !st->windowMap || !t || !t->colourValid || !st->paletteCopy) return 0;
  uint8_t cgwsel = t->cgwsel, wobjsel = t->wobjsel;
  bool window_on = wobjsel & 0xA0;
  // Regions matter only if CGWSEL uses them. The pixel loop can evaluate just the window enabled
  // by bit 5, and only with valid spans; with bit 7 set as well the result would be wrong.
  if (window_on && (cgwsel & 0xF0) && !(t->spansValid && !(wobjsel & 0x80))) {
    if (!g_said_colour_window) {
      g_said_colour_window = true;
      QvNote("tbwindow: WOBJSEL=%02X CGWSEL=%02X -- colour window not modelled, bitmap kept\n", wobjsel, cgwsel);
    }
    return 0;
  }
  // With bit 1 set the maths would add the sub screen. That is acceptable only where a visible
  // line has no sub-screen layer or no maths on the window; there the fixed colour stands in.
  if (cgwsel & 0x02) {
    for (int32_t j = 0; j < kQvTextBoxLines; j++) {
      int32_t y = top + j;
      if (y < 0 || y >= kQvFrameLines || !LineVisible(y, mid, open)) continue;
      if (!t->subScreen[y] || !(t->cgadsub[y] & 0x21)) continue;
      if (!g_said_sub_screen) {
        g_said_sub_screen = true;
        QvNote("tbwindow: line %d TS=%02X with CGWSEL=%02X -- sub screen not modelled\n", y, t->subScreen[y],
               cgwsel);
      }
      return 0;
    }
  }
  uint8_t black_mode = (cgwsel >> 6) & 3, prevent_mode = (cgwsel >> 4) & 3;
  for (int32_t j = 0; j < kQvTextBoxLines; j++) {
    int32_t y = top + j;
    if (y < 0 || y >= kQvFrameLines || !LineVisible(y, mid, open)) continue;
    // Map rows count from the top of the box, while the line tables are indexed by screen line.
    const uint8_t* map = st->windowMap + size_t(j) * 256;
    uint8_t cgadsub = t->cgadsub[y];
    for (int32_t k = 0; k < 256; k++) {
      uint8_t b = map[k];
      uint16_t c = st->paletteCopy[b];
      int32_t v[3] = {c & 31, (c >> 5) & 31, (c >> 10) & 31};
      bool inside = false;
      if (wobjsel & 0x20) {
        // Both ends are inclusive, so a left edge greater than the right one means an empty span,
        // which bit 4 then turns into the whole line.
        inside = t->left[y] <= k && k <= t->right[y];
        if (wobjsel & 0x10) inside = !inside;
      }
      // Black comes before the maths, so a blacked pixel can still take on the fixed colour.
      if (RegionHit(black_mode, inside)) v[0] = v[1] = v[2] = 0;
      // Index 0 is the backdrop and has its own enable bit, 5; other indices follow the bit for
      // BG1.
      bool maths = !RegionHit(prevent_mode, inside) && (b ? (cgadsub & 0x01) : (cgadsub & 0x20));
      if (maths) {
        for (int32_t e = 0; e < 3; e++) {
          int32_t f = t->fixed[y][e];
          int32_t s = cgadsub & 0x80 ? v[e] - f : v[e] + f;
          // Halving precedes the clamp: 20 + 16 gives 36 and then 18, where clamping first would
          // give 15. It is skipped when the fixed colour stands in for an empty sub screen.
          if ((cgadsub & 0x40) && !(cgwsel & 0x02)) s >>= 1;
          v[e] = s < 0 ? 0 : s > 31 ? 31 : s;
        }
      }
      QvRenderPlot(frame, k, y, QvWiden5(v[0]), QvWiden5(v[1]), QvWiden5(v[2]));
    }
  }
  return 1;
}

int32_t QvTextBoxWindowDraw(uint8_t* frame, int32_t top, int32_t n) {
  const QvTextDrawState* st = QvTextDrawStateGet();
  int32_t mid = top + n / 2, open = st->openHalf;

  // In-between frames must not move the window or its text: its rows of the
  // motion record (where the band shift puts them) become fixed pixels.
  if (QvMotionRecord* m = QvMotionCurrent()) {
    int32_t width = m->width < 0 ? 0 : m->width > kQvMotionMaxWidth ? kQvMotionMaxWidth : m->width;
    // Columns are cut to the record's width, which is also its row stride: margin 8 and width 260
    // clear 8 to 259.
    int32_t from = g_margin < width ? g_margin : width, to = Min(g_margin + 256, width);
    for (int32_t y = top; y < top + n && st->bandShift + y < kQvMotionLines; y++) {
      if (y < 0 || st->bandShift + y < 0 || !LineVisible(y, mid, open) || to <= from) continue;
      memset(m->ids + size_t(st->bandShift + y) * size_t(width) + size_t(from), 0, size_t(to - from));
    }
  }

  // The colour map and its tables describe an 80-line box, so other heights go straight to the
  // picture or panel.
  if (n == kQvTextBoxLines) {
    if (int32_t drawn = GameWindowDraw(frame, top, mid, open)) return drawn;
  }

  int32_t rows = st->windowPicture ? st->windowRows : 0;
  if (rows > 24) {
    for (int32_t i = 0; i < n; i++) {
      int32_t y = top + i;
      if (!LineVisible(y, mid, open)) continue;
      int32_t s;
      if (n == rows || i < 12) s = i;
      else if (i >= n - 10) s = rows - n + i;
      else s = 12 + (i - 12) * (rows - 22) / (n - 22);
      if (s < 0 || s >= rows) continue;
      const uint8_t* src = st->windowPicture + size_t(s) * 768;
      for (int32_t j = 0; j < 256; j++) QvRenderPlot(frame, j, y, src[3 * j], src[3 * j + 1], src[3 * j + 2]);
    }
    return 0;
  }

  // The bevelled panel: a light, white, dark, light border four pixels deep
  // with rounded corners, and a darkening interior with diagonal stripes.
  for (int32_t i = 0; i < n; i++) {
    int32_t y = top + i;
    if (!LineVisible(y, mid, open)) continue;
    int32_t dy = i < 4 ? i : Min(4, n - 1 - i);
    int32_t ey = i < 4 ? i : n - 1 - i;
    for (int32_t j = 0; j < 256; j++) {
      int32_t dx = j < 4 ? j : Min(4, 255 - j);
      // Leaves three pixels out at each corner, which rounds it.
      if ((j < 4 ? j : 255 - j) + ey < 2) continue;
      int32_t d = Min(dx, dy);
      if (d == 0 || d == 3) QvRenderPlot(frame, j, y, 173, 181, 181);
      else if (d == 1) QvRenderPlot(frame, j, y, 255, 255, 255);
      else if (d == 2) QvRenderPlot(frame, j, y, 90, 82, 82);
      else {
        int32_t m = 107 - 115 * i / (n - 1);
        if (((j - i) ^ (j + i)) & 4) m += 8;
        if (m < 0) m = 0;
        QvRenderPlot(frame, j, y, uint8_t(m), uint8_t(m + 8), uint8_t(m + 16));
      }
    }
  }
  return 0;
}

void QvTextBoxDraw(uint8_t* frame, const QvTextFont* font, const uint8_t* text, int32_t length,
                   const QvTextBoxLines* lines, int32_t cursor, int32_t choice, int32_t top_flag,
                   int32_t first_option) {
  int32_t top = top_flag ? kQvTextBoxTopLine : kQvTextBoxBottomLine;
  QvTextBoxWindowDraw(frame, top, kQvTextBoxLines);
  if (!HaveFont(font) || !text) return;
  QvTextDrawState* st = QvTextDrawStateGet();
  ClipDefault(st, top);
  QvTextBoxLinesDraw(frame, font, text, length, lines, top);
  // Drawing the lines reset the band, so it is computed again before the hand; a result of 0
  // suppresses the hand too.
  if (QvTextBoxClip(top) && choice && first_option >= 0 && cursor >= 0 && st->tileFont)
    QvTextBoxCursorDraw(frame, top, first_option + cursor);
  ClipNone(st);
}
