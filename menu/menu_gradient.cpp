/*
 * Expands compact run lists into one value per frame line and keeps the results in the shared
 * chrome state, where drawing code can pick them up. Gradients are built on first request and then
 * returned as pointers into that state, so callers share the same arrays. The line tables, dim
 * flags, mask and installed gradient are plain settings that stay in force until the next call
 * changes them.
 */
#include "menu/menu_gradient.h"

#include <cstring>

#include "data/rom_view.h"
#include "data/table_registry.h"
#include "menu/menu_chrome_state.h"
#include "menu/menu_context.h"
#include "menu/menu_draw.h"

static constexpr int32_t kRunListBytes = 16;
static_assert(sizeof qvMenuWinList == size_t(QV_MENU_WINLIST_N) * kRunListBytes);
static_assert(QV_MENU_WINLIST_N == kQvMenuGradientStyles);

void QvMenuGradientFromRuns(const uint8_t runs[16], int8_t out[224]) {
  if (!out) return;
  memset(out, 0, kQvMenuChromeLines);
  if (!runs) return;
  int32_t line = 0;
  for (int32_t pair = 0; pair < 8 && line < kQvMenuChromeLines; pair++) {
    const uint8_t kind = runs[2 * pair], count = runs[2 * pair + 1];
    if (kind & 0x80) break;  // the end: the rest stays 0
    if (kind == 0) {
      line += count;
      continue;
    }
    // A ramp through the 16 levels 8 ... -7, level k taking its share of the count.
    for (int32_t k = 0; k < 16; k++) {
      // Taking differences of rounded-down shares makes the 16 parts add up to exactly count. A
      // count of 24 gives 1, 2, 1, 2 ... lines a level; a count of 8 gives one line each to 7, 5,
      // 3 ... -7 and none to the levels between.
      const int32_t lines = count * (k + 1) / 16 - count * k / 16;
      for (int32_t n = 0; n < lines && line < kQvMenuChromeLines; n++) out[line++] = int8_t(8 - k);
    }
  }
}

const int8_t* QvMenuGradient(int32_t style) {
  QvMenuChromeState* s = QvMenuChromeStateGet();
  style = style < 0 ? 0 : style > kQvMenuGradientStyles - 1 ? kQvMenuGradientStyles - 1 : style;
  if (!s->gradientBuilt[style]) {
    QvMenuGradientFromRuns(qvMenuWinList + kRunListBytes * style, s->gradients[style]);
    s->gradientBuilt[style] = 1;
  }
  return s->gradients[style];
}

const int8_t* QvMenuGradientEquipList() {
  QvMenuChromeState* s = QvMenuChromeStateGet();
  if (!s->equipListBuilt) {
    // Works on a copy because style 0's array is shared with every other caller of QvMenuGradient
    // and must keep its own ramp.
    memcpy(s->equipList, QvMenuGradient(0), kQvMenuChromeLines);
    for (int32_t n = 0; n < 32; n++) s->equipList[176 + n] = int8_t(8 - n / 2);
    s->equipListBuilt = 1;
  }
  return s->equipList;
}

const int8_t* QvMenuGradientGet(int32_t style) {
  if (const QvMenuDraw* d = QvMenuDrawGet(); d->gradientGet) return d->gradientGet(d->user, style);
  return QvMenuGradient(style);
}

// ---- The per-line tables ----

static int32_t ClipLine(int32_t line) {
  return line < 0 ? 0 : line >= kQvMenuChromeLines ? kQvMenuChromeLines - 1 : line;
}

void QvMenuLineTableSet(int32_t first, int32_t last, int32_t left, int32_t right) {
  QvMenuChromeState* s = QvMenuChromeStateGet();
  // A range wholly off the frame must be dropped before clipping: lines -5 to -1 would otherwise
  // clip to 0 to 0 and overwrite the first line.
  if (last < 0 || first >= kQvMenuChromeLines || first > last) return;
  for (int32_t line = ClipLine(first); line <= ClipLine(last); line++) {
    s->lineLeft[line] = uint16_t(left);
    s->lineRight[line] = uint16_t(right);
  }
}

void QvMenuLineTableUse(int32_t on) { QvMenuChromeStateGet()->lineTableOn = on ? 1 : 0; }

void QvMenuLineDimSet(int32_t first, int32_t last, int32_t on) {
  QvMenuChromeState* s = QvMenuChromeStateGet();
  if (last < 0 || first >= kQvMenuChromeLines || first > last) return;
  for (int32_t line = ClipLine(first); line <= ClipLine(last); line++) s->dim[line] = on ? 1 : 0;
}

// Stores the pointer, not the pixels, so the buffer has to stay alive for as long as it is
// installed.
void QvMenuChromeMaskSet(uint8_t* mask) { QvMenuChromeStateGet()->mask = mask; }

void QvMenuGradientInstall(const int8_t* gradient) { QvMenuChromeStateGet()->installedGradient = gradient; }

// The configuration screen's window runs: 5 bytes a run,
// byte 0 & $7F lines, bytes 3 and 4 the window's left and right edges.
static constexpr int32_t kLineRunsRom = 0x3FBAAA;
static constexpr int32_t kLineRunsRomMin = 0x3FBAE9;  // the ROM must be longer

static void LineTableBuild(const QvMenuContext* c, int32_t on) {
  QvMenuChromeState* s = QvMenuChromeStateGet();
  // Cleared first, so the early return below leaves the table off.
  s->lineTableOn = 0;
  if (!on || !c || !c->rom || c->romSize <= kLineRunsRomMin) return;
  for (int32_t line = 0; line < kQvMenuChromeLines; line++) {
    // Left past right is an empty span, which is what lines beyond the last run keep.
    s->lineLeft[line] = 1;
    s->lineRight[line] = 0;
  }
  int32_t line = 0;
  for (int32_t run = 0; run < 16; run++) {
    const int32_t at = kLineRunsRom + 5 * run;
    // The size check above admits a ROM holding just 64 bytes from the list's start, enough for 12
    // whole runs; run 12 would end at byte 65.
    if (at + 5 > c->romSize) break;  // a run the ROM does not hold ends the list
    const uint8_t* r = QvRomBlock(c->rom, c->romSize, at, 5);
    // Only a whole byte of 0 ends the list: $80 covers no lines, yet the next run is still read.
    if (!r || r[0] == 0) break;
    for (int32_t n = 0; n < (r[0] & 0x7F) && line < kQvMenuChromeLines; n++, line++) {
      s->lineLeft[line] = r[3];
      s->lineRight[line] = r[4];
    }
  }
  s->lineTableOn = 1;
}

void QvMenuConfigLineTableBuild(const QvMenuContext* c, int32_t on) {
  if (const QvMenuDraw* d = QvMenuDrawGet(); d->configLineTableBuild) {
    d->configLineTableBuild(d->user, c, on);
    return;
  }
  LineTableBuild(c, on);
}
