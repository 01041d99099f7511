#include "field/object_palettes.h"

#include "base/env_switch.h"
#include "base/note.h"
#include "data/rom_view.h"
#include "field/field_state.h"
#include "field/field_tick.h"
#include "field/oam_build.h"
#include "field/sprite_anim.h"
#include "field/sprite_slots.h"
#include "field/wram.h"

static QvEnvSwitch g_palTraceSw{"QV_PALTRACE"};

static constexpr uint8_t kNone = 0x80;  // a free slot, or no sharer

static bool IndexOk(int n) { return n >= 0 && n < kQvFieldObjectMax; }
static bool OffsetOk(int o) { return o >= 0 && o < 2 * kQvFieldObjectMax && !(o & 1); }

static uint8_t Ram(const QvWram* w, uint32_t addr) { return QvWramRead8(w, addr); }

static bool PalettesOff(const QvWram* w) { return Ram(w, 0x7E0154) & 0x80; }

// Whether the object is among the sharers of slot: the holder, or reached
// from it through the previous-sharer links (a byte naming no object ends
// the walk).
static bool Shares(const QvWram* w, int slot, uint8_t o) {
  uint8_t c = Ram(w, 0x7E0B80 + uint32_t(slot));
  for (int k = 0; k < kQvFieldObjectMax && OffsetOk(c); k++) {
    if (c == o) return true;
    c = Ram(w, 0x7E0B00 + uint32_t(c));
  }
  return false;
}

// Joins the sharers of slot i behind its holder c. An object already among
// them keeps its place in the list: joining again would make the holder its
// own previous sharer, or close the list into a loop, and the slot would
// never be given back. It only takes the palette bits and colours once more.
static int Join(QvWram* w, uint32_t o, int i, uint8_t c) {
  const uint8_t s2 = uint8_t((i & 7) * 2);
  if (!Shares(w, i, uint8_t(o))) {
    QvWramWrite8(w, 0x7E0B00 + o, c);
    QvWramWrite8(w, 0x7E0B01 + o, kNone);
    QvWramWrite8(w, 0x7E0B01 + c, o);
    QvWramWrite8(w, 0x7E0B80 + uint32_t(i), o);
  }
  QvWramWrite8(w, 0x7E0F81 + o, s2);
  QvFieldPalUpload(w, int(o), s2);
  return 1;
}

// The palette of an object coming into view, by its class.
int QvFieldPalAssign(QvWram* w, int n) {
  if (!w || !IndexOk(n) || PalettesOff(w)) return 0;
  const uint32_t o = 2 * uint32_t(n);
  const uint8_t cls = Ram(w, 0x7E1100 + o);
  if (cls >= 12) return 0;
  switch (cls) {
    case 0: case 1: case 2: {
      const int d = 5 + cls;
      const uint8_t e = Ram(w, 0x7E0B80 + uint32_t(d));
      if (e == kNone) return QvFieldPalTake(w, int(o), d);
      if (QvFieldPalSame(w, e, int(o))) return Join(w, o, d, e);
      return 0;
    }
    case 5: case 6: return QvFieldPalSearch(w, int(o), 1, 4);
    default: return QvFieldPalSearch(w, int(o), 0, 5);
  }
}

// Shares the colours of a holder in [first, end), else takes a free slot
// there. A holder byte naming no object shares no colours (QvFieldPalSame
// answers 0 for it), so it is never linked through.
int QvFieldPalSearch(QvWram* w, int o, int first, int end) {
  if (!w || !OffsetOk(o)) return 0;
  if (first < 0) first = 0;
  if (end > 8) end = 8;
  for (int i = first; i < end; i++) {
    const uint8_t c = Ram(w, 0x7E0B80 + uint32_t(i));
    if (c != kNone && QvFieldPalSame(w, c, o)) return Join(w, uint32_t(o), i, c);
  }
  for (int i = first; i < end; i++)
    if (Ram(w, 0x7E0B80 + uint32_t(i)) == kNone) return QvFieldPalTake(w, o, i);
  return 0;
}

// The object alone holds the slot.
int QvFieldPalTake(QvWram* w, int o, int slot) {
  if (!w || !OffsetOk(o) || slot < 0 || slot > 7) return 0;
  const uint32_t x = uint32_t(o);
  const uint8_t s2 = uint8_t((slot & 7) * 2);
  QvWramWrite8(w, 0x7E0B00 + x, kNone);
  QvWramWrite8(w, 0x7E0B01 + x, kNone);
  QvWramWrite8(w, 0x7E0B80 + uint32_t(slot), x);
  QvWramWrite8(w, 0x7E0F81 + x, s2);
  QvFieldPalUpload(w, o, s2);
  return 1;
}

// The object leaves its slot's sharers.
void QvFieldPalRelease(QvWram* w, int n) {
  if (!w || !IndexOk(n) || PalettesOff(w)) return;
  const uint32_t o = 2 * uint32_t(n);
  // Bits 1-3 are the slot; an object that got no palette still has the bits
  // (and links) of an earlier one, and must not give away what others hold.
  const int slot = (Ram(w, 0x7E0F81 + o) >> 1) & 7;
  if (!Shares(w, slot, uint8_t(o))) return;
  const uint8_t p = Ram(w, 0x7E0B00 + o), q = Ram(w, 0x7E0B01 + o);
  if (q == kNone) {
    if (p != kNone) {
      QvWramWrite8(w, 0x7E0B80 + uint32_t(slot), p);
      QvWramWrite8(w, 0x7E0B01 + p, kNone);
    } else {
      QvWramWrite8(w, 0x7E0B80 + uint32_t(slot), kNone);
    }
  } else if (p == kNone) {
    QvWramWrite8(w, 0x7E0B00 + q, kNone);
  } else {
    QvWramWrite8(w, 0x7E0B00 + q, p);
    QvWramWrite8(w, 0x7E0B01 + p, q);
  }
}

// Same colours when the palette addresses are equal.
int QvFieldPalSame(const QvWram* w, int a, int b) {
  if (!w || !OffsetOk(a) || !OffsetOk(b)) return 0;
  return QvWramRead16(w, 0x7E1400 + uint32_t(a)) == QvWramRead16(w, 0x7E1400 + uint32_t(b)) ? 1 : 0;
}

// Colours 1-12 of the palette (colour 0 stays clear), into both colour
// buffers.
int QvFieldPalUpload(QvWram* w, int o, int s2) {
  if (!w || !OffsetOk(o) || s2 < 0 || s2 > 14 || (s2 & 1)) return 0;
  const QvFieldEngine* e = QvFieldEngineGet();
  if (!e->rom || e->romLen < 0x250000) return 0;
  const int32_t from = 0x240000 + int32_t(QvWramRead16(w, 0x7E1400 + uint32_t(o)));
  if (e->romLen < from + 0x18) return 0;
  const uint32_t at = 16 * uint32_t(s2);
  for (int32_t k = 0; k < 24; k++) {
    const uint8_t v = QvRomByte(e->rom, e->romLen, from + k);
    QvWramWrite8(w, 0x7E2102 + at + uint32_t(k), v);
    QvWramWrite8(w, 0x7E2302 + at + uint32_t(k), v);
  }
  return 1;
}

// Every drawn object near the view back into the sprite system.
void QvFieldObjAdmitBytes(QvWram* w, int o) {
  if (!w || o < 0 || o > 2 * 63 || (o & 1)) return;
  const uint32_t a = uint32_t(o);
  QvWramWrite8(w, 0x7E0E80 + a, 0x80);  // out of both priority lists
  QvWramWrite8(w, 0x7E0E81 + a, 0x80);
  QvWramWrite8(w, 0x7E0F00 + a, 0x80);  // shown
  QvWramWrite8(w, 0x7E1681 + a, 0);
  QvWramWrite8(w, 0x7E1601 + a, 0);
  QvWramWrite8(w, 0x7E1B00 + a, 0);     // the piece buffer not valid yet
  QvWramWrite8(w, 0x7E0F01 + a, 0xFF);  // no frame drawn yet
}

int QvFieldPalSweepRun(QvFieldState* s) {
  if (!s || !s->wram) return 0;
  QvWram* w = s->wram;
  const QvFieldEngine* e = QvFieldEngineGet();
  const bool legs = QvFieldFrameLegs();
  const bool trace = QvEnvOn(&g_palTraceSw);
  const uint8_t l = Ram(w, 0x7E1D0A), r = Ram(w, 0x7E1D0C), t = Ram(w, 0x7E1D0E), b = Ram(w, 0x7E1D10);
  const uint8_t left = l < 4 ? 0 : uint8_t(l - 4);
  const uint8_t right = uint8_t(r + 4);
  const uint8_t top = (t & 0x80) ? 0 : t;
  const uint8_t bottom = uint8_t(b + 5);
  const int count = s->objectCount < 0 ? 0 : s->objectCount > kQvFieldObjectMax ? kQvFieldObjectMax : s->objectCount;
  int admitted = 0;
  for (int i = 0; i < count; i++) {
    const uint32_t o = 2 * uint32_t(i);
    const uint8_t cls = Ram(w, 0x7E1100 + o);
    if ((cls & 0x80) || cls == 7) continue;
    const uint8_t draw = Ram(w, 0x7E1A81 + o);
    if (draw == 0 || (draw & 0x80)) continue;
    const uint8_t tx = uint8_t((Ram(w, 0x7E1801 + o) & 0x7F) * 2);
    const uint8_t ty = uint8_t((Ram(w, 0x7E1881 + o) & 0x7F) * 2);
    const bool admit = left <= tx && tx < right && top <= ty && ty < bottom;
    if (trace)
      QvNote("[palsweep] obj%d cls=%02X vis=%02X tile=(%02X,%02X) box=[%02X,%02X)x[%02X,%02X) -> %s\n", i, cls,
             draw, tx, ty, left, right, top, bottom, admit ? "admit" : "reject");
    if (!admit) continue;
    admitted++;
    if (!legs) {
      QvWramWrite8(w, 0x7E0F00 + o, 0x80);
      QvFieldPalAssign(w, i);
      continue;
    }
    QvWramWrite16(w, 0x7E016D, o);
    QvFieldObjAdmitBytes(w, int(o));
    QvFieldPalAssign(w, i);
    QvFieldSlotAssign(w, int(o));
    QvFieldScreenPos(w, int(o));
    QvFieldPrioLink(w, int(o));
    QvWramWrite8(w, 0x7E0179, 0);
    // The whole frame at once: as many upload passes as it takes.
    for (int k = 0; k < 64 && QvFieldUploadStep(w, e->rom, e->romLen, int(o)) > 0; k++) {
    }
    QvFieldVramQueueFlush(w, nullptr);
    QvFieldStagingReleaseAll(w, int(o));
  }
  if (legs) QvFieldOamBuild(w, nullptr);
  return admitted;
}

int QvFieldPalAssignHook(void*, QvWram* w, int n) { return QvFieldPalAssign(w, n); }

void QvFieldPalReleaseHook(void*, QvWram* w, int n) { QvFieldPalRelease(w, n); }

void QvFieldPalTestReset() { QvEnvForget(&g_palTraceSw); }
