// The afterimages: each combatant's ring of its last four positions,
// recorded at one rate and drawn as its trail at another; and the movers'
// two per-frame dump lines.
#include <cstdio>
#include <cstring>

#include "base/env_switch.h"
#include "battle/asc_movers.h"
#include "battle/battle_wram.h"

namespace {

QvEnvSwitch g_trailTrace{"QV_TRAILTRACE"};
QvEnvSwitch g_orbitTrace{"QV_BATTLE_ORBTRACE"};
QvEnvSwitch g_m4Trace{"QV_BATTLE_M4TRACE"};

// The ring's entries, newest first: low and high bytes of X and of Y.
constexpr uint32_t kRingXLo[4] = {0xAB93, 0xABA9, 0xABBF, 0xABD5};
// Each address heads 11 bytes, one per combatant 0-10. The low bytes of one entry lie 0x16 past
// the previous entry's, with Y 11 bytes after X, and the high bytes repeat that layout in their
// own block.
constexpr uint32_t kRingXHi[4] = {0xAC64, 0xAC7A, 0xAC90, 0xACA6};
constexpr uint32_t kRingYLo[4] = {0xAB9E, 0xABB4, 0xABCA, 0xABE0};
constexpr uint32_t kRingYHi[4] = {0xAC6F, 0xAC85, 0xAC9B, 0xACB1};

int16_t RingX(const QvWram* w, int32_t j, uint32_t c) {
  // The cast to int16_t gives the sign back, so a low byte of 0xFE with a high byte of 0xFF reads
  // as -2, a position left of the origin.
  return int16_t(QvBattleRd8(w, kRingXLo[j] + c) | QvBattleRd8(w, kRingXHi[j] + c) << 8);
}
int16_t RingY(const QvWram* w, int32_t j, uint32_t c) {
  return int16_t(QvBattleRd8(w, kRingYLo[j] + c) | QvBattleRd8(w, kRingYHi[j] + c) << 8);
}
// The ring of combatant c, newest first, into x and y.
void RingRead(const QvWram* w, uint32_t c, int16_t x[4], int16_t y[4]) {
  for (int32_t j = 0; j < 4; j++) {
    x[j] = RingX(w, j, c);
    y[j] = RingY(w, j, c);
  }
}
// Keeps the low 16 bits of each coordinate in two's complement, so -3 is stored as 0xFD and 0xFF
// and RingX or RingY reads it back as -3.
void RingSet(QvWram* w, int32_t j, uint32_t c, int32_t x, int32_t y) {
  QvBattleWr8(w, kRingXLo[j] + c, uint8_t(x));
  QvBattleWr8(w, kRingXHi[j] + c, uint8_t(x >> 8));
  QvBattleWr8(w, kRingYLo[j] + c, uint8_t(y));
  QvBattleWr8(w, kRingYHi[j] + c, uint8_t(y >> 8));
}

// Appends " name=" and n bytes, `stride` apart from `at`.
int32_t Bytes(char* out, int32_t len, int32_t cap, const QvWram* w, const char* name, uint32_t at, int32_t n,
              uint32_t stride = 1) {
  // snprintf returns the length it wanted, not what it wrote, so len can end up past cap. Testing
  // len against cap before each write keeps cap - len from going negative; a full line is cut
  // short and later calls add nothing.
  if (len < cap) len += snprintf(out + len, size_t(cap - len), "%s", name);
  for (int32_t i = 0; i < n && len < cap; i++)
    len += snprintf(out + len, size_t(cap - len), "%02X", QvBattleRd8(w, at + stride * uint32_t(i)));
  return len;
}

}  // namespace

void QvAscTrailsTraceTestReset() {
  QvEnvForget(&g_trailTrace);
  QvEnvForget(&g_orbitTrace);
  QvEnvForget(&g_m4Trace);
}

// Records one new position for each combatant whose $A192 byte is set and whose countdown at $AB72
// runs out. The copy for drawing is refreshed only if trailOn is set, and QvAscTrailStep writes
// that flag, so the order of the two calls within a frame matters.
void QvAscAfterimageTick(QvBattleContext* ctx) {
  if (!ctx || !ctx->wram) return;
  QvWram* w = ctx->wram;
  if (!QvBattleRd8(w, 0xA013)) return;
  for (int32_t c = 10; c >= 0; c--) {
    const uint32_t s = uint32_t(c);
    if (!QvBattleRd8(w, 0xA192 + s)) continue;
    // The countdown is a byte: 1 runs out on this call, while 0 wraps to 255 and needs 256 calls.
    const uint8_t left = uint8_t(QvBattleRd8(w, 0xAB72 + s) - 1);
    QvBattleWr8(w, 0xAB72 + s, left);
    if (left) continue;
    QvBattleWr8(w, 0xAB72 + s, QvBattleRd8(w, 0xAB67 + s));
    // Shifts from the oldest entry down, so each position is copied before it is overwritten.
    // Going upwards would spread entry 0 over the whole ring.
    for (int32_t j = 3; j > 0; j--) RingSet(w, j, s, RingX(w, j - 1, s), RingY(w, j - 1, s));
    // An unsigned position byte plus a signed offset runs from -128 to 382, which is why the ring
    // needs two bytes. A position of 0x10 with an offset of 0xE0 gives 16 - 32 = -16.
    const int32_t x = QvBattleRd8(w, 0x1D0C + s) + int8_t(QvBattleRd8(w, 0xA4A4 + s));
    const int32_t y = QvBattleRd8(w, 0x1D23 + s) + int8_t(QvBattleRd8(w, 0xA4AF + s));
    RingSet(w, 0, s, x, y);
    // The drawn flag as the last frame left it.
    if (ctx->trailOn[c]) RingRead(w, s, ctx->trailRingX[c], ctx->trailRingY[c]);
  }
}

// Runs its own countdown at $AB88, reloaded from $AB7D, apart from the recording one. While
// snapHeld is set it returns before touching anything, so the flags and countdowns stay as they
// were.
void QvAscTrailStep(QvBattleContext* ctx) {
  if (!ctx || !ctx->wram || ctx->snapHeld) return;
  QvWram* w = ctx->wram;
  const uint8_t acting = QvBattleRd8(w, 0xA013);
  for (int32_t c = 0; c <= 10; c++) {
    const uint32_t s = uint32_t(c);
    // Cleared first for each combatant, so a trail is on only for the call in which its countdown
    // ran out.
    ctx->trailOn[c] = 0;
    if (!acting || !QvBattleRd8(w, 0xA192 + s)) continue;
    const uint8_t left = uint8_t(QvBattleRd8(w, 0xAB88 + s) - 1);
    QvBattleWr8(w, 0xAB88 + s, left);
    if (left) continue;
    QvBattleWr8(w, 0xAB88 + s, QvBattleRd8(w, 0xAB7D + s));
    RingRead(w, s, ctx->trailX[c], ctx->trailY[c]);
    ctx->trailOn[c] = 1;
    if (QvEnvSet(&g_trailTrace))
      fprintf(stderr, "trail f%d cmb%d x %d %d %d %d y %d %d %d %d\n", ctx->frame, c, ctx->trailX[c][0],
              ctx->trailX[c][1], ctx->trailX[c][2], ctx->trailX[c][3], ctx->trailY[c][0], ctx->trailY[c][1],
              ctx->trailY[c][2], ctx->trailY[c][3]);
  }
}

void QvAscOrbitTrace(QvBattleContext* ctx) {
  if (!ctx || !ctx->wram || !QvEnvOn(&g_orbitTrace)) return;
  const QvWram* w = ctx->wram;
  int any = 0;
  // The line is printed only when some slot has a nonzero $A342 byte and mode 3 or 5 at $A878.
  for (uint32_t k = 0; k < 8; k++) {
    const uint8_t mode = QvBattleRd8(w, 0xA878 + k);
    any |= QvBattleRd8(w, 0xA342 + k) && (mode == 3 || mode == 5);
  }
  if (!any) return;
  char line[512];
  int32_t n = snprintf(line, sizeof line, "orbit f%d", ctx->frame);
  const int32_t cap = int32_t(sizeof line);
  // A stride of 2 takes every other byte, here $A240, $A242 and so on up to $A24E.
  n = Bytes(line, n, cap, w, " A240=", 0xA240, 8, 2);
  n = Bytes(line, n, cap, w, " A250=", 0xA250, 8, 2);
  n = Bytes(line, n, cap, w, " AAA5=", 0xAAA5, 8);
  n = Bytes(line, n, cap, w, " AAC3=", 0xAAC3, 8, 2);
  n = Bytes(line, n, cap, w, " A1E0=", 0xA1E0, 8);
  n = Bytes(line, n, cap, w, " AA7F=", 0xAA7F, 8);
  n = Bytes(line, n, cap, w, " AA92=", 0xAA92, 8);
  Bytes(line, n, cap, w, " A342=", 0xA342, 8);
  fprintf(stderr, "%s\n", line);
}

void QvAscM4Trace(QvBattleContext* ctx) {
  if (!ctx || !ctx->wram || !ctx->ascArmed || !QvEnvOn(&g_m4Trace)) return;
  const QvWram* w = ctx->wram;
  char line[1024];
  const int32_t cap = int32_t(sizeof line);
  int32_t n = snprintf(line, sizeof line, "m4 f%d", ctx->frame);
  n = Bytes(line, n, cap, w, " A240=", 0xA240, 8, 2);
  n = Bytes(line, n, cap, w, " A250=", 0xA250, 8, 2);
  n = Bytes(line, n, cap, w, " A1E0=", 0xA1E0, 8);
  n = Bytes(line, n, cap, w, " A342=", 0xA342, 8);
  n = Bytes(line, n, cap, w, " A878=", 0xA878, 8);
  n = Bytes(line, n, cap, w, " A9F4=", 0xA9F4, 8, 2);
  // The heights' pixel words, high byte first.
  if (n < cap) n += snprintf(line + n, size_t(cap - n), " A99A=");
  for (uint32_t k = 0; k < 8 && n < cap; k++)
    n += snprintf(line + n, size_t(cap - n), "%02X%02X", QvBattleRd8(w, 0xA99B + 4 * k), QvBattleRd8(w, 0xA99A + 4 * k));
  // The arc's two counters as words, high byte first; the apex and the
  // stored point as (x, y).
  if (n < cap)
    n += snprintf(line + n, size_t(cap - n), " AAFC=%02X%02X AAFE=%02X%02X AAF9=%02X%02X 5D9E=%02X%02X",
                  QvBattleRd8(w, 0xAAFD), QvBattleRd8(w, 0xAAFC), QvBattleRd8(w, 0xAAFF), QvBattleRd8(w, 0xAAFE),
                  QvBattleRd8(w, 0xAAF9), QvBattleRd8(w, 0xAAFA), QvBattleRd8(w, 0x5D9E), QvBattleRd8(w, 0x5D9F));
  // From here most runs have 11 entries, one per combatant. These two are the same position bytes
  // that QvAscAfterimageTick adds its offsets to.
  n = Bytes(line, n, cap, w, " LX=", 0x1D0C, 11);
  n = Bytes(line, n, cap, w, " LY=", 0x1D23, 11);
  n = Bytes(line, n, cap, w, " A4AF=", 0xA4AF, 11);
  n = Bytes(line, n, cap, w, " A19D=", 0xA19D, 11);
  n = Bytes(line, n, cap, w, " A86D=", 0xA86D, 11);
  n = Bytes(line, n, cap, w, " A9DE=", 0xA9DE, 11, 2);
  n = Bytes(line, n, cap, w, " A337=", 0xA337, 11);
  n = Bytes(line, n, cap, w, " AB0B=", 0xAB0B, 8);
  n = Bytes(line, n, cap, w, " ABF6=", 0xABF6, 8);
  Bytes(line, n, cap, w, " AB00=", 0xAB00, 11);
  fprintf(stderr, "%s\n", line);
}
