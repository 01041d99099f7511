/*
 * Answers questions about single cells of a location's collision planes and keeps two pointers
 * that steer the probe: the installed record and an optional work RAM image. The probe needs a
 * record with a map whichever source it reads. With an image set it takes the property bytes from
 * there; otherwise QvFieldCollProps computes them from the planes. Neither pointer is owned here.
 */
#include "field/tile_probes.h"

#include "field/field_scene.h"
#include "field/field_state.h"
#include "field/wram.h"

static const QvFieldScene* g_map = nullptr;
static const QvWram* g_wram = nullptr;

void QvFieldTileProbeMapSet(const QvFieldScene* record) { g_map = record; }

const QvFieldScene* QvFieldTileProbeMapGet() { return g_map; }
// The probe's work RAM goes too when it is an image that the record's state
// owns, since that is freed with the state; the shared image stays known.
void QvFieldTileProbeMapForget(const QvFieldScene* record) {
  if (!record) return;
  if (g_map == record) g_map = nullptr;
  // The state is read through the record, so this has to run while record->state still points at a
  // live state.
  const QvFieldState* s = record->state;
  if (s && s->ownsWram && g_wram == s->wram) g_wram = nullptr;
}
void QvFieldTileProbeWramSet(const QvWram* w) { g_wram = w; }

static bool HasMap(const QvFieldScene* r) {
  return r && r->collision && r->collisionWidth > 0 && r->collisionHeight > 0;
}

static bool Inside(const QvFieldScene* r, int32_t x, int32_t y) {
  return HasMap(r) && x >= 0 && y >= 0 && x < r->collisionWidth && y < r->collisionHeight;
}

static void Put(uint8_t* out, uint8_t v) {
  if (out) *out = v;
}

int QvFieldCollProps(const QvFieldScene* r, int32_t x, int32_t y, uint8_t* p1, uint8_t* p2, uint8_t* p3) {
  Put(p1, 0);
  Put(p2, 0);
  Put(p3, 0);
  if (!Inside(r, x, y)) return 1;
  const size_t i = size_t(y) * size_t(r->collisionWidth) + size_t(x);
  const uint8_t a = r->collision[i];
  const uint8_t b = r->collisionB ? r->collisionB[i] : 0;
  const uint8_t c = r->collisionC ? r->collisionC[i] : 0;
  // The shift drops the top two bits: 0x41 gives 0x04.
  Put(p1, uint8_t(a << 2));
  Put(p2, uint8_t((b >> 1) & 0x50));
  // Plane C bit 1 lands in bit 4 and plane B bit 4 in bit 5, while B's bits 0-3 and 6 stay put: b
  // 0x10 with c 0x02 gives 0x30.
  Put(p3, uint8_t(((((c & 2) << 2) | (b & 0x10)) * 2) | (b & 0x4F)));
  return 0;
}

int QvFieldTileProbe(uint8_t* p1, uint8_t* p2, uint8_t* p3) {
  if (!HasMap(g_map)) return QvFieldCollProps(nullptr, 0, 0, p1, p2, p3);
  const QvWram* w = g_wram ? g_wram : QvWramGet();
  if (!w) return QvFieldCollProps(nullptr, 0, 0, p1, p2, p3);
  const uint32_t x = QvWramRead8(w, 0x7E1D67) & QvWramRead8(w, 0x7E1D1E);
  const uint32_t y = QvWramRead8(w, 0x7E1D69) & QvWramRead8(w, 0x7E1D1F);
  if (!g_wram) return QvFieldCollProps(g_map, int32_t(x), int32_t(y), p1, p2, p3);
  // Rows lie 256 bytes apart whatever the map's width: x 5, y 2 gives 0x205, so the first byte
  // comes from 0x7E32C5.
  const uint32_t i = 256 * y + x;
  Put(p1, QvWramRead8(w, 0x7E30C0 + i));
  Put(p2, QvWramRead8(w, 0x7E7000 + i));
  Put(p3, QvWramRead8(w, 0x7E7040 + i));
  return 0;
}

int QvFieldCollWalkable(const QvFieldScene* r, int32_t x, int32_t y) {
  if (!Inside(r, x, y)) return 0;
  // The whole byte is compared, so 3 passes here although QvFieldCollSolid, which tests bit 0,
  // returns 1 for it.
  return r->collision[size_t(y) * size_t(r->collisionWidth) + size_t(x)] != 1;
}

int QvFieldCollSolid(void* record, int tileX, int tileY) {
  const QvFieldScene* r = static_cast<const QvFieldScene*>(record);
  if (!Inside(r, tileX, tileY)) return 0;
  return r->collision[size_t(tileY) * size_t(r->collisionWidth) + size_t(tileX)] & 1;
}
