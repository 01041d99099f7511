// The colour ops: $2E and $88 start palette effects in the effect slots at
// $0520 or copy colour blocks into both colour buffers, $F1 sets colour maths
// and $FE sets up the eight-channel colour interpolation. The routes of $2E
// and $88 run the handlers in both phases; for $88 the run phase also keeps
// the object's effect in the field state for the native palette cycling.
#include "data/rom_view.h"
#include "field/vm_ops.h"
#include "field/vram_transfer.h"
#include "field/wram.h"

static constexpr int32_t kObjectPalettes = 0x240000;

static uint8_t Rd(const QvWram* w, uint32_t a) { return QvWramRead8(w, a); }
static void Wr(QvWram* w, uint32_t a, uint32_t v) { QvWramWrite8(w, a, v); }
static uint8_t B(const QvVmPortCall* c, uint32_t k) { return QvVmPortByte(c, c->at + k); }

static int Done(QvVmPortResult* out, uint32_t next, int cont) {
  out->next = next & 0xFFFF;
  out->cont = cont;
  out->modelled = 1;
  return 1;
}

// A fade or whiten toward a level (kinds 4 and 5): channel code in the low
// nibble of the mode, start and target levels from the two nibbles of lv.
static void LevelEffect(QvWram* w, uint32_t slot, uint8_t mode, uint8_t first, uint8_t count, uint8_t lv,
                        uint8_t period) {
  Wr(w, slot + 0, mode & 0xF0);
  Wr(w, slot + 6, mode & 0x0F);
  Wr(w, slot + 1, first);
  Wr(w, slot + 2, count);
  Wr(w, 0x7E01DD, lv);
  Wr(w, slot + 5, period);
  QvWramWrite16(w, slot + 3, 8);
  Wr(w, slot + 7, (lv >> 4) * 17);
  Wr(w, 0x7E01D9, uint8_t(lv << 4));
  Wr(w, slot + 8, (lv & 0x0F) * 17);
}

// A colour block of the script: n - 2 bytes from the script pointer `data`
// into $2200 + 2k and $2000 + 2k. The game's block move copies ($01C1) + 1
// bytes; for a count of 2 or less that wraps to most of a bank of work RAM,
// so such a block copies nothing.
static void ColourBlock(const QvVmPortCall* c, uint8_t k, uint16_t n, uint32_t data) {
  QvWram* w = c->wram;
  QvWramWrite16(w, 0x7E01DD, 2u * k);
  QvWramWrite16(w, 0x7E01C1, uint16_t(n - 3));
  const uint32_t from = data + 1;  // script pointer p lies at $7F:2001 + p
  Wr(w, 0x7E01DB, from & 0xFF);
  Wr(w, 0x7E01DC, ((from + 0x2000) >> 8) & 0xFF);
  const uint32_t bytes = n > 2 ? uint32_t(n) - 2 : 0;
  for (uint32_t i = 0; i < bytes; i++) {
    const uint8_t v = QvVmPortByte(c, data + i);
    Wr(w, 0x7E0000 + ((0x2200 + 2u * k + i) & 0xFFFF), v);
  }
  for (uint32_t i = 0; i < bytes; i++) {
    const uint8_t v = QvVmPortByte(c, data + i);
    Wr(w, 0x7E0000 + ((0x2000 + 2u * k + i) & 0xFFFF), v);
  }
}

// C0/4A4E: $2E, by b1: $40-$5F a level effect in a free slot, $80-$8F a
// colour block at colour b2, anything else nothing.
int QvVmPortColourBlockOp(const QvVmPortCall* c, QvVmPortResult* out) {
  if (QvVmPortByte(c, c->at) != 0x2E) return 0;
  QvWram* w = c->wram;
  const uint8_t b1 = B(c, 1);
  QvWramWrite16(w, 0x7E01C7, c->at);
  Wr(w, 0x7E01D9, b1);
  if (b1 >= 0x40 && b1 <= 0x5F) {
    const int32_t k = QvVmPortEffectSlot(w);
    if (k < 0) return Done(out, c->at + 6u, 0);
    LevelEffect(w, kQvEffectSlots + uint32_t(k), b1, B(c, 2), B(c, 3), B(c, 4), B(c, 5));
    return Done(out, c->at + 6u, 1);
  }
  if (b1 >= 0x80 && b1 <= 0x8F) {
    const uint16_t n = uint16_t(B(c, 3) | B(c, 4) << 8);
    ColourBlock(c, B(c, 2), n, c->at + 5u);
    return Done(out, c->at + uint32_t(n) + 3u, 1);
  }
  return Done(out, c->at + 2u, 1);
}

// The object's 24 colours from bank $24 back into both buffers.
static void PaletteReload(const QvVmPortCall* c) {
  QvWram* w = c->wram;
  const uint32_t p = Rd(w, 0x7E0F81 + c->self);
  const int32_t from = kObjectPalettes + QvWramRead16(w, 0x7E1400 + c->self);
  for (uint32_t i = 0; i < 24; i++) {
    const uint8_t v = QvRomByte(c->rom, c->romLen, from + int32_t(i));
    Wr(w, 0x7E2102 + 16 * p + i, v);
    Wr(w, 0x7E2302 + 16 * p + i, v);
  }
}

// C0/4892: $88, the object's own palette effects. The colours are counted
// from the object's sprite palette ($0F81+2n = 2 x palette: colour 128 +
// 16 x palette).
int QvVmPortColourFxOp(const QvVmPortCall* c, QvVmPortResult* out) {
  if (QvVmPortByte(c, c->at) != 0x88) return 0;
  QvWram* w = c->wram;
  const uint8_t b1 = B(c, 1);
  QvWramWrite16(w, 0x7E01C7, c->at);
  Wr(w, 0x7E01D9, b1);
  const uint8_t base = uint8_t(Rd(w, 0x7E0F81 + c->self) * 8 - 128);
  const uint32_t effect = 0x7F0B80 + c->self;  // the object's effect slot, $FFFF none
  if (b1 == 0) {
    if (!(Rd(w, effect + 1) & 0x80)) {
      Wr(w, 0x7E0000 + ((0x0520u + QvWramRead16(w, effect)) & 0xFFFF), 0);
      QvWramWrite16(w, effect, 0xFFFF);
    }
    PaletteReload(c);
    return Done(out, c->at + 2u, 1);
  }
  if (b1 == 0x20 || b1 == 0x30) {  // rotate the colours down or up
    const int32_t k = QvVmPortEffectSlot(w);
    if (k < 0) return Done(out, c->at + 4u, 0);
    const uint32_t slot = kQvEffectSlots + uint32_t(k);
    const uint8_t b2 = B(c, 2);
    QvWramWrite16(w, effect, uint32_t(k));
    Wr(w, slot + 0, b1);
    Wr(w, 0x7E01DB, base);
    Wr(w, 0x7E01D9, b2);
    Wr(w, slot + 5, B(c, 3));
    Wr(w, slot + 4, 0);
    Wr(w, slot + 1, uint8_t((b2 >> 4) + base));
    Wr(w, slot + 2, b2 & 0x0F);
    return Done(out, c->at + 4u, 1);
  }
  if (b1 >= 0x40 && b1 <= 0x5F) {
    const int32_t k = QvVmPortEffectSlot(w);
    if (k < 0) return Done(out, c->at + 5u, 0);
    const uint8_t b2 = B(c, 2);
    LevelEffect(w, kQvEffectSlots + uint32_t(k), b1, uint8_t((b2 >> 4) + base), b2 & 0x0F, B(c, 3), B(c, 4));
    return Done(out, c->at + 5u, 1);
  }
  if (b1 >= 0x80 && b1 <= 0x8F) {
    const uint16_t n = uint16_t(B(c, 2) | B(c, 3) << 8);
    ColourBlock(c, uint8_t((b1 & 0x0F) | base), n, c->at + 4u);
    return Done(out, c->at + uint32_t(n) + 2u, 1);
  }
  return Done(out, c->at + 2u, 1);
}

// C0/3D07: $F1 colour maths; C0/3F26: $FE the interpolation of eight
// channels over b1 frames (the fade code of $0139 mode 6 runs it).
int QvVmPortColourMathOps(const QvVmPortCall* c, QvVmPortResult* out) {
  const uint8_t op = QvVmPortByte(c, c->at);
  if (op != 0xF1 && op != 0xFE) return 0;
  QvWram* w = c->wram;
  const uint8_t b1 = B(c, 1);
  if (op == 0xF1) {
    if (b1 == 0) {
      Wr(w, 0x7E0BE0, Rd(w, 0x7E0BDF));
      Wr(w, 0x7E0121, 0xE0);
      Wr(w, 0x7E0122, 0xE0);
      return Done(out, c->at + 2u, 1);
    }
    const uint8_t d = B(c, 2);
    Wr(w, 0x7E0122, b1);
    Wr(w, 0x7E0121, (b1 & 0xE0) | (Rd(w, 0x7E0121) & 0x1F));
    Wr(w, 0x7E01D9, b1 & 0xE0);
    if (d == 0x00 || d == 0x80) {  // at once
      Wr(w, 0x7E0BE0, d ? 151 : 23);
      Wr(w, 0x7E0121, b1);
      return Done(out, c->at + 3u, 1);
    }
    // Over d AND $7F frames; the fade code of $0118 bits 3-4 runs it.
    Wr(w, 0x7E0123, d & 0x7F);
    Wr(w, 0x7E0124, d & 0x7F);
    Wr(w, 0x7E0BE0, d & 0x80 ? 151 : 23);
    Wr(w, 0x7E0118, Rd(w, 0x7E0118) | 0x18);
    return Done(out, c->at + 3u, 0);
  }
  Wr(w, 0x7F1CE8, b1);
  Wr(w, 0x7E01F4, b1);
  QvWramWrite16(w, 0x7E01F6, 0);
  Wr(w, 0x7E01F0, 0);
  uint8_t left = 8;
  for (uint32_t i = 0; i < 8; i++) {
    const uint8_t now = B(c, 2 + 2 * i), target = B(c, 3 + 2 * i);
    uint16_t step = 0;
    if (target > now) step = QvFieldC0Divide(uint16_t((target - now) << 8), b1);
    else if (target < now) step = uint16_t(-QvFieldC0Divide(uint16_t((now - target) << 8), b1));
    QvWramWrite16(w, 0x7F1CF9 + 2 * i, step);
    QvWramWrite16(w, 0x7F1CE9 + 2 * i, uint32_t(now) << 8);
    Wr(w, 0x7E01EE, --left);
  }
  QvWramWrite16(w, 0x7E01C7, uint16_t(c->at + 17u));
  Wr(w, 0x7E0139, 6);
  return Done(out, c->at + 18u, 0);
}

// ---- Routes ----

int QvVmOpColourBlockRun(QvFieldState* s, int n, int32_t at, int32_t len) { return QvVmRunPorted(s, n, at, len); }

int QvVmOpColourBlockInit(QvFieldState* s, int n, int32_t at, int32_t len, int32_t* next) {
  return QvVmInitPorted(s, n, at, len, next);
}

// What the run phase keeps of an object's $88 beside the work RAM: a
// rotation's timer (first colour and colour count within the object's
// palette, the period), the colours a block set, and none of either once $00
// ends the effect.
static void ColourFxRecord(QvFieldState* s, int n, int32_t at) {
  const int32_t end = s->codeLen;
  auto byte = [&](int32_t k) -> uint8_t { return at + k < end ? s->code[at + k] : 0; };
  const uint8_t b1 = byte(1);
  if (b1 == 0) {
    s->palCycle[n] = QvFieldPalCycle{};
    s->palColours[n] = QvFieldPalColours{};
  } else if (b1 == 0x20 || b1 == 0x30) {
    s->palCycle[n] = QvFieldPalCycle{1, byte(2) >> 4, byte(2) & 0x0F, byte(3), 0, 0};
  } else if (b1 >= 0x80 && b1 <= 0x8F) {
    QvFieldPalColours& p = s->palColours[n];
    const int32_t bytes = int32_t(byte(2) | byte(3) << 8) - 2;
    p = QvFieldPalColours{};
    p.first = b1 & 0x0F;
    const int32_t room = 16 - p.first;
    p.count = bytes > 0 ? (bytes / 2 < room ? bytes / 2 : room) : 0;
    for (int32_t i = 0; i < p.count; i++) p.colours[i] = uint16_t(byte(4 + 2 * i) | byte(5 + 2 * i) << 8);
  }
}

int QvVmOpColourFxRun(QvFieldState* s, int n, int32_t at, int32_t) {
  QvVmPortResult r{};
  const QvVmPortCall call = QvVmPortCallMake(s, n, at);
  if (!QvVmPortColourFxOp(&call, &r)) return kQvVmUnrouted;
  // Without a free slot the effect did not start: nothing to keep.
  if (r.cont) ColourFxRecord(s, n, at);
  s->vm[n].ip = int32_t(r.next & 0xFFFF) - int32_t(s->tableSize);
  return r.cont ? kQvVmGoOn : kQvVmYield;
}

int QvVmOpColourFxInit(QvFieldState* s, int n, int32_t at, int32_t, int32_t* next) {
  QvVmPortResult r{};
  const QvVmPortCall call = QvVmPortCallMake(s, n, at);
  if (!QvVmPortColourFxOp(&call, &r)) return 0;
  const uint8_t b1 = at + 1 < s->codeLen ? s->code[at + 1] : 0;
  if (b1 == 0) s->objects[n].palCycleOn = 0;
  else if ((b1 == 0x20 || b1 == 0x30) && r.cont) s->objects[n].palCycleOn = 1;
  *next = int32_t(r.next & 0xFFFF) - int32_t(s->tableSize);
  return 1;
}
