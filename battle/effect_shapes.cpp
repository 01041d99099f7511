// The effect shapes: triangles from their centre, radii, tilts and angles,
// the spinning and rotated solids with their perspective pull, and the quads
// around a target box, each rasterised into this frame's window table.
#include "battle/effect_windows.h"

#include "battle/battle_wram.h"
#include "data/rom_image.h"
#include "data/rom_view.h"
#include "field/wram.h"

namespace {

constexpr int32_t kModels = 0x11EC5F;

uint8_t Rd(const QvWram* w, uint32_t off) { return QvBattleRd8(w, off & 0xFFFF); }
void Wr(QvWram* w, uint32_t off, uint32_t v) { QvBattleWr8(w, off & 0xFFFF, v); }
void Add(QvWram* w, uint32_t off, uint8_t d) { Wr(w, off, Rd(w, off) + d); }

uint8_t Clamp8(int32_t v, int32_t lo, int32_t hi) { return uint8_t(v < lo ? lo : v > hi ? hi : v); }

// The point ($CB06, $CB08, $CB0A), high bytes 0.
void ModelPoint(QvWram* w, uint8_t x, uint8_t y, uint8_t z) {
  const uint8_t p[3] = {x, y, z};
  for (uint32_t k = 0; k < 3; k++) {
    Wr(w, 0xCB06 + 2 * k, p[k]);
    Wr(w, 0xCB07 + 2 * k, 0);
  }
}

}  // namespace

// The target bearing: the clamp of the first box, then the bearing
// between target points 2 and 3.
void QvBfxTargetBearing(QvBattleContext* ctx) {
  if (!ctx || !ctx->wram) return;
  QvWram* w = ctx->wram;
  for (uint32_t k = 0; k < 4; k++) Wr(w, 0x5DA0 + k, Clamp8(Rd(w, 0x5DA0 + k), 8, k & 1 ? 212 : 248));
  int32_t len = 0;
  const uint8_t* rom = QvRomImageGet(&len);
  if (!rom) return;
  Wr(w, 0xCD08, QvBfxBearing(rom, len, Rd(w, 0x5DA4), Rd(w, 0x5DA5), Rd(w, 0x5DA6), Rd(w, 0x5DA7)));
}

void QvBfxTriRecalc(const uint8_t* rom, int32_t len, QvWram* w, int32_t i) {
  if (!rom || !w) return;
  const uint32_t s = uint32_t(i & 1);
  const uint8_t cx = Rd(w, 0xCAD4 + s), cy = Rd(w, 0xCAD6 + s), tx = Rd(w, 0xCAE0 + s), ty = Rd(w, 0xCAE2 + s);
  for (uint32_t k = 0; k < 3; k++) {
    const uint8_t a = Rd(w, 0xCAE4 + 2 * k + s), r = Rd(w, 0xCADA + 2 * k + s);
    Wr(w, 0xCAEC + 4 * k + s, uint8_t(cy + QvBfxEllipseMul(rom, len, uint8_t(a + 64), ty, r)));
    Wr(w, 0xCAEA + 4 * k + s, uint8_t(cx + QvBfxEllipseMul(rom, len, a, tx, r)));
  }
}

void QvBfxRotate3(const uint8_t* rom, int32_t len, QvWram* w) {
  if (!rom || !w) return;
  auto S = [&](uint8_t a, uint8_t r) { return uint8_t(QvBfxSinMul(rom, len, a, r)); };
  const uint8_t A = Rd(w, 0x0049), B = Rd(w, 0x004B), C = Rd(w, 0x004D);
  const uint8_t X = Rd(w, 0xCB06), Y = Rd(w, 0xCB08), Z = Rd(w, 0xCB0A);
  const uint8_t x1 = uint8_t(S(uint8_t(B + 64), X) + S(B, Z));
  const uint8_t z1 = uint8_t(S(uint8_t(B + 64), Z) + S(B, uint8_t(-X)));
  const uint8_t y1 = uint8_t(S(uint8_t(A + 64), Y) - S(A, z1));
  const uint8_t z2 = uint8_t(S(uint8_t(A + 64), z1) + S(A, Y));
  const uint8_t cy1 = S(C, y1);
  const uint8_t y2 = uint8_t(S(uint8_t(C + 64), y1) + S(C, x1));
  const uint8_t x2 = uint8_t(S(uint8_t(C + 64), x1) - cy1);
  Wr(w, 0xCAFE, x2);
  Wr(w, 0xCB00, y2);
  Wr(w, 0xCB02, z2);
  Wr(w, 0x0047, cy1);
}

uint8_t QvBfxPerspective(QvWram* w, int32_t v, int32_t s) {
  if (!w) return uint8_t(v);
  const uint8_t c = Rd(w, 0x0047), uv = uint8_t(v);
  const int8_t d = int8_t(uint8_t(uv - c));
  const uint8_t mag = uint8_t(uint32_t(d < 0 ? -d : d) * uint8_t(s) >> 8);
  const uint8_t out = d >= 0 ? uint8_t(c + mag) : uint8_t(c - mag);
  QvBattleWr16(w, 0x0045, uv);
  QvBattleWr16(w, 0x0049, uint16_t(int16_t(d)));
  QvBattleWr16(w, 0x004B, out);
  return out;
}

// The model point at $0049-$004D turned by solid s's three angles, then
// placed about its centre as corner k.
static void TurnAndPlace(const uint8_t* rom, int32_t len, QvWram* w, uint32_t s, uint32_t k) {
  Wr(w, 0x0049, Rd(w, 0xCAF6 + s));
  Wr(w, 0x004B, Rd(w, 0xCAF8 + s));
  Wr(w, 0x004D, Rd(w, 0xCAFA + s));
  QvBfxRotate3(rom, len, w);
  Wr(w, 0xCAEA + 4 * k + s, Rd(w, 0xCAD4 + s) + Rd(w, 0xCAFE));
  Wr(w, 0xCAEC + 4 * k + s, Rd(w, 0xCAD6 + s) + Rd(w, 0xCB00));
}

void QvBfxSolidDraw(QvBattleContext* ctx, int32_t i, int32_t mode) {
  if (!ctx || !ctx->wram) return;
  int32_t len = 0;
  const uint8_t* rom = QvRomImageGet(&len);
  if (!rom) return;
  QvWram* w = ctx->wram;
  const uint32_t s = uint32_t(i & 1);
  for (uint32_t k = 0; k < 3; k++) {
    const int32_t at = kModels + ((Rd(w, 0x004F) + 4 * int32_t(k)) & 0xFF);
    ModelPoint(w, QvRomByte(rom, len, at), QvRomByte(rom, len, at + 1),
               uint8_t(QvRomByte(rom, len, at + 2) + Rd(w, 0x0051)));
    TurnAndPlace(rom, len, w, s, k);
  }
  const uint32_t b = uint32_t(mode & 1);
  Wr(w, 0xCC64, b);
  const uint8_t scale = Rd(w, 0xCAFC + b);
  uint8_t v[6];
  for (uint32_t k = 0; k < 6; k++) {
    // X towards centre X, Y towards centre Y.
    Wr(w, 0x0047, Rd(w, (k & 1 ? 0xCAD6 : 0xCAD4) + b));
    v[k] = QvBfxPerspective(w, Rd(w, 0xCAEA + 2 * k + b), scale);
  }
  QvBfxTriRaster(ctx, v, 0);
}

// Op 0xA8: i, then the deltas of centre X and Y, depth, all three radii,
// the three rotation angles and the perspective scale.
void QvBfxTriSpin(QvBattleContext* ctx, const uint8_t b[9]) {
  if (!ctx || !ctx->wram || !b) return;
  QvWram* w = ctx->wram;
  const uint32_t s = uint32_t(b[0] & 1);
  Add(w, 0xCAD4 + s, b[1]);
  Add(w, 0xCAD6 + s, b[2]);
  Add(w, 0xCAD8 + s, b[3]);
  for (uint32_t k = 0; k < 3; k++) Add(w, 0xCADA + 2 * k + s, b[4]);
  Add(w, 0xCAF6 + s, b[5]);
  Add(w, 0xCAF8 + s, b[6]);
  Add(w, 0xCAFA + s, b[7]);
  Add(w, 0xCAFC + s, b[8]);
  int32_t len = 0;
  const uint8_t* rom = QvRomImageGet(&len);
  if (!rom) return;
  for (uint32_t k = 0; k < 3; k++) {
    const uint8_t a = Rd(w, 0xCAE4 + 2 * k + s), r = Rd(w, 0xCADA + 2 * k + s);
    ModelPoint(w, QvBfxSinHalf(rom, len, a, r), QvBfxSinHalf(rom, len, uint8_t(a + 64), r), Rd(w, 0xCAD8 + s));
    TurnAndPlace(rom, len, w, s, k);
  }
}

// The quad along the box at $5DA0 + box: its start and end each moved to
// both sides by the corner radius, across the target bearing.
void QvBfxQuadPlace(QvBattleContext* ctx, int32_t s, int32_t box) {
  if (!ctx || !ctx->wram) return;
  int32_t len = 0;
  const uint8_t* rom = QvRomImageGet(&len);
  if (!rom) return;
  QvWram* w = ctx->wram;
  const uint8_t bearing = Rd(w, 0xCD08), r = Rd(w, 0x5D8E);
  uint8_t l[4];
  for (int32_t k = 0; k < 4; k++) l[k] = uint8_t(QvBfxSinMul(rom, len, uint8_t(bearing - 64 * k), r));
  const uint32_t at = 0x5DA0 + uint32_t(box);
  const uint8_t x = Rd(w, at), y = Rd(w, at + 1), x2 = Rd(w, at + 2), y2 = Rd(w, at + 3);
  const uint8_t pts[8] = {uint8_t(x + l[0]),  uint8_t(y + l[1]),  uint8_t(x + l[2]),  uint8_t(y + l[3]),
                          uint8_t(x2 + l[0]), uint8_t(y2 + l[1]), uint8_t(x2 + l[2]), uint8_t(y2 + l[3])};
  const uint32_t q = uint32_t(s & 1);
  for (uint32_t k = 0; k < 4; k++) {
    Wr(w, 0xCD0D + 4 * k + q, pts[2 * k]);
    Wr(w, 0xCD0F + 4 * k + q, pts[2 * k + 1]);
  }
  QvBfxQuadRaster(ctx, s);
}
