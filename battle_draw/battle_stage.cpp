/*
 * Turns a battle request in the field's work RAM into a battle that is ready to step or already
 * over. QvBattleHostStage lists the stage objects, writes their records relative to the camera's
 * tile, saves the field and then clears the battle context, so the saved copies already hold the
 * finished records. A stepped start ends with the battle module's init, while RunInOneCall carries
 * on through run, teardown and return. The hooks, the one-time notes, the cached switches and the
 * one shot request are shared by the whole file.
 */
#include "battle_draw/battle_stage.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "base/env_switch.h"
#include "base/note.h"
#include "battle_draw/battle_return.h"
#include "battle_draw/battle_saved.h"
#include "battle_draw/battle_shot.h"
#include "battle_draw/battle_teardown.h"
#include "battle_draw/module_link.h"
#include "battle_draw/object_sheets.h"
#include "field/field_scene.h"
#include "field/field_state.h"
#include "field/field_tick.h"
#include "field/host_field.h"
#include "field/host_objects.h"
#include "field/object_access.h"
#include "field/sprite_slots.h"
#include "field/stage_list.h"
#include "field/staging_track.h"
#include "field/tile_probes.h"
#include "field/wram.h"
#include "oracle/screen_pos.h"
#include "render/vram_image.h"

enum StageFallback { kFbAnchor, kFbCount };

static QvBattleStageHooks g_hooks{};
static uint8_t g_said[kFbCount];
static QvBattleShotRequest g_shot;

static QvEnvSwitch g_swDebugEnd{"QV_BATTLE_DEBUGEND"};
static QvEnvSwitch g_swStageDbg{"QV_BATTLE_STAGEDBG"};
static QvEnvSwitch g_swListDbg{"QV_STAGE_LISTDBG"};
static QvEnvSwitch g_swAnchorDbg{"QV_BATTLE_ANCHORDBG"};
static QvEnvSwitch g_swMode6{"QV_STAGE_MODE6"};
static QvEnvSwitch g_swShot{"QV_BATTLESHOT"};
static QvEnvSwitch g_swShotOn{"QV_BATTLESHOT_ON"};
static QvEnvSwitch g_swShotAt{"QV_BATTLESHOT_AT"};

// Speaks once per fallback until QvBattleStageHooksSet clears g_said; otherwise a trace over
// several slots would repeat the same note.
static void NotPorted(StageFallback f, const char* what) {
  if (g_said[f]) return;
  g_said[f] = 1;
  QvNote("[stage] NOT PORTED: %s\n", what);
}

void QvBattleStageHooksSet(const QvBattleStageHooks* hooks) {
  g_hooks = hooks ? *hooks : QvBattleStageHooks{};
  memset(g_said, 0, sizeof g_said);
}

void QvBattleStageTestReset() {
  QvBattleStageHooksSet(nullptr);
  QvBattleHostReturnTestReset();
  QvBattleObjSheetsTestReset();
  g_shot = QvBattleShotRequest{};
  for (QvEnvSwitch* sw : {&g_swDebugEnd, &g_swStageDbg, &g_swListDbg, &g_swAnchorDbg, &g_swMode6, &g_swShot,
                          &g_swShotOn, &g_swShotAt})
    QvEnvForget(sw);
}

int32_t QvBattleDebugEndRead(int32_t fallback) {
  const char* v = QvEnvValue(&g_swDebugEnd);
  if (!v || !*v) return fallback;
  char* end = nullptr;
  // strtol stops at the first character that is no digit, so "12x" reads as 12, while "x12" leaves
  // end at v and takes the fallback. "-5" gives 0 and "3000000000" gives 2147483647.
  const long n = strtol(v, &end, 10);
  if (end == v) return fallback;
  if (n < 0) return 0;
  return n > long(INT32_MAX) ? INT32_MAX : int32_t(n);
}

// ---- The staging ----

static uint8_t R8(const QvWram* w, uint32_t a) { return QvWramRead8(w, 0x7E0000 + (a & 0xFFFFu)); }
static uint16_t R16(const QvWram* w, uint32_t a) { return QvWramRead16(w, 0x7E0000 + (a & 0xFFFFu)); }
// The address is cut to 16 bits, which keeps it in bank $7E, and the value to 8 bits, so callers
// may pass negative differences or wider shifts.
static void W8(QvWram* w, uint32_t a, uint32_t v) { QvWramWrite8(w, 0x7E0000 + (a & 0xFFFFu), v & 0xFFu); }

// The camera's tile: the origin of every relative position of the records.
struct Origin {
  uint8_t x, y;
};
static Origin OriginTile(const QvWram* w) {
  // Half the camera register, modulo 256: $0014 gives tile 10 and $0202 gives 257, which wraps to
  // 1.
  return {uint8_t((R16(w, 0x1D0A) >> 1) & 0xFF), uint8_t((R16(w, 0x1D0E) >> 1) & 0xFF)};
}

// The field's video settings that QvBattleInit reads.
static void VideoSettings(QvWram* w) {
  W8(w, 0x2C56, R8(w, 0x1D84) | R8(w, 0x1D7D));
  W8(w, 0x2C57, R8(w, 0x1D85) | R8(w, 0x1D7F));
  W8(w, 0x2C58, R8(w, 0x1D86) | R8(w, 0x1D81));
  W8(w, 0x2C59, 0);
  W8(w, 0x2C66, R8(w, 0x0BD7));
  W8(w, 0x2C67, R8(w, 0x0BD8));
  W8(w, 0x2C68, 0);
  W8(w, 0x2C69, 0);
  W8(w, 0x2C6A, 2);
  W8(w, 0x2C6B, R8(w, 0x0BDF));
  W8(w, 0x2C6C, R8(w, 0x0121));
  W8(w, 0x2C6D, 0x00);
  W8(w, 0x2C6E, 0x09);
  W8(w, 0x2C6F, 0);
}

// Seat s is the first object whose mode is s; a mode nobody has keeps the
// seat's previous bytes.
static void PartySeats(QvFieldState* s, QvWram* w, Origin o) {
  const int32_t count = QvFieldObjCount(s);
  const uint8_t look = uint8_t((R8(w, 0x2989) & 0x10) | 0x20);
  for (int32_t seat = 0; seat < 3; seat++) {
    int32_t n = 0;
    while (n < count && QvFieldObjMode(s, n) != seat) n++;
    if (n >= count) continue;
    // The per-object arrays are two bytes apart, so object 5 has its bytes at offset 10.
    const uint32_t f = uint32_t(2 * n);
    uint32_t sx = 0, sy = 0;
    QvObjScreenPos(QvWramBytes(w), int32_t(f), &sx, &sy);
    const uint32_t rec = 0x29B0 + 5u * uint32_t(seat);
    // Tiles are kept relative to the camera, modulo 256: tile $12 with the camera at $0A gives 8,
    // tile 2 with the camera at 5 gives $FD. The next two bytes add the pixels within the tile.
    W8(w, rec + 0, uint8_t(R8(w, 0x1801 + f) - o.x));
    W8(w, rec + 1, uint8_t(R8(w, 0x1881 + f) - o.y));
    W8(w, rec + 2, sx & 0x0F);
    W8(w, rec + 3, sy & 0x0F);
    W8(w, rec + 4, R8(w, 0x0F01 + f));
    W8(w, 0x0C00 + f, look);
    W8(w, 0x0C01 + f, look);
    if (QvEnvOn(&g_swStageDbg))
      QvNote("[stage] PC seat%d obj%d rec=%02X %02X %02X %02X (relX relY fineX fineY) tile1801=%02X\n", int(seat),
             int(n), R8(w, rec), R8(w, rec + 1), R8(w, rec + 2), R8(w, rec + 3), R8(w, 0x1801 + f));
  }
}

// A hexadecimal mask with one bit per enemy slot that is to count as mode 6: the value 5 marks
// slots 0 and 2, and an unset or empty switch marks none.
static uint32_t Mode6Mask() {
  const char* v = QvEnvValue(&g_swMode6);
  return v && *v ? uint32_t(strtoul(v, nullptr, 16)) : 0u;
}

// Enemy slot k's record from the object at offset f.
static void EnemyRecord(QvFieldState* s, QvWram* w, Origin o, int32_t k, uint32_t f) {
  const int n = int(f >> 1);
  int32_t px = 0, py = 0;
  QvFieldObjDrawInfo(s, n, nullptr, nullptr, &px, &py, nullptr);
  const int32_t mode = QvFieldObjMode(s, n);
  const uint32_t rec = 0x29BF + 12u * uint32_t(k);
  const uint8_t stance = R8(w, 0x1201 + f) & 3;
  uint8_t flags = uint8_t(stance | (R8(w, 0x1A81 + f) & 0x80));
  // The teardown looks at bit $40 of this byte: with it the object is placed back on the field,
  // without it the object is hidden.
  if (mode == 6 || (Mode6Mask() >> k & 1)) flags |= 0x40;
  // A pixel position over 16 is the tile: pixel 292 is tile 18, and with the camera at tile 10 the
  // record holds 8.
  W8(w, rec + 0, uint8_t(uint32_t(px) >> 4) - o.x);
  W8(w, rec + 1, uint8_t(uint32_t(py) >> 4) - o.y);
  W8(w, rec + 2, R8(w, 0x0A00 + f) & 0x0F);
  W8(w, rec + 3, R8(w, 0x0A80 + f) & 0x0F);
  W8(w, rec + 4, stance < 3 ? R8(w, 0x0F01 + f) : 0);
  W8(w, rec + 5, R8(w, 0x1101 + f));
  W8(w, rec + 6, 0);
  W8(w, rec + 7, flags);
  W8(w, rec + 8, R8(w, 0x0F81 + f) >> 1);
  W8(w, rec + 9, R8(w, 0x1280 + f));
  W8(w, rec + 10, R8(w, 0x1281 + f));
  W8(w, rec + 11, R8(w, 0x1200 + f));
  if (R8(w, 0x1A81 + f) & 0x80) {
    W8(w, 0x016D, f);
    QvFieldObjPaletteAssign(s, n);
  }
  // The slot's link back to its object, by which the teardown finds whom to place or hide.
  W8(w, 0x01A3 + uint32_t(k), f);
}

// The first six list entries take the slot their class byte names; a class
// of $C0 or more or a slot outside 0-7 is skipped, and a later entry for the
// same slot overwrites an earlier one.
static void EnemySlots(QvFieldState* s, QvWram* w, Origin o, const uint8_t* list, int32_t n) {
  // Each slot starts out empty, or one filled for an earlier battle would still name its object.
  // EnemyRecord turns the $FF at +6 into 0, which AnchorTrace takes as filled, and the teardown
  // skips a slot whose $01A3 byte has bit 7 set.
  for (int32_t k = 0; k < 8; k++) {
    W8(w, 0x29BF + 12u * uint32_t(k) + 5, 0xFF);
    W8(w, 0x29BF + 12u * uint32_t(k) + 6, 0xFF);
    W8(w, 0x01A3 + uint32_t(k), 0xFF);
  }
  const int32_t entries = n < 6 ? n : 6;
  for (int32_t i = 0; i < entries; i++) {
    const uint32_t f = list[i];
    const uint8_t c = R8(w, 0x0D00 + f);
    if (c >= 0xC0) continue;
    // The high digit less 4 is the slot, and bit 3 moves it one further: $58 gives 5 + 1 - 4 = 2
    // and $38 gives 0. $B8 comes to 8 and $20 to -2, so the range test drops both.
    const int32_t k = (c >> 4) + ((c >> 3) & 1) - 4;
    if (k < 0 || k > 7) continue;
    EnemyRecord(s, w, o, k, f);
  }
}

static void ListTrace(const QvWram* w) {
  if (!QvEnvOn(&g_swListDbg)) return;
  char line[128];
  int at = snprintf(line, sizeof line, "[stagelist] $019D=");
  for (uint32_t i = 0; i < 6; i++) at += snprintf(line + at, sizeof line - size_t(at), "%02X", R8(w, 0x019D + i));
  at += snprintf(line + at, sizeof line - size_t(at), " $01A3=");
  for (uint32_t i = 0; i < 8; i++) at += snprintf(line + at, sizeof line - size_t(at), "%02X", R8(w, 0x01A3 + i));
  QvNote("%s\n", line);
}

// The effect system's anchor of a combatant for the trace: held for id $92,
// and for id $5E in slots 0-2.
static void BakedAnchor(int32_t slot, uint8_t id, int32_t* x, int32_t* y) {
  *x = *y = -1;
  if (id != 0x92 && !(id == 0x5E && slot <= 2)) return;
  if (g_hooks.fxAnchor) {
    // Enemy slot 0 is asked for as combatant 3. A hook that returns 0 may have written to x and y
    // already, so both go back to -1.
    if (!g_hooks.fxAnchor(g_hooks.user, slot + 3, x, y)) *x = *y = -1;
  } else {
    NotPorted(kFbAnchor, "the effect system's combatant anchors (taken as -1)");
  }
}

static void AnchorTrace(const QvWram* w) {
  if (!QvEnvOn(&g_swAnchorDbg)) return;
  for (int32_t k = 0; k < 8; k++) {
    const uint32_t rec = 0x29BF + 12u * uint32_t(k);
    if (R8(w, rec + 6) != 0) continue;
    const uint8_t id = R8(w, rec + 5);
    // The foot is tile x 16 plus the fine pixels, and the computed anchor lies a fixed step up and
    // left of it. A record of 08 06 04 00 with id $92 gives the foot (132,96) and the anchor
    // (84,64).
    const int32_t footX = R8(w, rec) * 16 + R8(w, rec + 2), footY = R8(w, rec + 1) * 16 + R8(w, rec + 3);
    const int32_t cx = footX - (id == 0x92 ? 48 : 28), cy = footY - (id == 0x92 ? 32 : 16);
    int32_t bx, by;
    BakedAnchor(k, id, &bx, &by);
    QvNote("[anchor] slot%d id%02X rec=%02X %02X %02X %02X foot=(%d,%d) computed=(%d,%d) baked=(%d,%d) "
           "delta=(%d,%d)\n",
           int(k), id, R8(w, rec), R8(w, rec + 1), R8(w, rec + 2), R8(w, rec + 3), int(footX), int(footY), int(cx),
           int(cy), int(bx), int(by), int(bx - cx), int(by - cy));
  }
}

// The 16 x 16 cells around the camera of the location's two collision maps
// ($7000 and $7040 rows of 256 bytes).
static void CollisionWindow(QvWram* w, Origin o) {
  const uint16_t cx = uint16_t((R16(w, 0x1D0A) >> 1) & R8(w, 0x1D1E));
  const uint16_t cy = uint16_t((R16(w, 0x1D0E) >> 1) & R8(w, 0x1D1F));
  // Cell (16,2) gives $7040 + $200 + $10 = $7250, and the other map's cell lies $40 lower at
  // $7210. The masks in $1D1E and $1D1F wrap only this corner; the other cells follow by plain
  // 16-bit addressing.
  const uint16_t base = uint16_t(0x7040 + cy * 256 + cx);
  int32_t solids = 0;
  for (uint32_t r = 0; r < 16; r++)
    for (uint32_t c = 0; c < 16; c++) {
      W8(w, 0x2A23 + 16 * r + c, R8(w, uint16_t(base - 0x40 + 256 * r + c)));
      const uint8_t b = R8(w, uint16_t(base + 256 * r + c));
      W8(w, 0x2B23 + 16 * r + c, b);
      if (b & 0x80) solids++;
    }
  if (QvEnvOn(&g_swStageDbg)) {
    const QvFieldScene* fc = QvFieldTileProbeMapGet();
    const bool map = fc && fc->collision;
    QvNote("[stage] collision window oT=(%d,%d) g_fc=%p mv=%p cw=%d solids=%d\n", int(o.x), int(o.y),
           static_cast<const void*>(fc), map ? static_cast<const void*>(fc->collision) : nullptr,
           map ? int(fc->collisionWidth) : -1, int(solids));
  }
}

// The field the battle picture is composed over, saved for the teardown.
static void SaveField(QvWram* w) {
  QvBattleHostSaved& sv = *QvBattleHostSavedGet();
  uint8_t* bytes = QvWramBytes(w);
  // The range is parked in bank $7F, $10000 past the start of work RAM. The teardown copies it
  // back only while fieldSaved is set and then clears the flag, so one save serves one teardown.
  memcpy(bytes + 0x10000 + kQvBattleFieldSaveAt, bytes + kQvBattleFieldSaveFirst, size_t(kQvBattleFieldSaveBytes));
  sv.fieldSaved = 1;
  memcpy(sv.low, bytes + kQvBattleLowFirst, sizeof sv.low);
  sv.positionsRestored = 0;
  memcpy(sv.oam, bytes + kQvBattleOamFirst, sizeof sv.oam);
  memcpy(sv.vram, QvVramImageGet()->words, sizeof sv.vram);
  // The first half of a pair: the teardown calls QvVramTrackCompare once the saved bytes are back.
  QvVramTrackSnapshot(w);
  sv.imagesValid = 1;
  sv.mapMarksClear = 1;
  QvRenderMapLoadMarksReset();
  sv.revealUploaded = 0;
  memcpy(sv.staged, bytes + kQvBattleStagedFirst, sizeof sv.staged);
  sv.stagedValid = 1;
  QvBattleObjSheetsStage();
}

static void Header(QvFieldState* s, QvBattleContext* ctx, int32_t stepped) {
  // Wipes what an earlier battle left from kQvBattleContextHeader on; it goes before the
  // assignments so that it cannot undo them.
  memset(reinterpret_cast<uint8_t*>(ctx) + kQvBattleContextHeader, 0, sizeof *ctx - kQvBattleContextHeader);
  ctx->wram7f = QvFieldWram7F(s);
  ctx->wram = QvFieldWram(s);
  ctx->inputFn = nullptr;
  ctx->inputArg = nullptr;
  // Without QV_BATTLE_DEBUGEND a stepped battle gets -1 and a one-call run gets
  // kQvBattleOneCallEnd; the switch overrides both.
  ctx->debugEndFrame = QvBattleDebugEndRead(stepped ? -1 : kQvBattleOneCallEnd);
  ctx->frameCap = 0;
  ctx->frame = 0;
}

// The battle shot's request from its switches; 1 when one is armed.
static int ShotArm(QvFieldState* s, QvBattleContext* ctx) {
  g_shot = QvBattleShotRequest{};
  const char* path = QvEnvValue(&g_swShot);
  if (!path || !*path) return 0;
  g_shot.field = s;
  g_shot.ctx = ctx;
  g_shot.path = path;
  g_shot.frame = -1;
  g_shot.count = 1;
  g_shot.firedFrame = -1;
  // QV_BATTLESHOT_ON wins when both are set, and a path with neither arms nothing.
  const char* on = QvEnvValue(&g_swShotOn);
  const char* at = QvEnvValue(&g_swShotAt);
  if (on && *on) {
    // The value reads name#count+offset with both tails optional: "hit#2+10" means ten frames
    // after the second "hit". The name is cut to 23 characters, and the zeroed request supplies
    // its terminator.
    size_t len = strcspn(on, "#+");
    if (len > sizeof g_shot.anchor - 1) len = sizeof g_shot.anchor - 1;
    memcpy(g_shot.anchor, on, len);
    const char* hash = strchr(on, '#');
    const char* plus = strchr(on, '+');
    if (hash) {
      const long c = strtol(hash + 1, nullptr, 10);
      g_shot.count = c < 1 ? 1 : c > INT32_MAX ? INT32_MAX : int32_t(c);
    }
    if (plus) {
      const long d = strtol(plus + 1, nullptr, 10);
      g_shot.offset = d < 0 ? 0 : d > INT32_MAX ? INT32_MAX : int32_t(d);
    }
    // The context takes only 14 characters, so names that differ later look alike there.
    memcpy(ctx->shotAnchorName, g_shot.anchor, 14);
    ctx->shotAnchorName[14] = 0;
    ctx->shotAnchorFrame = -1;
    ctx->shotAnchorHits = 0;
  } else if (at && *at) {
    const long f = strtol(at, nullptr, 10);
    g_shot.frame = f < 0 ? -1 : f > INT32_MAX ? INT32_MAX : int32_t(f);
  } else {
    return 0;
  }
  return 1;
}

static void ShotReport(const QvBattleContext* ctx) {
  if (g_shot.done) return;
  if (g_shot.anchor[0])
    fprintf(stderr, "battleshot: anchor '%s'#%d NEVER FIRED -- saw %d occurrence(s) in %d frames\n", g_shot.anchor,
            int(g_shot.count), int(ctx->shotAnchorHits), int(ctx->frame));
  else if (g_shot.frame >= 0)
    fprintf(stderr, "battleshot: f%d NEVER REACHED -- the run ended at f%d\n", int(g_shot.frame), int(ctx->frame));
}


// C1/0003 and the field's battle call: the whole battle, then back to the field.
static void RunInOneCall(QvFieldState* s, QvBattleContext* ctx, int32_t* ranInOneCall, int32_t* gameOver) {
  // Arming has to follow Header, which sets the input callback and its argument to null.
  const int shot = ShotArm(s, ctx);
  if (shot) {
    ctx->inputFn = g_hooks.shotInput ? g_hooks.shotInput : QvBattleShotInput;
    ctx->inputArg = &g_shot;
  }
  QvBattleModuleGet()->run(ctx);
  if (shot) ShotReport(ctx);
  ctx->inputFn = nullptr;
  ctx->inputArg = nullptr;
  if (ranInOneCall) *ranInOneCall = 1;
  // The teardown goes first because it puts back the location bytes that the return reloads.
  QvBattleHostTeardown(s, ctx, gameOver);
  QvBattleHostReturn(s, ctx, kQvBattleReturnWhole);
}

// C0/0186's battle check, run once a field frame while no battle runs.
void QvBattleHostStage(QvFieldState* s, int32_t stepped, QvBattleContext* ctx, int32_t* ranInOneCall,
                       int32_t* gameOver, int32_t* started) {
  if (!s || !ctx || QvFieldPhase(s) != 0) return;
  QvWram* w = QvFieldWram(s);
  if (!w) return;
  const uint8_t request = R8(w, 0x0117);
  // Bit 0 asks for a battle and either of bits 6 and 7 holds it back. The byte is left alone, so a
  // held request can be taken on a later frame.
  if ((request & 0xC0) || !(request & 0x01)) return;

  uint8_t list[kQvStageListMax] = {};
  int32_t n = QvStageListBuild(s, list);
  if (n < 0) n = 0;
  if (n > kQvStageListMax) n = kQvStageListMax;
  for (int32_t i = 0; i < n; i++) W8(w, 0x019D + uint32_t(i), list[i]);
  W8(w, 0x019D + uint32_t(n), 0x80);
  // With nobody to fight the request is answered at once by the same two writes the teardown
  // makes, and none of the outs is set.
  if (n == 0) {
    W8(w, 0x0117, request & ~0x01u);
    W8(w, 0x0118, R8(w, 0x0118) | 0x01u);
    return;
  }
  if (R8(w, 0x0129)) {
    W8(w, 0x0129, 0);
    W8(w, 0x0126, 0);
    W8(w, 0x0127, 0);
  }
  VideoSettings(w);
  const Origin o = OriginTile(w);
  PartySeats(s, w, o);
  EnemySlots(s, w, o, list, n);
  ListTrace(w);
  AnchorTrace(w);
  CollisionWindow(w, o);
  // $0197 holds an object offset, halved here to an index; one past the object count leaves
  // $0102-$0104 as they were.
  const int32_t lead = R8(w, 0x0197) >> 1;
  if (lead < QvFieldObjCount(s)) {
    int32_t px = 0, py = 0;
    QvFieldObjDrawInfo(s, lead, nullptr, nullptr, &px, &py, nullptr);
    W8(w, 0x0102, uint32_t(px) >> 4);
    W8(w, 0x0103, uint32_t(py) >> 4);
    W8(w, 0x0104, R8(w, 0x0F01 + 2u * uint32_t(lead)));
  }
  // Comes before SaveField so that queued uploads are part of the video memory it copies.
  if (QvFieldFrameLegsOn()) QvFieldVramQueueFlush(w, nullptr);
  SaveField(w);
  Header(s, ctx, stepped);
  // Bit 0 of $0117 is still set when a stepped start returns; the teardown clears it.
  if (stepped) {
    QvBattleModuleGet()->init(ctx);
    if (started) *started = 1;
    return;
  }
  RunInOneCall(s, ctx, ranInOneCall, gameOver);
}
