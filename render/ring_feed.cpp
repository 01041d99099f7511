/*
 * Turns one frame of the field picture into the arguments of QvSceneRingUpdate: an on switch,
 * tilemap bases, scroll pairs, the camera and a battle's line displacement. LayerScroll and
 * BattleDisplacement work out the inputs that have more than one source, and the update's answer
 * goes back to the caller. An overworld frame also wipes the write marks and leaves a request in a
 * file static, which QvWideRingMapMarksClearAsked takes up later.
 */
#include "render/ring_feed.h"

#include <cstdio>
#include <cstring>

#include "base/env_switch.h"
#include "base/note.h"
#include "field/field_scene.h"
#include "field/field_state.h"
#include "field/host_field.h"
#include "field/location_load.h"
#include "field/wram.h"
#include "host/options.h"
#include "render/field_picture.h"
#include "render/frame_hooks.h"
#include "render/ring_layers.h"
#include "render/scroll_sync.h"
#include "render/vram_image.h"

static QvEnvSwitch g_ringdbg{"QV_RINGDBG"};
static int g_clear_asked = 0;
static int g_said_lines = 0;

// The request is a flag, not a count: many overworld frames lead to one clearing.
void QvWideRingMapMarksClearAsked(void*) {
  if (!g_clear_asked) return;
  g_clear_asked = 0;
  QvRenderMapMarksClear();
}

static int16_t SWord(const QvWram* w, uint32_t addr) { return int16_t(QvWramRead16(w, addr)); }

// A layer's scroll x, y as the console shows it: its scroll words less the
// parity deltas, or outside battles the native HDMA buffer's (window is 1
// for BG2, 2 for BG3) when the field engine supplies it.
static void LayerScroll(const QvFieldState* st, const QvWram* w, const QvFieldPicture* p, bool battle, int window,
                        uint32_t x_addr, int32_t* x, int32_t* y) {
  uint16_t bx = 0, by = 0;
  // Both edges must come from the buffer; if either is refused, both axes fall back to the scroll
  // words. The buffer's values are taken without the parity deltas.
  if (window && !battle && QvFieldWindowEdge(st, w, window, 0, &bx) && QvFieldWindowEdge(st, w, window, 1, &by)) {
    *x = int16_t(bx);
    *y = int16_t(by) - p->bottomShift + 1;
    return;
  }
  *x = SWord(w, x_addr) - p->parityDx;
  *y = SWord(w, x_addr + 2) - p->parityDy - p->bottomShift + 1;
}

// In a battle: the largest displacement of the flagged lines of the battle's
// line tables, and the largest to the right and to the left.
static int32_t BattleDisplacement(const QvWram* w, int32_t* right, int32_t* left) {
  *right = *left = -1;
  const QvBattleFrameHooks* h = QvBattleFrameHooksGet();
  if (!h->hdmaLines) {
    if (!g_said_lines) {
      g_said_lines = 1;
      QvNote("[render] battle line tables NOT PORTED: the ring gets no line displacement\n");
    }
    // A result of -1 makes the ring update clear the wrap doubling, while the 0 of tables with no
    // flagged line keeps it as it was.
    return -1;
  }
  static int16_t offsets[kQvSceneScreenLines][4];
  static uint8_t kinds[kQvSceneScreenLines];
  // The buffers are static and still hold the last call's values, so they are zeroed first: a line
  // the hook leaves alone then counts as unflagged.
  memset(offsets, 0, sizeof offsets);
  memset(kinds, 0, sizeof kinds);
  h->hdmaLines(h->user, w, kQvSceneScreenLines, offsets, kinds);
  int32_t largest = 0, r = 0, l = 0;
  for (int32_t i = 0; i < kQvSceneScreenLines; i++) {
    if (!kinds[i]) continue;
    // All four offsets count towards the largest, but just 0 and 2 towards right and left. A
    // flagged line of 5, -9, -3, 0 gives largest 9, right 5 and left 3.
    for (int k = 0; k < 4; k++) {
      const int32_t d = offsets[i][k];
      if (d > largest) largest = d;
      if (-d > largest) largest = -d;
      if (k == 0 || k == 2) {
        if (d > r) r = d;
        if (-d > l) l = -d;
      }
    }
  }
  *right = r;
  *left = l;
  return largest;
}

// The cells of each ring layer, 8 a layer (or all), on one line.
static void CellList(const QvScene* s, int32_t limit) {
  // The cells are counted under the same limit first, because the line break is printed with the
  // last cell.
  int32_t printed = 0, total = 0;
  for (int layer = 0; layer < 3; layer++) {
    int32_t n = 0;
    for (int32_t k = 0; k < kQvRingCells && n < limit; k++) n += s->ring[layer].set[k] ? 1 : 0;
    total += n;
  }
  for (int layer = 0; layer < 3; layer++) {
    const QvSceneRingBlock& b = s->ring[layer];
    int32_t n = 0;
    for (int32_t k = 0; k < kQvRingCells && n < limit; k++) {
      if (!b.set[k]) continue;
      n++;
      printed++;
      printf("%sBG%d %d,%d=%04X%s", printed == 1 ? "ringov:   " : " ", layer + 1, int(k & 63), int(k / 64),
             unsigned(b.entries[k]), printed == total ? "\n" : "");
    }
  }
}

int QvWideRingUpdate(void*, QvFieldPicture* p, const QvFieldPictureFrame* f) {
  if (!p || !f) return 0;
  // This comes before the checks for a scene, a state and work memory, so the marks are cleared
  // even when the call then returns 0.
  if (f->overworld) {
    QvRenderMapMarksClear();
    QvFieldMapLoadMarksReset();
    memset(QvRenderTileMarks(), 0, kQvVramTileMarkCount);
    g_clear_asked = 1;
  }
  QvFieldScene* fs = f->fs;
  const QvFieldState* st = fs ? fs->state : nullptr;
  QvScene* s = fs ? fs->scene : nullptr;
  if (!st || !s) return 0;
  const QvWram* w = f->wram ? f->wram : st->wram ? st->wram : QvWramGet();
  if (!w) return 0;
  const bool battle = f->battle != 0;
  // With on at 0 the call still goes through: the update then builds empty blocks, which takes
  // earlier ring cells off the picture.
  const int on = !f->overworld && !f->menu && !f->battleStaging && p->width == 256;

  int32_t bases[3] = {0x6000, 0x6800, 0x7000};
  int32_t scrolls[6] = {0, 0, 0, 0, 0, 0};
  if (on) {
    for (uint32_t k = 0; k < 3; k++) bases[k] = QvWramRead16(w, 0x7E1D7C + 2 * k);
    LayerScroll(st, w, p, battle, 0, 0x7E1D87, &scrolls[0], &scrolls[1]);
    LayerScroll(st, w, p, battle, 1, 0x7E1D8B, &scrolls[2], &scrolls[3]);
    LayerScroll(st, w, p, battle, 2, 0x7E1D8F, &scrolls[4], &scrolls[5]);
    if (battle) {
      int32_t o[4];
      QvRenderBattleScrollOffsets(o);
      for (int k = 0; k < 4; k++) scrolls[2 + k] += o[k];
    }
  }
  int32_t displacement = -1, right = -1, left = -1;
  if (battle) {
    displacement = BattleDisplacement(w, &right, &left);
    // -1 for both drops the separate extents, and the update then applies the displacement evenly
    // to the two sides.
    if (QvHostFrameWidth() <= 256) right = left = -1;
  }

  const long level = QvEnvOn(&g_ringdbg) ? QvEnvLong(&g_ringdbg, 0) : 0;
  if (level > 3)
    printf("ringin: f%d on %d battle %d scroll %d,%d %d,%d %d,%d cam %d,%d margin %d canvas %dx%d\n", int(f->frame),
           on, battle ? 1 : 0, scrolls[0], scrolls[1], scrolls[2], scrolls[3], scrolls[4], scrolls[5], p->cameraX,
           p->cameraY, displacement, fs->pictureWidth, fs->pictureHeight);

  const int changed = QvSceneRingUpdate(s, QvVramImageGet()->words, QvRenderMapMarks(), QvRenderTileMarks(), bases,
                                        scrolls, p->cameraX, p->cameraY, on, displacement, left, right);
  if (changed && QvEnvOn(&g_ringdbg)) {
    int32_t counts[3];
    QvSceneRingActive(s, counts);
    printf("ringov: f%d cells BG1 %d BG2 %d BG3 %d scroll %d,%d %d,%d %d,%d cam %d,%d\n", int(f->frame), counts[0],
           counts[1], counts[2], scrolls[0], scrolls[1], scrolls[2], scrolls[3], scrolls[4], scrolls[5], p->cameraX,
           p->cameraY);
    if (level > 1) CellList(s, level > 2 ? kQvRingCells : 8);
  }
  return changed ? 1 : 0;
}

void QvWideRingTestReset() {
  g_clear_asked = 0;
  g_said_lines = 0;
  QvEnvForget(&g_ringdbg);
}
