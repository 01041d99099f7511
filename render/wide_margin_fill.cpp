/*
 * Answers margin pixels beside the 256-column picture from file-wide state that has to be set
 * beforehand. QvWideImageSelect keeps the cockpit image and the installed hook reads BG1's scroll;
 * QvWideImageMarginPixel joins the two and leaves the mapping to QvWideImageMarginAt. The planet
 * callback leaves its pixels to the unit.
 */
#include "render/wide_margin_fill.h"

#include "base/note.h"
#include "data/wide_data.h"

namespace {

struct Cockpit {
  const uint8_t* pixels;
  int32_t width, height;
};

struct Planet {
  int32_t roomKept;
  QvWideRoom room;
  int32_t sceneAdjustments;
};

QvWideMarginHooks g_hooks{};
Cockpit g_cockpit{};
Planet g_planet{};
int g_scrollSaid = 0;
int g_planetSaid = 0;

// Reads the low 10 bits as -512 to 511: 0x3F0 gives -16.
int32_t Signed10(int32_t v) { return (v & 0x3FF) >= 0x200 ? (v & 0x3FF) - 0x400 : (v & 0x3FF); }

}  // namespace

void QvWideMarginHooksSet(const QvWideMarginHooks* hooks) { g_hooks = hooks ? *hooks : QvWideMarginHooks{}; }

const uint8_t* QvWideImageSelect(int32_t steamMargins) {
  g_cockpit = Cockpit{};
  if (steamMargins)
    g_cockpit.pixels = QvWideImageGet(kQvWideCockpitImage, &g_cockpit.width, &g_cockpit.height);
  // Without pixels the size is cleared too, so no stale dimensions remain.
  if (!g_cockpit.pixels) g_cockpit = Cockpit{};
  return g_cockpit.pixels;
}

int32_t QvWideImageMarginAt(int32_t code, int32_t layerX, int32_t layerRow, int32_t bg1H, int32_t bg1V) {
  if (code != 0) return -1;
  // Layer x back to a screen column: x -20 with scroll 0x3F0 gives -4, which becomes image column
  // 92 below.
  const int32_t s = layerX - Signed10(bg1H);
  if (s >= 0 && s <= 255) return -1;
  const Cockpit& c = g_cockpit;
  if (!c.pixels || c.width < 256 || c.height < 176) return kQvWideMarginBlack;
  // The image's 256 columns stand 96 past either edge of the picture.
  const int32_t e = s < 0 ? s + 96 : s - 96;
  // Leaves 96 columns a side: image columns 0-95 on the left, 160-255 on the right.
  if (e < 0 || e > 255) return kQvWideMarginBlack;
  const int32_t f = (layerRow - bg1V) & 0x3FF;
  if (f < 145 || f > 224) return kQvWideMarginBlack;
  const int32_t row = f - 49;
  if (row >= c.height) return kQvWideMarginBlack;
  const uint8_t* p = c.pixels + (int64_t(row) * c.width + e) * 4;
  // Alpha below 128 counts as black.
  if (!(p[3] & 0x80)) return kQvWideMarginBlack;
  return kQvWideMarginBlack | (p[0] >> 3) | (p[1] >> 3) << 5 | (p[2] >> 3) << 10;
}

int32_t QvWideImageMarginPixel(QvPicState* state, int32_t code, int32_t* value, int32_t y, int32_t priority) {
  (void)priority;
  // Frame and line calls (negative codes) leave here, before the hook is needed.
  if (code != 0 || !value) return -1;
  if (!g_hooks.bgScroll) {
    if (!g_scrollSaid)
      QvNote("[render] NOT PORTED: the picture unit's scrolls for the cockpit margins (the unit draws them)\n");
    g_scrollSaid = 1;
    return -1;
  }
  int32_t h = 0, v = 0;
  g_hooks.bgScroll(g_hooks.user, state, 0, &h, &v);
  return QvWideImageMarginAt(code, *value, y, h, v);
}

void QvWideMode7Setup(int32_t steamMargins, int32_t sceneAdjustments) {
  g_planet = Planet{};
  g_planet.roomKept = steamMargins && QvWideRoomGet(107, &g_planet.room);
  g_planet.sceneAdjustments = sceneAdjustments;
}

int32_t QvWideMode7MarginPixel(QvPicState* state, int32_t code, int32_t* value, int32_t y, int32_t priority) {
  (void)state, (void)value, (void)y, (void)priority;
  if (code < 0) return -1;
  if (!g_planetSaid) QvNote("[render] NOT PORTED: the planet's margin fill (the unit draws the margins)\n");
  g_planetSaid = 1;
  return -1;
}

void QvWideMarginTestReset() {
  g_hooks = QvWideMarginHooks{};
  g_cockpit = Cockpit{};
  g_planet = Planet{};
  g_scrollSaid = 0;
  g_planetSaid = 0;
}
