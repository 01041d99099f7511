// Sprite animation and screen positions of the field's objects, on the
// work-RAM image in the game's layouts.
#include "field/sprite_anim.h"

#include "base/le.h"
#include "data/rom_view.h"
#include "field/wram.h"

static bool ObjOk(int obj) { return obj >= 0 && obj < 128 && (obj & 1) == 0; }

// Bank $24 holds the animation tables; addresses wrap inside the bank.
static uint8_t Rom24(const uint8_t* rom, int32_t romLen, uint32_t addr) {
  return QvRomByte(rom, romLen, QvRomOffset(0x240000 | (addr & 0xFFFF)));
}

// The arm table and the code that C0/9F6F's arms read.
static uint8_t RomC0(const uint8_t* rom, int32_t romLen, uint32_t addr) {
  return QvRomByte(rom, romLen, QvRomOffset(0xC00000 | (addr & 0xFFFF)));
}

static uint16_t RomC0Word(const uint8_t* rom, int32_t romLen, uint32_t addr) {
  return uint16_t(RomC0(rom, romLen, addr) | (RomC0(rom, romLen, addr + 1) << 8));
}

// The animation the tables are indexed by: the secondary one in the counted
// and one-frame modes.
static uint8_t AnimNumber(const QvWram* w, uint32_t o) {
  const uint8_t mode = QvWramRead8(w, 0x7E1780 + o);
  return mode >= 2 ? QvWramRead8(w, 0x7E1781 + o) : QvWramRead8(w, 0x7E1680 + o);
}

// The frame-upload queue ($0176 head, $0177 tail, links at $1081+2n, $80
// none). false when the object is off or already waits for an upload.
static bool UploadQueue(QvWram* w, uint32_t o) {
  const uint8_t cls = QvWramRead8(w, 0x7E1100 + o);
  if (cls & 0x80) return false;
  bool head = cls == 0;
  if ((cls == 1 || cls == 2) && QvWramRead8(w, 0x7E0178) == 2) {
    QvWramWrite8(w, 0x7E0178, 0);
    head = true;
  }
  if (head) {
    const uint8_t first = QvWramRead8(w, 0x7E0176);
    if (first == o) return false;
    QvWramWrite8(w, 0x7E1081 + o, first);
    QvWramWrite8(w, 0x7E0176, o);
    if (first & 0x80) QvWramWrite8(w, 0x7E0177, o);
    return true;
  }
  const uint8_t last = QvWramRead8(w, 0x7E0177);
  if (last == o || QvWramRead8(w, 0x7E1081 + o) != 0x80) return false;
  if (last & 0x80) QvWramWrite8(w, 0x7E0176, o);
  else QvWramWrite8(w, 0x7E1081 + last, o);
  QvWramWrite8(w, 0x7E0177, o);
  return true;
}

// The cases in which UploadQueue turns the object away without storing a
// byte: an object off, or one that waits in the queue already. Most objects
// of a busy frame end here, so they are told apart before anything else.
[[gnu::always_inline]] static inline bool UploadWaits(const QvWram* w, uint32_t o) {
  const uint8_t* const b = w->bytes;
  const uint8_t cls = b[0x1100 + o];
  if (cls & 0x80) return true;
  if ((cls == 1 || cls == 2) && b[0x0178] == 2) return false;
  if (cls == 0) return b[0x0176] == o;
  return b[0x0177] == o || b[0x1081 + o] != 0x80;
}

// The frame's time has run out and the object may queue its next frame.
__attribute__((noinline)) static void AnimNext(QvWram* w, const uint8_t* rom, int32_t romLen, uint32_t o) {
  if (!UploadQueue(w, o)) return;

  const uint8_t index = uint8_t(QvWramRead8(w, 0x7E1681 + o) + 1);
  QvWramWrite8(w, 0x7E1681 + o, index);
  const uint8_t mode = QvWramRead8(w, 0x7E1780 + o);
  const uint16_t entry = uint16_t(QvWramRead16(w, 0x7E1580 + o) + 4 * AnimNumber(w, o));
  QvWramWrite16(w, 0x7E01C1, entry);
  const uint8_t duration = Rom24(rom, romLen, uint32_t(entry) + index);
  if (duration != 0) {
    QvWramWrite8(w, 0x7E1601 + o, duration);
    return;
  }
  // The end of the list: restart, or in a counted animation hold the last
  // frame once the count has run down.
  QvWramWrite8(w, 0x7E1601 + o, Rom24(rom, romLen, entry));
  if (mode == 2) {
    const uint8_t count = QvWramRead8(w, 0x7F0B01 + o);
    if (count == 1 || count == 2) {
      QvWramWrite8(w, 0x7F0B01 + o, 1);
      QvWramWrite8(w, 0x7E1681 + o, uint8_t(index - 1));
      return;
    }
    QvWramWrite8(w, 0x7F0B01 + o, uint8_t(count - 2));
  }
  QvWramWrite8(w, 0x7E1681 + o, 0);
}

// The frame's time running down. Out of line, with its census note: the tick
// of an object whose time has run out then makes no call but the last.
__attribute__((noinline)) static void AnimTimer(QvWram* w, const uint8_t* rom, int32_t romLen, uint32_t o,
                                                uint8_t timer) {
  QvWramWrite8(w, 0x7E1601 + o, uint8_t(timer - 1));
  if (timer != 1 || UploadWaits(w, o)) return;
  AnimNext(w, rom, romLen, o);
}

void QvFieldAnimTick(QvWram* w, const uint8_t* rom, int32_t romLen, int obj) {
  if (!w || !ObjOk(obj)) return;
  const uint32_t o = uint32_t(obj);
  const uint8_t timer = w->bytes[0x1601 + o];
  if (timer != 0) return AnimTimer(w, rom, romLen, o, timer);
  // The animation waits while its last frame change is still queued.
  if (UploadWaits(w, o)) return;
  AnimNext(w, rom, romLen, o);
}

int QvFieldAnimFrame(QvWram* w, const uint8_t* rom, int32_t romLen, int obj) {
  if (!w || !ObjOk(obj)) return -1;
  const uint32_t o = uint32_t(obj);
  const uint8_t mode = QvWramRead8(w, 0x7E1780 + o);
  if (mode == 3) return QvWramRead8(w, 0x7E1301 + o);
  const uint16_t block = QvWramRead16(w, 0x7E1480 + o);
  const uint16_t base = uint16_t(QvWramRead16(w, 0x7E1500 + o) + QvWramRead8(w, 0x7E1600 + o) * block);
  const uint16_t first = uint16_t(base + 4 * AnimNumber(w, o));
  const uint8_t frame = Rom24(rom, romLen, uint32_t(first) + QvWramRead8(w, 0x7E1681 + o));
  if (frame != 0xFF) return frame;
  if (mode == 2) {
    const uint8_t count = QvWramRead8(w, 0x7F0B01 + o);
    if (count != 1) QvWramWrite8(w, 0x7F0B01 + o, uint8_t(count - 1));
    return -1;
  }
  QvWramWrite8(w, 0x7E1681 + o, 0xFF);
  // A table that ends at once has no frame to show.
  const uint8_t start = Rom24(rom, romLen, first);
  return start == 0xFF ? -1 : start;
}

int QvFieldAnimSet(QvWram* w, int obj, int anim) {
  if (!w || !ObjOk(obj)) return 0;
  const uint32_t o = uint32_t(obj);
  if (QvWramRead8(w, 0x7E1680 + o) == uint8_t(anim)) return 0;
  QvWramWrite8(w, 0x7E1680 + o, uint8_t(anim));
  QvWramWrite8(w, 0x7E1681 + o, 0);
  QvWramWrite8(w, 0x7E1601 + o, 0);
  return 1;
}

// A step byte as a magnitude: negative steps land at 32 and above.
static uint8_t StepFold(uint8_t v) { return v < 0x80 ? v : uint8_t(32 - v); }

void QvFieldObjAnimStep(QvWram* w, const uint8_t* rom, int32_t romLen, int obj) {
  if (!w || !ObjOk(obj)) return;
  const uint32_t o = uint32_t(obj);
  QvWramWrite8(w, 0x7E01E5, 0);
  const uint8_t shape = QvWramRead8(w, 0x7E1D34);
  if (shape != 0) {
    if (shape & 0x04) {
      if (QvWramRead8(w, 0x7E1D2D) != 0) {
        QvFieldAnimSet(w, obj, 27);
      } else {
        QvWramWrite8(w, 0x7E1681 + o, 0);
        QvWramWrite8(w, 0x7E1601 + o, 0);
      }
      return;
    }
    QvWramWrite8(w, 0x7E01E5, 1);
  }
  const uint8_t x = StepFold(QvWramRead8(w, 0x7E1D2C));
  const uint8_t y = StepFold(QvWramRead8(w, 0x7E1D2D));
  QvWramWrite8(w, 0x7E01DB, uint8_t(x >> 3));
  QvFieldAnimArm(w, rom, romLen, obj, ((x >> 3) | y) & 0x7E);
}

// C0/9FF2: standing still. The lead takes animation 25 while the box state
// $0162 is 2; otherwise, once the idle timer reaches $02FF, a roll of the
// random table every 128 frames may pick the idle animation 33.
static void IdleArm(QvWram* w, const uint8_t* rom, int32_t romLen, int obj) {
  if (QvWramRead8(w, 0x7E0162) == 2 && QvWramRead8(w, 0x7E0197) == uint8_t(obj)) {
    QvFieldAnimSet(w, obj, 25);
    return;
  }
  if (QvWramRead8(w, 0x7E011F) == 0) {
    QvFieldAnimSet(w, obj, 0);
    return;
  }
  const uint16_t idle = QvWramRead16(w, 0x7E0158);
  if (idle < 0x02FF) {
    QvFieldAnimSet(w, obj, 0);
    return;
  }
  if (idle > 0x02FF && (idle & 0x7F) != 0x7F) return;
  QvWramWrite8(w, 0x7E0159, QvWramRead8(w, 0x7E0159) | 0x80);
  const uint8_t roll = uint8_t(QvWramRead8(w, 0x7E01F8) + 1);
  QvWramWrite8(w, 0x7E01F8, roll);
  QvFieldAnimSet(w, obj, RomC0(rom, romLen, 0xFE00u + roll) <= 7 ? 33 : 0);
}

// C0/9F6F
void QvFieldAnimArm(QvWram* w, const uint8_t* rom, int32_t romLen, int obj, int dirClass) {
  if (!w || !ObjOk(obj) || dirClass < 0 || dirClass > 0xFF) return;
  const uint32_t o = uint32_t(obj);
  const uint16_t arm = RomC0Word(rom, romLen, 0x9FF7u + uint32_t(dirClass));
  if (arm == 0x9FF2) {
    IdleArm(w, rom, romLen, obj);
    return;
  }
  uint16_t next = arm;
  if (arm >= 0xA079 && arm <= 0xA0C8) {
    // One facing for the direction.
    QvWramWrite8(w, 0x7E1600 + o, RomC0(rom, romLen, arm + 3u));
    next = uint16_t(arm + 10 + RomC0Word(rom, romLen, arm + 8u));
  } else if (arm >= 0xA0C9 && arm <= 0xA170) {
    // A diagonal keeps either of its two facings.
    const uint8_t facing = QvWramRead8(w, 0x7E1600 + o);
    if (facing != RomC0(rom, romLen, arm + 6u) && facing != RomC0(rom, romLen, arm + 10u))
      QvWramWrite8(w, 0x7E1600 + o, RomC0(rom, romLen, arm + 14u));
    next = uint16_t(arm + 21 + RomC0Word(rom, romLen, arm + 19u));
  }
  if (next == 0xA171) {
    QvFieldAnimSet(w, obj, 1);
    QvWramWrite16(w, 0x7E0158, 0);
  } else if (next == 0xA18C) {
    QvWramWrite16(w, 0x7E0158, 0);
    const bool moving = QvWramRead8(w, 0x7E1D32) != 0 || QvWramRead8(w, 0x7E1D33) != 0;
    const bool lead = QvWramRead8(w, 0x7E0197) == uint8_t(obj);
    QvFieldAnimSet(w, obj, moving || !lead || QvWramRead8(w, 0x7E01E5) != 0 ? 6 : 23);
  }
}

void QvFieldScreenPosCensus(uint32_t o) {
  QvWramWritten(0x7E01D9, 8);
  QvWramWritten(0x7E0A00 + o, 2);
  QvWramWritten(0x7E0A80 + o, 2);
}

void QvFieldScreenPos(QvWram* w, int obj) {
  if (!w || !ObjOk(obj)) return;
  QvFieldScreenPosAt(w, uint32_t(obj), QvFieldScreenCamOf(w));
}
