#include "field/field_camera.h"

#include "base/note.h"
#include "field/field_scene.h"
#include "field/field_state.h"
#include "field/field_tick.h"
#include "field/layer_scroll.h"
#include "field/wram.h"

static uint8_t Ram(const QvWram* w, uint32_t addr) { return QvWramRead8(w, addr); }

void QvFieldCameraCentre(QvWram* w, int32_t tileX, int32_t tileY) {
  if (!w) return;
  const int32_t l = Ram(w, 0x7E1D1A), r = Ram(w, 0x7E1D1B), t = Ram(w, 0x7E1D1C), b = Ram(w, 0x7E1D1D);
  int32_t cx = tileX <= l + 8 ? l : tileX > r - 8 ? r - 15 : tileX - 8;
  int32_t cy = tileY <= t + 8 ? t : tileY > b - 6 ? b - 13 : tileY - 8;
  // A location narrower or shorter than the screen keeps its left or top
  // limit at the screen edge; the view never starts before the limit.
  if (cx < l) cx = l;
  if (cy < t) cy = t;
  QvWramWrite16(w, 0x7E1D0A, uint32_t(2 * cx));
  QvWramWrite16(w, 0x7E1D0C, uint32_t(2 * cx + 32));
  QvWramWrite16(w, 0x7E1D0E, uint32_t(2 * cy));
  QvWramWrite16(w, 0x7E1D10, uint32_t(2 * cy + 28));
}

static void Clear(QvWram* w, uint32_t first, uint32_t last) {
  for (uint32_t addr = first; addr <= last; addr++) QvWramWrite8(w, addr, 0);
}

void QvFieldCameraResetAt(QvFieldState* s, int32_t tileX, int32_t tileY) {
  if (!s || !s->wram) return;
  QvWram* w = s->wram;
  QvFieldCameraCentre(w, tileX, tileY);
  QvWramWrite8(w, 0x7E1D93, 0);
  QvWramWrite8(w, 0x7E1D96, 0);
  QvWramWrite16(w, 0x7E1D87, 0);
  QvWramWrite16(w, 0x7E1D89, 0);
  QvWramWrite8(w, 0x7E1D3B, 0);
  QvWramWrite8(w, 0x7E1D3C, 0);
  QvWramWrite16(w, 0x7E1D00, 0);
  QvWramWrite8(w, 0x7E0138, 0);
  for (int32_t& b : s->layerBase) b = 0;
  QvWramWrite16(w, 0x7E1D4E, 0);
  Clear(w, 0x7E1D24, 0x7E1D29);  // layer speeds
  Clear(w, 0x7E1D3D, 0x7E1D40);  // BG2 and BG3 accumulators
  Clear(w, 0x7E1D35, 0x7E1D3A);  // modes and drifts, set again by the scroll set-up
  QvWramWrite16(w, 0x7E1D8B, 0);
  QvWramWrite16(w, 0x7E1D8D, 0);
  QvWramWrite16(w, 0x7E1D8F, 0);
  QvWramWrite16(w, 0x7E1D91, 0);
}

void QvFieldCameraParams(QvFieldState* s, int32_t stepX, int32_t stepY, int32_t followX, int32_t followY,
                         int32_t followOn) {
  if (!s) return;
  s->cameraHost[0] = stepX;
  s->cameraHost[1] = stepY;
  s->cameraHost[2] = followX;
  s->cameraHost[3] = followY;
  s->cameraHost[4] = followOn;
}

void QvFieldCameraOffsetsClear(QvFieldState* s) {
  if (!s) return;
  s->cameraHost[0] = 0;
  s->cameraHost[1] = 0;
}

void QvFieldScrollPixelsOf(const QvWram* w, int32_t* x, int32_t* y) {
  int32_t px = 0, py = 0;
  if (w) {
    px = int32_t(QvWramRead16(w, 0x7E1D0A)) * 8 + (Ram(w, 0x7E1D93) & 7);
    py = int32_t(QvWramRead16(w, 0x7E1D0E)) * 8 + (Ram(w, 0x7E1D96) & 7);
  }
  if (x) *x = px;
  if (y) *y = py;
}

void QvFieldScrollPixels(const QvFieldState* s, int32_t* x, int32_t* y) {
  QvFieldScrollPixelsOf(s ? s->wram : nullptr, x, y);
}

// One axis of the follow clamp. The step survives toward a limit only while
// the follow point lies beyond the centre that way, and at the limit tile
// only while the fine position has room for it.
static void ClampAxis(QvWram* w, uint32_t stepAddr, uint32_t lowAddr, uint32_t highAddr, uint32_t minAddr,
                      uint32_t maxAddr, uint32_t fineAddr, uint8_t screen, uint8_t centre) {
  const int8_t v = int8_t(Ram(w, stepAddr));
  if (v == 0) return;
  const int32_t m = (v < 0 ? -int32_t(v) : int32_t(v)) >> 4;
  const int32_t fine = Ram(w, fineAddr);
  bool stop;
  if (v > 0) {
    const uint8_t c = uint8_t(Ram(w, highAddr) >> 1), limit = Ram(w, maxAddr);
    stop = c > limit || (c == limit ? fine + m >= 16 : screen <= centre);
  } else {
    const uint8_t c = uint8_t(Ram(w, lowAddr) >> 1), limit = Ram(w, minAddr);
    stop = limit > c || (c == limit ? fine - m < 0 : screen >= centre);
  }
  if (stop) QvWramWrite8(w, stepAddr, 0);
}

void QvFieldCameraFollowClamp(QvWram* w, uint8_t screenX, uint8_t screenY) {
  if (!w) return;
  ClampAxis(w, 0x7E1D2E, 0x7E1D0A, 0x7E1D0C, 0x7E1D1A, 0x7E1D1B, 0x7E1D93, screenX, kQvCameraCentreX);
  ClampAxis(w, 0x7E1D30, 0x7E1D0E, 0x7E1D10, 0x7E1D1C, 0x7E1D1D, 0x7E1D96, screenY, kQvCameraCentreY);
}

// One axis toward the target tile counter: a pixel a frame toward it, then
// left or up to the tile grid, then the axis's reached bit.
static void TargetAxis(QvWram* w, uint32_t targetAddr, uint32_t viewAddr, uint32_t scrollAddr, uint32_t stepAddr,
                       uint8_t reachedBit) {
  const uint8_t target = Ram(w, targetAddr), view = Ram(w, viewAddr);
  if (target > view) QvWramWrite8(w, stepAddr, 0x10);
  else if (target < view) QvWramWrite8(w, stepAddr, 0xF0);
  else if (Ram(w, scrollAddr) & 0x0F) QvWramWrite8(w, stepAddr, 0xF0);
  else QvWramWrite8(w, 0x7E1D01, Ram(w, 0x7E1D01) | reachedBit);
}

void QvFieldCameraTargetStep(QvFieldState* s) {
  if (!s || !s->wram) return;
  QvWram* w = s->wram;
  if (Ram(w, 0x7E1D00) != 0) {
    TargetAxis(w, 0x7E1D02, 0x7E1D0A, 0x7E1D87, 0x7E1D2E, 1);
    TargetAxis(w, 0x7E1D03, 0x7E1D0E, 0x7E1D89, 0x7E1D30, 2);
    if (Ram(w, 0x7E1D01) == 3) QvWramWrite16(w, 0x7E1D00, 2);  // arrived; the waiting op takes it
  }
  const uint8_t armed = Ram(w, 0x7E01BC);
  if (armed != 0) {
    const uint8_t dir = Ram(w, 0x7E0400);
    if (!s->autoScrollWarned) {
      QvNote("[camera] WARNING: $01BC=%02X auto-scroll armed (dossier OPEN; $0400=%02X)\n", armed, dir);
      s->autoScrollWarned = 1;
    }
    const uint8_t step = (dir & 1) ? 0xF0 : 0x10;
    uint8_t sx = (dir & 4) ? step : 0, sy = (dir & 2) ? step : 0;
    if (Ram(w, 0x7E1D0A) == 0) sx = 0;
    if (Ram(w, 0x7E1D0E) == 0) sy = 0;
    QvWramWrite8(w, 0x7E1D4E, sx);
    QvWramWrite8(w, 0x7E1D4F, sy);
  }
}

// One axis of the align mode's first frame: a pixel a frame toward the grid
// line on the screen point's side. True when the fine position was off it.
static bool AlignStart(QvWram* w, uint32_t fineAddr, uint32_t stepAddr, uint8_t screen, uint8_t centre) {
  if (Ram(w, fineAddr) == 0) return false;
  QvWramWrite8(w, stepAddr, screen >= centre ? 0x10 : 0xF0);
  return true;
}

void QvFieldCameraAlign(QvFieldState* s, uint8_t screenX, uint8_t screenY) {
  if (!s || !s->wram) return;
  QvWram* w = s->wram;
  const uint8_t mode = Ram(w, 0x7E0138);
  if (mode == 1) {
    QvWramWrite16(w, 0x7E1D32, 0);
    QvWramWrite8(w, 0x7E1D2E, 0);
    QvWramWrite8(w, 0x7E1D30, 0);
    const bool x = AlignStart(w, 0x7E1D93, 0x7E1D2E, screenX, kQvCameraCentreX);
    const bool y = AlignStart(w, 0x7E1D96, 0x7E1D30, screenY, kQvCameraCentreY);
    if (x || y) {
      QvFieldCameraTargetStep(s);
      QvFieldLayerScrollStep(w);
      QvWramWrite8(w, 0x7E0138, 2);
    } else {
      QvWramWrite8(w, 0x7E0138, 0);
    }
  } else if (mode == 2) {
    // The step keeps its sign until its axis is on the grid.
    QvWramWrite16(w, 0x7E1D32, 0);
    const bool xDone = Ram(w, 0x7E1D93) == 0, yDone = Ram(w, 0x7E1D96) == 0;
    if (xDone) QvWramWrite8(w, 0x7E1D2E, 0);
    if (yDone) QvWramWrite8(w, 0x7E1D30, 0);
    if (xDone && yDone) {
      QvWramWrite8(w, 0x7E0138, 0);
    } else {
      QvFieldCameraTargetStep(s);
      QvFieldLayerScrollStep(w);
    }
  } else {
    QvWramWrite8(w, 0x7E0138, 0);
  }
}

void QvFieldCameraUpdate(QvFieldState* s) {
  if (!s || !s->wram) return;
  QvWram* w = s->wram;
  uint8_t sx = kQvCameraCentreX, sy = kQvCameraCentreY;
  if (s->cameraHost[4]) {
    // The follow point on the screen, as the game's bytes.
    sx = uint8_t(s->cameraHost[2] - (Ram(w, 0x7E1D93) & 7) - int32_t(QvWramRead16(w, 0x7E1D0A)) * 8);
    sy = uint8_t(s->cameraHost[3] - (int32_t(QvWramRead16(w, 0x7E1D0E)) * 8 + (Ram(w, 0x7E1D96) & 7)));
  }
  if (Ram(w, 0x7E0138) != 0) {
    QvFieldCameraAlign(s, sx, sy);
    return;
  }
  QvWramWrite8(w, 0x7E1D2E, uint8_t(s->cameraHost[0]));
  QvWramWrite8(w, 0x7E1D30, uint8_t(s->cameraHost[1]));
  QvFieldCameraFollowClamp(w, sx, sy);
  QvFieldCameraTargetStep(s);
  QvFieldLayerScrollStep(w);
}

// A drift byte: 2^(k-1) sixteenths of a pixel a frame, negative when the
// sign bit of its nibble is set; k = 0 leaves the drift as it is.
static void DriftSet(QvWram* w, uint32_t addr, uint8_t nibble) {
  const uint8_t k = nibble & 7;
  if (k == 0) return;
  const uint8_t v = uint8_t(1u << (k - 1));
  QvWramWrite8(w, addr, (nibble & 8) ? uint8_t(-v) : v);
}

void QvFieldScrollFlagsSet(QvWram* w, uint8_t mode, uint8_t bg2, uint8_t bg3) {
  if (!w) return;
  QvWramWrite8(w, 0x7E0BCA, mode >> 7);
  QvWramWrite8(w, 0x7E0BC9, uint8_t((mode & 0xC0) << 1));
  const uint8_t r = uint8_t(((mode & 0x20) ? 4 : 0) + ((mode & 0x10) ? 2 : 0));
  QvWramWrite8(w, 0x7E1D36, r);
  QvWramWrite8(w, 0x7E1D35, r);
  if (bg2) {
    DriftSet(w, 0x7E1D37, bg2 & 0x0F);
    DriftSet(w, 0x7E1D38, bg2 >> 4);
    QvWramWrite8(w, 0x7E1D35, Ram(w, 0x7E1D35) | 2);
  }
  if (bg3) {
    DriftSet(w, 0x7E1D39, bg3 & 0x0F);
    DriftSet(w, 0x7E1D3A, bg3 >> 4);
    QvWramWrite8(w, 0x7E1D35, Ram(w, 0x7E1D35) | 4);
  }
}

void QvFieldParallaxTiles(QvWram* w) {
  if (!w || !(Ram(w, 0x7E0BC9) & 0x80)) return;
  // The view counters are words: bit 8 of the top row reaches bit 7 here.
  const uint8_t left = uint8_t((QvWramRead16(w, 0x7E1D0A) >> 1) & 0x7E);
  const uint8_t top = uint8_t(QvWramRead16(w, 0x7E1D0E) >> 1);
  QvWramWrite8(w, 0x7E1D12, left);
  QvWramWrite8(w, 0x7E1D14, uint8_t(left + 0x20));
  QvWramWrite8(w, 0x7E1D16, top);
  QvWramWrite8(w, 0x7E1D18, uint8_t(top + 0x1C));
}

void QvFieldScrollSetup(QvFieldState* s, uint8_t mode, uint8_t bg2, uint8_t bg3) {
  if (!s || !s->wram) return;
  QvWram* w = s->wram;
  QvFieldScrollFlagsSet(w, mode, bg2, bg3);
  QvFieldParallaxTiles(w);
  QvWramWrite16(w, 0x7E1D97, 0);
  QvWramWrite16(w, 0x7E1D94, 0);
}

void QvFieldScrollLimitsSet(const QvFieldScene* scene, QvWram* w) {
  if (!scene || !w) return;
  QvWramWrite8(w, 0x7E1D1A, uint8_t(scene->boundsLeft / 16));
  QvWramWrite8(w, 0x7E1D1B, uint8_t(scene->boundsRight / 16 - 1));
  QvWramWrite8(w, 0x7E1D1C, uint8_t(scene->boundsTop / 16));
  QvWramWrite8(w, 0x7E1D1D, uint8_t(scene->boundsBottom / 16 - 1));
}

void QvFieldCameraAndSprites(QvFieldState* s) {
  if (!s || !s->wram) return;
  QvFieldCameraUpdate(s);
  QvFieldPalAnimStep(s);
}

void QvFieldViewRefresh(QvFieldState* s) {
  if (!s || !s->wram) return;
  QvFieldCameraUpdate(s);
  QvFieldHdmaFlip(s->wram);
  QvFieldPalAnimStep(s);
}

void QvFieldCameraCenter(QvFieldState* s, int32_t tileX, int32_t tileY) {
  if (!s || !s->wram) return;
  QvFieldCameraCentre(s->wram, tileX, tileY);
  QvWramWrite8(s->wram, 0x7E0138, 0);
  for (int32_t& b : s->layerBase) b = 0;
}
