// The game's mover slots: slot i = c for combatant c (0-10), 11 + k for
// effect object k (0-7). Each active slot counts down its rate and steps its
// mode: lines, orbits and ellipses, hop-slides, homing and shakes. Also the
// effect objects' attachment to combatants and to each other.
#include <cstdio>

#include "battle/asc_movers.h"
#include "battle/asc_ops_motion.h"
#include "battle/asc_targets.h"
#include "battle/battle_geometry.h"
#include "battle/battle_rom_tables.h"
#include "battle/battle_wram.h"
#include "battle/render_snapshot.h"

namespace {

// Lets ObjUndriven report once instead of on every tick.
int g_undrivenSaid = 0;

int32_t Abs(int32_t v) { return v < 0 ? -v : v; }

int HasRom() {
  QvBattleRomView v;
  return QvBattleRomViewGet(&v);
}

// Table bytes hold signed offsets: 0xF0 is -16.
int32_t Signed(uint8_t b) { return int8_t(b); }

// The countdown of slot i; 1 when it ran out and was reloaded.
int SlotDue(QvWram* w, uint32_t i) {
  // A countdown of 1 is due now, and a reload of 3 makes the slot due on every third tick. A
  // countdown of 0 wraps to 255 and waits 256 ticks.
  const uint8_t left = uint8_t(QvBattleRd8(w, 0xA2EB + i) - 1);
  if (left) {
    QvBattleWr8(w, 0xA2EB + i, left);
    return 0;
  }
  QvBattleWr8(w, 0xA2EB + i, QvBattleRd8(w, 0xA2FE + i));
  return 1;
}

void Rise(QvWram* w, uint32_t addr) { QvBattleWr8(w, addr, uint8_t(QvBattleRd8(w, addr) + 1)); }

// The homing turn and step of slot i from (x, y) toward its target; the new
// position in (x, y), the facing of the new heading returned.
uint8_t HomingStep(QvWram* w, uint32_t i, int32_t* x, int32_t* y) {
  const int32_t tx = QvBattleRd8(w, 0xA383 + i), ty = QvBattleRd8(w, 0xA396 + i);
  const uint8_t b = QvBattleBearing(*x, *y, tx, ty);
  uint8_t heading = QvBattleRd8(w, 0xAC11 + i), finished = QvBattleRd8(w, 0xAC24 + i);
  const uint8_t speed = QvBattleRd8(w, 0xA324 + i);
  // The turn comes first, so the step below already follows the new heading. X uses the sine a
  // quarter turn (64) ahead, which is the cosine.
  QvAscTurnToward(&heading, &finished, QvBattleRd8(w, 0xAC37 + i), speed, b);
  QvBattleWr8(w, 0xAC11 + i, heading);
  QvBattleWr8(w, 0xAC24 + i, finished);
  *x += Signed(QvAscRomSinScale(heading + 64, speed));
  *y += Signed(QvAscRomSinScale(heading, speed));
  return QvAscFaceOf(heading);
}

// The hop-slide's step of slot i: the accumulators move along the line,
// four vertical sub-steps move the height, rising until the speed is spent
// (the done count rises at the apex) and falling until it is back; the
// position along the line and the height's pixels returned.
void HopSlideStep(QvWram* w, uint32_t i, uint32_t done, int32_t* x, int32_t* y, int32_t* pixels) {
  // 8.8 fixed point: the high byte is added to the start point below, so fractions carry over
  // between steps and no rounding error builds up.
  const uint16_t accX = uint16_t(QvBattleRd16(w, 0xA8D4 + 2 * i) + QvBattleRd16(w, 0xA888 + 2 * i));
  const uint16_t accY = uint16_t(QvBattleRd16(w, 0xA8FA + 2 * i) + QvBattleRd16(w, 0xA8AE + 2 * i));
  QvBattleWr16(w, 0xA8D4 + 2 * i, accX);
  QvBattleWr16(w, 0xA8FA + 2 * i, accY);
  const uint32_t sp = 0xA920 + 4 * i, ht = 0xA96C + 4 * i;
  // The speed is held in 64 bits so that the subtraction below can go under zero and still compare
  // correctly.
  int64_t speed = int64_t(QvBattleRd16(w, sp)) | int64_t(QvBattleRd16(w, sp + 2)) << 16;
  uint32_t height = uint32_t(QvBattleRd16(w, ht)) | uint32_t(QvBattleRd16(w, ht + 2)) << 16;
  const int64_t change = QvBattleRd16(w, 0xA9B8 + 2 * i), reload = QvBattleRd16(w, 0xAA3D + 2 * i);
  uint16_t falling = QvBattleRd16(w, 0xA9DE + 2 * i);
  for (int32_t n = 0; n < 4; n++) {
    if (!falling) {
      speed -= change;
      // The apex comes once less than one change is left: from speed 1000 with change 300 the
      // sub-steps give 700, 400, and then 100, which is cut to 0 and turns the hop.
      if (speed < change) {
        speed = 0;
        falling = 1;
        Rise(w, done);
      }
    } else {
      speed += change;
      // Past 16 bits the fall is over and a new rise starts at the reload speed.
      if (speed > 0xFFFF) {
        speed = reload;
        falling = 0;
      }
    }
    // Uses the direction after a turn in this same sub-step, so the bounce already adds the reload
    // speed. The height is 16.16, and its upper word holds the pixels.
    height = falling ? height - uint32_t(speed) : height + uint32_t(speed);
  }
  QvBattleWr16(w, sp, uint16_t(speed));
  QvBattleWr16(w, sp + 2, uint16_t(uint64_t(speed) >> 16));
  QvBattleWr16(w, ht, uint16_t(height));
  QvBattleWr16(w, ht + 2, uint16_t(height >> 16));
  QvBattleWr16(w, 0xA9DE + 2 * i, falling);
  *x = (QvBattleRd8(w, 0xA35D + i) + (accX >> 8)) & 0xFF;
  *y = (QvBattleRd8(w, 0xA370 + i) + (accY >> 8)) & 0xFF;
  *pixels = int32_t((height >> 16) & 0xFF);
}

// Inside the landing box of half-size box around slot i's target.
int Landing(QvWram* w, uint32_t i, int32_t x, int32_t y, int32_t box) {
  // Box 1 asks for the exact point; box 16 allows up to 15 pixels on both axes.
  return Abs(x - QvBattleRd8(w, 0xA383 + i)) < box && Abs(y - QvBattleRd8(w, 0xA396 + i)) < box;
}

void CmbStep(QvBattleContext* ctx, int32_t c, int rom) {
  QvWram* w = ctx->wram;
  const uint32_t s = uint32_t(c);
  const uint8_t mode = QvBattleRd8(w, 0xA86D + s);
  int32_t x = QvBattleRd8(w, 0x1D0C + s), y = QvBattleRd8(w, 0x1D23 + s);
  switch (mode) {
    case 3:
    case 5: {
      // The sweep is over once the done count is nonzero, and without a ROM there is no sine table
      // to turn by.
      if (!rom || QvBattleRd8(w, 0xA19D + s)) return;
      // The angle moves before it is used, which is why QvAscOrbitCmbArm starts it one step
      // behind.
      const uint8_t angle = uint8_t(QvBattleRd8(w, 0xAA9A + s) + QvBattleRd8(w, 0xAAD3 + s));
      const uint8_t r = QvBattleRd8(w, 0xAAE6 + s);
      QvBattleWr8(w, 0xAA9A + s, angle);
      // Mode 5 halves the vertical radius and so draws an ellipse. The orbit goes to the display
      // offsets and leaves the position at the centre.
      QvBattleWr8(w, 0xA4AF + s, QvAscRomSinScale(angle, mode == 5 ? r >> 1 : r));
      QvBattleWr8(w, 0xA4A4 + s, QvAscRomSinScale(angle + 64, r));
      const uint16_t left = uint16_t(QvBattleRd16(w, 0xAAAD + 2 * s) - 1);
      QvBattleWr16(w, 0xAAAD + 2 * s, left);
      if (!left) Rise(w, 0xA19D + s);
      break;
    }
    case 6: {
      if (!rom) return;
      const uint8_t frames = uint8_t(QvBattleRd8(w, 0xAB13 + s) - 1);
      QvBattleWr8(w, 0xAB13 + s, frames);
      // When the time is up, the offsets go back to zero and the slot switches itself off; the
      // done count is not touched.
      if (!frames) {
        QvBattleWr8(w, 0xA4A4 + s, 0);
        QvBattleWr8(w, 0xA4AF + s, 0);
        QvBattleWr8(w, 0xA337 + s, 0);
      } else {
        const uint8_t period = uint8_t(QvBattleRd8(w, 0xAB29 + s) - 1);
        QvBattleWr8(w, 0xAB29 + s, period);
        if (!period) {
          QvBattleWr8(w, 0xAB29 + s, QvBattleRd8(w, 0xAB34 + s));
          const uint8_t was = QvBattleRd8(w, 0xAB3F + s), phase = uint8_t(was ^ 1);
          QvBattleWr8(w, 0xAB3F + s, phase);
          const uint8_t h = QvBattleRd8(w, 0xA5AA + s), amp = QvBattleRd8(w, 0xAB1E + s);
          // The phase flips once a period and only the change from 1 to 0 pushes the body out
          // along its heading; the other flip puts it back at zero.
          const int out = was == 1 && phase == 0;
          QvBattleWr8(w, 0xA4A4 + s, out ? QvAscRomSinScale(h + 64, amp) : 0);
          QvBattleWr8(w, 0xA4AF + s, out ? QvAscRomSinScale(h, amp) : 0);
        }
      }
      // Combatant 9 shakes with combatant 3 when $A113 makes them one body.
      if (c == 3 && QvBattleRd8(w, 0xA113)) {
        // $A4A7 and $A4AD are the X offsets of combatants 3 and 9, $A4B2 and $A4B8 the Y offsets.
        QvBattleWr8(w, 0xA4AD, QvBattleRd8(w, 0xA4A7));
        QvBattleWr8(w, 0xA4B8, QvBattleRd8(w, 0xA4B2));
      }
      break;
    }
    case 7: {
      // Within 15 pixels on both axes counts as arrived. The slot stays active, so the done count
      // rises again on later due ticks.
      if (Abs(x - QvBattleRd8(w, 0xA383 + s)) < 16 && Abs(y - QvBattleRd8(w, 0xA396 + s)) < 16) {
        Rise(w, 0xA19D + s);
        return;
      }
      // HomingStep changes x and y and returns the facing, so it has to run before the position is
      // written. This mode leaves the hop offset alone.
      QvAscFaceSet(ctx, c, HomingStep(w, s, &x, &y));
      QvBattleWr8(w, 0x1D0C + s, uint8_t(x));
      QvBattleWr8(w, 0x1D23 + s, uint8_t(y));
      return;
    }
    case 4: {
      const int started = QvBattleRd8(w, 0xAB00 + s) != 0;
      // Landing is tested only while falling and in two stages: first a loose box of 16, then,
      // once $AB00 is set, the exact target.
      if (QvBattleRd16(w, 0xA9DE + 2 * s) && Landing(w, s, x, y, started ? 1 : 16)) {
        if (started) {
          Rise(w, 0xA19D + s);
          return;
        }
        // The offset is a negative byte, so values above 231 mean 1 to 24 pixels off the ground.
        // Until then the hop goes on even inside the box.
        if (QvBattleRd8(w, 0xA4AF + s) > 231) {
          Rise(w, 0xA19D + s);
          QvBattleWr8(w, 0xAB00 + s, 1);
          return;
        }
      }
      int32_t pixels = 0;
      HopSlideStep(w, s, 0xA19D + s, &x, &y, &pixels);
      // A zero word at $AA04 doubles the height shown, not the stored height.
      if (!QvBattleRd16(w, 0xAA04 + 2 * s)) pixels *= 2;
      QvBattleWr8(w, 0x1D0C + s, uint8_t(x));
      QvBattleWr8(w, 0x1D23 + s, uint8_t(y));
      // Up is negative on the screen, hence the sign.
      QvBattleWr8(w, 0xA4AF + s, uint8_t(-pixels));
      break;
    }
    default:
      return;
  }
  // Reached by the modes that write the Y offset, so that the context's signed hop agrees with the
  // byte at $A4AF.
  ctx->ascCmbHop[c] = Signed(QvBattleRd8(w, 0xA4AF + s));
}

void ObjUndriven(int32_t k, int32_t mode) {
  if (g_undrivenSaid) return;
  g_undrivenSaid = 1;
  fprintf(stderr, "effmover: slot %d in mode %d (CF/F02E[%d]) -- only modes 0, 3, 4, 5 and 7 are driven here\n", k,
          mode, mode);
}

// Writes whole words, which clears the high byte when the caller passes a value of 0 to 255.
void ObjSet(QvWram* w, uint32_t k, int32_t x, int32_t y) {
  QvBattleWr16(w, 0xA240 + 2 * k, uint16_t(x));
  QvBattleWr16(w, 0xA250 + 2 * k, uint16_t(y));
}

// The orbit's draw order of the object against its combatant: in front on
// the lower half of the turn, behind on the upper. The table holds eleven
// combatants a row: an object whose combatant is none (above 10) would land
// in another object's row or past the table, on the attachment bytes, so it
// orders nothing.
void OrbitOrder(QvBattleContext* ctx, uint32_t k, uint8_t angle) {
  QvWram* w = ctx->wram;
  const uint8_t cmb = QvBattleRd8(w, 0xAB4F + k);
  if (cmb > 10) return;
  // Object 2 with combatant 3 uses entry 3 + 22 = 25; the last valid entry is 10 + 77 = 87.
  const uint32_t idx = (cmb + 11 * k) & 0xFF;
  // Only the top two bits carry the order; the low six are kept.
  const uint8_t v = uint8_t((angle < 128 ? 0x80 : 0x40) | (QvBattleRd8(w, 0xA3DF + idx) & 0x3F));
  QvBattleWr8(w, 0xA3DF + idx, v);
  if (!ctx->snapHeld && idx < sizeof ctx->latch.fxBlock) ctx->latch.fxBlock[idx] = v;
}

// One step of object k's slot; 0 when the mode is not one the objects run.
int ObjStep(QvBattleContext* ctx, uint32_t k, uint8_t mode, int rom) {
  QvWram* w = ctx->wram;
  // The object's mover tables are indexed by slot 11 + k, but its done byte and its own position
  // by k.
  const uint32_t i = 11 + k, done = 0xA1E0 + k;
  switch (mode) {
    case 0: {
      if (QvBattleRd8(w, done)) return 1;
      const uint8_t frames = QvBattleRd8(w, 0xABF6 + k);
      // Done is set on the due tick after the last step, not together with it: one frame left
      // moves now and finishes next time.
      if (!frames) {
        QvBattleWr8(w, done, 1);
        return 1;
      }
      const uint16_t accX = uint16_t(QvBattleRd16(w, 0xA8D4 + 2 * i) + QvBattleRd16(w, 0xA888 + 2 * i));
      const uint16_t accY = uint16_t(QvBattleRd16(w, 0xA8FA + 2 * i) + QvBattleRd16(w, 0xA8AE + 2 * i));
      QvBattleWr16(w, 0xA8D4 + 2 * i, accX);
      QvBattleWr16(w, 0xA8FA + 2 * i, accY);
      ObjSet(w, k, (QvBattleRd8(w, 0xA35D + i) + (accX >> 8)) & 0xFF, (QvBattleRd8(w, 0xA370 + i) + (accY >> 8)) & 0xFF);
      QvBattleWr8(w, 0xABF6 + k, uint8_t(frames - 1));
      return 1;
    }
    case 7: {
      int32_t x = int16_t(QvBattleRd16(w, 0xA240 + 2 * k)), y = int16_t(QvBattleRd16(w, 0xA250 + 2 * k));
      // An object left of or above the screen is measured from 0 for the arrival test, while the
      // homing step below gets its real signed position.
      const int32_t dx = (x < 0 ? 0 : x) - QvBattleRd8(w, 0xA383 + i);
      const int32_t dy = (y < 0 ? 0 : y) - QvBattleRd8(w, 0xA396 + i);
      if (Abs(dx) < 16 && Abs(dy) < 16) {
        QvBattleWr8(w, done, 1);
        return 1;
      }
      QvBattleWr8(w, 0xA230 + k, HomingStep(w, i, &x, &y));
      ObjSet(w, k, x, y);
      return 1;
    }
    case 4: {
      const int started = QvBattleRd8(w, 0xAB0B + k) != 0;
      const int32_t x0 = QvBattleRd8(w, 0xA240 + 2 * k), y0 = QvBattleRd8(w, 0xA250 + 2 * k);
      // The first landing test allows 23 pixels on both axes; after it $AB0B asks for the exact
      // point. Later ticks keep moving the object until it stands there.
      if (QvBattleRd16(w, 0xA9DE + 2 * i) && Landing(w, i, x0, y0, started ? 1 : 24)) {
        QvBattleWr8(w, done, 1);
        QvBattleWr8(w, 0xAB0B + k, 1);
        return 1;
      }
      int32_t x = 0, y = 0, pixels = 0;
      HopSlideStep(w, i, done, &x, &y, &pixels);
      // An object has no display offset for its height, so the hop is taken off its Y, twice when
      // the word at $AA1A is zero.
      y -= pixels;
      if (!QvBattleRd16(w, 0xAA1A + 2 * k)) y -= pixels;
      ObjSet(w, k, x, y & 0xFF);
      return 1;
    }
    case 3:
    case 5: {
      if (!rom || QvBattleRd8(w, done)) return 1;
      const uint8_t old = QvBattleRd8(w, 0xAA9A + i);
      // The order follows the angle from before this step.
      if (mode == 5) OrbitOrder(ctx, k, old);
      const uint8_t angle = uint8_t(old + QvBattleRd8(w, 0xAAD3 + i)), r = QvBattleRd8(w, 0xAAE6 + i);
      QvBattleWr8(w, 0xAA9A + i, angle);
      // The centre is fixed at $AA74 and $AA87 and the object's own position moves, unlike a
      // combatant's orbit. Only the low bytes are written.
      QvBattleWr8(w, 0xA250 + 2 * k, uint8_t(QvBattleRd8(w, 0xAA87 + i) + QvAscRomSinScale(angle, mode == 5 ? r >> 1 : r)));
      QvBattleWr8(w, 0xA240 + 2 * k, uint8_t(QvBattleRd8(w, 0xAA74 + i) + QvAscRomSinScale(angle + 64, r)));
      const uint16_t left = uint16_t(QvBattleRd16(w, 0xAAAD + 2 * i) - 1);
      QvBattleWr16(w, 0xAAAD + 2 * i, left);
      if (!left) QvBattleWr8(w, done, 1);
      return 1;
    }
    default:
      return 0;
  }
}

}  // namespace

void QvAscMoverSlotsTraceTestReset() { g_undrivenSaid = 0; }

uint8_t QvAscRomSinScale(int32_t angle, int32_t r) {
  QvBattleRomView v;
  // A turn has 256 angles, and the table holds four bytes for each, of which the first is used.
  const int32_t a = angle & 0xFF, off = kQvBattleRomSinTab + 4 * a;
  if (!QvBattleRomViewGet(&v) || !QvBattleRomHolds(v, off, 1)) return 0;
  const int32_t m = QvBattleRomAt8(v, off);
  // The second half of the turn is negative. With a table byte of 255 and r = 32 the product is
  // 8160, giving 31; negated, the shift rounds down to -32, returned as 0xE0.
  return uint8_t(((a < 128 ? m : -m) * (r & 0xFF)) >> 8);
}

void QvAscTurnToward(uint8_t* heading, uint8_t* finished, int32_t direction, int32_t n, int32_t b) {
  if (!heading || !finished) return;
  b &= 0xFF;
  // Once the heading has caught the bearing, it sticks to it and follows the target without a
  // turning limit.
  if (*finished) {
    *heading = uint8_t(b);
    return;
  }
  // A count of 0 means 256 steps, a full turn, so the bearing is always reached. Headings wrap as
  // bytes: 250 counting up by 6 arrives at 0.
  const int32_t steps = (n & 0xFF) ? (n & 0xFF) : 256;
  for (int32_t i = 0; i < steps; i++) {
    if (*heading == b) break;
    *heading = uint8_t(*heading + (direction ? -1 : 1));
  }
  if (*heading == b) *finished = 1;
}

void QvAscCmbMoverTick(QvBattleContext* ctx) {
  if (!ctx || !ctx->wram) return;
  QvWram* w = ctx->wram;
  const int rom = HasRom();
  // Combatant 9 comes before 3, so the shake that 3 copies onto 9 is the one left standing after
  // the tick.
  for (int32_t c = 10; c >= 0; c--) {
    const uint32_t s = uint32_t(c);
    // The active byte is tested first, so an idle slot's countdown stands still.
    if (!QvBattleRd8(w, 0xA337 + s) || !SlotDue(w, s)) continue;
    CmbStep(ctx, c, rom);
  }
}

void QvAscObjMoverTick(QvBattleContext* ctx) {
  if (!ctx || !ctx->wram) return;
  // The combatants move first within this call; calling QvAscCmbMoverTick as well would step them
  // twice.
  QvAscCmbMoverTick(ctx);
  QvWram* w = ctx->wram;
  const int rom = HasRom();
  for (int32_t k = 7; k >= 0; k--) {
    const uint32_t u = uint32_t(k), i = 11 + u;
    const uint8_t mode = QvBattleRd8(w, 0xA86D + i);
    // Mode 2 is passed over without a message, and its countdown does not run.
    if (!QvBattleRd8(w, 0xA337 + i) || mode == 2) continue;
    if (mode != 0 && mode != 3 && mode != 4 && mode != 5 && mode != 7) {
      ObjUndriven(k, mode);
      continue;
    }
    if (!SlotDue(w, i)) continue;
    ObjStep(ctx, u, mode, rom);
    // The track's copy of the position is refreshed on every due tick and keeps the low bytes
    // only.
    ctx->ascTrackX[8 + k] = QvBattleRd8(w, 0xA240 + 2 * u);
    ctx->ascTrackY[8 + k] = QvBattleRd8(w, 0xA250 + 2 * u);
  }
}

void QvAscObjAttach(QvBattleContext* ctx, const uint8_t attach[8]) {
  if (!ctx || !ctx->wram || !attach) return;
  QvWram* w = ctx->wram;
  // Objects follow each other's positions from before this pass.
  uint16_t ox[8], oy[8];
  // If object 2 follows object 5 while 5 follows a combatant, 2 gets the place 5 had before and
  // trails by one pass.
  for (uint32_t k = 0; k < 8; k++) {
    ox[k] = QvBattleRd16(w, 0xA240 + 2 * k);
    oy[k] = QvBattleRd16(w, 0xA250 + 2 * k);
  }
  for (int32_t k = 7; k >= 0; k--) {
    const uint8_t a = attach[k];
    uint16_t x = 0, y = 0;
    // Codes 0 to 10 name a combatant and 0x40 to 0x47 an object, so 0x42 follows object 2. Other
    // codes leave the object and its track position as they are.
    if (a <= 10) {
      // Where the frame's picture shows the combatant.
      uint8_t px = 0, py = 0;
      // Without a pinned position the live one from WRAM is used.
      if (!QvBattleSnapPinnedPos(ctx, a, &px, &py)) {
        px = QvBattleRd8(w, 0x1D0C + a);
        py = QvBattleRd8(w, 0x1D23 + a);
      }
      x = px;
      y = py;
    } else if (a >= 0x40 && a <= 0x47) {
      x = ox[a - 0x40];
      y = oy[a - 0x40];
    } else {
      continue;
    }
    ObjSet(w, uint32_t(k), x, y);
    ctx->ascTrackX[8 + k] = x & 0xFF;
    ctx->ascTrackY[8 + k] = y & 0xFF;
  }
}
