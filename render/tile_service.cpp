/*
 * Carries tile changes from the work RAM into the video-memory image, the scene's maps and tiles
 * and the field's collision maps. The tick runs either the animation step or the map-tile changes,
 * chosen by bit 0 of $0153, then sets the palette and flushes the queued uploads. Tile copies from
 * the field engine and the full re-bake from the work RAM are entries of their own. Statics carry
 * the hooks, the cell override, the re-bake flag, the choice row and the upload queue from one
 * call to the next.
 */
#include "render/tile_service.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/env_switch.h"
#include "base/note.h"
#include "field/field_scene.h"
#include "field/field_state.h"
#include "field/location_load.h"
#include "field/wram.h"
#include "render/field_picture.h"
#include "render/layer_window.h"
#include "render/scene.h"
#include "render/scene_compose.h"
#include "render/scene_map_edits.h"
#include "render/tile_anim_step.h"
#include "render/vram_image.h"

static QvEnvSwitch g_tileanim_trace{"QV_TILEANIMTRACE"};
static QvEnvSwitch g_noanim{"QV_NOANIM"};
static QvEnvSwitch g_xfer_trace{"QV_XFERTRACE"};

static QvTileAnimHooks g_anim{};
static int g_override_on = 0;
static uint16_t g_override_cell = 0;
static int g_forced_rebake = 0;
static int32_t g_choice_row = -1;

// The source bytes are copied when the write is queued, so later changes of the work RAM do not
// reach it. count is in bytes, wordAddr in words.
struct QueuedWrite {
  uint32_t wordAddr;
  uint32_t count;
  uint8_t data[256];
};
static constexpr int kQueueMax = 16;
static QueuedWrite g_queue[kQueueMax];
static int32_t g_queue_count = 0;

// Takes offsets into the 128 KiB work RAM: bank $7E starts at 0 and bank $7F at $10000. The mask
// keeps the read inside the array.
static uint8_t Byte(const QvWram* w, uint32_t addr) { return w->bytes[addr & 0x1FFFF]; }
static uint16_t Word(const QvWram* w, uint32_t addr) {
  return uint16_t(Byte(w, addr) | (Byte(w, addr + 1) << 8));
}

void QvRenderTileAnimHooksSet(const QvTileAnimHooks* hooks) {
  // Null hooks bring back the built-in step and seeding.
  g_anim = hooks ? *hooks : QvTileAnimHooks{};
}
// Stands in for the cell word of the next request that QvRenderTileChanges serves, which then uses
// it up.
void QvRenderTileCellOverride(uint16_t cell) {
  g_override_on = 1;
  g_override_cell = cell;
}
// Reading clears the flag, so one change is reported to one caller.
int QvRenderForcedRebakeTake() {
  int f = g_forced_rebake;
  g_forced_rebake = 0;
  return f;
}
int32_t QvRenderChoiceRow() { return g_choice_row; }
int32_t QvRenderVramQueueCount() { return g_queue_count; }

// ---- map marks and cell uploads --------------------------------------------

void QvRenderMapMarksClearRegion(const QvWram* w, int32_t c0, int32_t r0, int32_t c1, int32_t r1) {
  if (!w) return;
  uint8_t* marks = QvRenderMapMarks();
  int32_t base = Word(w, 0x1D7C);
  int32_t ox = int32_t(Byte(w, 0x1D99)) - Byte(w, 0x1D0A);
  int32_t oy = int32_t(Byte(w, 0x1D9A)) - Byte(w, 0x1D0E);
  for (int32_t r = r0; r <= r1; r++) {
    for (int32_t c = c0; c <= c1; c++) {
      // A map cell is 2 x 2 tiles: bit 0 of k is the column within it, k / 2 the row.
      for (int32_t k = 0; k < 4; k++) {
        int32_t p = (k & 1) + 2 * c + ox;
        // The tile map is two screens of 32 x 32 words side by side, and bit 5 of the column picks
        // the second, 32 * 32 = 1,024 words on. Column 33 of row 0 is therefore at base + 1,025.
        int32_t word = (p & 0x20) * 32 + base + ((k / 2 + 2 * r + oy) & 0x1F) * 32 + (p & 0x1F);
        uint32_t at = uint32_t(word) & (kQvVramWords - 1);
        // The subtraction is unsigned, so an address before the marked range wraps to a large
        // number and fails the same test.
        if (at - kQvVramMapMarkFirst < uint32_t(kQvVramMapMarkCount)) marks[at - kQvVramMapMarkFirst] = 0;
      }
    }
  }
}

void QvRenderMapCellWrite(const QvWram* w, uint16_t cell, int second_set) {
  if (!w) return;
  int32_t column = cell & 0xFF, row = (cell >> 8) & 0x0F;
  int32_t base = Word(w, 0x1D7C);
  uint32_t from = second_set ? 0xBF08 : 0xBFF8;
  // The write kind is shared state, so the old one is saved and put back after the four words.
  int32_t kind = QvRenderVramWriteKind();
  QvRenderVramWriteKindSet(kQvVramWriteMapChanged);
  for (int32_t k = 0; k < 4; k++) {
    int32_t d = ((k & 1) + Byte(w, 0x1D99) + 2 * column - Byte(w, 0x1D0A)) & 0x3F;
    // Adding 992 to a column from 32 up reaches the second screen: column 33 gives 33 + 992 =
    // 1,025.
    int32_t addr = base + d + (d >= 32 ? 992 : 0) + (((k / 2) + Byte(w, 0x1D9A) + 2 * row - Byte(w, 0x1D0E)) & 0x1F) * 32;
    uint8_t bytes[2] = {Byte(w, from + 2 * uint32_t(k)), Byte(w, from + 2 * uint32_t(k) + 1)};
    QvRenderVramSink(uint32_t(addr), bytes, 2);
  }
  QvRenderVramWriteKindSet(kind);
}

// ---- map-tile changes and the choice latch ---------------------------------

void QvRenderChoiceLatch(QvWram* w) {
  if (!w) return;
  uint8_t v = Byte(w, 0x0163);
  // With bit 7 set the row stays as last latched. A 2 makes the row 2; a 4 makes it -1 and stores
  // $80, so the next call stops here.
  if (v & 0x80) return;
  if (v > 3) {
    QvWramWrite8(w, 0x7E0163, 0x80);
    g_choice_row = -1;
  } else {
    g_choice_row = v;
  }
}

static uint16_t CellWord(const QvWram* w, uint32_t low_at) {
  if (g_override_on) return g_override_cell;
  return uint16_t(Byte(w, low_at) | (Byte(w, low_at + 1) << 8));
}

// Serves one request a call, the region before the single cell. Each branch clears its own bit
// alone, so with both set the cell waits for a later call.
int QvRenderTileChanges(QvScene* s, QvWram* w) {
  if (!w) return 0;
  uint8_t req = Byte(w, 0x015F);
  if (req & 0x10) {
    // Region re-copy around the trigger tile.
    uint16_t cell = CellWord(w, 0x015B);
    // The low byte is the column and the high byte the row: $0C05 is column 5, row 12, and the
    // region is then columns 4-6, rows 10-12.
    int32_t column = cell & 0xFF, row = cell >> 8;
    QvRenderMapMarksClearRegion(w, column - 1, row - 2, column + 1, row);
    if (s) {
      QvSceneCellCacheClear(s, 0, column - 1, row - 2, column + 1, row);
      QvSceneMapsFromWramRect(s, w, column - 1, row - 2, column + 1, row, 7);
    }
    QvWramWrite8(w, 0x7E015F, req & ~0x10);
  } else if (req & 0x02) {
    // One changed cell (an opened chest).
    uint16_t cell = CellWord(w, 0x015D);
    int32_t column = cell & 0xFF, row = cell >> 8;
    if (s) QvSceneChestTileOpen(s, column, row);
    QvRenderMapCellWrite(w, cell, Byte(w, 0x0161) != 0);
    if (s) QvSceneCellCacheClear(s, 0, column, row, column, row);
    QvWramWrite8(w, 0x7E015F, req & ~0x02);
  } else {
    return 0;
  }
  // Reached only after a served request; without one the override stays for a later call.
  g_override_on = 0;
  g_forced_rebake = 1;
  return 1;
}

int QvRenderTileService(QvScene* s, QvWram* w, uint32_t frame) {
  // Bit 7 of $010F stops the animation, the choice latch and the map changes alike.
  if (!w || (Byte(w, 0x010F) & 0x80)) return 0;
  // Odd values go to the animation and even ones to the map-tile changes, so one call never does
  // both.
  if (Byte(w, 0x0153) & 1) {
    if (g_anim.step) return g_anim.step(g_anim.user, s, w, frame) ? 1 : 0;
    return QvRenderTileAnimStep(s, w, frame);
  }
  QvRenderChoiceLatch(w);
  return QvRenderTileChanges(s, w);
}

int QvRenderTileAnimTick(const QvTileTickFrame* t) {
  if (!t || !t->wram) return 0;
  QvWram* w = t->wram;
  uint8_t saved = Byte(w, 0x0153);
  // Lets this tick take the other branch of the service: $04 becomes $05 and runs the animation.
  if (t->parityFlip) w->bytes[0x0153] = uint8_t(saved ^ 1);
  bool held = t->transitionState == 3 || t->fieldHeld;
  if (const char* v = QvEnvValue(&g_tileanim_trace)) {
    if (held)
      printf("tileanim irq off f%u (load %d, the frame before %d) $0153=%02X\n", t->frame,
             t->transitionState == 3 ? 1 : 0, t->fieldHeldBefore ? 1 : 0, Byte(w, 0x0153));
    if (v[0] == '2')
      printf("tileanim irq f%u fade %d bri %d pend %d $0100=%02X%02X $0112=%02X%02X $0117=%02X $010F=%02X "
             "$0153=%02X\n",
             t->frame, t->transitionState, t->brightness, t->pending, Byte(w, 0x0101), Byte(w, 0x0100),
             Byte(w, 0x0113), Byte(w, 0x0112), Byte(w, 0x0117), Byte(w, 0x010F), Byte(w, 0x0153));
  }
  int changed = 0;
  // The frame after a held one is skipped too.
  if (!held && !t->fieldHeldBefore) {
    if (QvEnvOn(&g_noanim)) {
      // With the animation switched off, map-tile changes still go through on even values, but the
      // choice latch does not run.
      if (!(Byte(w, 0x010F) & 0x80) && !(Byte(w, 0x0153) & 1)) changed |= QvRenderTileChanges(t->scene, w);
    } else if (!t->suspended) {
      changed |= QvRenderTileService(t->scene, w, t->frame);
    }
  }
  // Only bit 0 is put back, so other bits of $0153 written during the service are kept.
  if (t->parityFlip) w->bytes[0x0153] = uint8_t((Byte(w, 0x0153) & ~1) | (saved & 1));
  // Palette and queue are handled on held frames too, so writes queued earlier still arrive.
  if (t->scene) changed |= QvSceneSetPalette(t->scene, QvCgramCopy());
  changed |= QvRenderVramQueueFlush(t->scene);
  return changed ? 1 : 0;
}

// ---- animated-tile uploads ---------------------------------------------------

// Stores n bytes as n / 2 words, tile-marks them and lets the scene decode
// them; 1 when a scene tile changed.
static int StoreTiles(QvScene* s, uint32_t word_addr, const uint8_t* bytes, int32_t n) {
  // Bytes pair up low byte first, 34 12 making $1234, and the address wraps at the end of video
  // memory. An odd last byte is not stored as a word.
  QvVramImage* v = QvVramImageGet();
  for (int32_t i = 0; i < n / 2; i++)
    v->words[(word_addr + uint32_t(i)) & (kQvVramWords - 1)] = uint16_t(bytes[2 * i] | (bytes[2 * i + 1] << 8));
  QvRenderTileMark(word_addr, n / 2, 1);
  return s ? QvSceneTilesFromVram(s, int32_t(word_addr & (kQvVramWords - 1)), bytes, n) : 0;
}

// The source bytes of an upload, or 0 for a bank the uploads do not read.
static int32_t TakeSource(const QvWram* w, uint8_t bank, uint16_t source, int32_t length, uint8_t out[256]) {
  if (!w || (bank != 0x7E && bank != 0x7F) || length <= 0) return 0;
  int32_t n = length > 256 ? 256 : length;
  uint32_t base = bank == 0x7F ? 0x10000 : 0;
  // The offset wraps inside its bank, so $FFFF of bank $7E is followed by $0000 of the same bank.
  for (int32_t i = 0; i < n; i++) out[i] = w->bytes[base + ((uint32_t(source) + uint32_t(i)) & 0xFFFF)];
  return n;
}

void QvRenderVramWriteNow(void* context, uint32_t word_addr, uint8_t bank, uint16_t source, int32_t length) {
  QvTileUpload* u = static_cast<QvTileUpload*>(context);
  if (!u) return;
  uint8_t bytes[256];
  int32_t n = TakeSource(u->wram, bank, source, length, bytes);
  // The flag is set and never cleared here, so one record can gather the result of several
  // uploads.
  if (n > 0 && StoreTiles(u->scene, word_addr, bytes, n)) u->changed = 1;
}

void QvRenderVramWriteQueue(void* context, uint32_t word_addr, uint8_t bank, uint16_t source, int32_t length) {
  QvTileUpload* u = static_cast<QvTileUpload*>(context);
  // Once 16 writes are waiting, further ones are dropped until the next flush.
  if (!u || g_queue_count >= kQueueMax) return;
  QueuedWrite& q = g_queue[g_queue_count];
  int32_t n = TakeSource(u->wram, bank, source, length, q.data);
  if (n <= 0) return;
  q.wordAddr = word_addr;
  q.count = uint32_t(n);
  // The slot is taken only now, so a refused bank or length leaves the queue unchanged.
  g_queue_count++;
}

// Writes are stored in the order they were queued, so the later of two to one address wins.
int QvRenderVramQueueFlush(QvScene* s) {
  int changed = 0;
  for (int32_t i = 0; i < g_queue_count; i++)
    changed |= StoreTiles(s, g_queue[i].wordAddr, g_queue[i].data, int32_t(g_queue[i].count));
  g_queue_count = 0;
  return changed ? 1 : 0;
}

// ---- tile copies -------------------------------------------------------------

// The oldest queued tile copy of the field engine, taken off its queue.
static int TileCopyPop(QvFieldState* st, int32_t out[7]) {
  if (!st || st->tileCopyCount <= 0) return 0;
  // The count is limited to the queue's size before it sets the length of the move. The freed last
  // slot is zeroed.
  int32_t n = st->tileCopyCount > kQvFieldTileCopyMax ? kQvFieldTileCopyMax : st->tileCopyCount;
  memcpy(out, st->tileCopyQueue[0].params, 7 * sizeof(int32_t));
  memmove(&st->tileCopyQueue[0], &st->tileCopyQueue[1], size_t(n - 1) * sizeof(QvFieldTileCopy));
  memset(&st->tileCopyQueue[n - 1], 0, sizeof(QvFieldTileCopy));
  st->tileCopyCount = n - 1;
  return 1;
}

int QvRenderTileCopyApply(QvFieldScene* fs, QvWram* w, uint32_t frame, int redraw) {
  if (!fs || !fs->state) return 0;
  QvScene* s = fs->scene;
  int changed = 0;
  int32_t p[7];
  while (TileCopyPop(fs->state, p)) {
    int32_t x0 = p[0], y0 = p[1], x1 = p[2], y1 = p[3], tx = p[4], ty = p[5], flags = p[6];
    int32_t mask = flags & 0xFF;
    // Both corners are inclusive: source columns 2-4 copied to 10 end at 12.
    int32_t ex = tx + (x1 - x0), ey = ty + (y1 - y0);
    // A picture copy refreshes the whole 64 x 64 map of the masked layers, not just the target. A
    // planes copy leaves the maps alone and can only refresh collision.
    bool picture = flags & 0x100, planes = flags & 0x200;
    if (QvEnvOn(&g_xfer_trace))
      printf("tilecopy: f%u %02X,%02X-%02X,%02X -> %02X,%02X mask %02X%s\n", frame, x0 & 0xFF, y0 & 0xFF, x1 & 0xFF,
             y1 & 0xFF, tx & 0xFF, ty & 0xFF, mask, picture ? " picture" : planes ? " planes" : redraw ? "" : " filled");
    if (picture) {
      for (int32_t layer = 0; layer < 3; layer++)
        if (mask & (1 << layer)) QvSceneCellCacheTrim(s, layer, nullptr, 0, 0);
      if (w) changed |= QvSceneMapsFromWramRect(s, w, 0, 0, 63, 63, mask & 7);
    } else if (!planes) {
      if (redraw && w) {
        for (int32_t layer = 0; layer < 3; layer++) {
          if (!(mask & (1 << layer))) continue;
          QvSceneWindow win;
          int32_t wx = 0, wy = 0;
          int has = QvRenderLayerWindow(w, layer, &win, &wx, &wy);
          QvSceneCellCacheFill(s, layer, tx, ty, ex, ey, has ? &win : nullptr, wx, wy);
        }
      }
      if (w) changed |= QvSceneMapsFromWramRect(s, w, tx, ty, ex, ey, mask & 7);
      if (mask & 8) {
        QvSceneRegionCopy(s, x0, y0, x1, y1, tx, ty, 8);
        changed = 1;
      }
    }
    // The collision maps are reread at the target rectangle, so the work RAM must already hold the
    // copied cells.
    if (!picture && (mask & 0x38) && w) QvRenderCollisionRefresh(fs, w, tx, ty, ex, ey);
  }
  return changed ? 1 : 0;
}

// ---- collision maps and the re-bake from the work RAM -----------------------

int32_t QvRenderCollisionRefresh(QvFieldScene* fs, const QvWram* w, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  if (!fs || !w || !fs->collision || !fs->collisionB || !fs->collisionC) return 0;
  int32_t cw = fs->collisionWidth, ch = fs->collisionHeight;
  if (cw <= 0 || ch <= 0 || cw > 64 || ch > 64) return 0;
  // The rectangle is cut to the field's size; one wholly outside leaves the loops empty and
  // returns 0.
  if (x0 < 0) x0 = 0;
  if (y0 < 0) y0 = 0;
  if (x1 >= cw) x1 = cw - 1;
  if (y1 >= ch) y1 = ch - 1;
  int32_t count = 0;
  for (int32_t y = y0; y <= y1; y++) {
    for (int32_t x = x0; x <= x1; x++) {
      // Rows are 256 bytes apart in the work RAM but cw apart in the field's maps: column 3 of row
      // 2 is read at 515 and, with cw 40, stored at 83.
      uint32_t i = 256 * uint32_t(y) + uint32_t(x);
      uint8_t p1 = Byte(w, 0x30C0 + i), p2 = Byte(w, 0x7000 + i), p3 = Byte(w, 0x7040 + i);
      uint8_t value = (p1 >> 2) & 0x1F;
      // Bits 4 and 6 of p2 move to 5 and 7, bit 5 of p3 moves to 4, and bits 0-3 and 6 of p3 stay.
      // p2 $50 with p3 $21 gives $B1.
      uint8_t flags = uint8_t(((p2 & 0xD0) * 2) | ((p3 >> 1) & 0x10) | (p3 & 0x4F));
      // Bit 7 of p3 becomes bit 0 and bit 4 becomes bit 1, so $90 gives 3.
      uint8_t third = uint8_t(((p3 & 0x10) | (p3 >> 4)) >> 3);
      size_t at = size_t(y) * size_t(cw) + size_t(x);
      // Compared before the stores below; a cell counts once however many of its three values
      // differ.
      if (fs->collision[at] != value || fs->collisionB[at] != flags || fs->collisionC[at] != third) count++;
      fs->collision[at] = value;
      fs->collisionB[at] = flags;
      fs->collisionC[at] = third;
    }
  }
  return count;
}

int32_t QvRenderCollisionFromWram(QvFieldScene* fs, const QvWram* w) {
  return QvRenderCollisionRefresh(fs, w, 0, 0, 63, 63);
}

int QvRenderTileAnimSeedRun(QvScene* scene, QvWram* w) {
  return (g_anim.seed ? g_anim.seed(g_anim.user, scene, w) : QvRenderTileAnimSeed(scene, w)) ? 1 : 0;
}

int QvSceneRebakeFromWram(QvFieldScene* fs, QvWram* w, const char* tag) {
  if (!fs || !w) return 0;
  QvScene* s = fs->scene;
  // Cached cells and map marks are dropped before the maps are reread, since they belong to the
  // state before the load.
  for (int32_t layer = 0; layer < 3; layer++) QvSceneCellCacheTrim(s, layer, nullptr, 0, 0);
  QvRenderMapMarksClear();
  QvFieldMapLoadMarksReset();
  // Each result goes into its own variable, so every step runs even when an earlier one reported a
  // change.
  int maps = QvSceneMapsFromWram(s, w);
  int anim = QvRenderTileAnimSeedRun(s, w);
  uint16_t* cgram = QvCgramCopy();
  // The 256 colours are read as little-endian words from $2200 into the shared palette copy, which
  // the scene then takes.
  for (int i = 0; i < kQvCgramColours; i++) cgram[i] = Word(w, 0x2200 + 2 * uint32_t(i));
  int colours = QvSceneSetPalette(s, cgram);
  int changed = maps || anim || colours;
  if (changed) QvFieldPictureBake(fs);
  // Runs whether or not the picture was baked. The number of changed cells goes into the note and
  // does not affect the return value.
  int32_t cells = QvRenderCollisionFromWram(fs, w);
  QvNote("[%s] BG from the WRAM: maps %s, animated tiles %s, collision %d cells\n", tag ? tag : "state",
         maps ? "CHANGED" : "same", anim ? "set" : "as loaded", cells);
  return changed ? 1 : 0;
}

void QvTileServiceTestReset() {
  g_anim = {};
  g_override_on = 0;
  g_override_cell = 0;
  g_forced_rebake = 0;
  g_choice_row = -1;
  // Setting the count to 0 is enough; the bytes left in the slots are not read again.
  g_queue_count = 0;
  QvEnvForget(&g_tileanim_trace);
  QvEnvForget(&g_noanim);
  QvEnvForget(&g_xfer_trace);
}
