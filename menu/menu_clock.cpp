/*
 * Draws the play time and the gold from the game's memory image. The last time read is kept in
 * g_reading, so that a frozen draw can repeat it, while the gold is read afresh at each draw.
 */
#include "menu/menu_clock.h"

#include "field/wram.h"
#include "menu/menu_context.h"
#include "menu/menu_prim.h"

// -1 means no reading yet; a draw with freeze set then still takes one.
static int32_t g_reading = -1;

void QvMenuClockTestReset() { g_reading = -1; }
int32_t QvMenuClockReading() { return g_reading; }

int32_t QvMenuPlayTimeReading(const QvWram* w) {
  if (!w) return 0;
  if (QvWramRead8(w, 0x7E0406) != 0) return 99 * 100 + 59;  // the clock has run over
  const int32_t hours = QvWramRead8(w, 0x7E0404) + 10 * QvWramRead8(w, 0x7E0405);
  const int32_t minutes = QvWramRead8(w, 0x7E0402) + 10 * QvWramRead8(w, 0x7E0403);
  // Hours and minutes share one number: 12:34 is 1234, which QvMenuClockDraw splits again by 100.
  return hours * 100 + minutes;
}

// Two decimal digits of 0-99 (a digit byte past 9 is the game's to keep:
// only the last two digits show).
static void TwoDigits(const QvMenuContext* c, uint8_t* frame, int32_t v, int32_t x, int32_t y) {
  // A value of 105 shows as 05.
  const char text[3] = {char('0' + (v / 10) % 10), char('0' + v % 10), 0};
  QvMenuDrawText(c, frame, text, x, y);
}

void QvMenuClockDraw(const QvMenuContext* c, uint8_t* frame, int32_t freeze) {
  if (!c || !frame || !c->wram) return;
  const QvWram* w = c->wram;
  if (!(freeze && g_reading >= 0)) g_reading = QvMenuPlayTimeReading(w);
  const int32_t hours = g_reading / 100, minutes = g_reading % 100;
  QvMenuDrawText(c, frame, "TIME", 24, 176);
  TwoDigits(c, frame, hours, 64, 176);
  QvMenuGlyphDrawWhite(c, frame, 0x2D, 80, 176);
  TwoDigits(c, frame, minutes, 88, 176);
  const int32_t gold = QvWramRead8(w, 0x7E2C53) | QvWramRead8(w, 0x7E2C54) << 8 | QvWramRead8(w, 0x7E2C55) << 16;
  QvMenuDrawNumber(c, frame, gold, 96, 192);
  QvMenuDrawText(c, frame, "G", 96, 192);
}
