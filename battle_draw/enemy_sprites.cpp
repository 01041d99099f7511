// The enemies on screen: their cells from the ROM frames placed on their
// OBJ tiles, their palettes with the live colours, flashes and tints, their
// afterimages, and the dissolve as they fall (the fair's training enemy
// from its stance tiles).
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "base/env_switch.h"
#include "base/note.h"
#include "battle/battle_context.h"
#include "battle/battle_geometry.h"
#include "battle/battle_rom_tables.h"
#include "battle/battle_wram.h"
#include "battle_draw/combatant_sprites.h"
#include "battle_draw/object_blits.h"
#include "battle_draw/object_sheets.h"
#include "data/table_registry.h"

namespace {

constexpr int32_t kBrux = 146;  // the fair's training enemy
constexpr int32_t kGfxCacheBytes = 65536;

QvEnvSwitch g_palTrace{"QV_BATTLE_PALTRACE"};
QvEnvSwitch g_cellTrace{"QV_BATTLE_CELLTRACE"};
QvEnvSwitch g_cellWords{"QV_BATTLE_CELLWORDS"};
QvEnvSwitch g_atkTrace{"QV_ANIMENG_ATKTRACE"};

// One enemy's unpacked graphics.
struct GfxCache {
  int32_t id = -1;
  int32_t bytes = 0;
  uint8_t data[kGfxCacheBytes];
};
GfxCache g_gfx[8];
char g_cellText[8][600];

// The enemy as the frame draws it.
struct Enemy {
  const QvWram* src;  // the context's work RAM when valid, else the caller's
  int32_t k, c, id, kind, attr;
  int32_t homeX, homeY;  // placement tile x 16 + fine
  int32_t offX, offY;    // live position less home (0 before the placement)
  int32_t shakeX, shakeY;
  int32_t placed;        // placement byte 6 clear
};

int32_t FrameOf(const QvBattleContext* ctx) { return ctx ? ctx->frame : -1; }

Enemy EnemyOf(const QvWram* w, const QvBattleContext* ctx, int32_t k) {
  const int32_t valid = QvBattleDrawCtxValid(ctx);
  Enemy e{};
  e.src = valid ? ctx->wram : w;
  e.k = k;
  e.c = 3 + k;
  const uint32_t rec = uint32_t(0x29BF + 12 * k);
  e.id = QvBattleRd8(e.src, uint32_t(0x5FAD + 128 * k));
  e.kind = QvBattleRd8(e.src, uint32_t(0x967F + k)) & 7;
  e.attr = valid ? ctx->latch.cmbA[e.c] : QvBattleRd8(e.src, uint32_t(0x993C + e.c));
  e.homeX = QvBattleRd8(e.src, rec) * 16 + QvBattleRd8(e.src, rec + 2);
  e.homeY = QvBattleRd8(e.src, rec + 1) * 16 + QvBattleRd8(e.src, rec + 3);
  e.placed = QvBattleRd8(e.src, rec + 6) == 0;
  if (!valid || ctx->cmbPlaced) {
    e.offX = QvBattleRd8(e.src, uint32_t(0x1D0F + k)) - e.homeX;
    e.offY = QvBattleRd8(e.src, uint32_t(0x1D26 + k)) - e.homeY;
  }
  if (valid) {
    e.shakeX = ctx->shakeX[e.c];
    e.shakeY = ctx->shakeY[e.c];
  }
  return e;
}

int32_t Selected(int32_t c) {
  const int32_t cur = QvBattleDrawStateGet()->current;
  return cur < 0 || cur == c;
}

// The byte-wise mirror of a 4-bit planar tile (each row's pixels reversed).
void CopyTile(uint8_t* dst, const uint8_t* src, int32_t mirror) {
  for (int32_t i = 0; i < 32; i++) {
    uint8_t b = src[i];
    if (mirror) {
      b = uint8_t((b & 0xF0) >> 4 | (b & 0x0F) << 4);
      b = uint8_t((b & 0xCC) >> 2 | (b & 0x33) << 2);
      b = uint8_t((b & 0xAA) >> 1 | (b & 0x55) << 1);
    }
    dst[i] = b;
  }
}

// Sheet tile `place` of a cell: the object sheets' tile when they are on for
// this kind and hold it, else the enemy's graphics tile of the cell word.
void CellTile(uint8_t* dst, const Enemy& e, int32_t name, uint16_t word, int32_t sheetsOn) {
  if (!word) return;
  if (sheetsOn) {
    if (const uint8_t* t = QvBattleObjSheetTile(name)) {
      memcpy(dst, t, 32);
      return;
    }
  }
  if (const uint8_t* t = QvBattleEnemyGfxTile(e.src, e.k, e.id, word & 0x7FF)) CopyTile(dst, t, word & 0x4000);
}

void CellTrace(const Enemy& e, int32_t pose, int32_t x, int32_t y, const QvBattleEnemyCellRec* r,
               int32_t n) {
  if (!QvEnvOn(&g_cellTrace)) return;
  char text[600];
  int32_t len = snprintf(text, sizeof text, "id=%02X type=%d pose=%02X foot=(%d,%d)", e.id, e.kind, pose, x, y);
  for (int32_t i = 0; i < n && len < 520; i++)
    len += snprintf(text + len, sizeof text - size_t(len), " (%02X,%02X)=%02X",
                    (x + QvBattleSignByte(r[i].x)) & 0xFF, (y + QvBattleSignByte(r[i].y)) & 0xFF, r[i].tile);
  if (strcmp(text, g_cellText[e.k]) == 0) return;
  snprintf(g_cellText[e.k], sizeof g_cellText[e.k], "%s", text);
  QvNote("enemycells slot%d %s\n", e.k, text);
  if (QvEnvOn(&g_cellWords))
    for (int32_t i = 0; i < n; i++)
      QvNote("  cell%d name=%02X words %04X %04X %04X %04X\n", i, r[i].tile, r[i].words[0], r[i].words[1],
             r[i].words[2], r[i].words[3]);
}

// A pose's cells and their four tiles each, gathered on its first draw and
// drawn again at every afterimage place.
struct PoseCells {
  int32_t gathered = 0;
  int32_t n = 0;
  QvBattleEnemyCellRec recs[kQvBattleFrameCellsMax];
  uint8_t tiles[kQvBattleFrameCellsMax][4][32];
};

// The enemy's cells of pose at foot (x, y), last cell first: 1 when the
// frame has cells.
int32_t DrawCells(uint8_t* frame, const Enemy& e, int32_t pose, int32_t x, int32_t y, const uint16_t pal[16],
                  PoseCells& pc) {
  if (!pc.gathered) pc.n = QvBattleRomEnemyCellMap(e.c, e.id, pose, e.kind, pc.recs, kQvBattleFrameCellsMax);
  if (pc.n <= 0) {
    pc.gathered = 1;
    return 0;
  }
  CellTrace(e, pose, x, y, pc.recs, pc.n);
  if (!pc.gathered) {
    // Sheet places 0, 1, 16 and 17 of the cell's 34-tile sheet.
    static const int32_t kPlace[4] = {0, 1, 16, 17};
    const int32_t sheetsOn = e.kind < 3 && QvBattleObjSheetsOn();
    for (int32_t i = pc.n - 1; i >= 0; i--) {
      memset(pc.tiles[i], 0, sizeof pc.tiles[i]);
      for (int32_t j = 0; j < 4; j++)
        CellTile(pc.tiles[i][j], e, pc.recs[i].tile + kPlace[j], pc.recs[i].words[j], sheetsOn);
    }
    pc.gathered = 1;
  }
  for (int32_t i = pc.n - 1; i >= 0; i--) {
    // As a sprite-table sprite of the cell's sheet (blit 2).
    int32_t sx = 0, sy = 0;
    QvBattleOamScreenPos(x + QvBattleSignByte(pc.recs[i].x), y + QvBattleSignByte(pc.recs[i].y), &sx, &sy);
    const uint8_t* const tiles[4] = {pc.tiles[i][0], pc.tiles[i][1], pc.tiles[i][2], pc.tiles[i][3]};
    QvBattleBlitTiles16(frame, tiles, sx, sy, pal, 0, 0);
  }
  return 1;
}

// Trails then body of pose, as the pass asks: 1 when the pose has cells.
// The trails' pass counts a pose with cells as drawn too, so that a script
// pose's afterimages are not covered by the idle pose's.
int32_t DrawPose(uint8_t* frame, const QvBattleContext* ctx, const Enemy& e, int32_t pose, const uint16_t pal[16],
                 const char* word) {
  const int32_t pass = QvBattleDrawStateGet()->pass;
  const int32_t valid = QvBattleDrawCtxValid(ctx);
  PoseCells pc;
  int32_t has = 0;
  if (pass != 2 && valid && ctx->trailOn[e.c])
    for (int32_t j = 3; j >= 0; j--)
      has |= DrawCells(frame, e, pose, ctx->trailX[e.c][j], ctx->trailY[e.c][j], pal, pc);
  if (pass == 1) {
    QvBattleEnemyCellRec rec[1];
    return has || QvBattleRomEnemyCellMap(e.c, e.id, pose, e.kind, rec, 1) > 0;
  }
  const int32_t x = e.homeX + e.shakeX + e.offX, y = e.homeY + e.shakeY + e.offY;
  if (!DrawCells(frame, e, pose, x, y, pal, pc)) return 0;
  if (QvEnvOn(&g_atkTrace)) {
    const int32_t facing = valid ? ctx->cmbFacing[e.c] : -1;
    const int32_t shown = word[0] == 'a' ? facing : ((e.attr & 0x40) ? 1 : facing);
    QvNote("animengpose f%d %s facing=%d idx=0x%02X foot=(%d,%d)\n", FrameOf(ctx), word, shown, pose, x, y);
  }
  return 1;
}

}  // namespace

const uint8_t* QvBattleEnemyGfxTile(const QvWram* w, int32_t k, int32_t id, int32_t t) {
  if (t < 1 || k < 0 || k > 7) return nullptr;
  if (QvBattleRomGfxPtrValid(w, 3 + k)) return QvBattleRomGfxTile(w, 3 + k, t);
  GfxCache& g = g_gfx[k];
  if (g.id != id || g.bytes <= 0) {
    g.id = id;
    g.bytes = QvBattleRomGfxUnpack(id, g.data, kGfxCacheBytes);
  }
  return t < g.bytes / 32 ? g.data + 32 * t : nullptr;
}

int QvBattleEnemyPalette(const QvWram* w, const QvBattleContext* ctx, int32_t k, uint16_t pal[16]) {
  const Enemy e = EnemyOf(w, ctx, k);
  if (!e.src || e.kind > 3 || !QvBattleRomEnemyPalette(e.id, pal)) return 0;
  const int32_t row = (e.attr >> 1) & 7;
  uint16_t live[16];
  QvBattleSpriteRowPalette(e.src, ctx, row, live);
  for (int32_t i = 13; i < 16; i++) pal[i] = live[i];
  if (!QvBattleDrawCtxValid(ctx)) return 1;
  const int32_t flashing = ((ctx->scriptFlashMask >> e.c) & 1) || (ctx->flashColour >= 0 && ctx->flashTarget == e.c);
  if (flashing)
    QvBattleObjPalette(ctx->palette, 4, pal);
  else if (ctx->palTintLevel[row] >= 0)
    QvBattlePalTint(pal, ctx->palTintLevel[row], ctx->palTintFlags[row]);
  return 1;
}

void QvBattleDrawEnemySprites(uint8_t* frame, const QvWram* w, const QvBattleContext* ctx) {
  const int32_t valid = QvBattleDrawCtxValid(ctx);
  if (!frame || (!w && !valid)) return;
  for (int32_t k = 0; k < 8; k++) {
    if (!Selected(3 + k)) continue;
    const Enemy e = EnemyOf(w, ctx, k);
    if (!e.placed) continue;
    const uint8_t fade = QvBattleRd8(e.src, uint32_t(0xAF02 + k));
    const int32_t dissolve = valid ? ctx->dissolveOn[k] : 0;
    if (fade == 0xFF && dissolve) continue;
    uint16_t pal[16];
    if (!QvBattleEnemyPalette(w, ctx, k, pal)) continue;
    if (valid && QvEnvOn(&g_palTrace) && ctx->frame % 30 == 0) {
      const int32_t flashing =
          ((ctx->scriptFlashMask >> e.c) & 1) || (ctx->flashColour >= 0 && ctx->flashTarget == e.c);
      QvNote("enemypal f%d slot%d id=%02X AF02=%02X dissolve=%d shown=%02X def=%02X live=%02X flashing=%d "
             "row4=%04X\n",
             ctx->frame, k, e.id, fade, dissolve, e.attr, QvBattleRd8(e.src, uint32_t(0x988B + k)),
             QvBattleRd8(e.src, uint32_t(0x993F + k)), flashing, ctx->palette[386] | ctx->palette[387] << 8);
    }
    if (e.kind != 3 && valid && ctx->ascArmed && ctx->ascPoseShown[e.c] >= 0 &&
        DrawPose(frame, ctx, e, ctx->ascPoseShown[e.c], pal, "asc"))
      continue;
    const QvWram* poseSrc = (valid && e.kind != 3) || !w ? e.src : w;
    const uint8_t pose = QvBattleRd8(poseSrc, uint32_t(0x990A + k));
    if (pose != 0xFF) DrawPose(frame, ctx, e, pose, pal, "idle");
  }
}

void QvBattleDrawEnemyDissolve(uint8_t* frame, const QvWram* w, const QvBattleContext* ctx) {
  // A dissolving enemy leaves no afterimages: only the bodies' pass draws it.
  if (!frame || !QvBattleDrawCtxValid(ctx) || QvBattleDrawStateGet()->pass == 1) return;
  const QvWram* src = ctx->wram;
  const int32_t groupSize = QvBattleRd8(src, 0xCE0F) ? 128 : 32;
  for (int32_t k = 0; k < 8; k++) {
    if (!Selected(3 + k) || !ctx->dissolveOn[k] || QvBattleRd8(src, uint32_t(0xAF02 + k)) != 0xFF) continue;
    const Enemy e = EnemyOf(w, ctx, k);
    QvBattleDissolveCell cells[kQvBattleFrameCellsMax];
    int32_t count = 0;
    if (e.id == kBrux) {
      // Assembled from the stance object table in its own palette row.
      for (int32_t i = 0; i < 20 && count < kQvBattleFrameCellsMax; i++) {
        const uint8_t* o = qvBattleStanceObj + 12 * i;
        if (o[8] != 1) continue;
        cells[count++] = {int16_t(o[2] | o[3] << 8), o[4], int16_t(o[6] | o[7] << 8)};
      }
      uint16_t pal[16];
      QvBattleSpriteRowPalette(src, ctx, (e.attr >> 1) & 7, pal);
      QvBattleBlitDissolve(frame, qvBattleStanceObjTiles, 160, cells, count, pal, ctx->dissolveLevel[k],
                           ctx->dissolveGroups[k], groupSize);
      continue;
    }
    if (!e.placed || (e.kind & 4)) continue;
    const int32_t sheetsOn = e.kind < 3 && QvBattleObjSheetsOn();
    int32_t pose = ctx->dissolvePose[k];
    if (pose == 255 || sheetsOn) pose = QvBattleRd8(src, uint32_t(0x990A + k));
    if (pose == 0xFF) continue;
    QvBattleEnemyCellRec recs[kQvBattleFrameCellsMax];
    const int32_t n = QvBattleRomEnemyCellMap(e.c, e.id, pose, e.kind, recs, kQvBattleFrameCellsMax);
    if (n < 1) continue;
    uint16_t pal[16];
    if (!QvBattleEnemyPalette(w, ctx, k, pal)) continue;
    static uint8_t sheet[96 * 32];
    memset(sheet, 0, sizeof sheet);
    static const int32_t kPlace[4] = {0, 1, 16, 17};
    const int32_t x = e.homeX + e.shakeX + e.offX, y = e.homeY + e.shakeY + e.offY;
    for (int32_t i = 0; i < n; i++) {
      const int32_t rel = recs[i].tile - recs[0].tile;
      const int32_t place = rel >= 0 && rel <= 78 ? rel : 16 * (i / 8) + 2 * (i % 8);
      for (int32_t j = 0; j < 4; j++)
        if (place + kPlace[j] < 96)
          CellTile(sheet + 32 * (place + kPlace[j]), e, recs[i].tile + kPlace[j], recs[i].words[j], sheetsOn);
      cells[count++] = {x + QvBattleSignByte(recs[i].x), y + QvBattleSignByte(recs[i].y), place};
    }
    QvBattleBlitDissolve(frame, sheet, 96, cells, count, pal, ctx->dissolveLevel[k], ctx->dissolveGroups[k],
                         groupSize);
  }
}

void QvBattleSpritesTestReset() {
  QvBattlePartySpritesTestReset();
  QvBattleAttackPosesTestReset();
  for (GfxCache& g : g_gfx) g.id = -1, g.bytes = 0;
  memset(g_cellText, 0, sizeof g_cellText);
  QvEnvForget(&g_palTrace);
  QvEnvForget(&g_cellTrace);
  QvEnvForget(&g_cellWords);
  QvEnvForget(&g_atkTrace);
}
