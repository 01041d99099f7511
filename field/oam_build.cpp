// Priority lists, piece layout and the OAM build of the field's objects, on
// the work-RAM image in the game's layouts.
#include "field/oam_build.h"

#include <cstring>

#include "field/sprite_slots.h"
#include "field/wram.h"

static QvFieldOamOwners OwnersEmpty() {
  QvFieldOamOwners t;
  memset(&t, 0, sizeof t);
  for (int16_t& o : t.entryObject) o = -1;
  memset(t.entryFrame, 0xFF, sizeof t.entryFrame);
  memset(t.drawnFrame, 0xFF, sizeof t.drawnFrame);
  return t;
}

static QvFieldOamOwners g_owners = OwnersEmpty();
static QvFieldOamHooks g_hooks{};

static bool ObjOk(int obj) { return obj >= 0 && obj < 128 && (obj & 1) == 0; }

// Byte k of piece i of the piece buffer at $7F:4BC0 + offset (the staging
// copy at $7F:4800 + offset), wrapping inside the bank.
static uint32_t Piece(uint16_t off, int i, int k) { return 0x7F0000 | ((0x4BC0u + off + 8u * i + k) & 0xFFFF); }
static uint32_t Staged(uint16_t off, int i, int k) { return 0x7F0000 | ((0x4800u + off + 8u * i + k) & 0xFFFF); }

// The object's high-table bytes in bank $7F, one per group of four pieces.
static constexpr uint16_t kHighBytes[6] = {0x4F00, 0x4F01, 0x4B40, 0x4B41, 0x4F80, 0x4F81};
static constexpr int kGroups[4] = {1, 2, 3, 6};

// ---- Priority lists ----

int QvFieldPrioLink(QvWram* w, int obj) {
  if (!w || !ObjOk(obj)) return 0;
  const uint32_t o = uint32_t(obj);
  if (!(QvWramRead8(w, 0x7E0E01 + o) & 0x80)) return 0;
  const uint32_t list = (QvWramRead16(w, 0x7E0A80 + o) >> 1) & 0x7E;
  const uint8_t head = QvWramRead8(w, 0x7E0E00 + list);
  if (head & 0x80) {
    QvWramWrite8(w, 0x7E0E80 + o, 0x80);
    QvWramWrite8(w, 0x7E0E81 + o, 0x80);
  } else {
    QvWramWrite8(w, 0x7E0E80 + head, o);
    QvWramWrite8(w, 0x7E0E81 + o, head);
  }
  QvWramWrite8(w, 0x7E0E00 + list, o);
  QvWramWrite8(w, 0x7E0E01 + o, list);
  return 1;
}

int QvFieldPrioUnlink(QvWram* w, int obj) {
  if (!w || !ObjOk(obj)) return 0;
  const uint32_t o = uint32_t(obj);
  const uint8_t list = QvWramRead8(w, 0x7E0E01 + o);
  if (list & 0x80) return 0;
  const uint8_t prev = QvWramRead8(w, 0x7E0E80 + o), next = QvWramRead8(w, 0x7E0E81 + o);
  // A missing neighbour ($80) is not written through: $0E80/$0E81 + $80
  // would land in the on-screen bytes of object 0.
  if (QvWramRead8(w, 0x7E0E00 + list) == o) {
    QvWramWrite8(w, 0x7E0E00 + list, next);
    if (!(next & 0x80)) QvWramWrite8(w, 0x7E0E80 + next, 0x80);
  } else {
    if (!(prev & 0x80)) QvWramWrite8(w, 0x7E0E81 + prev, next);
    if (!(next & 0x80)) QvWramWrite8(w, 0x7E0E80 + next, prev);
  }
  QvWramWrite8(w, 0x7E0E80 + o, 0x80);
  QvWramWrite8(w, 0x7E0E81 + o, 0x80);
  QvWramWrite8(w, 0x7E0E01 + o, 0x80);
  return 1;
}

// ---- Piece layout ----

uint8_t QvFieldPieceY(int sizeClass, int yState, int refresh, uint8_t dy, uint8_t y) {
  const unsigned sum = unsigned(y) + dy;
  const uint8_t c = uint8_t(sum);
  const bool carry = sum > 0xFF;
  auto small = [&](int s) -> uint8_t {
    switch (s) {
      case 0: return carry && c >= 224 ? c : 224;
      case 1: return !carry || c < 224 ? c : 224;
      case 2: return c >= 128 && c < 224 ? 224 : c;
    }
    return 224;
  };
  switch (sizeClass) {
    case 0: return small(yState);
    case 1:
      if (yState == 1) return c < 224 ? c : 224;
      if (yState == 2 && !refresh && dy < 0x80 && !carry) return c;
      return small(yState);
    case 2:
    case 3:
      switch (yState) {
        case 0: return carry || c >= 128 ? 224 : c;
        case 1: return c;
        case 2: return c >= 128 && c < 224 ? 224 : c;
      }
      return 224;
  }
  return 224;
}

// The object's screen position as the layouts use it, left in the game's
// scratch bytes.
struct LayoutPos {
  uint8_t x, xHigh, y;
  int yState;
  uint16_t off;
};

// Filled through a pointer: a record of mixed widths returned in registers is
// stored in pieces and read back whole, a stall on every object.
static void LayoutStart(QvWram* w, uint32_t o, LayoutPos* p) {
  const uint16_t sx = QvWramRead16(w, 0x7E0A00 + o), sy = QvWramRead16(w, 0x7E0A80 + o);
  p->x = uint8_t(sx);
  p->xHigh = uint8_t(sx >> 8);
  p->y = uint8_t(sy);
  p->yState = sy >= 256 ? 0 : sy >= 128 ? 1 : 2;
  p->off = QvWramRead16(w, 0x7E1700 + o);
  QvWramWrite8(w, 0x7E01C3, p->x);
  QvWramWrite8(w, 0x7E01C4, p->xHigh);
  QvWramWrite8(w, 0x7E01C5, p->y);
  QvWramWrite8(w, 0x7E01C6, (sy >> 8) & 1);
  QvWramWrite16(w, 0x7E01D9, p->off);
}

// OAM X and Y of the pieces, their X bits 8 packed four to a high-table
// byte with every size bit set.
static void PiecesPlace(QvWram* w, uint32_t o, const LayoutPos& p, int sizeClass, int pieces, int refresh) {
  const uint32_t first = (0x4BC0u + p.off) & 0xFFFF;
  // The pieces straight in bank $7F unless they run past its end; every
  // write lands where QvWramWrite8 would put it, in the same order.
  uint8_t* const run = first + 8u * pieces <= 0x10000 ? QvWramBytes(w) + 0x10000 + first : nullptr;
  uint8_t high = 0;
  for (int i = 0; i < pieces; i++) {
    uint8_t dx, sign, dy;
    if (run) {
      uint8_t* const b = run + 8 * i;
      dx = b[2];
      sign = b[3];
      dy = b[4];
      b[0] = uint8_t(unsigned(p.x) + dx);
      b[1] = QvFieldPieceY(sizeClass, p.yState, refresh, dy, p.y);
      QvWramWritten(0x7F0000 + first + 8u * i, 2);
    } else {
      dx = QvWramRead8(w, Piece(p.off, i, 2));
      sign = QvWramRead8(w, Piece(p.off, i, 3));
      dy = QvWramRead8(w, Piece(p.off, i, 4));
      QvWramWrite8(w, Piece(p.off, i, 0), uint8_t(unsigned(p.x) + dx));
      QvWramWrite8(w, Piece(p.off, i, 1), QvFieldPieceY(sizeClass, p.yState, refresh, dy, p.y));
    }
    const uint8_t carry = unsigned(p.x) + dx > 0xFF ? 1 : 0;
    high |= uint8_t(((p.xHigh + sign + carry) & 1) << (2 * (i & 3)));
    if ((i & 3) == 3) {
      QvWramWrite8(w, 0x7F0000 + kHighBytes[i >> 2] + o, high | 0xAA);
      high = 0;
    }
  }
}

int QvFieldPieceLayout(QvWram* w, int obj, int sizeClass, int pieces, int refresh) {
  if (!w || !ObjOk(obj) || sizeClass < 0 || sizeClass > 2 || pieces < 4 || pieces > 24 || pieces % 4) return -1;
  const uint32_t o = uint32_t(obj);
  LayoutPos p;
  LayoutStart(w, o, &p);
  if (refresh) {
    static constexpr int kTaken[5] = {2, 3, 4, 6, 7};
    for (int i = 0; i < pieces; i++)
      for (int k : kTaken) QvWramWrite8(w, Piece(p.off, i, k), QvWramRead8(w, Staged(p.off, i, k)));
  }
  PiecesPlace(w, o, p, sizeClass, pieces, refresh);
  // The game's small layout also sets the Y of the piece stored after the
  // object's four while the object stands above the screen.
  if (sizeClass == 0 && p.yState == 0) {
    const uint8_t dy = QvWramRead8(w, Piece(p.off, pieces, 4));
    QvWramWrite8(w, Piece(p.off, pieces, 1), QvFieldPieceY(0, 0, refresh, dy, p.y));
  }
  return 0;
}

int QvFieldPieceLayoutWide(QvWram* w, int obj) {
  if (!w || !ObjOk(obj)) return -1;
  const uint32_t o = uint32_t(obj);
  LayoutPos p;
  LayoutStart(w, o, &p);
  if (p.yState == 0) {
    if (unsigned(p.y) + QvWramRead8(w, Piece(p.off, 23, 4)) > 0xFF) return 1;
  } else {
    QvWramWrite8(w, 0x7E01C9, 0);
    if (p.off > 0xFF3F) return 1;
  }
  PiecesPlace(w, o, p, 3, 24, 0);
  return 0;
}

// ---- Owner tables ----

QvFieldOamOwners* QvFieldOamOwnersGet() { return &g_owners; }

void QvFieldOamOwnersReset() { g_owners = OwnersEmpty(); }

void QvFieldObjDrawnRecord(int object, int frame, int prioA, int prioB) {
  if (object < 0 || object > 63) return;
  g_owners.drawnFrame[object] = uint8_t(frame);
  g_owners.drawnPrioA[object] = uint8_t(prioA);
  g_owners.drawnPrioB[object] = uint8_t(prioB);
  g_owners.drawnValid[object] = 1;
}

int QvFieldObjDrawnPrio(int object) {
  if (object < 0 || object > 63 || !g_owners.drawnValid[object]) return 255;
  return g_owners.drawnFrame[object];
}

int QvFieldObjDrawnAttr(int object, int* a, int* b) {
  if (object < 0 || object > 63 || !g_owners.drawnValid[object]) return 0;
  if (a) *a = g_owners.drawnPrioA[object];
  if (b) *b = g_owners.drawnPrioB[object];
  return 1;
}

int QvFieldOamOwner(int entry, int* object, int* frame, int* piece) {
  if (entry < 0 || entry > 127 || g_owners.entryObject[entry] < 0) return 0;
  if (object) *object = g_owners.entryObject[entry];
  if (frame) *frame = g_owners.entryFrame[entry];
  if (piece) *piece = g_owners.entryPiece[entry];
  return 1;
}

int QvFieldOamOwnerOf(void*, int32_t entry, int32_t* object) {
  int n = -1;
  if (!QvFieldOamOwner(int(entry), &n, nullptr, nullptr)) return 0;
  if (object) *object = n;
  return 1;
}

void QvFieldOamHooksSet(const QvFieldOamHooks* hooks) {
  g_hooks = hooks ? *hooks : QvFieldOamHooks{};
}

// ---- The build ----

// A full band runs on into the next band and the high table as the game's
// does, but nothing lands past the sprite table's end $091F: the bytes there
// ($0920 on) are the graphics-set table and the transfer queue.
static void SpriteTablePut(QvWram* w, uint32_t at, uint8_t v) {
  at &= 0xFFFF;
  if (at >= 0x0700 && at <= 0x091F) QvWramWrite8(w, 0x7E0000 | at, v);
}

int QvFieldOamCopy(QvWram* w, int obj, int sizeClass, int groups, uint32_t oamPtr, uint32_t highPtr) {
  if (!w || !ObjOk(obj) || sizeClass < 0 || sizeClass > 3 || groups < 1 || groups > 6) return 0;
  const uint32_t o = uint32_t(obj);
  const int n = obj >> 1;
  const int pieces = 4 * groups;
  const uint16_t off = QvWramRead16(w, 0x7E1700 + o);
  const uint8_t frame = g_owners.drawnValid[n] ? g_owners.drawnFrame[n] : QvWramRead8(w, 0x7E0F01 + o);
  // The pieces straight in bank $7F unless they run past its end. The reads
  // are of bank $7F and the writes of bank $7E, so no write changes a read.
  const uint32_t first = (0x4BC0u + off) & 0xFFFF;
  const uint8_t* run = first + 8u * pieces <= 0x10000 ? QvWramBytes(w) + 0x10000 + first : nullptr;
  static constexpr int kCopied[4] = {0, 1, 6, 7};
  for (int i = 0; i < pieces; i++) {
    const uint32_t at = (oamPtr + 4u * i) & 0xFFFF;
    if (run && at >= 0x0700 && at + 3 <= 0x091F) {
      const uint8_t* from = run + 8 * i;
      uint8_t* to = QvWramBytes(w) + at;
      to[0] = from[0];
      to[1] = from[1];
      to[2] = from[6];
      to[3] = from[7];
      QvWramWritten(0x7E0000 + at, 4);
    } else if (at + 3 >= 0x0700 && at <= 0x091F) {
      for (int k = 0; k < 4; k++) SpriteTablePut(w, at + k, QvWramRead8(w, Piece(off, i, kCopied[k])));
    }
    if (at >= 0x0700 && at + 3 <= 0x08FF) {
      const int entry = int(at - 0x0700) >> 2;
      g_owners.entryObject[entry] = int16_t(n);
      g_owners.entryFrame[entry] = frame;
      g_owners.entryPiece[entry] = uint8_t(i);
    }
  }
  for (int j = 0; j < groups; j++) SpriteTablePut(w, highPtr + j, QvWramRead8(w, 0x7F0000 + kHighBytes[j] + o));
  return 4 * groups;
}

namespace {
// One priority band: where its pointers live and where it starts and ends.
struct Band {
  uint32_t ptrAt, highAt, prevEndAt;
  uint16_t start, highStart, limit;
  uint16_t ptr, high;
};
}  // namespace

static void BandStore(QvWram* w, const Band& b) {
  QvWramWrite16(w, b.ptrAt, b.ptr);
  QvWramWrite16(w, b.highAt, b.high);
  QvWramWrite16(w, b.highAt + 2, 0);
}

static void StagingRelease(QvWram* w, int obj, int entries) {
  if (g_hooks.stagingRelease) g_hooks.stagingRelease(g_hooks.user, w, obj, entries);
  else QvFieldStagingRelease(w, obj, entries);
}

// Lays out the object's pieces for this frame: 0 ready to copy, 1 skipped
// (its pieces are not ready), negative on an error.
static int ObjectPrepare(QvWram* w, uint8_t o) {
  if (!ObjOk(o)) return -1;
  const int sizeClass = QvWramRead8(w, 0x7E1201 + o) & 3;
  if (sizeClass == 3) {
    const int r = QvFieldPieceLayoutWide(w, o);
    if (r == 1) g_owners.skipped++;
    return r;
  }
  const uint8_t state = QvWramRead8(w, 0x7E1B00 + o);
  const int pieces = 4 * kGroups[sizeClass];
  if ((state & 0x7F) >= sizeClass + 1) {
    // Every pass of a frame upload is done: take the new pieces.
    const int r = QvFieldPieceLayout(w, o, sizeClass, pieces, 1);
    StagingRelease(w, o, sizeClass + 1);
    QvWramWrite8(w, 0x7E1B00 + o, 0x80);
    return r;
  }
  if (state & 0x80) return QvFieldPieceLayout(w, o, sizeClass, pieces, 0);
  g_owners.skipped++;
  return 1;
}

int QvFieldOamBuild(QvWram* w, int* errors) {
  if (errors) *errors = 0;
  if (!w) return 0;
  g_owners.skipped = 0;
  g_owners.drawnSizes = 0;
  Band bands[3] = {
      {0x7E01DF, 0x7E0189, 0x7E017F, 0x0710, 0x0901, 0x0770, 0, 0},  // front
      {0x7E01DB, 0x7E0181, 0x7E017B, 0x0770, 0x0907, 0x08A0, 0, 0},  // middle
      {0x7E01DD, 0x7E0185, 0x7E017D, 0x08A0, 0x091A, 0x0900, 0, 0},  // back
  };
  for (Band& b : bands) {
    b.ptr = b.start;
    b.high = b.highStart;
    BandStore(w, b);
  }
  QvWramWrite8(w, 0x7E016E, 0);

  int errs = 0, copied = 0;
  for (int k = 63; k >= 0; k--) {
    int links = 0;
    for (uint8_t o = QvWramRead8(w, 0x7E0E00 + 2u * k); !(o & 0x80); o = QvWramRead8(w, 0x7E0E81 + o)) {
      if (++links > 128) {
        // A list that loops.
        if (errors) *errors = errs + 1;
        return -1;
      }
      const int r = ObjectPrepare(w, o);
      if (r < 0) errs++;
      if (r != 0) continue;
      const int sizeClass = QvWramRead8(w, 0x7E1201 + o) & 3;
      const uint8_t prio = QvWramRead8(w, 0x7E0F80 + o);
      Band& b = (prio & 0x04) ? bands[2] : (prio & 0x08) ? bands[0] : bands[1];
      const int groups = kGroups[sizeClass];
      QvFieldOamCopy(w, o, sizeClass, groups, b.ptr, b.high);
      b.ptr = uint16_t(b.ptr + 16 * groups);
      b.high = uint16_t(b.high + groups);
      BandStore(w, b);
      g_owners.drawnSizes |= 1 << sizeClass;
      copied++;
    }
  }

  // What the previous frame used beyond the new ends goes off screen.
  for (Band& b : bands) {
    const uint16_t prevEnd = QvWramRead16(w, b.prevEndAt);
    for (uint32_t at = b.ptr; at < prevEnd && at < b.limit; at += 4) {
      QvWramWrite8(w, 0x7E0000 + at + 1, 224);
      g_owners.entryObject[(at - 0x0700) >> 2] = -1;
    }
    QvWramWrite16(w, b.prevEndAt, b.ptr);
  }
  if (errors) *errors = errs;
  return copied;
}
