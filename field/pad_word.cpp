#include "field/pad_word.h"

#include <cmath>
#include <new>
#include <vector>

#include "base/env_switch.h"
#include "base/note.h"
#include "field/field_scene.h"
#include "field/field_state.h"
#include "field/player_walk.h"
#include "field/tile_probes.h"
#include "field/wram.h"

static QvFieldInputHooks g_hooks{};
static uint32_t g_said = 0;
static QvEnvSwitch g_runSw{"QV_RUN"};
static QvEnvSwitch g_holdSw{"QV_HOLDBTN"};

namespace {
struct HoldItem {
  uint16_t pad;
  int64_t first;  // frames [first, end)
  int64_t end;
};
}  // namespace
static std::vector<HoldItem> g_holds;
static bool g_holdsRead = false;

static QvWram* g_image = nullptr;  // the walk routine's own bank $7E
static int32_t g_steps = 0;

enum : uint32_t {
  kSaidPadRead = 1u << 0,
};
static void NotPorted(uint32_t which, const char* text) {
  if (g_said & which) return;
  g_said |= which;
  QvNote("%s", text);
}

void QvFieldInputHooksSet(const QvFieldInputHooks* hooks) {
  g_hooks = hooks ? *hooks : QvFieldInputHooks{};
  g_said = 0;
}

void QvFieldInputTestReset() {
  g_hooks = QvFieldInputHooks{};
  g_said = 0;
  QvEnvForget(&g_runSw);
  QvEnvForget(&g_holdSw);
  g_holds.clear();
  g_holdsRead = false;
  delete g_image;
  g_image = nullptr;
  g_steps = 0;
}

// ---- The pad word ----

uint16_t QvFieldHoldMaskToPad(uint32_t mask) {
  // The switch's mask bits 0-11, in order, name these pad bits.
  static const uint16_t kPad[12] = {kQvPadStart, kQvPadSelect, kQvPadY, kQvPadB,    kQvPadR,    kQvPadL,
                                    kQvPadX,     kQvPadA,      kQvPadRight, kQvPadLeft, kQvPadDown, kQvPadUp};
  uint16_t pad = 0;
  for (int i = 0; i < 12; i++)
    if (mask & (1u << i)) pad |= kPad[i];
  return pad;
}

static bool Blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

static int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// One unsigned number as scanf reads it (blanks first, an optional '+'; a
// '-' is not taken), saturating instead of overflowing. 0 when no digit.
static int Number(const char* t, int32_t len, int32_t* at, int base, uint32_t* out) {
  int32_t i = *at;
  while (i < len && Blank(t[i])) i++;
  if (i < len && t[i] == '+') i++;
  if (base == 16 && i + 2 < len && t[i] == '0' && (t[i + 1] == 'x' || t[i + 1] == 'X') && HexDigit(t[i + 2]) >= 0)
    i += 2;
  uint64_t v = 0;
  int digits = 0;
  for (; i < len; i++) {
    const int d = base == 16 ? HexDigit(t[i]) : (t[i] >= '0' && t[i] <= '9' ? t[i] - '0' : -1);
    if (d < 0) break;
    v = v * uint64_t(base) + uint64_t(d);
    if (v > 0xFFFFFFFFu) v = 0xFFFFFFFFu;
    digits++;
  }
  if (digits == 0) return 0;
  *out = uint32_t(v);
  *at = i;
  return 1;
}

int QvFieldHoldItemParse(const char* item, int32_t len, uint32_t* mask, uint32_t* start, uint32_t* length) {
  if (!item || len <= 0) return 0;
  int32_t i = 0;
  uint32_t m = 0, s = 0, n = 0;
  if (!Number(item, len, &i, 16, &m)) return 0;
  if (i >= len || item[i] != '@') return 0;
  i++;
  if (!Number(item, len, &i, 10, &s)) return 0;
  if (i >= len || item[i] != ':') return 0;
  i++;
  if (!Number(item, len, &i, 10, &n)) return 0;
  if (mask) *mask = m;
  if (start) *start = s;
  if (length) *length = n;
  return 1;
}

static void HoldsRead() {
  if (g_holdsRead) return;
  g_holdsRead = true;
  if (!QvEnvOn(&g_holdSw)) return;
  const char* v = QvEnvValue(&g_holdSw);
  for (const char* p = v;;) {
    const char* q = p;
    while (*q && *q != ',') q++;
    uint32_t mask, start, length;
    if (QvFieldHoldItemParse(p, int32_t(q - p), &mask, &start, &length))
      g_holds.push_back({QvFieldHoldMaskToPad(mask), int64_t(start), int64_t(start) + int64_t(length)});
    if (!*q) break;
    p = q + 1;
  }
}

uint16_t QvFieldPadWord(int active, int dx, int dy, int a, int b, int start, int x, int64_t frame) {
  uint16_t pad = 0;
  if (g_hooks.padRead) pad = g_hooks.padRead(g_hooks.user);
  else NotPorted(kSaidPadRead, "[field] no host pad installed: the pad word starts with no host buttons\n");
  if (active) {
    if (dx > 0) pad |= kQvPadRight;
    if (dx < 0) pad |= kQvPadLeft;
    if (dy > 0) pad |= kQvPadDown;
    if (dy < 0) pad |= kQvPadUp;
    if (a) pad |= kQvPadA;
    if (b) pad |= kQvPadB;
    if (start) pad |= kQvPadStart;
    if (x) pad |= kQvPadX;
    // Running is B held with the direction.
    if (QvEnvSet(&g_runSw) && (dx != 0 || dy != 0)) pad |= kQvPadB;
  }
  HoldsRead();
  for (const HoldItem& h : g_holds)
    if (h.first <= frame && frame < h.end) pad |= h.pad;
  return pad;
}

// ---- The lead's walk step ----

static QvWram* Image() {
  if (g_image) return g_image;
  g_image = new (std::nothrow) QvWram{};
  if (!g_image) return nullptr;
  // The walk's own gates (pad allowed, collision pass on) stay as a location
  // load leaves them: whether the lead may walk is decided before the walk.
  QvWramWrite8(g_image, 0x7E011F, 1);
  QvWramWrite8(g_image, 0x7E0120, 1);
  QvWramWrite8(g_image, 0x7E01EB, 0x80);
  return g_image;
}

QvWram* QvFieldLeadStepImage() { return g_image; }
QvWram* QvFieldLeadStepImageMake() { return Image(); }
int32_t QvFieldLeadStepCount() { return g_steps; }

// The frozen-lead rule: a latched or live $0117 with bit 7 set freezes the
// lead while $0119 is 0 or has bit 7 set; never while the frame is held or
// the field is suspended.
static int FrozenRule(const QvFieldState* s) {
  if (s->frameHeld || s->suspended) return 0;
  const uint8_t b = s->freezeLatched ? s->freezeByte : QvWramRead8(s->wram, 0x7E0117);
  const uint8_t bright = QvWramRead8(s->wram, 0x7E0119);
  return (b & 0x80) && (bright == 0 || (bright & 0x80)) ? 1 : 0;
}

// The walk's tile source during a step: the collision map's cell under the
// probe point, masked by the location's size as the game's tables are.
static const QvFieldScene* g_walkMap = nullptr;
static int MapProbe(QvWram* w, uint8_t* b1, uint8_t* b2, uint8_t* b3) {
  const int32_t col = QvWramRead8(w, 0x7E1D67) & QvWramRead8(w, 0x7E1D1E);
  const int32_t row = QvWramRead8(w, 0x7E1D69) & QvWramRead8(w, 0x7E1D1F);
  return QvFieldCollProps(g_walkMap, col, row, b1, b2, b3);
}

// A position in pixels as the game's word in 1/16 pixel, rounded to nearest
// and truncated to 16 bits.
static uint16_t PosWord(double v) {
  double d = v * 16.0 + 0.5;
  if (std::isnan(d)) d = 0;
  if (d < -2147483648.0) d = -2147483648.0;
  if (d > 2147483647.0) d = 2147483647.0;
  return uint16_t(uint32_t(int32_t(d)));
}

static int32_t SignedByte(uint8_t b) { return int32_t(int8_t(b)); }

// What the walk reads of the location and its objects, from the state's
// image into the private one.
static void FillFromState(QvWram* p, const QvWram* sw) {
  for (uint32_t a : {0x7E0197u, 0x7E0199u, 0x7E019Bu}) QvWramWrite8(p, a, QvWramRead8(sw, a));
  for (uint32_t n = 0; n < kQvFieldObjectMax; n++) {
    const uint32_t k = 2 * n;
    for (uint32_t a : {0x7E0F00u, 0x7E1100u, 0x7E1B01u}) QvWramWrite8(p, a + k, QvWramRead8(sw, a + k));
    for (uint32_t a : {0x7E1800u, 0x7E1880u}) QvWramWrite16(p, a + k, QvWramRead16(sw, a + k));
  }
  QvWramWrite8(p, 0x7F2000, QvWramRead8(sw, 0x7F2000));
  for (uint32_t a = 0x7E1D1A; a <= 0x7E1D1F; a++) QvWramWrite8(p, a, QvWramRead8(sw, a));
  // The chest map: one 64-byte row in each 256-byte row of the tile tables.
  for (uint32_t r = 0; r < 64; r++)
    for (uint32_t c = 0; c < 64; c++) QvWramWrite8(p, 0x7E70C0 + 256 * r + c, QvWramRead8(sw, 0x7E70C0 + 256 * r + c));
}

static void FillWithoutState(QvWram* p, const QvFieldScene* map) {
  QvWramWrite8(p, 0x7E0197, 2);
  QvWramWrite8(p, 0x7E0199, 0xFE);
  QvWramWrite8(p, 0x7E019B, 0xFE);
  QvWramWrite8(p, 0x7F2000, 0);
  QvWramWrite8(p, 0x7E1D1A, 0);
  QvWramWrite8(p, 0x7E1D1B, uint32_t(map->collisionWidth - 1));
  QvWramWrite8(p, 0x7E1D1C, 0);
  QvWramWrite8(p, 0x7E1D1D, uint32_t(map->collisionHeight - 1));
  QvWramWrite8(p, 0x7E1D1E, 63);
  QvWramWrite8(p, 0x7E1D1F, 63);
  for (uint32_t r = 0; r < 64; r++)
    for (uint32_t c = 0; c < 64; c++) QvWramWrite8(p, 0x7E70C0 + 256 * r + c, 0x80);  // no chests
}

int QvFieldLeadStep(const QvFieldScene* map, QvFieldState* s, int lead, int* layer, double* x, double* y, int dx,
                    int dy, int run, int commit, int* vx, int* vy) {
  if (vx) *vx = 0;
  if (vy) *vy = 0;
  if (!x || !y) return 0;
  if (s && !s->wram) return 0;
  if (lead < 0 || lead >= (s ? s->objectCount : kQvFieldObjectMax)) return 0;
  QvWram* p = Image();
  if (!p) return 0;
  QvWram* sw = s ? s->wram : nullptr;

  const bool hasMap = map && map->collision && map->collisionWidth > 0 && map->collisionHeight > 0;
  const bool frozen = s && (g_hooks.inputFrozen ? g_hooks.inputFrozen(g_hooks.user, s) : FrozenRule(s));
  const bool carried = QvWramRead8(p, 0x7E1D2A) != 0 || QvWramRead8(p, 0x7E1D2B) != 0;
  if (!hasMap || frozen || (dx == 0 && dy == 0 && !carried)) {
    QvWramWrite16(p, 0x7E1D2C, 0);
    QvWramWrite16(p, 0x7E1D32, 0);
    return 0;
  }

  const uint32_t o = 2 * uint32_t(lead);
  uint8_t layerBefore;
  if (sw) {
    FillFromState(p, sw);
    layerBefore = QvWramRead8(sw, 0x7E0155);
  } else {
    FillWithoutState(p, map);
    layerBefore = layer ? uint8_t(*layer) : QvWramRead8(p, 0x7E0155);
  }
  QvWramWrite8(p, 0x7E0155, layerBefore);
  QvWramWrite16(p, 0x7E1800 + o, PosWord(*x));
  QvWramWrite16(p, 0x7E1880 + o, PosWord(*y));
  // The walk reads the held direction from $00F9 and running from $00F8.
  uint8_t bits = 0;
  if (dx > 0) bits |= kQvWalkRight;
  if (dx < 0) bits |= kQvWalkLeft;
  if (dy > 0) bits |= kQvWalkDown;
  if (dy < 0) bits |= kQvWalkUp;
  const uint8_t runFlag = run ? kQvWalkRunning : 0;
  QvWramWrite8(p, 0x7E00F9, bits);
  QvWramWrite8(p, 0x7E00F8, runFlag);
  QvWramWrite8(p, 0x7E0162, 0);
  QvWramWrite8(p, 0x7E0138, 0);

  g_walkMap = map;
  QvWalkProbeSet(MapProbe);
  qvWalkLevelWritten = 0;
  if (g_hooks.walk) g_hooks.walk(g_hooks.user, p, bits, runFlag);
  else QvWalkFrame(p);
  // The map may go with its location; leave no probe pointing at it.
  QvWalkProbeSet(nullptr);
  g_walkMap = nullptr;

  const uint8_t layerAfter = QvWramRead8(p, 0x7E0155);
  if (commit && s) {
    if (layerAfter != layerBefore) {
      QvWramWrite8(sw, 0x7E0155, layerAfter);
      QvWramWrite8(sw, 0x7E0C00 + o, QvWramRead8(p, 0x7E0C00 + o));
      QvWramWrite8(sw, 0x7E0C01 + o, QvWramRead8(p, 0x7E0C01 + o));
    }
    const uint8_t touched = QvWramRead8(p, 0x7E01EB);  // object offset 2n, $80 none
    s->touchTarget = (touched & 0x80) ? -1 : touched >> 1;
    g_steps++;
  }

  if (vx) *vx = SignedByte(QvWramRead8(p, 0x7E1D2E));
  if (vy) *vy = SignedByte(QvWramRead8(p, 0x7E1D30));
  if (layer) *layer = layerAfter;
  const int32_t mx = SignedByte(QvWramRead8(p, 0x7E1D32));
  const int32_t my = SignedByte(QvWramRead8(p, 0x7E1D33));
  if (mx == 0 && my == 0) return 0;
  if (!commit) return 0;
  *x += mx / 16.0;
  *y += my / 16.0;
  return 1;
}
