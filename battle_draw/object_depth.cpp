// The battle's objects back to front: the depth list (the field's own sprite
// order during the intro, else the combatants' y bytes with the in-front
// entries on top), then per entry the trails and shadow at the depth place
// and the body with its attached sprites and damage popup.
#include "battle_draw/object_depth.h"

#include <cstdio>
#include <cstring>

#include "base/env_switch.h"
#include "battle/battle_context.h"
#include "battle/battle_rom_sprites.h"
#include "battle/battle_trace.h"
#include "battle/battle_wram.h"
#include "battle/effect_sprites.h"
#include "battle/screen_bits.h"
#include "battle_draw/combatant_sprites.h"
#include "battle_draw/object_blits.h"
#include "battle_draw/shadows_popups.h"
#include "field/oam_build.h"
#include "render/field_sprites.h"
#include "render/motion_record.h"
#include "render/render_plot.h"

namespace {

constexpr int32_t kCmbs = 11;
constexpr int32_t kMaxEntries = 22;
constexpr uint8_t kDepth = 0x40;  // an entry at the combatant's depth place
constexpr int32_t kFrontKey = 254;
constexpr int32_t kCols = 256, kLines = 224;

struct Entry {
  uint8_t id;  // combatant, kDepth for a depth entry
  int32_t key;
};

struct DepthList {
  Entry e[kMaxEntries];
  int32_t n;
};

const QvBattleObjectCalls kBuilt = {
    QvBattleDrawEnemySprites, QvBattleDrawEnemyDissolve,  QvBattleDrawPartySprites,
    QvBattleDrawStatusIcon,   QvBattleDrawLeadAttackPose, QvBattleDrawAllyAttackPose,
    QvBattleDrawShadow,       QvBattleDrawPopup,          QvBfxObjGfxImage,
};
QvBattleObjectCalls g_calls = kBuilt;
// The drawing routines plot only through the sprite blits, so their pixels
// lie in the blits' drawn box (the built ones do; a plugged-in table says so).
int32_t g_blitsOnly = 1;

const QvWram* g_intro = nullptr;
int32_t g_transitionOnly = 0;
uint8_t g_hiddenRun[kCmbs];
char g_lastZ[128];
int32_t g_lastZSet = 0;
// The frame as it was before the body being drawn. With the blits' drawn
// box it is kept as a mirror of g_mirrorOf through one call: only the box
// drawn since the last body is copied again and compared.
uint8_t g_aside[kLines * kCols * 3];
const uint8_t* g_mirrorOf = nullptr;

QvEnvSwitch g_swZ{"QV_BATTLE_ZTRACE"};

// What one call reads: the context when valid, else the given work RAM.
struct View {
  const QvWram* w;             // the given work RAM (may be null)
  const QvBattleContext* ctx;  // may be null
  const QvWram* cw;            // positions and bytes: the context's work RAM when valid, else w
  int32_t valid;
  const QvWram* intro;  // the field's work RAM during the intro, else null

  uint8_t X(int32_t c) const { return cw ? QvBattleRd8(cw, 0x1D0C + uint32_t(c)) : 0; }
  uint8_t Y(int32_t c) const { return cw ? QvBattleRd8(cw, 0x1D23 + uint32_t(c)) : 0; }
  int32_t Present(int32_t c) const {
    if (valid) return ctx->latch.present[c] != 0;
    return w ? QvBattleRd8(w, 0x96F5 + uint32_t(c)) != 0 : 1;
  }
  int32_t Front(int32_t c) const {
    if (valid) return ctx->latch.cmbB[c] != 0;
    return w ? QvBattleRd8(w, 0xA5CD + uint32_t(c)) != 0 : 0;
  }
  int32_t Hidden(int32_t c) const { return valid && QvBattleRd8(ctx->wram, 0x9FF7 + uint32_t(c)) != 0; }
  int32_t Palette(int32_t c) const {
    if (c > 10) return -1;
    if (valid) return (ctx->latch.cmbA[c] >> 1) & 7;
    return w ? (QvBattleRd8(w, 0x993C + uint32_t(c)) >> 1) & 7 : 0;
  }
  // The field object combatant c stands for during the intro, -1 none.
  int32_t IntroObject(int32_t c) const {
    if (!intro || c < 0 || c > 10) return -1;
    const uint32_t slot = c < 3 ? 0x0197 + 2 * uint32_t(c) : 0x01A3 + uint32_t(c - 3);
    const uint8_t v = QvBattleRd8(intro, slot);
    return (v & 1) == 0 && v < 0x80 ? v / 2 : -1;
  }
  // The priority c's pixels take in the object plane, -1 none.
  int32_t ObjPriority(int32_t c) const {
    const int32_t obj = IntroObject(c);
    int a = 0;
    if (obj >= 0 && QvFieldObjDrawnAttr(obj, &a, nullptr)) return (a >> 4) & 3;
    if (!cw) return -1;
    if (c > 10) return (QvBattleRd8(cw, 0xA5E3) >> 4) & 3;
    return (QvBattleRd8(cw, 0x99B5 + uint32_t(c)) >> 4) & 3;
  }
};

// The field's own order during the intro: the 64 priority lists from 63
// down to 0, each in link order; 0 when the walk is rejected or finds none.
int32_t IntroList(const View& v, DepthList* out) {
  if (!v.intro) return 0;
  int32_t owner[64];
  for (int32_t& o : owner) o = -1;
  for (int32_t c = 0; c < kCmbs; c++) {
    const int32_t obj = v.IntroObject(c);
    if (obj >= 0 && owner[obj] < 0) owner[obj] = c;
  }
  DepthList l{};
  int32_t visits = 0;
  for (int32_t k = 63; k >= 0; k--) {
    uint8_t link = QvWramRead8(v.intro, 0x7F24E0 + 2 * uint32_t(k));
    while (link < 0x80) {
      if ((link & 1) || ++visits > 64) return 0;
      const int32_t c = owner[link / 2];
      if (c >= 0 && v.Present(c) && l.n < kMaxEntries) {
        const int32_t prio = QvWramRead8(v.intro, 0x7F2660 + uint32_t(link));
        l.e[l.n++] = {uint8_t(c | kDepth), QvFieldPrioLayer(prio)};
      }
      link = QvWramRead8(v.intro, 0x7F2561 + uint32_t(link));
    }
  }
  // Highest layer first, equal layers in list order.
  for (int32_t i = 1; i < l.n; i++) {
    const Entry e = l.e[i];
    int32_t j = i;
    for (; j > 0 && l.e[j - 1].key < e.key; j--) l.e[j] = l.e[j - 1];
    l.e[j] = e;
  }
  *out = l;
  return l.n;
}

// The y order: a depth entry per present combatant and a front entry for
// each in-front byte, highest key first by the game's exchange sort (equal
// keys may swap).
void YList(const View& v, DepthList* out) {
  DepthList l{};
  for (int32_t c = 0; c < kCmbs; c++) {
    if (v.cw && !v.Present(c)) continue;
    l.e[l.n++] = {uint8_t(c | kDepth), v.Y(c)};
    if (v.Front(c)) l.e[l.n++] = {uint8_t(c), kFrontKey};
  }
  for (int32_t r = 0; r < l.n; r++)
    for (int32_t s = r + 1; s < l.n; s++)
      if (l.e[r].key < l.e[s].key) {
        const Entry t = l.e[r];
        l.e[r] = l.e[s];
        l.e[s] = t;
      }
  *out = l;
}

void ZTrace(const View& v, const DepthList& l) {
  if (!QvEnvOn(&g_swZ)) return;
  char text[sizeof g_lastZ];
  int32_t len = 0;
  text[0] = 0;
  for (int32_t i = 0; i < l.n && len < 100; i++) {
    const int32_t c = l.e[i].id & 0x3F;
    const char* pre = i ? " " : "";
    const int32_t wrote = (l.e[i].id & kDepth)
                              ? snprintf(text + len, sizeof text - size_t(len), "%s%d(%d)", pre, c, v.Y(c))
                              : snprintf(text + len, sizeof text - size_t(len), "%s%d(front)", pre, c);
    if (wrote < 0) break;
    len += wrote;
    if (len >= int32_t(sizeof text) - 1) break;
  }
  if (g_lastZSet && strcmp(text, g_lastZ) == 0) return;
  memcpy(g_lastZ, text, sizeof g_lastZ);
  g_lastZSet = 1;
  fprintf(stderr, "zorder f%d: %s\n", v.ctx ? v.ctx->frame : -1, text);
}

// The first frame of each hidden run says so under the battle trace.
void HiddenRuns(const View& v) {
  if (!v.valid) return;
  for (int32_t c = 0; c < kCmbs; c++) {
    const uint8_t b = QvBattleRd8(v.ctx->wram, 0x9FF7 + uint32_t(c));
    if (!b) {
      g_hiddenRun[c] = 0;
    } else if (!g_hiddenRun[c]) {
      g_hiddenRun[c] = 1;
      if (QvBattleTraceOn()) fprintf(stderr, "battle-hidden f%d cmb=%d 9FF7=%02X\n", v.ctx->frame, c, b);
    }
  }
}

// The plot state of combatant c's sprites, and the one it replaces.
struct PlotSaved {
  int32_t priority, palette, pixelId;
};

PlotSaved SpriteState(const View& v, int32_t c) {
  QvPlotState* p = QvRenderPlotState();
  const PlotSaved saved{p->priority, p->palette, p->pixelId};
  if (p->motion) p->pixelId = QvMotionObjectPush(p->motion, 0x30000 + c, v.X(c), v.Y(c));
  if (p->priorityMap) p->priority = v.ObjPriority(c);
  p->palette = v.Palette(c);
  return saved;
}

void PutBack(const PlotSaved& s) {
  QvPlotState* p = QvRenderPlotState();
  p->priority = s.priority;
  p->palette = s.palette;
  p->pixelId = s.pixelId;
}

void Call(void (*fn)(uint8_t*, const QvWram*, const QvBattleContext*), uint8_t* frame, const View& v) {
  if (fn) fn(frame, v.w, v.ctx);
}

// At the depth place: the afterimage trails, then the shadow.
void DepthPlace(uint8_t* frame, const View& v, int32_t c) {
  if (v.Hidden(c)) return;
  QvBattleDrawState* st = QvBattleDrawStateGet();
  const PlotSaved saved = SpriteState(v, c);
  st->current = c;
  st->pass = 1;
  Call(g_calls.enemySprites, frame, v);
  Call(g_calls.partySprites, frame, v);
  PutBack(saved);
  if (g_calls.shadow) g_calls.shadow(frame, v.w, v.ctx, c);
}

// Copies the box's part of the frame `from` into `to` (both 256 columns).
void Rows(uint8_t* to, const uint8_t* from, const QvBattleDrawnBox& b) {
  if (b.x0 > b.x1) return;
  for (int32_t y = b.y0; y <= b.y1; y++) {
    const size_t at = (size_t(y) * kCols + size_t(b.x0)) * 3;
    memcpy(to + at, from + at, size_t(b.x1 - b.x0 + 1) * 3);
  }
}

// The body with its attached sprites and, when due, its damage popup.
void Body(uint8_t* frame, const View& v, int32_t c) {
  const int32_t popupDue = v.ctx && v.ctx->dmgSlots[c].active && !g_transitionOnly;
  QvBattleDrawState* st = QvBattleDrawStateGet();
  QvPlotState* p = QvRenderPlotState();
  const PlotSaved saved = SpriteState(v, c);
  const int32_t bodyPriority = p->priority;
  QvBattleDrawAttached(frame, v.ctx, c, 0);
  uint8_t* plane = p->priorityMap;
  const bool aside = plane && frame && p->frameWidth == kCols;
  const bool boxed = aside && g_blitsOnly;
  if (boxed && g_mirrorOf == frame) {
    Rows(g_aside, frame, *QvBattleDrawnBoxGet());
  } else if (aside) {
    memcpy(g_aside, frame, sizeof g_aside);
    g_mirrorOf = boxed ? frame : nullptr;
  }
  if (boxed) QvBattleDrawnBoxEmpty();
  if (!v.Hidden(c)) {
    st->current = c;
    st->pass = 2;
    Call(g_calls.enemySprites, frame, v);
    Call(g_calls.enemyDissolve, frame, v);
    Call(g_calls.partySprites, frame, v);
    if (c >= 3 && v.valid && g_calls.statusIcon) g_calls.statusIcon(frame, v.w, v.ctx, c, v.X(c), v.Y(c));
    Call(g_calls.leadAttackPose, frame, v);
    Call(g_calls.allyAttackPose, frame, v);
  }
  if (aside && bodyPriority >= 0) {
    // Whatever the body's routines set, its pixels take the combatant's
    // priority; rows the body left alone are passed over whole.
    const QvBattleDrawnBox whole{0, 0, kCols - 1, kLines - 1};
    const QvBattleDrawnBox& b = boxed ? *QvBattleDrawnBoxGet() : whole;
    for (int32_t y = b.y0; y <= b.y1; y++) {
      const uint8_t* now = frame + (size_t(y) * kCols + size_t(b.x0)) * 3;
      const uint8_t* was = g_aside + (size_t(y) * kCols + size_t(b.x0)) * 3;
      const int32_t n = b.x1 - b.x0 + 1;
      if (memcmp(now, was, size_t(n) * 3) == 0) continue;
      for (int32_t x = 0; x < n; x++)
        if (memcmp(now + 3 * x, was + 3 * x, 3) != 0) plane[y * kCols + b.x0 + x] = uint8_t(bodyPriority);
    }
  }
  p->priority = bodyPriority;
  p->palette = v.Palette(c);
  QvBattleDrawAttached(frame, v.ctx, c, 1);
  PutBack(saved);
  if (popupDue && g_calls.popup) g_calls.popup(frame, v.ctx, c);
}

}  // namespace

const QvBattleObjectCalls* QvBattleObjectCallsGet() { return &g_calls; }

// 1 when each drawing routine of t is the built one.
static int32_t AllBuilt(const QvBattleObjectCalls& t) {
  return t.enemySprites == kBuilt.enemySprites && t.enemyDissolve == kBuilt.enemyDissolve &&
         t.partySprites == kBuilt.partySprites && t.statusIcon == kBuilt.statusIcon &&
         t.leadAttackPose == kBuilt.leadAttackPose && t.allyAttackPose == kBuilt.allyAttackPose &&
         t.shadow == kBuilt.shadow && t.popup == kBuilt.popup;
}

void QvBattleObjectCallsSet(const QvBattleObjectCalls* calls) {
  g_calls = calls ? *calls : kBuilt;
  g_blitsOnly = AllBuilt(g_calls);
}

void QvBattleObjectCallsSetBlitsOnly(const QvBattleObjectCalls* calls) {
  QvBattleObjectCallsSet(calls);
  g_blitsOnly = 1;
}

void QvBattleDrawObjectsFrameSet(const QvWram* intro, int32_t transitionOnly) {
  g_intro = intro;
  g_transitionOnly = transitionOnly;
}

void QvBattleDrawObjects(uint8_t* frame, const QvWram* w, const QvBattleContext* ctx) {
  View v{};
  v.w = w;
  v.ctx = ctx;
  v.valid = QvBattleDrawCtxValid(ctx);
  v.cw = v.valid ? ctx->wram : w;
  v.intro = g_intro;
  g_mirrorOf = nullptr;  // the frame may have changed since the last call
  HiddenRuns(v);

  DepthList l{};
  if (!IntroList(v, &l)) YList(v, &l);
  ZTrace(v, l);

  int32_t hasFront[kCmbs] = {};
  for (int32_t i = 0; i < l.n; i++)
    if (!(l.e[i].id & kDepth)) hasFront[l.e[i].id & 0x3F] = 1;
  for (int32_t i = l.n - 1; i >= 0; i--) {
    const int32_t c = l.e[i].id & 0x3F;
    if (l.e[i].id & kDepth) {
      DepthPlace(frame, v, c);
      if (hasFront[c]) continue;
    }
    Body(frame, v, c);
  }

  QvBattleDrawState* st = QvBattleDrawStateGet();
  st->pass = 0;
  st->current = -1;
  QvPlotState* p = QvRenderPlotState();
  p->pixelId = 0;
  p->palette = -1;
  p->priority = -1;
}

void QvBattleDrawBracket(uint8_t* frame, const QvWram* w, const QvBattleContext* ctx) {
  const int32_t valid = QvBattleDrawCtxValid(ctx);
  uint8_t oam[16] = {};
  int32_t shown = 0;
  if (valid) {
    shown = ctx->bracketShown;
    memcpy(oam, ctx->bracketOam, sizeof oam);
  } else {
    shown = QvBattleHudBracketShown(ctx, w, oam);
  }
  if (!shown) return;
  // The colours: the context's copy, else the work RAM's buffer it is
  // copied from.
  uint8_t fromWram[512];
  const uint8_t* colours = ctx ? ctx->palette : nullptr;
  if (!colours && w) {
    for (uint32_t i = 0; i < sizeof fromWram; i++) fromWram[i] = QvBattleRd8(w, 0x2200 + i);
    colours = fromWram;
  }
  if (!colours) return;
  QvPlotState* p = QvRenderPlotState();
  for (int32_t e = 3; e >= 0; e--) {
    const uint8_t* o = oam + 4 * e;
    const int32_t tile = o[2], attr = o[3];
    const uint8_t* const tiles[4] = {QvBattleRomObjTile(tile), QvBattleRomObjTile(tile + 1),
                                     QvBattleRomObjTile(tile + 16), QvBattleRomObjTile(tile + 17)};
    if (!tiles[0] || !tiles[1] || !tiles[2] || !tiles[3]) continue;  // a missing tile stops the entry
    const int32_t row = (attr >> 1) & 7;
    uint16_t pal[16];
    QvBattleObjPalette(colours, row, pal);
    p->palette = row;
    p->priority = valid ? (attr >> 4) & 3 : -1;
    QvBattleBlitTiles16(frame, tiles, o[0], o[1], pal, (attr >> 6) & 1, (attr >> 7) & 1);
  }
  p->palette = -1;
  p->priority = -1;
}

void QvBattleDrawObjectsTestReset() {
  memset(g_hiddenRun, 0, sizeof g_hiddenRun);
  g_lastZ[0] = 0;
  g_lastZSet = 0;
  QvEnvForget(&g_swZ);
  g_calls = kBuilt;
  g_blitsOnly = 1;
  g_intro = nullptr;
  g_transitionOnly = 0;
  QvBattleDrawState* st = QvBattleDrawStateGet();
  st->pass = 0;
  st->current = -1;
}
