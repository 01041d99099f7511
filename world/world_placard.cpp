/*
 * Finds the era placard among the world's object slots and reports it only when its on-screen
 * extent equals the x and width stored for that era in qvPlacardEra. QvWorldPlacardStep rebuilds
 * the current reading and then compares it with the previous one, so g_state also carries a short
 * log of appearances and disappearances for QvWorldPlacardPrint. The shift list is separate state:
 * QvWorldPlacardShiftBuild fills it from the same slots, and QvWorldPlacardShift hands out
 * whatever the last build left.
 */
#include "world/world_placard.h"

#include <cstdio>

#include "base/env_switch.h"
#include "base/le.h"
#include "data/table_registry.h"
#include "field/wram.h"
#include "render/render_plot.h"
#include "world/world.h"
#include "world/world_frame.h"
#include "world/world_obj_frame.h"
#include "world/world_services.h"

namespace {

QvWorldPlacardState g_state{-1, 0, 0, 0, 0, 0, 0, 0, {}, {}, -1};
uint16_t g_shiftTiles[kQvWorldPlacardShiftTiles];
int32_t g_shiftCount, g_shift;

QvEnvSwitch g_swDbg{"QV_PLACARDDBG"};
QvEnvSwitch g_swAtlas{"QV_OW_ATLAS"};

constexpr int32_t kPlacardFirst = 117, kPlacardLast = 123;
constexpr int32_t kRowBytes = 240;  // 60 pixels of 4 bytes
constexpr int32_t kImageBytes = 3840;

uint8_t Rd(const QvWram* w, uint32_t a) { return QvWramRead8(w, 0x7E0000 | (a & 0xFFFF)); }
uint16_t Rd16(const QvWram* w, uint32_t a) { return QvWramRead16(w, 0x7E0000 | (a & 0xFFFF)); }

// A script object showing a placard's animation: its placard index, or -1.
int32_t PlacardOf(const QvWram* w, uint32_t slot) {
  if (Rd16(w, slot) != kQvWorldClassScript || Rd(w, slot + 15) != 49 || Rd(w, slot + 13) != 0xC3) return -1;
  const uint16_t address = Rd16(w, slot + 11);
  if (!address) return -1;
  return QvWorldPlacardIndex(address, kPlacardFirst, kPlacardLast);
}

// The entry of qvPlacardEra whose key is e, or -1.
int32_t EraEntry(int32_t e) {
  // Entries are 6 bytes, three little-endian words: the key, the expected x and the expected
  // width.
  for (int32_t k = 0; k < QV_PLACARD_N; k++)
    if (QvLe16(qvPlacardEra + 6 * k) == uint16_t(e)) return k;
  return -1;
}

// The opaque pixels of entry k's image, `width` pixels of each row; with the
// atlas switch they are plotted below the picture.
int32_t Opaque(int32_t k, int32_t x, int32_t width, uint8_t* frame) {
  if (width > QV_PLACARD_MAXW) width = QV_PLACARD_MAXW;
  int32_t rows = QV_PLACARD_H;
  // At 240 bytes a row, a 3840-byte image has room for 16 rows; the cap keeps a larger height from
  // running into the next entry's image.
  if (rows * kRowBytes > kImageBytes) rows = kImageBytes / kRowBytes;
  const uint8_t* image = qvPlacardPx + kImageBytes * k;
  int32_t n = 0;
  for (int32_t row = 0; row < rows; row++)
    for (int32_t col = 0; col < width; col++) {
      const uint8_t* p = image + kRowBytes * row + 4 * col;
      if (!p[3]) continue;
      n++;
      if (frame && QvEnvOn(&g_swAtlas)) QvRenderPlot(frame, x + col, 192 + row, p[0], p[1], p[2]);
    }
  return n;
}

// Step 6 of the walk: the shown state against the last frame's.
void Changes(const QvWram* w, uint32_t frameNumber) {
  QvWorldPlacardState& s = g_state;
  const int32_t shown = s.era >= 0;
  if (!s.started) {
    // The first reading is only the baseline: a placard already up goes to startShown and is not
    // logged as a flip.
    s.started = 1;
    s.startShown = s.lastShown = shown;
    return;
  }
  if (shown == s.lastShown) return;
  s.lastShown = shown;
  // Once the log holds 8 changes, further ones are dropped, though lastShown keeps following the
  // state.
  if (s.flips >= kQvWorldPlacardFlips) return;
  s.flipFrame[s.flips] = frameNumber;
  s.flipShown[s.flips] = uint8_t(shown);
  s.flips++;
  if (shown && s.showAt1BF7 < 0) s.showAt1BF7 = Rd(w, 0x1BF7);
}

}  // namespace

void QvWorldPlacardTestReset() {
  QvEnvForget(&g_swDbg);
  QvEnvForget(&g_swAtlas);
  QvWorldPlacardReset();
  g_shiftCount = g_shift = 0;
}

void QvWorldPlacardReset() { g_state = QvWorldPlacardState{-1, 0, 0, 0, 0, 0, 0, 0, {}, {}, -1}; }

const QvWorldPlacardState* QvWorldPlacardGet() { return &g_state; }

void QvWorldPlacardStep(const QvWram* w, uint8_t* frame, uint32_t frameNumber) {
  QvWorldPlacardState& s = g_state;
  // Only the current reading is cleared; the baseline and the flip log last until
  // QvWorldPlacardReset.
  s.era = -1;
  s.x = s.width = s.pixels = 0;
  if (!w) return;
  for (int32_t i = 0; i < kQvWorldSlots; i++) {
    const uint32_t slot = (kQvWorldSlotBase & 0xFFFF) + uint32_t(i) * kQvWorldSlotSize;
    const int32_t e = PlacardOf(w, slot);
    if (e < 0) continue;
    const int32_t k = EraEntry(e);
    if (k < 0) break;
    const int32_t ex = QvLe16(qvPlacardEra + 6 * k + 2), ew = QvLe16(qvPlacardEra + 6 * k + 4);
    const int32_t shown = QvWorldSlotShown(slot);
    if (QvEnvOn(&g_swDbg))
      fprintf(stderr,
              "[placard] f%d blk=$%04X ptr=$%04X era=$%02X row=%d x0=%d w=%d | $1BAD=%02X $1BF7=%02X $1BA6=%02X "
              "pc=$%04X shown=%d\n",
              int(frameNumber), unsigned(slot), unsigned(Rd16(w, slot + 11)), unsigned(e), int(k), int(ex), int(ew),
              Rd(w, 0x1BAD), Rd(w, 0x1BF7), Rd(w, 0x1BA6), unsigned(Rd16(w, slot + 7)), int(shown));
    // A hidden placard lets the search go on to later slots, while the first shown one settles the
    // frame whether its extent matches or not.
    if (!shown) continue;
    // The frame's extent, 16 pixels a piece; at most 7 pieces line up.
    const int32_t count = QvWorldObjPiece(w, slot, 0, nullptr, nullptr, nullptr, nullptr);
    if (count <= 0 || count >= 8) break;
    int32_t least = 0, most = 0;
    for (int32_t p = 0; p < count; p++) {
      int32_t dx = 0;
      QvWorldObjPiece(w, slot, p, &dx, nullptr, nullptr, nullptr);
      // Pieces at dx -24, -8 and 8 give least -24 and most 24, so an object at x 128 covers 104 to
      // 152, a width of 48.
      if (p == 0 || dx < least) least = dx;
      if (p == 0 || dx + 16 > most) most = dx + 16;
    }
    const int32_t objX = int16_t(Rd16(w, slot + 20));
    int32_t x = objX + least;
    // The part left of the screen is cut off before the width is taken: an object at 10 with least
    // -24 and most 24 gives x 0 and width 34.
    if (x < 0) x = 0;
    const int32_t width = objX + most - x;
    if (x == ex && width == ew) {
      s.era = e;
      s.x = x;
      s.width = width;
      s.pixels = Opaque(k, x, width, frame);
    }
    break;
  }
  // Runs even when no placard was found, because that is how a disappearance gets logged.
  Changes(w, frameNumber);
}

void QvWorldPlacardPrint() {
  const QvWorldPlacardState& s = g_state;
  printf("selftest-ow-placard: era=$%02X x=%d w=%d px=%d\n", unsigned(s.era & 0xFF), int(s.x), int(s.width),
         int(s.pixels));
  char line[256];
  int n = snprintf(line, sizeof line, "selftest-ow-placard-gate: start=%s flips:", s.startShown ? "show" : "hide");
  // snprintf returns the length it wanted to write, so n can pass the buffer's size; the test then
  // stops the loop before the remaining size would wrap around.
  for (int32_t i = 0; i < s.flips && n > 0 && size_t(n) < sizeof line; i++)
    n += snprintf(line + n, sizeof line - size_t(n), " f%d=%s", int(s.flipFrame[i]), s.flipShown[i] ? "show" : "hide");
  if (s.showAt1BF7 >= 0 && n > 0 && size_t(n) < sizeof line)
    n += snprintf(line + n, sizeof line - size_t(n), " showAt$1BF7=$%02X", unsigned(s.showAt1BF7));
  printf("%s%s\n", line, s.flips ? "" : " none");
}

void QvWorldPlacardShiftBuild(const QvWram* w, int32_t width) {
  g_shiftCount = 0;
  g_shift = 0;
  if (!w || width <= 256) return;
  for (int32_t i = 0; i < kQvWorldSlots && !g_shiftCount; i++) {
    const uint32_t slot = (kQvWorldSlotBase & 0xFFFF) + uint32_t(i) * kQvWorldSlotSize;
    if (PlacardOf(w, slot) < 0) continue;
    // A 320-column frame gives -32. The division truncates towards zero, so 257 columns give 0.
    g_shift = -(width - 256) / 2;
    const int32_t count = QvWorldObjPiece(w, slot, 0, nullptr, nullptr, nullptr, nullptr);
    for (int32_t p = 0; p < count && p < kQvWorldPlacardShiftTiles; p++) {
      uint16_t tile = 0;
      QvWorldObjPiece(w, slot, p, nullptr, nullptr, &tile, nullptr);
      g_shiftTiles[g_shiftCount++] = tile;
    }
  }
}

int32_t QvWorldPlacardShift(const uint16_t** tiles, int32_t* count) {
  // The caller gets the list itself and not a copy, so the next build changes what it points at.
  if (tiles) *tiles = g_shiftTiles;
  if (count) *count = g_shiftCount;
  return g_shift;
}
