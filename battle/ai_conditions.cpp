// The enemy AI's conditions: each 4-byte record (op, b1, b2, b3) at the
// cursor $B1D2 arms its block, fails it ($AF24 = 1) or gives no verdict.
// Conditions that single out candidates mark them (bit 7 of the entry) and
// reduce them to one with the candidate pick; the first of two conditions
// keeps its target in $AED8 for the second.
#include "battle/ai_conditions.h"

#include <cstdio>
#include <initializer_list>

#include "battle/ai_areas.h"
#include "battle/ai_state.h"
#include "battle/ai_targets.h"
#include "battle/battle_random.h"
#include "battle/battle_trace.h"
#include "battle/battle_wram.h"
#include "battle/enemy_ai.h"
#include "data/rom_view.h"

namespace {

constexpr int32_t kCmbPointers = 0x3DA80B;  // 16-bit record address of each combatant

uint8_t Rd(const QvBattleAiState* st, uint32_t off) { return QvBattleRd8(st->w, off & 0xFFFF); }
void Wr(QvBattleAiState* st, uint32_t off, uint32_t v) { QvBattleWr8(st->w, off & 0xFFFF, v); }

uint16_t Cursor(const QvBattleAiState* st) { return QvBattleRd16(st->w, 0xB1D2); }
void CursorSet(QvBattleAiState* st, uint32_t p) { QvBattleAiWr16(st->w, 0xB1D2, p & 0xFFFF); }

void Fail(QvBattleAiState* st) { Wr(st, 0xAF24, 1); }

// The record of combatant c (low 4 bits of a candidate entry) as the ROM's
// pointer table gives it. Out of line: the walks inline only the direct read.
[[gnu::noinline]] uint16_t Record(const QvBattleAiState* st, int32_t c) {
  const int32_t off = kCmbPointers + 2 * (c & 0x0F);
  return uint16_t(QvRomByte(st->rom, st->romLen, off) | QvRomByte(st->rom, st->romLen, off + 1) << 8);
}
// The pointer table read once for a walk over the candidates: the image's
// own bytes when the table lies inside it and no excerpts are loaded, else
// each pointer through the guarded reader.
struct Records {
  const QvBattleAiState* st;
  const uint8_t* table;
};
Records RecordsOf(const QvBattleAiState* st) {
  const int direct = !qvRomExcerptsOn && st->rom && kCmbPointers + 32 <= st->romLen;
  return Records{st, direct ? st->rom + kCmbPointers : nullptr};
}
[[gnu::always_inline]] inline uint16_t Record(const Records& r, int32_t c) {
  if (!r.table) return Record(r.st, c);
  const int32_t k = 2 * (c & 0x0F);
  return uint16_t(r.table[k] | r.table[k + 1] << 8);
}
[[gnu::always_inline]] inline uint8_t RecByte(const Records& r, int32_t c, int32_t at) {
  return Rd(r.st, uint32_t(Record(r, c) + at));
}
[[gnu::always_inline]] inline uint16_t RecWord(const Records& r, int32_t c, int32_t at) {
  const uint32_t rec = Record(r, c);
  return uint16_t(Rd(r.st, rec + uint32_t(at)) | Rd(r.st, rec + uint32_t(at) + 1) << 8);
}

int32_t Count(const QvBattleAiState* st) { return Rd(st, 0xAECB); }
uint8_t Cand(const QvBattleAiState* st, int32_t i) { return Rd(st, 0xAECC + uint32_t(i)); }
void Mark(QvBattleAiState* st, int32_t i) {
  Wr(st, 0xAECC + uint32_t(i), Cand(st, i) | 0x80);
  Wr(st, 0x0009, Rd(st, 0x0009) + 1u);
}
// The marks counted become the candidates' count.
void MarksStart(QvBattleAiState* st) { Wr(st, 0x0009, 0); }
void MarksEnd(QvBattleAiState* st) { Wr(st, 0xAECB, Rd(st, 0x0009)); }
// Walks at most the 11 entries of the list.
int32_t Walk(const QvBattleAiState* st) { return Count(st) < 11 ? Count(st) : 11; }

// Pick, then keep the target and arm while the verdict still holds.
void PickKeepArm(QvBattleAiState* st) {
  QvBattleAiCondPick(st->w);
  if (Rd(st, 0xAF24) != 0) return;
  QvBattleAiCondKeep(st->w);
  QvBattleAiArm(st);
}

void Hold(QvBattleAiState* st, bool holds) {
  if (holds) QvBattleAiArm(st);
  else Fail(st);
}

void Unknown(QvBattleAiState* st, int32_t op) {
  st->errors |= kQvBattleAiErrCond;
  QvBattleAiUnknownOp(st->ctx, "cond", op);
  Fail(st);
}

// No battle code writes the last-hit record $B19E-$B1BD or the counter
// $96F1-$96F3 after the start-up: they are read as they stand, said once.
void ReadAsLeft(const QvBattleAiState* st, int* said, const char* what) {
  if (*said) return;
  *said = 1;
  if (QvBattleTraceOn())
    fprintf(stderr, "battletrace f%d ai reads %s as the start-up left it (no battle code writes it)\n",
            st->ctx ? st->ctx->frame : 0, what);
}
int g_lastHitSaid, g_counterSaid;

uint8_t LastHit(const QvBattleAiState* st, int32_t k) {
  ReadAsLeft(st, &g_lastHitSaid, "the last-hit record $B19E-$B1BD");
  return Rd(st, 0xB19E + 4u * Rd(st, 0xB252) + uint32_t(k));
}

// The position test of kind between a and b, its result.
uint8_t Place(QvBattleAiState* st, int32_t kind, int32_t a, int32_t b) {
  Wr(st, 0x986E, uint32_t(kind));
  Wr(st, 0x986F, uint32_t(a));
  Wr(st, 0x9870, uint32_t(b));
  QvBattleAiPlaceTest(st);
  return Rd(st, 0x9872);
}

bool Judged(uint8_t result, uint8_t sense) { return (result == 0 && sense == 0) || (result == 0xFF && sense != 0); }

// Conditions 13 and 14: the candidates other than the actor that pass the
// test are marked and picked; the last test's result then decides.
void PlaceEach(QvBattleAiState* st, int32_t kind, uint8_t sense) {
  if (Count(st) == 0) return;
  const uint8_t actor = Rd(st, 0xB18B);
  MarksStart(st);
  uint8_t last = Rd(st, 0x9872);
  for (int32_t i = 0; i < Walk(st); i++) {
    if ((Cand(st, i) & 0x0F) == actor) continue;
    last = Place(st, kind, actor, Cand(st, i) & 0x0F);
    if (last == 0) Mark(st, i);
  }
  MarksEnd(st);
  QvBattleAiCondPick(st->w);
  if (Rd(st, 0xAF24) != 0) return;
  if (Judged(last, sense)) {
    QvBattleAiCondKeep(st->w);
    QvBattleAiArm(st);
  }
}

// Conditions 9 and 11: the first candidate whose record byte passes ends
// the walk with the pick over the unmarked list.
void FirstByte(QvBattleAiState* st, uint8_t at, uint8_t value, bool atLeast) {
  const Records r = RecordsOf(st);
  for (int32_t i = 0; i < Walk(st); i++) {
    const uint8_t v = RecByte(r, Cand(st, i), at);
    if (atLeast ? v >= value : v <= value) {
      PickKeepArm(st);
      return;
    }
  }
  Fail(st);
}

// Conditions 24 and 35-40: the byte at the scratch word $000A, its low byte
// set to b3, against b1. After a miss the walk goes on at the entry twice the
// missed candidate's number, at most the count of candidates.
void ScratchByte(QvBattleAiState* st, uint16_t p) {
  const uint8_t value = QvBattleAiByte(st, uint16_t(p + 1)), at = QvBattleAiByte(st, uint16_t(p + 3));
  CursorSet(st, uint16_t(p + 1));
  QvBattleAiTargetRead(st);
  QvBattleAiWr16(st->w, 0x000A, (QvBattleRd16(st->w, 0x000A) & 0xFF00) | at);
  int32_t i = 0;
  for (int32_t n = 0; n < Count(st); n++) {
    if (Rd(st, QvBattleRd16(st->w, 0x000A)) == value) {
      PickKeepArm(st);
      return;
    }
    i = 2 * (Cand(st, i & 0xFF) & 0x7F);
  }
  Fail(st);
}

}  // namespace

// The candidate pick: none raises the verdict; one is the head entry when it
// is marked, else the value 1; of several, the first that the combatant
// order list $B163.. names and that is marked (the game tests and takes the
// order position's own entry).
void QvBattleAiCondPick(QvWram* w) {
  if (!w) return;
  const uint8_t n = QvBattleRd8(w, 0xAECB);
  int32_t target = -1;
  if (n == 0) {
    QvBattleWr8(w, 0xAF24, uint8_t(QvBattleRd8(w, 0xAF24) + 1));
    return;
  }
  if (n == 1) {
    const uint8_t head = QvBattleRd8(w, 0xAECC);
    target = head & 0x80 ? head & 0x7F : 1;
  } else {
    for (uint32_t j = 0; j < 11 && target < 0; j++)
      for (uint32_t i = 0; i < 11 && target < 0; i++) {
        const uint8_t ei = QvBattleRd8(w, 0xAECC + i);
        if ((QvBattleRd8(w, 0xAECC + j) & 0x0F) == QvBattleRd8(w, 0xB163 + i) && (ei & 0x80)) target = ei & 0x7F;
      }
    if (target < 0) {
      QvBattleWr8(w, 0xAF24, uint8_t(QvBattleRd8(w, 0xAF24) + 1));
      return;
    }
  }
  QvBattleWr8(w, 0xAECB, 1);
  QvBattleWr8(w, 0xAECC, uint32_t(target));
}

void QvBattleAiCondKeep(QvWram* w) {
  if (!w) return;
  const uint8_t state = QvBattleRd8(w, 0xB1CF);
  if (state & 0x01) {
    QvBattleWr8(w, 0xB1CF, 0x80);
    QvBattleWr8(w, 0xAED8, QvBattleRd8(w, 0xAECC) & 0x0F);
  } else if (state & 0x80) {
    QvBattleWr8(w, 0xB1CF, 0);
  }
}

// The position test: the current positions of A and B become their movement
// bases, then the kind's relation; 0xFF when it does not hold.
void QvBattleAiPlaceTest(QvBattleAiState* st) {
  if (!st || !st->w) return;
  QvWram* w = st->w;
  const uint8_t kind = QvBattleRd8(w, 0x986E), a = QvBattleRd8(w, 0x986F), b = QvBattleRd8(w, 0x9870);
  for (uint8_t c : {a, b}) {
    QvBattleWr8(w, 0xA039 + c, uint32_t(QvBattlePosX(st->ctx, c)));
    QvBattleWr8(w, 0xA050 + c, uint32_t(QvBattlePosY(st->ctx, c)));
  }
  QvBattleWr8(w, 0x9872, 0);
  const uint8_t xa = QvBattleRd8(w, 0xA039 + a), ya = QvBattleRd8(w, 0xA050 + a);
  const uint8_t xb = QvBattleRd8(w, 0xA039 + b), yb = QvBattleRd8(w, 0xA050 + b);
  bool fails = false;
  switch (kind) {
    case 4: QvBattleDistSq(w, a, b, 1024); return;
    case 14: QvBattleDistSq(w, a, b, 2304); return;
    case 5: {
      const int8_t dy = int8_t(uint8_t(ya - yb));
      fails = (dy < 0 ? -dy : dy) > 32;
      break;
    }
    case 6: fails = ya >= yb; break;
    case 7: fails = xa >= xb; break;
    case 9: fails = (ya & 0xF0) < 0x80; break;
    case 10: fails = (ya & 0xF0) >= 0x80; break;
    case 11: fails = (xa & 0xF0) < 0xB0; break;
    case 12: fails = (xa & 0xF0) >= 0x50; break;
    default: break;
  }
  QvBattleWr8(w, 0x9872, fails ? 0xFF : 0);
}

// The condition op at the cursor.
void QvBattleAiCond(QvBattleAiState* st, int32_t op) {
  if (!st || !st->w) return;
  QvWram* w = st->w;
  const uint16_t p = Cursor(st);
  const uint8_t b1 = QvBattleAiByte(st, uint16_t(p + 1)), b2 = QvBattleAiByte(st, uint16_t(p + 2));
  const uint8_t b3 = QvBattleAiByte(st, uint16_t(p + 3));
  const uint8_t s = Rd(st, 0xB252), actor = Rd(st, 0xB18B);
  switch (op) {
    case 0:
    case 22:
    case 25: QvBattleAiArm(st); return;
    case 1: {
      QvBattleAiTargetRead(st);
      if (Count(st) == 0) return;
      MarksStart(st);
      const Records r = RecordsOf(st);
      for (int32_t i = 0; i < Walk(st); i++) {
        const uint8_t c = Cand(st, i);
        if (!(RecByte(r, c, 0x1E) & 0x80) && RecWord(r, c, 3) <= RecWord(r, c, 5) >> 1) Mark(st, i);
      }
      MarksEnd(st);
      PickKeepArm(st);
      return;
    }
    case 2: {
      QvBattleFill(w, 0xAECC, 11, 0xFF);
      QvBattleAiResolver(st, b1 ? 22 : 1);
      MarksStart(st);
      const int32_t n = Walk(st) > 0 ? Walk(st) : 1;
      for (int32_t i = 0; i < n; i++)
        if ((Rd(st, 0x5E4A + 128u * Cand(st, i) + b2) & b3) == b3) Mark(st, i);
      MarksEnd(st);
      PickKeepArm(st);
      return;
    }
    case 3:
      QvBattleAiTargetRead(st);
      MarksStart(st);
      for (int32_t i = 0; i < Walk(st); i++)
        if (Rd(st, 0xAEFF + (Cand(st, i) & 0x0F)) == b2) Mark(st, i);
      MarksEnd(st);
      PickKeepArm(st);
      return;
    case 4: {
      const int32_t slots = Rd(st, 0xAEC6) > 0 ? Rd(st, 0xAEC6) : 1;
      bool found = false;
      for (int32_t k = 0; k < slots && k < 256; k++) found |= Rd(st, 0xAF02 + uint32_t(k)) == b2;
      Hold(st, found ? b3 == 0 : b3 != 0);
      return;
    }
    case 5: {
      int32_t n = 0;
      for (uint32_t k = 0; k < 8; k++) n += Rd(st, 0xAF02 + k) != 0xFF && Rd(st, 0xAF15 + k) == 0;
      Hold(st, n <= b1);
      return;
    }
    case 6: {
      ReadAsLeft(st, &g_counterSaid, "the counter $96F1-$96F3");
      const uint32_t counter = Rd(st, 0x96F1) | Rd(st, 0x96F2) << 8 | uint32_t(Rd(st, 0x96F3)) << 16;
      Hold(st, (uint32_t(b3) << 16 | uint32_t(b2) << 8 | b1) <= counter);
      return;
    }
    case 7: Hold(st, b2 == 1 ? Rd(st, 0xB320 + s) <= b1 : Rd(st, 0xB320 + s) >= b1); return;
    case 8: {
      QvBattleAiTargetRead(st);
      MarksStart(st);
      // A mark writes the entry and $0009, never the count: the walk's length holds.
      const Records r = RecordsOf(st);
      const int32_t walk = Walk(st);
      for (int32_t i = 0; i < walk; i++)
        if (RecWord(r, Cand(st, i), 3) <= (b3 << 8 | b2)) Mark(st, i);
      MarksEnd(st);
      PickKeepArm(st);
      Wr(st, 0x0009, 0);
      return;
    }
    case 9: QvBattleAiTargetRead(st); FirstByte(st, b2, b3, true); return;
    case 11:
      QvBattleAiWr16(w, 0x000A, 0);
      QvBattleAiTargetRead(st);
      FirstByte(st, b2, b3, false);
      return;
    case 10: {
      QvBattleAiTargetRead(st);
      if (Count(st) == 0) return Fail(st);
      int32_t taken = Count(st) == 1 ? Cand(st, 0) : -1;
      for (uint32_t k = 0; k < 8 && taken < 0; k++)
        for (int32_t i = 0; i < Walk(st) && taken < 0; i++)
          if (Cand(st, i) == Rd(st, 0xB23A + k)) taken = Cand(st, i);
      if (taken < 0) return Fail(st);
      Hold(st, (RecByte(RecordsOf(st), taken, b2) & b3) != 0);
      return;
    }
    case 12:
    case 31:
      QvBattleAiTargetRead(st);
      if (Count(st) == 0) return Fail(st);
      if (Judged(Place(st, op == 12 ? 4 : 14, actor, Cand(st, 0) & 0x0F), b2)) {
        Wr(st, 0xAECB, 1);
        QvBattleAiArm(st);
      } else {
        Fail(st);
      }
      return;
    case 13: QvBattleAiTargetRead(st); PlaceEach(st, 5, b2); return;
    case 14:
      if (b3 == 2 || b3 > 6) return Unknown(st, op);
      QvBattleAiTargetRead(st);
      PlaceEach(st, b3 + 6, b2);
      return;
    case 16: {
      const int32_t kind = b3 == 0 ? (b2 == 0 ? 9 : 10) : (b2 == 0 ? 12 : 11);
      Hold(st, Place(st, kind, actor, actor) == 0);
      return;
    }
    case 17:
    case 18: {
      if (b1 > 1) return Fail(st);
      const uint8_t k = b1 == 0 ? 0x40 : 0x50;
      const bool kind = (LastHit(st, 0) & 0xF0) == k;
      if (op == 17) return Hold(st, b3 == 0 ? kind : !kind);
      const bool id = LastHit(st, 1) == b2;
      Hold(st, b3 == 0 ? kind && id : !kind && !id);
      return;
    }
    case 19: {
      const bool same = ((LastHit(st, 0) >> 4) & 1) == (b1 & 1);
      Hold(st, b3 == 0 ? same : !same);
      return;
    }
    case 20: {
      const uint8_t hit = LastHit(st, 0);
      if (hit & 0x10) return Fail(st);
      if (b2 != 0) return Hold(st, b3 != 0);
      if (b3 == 0) return Hold(st, Rd(st, 0xAF0A + (hit & 0x0F)) == b1);
      Hold(st, Rd(st, 0xAF0A) != b1);
      return;
    }
    case 21: {
      const bool all = (LastHit(st, 2) & b1) == b1;
      Hold(st, b3 == 0 ? all : !all);
      return;
    }
    case 23: Hold(st, QvBattleRand(w, st->rom, st->romLen, 99) < b1); return;
    case 24:
    case 35:
    case 36:
    case 37:
    case 38:
    case 39:
    case 40: ScratchByte(st, p); return;
    case 26: {
      const int32_t slots = Rd(st, 0xAEC6);
      for (int32_t k = 0; k < slots; k++) {
        const uint8_t type = Rd(st, 0xAF02 + uint32_t(k));
        if (type == 0xFF || type == b1 || (b2 != 0 && k == s)) continue;
        return Hold(st, b3 != 0);
      }
      Hold(st, b2 == 0);
      return;
    }
    case 27: {
      int32_t n = 0;
      for (uint32_t j = 0; j < 3; j++) n += Rd(st, 0xAEFF + j) != 0xFF;
      Hold(st, n <= b1);
      return;
    }
    case 28: {
      QvBattleAiTargetRead(st);
      int32_t seat = -1;
      for (uint32_t j = 0; j < 3 && seat < 0; j++)
        if (Rd(st, 0xAF0A + j) == Cand(st, 0)) seat = int32_t(j);
      bool arms;
      if (seat < 0) arms = b3 != 0;
      else if (b3 == 1) arms = false;
      else arms = b2 == 1 || Rd(st, 0xAEFF + uint32_t(seat)) != 0xFF;
      if (!arms) return Fail(st);
      QvBattleAiArm(st);
      Wr(st, 0xAF24, 1);
      return;
    }
    case 29:
      QvBattleAiTargetRead(st);
      Hold(st, Rd(st, 0xAF02 + Cand(st, 0)) == 0xFF ? b3 != 0 : b3 == 0);
      return;
    case 30:
      QvBattleAiArm(st);
      Wr(st, 0xAF24, 1);
      return;
    case 32: Hold(st, Rd(st, 0xAEB3 + s) != 0); return;
    case 33: Hold(st, Rd(st, 0xAF15 + s) != 0); return;
    case 34: {
      QvBattleAiTargetRead(st);
      const uint8_t v = Rd(st, 0xB158 + Cand(st, 0));
      Hold(st, b3 == 0 ? v < b2 : v >= b2);
      Wr(st, 0x0009, 0);
      return;
    }
    default: Unknown(st, op); return;
  }
}

// Tests only: the reads of the last-hit record and the counter are said again.
void QvBattleAiCondTestReset() { g_lastHitSaid = g_counterSaid = 0; }
