/*
 * Works out how far a band slides down over a filled bottom, and moves the frame around its
 * drawing. Lower saves the frame, shifts it up and records the shift; Restore undoes that from the
 * one static copy, so the two must pair up and never nest.
 */
#include "render/band_shift.h"

#include <cstring>

#include "field/wram.h"
#include "render/render_plot.h"
#include "render/text_font.h"

static constexpr size_t kRow = 256 * 3;
static uint8_t g_saved[kRow * kQvFrameLines];

int32_t QvRenderBandShift(int32_t top, int32_t height) {
  const QvTextDrawState* st = QvTextDrawStateGet();
  int32_t span = 211 - height;
  if (!st->fillBottom || span <= 0 || top < 0) return 0;
  int32_t room = 13 - (st->cropHidden > 0 ? st->cropHidden : 0);
  if (room <= 0) return 0;
  // Rounded to nearest: height 48 and room 13 give span 163, so top 160 yields 2161 / 163 = 13 and
  // top 8 yields 185 / 163 = 1.
  int64_t shift = (int64_t(room) * top + span / 2) / span;
  return shift > room ? room : int32_t(shift);
}

int32_t QvRenderBandLower(uint8_t* frame, int32_t top, int32_t height) {
  int32_t shift = QvRenderBandShift(top, height);
  if (!frame || shift <= 0) return 0;
  memcpy(g_saved, frame, sizeof g_saved);
  memmove(frame, frame + size_t(shift) * kRow, size_t(kQvFrameLines - shift) * kRow);
  QvTextDrawStateGet()->bandShift = shift;
  return shift;
}

void QvRenderBandRestore(uint8_t* frame, int32_t shift) {
  QvTextDrawStateGet()->bandShift = 0;
  if (!frame || shift <= 0 || shift >= kQvFrameLines) return;
  memmove(frame + size_t(shift) * kRow, frame, size_t(kQvFrameLines - shift) * kRow);
  // The move leaves these top lines stale; only the saved copy still holds them.
  memcpy(frame, g_saved, size_t(shift) * kRow);
}

void QvRenderBandLines(const QvWram* battle, uint8_t mask[224]) {
  if (!mask) return;
  memset(mask, 0, kQvFrameLines);
  if (!QvTextDrawStateGet()->fillBottom || !battle) return;
  bool hud_low = QvWramRead8(battle, 0x7ECA22) & 0x01;
  auto mark = [mask](int32_t top, int32_t height) {
    int32_t n = QvRenderBandShift(top, height);
    for (int32_t y = top; y < top + n && y < kQvFrameLines; y++) mask[y] = 1;
  };
  mark(hud_low ? 160 : 8, 48);  // HUD panel
  mark(hud_low ? 8 : 184, 24);  // message strip
}
