// The party seats on screen: the pose from the ladders, the scripts, the
// published override or the stance, their palettes and flashes, their
// afterimages and the status icons.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "base/env_switch.h"
#include "base/note.h"
#include "battle/battle_context.h"
#include "battle/battle_geometry.h"
#include "battle/battle_rom_tables.h"
#include "battle/battle_wram.h"
#include "battle/pose_ladders.h"
#include "battle_draw/animeng_pose.h"
#include "battle_draw/combatant_sprites.h"
#include "battle_draw/object_blits.h"
#include "data/table_registry.h"
#include "render/render_plot.h"

namespace {

// Draws the party seats one after another, settling position, palette, status look and pose before
// anything is plotted. The shared draw state narrows a call: its current combatant selects one
// seat, pass 1 stops after the trails and pass 2 leaves them out, while any other pass draws both.
// The traces and the status note compare with a record per seat, so they print on a change and not
// on every frame.
QvEnvSwitch g_palTrace{"QV_BATTLE_PCPALTRACE"};
QvEnvSwitch g_blitTrace{"QV_BATTLE_PCBLITTRACE"};

// What the traces printed last, per seat.
struct SeatSeen {
  // Tells a seat that has printed nothing from one whose last palette was all zero.
  int32_t palSaid;
  uint16_t pal[16];
  int32_t cls, icon;
  int32_t pose, x, y;
};
SeatSeen g_seen[3];

void SeenReset() {
  for (SeatSeen& s : g_seen) {
    s = SeatSeen{};
    // Class 3 and icon -1 are also the drawing's starting values, so a seat that keeps them prints
    // no status note on its first frame.
    s.cls = 3;
    s.icon = -1;
    s.pose = s.x = s.y = -1;
  }
}
// Runs the reset at program start, since the zeroed records would not match those defaults.
struct SeenInit {
  SeenInit() { SeenReset(); }
} g_seenInit;

int32_t FrameOf(const QvBattleContext* ctx) { return ctx ? ctx->frame : -1; }

void PalTrace(const QvBattleContext* ctx, int32_t s, int32_t cid, int32_t row, const uint16_t pal[16]) {
  if (!QvEnvOn(&g_palTrace)) return;
  SeatSeen& seen = g_seen[s];
  if (seen.palSaid && memcmp(seen.pal, pal, sizeof seen.pal) == 0) return;
  seen.palSaid = 1;
  memcpy(seen.pal, pal, sizeof seen.pal);
  char text[160];
  int32_t len = 0;
  for (int32_t i = 0; i < 16; i++) len += snprintf(text + len, sizeof text - size_t(len), " %04X", pal[i]);
  QvNote("pcpal f%d seat%d cid%d slot%d%s\n", FrameOf(ctx), s, cid, row, text);
}

void BlitTrace(const QvBattleContext* ctx, int32_t s, int32_t cid, int32_t pose, int32_t x, int32_t y,
               const char* source, int32_t ladder, int32_t asc, int32_t pub) {
  if (!QvEnvOn(&g_blitTrace)) return;
  SeatSeen& seen = g_seen[s];
  // A change of pose source alone prints nothing; the pose or the foot position must change.
  if (seen.pose == pose && seen.x == x && seen.y == y) return;
  seen.pose = pose, seen.x = x, seen.y = y;
  uint16_t words[16];
  uint8_t off[8] = {};
  // Without pose data the trace shows every cell offset as 0.
  if (!QvBattleRomPcPose(cid, pose, words, off)) memset(off, 0, sizeof off);
  int32_t o[8];
  for (int32_t i = 0; i < 8; i++) o[i] = QvBattleSignByte(off[i]);
  QvNote("pcblit f%d seat%d cid%d pose=%02X foot=(%d,%d) cells=(%d,%d)(%d,%d)(%d,%d)(%d,%d)\n", FrameOf(ctx), s, cid,
         pose, x, y, o[0], o[1], o[2], o[3], o[4], o[5], o[6], o[7]);
  const int32_t atk = ctx && s == 0 ? ctx->leadPose : -1;
  QvNote("pcowner f%d seat%d %s ladder=%d asc=%d flinch=%d pub=%02X atk=%d\n", FrameOf(ctx), s, source, ladder, asc, -1,
         pub, atk);
}

}  // namespace

void QvBattleDrawPartySprites(uint8_t* frame, const QvWram* w, const QvBattleContext* ctx) {
  const int32_t valid = QvBattleDrawCtxValid(ctx);
  const QvWram* src = valid ? ctx->wram : w;
  if (!frame || !src) return;
  const QvBattleDrawState* st = QvBattleDrawStateGet();
  for (int32_t s = 0; s < 3; s++) {
    // A negative current draws all seats; an enemy's number (3 or more) matches none.
    if (st->current >= 0 && st->current != s) continue;
    const uint8_t member = QvBattleRd8(src, uint32_t(0x2980 + s));
    // The top bit marks a seat with nobody to draw.
    if (member & 0x80) continue;
    const int32_t cid = member & 7;
    // 1. Position and attribute.
    int32_t x, y, attr;
    if (valid) {
      x = QvBattleRd8(src, uint32_t(0x1D0C + s));
      y = QvBattleRd8(src, uint32_t(0x1D23 + s));
      attr = ctx->latch.cmbA[s];
    } else {
      // The seat's battle layout record (the staging's, $29B0 + 5 s).
      const uint32_t rec = uint32_t(0x29B0 + 5 * s);
      // Each coordinate is a 16-pixel step plus an offset: 5 and 8 give 88.
      x = QvBattleRd8(src, rec) * 16 + QvBattleRd8(src, rec + 2);
      y = QvBattleRd8(src, rec + 1) * 16 + QvBattleRd8(src, rec + 3);
      attr = QvBattleRd8(src, uint32_t(0x9888 + s));
    }
    // 2. Palette: the seat's row, or a flash.
    const int32_t row = valid ? (attr >> 1) & 7 : (s - 3) & 7;
    uint16_t pal[16];
    QvBattleSpriteRowPalette(src, ctx, row, pal);
    PalTrace(ctx, s, cid, row, pal);
    // The script flash wins over the flash colour when both apply to the seat.
    if (valid && ((ctx->scriptFlashMask >> s) & 1)) {
      QvBattleObjPalette(ctx->palette, 4, pal);
    } else if (valid && ctx->flashColour == s + 5) {
      for (int32_t i = 0; i < 16; i++) pal[i] = uint16_t(qvBattleFxFlashPal[2 * i] | qvBattleFxFlashPal[2 * i + 1] << 8);
    }
    // 3. Status look.
    int32_t cls = 3, icon = -1;
    QvBattleRomStatusLookPc(src, s, &cls, &icon);
    if (cls != g_seen[s].cls || icon != g_seen[s].icon) {
      g_seen[s].cls = cls, g_seen[s].icon = icon;
      QvNote("battle-status-render f%d seat%d +0x1E=%02X -> poseCls=%02X (win +0x%02X) icon=%d\n", FrameOf(ctx), s,
             QvBattleRd8(src, uint32_t(0x5E2D + 128 * s + 0x1E)), cls, (cls * 4) & 0xFF, icon);
    }
    // 4. Pose: the ladder, the script, the published override, the stance.
    const int32_t ladder = QvBattlePcLadderPose(ctx, s);
    // -1 when no script pose is showing, so the choice below falls through.
    const int32_t asc = valid && ctx->ascArmed && ctx->ascPoseShown[s] >= 0 ? ctx->ascPoseShown[s] : -1;
    const uint8_t pub = QvBattleRd8(src, uint32_t(0x9907 + s));
    const char* source;
    int32_t pose;
    // The first source that has a pose wins; the stance is worked out only when the other three
    // have none.
    if (ladder >= 0) {
      pose = ladder, source = "ladder";
    } else if (asc >= 0) {
      pose = asc, source = "asc";
    } else if (pub != 0xFF) {
      pose = pub, source = "pub";
    } else {
      const int32_t facing = QvBattlePcFacing(src, ctx, s);
      // Class 3 takes the ordinary standing cell; other classes index the pose bytes in steps of
      // four, so class 5 starts at 20.
      pose = cls == 3 ? QvBattlePcPoseCell(cid, facing) : QvBattleRomPcPoseByte(cid, cls * 4, 0, facing);
      source = "stance";
    }
    // A seat without a pose loses its trails and icon too, not just its body.
    if (pose < 0) continue;
    // Tiles and cell layout may come from different poses: the published pose can replace the
    // tiles, while the layout keeps the chosen pose. A script pose uses itself for both.
    int32_t tilesPose = pose;
    if (valid && asc < 0) {
      const int32_t published = QvBattlePcPosePublished(s);
      if (published >= 0) tilesPose = published;
    }
    // 5. Trails, then the body and its status icon.
    if (st->pass != 2 && valid && ctx->trailOn[s])
      for (int32_t j = 3; j >= 0; j--)
        QvBattleAnimengPoseDrawCells(frame, cid, tilesPose, pose, ctx->trailX[s][j], ctx->trailY[s][j], pal);
    // The depth pass ends here; the body and its icon come with a later call.
    if (st->pass == 1) continue;
    // The shake moves the body and the icon but not the trails, which have their own stored
    // positions.
    const int32_t bx = x + (valid ? ctx->shakeX[s] : 0), by = y + (valid ? ctx->shakeY[s] : 0);
    QvBattleAnimengPoseDrawCells(frame, cid, tilesPose, pose, bx, by, pal);
    BlitTrace(ctx, s, cid, pose, bx, by, source, ladder, asc, pub);
    QvBattleDrawStatusIcon(frame, w, ctx, s, bx, by);
  }
}

void QvBattleDrawStatusIcon(uint8_t* frame, const QvWram* w, const QvBattleContext* ctx, int32_t c, int32_t x,
                            int32_t y) {
  const QvWram* src = QvBattleDrawCtxValid(ctx) ? ctx->wram : w;
  // Either of these two bytes being nonzero hides the icons of all combatants.
  if (!frame || !src || QvBattleRd8(src, 0xA013) || QvBattleRd8(src, 0xA0FE)) return;
  int32_t dx = 0, dy = 0, first = 0, row = 0;
  if (!QvBattleRomStatusIcon(src, c, &dx, &dy, &first, &row)) return;
  // The 2 x 2 tiles of the icon in a sheet 16 tiles wide; the highest index, 17, is why the buffer
  // holds 18 tiles.
  static const int32_t kPlace[4] = {0, 1, 16, 17};
  uint8_t sheet[18 * 32];
  for (int32_t j = 0; j < 4; j++) {
    const uint8_t* t = QvBattleRomFxTile(first + kPlace[j]);
    // One missing tile drops the whole icon, so a partial one is never plotted.
    if (!t) return;
    memcpy(sheet + 32 * kPlace[j], t, 32);
  }
  uint16_t pal[16];
  QvBattleSpriteRowPalette(src, ctx, row, pal);
  QvPlotState* ps = QvRenderPlotState();
  // The caller's plot palette is kept and put back after the blit, because later sprites of the
  // same combatant still plot with it.
  const int32_t mask = ps->palette;
  ps->palette = row & 7;
  QvBattleBlitSheet16(frame, sheet, 18, 0, x + QvBattleSignByte(dx), y + QvBattleSignByte(dy), pal, 0, 0);
  ps->palette = mask;
}

void QvBattlePartySpritesTestReset() {
  SeenReset();
  QvEnvForget(&g_palTrace);
  QvEnvForget(&g_blitTrace);
}
