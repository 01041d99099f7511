/*
 * Answers the field's battle request, puts the saved work RAM back and then settles each object by
 * the battle's result. The records written at staging drive this: $01A3 and $0197 name the
 * objects, and the five bytes at the start of a record say where each one stands. It relies on the
 * save made at staging, and memory is restored before any object is placed. A result other than 0
 * or 1, or a defeat that ends the game, stops it after the restore, with no object moved.
 */
#include "battle_draw/battle_teardown.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "base/note.h"
#include "battle/battle_context.h"
#include "battle/battle_trace.h"
#include "battle_draw/battle_saved.h"
#include "battle_draw/end_placement.h"
#include "field/field_tick.h"
#include "field/host_field.h"
#include "field/host_objects.h"
#include "field/oam_build.h"
#include "field/staging_track.h"
#include "field/wram.h"

static uint8_t R8(const QvWram* w, uint32_t a) { return QvWramRead8(w, 0x7E0000 + (a & 0xFFFFu)); }
static uint16_t R16(const QvWram* w, uint32_t a) { return QvWramRead16(w, 0x7E0000 + (a & 0xFFFFu)); }
static void W8(QvWram* w, uint32_t a, uint32_t v) { QvWramWrite8(w, 0x7E0000 + (a & 0xFFFFu), v & 0xFFu); }

// The result byte $7F:01EC: the context's bank, else the field's.
static uint8_t Result(QvFieldState* s, const QvBattleContext* ctx) {
  const uint8_t* b7f = ctx && ctx->wram7f ? ctx->wram7f : QvFieldWram7F(s);
  return b7f ? b7f[0x01EC] : 0;
}

// The object at slot F back at (tile + the camera's tile) x 16 + fine.
static void Place(QvFieldState* s, QvWram* w, uint32_t f, uint32_t rec, uint8_t ox, uint8_t oy) {
  uint8_t r[5];
  for (uint32_t i = 0; i < 5; i++) r[i] = R8(w, rec + i);
  // Undoes the staging's sum: a record tile of 8, a camera tile of 10 and 4 fine pixels give (8 +
  // 10) x 16 + 4 = 292.
  const int32_t x = (int32_t(r[0]) + ox) * 16 + r[2];
  const int32_t y = (int32_t(r[1]) + oy) * 16 + r[3];
  QvFieldObjPlaceInt(s, int(f >> 1), x, y);
  QvBattleObjPixelPos(w, int32_t(f), x, y);
  QvBattleObjRestore(w, int32_t(f), r);
}

// C0/0304's teardown half.
void QvBattleHostTeardown(QvFieldState* s, QvBattleContext* ctx, int32_t* gameOver) {
  QvWram* w = QvFieldWram(s);
  if (!w) return;
  const bool trace = QvBattleTraceOn() != 0;
  if (trace && ctx && !ctx->moduleTailRan) QvNote("battle-module-tail NOT RUN before the ack\n");
  W8(w, 0x0117, R8(w, 0x0117) & ~0x01u);
  W8(w, 0x0118, R8(w, 0x0118) | 0x01u);

  QvBattleHostSaved& sv = *QvBattleHostSavedGet();
  uint8_t* bytes = QvWramBytes(w);
  // Copied before the saved ranges come back, so these are the bytes as the battle left them.
  memcpy(sv.finalPositions, bytes + 0x1D0C, sizeof sv.finalPositions);
  sv.positionsRestored = 1;
  for (uint32_t a : {0x0701u, 0x0705u, 0x0709u, 0x070Du}) W8(w, a, 0xE0);
  if (sv.fieldSaved) {
    memcpy(bytes + kQvBattleFieldSaveFirst, bytes + 0x10000 + kQvBattleFieldSaveAt, size_t(kQvBattleFieldSaveBytes));
    // The location the return reloads and the field's own bytes below the
    // stage list come back as staged, whatever the battle's tables left
    // there; only the done bits of $0117/$0118 are the teardown's.
    const uint8_t request = bytes[0x0117], done = bytes[0x0118];
    memcpy(bytes + kQvBattleLowFirst, sv.low, sizeof sv.low);
    bytes[0x0117] = request;
    bytes[0x0118] = done;
    sv.fieldSaved = 0;
  }
  QvVramTrackCompare(w);

  const uint8_t r = Result(s, ctx);
  for (uint32_t k = 0; k < 8; k++) {
    // This is byte +7 of each enemy record. Only bit $40 survives, so $C1 becomes $40 and its
    // object is kept below, while $81 becomes 0 and its object is hidden.
    const uint32_t at = 0x29C6 + 12 * k;
    const uint8_t was = R8(w, at), now = was & 0x40;
    W8(w, at, now);
    if (trace && was) QvNote("endclear slot=%d 29C6 %02X -> %02X\n", int(k), was, now);
  }
  if (r != 0 && r != 1) return;
  if (r == 1 && !(R8(w, 0x2A1F) & 0x20)) {
    printf("battle: GAME OVER (party defeated, $2A1F bit5 clear) -- C0/02A0 defeat sequence\n");
    fflush(stdout);
    if (gameOver) *gameOver = 1;
    return;
  }

  const uint8_t ox = uint8_t((R16(w, 0x1D0A) >> 1) & 0xFF), oy = uint8_t((R16(w, 0x1D0E) >> 1) & 0xFF);
  const int32_t count = QvFieldObjCount(s);
  for (uint32_t k = 0; k < 8; k++) {
    const uint8_t f = R8(w, 0x01A3 + k);
    if (f & 0x80) continue;
    const uint32_t rec = 0x29BF + 12 * k;
    const uint8_t flags = R8(w, rec + 7);
    const bool keep = (flags & 0x40) != 0;
    QvFieldPrioUnlink(w, f);
    // The context keeps no stand value of its own yet: -1.
    if (trace)
      QvNote("endteardown slot=%d obj=%d 29C6=%02X alive=%d stand=%d -> %s\n", int(k), int(f >> 1), flags,
             R8(w, 0xAF02 + k) != 0xFF ? 1 : 0, -1, keep ? "keep" : "remove");
    if (keep) Place(s, w, f, rec, ox, oy);
    else QvFieldObjBattleHide(s, int(f >> 1));
  }
  for (uint32_t seat = 0; seat < 3; seat++) {
    const uint8_t f = R8(w, 0x0197 + 2 * seat);
    // An offset past the object count is passed over for any seat; bit 7 marks an empty seat only
    // for seats 1 and 2.
    if ((f >> 1) >= count) continue;
    if (seat > 0 && (f & 0x80)) continue;
    Place(s, w, f, 0x29B0 + 5 * seat, ox, oy);
  }

  W8(w, 0x017B, 0xA0);
  W8(w, 0x017C, 0x08);
  W8(w, 0x017D, 0x00);
  W8(w, 0x017E, 0x09);
  W8(w, 0x017F, 0x70);
  W8(w, 0x0180, 0x07);
  // Runs after the placing, so the sprites are built from the new positions.
  if (QvFieldFrameLegsOn()) QvFieldOamBuild(w, nullptr);

  // A defeat gets this far only with bit 5 of $2A1F set, where the game goes on.
  if (r == 1) {
    for (uint32_t seat = 0; seat < 3; seat++) {
      const uint8_t f = R8(w, 0x0197 + 2 * seat);
      if (f & 0x80) continue;
      W8(w, 0x1301 + f, R8(w, 0x0F01 + f));
      W8(w, 0x1780 + f, 3);
    }
  }
}
