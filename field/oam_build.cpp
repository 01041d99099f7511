// Priority lists, piece layout and the OAM build of the field's objects, on
// the work-RAM image in the game's layouts.
#include "field/oam_build.h"

#include <algorithm>
#include <cstring>

#include "base/le.h"

#include "field/sprite_anim.h"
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

// The list bytes lie at $0E00-$0EFF, with o and every linked neighbour below
// $80, so the routines index the image straight; the census notes each byte
// the byte writer would have stored, out of line so that the links run
// without a call.
[[gnu::cold, gnu::noinline]] static void LinkCensus(uint32_t o, uint32_t list, uint8_t head) {
  QvWramCensusNote(0x7E0E80 + (head & 0x80 ? o : head));
  QvWramCensusNote(0x7E0E81 + o);
  QvWramCensusNote(0x7E0E00 + list);
  QvWramCensusNote(0x7E0E01 + o);
}

[[gnu::cold, gnu::noinline]] static void UnlinkCensus(uint32_t o, uint8_t list, uint8_t prev, uint8_t next, bool atHead) {
  if (atHead) QvWramCensusNote(0x7E0E00 + list);
  if (!atHead && !(prev & 0x80)) QvWramCensusNote(0x7E0E81 + prev);
  if (!(next & 0x80)) QvWramCensusNote(0x7E0E80 + next);
  QvWramWritten(0x7E0E80 + o, 2);
  QvWramCensusNote(0x7E0E01 + o);
}

static inline int Link(QvWram* w, uint32_t o) {
  uint8_t* const b = QvWramBytes(w);
  if (!(b[0x0E01 + o] & 0x80)) return 0;
  const uint32_t list = (uint32_t(QvLe16(b + 0x0A80 + o)) >> 1) & 0x7E;
  const uint8_t head = b[0x0E00 + list];
  if (head & 0x80) {
    b[0x0E80 + o] = 0x80;
    b[0x0E81 + o] = 0x80;
  } else {
    b[0x0E80 + head] = uint8_t(o);
    b[0x0E81 + o] = head;
  }
  b[0x0E00 + list] = uint8_t(o);
  b[0x0E01 + o] = uint8_t(list);
  if (qvCensusWriteMask.on) LinkCensus(o, list, head);
  return 1;
}

// Takes object o (linked in list) out of its list: its neighbours close up
// and its own three bytes say unlinked. Whether it stood at the head is
// returned for the census.
[[gnu::always_inline]] static inline bool UnlinkBytes(uint8_t* b, uint32_t o, uint8_t list, uint8_t prev, uint8_t next) {
  // A missing neighbour ($80) is not written through: $0E80/$0E81 + $80
  // would land in the on-screen bytes of object 0.
  const bool atHead = b[0x0E00 + list] == o;
  if (atHead) {
    b[0x0E00 + list] = next;
    if (!(next & 0x80)) b[0x0E80 + next] = 0x80;
  } else {
    if (!(prev & 0x80)) b[0x0E81 + prev] = next;
    if (!(next & 0x80)) b[0x0E80 + next] = prev;
  }
  b[0x0E80 + o] = 0x80;
  b[0x0E81 + o] = 0x80;
  b[0x0E01 + o] = 0x80;
  return atHead;
}

static inline int Unlink(QvWram* w, uint32_t o) {
  uint8_t* const b = QvWramBytes(w);
  const uint8_t list = b[0x0E01 + o];
  if (list & 0x80) return 0;
  const uint8_t prev = b[0x0E80 + o], next = b[0x0E81 + o];
  const bool atHead = UnlinkBytes(b, o, list, prev, next);
  if (qvCensusWriteMask.on) UnlinkCensus(o, list, prev, next, atHead);
  return 1;
}

int QvFieldPrioLink(QvWram* w, int obj) { return w && ObjOk(obj) ? Link(w, uint32_t(obj)) : 0; }

int QvFieldPrioUnlink(QvWram* w, int obj) { return w && ObjOk(obj) ? Unlink(w, uint32_t(obj)) : 0; }

void QvFieldPrioRelink(QvWram* w, int obj) {
  if (!w || !ObjOk(obj)) return;
  QvFieldPrioRelinkAt(w, obj, QvFieldScreenCamOf(w));
}

// The census notes of a relink, taken once its bytes are stored.
[[gnu::cold, gnu::noinline]] static void RelinkCensus(uint32_t o, uint8_t oldList, uint8_t prev, uint8_t next, bool atHead,
                                                      uint32_t list, uint8_t head) {
  if (!(oldList & 0x80)) UnlinkCensus(o, oldList, prev, next, atHead);
  QvFieldScreenPosCensus(o);
  LinkCensus(o, list, head);
}

// Unlink, QvFieldScreenPosAt and Link written out in turn, with one census
// call at the end: the objects' own path then makes no call and keeps its
// values in scratch registers.
void QvFieldPrioRelinkAt(QvWram* w, int obj, const QvFieldScreenCam& cam) {
  const uint32_t o = uint32_t(obj);
  uint8_t* const b = QvWramBytes(w);
  const uint8_t oldList = b[0x0E01 + o];
  uint8_t prev = 0x80, next = 0x80;
  bool atHead = false;
  if (!(oldList & 0x80)) {
    prev = b[0x0E80 + o];
    next = b[0x0E81 + o];
    atHead = UnlinkBytes(b, o, oldList, prev, next);
  }
  // Unlinked now (or before, its flag's bit 7 set): the link always takes.
  const uint32_t list = (uint32_t(QvFieldScreenPosBytes(w, o, cam)) >> 1) & 0x7E;
  const uint8_t head = b[0x0E00 + list];
  if (head & 0x80) {
    b[0x0E80 + o] = 0x80;
    b[0x0E81 + o] = 0x80;
  } else {
    b[0x0E80 + head] = uint8_t(o);
    b[0x0E81 + o] = head;
  }
  b[0x0E00 + list] = uint8_t(o);
  b[0x0E01 + o] = uint8_t(list);
  if (qvCensusWriteMask.on) RelinkCensus(o, oldList, prev, next, atHead, list, head);
}

// ---- Piece layout ----

// The OAM Y rule of one class, y state and refresh, written on the sum c =
// y + dy, its carry and dy's sign: true when the piece keeps c, false when it
// goes to 224 (no line).
static constexpr bool KeepsY(int sizeClass, int yState, int refresh, bool carry, bool c128, bool c224, bool dyLow) {
  const bool small0 = carry && c224, small1 = !carry || !c224, small2 = !(c128 && !c224);
  const bool small = yState == 0 ? small0 : yState == 1 ? small1 : yState == 2 && small2;
  switch (sizeClass) {
    case 0: return small;
    case 1:
      if (yState == 1) return !c224;
      if (yState == 2 && !refresh && dyLow && !carry) return true;
      return small;
    case 2:
    case 3:
      return yState == 0 ? !(carry || c128) : yState == 1 ? true : yState == 2 && small2;
  }
  return false;
}

// The rule as a truth table: bit (carry | c >= 128 << 1 | c >= 224 << 2 |
// dy < $80 << 3) set when the piece keeps c. A layout looks its rule up
// once; each piece's Y is then its bit of kYBits tested against the rule.
static constexpr uint16_t YRuleMake(int sizeClass, int yState, int refresh) {
  uint16_t rule = 0;
  for (int i = 0; i < 16; i++)
    if (KeepsY(sizeClass, yState, refresh, i & 1, i & 2, i & 4, i & 8)) rule = uint16_t(rule | 1u << i);
  return rule;
}

struct YRules {
  uint16_t rule[4][3][2];  // class, y state, refresh
};

static constexpr YRules YRulesMake() {
  YRules t{};
  for (int c = 0; c < 4; c++)
    for (int st = 0; st < 3; st++)
      for (int r = 0; r < 2; r++) t.rule[c][st][r] = YRuleMake(c, st, r);
  return t;
}

static constexpr YRules kYRules = YRulesMake();

static uint16_t YRule(int sizeClass, int yState, int refresh) {
  if (sizeClass < 0 || sizeClass > 3 || yState < 0 || yState > 2) return 0;
  return kYRules.rule[sizeClass][yState][refresh ? 1 : 0];
}

// The rule's bit for each sum y + dy (0-510) and dy's sign (bit 9 set for dy
// >= $80): bit (carry | c >= 128 << 1 | c >= 224 << 2 | dy < $80 << 3).
struct YBits {
  uint16_t bit[1024];
};

static constexpr YBits YBitsMake() {
  YBits t{};
  for (unsigned i = 0; i < 1024; i++) {
    const unsigned sum = i & 0x1FF, c = sum & 0xFF;
    t.bit[i] = uint16_t(1u << ((sum >> 8) | (c >= 128 ? 2 : 0) | (c >= 224 ? 4 : 0) | (i & 0x200 ? 0 : 8)));
  }
  return t;
}

static constexpr YBits kYBits = YBitsMake();

[[gnu::always_inline]] static inline uint8_t YOf(uint16_t rule, uint8_t dy, uint8_t y) {
  const unsigned sum = unsigned(y) + dy;
  return rule & kYBits.bit[sum | (dy & 0x80u) << 2] ? uint8_t(sum) : 224;
}

uint8_t QvFieldPieceY(int sizeClass, int yState, int refresh, uint8_t dy, uint8_t y) {
  return YOf(YRule(sizeClass, yState, refresh), dy, y);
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
  const uint16_t sx = QvLe16(w->bytes + 0x0A00 + o), sy = QvLe16(w->bytes + 0x0A80 + o);
  const uint16_t off = QvLe16(w->bytes + 0x1700 + o);
  p->x = uint8_t(sx);
  p->xHigh = uint8_t(sx >> 8);
  p->y = uint8_t(sy);
  p->yState = sy >= 256 ? 0 : sy >= 128 ? 1 : 2;
  p->off = off;
  uint8_t* const b = QvWramBytes(w);
  b[0x01C3] = uint8_t(sx);
  b[0x01C4] = uint8_t(sx >> 8);
  b[0x01C5] = uint8_t(sy);
  b[0x01C6] = uint8_t((sy >> 8) & 1);
  b[0x01D9] = uint8_t(off);
  b[0x01DA] = uint8_t(off >> 8);
  QvWramWritten(0x7E01C3, 4);
  QvWramWritten(0x7E01D9, 2);
}

// One piece straight in the image at b: its OAM X and Y. Returns its X bit 8.
// The screen x (16 bits) plus the offset and its sign byte as one word: the
// low byte is the OAM X, bit 8 its ninth bit (x bit 8 + sign + carry).
[[gnu::always_inline]] static inline unsigned PiecePlace(uint8_t* b, uint16_t sx, uint8_t y, uint16_t rule) {
  const unsigned sum = uint16_t(sx + QvLe16(b + 2));
  QvPutLe16(b, uint16_t((sum & 0xFF) | unsigned(YOf(rule, b[4], y)) << 8));
  return (sum >> 8) & 1;
}

// Four pieces from b on, in order. Returns their high-table byte: piece k's
// X bit 8 in bit 2k, every size bit set.
[[gnu::always_inline]] static inline uint8_t GroupPlace(uint8_t* b, uint16_t sx, uint8_t y, uint16_t rule) {
  const unsigned h0 = PiecePlace(b, sx, y, rule);
  const unsigned h1 = PiecePlace(b + 8, sx, y, rule);
  const unsigned h2 = PiecePlace(b + 16, sx, y, rule);
  const unsigned h3 = PiecePlace(b + 24, sx, y, rule);
  return uint8_t(0xAA | h0 | h1 << 2 | h2 << 4 | h3 << 6);
}

// OAM X and Y of the pieces, their X bits 8 packed four to a high-table
// byte with every size bit set.
static void PiecesPlace(QvWram* w, uint32_t o, const LayoutPos& p, int sizeClass, int pieces, int refresh) {
  const uint32_t first = (0x4BC0u + p.off) & 0xFFFF;
  const uint16_t rule = YRule(sizeClass, p.yState, refresh);
  const uint8_t x = p.x, xHigh = p.xHigh, y = p.y;
  if (first + 8u * pieces > 0x10000) {
    // The pieces run past the bank's end and wrap to $7F:0000.
    uint8_t high = 0;
    for (int i = 0; i < pieces; i++) {
      const uint8_t dx = QvWramRead8(w, Piece(p.off, i, 2));
      const uint8_t sign = QvWramRead8(w, Piece(p.off, i, 3));
      const uint8_t dy = QvWramRead8(w, Piece(p.off, i, 4));
      QvWramWrite8(w, Piece(p.off, i, 0), uint8_t(unsigned(x) + dx));
      QvWramWrite8(w, Piece(p.off, i, 1), YOf(rule, dy, y));
      const uint8_t carry = unsigned(x) + dx > 0xFF ? 1 : 0;
      high |= uint8_t(((xHigh + sign + carry) & 1) << (2 * (i & 3)));
      if ((i & 3) == 3) {
        QvWramWrite8(w, 0x7F0000 + kHighBytes[i >> 2] + o, high | 0xAA);
        high = 0;
      }
    }
    return;
  }
  // The pieces straight in bank $7F, every store where the byte writer would
  // put it and in the same order: a high byte may lie in a later piece.
  uint8_t* const bank = QvWramBytes(w) + 0x10000;
  const uint16_t sx = uint16_t(x | xHigh << 8);
  for (int g = 0; g < pieces / 4; g++) bank[kHighBytes[g] + o] = GroupPlace(bank + first + 32 * g, sx, y, rule);
  if (qvCensusWriteMask.on) {
    for (int i = 0; i < pieces; i++) QvWramWritten(0x7F0000 + first + 8u * uint32_t(i), 2);
    for (int g = 0; g < pieces / 4; g++) QvWramWritten(0x7F0000 + kHighBytes[g] + o, 1);
  }
}

// A refresh: the pieces take offsets, tile and attributes (bytes 2, 3, 4, 6
// and 7) from the staging copy of the last frame upload.
static void PiecesTake(QvWram* w, uint16_t off, int pieces) {
  static constexpr int kTaken[5] = {2, 3, 4, 6, 7};
  const uint32_t live = (0x4BC0u + off) & 0xFFFF, staged = (0x4800u + off) & 0xFFFF;
  if (live + 8u * pieces > 0x10000 || staged + 8u * pieces > 0x10000) {
    for (int i = 0; i < pieces; i++)
      for (int k : kTaken) QvWramWrite8(w, Piece(off, i, k), QvWramRead8(w, Staged(off, i, k)));
    return;
  }
  // Neither copy wraps: the two lie $3C0 bytes apart, so no store changes a
  // byte still to be read.
  uint8_t* const to = QvWramBytes(w) + 0x10000 + live;
  const uint8_t* const from = QvWramBytes(w) + 0x10000 + staged;
  for (int i = 0; i < pieces; i++)
    for (int k : kTaken) to[8 * i + k] = from[8 * i + k];
  if (qvCensusWriteMask.on)
    for (int i = 0; i < pieces; i++) {
      QvWramWritten(0x7F0000 + live + 8u * uint32_t(i) + 2, 3);
      QvWramWritten(0x7F0000 + live + 8u * uint32_t(i) + 6, 2);
    }
}

int QvFieldPieceLayout(QvWram* w, int obj, int sizeClass, int pieces, int refresh) {
  if (!w || !ObjOk(obj) || sizeClass < 0 || sizeClass > 2 || pieces < 4 || pieces > 24 || pieces % 4) return -1;
  const uint32_t o = uint32_t(obj);
  LayoutPos p;
  LayoutStart(w, o, &p);
  if (refresh) PiecesTake(w, p.off, pieces);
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

// The object's high-table bytes from highPtr on, where they land inside the
// sprite table.
static inline void HighBytesPut(QvWram* w, uint32_t highPtr, uint32_t o, int groups) {
  const uint32_t start = highPtr & 0xFFFF, end = start + uint32_t(groups);
  if (start > 0x091F && end <= 0x10000) return;  // past the table's end
  if (start >= 0x0700 && end <= 0x0920) {
    for (int j = 0; j < groups; j++) w->bytes[start + j] = w->bytes[0x10000 + kHighBytes[j] + o];
    QvWramWritten(0x7E0000 + start, groups);
    return;
  }
  for (int j = 0; j < groups; j++) SpriteTablePut(w, highPtr + j, w->bytes[0x10000 + kHighBytes[j] + o]);
}

// The OAM entries of a run of pieces that lies inside the sprite table from
// start on (bytes 0, 1, 6 and 7 of each), and their owners where they lie in
// $0700-$08FF.
static inline void EntriesStore(QvWram* w, uint32_t start, const uint8_t* run, int pieces, int n, uint8_t frame) {
  uint8_t* const to = QvWramBytes(w) + start;
  for (int i = 0; i < pieces; i++) {
    const uint8_t* from = run + 8 * i;
    memcpy(to + 4 * i, from, 2);
    memcpy(to + 4 * i + 2, from + 6, 2);
  }
  QvWramWritten(0x7E0000 + start, 4 * pieces);
  // The entries that end by $08FF have owners.
  const int owned = start + 3 > 0x08FF ? 0 : std::min(pieces, int(0x08FF - 3 - start) / 4 + 1);
  const int first = int(start - 0x0700) >> 2;
  for (int i = 0; i < owned; i++) {
    g_owners.entryObject[first + i] = int16_t(n);
    g_owners.entryFrame[first + i] = frame;
    g_owners.entryPiece[first + i] = uint8_t(i);
  }
}

// The copy of an object (offset o below 128, 1-6 groups) whose piece buffer
// starts at off.
static void Copy(QvWram* w, uint32_t o, int groups, uint16_t off, uint32_t oamPtr, uint32_t highPtr) {
  const int n = int(o >> 1);
  const int pieces = 4 * groups;
  const uint8_t frame = g_owners.drawnValid[n] ? g_owners.drawnFrame[n] : w->bytes[0x0F01 + o];
  // The pieces straight in bank $7F unless they run past its end. The reads
  // are of bank $7F and the writes of bank $7E, so no write changes a read.
  const uint32_t first = (0x4BC0u + off) & 0xFFFF;
  const uint8_t* run = first + 8u * pieces <= 0x10000 ? QvWramBytes(w) + 0x10000 + first : nullptr;
  const uint32_t start = oamPtr & 0xFFFF, end = start + 4u * uint32_t(pieces);
  if (run && start >= 0x0700 && end <= 0x0920) {
    // Every entry lies inside the sprite table.
    EntriesStore(w, start, run, pieces, n, frame);
  } else if (start > 0x091F && end <= 0x10000) {
    // Every entry lies past the table's end, where nothing lands.
  } else {
    static constexpr int kCopied[4] = {0, 1, 6, 7};
    for (int i = 0; i < pieces; i++) {
      const uint32_t at = (oamPtr + 4u * i) & 0xFFFF;
      if (at + 3 >= 0x0700 && at <= 0x091F)
        for (int k = 0; k < 4; k++) SpriteTablePut(w, at + k, QvWramRead8(w, Piece(off, i, kCopied[k])));
      if (at >= 0x0700 && at + 3 <= 0x08FF) {
        const int entry = int(at - 0x0700) >> 2;
        g_owners.entryObject[entry] = int16_t(n);
        g_owners.entryFrame[entry] = frame;
        g_owners.entryPiece[entry] = uint8_t(i);
      }
    }
  }
  HighBytesPut(w, highPtr, o, groups);
}

int QvFieldOamCopy(QvWram* w, int obj, int sizeClass, int groups, uint32_t oamPtr, uint32_t highPtr) {
  if (!w || !ObjOk(obj) || sizeClass < 0 || sizeClass > 3 || groups < 1 || groups > 6) return 0;
  const uint32_t o = uint32_t(obj);
  Copy(w, o, groups, QvLe16(w->bytes + 0x1700 + o), oamPtr, highPtr);
  return 4 * groups;
}

namespace {
// One priority band: where its pointers live and where it starts and ends.
struct Band {
  uint32_t ptrAt, highAt, prevEndAt;
  uint16_t start, highStart, limit;
  uint16_t ptr, high;
  bool moved = false;  // its pointers moved since they were last stored
};
}  // namespace

// The band's two pointers and the zero word after the high one, in the
// scratch bytes of bank $7E.
static void BandStore(QvWram* w, const Band& b) {
  uint8_t* const m = QvWramBytes(w);
  const uint32_t p = b.ptrAt - kQvWramBase, h = b.highAt - kQvWramBase;
  m[p] = uint8_t(b.ptr);
  m[p + 1] = uint8_t(b.ptr >> 8);
  m[h] = uint8_t(b.high);
  m[h + 1] = uint8_t(b.high >> 8);
  m[h + 2] = 0;
  m[h + 3] = 0;
  QvWramWritten(b.ptrAt, 2);
  QvWramWritten(b.highAt, 4);
}

static void StagingRelease(QvWram* w, int obj, int entries) {
  if (g_hooks.stagingRelease) g_hooks.stagingRelease(g_hooks.user, w, obj, entries);
  else QvFieldStagingRelease(w, obj, entries);
}

// The band of the priority byte $0F80+2n: bit 2 back, else bit 3 front, else
// middle.
static Band& BandOf(Band* bands, uint8_t prio) {
  static constexpr uint8_t kBand[4] = {1, 2, 0, 2};
  return bands[kBand[(prio >> 2) & 3]];
}

// An object copied into its band: the band's pointers move past it. The
// game stores them after every object; the build stores them once it is done
// and before anything that may read them (a release hook), which leaves the
// same bytes.
static inline void BandStep(Band& b, int sizeClass) {
  const int groups = kGroups[sizeClass];
  b.ptr = uint16_t(b.ptr + 16 * groups);
  b.high = uint16_t(b.high + groups);
  b.moved = true;
  g_owners.drawnSizes |= 1 << sizeClass;
}

static void BandsStore(QvWram* w, Band* bands) {
  for (int k = 0; k < 3; k++)
    if (bands[k].moved) {
      BandStore(w, bands[k]);
      bands[k].moved = false;
    }
}

// The owners of a run of whole groups of entries from entry `first` on.
template <int kG>
static inline void OwnersStore(int first, int n, uint8_t frame) {
  const uint64_t object = 0x0001000100010001ull * uint16_t(n);
  const uint32_t frames = 0x01010101u * frame;
  for (int g = 0; g < kG; g++) {
    memcpy(&g_owners.entryObject[first + 4 * g], &object, 8);
    memcpy(&g_owners.entryFrame[first + 4 * g], &frames, 4);
    const uint32_t piece = 0x03020100u + 0x04040404u * uint32_t(g);
    memcpy(&g_owners.entryPiece[first + 4 * g], &piece, 4);
  }
}

// ObjectRepeat for an object of size class kClass.
template <int kClass>
static inline bool Repeat(QvWram* w, uint32_t o, Band* bands) {
  constexpr int kG = kGroups[kClass];
  uint8_t* const m = QvWramBytes(w);
  constexpr int kPieces = 4 * kG;
  const uint16_t sx = QvLe16(m + 0x0A00 + o), sy = QvLe16(m + 0x0A80 + o), off = QvLe16(m + 0x1700 + o);
  const int yState = sy >= 256 ? 0 : sy >= 128 ? 1 : 2;
  // The small layout above the screen also sets the Y of the piece after
  // the four.
  const bool after = kG == 1 && yState == 0;
  const uint32_t first = (0x4BC0u + off) & 0xFFFF;
  if (first + 8u * uint32_t(kPieces + (after ? 1 : 0)) > 0x10000) return false;
  Band& b = BandOf(bands, m[0x0F80 + o]);
  const uint32_t start = b.ptr, end = start + 4u * kPieces;
  const bool inside = start >= 0x0700 && end <= 0x0920;
  if (!inside && !(start > 0x091F && end <= 0x10000)) return false;

  // LayoutStart's scratch bytes: the screen x, y and its bit 8, the buffer.
  QvPutLe32(m + 0x01C3, uint32_t(sx) | uint32_t(sy & 0x1FF) << 16);
  QvPutLe16(m + 0x01D9, off);
  const uint8_t y = uint8_t(sy);
  uint8_t* const bank = m + 0x10000;
  uint8_t* const run = bank + first;
  const uint16_t rule = kYRules.rule[kClass][yState][0];
  const int n = int(o >> 1);
  if (inside) {
    // Each piece placed and copied to its entry in one visit. The copy then
    // reads a piece before its group's high byte is stored, where the copy
    // after the layout read it after: where a high byte lands on a copied
    // byte (0, 1, 6 or 7) of a piece placed already, its entry byte takes it.
    uint8_t* const to = m + start;
    for (int g = 0; g < kG; g++) {
      unsigned high = 0xAA;
#pragma GCC unroll 4
      for (int k = 0; k < 4; k++) {
        uint8_t* const piece = run + 32 * g + 8 * k;
        const unsigned sum = uint16_t(sx + QvLe16(piece + 2));
        const unsigned xy = (sum & 0xFF) | unsigned(YOf(rule, piece[4], y)) << 8;
        high |= ((sum >> 8) & 1u) << (2 * k);
        QvPutLe16(piece, uint16_t(xy));
        QvPutLe32(to + 16 * g + 4 * k, xy | unsigned(QvLe16(piece + 6)) << 16);
      }
      bank[kHighBytes[g] + o] = uint8_t(high);
      const uint32_t at = kHighBytes[g] + o - first;
      if (at < 32u * uint32_t(g + 1) && (at & 7) != 2 && (at & 7) != 3 && (at & 7) != 4 && (at & 7) != 5)
        to[4 * (at >> 3) + ((at & 7) < 2 ? (at & 7) : (at & 7) - 4)] = uint8_t(high);
    }
    if (after) run[8 * kPieces + 1] = YOf(kYRules.rule[0][0][0], run[8 * kPieces + 4], y);
    const uint8_t frame = g_owners.drawnValid[n] ? g_owners.drawnFrame[n] : m[0x0F01 + o];
    const int entry = int(start - 0x0700) >> 2;
    if (end <= 0x0900) OwnersStore<kG>(entry, n, frame);
    else
      for (int i = 0; start + 4u * uint32_t(i) + 3 <= 0x08FF; i++) {
        g_owners.entryObject[entry + i] = int16_t(n);
        g_owners.entryFrame[entry + i] = frame;
        g_owners.entryPiece[entry + i] = uint8_t(i);
      }
  } else {
    for (int g = 0; g < kG; g++) bank[kHighBytes[g] + o] = GroupPlace(run + 32 * g, sx, y, rule);
    if (after) run[8 * kPieces + 1] = YOf(kYRules.rule[0][0][0], run[8 * kPieces + 4], y);
  }
  if (qvCensusWriteMask.on) {
    QvWramWritten(0x7E01C3, 4);
    QvWramWritten(0x7E01D9, 2);
    for (int i = 0; i < kPieces; i++) QvWramWritten(0x7F0000 + first + 8u * uint32_t(i), 2);
    for (int g = 0; g < kG; g++) QvWramWritten(0x7F0000 + kHighBytes[g] + o, 1);
    if (after) QvWramWritten(0x7F0000 + first + 8u * uint32_t(kPieces) + 1, 1);
    if (inside) QvWramWritten(0x7E0000 + start, 4 * kPieces);
  }
  // The high-table bytes, read back from bank $7F as the copy does: the Y of
  // the piece after the four may have landed on one.
  const uint32_t hs = b.high;
  if (hs >= 0x0700 && hs + kG <= 0x0920) {
    for (int j = 0; j < kG; j++) m[hs + j] = bank[kHighBytes[j] + o];
    QvWramWritten(0x7E0000 + hs, kG);
  } else if (!(hs > 0x091F && hs + kG <= 0x10000)) {
    for (int j = 0; j < kG; j++) SpriteTablePut(w, hs + j, bank[kHighBytes[j] + o]);
  }
  BandStep(b, kClass);
  return true;
}

// The object of most frames: its pieces stand ready from an earlier upload
// (state bit 7, no pass pending), its buffer lies inside bank $7F and its
// band's new entries all inside the sprite table or all past its end. Its
// layout and copy are QvFieldPieceLayout's and QvFieldOamCopy's, with the
// same bytes, without the checks they make for any caller; false, having
// stored nothing, for any other object.
static bool ObjectRepeat(QvWram* w, uint32_t o, Band* bands) {
  const uint8_t* const m = QvWramBytes(w);
  const int sizeClass = m[0x1201 + o] & 3;
  const uint8_t state = m[0x1B00 + o];
  if (!(state & 0x80) || (state & 0x7F) > sizeClass) return false;
  switch (sizeClass) {
    case 0: return Repeat<0>(w, o, bands);
    case 1: return Repeat<1>(w, o, bands);
    case 2: return Repeat<2>(w, o, bands);
  }
  return false;
}

// Lays out the object's pieces for this frame: 0 ready to copy, 1 skipped
// (its pieces are not ready), negative on an error.
static int ObjectPrepare(QvWram* w, uint8_t o, Band* bands) {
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
    BandsStore(w, bands);
    StagingRelease(w, o, sizeClass + 1);
    QvWramWrite8(w, 0x7E1B00 + o, 0x80);
    return r;
  }
  if (state & 0x80) return QvFieldPieceLayout(w, o, sizeClass, pieces, 0);
  g_owners.skipped++;
  return 1;
}

// Any other object: laid out by QvFieldPieceLayout (or skipped) and copied
// by QvFieldOamCopy. ObjectPrepare's result; out of line, so that the walk
// and ObjectRepeat keep their values in registers.
[[gnu::noinline]] static int ObjectOther(QvWram* w, uint8_t o, Band* bands) {
  const int r = ObjectPrepare(w, o, bands);
  if (r != 0) return r;
  const int sizeClass = QvWramRead8(w, 0x7E1201 + o) & 3;
  Band& b = BandOf(bands, QvWramRead8(w, 0x7E0F80 + o));
  QvFieldOamCopy(w, o, sizeClass, kGroups[sizeClass], b.ptr, b.high);
  BandStep(b, sizeClass);
  return 0;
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
    // The list bytes lie at $0E00-$0EFF and o stays below $80.
    const uint8_t* const lists = QvWramBytes(w);
    for (uint8_t o = lists[0x0E00 + 2u * k]; !(o & 0x80); o = lists[0x0E81 + o]) {
      if (++links > 128) {
        // A list that loops.
        BandsStore(w, bands);
        if (errors) *errors = errs + 1;
        return -1;
      }
      if (ObjOk(o) && ObjectRepeat(w, o, bands)) {
        copied++;
        continue;
      }
      const int r = ObjectOther(w, o, bands);
      if (r < 0) errs++;
      if (r == 0) copied++;
    }
  }

  BandsStore(w, bands);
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
