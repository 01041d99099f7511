// The enemy AI's action ops, run on the enemy's turn for slot $AEC8: an
// attack or a tech started (result 0 in $B3B8), an effect header started
// for enemies that leave, fall, swap or are brought in (1), or a change of
// the game's variables with a wait (2).
#include "battle/ai_actions.h"

#include <initializer_list>

#include "battle/ai_areas.h"
#include "battle/ai_state.h"
#include "battle/ai_targets.h"
#include "battle/battle_arith.h"
#include "battle/battle_input.h"
#include "battle/battle_wram.h"
#include "battle/enemy_ai.h"
#include "data/rom_view.h"

namespace {

// Turns the script bytes at cursor $B1D2 into battle variables, with WRAM also serving as scratch
// between the helpers. QvBattleAiAction fixes the script address, slot and actor record first,
// then edits a few bytes itself or hands over to Tech, SpawnHeader or Swap. For an attack or tech,
// the target list is settled before its masks and the record header is loaded before its flags.
// Slot k and combatant k + 3 are the same enemy, so $AF02 + k and $AEFF + c are one table seen
// from two bases: k = 2 and c = 5 both give $AF04.
constexpr int32_t kCmbPointers = 0x3DA80B;  // 16-bit record address of each combatant
constexpr int32_t kAttackTable = 0x0C88CA;  // 11-byte enemy attack records
constexpr int32_t kTechTable = 0x0C6FCA;    // 11-byte enemy tech records
constexpr int32_t kEnemyStats = 0x0C4700;   // 23-byte enemy stat records

uint8_t Rd(const QvBattleAiState* st, uint32_t off) { return QvBattleRd8(st->w, off & 0xFFFF); }
void Wr(QvBattleAiState* st, uint32_t off, uint32_t v) { QvBattleWr8(st->w, off & 0xFFFF, v); }
uint8_t Rom(const QvBattleAiState* st, int32_t off) { return QvRomByte(st->rom, st->romLen, off); }

// The table holds 16 little-endian pointers; the mask on c keeps the index inside it.
uint16_t Record(const QvBattleAiState* st, int32_t c) {
  return uint16_t(Rom(st, kCmbPointers + 2 * (c & 0x0F)) | Rom(st, kCmbPointers + 2 * (c & 0x0F) + 1) << 8);
}

// 0xFF marks an empty entry, so without this a shorter new list would still show the tail of an
// earlier one.
void ListsClear(QvBattleAiState* st) {
  QvBattleFill(st->w, 0xAECC, 11, 0xFF);
  QvBattleFill(st->w, 0xAD8E, 11, 0xFF);
}

// A byte adjusted by a script value: bit 7 set subtracts the low 7 bits
// (giving under if the result has bit 7 set), else adds, at most 255.
uint8_t Adjusted(uint8_t v, uint8_t by, uint8_t under) {
  if (by & 0x80) {
    const uint8_t r = uint8_t(v - (by & 0x7F));
    // The test is on bit 7 and not on a borrow, so a difference of 128 or more also gives under:
    // 100 less 20 is 80, 10 less 20 gives under, and 200 less 20 (180) gives under as well.
    return r & 0x80 ? under : r;
  }
  return v + by > 255 ? 255 : uint8_t(v + by);
}

// The pair rule: n (offset, value) pairs from p + first applied to the
// actor's record, stored or adjusted (not below 0).
void StatPairs(QvBattleAiState* st, uint16_t p, int32_t first, int32_t n, bool adjust) {
  // The offset and the amount to subtract also pass through $000E and $0010, so callers that need
  // a value in $000E write it after this.
  const uint16_t rec = Record(st, Rd(st, 0xB18B));
  for (int32_t i = 0; i < n; i++) {
    const uint8_t off = QvBattleAiByte(st, uint16_t(p + first + 2 * i));
    const uint8_t value = QvBattleAiByte(st, uint16_t(p + first + 2 * i + 1));
    QvBattleWr16(st->w, 0x000E, off);
    const uint32_t at = uint32_t(rec + off) & 0xFFFF;
    if (!adjust) {
      Wr(st, at, value);
    } else if (value & 0x80) {
      Wr(st, 0x0010, value & 0x7F);
      // Unlike Adjusted, this compares the whole byte: 200 less 20 stays 180, and 5 less 7 becomes
      // 0.
      Wr(st, at, Rd(st, at) > (value & 0x7F) ? Rd(st, at) - (value & 0x7F) : 0);
    } else {
      Wr(st, at, Rd(st, at) + value > 255 ? 255 : Rd(st, at) + value);
    }
  }
}

// The header of the attack or tech $B18C from its 11-byte record.
void TechHeader(QvBattleAiState* st, int32_t table) {
  // The record offset is id x 11, taken from the product at $002C and kept in $B2C3: id 3 gives
  // 33, so header bytes come from table + 34 and table + 35.
  QvWram* w = st->w;
  const uint8_t id = Rd(st, 0xB18C);
  QvBattleWr16(w, 0x0028, id);
  QvBattleWr16(w, 0x002A, 11);
  QvBattleMul16(w, 0);
  QvBattleWr16(w, 0xB2C3, QvBattleRd16(w, 0x002C));
  const int32_t rec = table + QvBattleRd16(w, 0xB2C3);
  Wr(st, 0xB18E, Rom(st, rec + 1));
  Wr(st, 0xB190, Rom(st, rec + 2));
  Wr(st, 0xB18F, id);
  Wr(st, 0xB191, 0);
}

// Runs after TechHeader, which would overwrite $B18E and $B18F, and before MoveKind, which
// replaces the $000E that case 2 reads. Combatant numbers go no higher than 10, so the actor in
// the low bits leaves bits 6 and 7 free for the flags.
void HeaderFlags(QvBattleAiState* st) {
  Wr(st, 0xB18E, Rd(st, 0xB18E) | Rd(st, 0xB18B));
  Wr(st, 0xB191, 0);
  switch (Rd(st, 0xAEE3)) {
    case 0: Wr(st, 0xB18F, 0); break;
    case 1:
      Wr(st, 0xB18F, 0);
      Wr(st, 0xB18E, Rd(st, 0xB18E) | 0x80);
      Wr(st, 0xAEEB, 4);
      break;
    case 2:
      Wr(st, 0xB18E, Rd(st, 0xB18E) | 0x40);
      Wr(st, 0xB18F, Rd(st, 0x000E));
      break;
    default: break;
  }
  Wr(st, 0x0010, Rd(st, 0xB18E));
}

// Folds $AEE5 into $000E: 1 and 2 become 4, 3 and 4 become 13, and other values pass unchanged.
void MoveKind(QvBattleAiState* st) {
  const uint8_t m = Rd(st, 0xAEE5);
  Wr(st, 0x000E, m == 1 || m == 2 ? 4 : m == 3 || m == 4 ? 13 : m);
}

// The extra targets of a tech: the first candidate of the code at p + 3 and
// at p + 4 (0: none), the candidate list's head kept.
void TechExtra(QvBattleAiState* st, uint16_t p) {
  Wr(st, 0xAE97, 0xFF);
  Wr(st, 0xAE98, 0xFF);
  for (uint32_t k = 0; k < 2; k++) {
    const uint16_t at = uint16_t(p + 3 + k);
    // The target read takes its code from the byte after the cursor, so the cursor is put one byte
    // before it.
    QvBattleWr16(st->w, 0xB1D2, uint16_t(at - 1));
    if (QvBattleAiByte(st, at) == 0) {
      QvBattleWr16(st->w, 0xB1D2, at);
      continue;
    }
    // The target read builds its candidates from $AECC, where the tech's main target already
    // stands; that head is put back once the extra target has been copied out.
    const uint8_t head = Rd(st, 0xAECC);
    QvBattleAiTargetRead(st);
    Wr(st, 0xAE97 + k, Rd(st, 0xAECC));
    Wr(st, 0xAECC, head);
  }
}

// The finished list is copied over the candidates first, because the masks are built from the list
// at $AECB. An empty list has 0xFF at its head and so does not set $B3B9.
void TechFinish(QvBattleAiState* st) {
  QvBattleCopy(st->w, 0xAECC, 0xAD8E, 11);
  Wr(st, 0xAECB, Rd(st, 0xAD8D));
  if (Rd(st, 0xAECC) <= 2) Wr(st, 0xB3B9, 1);
  QvBattleTargetMaskFirst(st->w);
  QvBattleTargetMaskRest(st->w);
  TechHeader(st, kTechTable);
  HeaderFlags(st);
  MoveKind(st);
}

// Ops 2, 18 and 21: the tech $B18C at the target chosen at decision time.
void Tech(QvBattleAiState* st, uint16_t p, bool stores, uint8_t wait) {
  const int32_t s = Rd(st, 0xAEC8) & 7;
  // Bit 1 of $B1FC tells an attack from a tech: op 1 sets it and this clears it.
  Wr(st, 0xB1FC, Rd(st, 0xB1FC) & ~0x02u);
  const uint8_t tech = QvBattleAiByte(st, uint16_t(p + 1));
  Wr(st, 0xB18C, tech);
  Wr(st, 0xAEE4, tech);
  Wr(st, 0x000E, tech);
  const uint8_t t = Rd(st, 0xB16E + uint32_t(s));
  Wr(st, 0xAECC, t);
  Wr(st, 0xAD8E, t);
  Wr(st, 0xAECB, 1);
  Wr(st, 0xAD8D, 1);
  TechExtra(st, p);
  for (uint32_t k = 0; k < 2; k++) {
    const uint8_t x = Rd(st, 0xAE97 + k);
    // Turns the extra targets into the types present there. With stores set, an empty 0xFF is
    // looked up like any other number, which reads $AEFF + $FF = $AFFE.
    Wr(st, 0xB2EB + k, !stores && x == 0xFF ? 0xFF : Rd(st, 0xAEFF + x));
  }
  // The area list takes the actor's default target from $B2AE, so it has to be stored before the
  // target list is built.
  Wr(st, 0xB2AE, Rd(st, 0xAECC));
  QvBattleAiTechTargets(st->ctx, Rd(st, 0xB18B));
  // A tech that cannot be done still reports result 0; $AF24 = 2 is what tells it apart. The
  // header and the wait are left alone, but for ops 18 and 21 the stat pairs have already been
  // applied.
  if (Rd(st, 0xAF23) != 0) {
    Wr(st, 0xAF24, 2);
    Wr(st, 0xB3B8, 0);
    return;
  }
  if (stores) Wr(st, 0xAEE3, 2);
  TechFinish(st);
  st->wait = wait;
  Wr(st, 0xB3B8, 0);
}

// The record of the enemy in slot from its stat record.
void EnemyLoad(QvBattleAiState* st, int32_t slot, uint8_t type) {
  const uint32_t rec = QvBattleCmbOffset(slot + 3);
  // Clears the rest of the record before the stats go in; bytes not listed below therefore start
  // at 0.
  QvBattleFill(st->w, rec + 1, 127, 0);
  Wr(st, rec, type);
  const int32_t stats = kEnemyStats + 23 * type;
  auto stat = [&](int32_t i) { return Rom(st, stats + i); };
  // The current value at 3 and the maximum at 5 both come from stat bytes 0-1, so the enemy starts
  // at full.
  for (uint32_t at : {3u, 5u}) Wr(st, rec + at, stat(0)), Wr(st, rec + at + 1, stat(1));
  Wr(st, rec + 0x12, stat(2));
  for (int32_t i = 3; i <= 7; i++) Wr(st, rec + 0x22 + uint32_t(i - 3), stat(i));
  // Stat bytes 6 and 7 are stored twice: the loop above has put them at 0x25 and 0x26 too.
  Wr(st, rec + 0x20, stat(6));
  Wr(st, rec + 0x21, stat(7));
  for (int32_t i = 8; i <= 19; i++) Wr(st, rec + 0x37 + uint32_t(i - 8), stat(i));
  // Stat byte 22 lands at 0x1B, the attack number that op 1 uses for kind 1.
  for (int32_t i = 20; i <= 22; i++) Wr(st, rec + 0x19 + uint32_t(i - 20), stat(i));
}

// The reserved enemies of the free slots brought in, listed from $AECC.
void Spawn(QvBattleAiState* st) {
  const uint8_t mode = Rd(st, 0x000E);
  Wr(st, 0x000C, 0);
  for (int32_t slot = 0; slot < 8; slot++) {
    const uint32_t k = uint32_t(slot);
    const uint8_t type = Rd(st, 0xAF0D + k);
    // Passes over slots with no reserved type, slots already occupied, and those whose bit 7 is
    // set, the mark Swap looks for.
    if (type == 0xFF || Rd(st, 0xAF02 + k) != 0xFF || (Rd(st, 0xAF15 + k) & 0x80)) continue;
    const uint8_t n = Rd(st, 0x000C);
    if (n < 11) Wr(st, 0xAECC + n, k + 3);
    Wr(st, 0x000C, n + 1u);
    Wr(st, 0xAF02 + k, type);
    Wr(st, 0xAFAE + k, Rd(st, 0xB15B + k));
    Wr(st, 0xB26B + k, 0xFF);
    Wr(st, 0xAE6D + k, k);
    Wr(st, 0xAE85 + k, 0);
    EnemyLoad(st, slot, type);
    const uint32_t rec = QvBattleCmbOffset(slot + 3);
    const uint16_t max = QvBattleRd16(st->w, rec + 5);
    // Comes after EnemyLoad, which resets the current value to the maximum. A maximum of 1000
    // gives 500, 250 or 1 for modes 1 to 3; another mode keeps it full.
    if (mode == 1) QvBattleWr16(st->w, rec + 3, max / 2);
    else if (mode == 2) QvBattleWr16(st->w, rec + 3, max / 4);
    else if (mode == 3) QvBattleWr16(st->w, rec + 3, 1);
  }
}

// Ops 16 and 22: enemies brought in under the effect header.
void SpawnHeader(QvBattleAiState* st, uint8_t mode, uint8_t effect, uint8_t wait) {
  Wr(st, 0x000E, mode);
  Wr(st, 0x0012, effect);
  QvBattleWr16(st->w, 0xB3C7, wait);
  ListsClear(st);
  Spawn(st);
  // Spawn leaves its count in $000C. With no slot to fill the count is 0, yet the result is still
  // 1.
  Wr(st, 0xAECB, Rd(st, 0x000C));
  Wr(st, 0xAE91, Rd(st, 0xB18B));
  Wr(st, 0xAE92, 2);
  Wr(st, 0xAE93, effect);
  Wr(st, 0xAE94, 0);
  QvBattleTargetMaskFirst(st->w);
  QvBattleTargetMaskRest(st->w);
  st->wait = Rd(st, 0xB3C7);
  Wr(st, 0xB3B8, 1);
}

// Op 7: a hidden enemy of type T swapped in for the actor.
void Swap(QvBattleAiState* st, uint16_t p) {
  const uint8_t type = QvBattleAiByte(st, uint16_t(p + 1)), actor = Rd(st, 0xB18B);
  const uint8_t fresh = QvBattleAiByte(st, uint16_t(p + 3));
  Wr(st, 0xAECC, type);
  Wr(st, 0xAEE4, QvBattleAiByte(st, uint16_t(p + 2)));
  Wr(st, 0x0012, fresh);
  Wr(st, 0xAEE3, 2);
  QvBattleActionHeadCopy(st->ctx);
  bool swapped = false;
  for (uint32_t c = 3; c <= 10 && !swapped; c++) {
    const uint8_t alias = Rd(st, 0xAE6D + c);
    // The candidate must hold the wanted type in reserve, not show it yet, be marked hidden, and
    // have as its alias either itself or the actor.
    if (Rd(st, 0xAF0A + c) != type || Rd(st, 0xAEFF + c) == type || (alias != c && alias != actor) ||
        !(Rd(st, 0xAF12 + c) & 0x80))
      continue;
    Wr(st, 0xAF12 + c, Rd(st, 0xAF12 + c) & 0x7F);
    Wr(st, 0xAEFF + c, type);
    Wr(st, 0xAECC, c);
    Wr(st, 0xAECB, 1);
    QvBattleTargetMaskFirst(st->w);
    Wr(st, 0xAEFF + actor, 0xFF);
    Wr(st, 0xAF12 + actor, Rd(st, 0xAF12 + actor) | 0x80);
    // The two aliases are exchanged; the copy in alias is needed because this line overwrites the
    // entry of c.
    Wr(st, 0xAE6D + c, Rd(st, 0xAE6D + actor));
    Wr(st, 0xAE6D + actor, alias);
    if (fresh) {
      EnemyLoad(st, int32_t(c) - 3, type);
    } else {
      // Without a fresh load the newcomer takes over the actor's current value (the word at 3) and
      // keeps the rest of its own record.
      QvBattleCopy(st->w, uint32_t(Record(st, int32_t(c))) + 3, uint32_t(Record(st, actor)) + 3, 2);
    }
    swapped = true;
  }
  if (!swapped) Wr(st, 0xAF24, 2);
  Wr(st, 0xAEE3, 5);
  Wr(st, 0xB3B8, 1);
}

}  // namespace

void QvBattleAiAction(QvBattleAiState* st, int32_t op) {
  if (!st || !st->w) return;
  QvWram* w = st->w;
  // Read once up front, since TechExtra moves the cursor while the op is still being carried out.
  const uint16_t p = QvBattleRd16(w, 0xB1D2);
  auto at = [&](int32_t k) { return QvBattleAiByte(st, uint16_t(p + k)); };
  const int32_t s = Rd(st, 0xAEC8) & 7;
  const uint8_t actor = Rd(st, 0xB18B);
  const uint16_t rec = Record(st, actor);
  switch (op) {
    case 0: Wr(st, 0xB3B8, 2); return;
    case 1: {
      Wr(st, 0xB1FC, Rd(st, 0xB1FC) | 0x02);
      Wr(st, 0xB18C, 0);
      const uint8_t t = Rd(st, 0x5E15 + uint32_t(s));
      Wr(st, 0xAECC, t);
      Wr(st, 0xAD8E, t);
      Wr(st, 0xAECB, 1);
      Wr(st, 0xAD8D, 1);
      if (t < 3) Wr(st, 0xB3B9, 1);
      QvBattleTargetMaskFirst(w);
      const uint8_t kind = at(1);
      Wr(st, 0xAEE4, kind);
      Wr(st, 0x000E, kind);
      // Must precede TechHeader, which looks the record up by $B18C; other kinds use record 0.
      if (kind == 1) Wr(st, 0xB18C, Rd(st, rec + 0x1Bu));
      Wr(st, 0xAEE5, at(2));
      TechHeader(st, kAttackTable);
      HeaderFlags(st);
      MoveKind(st);
      Wr(st, 0xB3B8, 0);
      return;
    }
    case 2: Tech(st, p, false, at(5)); return;
    case 18:
    case 21:
      // Five pairs fill script bytes 5-14, so the wait follows at 15.
      QvBattleWr16(w, 0xB3C7, at(15));
      StatPairs(st, p, 5, 5, op == 21);
      Tech(st, p, true, Rd(st, 0xB3C7));
      return;
    case 3:
    case 4:
    case 6:
    case 8:
    // $B3B8 is not written here, so it keeps its previous value.
    case 14: return;  // the turn skips them
    case 7: Swap(st, p); return;
    case 9:
      Wr(st, 0xAEE4, at(1));
      Wr(st, 0xAEE3, 2);
      QvBattleActionHeadCopy(st->ctx);
      Wr(st, rec + 0x1Du, Rd(st, rec + 0x1Du) | 0x80);
      Wr(st, 0xAEFF + actor, 0xFF);
      Wr(st, 0xAEE3, 7);
      Wr(st, 0xB3B8, 1);
      return;
    case 10:
      ListsClear(st);
      Wr(st, 0xAEE4, at(1));
      QvBattleWr16(w, 0xB3C7, at(2));
      Wr(st, 0xAEE3, 2);
      QvBattleActionHeadCopy(st->ctx);
      Wr(st, rec + 0x1Du, Rd(st, rec + 0x1Du) | 0x80);
      Wr(st, rec + 3u, 0);
      Wr(st, rec + 4u, 0);
      Wr(st, 0xAEFF + actor, 0xFF);
      // Clearing the reserved type as well keeps Spawn from bringing this enemy back. Op 9 clears
      // just the present type, so its slot can be filled again.
      Wr(st, 0xAF0A + actor, 0xFF);
      Wr(st, 0xAECC, actor);
      Wr(st, 0xAECB, 1);
      st->wait = Rd(st, 0xB3C7);
      QvBattleTargetMaskFirst(w);
      Wr(st, 0xB3B8, 1);
      return;
    case 11: {
      const uint32_t a = uint32_t(rec + at(1)) & 0xFFFF;
      // A zero fourth byte stores the value; otherwise its bits are added to those already set.
      Wr(st, a, at(3) == 0 ? at(2) : Rd(st, a) | at(2));
      st->wait = at(4);
      Wr(st, 0xB3B8, 2);
      return;
    }
    case 12: {
      const uint32_t a = QvBattleCmbOffset(actor) + at(1);
      Wr(st, a, Adjusted(Rd(st, a), at(2), 0));
      st->wait = at(3);
      Wr(st, 0xB3B8, 2);
      return;
    }
    case 13: {
      const uint8_t flags = at(1);
      // The highest set bit decides and the lower ones are ignored: 0x44 resets the slot's counter
      // without adding 1, while 0x80 or 0x10 at the top changes nothing but the wait.
      if (!(flags & 0x80)) {
        if (flags & 0x40) Wr(st, 0xB320 + uint32_t(s), 0);
        else if (flags & 0x20) Wr(st, rec + 0x1Du, Rd(st, rec + 0x1Du) & ~0x02u);
        else if (flags & 0x10) {
        } else if (flags & 0x08) QvBattleFill(w, 0x96F1, 3, 0);
        else if (flags & 0x04) Wr(st, 0xB320 + uint32_t(s), Rd(st, 0xB320 + uint32_t(s)) + 1u);
        else if (flags & 0x02) Wr(st, rec + 0x1Du, Rd(st, rec + 0x1Du) | 0x02);
      }
      st->wait = at(2);
      Wr(st, 0xB3B8, 2);
      return;
    }
    case 15: st->wait = at(1); Wr(st, 0xB3B8, 2); return;
    case 16: SpawnHeader(st, at(1), at(2), at(3)); return;
    case 22:
      // Four pairs fill script bytes 3-10, which puts the wait at 11.
      StatPairs(st, p, 3, 4, false);
      SpawnHeader(st, at(1), at(2), at(11));
      return;
    case 17:
    case 20:
      QvBattleWr16(w, 0xB3C7, at(9));
      StatPairs(st, p, 1, 4, op == 20);
      st->wait = Rd(st, 0xB3C7);
      Wr(st, 0xB3B8, 2);
      return;
    case 19: {
      QvBattleAiTargetRead(st);
      const uint32_t a = 0xB158 + Rd(st, 0xAECC);
      // The floor is 1 here, so a subtraction that runs under leaves 1 and not 0.
      Wr(st, a, Adjusted(Rd(st, a), at(2), 1));
      Wr(st, 0xB3B8, 2);
      return;
    }
    default: st->errors |= kQvBattleAiErrAction; return;  // 5 and above 22
  }
}
