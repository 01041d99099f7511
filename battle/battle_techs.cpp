/*
 * Turns the learned-tech flags and ROM tables into 7-byte records per seat, flattens those into
 * one list of ids with a parallel array of record numbers, and runs the tech window over that
 * list. QvBattleTechListBuild has to run first. QvBattleMenuTechOpen then marks the selectable
 * rows, and QvBattleMenuTechStep handles one step of input. A step grades the visible rows, loads
 * the record under the cursor to $9EE3, and either moves the cursor or hands over to target
 * selection while $9609 is set. State passes between the functions through work RAM, so the order
 * of the calls matters.
 */
#include "battle/battle_techs.h"

#include "battle/battle_items.h"
#include "battle/battle_menus.h"
#include "battle/battle_targets.h"
#include "battle/battle_trace.h"
#include "battle/battle_wram.h"

static void Inc8(QvWram* w, uint32_t off) { QvBattleWr8(w, off, QvBattleRd8(w, off) + 1u); }

int32_t QvBattleTechArea(int32_t tech) {
  QvBattleRomView v;
  if (tech < 1 || tech > 116 || !QvBattleRomViewGet(&v) || !QvBattleRomHolds(v, 0x0C1ACB + 2 * tech, 1)) return 1;
  return QvBattleRomAt8(v, 0x0C1ACB + 2 * tech);
}

// Byte 0 of the tech's 11-byte row gives, in its low 7 bits, the number of a 3-byte participant
// row. The result sits in a shared scratch area, so the next call overwrites it.
void QvBattleTechParticipants(QvWram* w, const QvBattleRomView* rom, int32_t tech) {
  const int32_t n = QvBattleRomAt8(*rom, 0x0C1BEB + 11 * tech) & 0x7F;
  for (uint32_t i = 0; i < 3; i++) QvBattleWr8(w, 0xB2EA + i, QvBattleRomAt8(*rom, 0x0C249F + 3 * n + int32_t(i)));
}

// The cost bytes start 5 bytes into the same 11-byte row and are indexes into a cost table, not
// costs.
int32_t QvBattleTechMpCost(const QvBattleRomView* rom, int32_t tech, int32_t k) {
  const int32_t i = QvBattleRomAt8(*rom, 0x0C1BF0 + 11 * tech + k) & 0x7F;
  return QvBattleRomAt8(*rom, 0x0C253B + i);
}

int32_t QvBattleMpCostScale(int32_t accessory, int32_t cost) {
  // The odd bit is added back, so 5 becomes 3 and, halved again, 2. A cost of 1 stays 1.
  auto half = [](int32_t c) { return (c & 1) + c / 2; };
  if (accessory == 0xA2) return half(cost);
  if (accessory == 0xA3) return half(half(cost));
  return cost;
}

// Without a ROM view the seats are taken as evenly spaced, 20 records of 7 bytes or 140 bytes
// apart.
uint32_t QvBattleTechRecordBase(const QvBattleRomView* rom, int32_t seat) {
  if (!rom) return kQvBattleTechRecords + 140u * uint32_t(seat);
  return (kQvBattleTechRecords + QvBattleRomAt16(*rom, 0x0CF395 + 2 * seat)) & 0xFFFF;
}

int32_t QvBattleTechListBase(const QvBattleRomView* rom, int32_t seat) {
  return rom ? QvBattleRomAt8(*rom, 0x0CF38C + seat) : 20 * seat;
}

void QvBattleTechRecordInit(QvWram* w, const QvBattleRomView* rom, uint32_t offset, int32_t tech) {
  QvBattleWr8(w, offset + 0, uint32_t(tech));
  QvBattleWr8(w, offset + 1, QvBattleRomAt8(*rom, 0x0C1ACB + 2 * tech));
  // The mask clears bit 7, which QvBattleMenuTechGrey later uses as the grey flag, so a new record
  // starts ungreyed.
  QvBattleWr8(w, offset + 2, QvBattleRomAt8(*rom, 0x0C1ACC + 2 * tech) & 0x3F);
  // 0xFF marks a seat that pays nothing. The real costs go in afterwards, so this must run before
  // QvBattleTechRecordCost.
  QvBattleWr8(w, offset + 3, 0xFF);
  QvBattleWr8(w, offset + 5, 0xFF);
  QvBattleWr8(w, offset + 6, 0xFF);
}

void QvBattleTechRecordCost(QvWram* w, uint32_t offset, int32_t participantChar, int32_t cost) {
  const uint8_t seat = QvBattleRd8(w, 0xB1BE + uint32_t(participantChar & 0xFF));
  // Byte 4 holds the partner seats, so seats 0, 1 and 2 use bytes 3, 5 and 6. Other seat values
  // land in byte 6 too, which is why shared techs are checked with HasSeat first.
  const uint32_t at = seat == 0 ? 3 : seat == 1 ? 5 : 6;
  const uint32_t acc = seat == 0 ? 0xB3BA : seat == 1 ? 0xB3BB : 0xB3BC;
  QvBattleWr8(w, offset + at, uint32_t(QvBattleMpCostScale(QvBattleRd8(w, acc), cost)));
}

int32_t QvBattleCharSeat(const QvWram* w, int32_t c) {
  if ((c & 0xFF) == 0xFF) return 0xFF;
  return QvBattleRd8(w, 0xB1BE + uint32_t(c & 0x7F));
}

int32_t QvBattleSeatUnable(const QvWram* w, int32_t slot) {
  // The range test comes first, so a partner nibble above 2 counts as unable without being used as
  // an offset.
  return slot < 0 || slot > 2 || QvBattleRd8(w, 0xA6D9 + uint32_t(slot)) == 0xFF ||
         QvBattleRd8(w, 0xA0D1 + uint32_t(slot)) != 0;
}

static int HasSeat(const QvWram* w, uint8_t c) { return c != 0xFF && !(QvBattleCharSeat(w, c) & 0x80); }

// The participants' costs of a record, k 0 to n - 1.
static void Costs(QvWram* w, const QvBattleRomView* rom, uint32_t rec, int32_t tech, int32_t n) {
  // Participant k at $B2EA pairs with cost k, so QvBattleTechParticipants must have run for this
  // same tech.
  for (int32_t k = 0; k < n; k++)
    QvBattleTechRecordCost(w, rec, QvBattleRd8(w, 0xB2EA + uint32_t(k)), QvBattleTechMpCost(rom, tech, k));
}

// Fills one seat's records, which the caller has already set to 0xFF; slots not written here
// therefore read as empty.
static void SeatRecords(QvWram* w, const QvBattleRomView* rom, int32_t seat, uint8_t c) {
  const uint32_t base = QvBattleTechRecordBase(rom, seat);
  // The single techs, record k for tech k of the character's run.
  const int32_t from = QvBattleRomAt8(*rom, 0x3DA89D + c), to = QvBattleRomAt8(*rom, 0x3DA89E + c);
  // Learned bits run from the top down: 0x80 is the first tech of the run, 0x40 the second.
  const uint8_t learned = QvBattleRd8(w, 0x2837 + c);
  for (int32_t k = 0; k < 8 && from + k < to; k++) {
    if (!(learned & (0x80 >> k))) continue;
    const int32_t tech = from + k;
    // The record number follows k, so an unlearned tech leaves a gap that the list build skips.
    const uint32_t rec = base + 7u * uint32_t(k);
    QvBattleTechParticipants(w, rom, tech);
    QvBattleTechRecordInit(w, rom, rec, tech);
    Costs(w, rom, rec, tech, 1);
    QvBattleWr8(w, rec + 4, 0xFF);
  }
  // The two-person techs, records 10-15.
  int32_t next = 10;
  for (int32_t tech = 57; tech <= 101 && next <= 15; tech++) {
    // Three techs share a flag byte, in its top three bits. Tech 61 gives i = 4, so byte $283F and
    // bit 0x40.
    const int32_t i = tech - 57;
    if (!(QvBattleRd8(w, 0x283E + uint32_t(i / 3)) & (0x80 >> (i % 3)))) continue;
    QvBattleTechParticipants(w, rom, tech);
    const uint8_t p0 = QvBattleRd8(w, 0xB2EA), p1 = QvBattleRd8(w, 0xB2EB);
    if (!HasSeat(w, p0) || !HasSeat(w, p1)) continue;
    const int32_t s0 = QvBattleCharSeat(w, p0), s1 = QvBattleCharSeat(w, p1);
    // Both participants are in the party, but the tech belongs in this seat's records only if one
    // of them sits here.
    if (s0 != seat && s1 != seat) continue;
    // The slot advances only for an accepted tech, so pair records are packed from 10. Testing
    // record 10 alone then shows whether the seat has a pair tech.
    const uint32_t rec = base + 7u * uint32_t(next++);
    QvBattleTechRecordInit(w, rom, rec, tech);
    Costs(w, rom, rec, tech, 2);
    // The high nibble F means there is no second partner; a partner in seat 2 gives 0xF2.
    QvBattleWr8(w, rec + 4, 0xF0u | uint32_t(s0 == seat ? s1 : s0));
  }
  // The first three-person tech all three can join, record 18.
  for (int32_t tech = 102; tech <= 116; tech++) {
    // Trio techs have a flag byte each, tested on bit 7; tech 102 reads $284D, just past the 15
    // pair bytes.
    if (!(QvBattleRd8(w, 0x27E7 + uint32_t(tech)) & 0x80)) continue;
    QvBattleTechParticipants(w, rom, tech);
    const uint8_t p0 = QvBattleRd8(w, 0xB2EA), p1 = QvBattleRd8(w, 0xB2EB), p2 = QvBattleRd8(w, 0xB2EC);
    if (!HasSeat(w, p0) || !HasSeat(w, p1) || !HasSeat(w, p2)) continue;
    const uint32_t rec = base + 7u * 18;
    QvBattleTechRecordInit(w, rom, rec, tech);
    Costs(w, rom, rec, tech, 3);
    // Byte 4 takes the two other seats. Where this seat is the second or third participant, the
    // first one's seat replaces it. With participants in seats 0, 1 and 2, seat 0 stores 0x21 and
    // seat 1 stores 0x20.
    int32_t lo = QvBattleCharSeat(w, p1), hi = QvBattleCharSeat(w, p2);
    if (lo == seat) lo = QvBattleCharSeat(w, p0);
    if (hi == seat) hi = QvBattleCharSeat(w, p0);
    QvBattleWr8(w, rec + 4, uint32_t((hi << 4) | (lo & 0x0F)));
    break;
  }
}

void QvBattleTechListBuild(QvBattleContext* ctx) {
  if (!ctx || !ctx->wram) return;
  QvBattleRomView v;
  if (!QvBattleRomViewGet(&v)) return;
  const QvBattleRomView* rom = &v;
  QvWram* w = ctx->wram;
  // 420 bytes cover three seats of 140. A first byte of 0xFF is the test for an empty record from
  // here on.
  QvBattleFill(w, kQvBattleTechRecords, 420, 0xFF);
  for (int32_t s = 0; s < 3; s++) {
    const uint8_t c = QvBattleRd8(w, 0xAEFF + uint32_t(s));
    if (c != 0xFF) SeatRecords(w, rom, s, c);
  }
  // Clears both parallel arrays, 129 bytes each, in one fill; they lie back to back.
  QvBattleFill(w, kQvBattleTechList, 0x95D2 - kQvBattleTechList, 0xFF);
  QvBattleFill(w, 0x9F25, 6, 0);
  auto rec = [&](int32_t s, int32_t r) { return QvBattleTechRecordBase(rom, s) + 7u * uint32_t(r); };
  // $9F25 and $9F28 hold per-seat flags for having pair and trio techs, which decide whether a
  // header row is listed.
  for (uint32_t s = 0; s < 3; s++) {
    if (QvBattleRd8(w, rec(int32_t(s), 10)) != 0xFF) QvBattleWr8(w, 0x9F25 + s, 1);
    if (QvBattleRd8(w, rec(int32_t(s), 18)) != 0xFF) QvBattleWr8(w, 0x9F28 + s, 1);
  }
  int32_t at[3];
  // Appends a row to both arrays at the seat's running position, keeping id and record number at
  // the same index. Headers pass 0xFF as the record, so they load as no tech.
  auto put = [&](int32_t s, uint8_t id, uint8_t r) {
    const uint32_t i = uint32_t(at[s]++) & 0xFF;
    if (i > 0x80) return;  // past the 129 entries
    QvBattleWr8(w, kQvBattleTechList + i, id);
    QvBattleWr8(w, kQvBattleTechListRec + i, r);
  };
  // The position in at[] carries over the three passes, giving single techs, pair header, pairs,
  // trio header, trio. The longest run is 8 + 1 + 6 + 1 + 1 = 17 rows, within the 20 the window
  // handles.
  for (int32_t s = 0; s < 3; s++) {
    at[s] = QvBattleTechListBase(rom, s);
    for (int32_t r = 0; r < 8; r++)
      if (QvBattleRd8(w, rec(s, r)) != 0xFF) put(s, QvBattleRd8(w, rec(s, r)), uint8_t(r));
    if (QvBattleRd8(w, 0x9F25 + uint32_t(s))) put(s, kQvBattleTechHeaderPair, 0xFF);
  }
  for (int32_t s = 0; s < 3; s++) {
    for (int32_t r = 10; r <= 15; r++)
      if (QvBattleRd8(w, rec(s, r)) != 0xFF) put(s, QvBattleRd8(w, rec(s, r)), uint8_t(r));
    if (QvBattleRd8(w, 0x9F28 + uint32_t(s))) put(s, kQvBattleTechHeaderTrio, 0xFF);
  }
  for (int32_t s = 0; s < 3; s++) {
    if (!QvBattleRd8(w, 0x9F28 + uint32_t(s))) continue;
    const uint8_t id = QvBattleRd8(w, rec(s, 18));
    const uint32_t i = uint32_t(at[s]) & 0xFF;
    if (i > 0x80) continue;
    QvBattleWr8(w, kQvBattleTechList + i, id);
    if (id < 0x80) QvBattleWr8(w, kQvBattleTechListRec + i, 18);
  }
  for (uint32_t s = 0; s < 3; s++) {
    const int32_t base = QvBattleTechListBase(rom, int32_t(s));
    // The length runs to the first 0xFF, which works because the rows were appended without gaps.
    int32_t n = 0;
    while (n < 20 && base + n <= 0x80 && QvBattleRd8(w, kQvBattleTechList + uint32_t(base + n)) != 0xFF) n++;
    QvBattleWr8(w, 0xA02A + s, uint32_t(n));
  }
  // The remembered cursors of the party's own records.
  QvBattleFill(w, 0x9916, 3, 0);
  const uint8_t keepCmd = QvBattleRd8(w, 0xA0D4), keepTech = QvBattleRd8(w, 0xA0D5);
  for (int32_t s = 2; s >= 0; s--) {
    const uint8_t party = QvBattleRd8(w, 0x2980 + uint32_t(s));
    if (party & 0x80) continue;
    // Four bytes are kept per character: command, first visible row, cursor row and tech id.
    const uint32_t p = 4u * (party & 0x7F), seat = uint32_t(s);
    if (keepCmd) QvBattleWr8(w, 0x9916 + seat, QvBattleRd8(w, 0x2C7C + p));
    if (keepTech) {
      const uint8_t tech = QvBattleRd8(w, 0x2C7F + p), row = QvBattleRd8(w, 0x2C7E + p),
                    first = QvBattleRd8(w, 0x2C7D + p);
      QvBattleWr8(w, 0xA0D8 + seat, tech);
      QvBattleWr8(w, 0xA863 + seat, row);
      QvBattleWr8(w, 0xA866 + seat, first);
      // The remembered position is used only if it still points at the remembered tech. With list
      // base 20, first row 2 and cursor row 1, entry 23 is compared; on a mismatch the cursor
      // returns to the top.
      const uint32_t i = uint32_t(first + QvBattleTechListBase(rom, s) + row) & 0xFF;
      if (QvBattleRd8(w, kQvBattleTechList + i) != tech) {
        QvBattleWr8(w, 0xA863 + seat, 0);
        QvBattleWr8(w, 0xA866 + seat, 0);
      }
    }
  }
  if (keepTech) {
    QvBattleWr8(w, 0x95E6, QvBattleRd8(w, 0x2C98));
    QvBattleWr8(w, 0x95E5, QvBattleRd8(w, 0x2C99));
  }
  QvBattleCopy(w, 0x96A4, 0x29B0, 15);
  QvBattleWr8(w, 0xA4DC, QvBattleRd8(w, 0x29B4));
  QvBattleWr8(w, 0xA4DD, QvBattleRd8(w, 0x29B9));
  QvBattleWr8(w, 0xA4DE, QvBattleRd8(w, 0x29BE));
  QvBattleFill(w, 0x96DB, 3, 0);
}

// Gives null when the view cannot be had, which the base helpers accept by using the even spacing.
static const QvBattleRomView* Rom(QvBattleRomView* v) { return QvBattleRomViewGet(v) ? v : nullptr; }

// Adds the first visible row, the seat's list base and the row within the window. The result can
// reach 255, so callers check it against 0x80 before reading.
static uint32_t ListIndex(const QvWram* w, const QvBattleRomView* rom, int32_t seat, int32_t row) {
  return uint32_t(QvBattleRd8(w, 0x95EB + uint32_t(seat)) + QvBattleTechListBase(rom, seat) + row) & 0xFF;
}

static int32_t Mp(const QvWram* w, int32_t s) { return QvBattleRd16(w, QvBattleCmbOffset(s) + 7); }

void QvBattleMenuTechGrey(QvBattleContext* ctx, int32_t seat, int32_t* out, int32_t recolour) {
  if (!ctx || !ctx->wram || seat < 0 || seat > 2) return;
  QvWram* w = ctx->wram;
  QvBattleRomView v;
  const QvBattleRomView* rom = Rom(&v);
  for (int32_t i = 0; i < 3; i++) {
    const uint32_t idx = ListIndex(w, rom, seat, i);
    const uint8_t entry = idx <= 0x80 ? QvBattleRd8(w, kQvBattleTechList + idx) : 0xFF;
    const uint8_t r = idx <= 0x80 ? QvBattleRd8(w, kQvBattleTechListRec + idx) : 0xFF;
    int32_t grey = 0;
    // Headers and empty rows fail this test, so the record is read and written only for a real
    // tech.
    if (entry < 240 && r != 0xFF) {
      const uint32_t rec = QvBattleTechRecordBase(rom, seat) + 7u * r;
      const uint8_t c0 = QvBattleRd8(w, rec + 3), c1 = QvBattleRd8(w, rec + 5), c2 = QvBattleRd8(w, rec + 6);
      const uint8_t partners = QvBattleRd8(w, rec + 4);
      // Each cost byte is compared with the MP of its own seat, so one participant who cannot pay
      // greys the tech for everyone.
      grey = (c0 != 0xFF && Mp(w, 0) < c0) || (c1 != 0xFF && Mp(w, 1) < c1) || (c2 != 0xFF && Mp(w, 2) < c2);
      if (partners != 0xFF) {
        if (QvBattleSeatUnable(w, partners & 0x0F)) grey = 1;
        // Below 0xF0 the high nibble is a second partner's seat; a pair tech has F there.
        if (partners < 0xF0 && QvBattleSeatUnable(w, partners >> 4)) grey = 1;
      }
      if (QvBattleRd8(w, 0xA0D1 + uint32_t(seat))) grey = 1;
      if (entry == 116 && QvBattleRd8(w, 0x1C48 + QvBattleRd8(w, 0xA0FF)) != 0x42) grey = 1;
      // The grade is stored in the record itself, from where QvBattleTechCurrentLoad carries it to
      // $9EE5 for the confirm test.
      QvBattleWr8(w, rec + 2, (QvBattleRd8(w, rec + 2) & 0x7F) | (grey ? 0x80 : 0));
    } else if (entry == kQvBattleTechHeaderPair) {
      grey = QvBattleRd8(w, 0xA6DE) < 2;
    } else if (entry == kQvBattleTechHeaderTrio) {
      grey = QvBattleRd8(w, 0xA6DE) < 3;
    }
    if (out) out[i] = grey;
    if (recolour && rom) {
      // The step of 2 touches every other byte, 18 per line, and the second write lies 0x40 bytes
      // after the first.
      const uint32_t word = QvBattleRomAt16(*rom, 0x0CF39B + 2 * i);
      for (uint32_t j = 0; j < 18; j++) {
        QvBattleWr8(w, (word - 0x591E + 2 * j) & 0xFFFF, grey ? 0x2D : 0x29);
        QvBattleWr8(w, (word - 0x58DE + 2 * j) & 0xFFFF, grey ? 0x2D : 0x29);
      }
    }
  }
  // Tells the confirm test that the rows have been graded. An early return above leaves it unset.
  QvBattleWr8(w, 0xA099, 1);
}

void QvBattleTechCurrentLoad(QvBattleContext* ctx, int32_t seat) {
  QvWram* w = ctx->wram;
  QvBattleRomView v;
  const QvBattleRomView* rom = Rom(&v);
  const uint32_t idx = ListIndex(w, rom, seat, QvBattleRd8(w, 0x95DF + uint32_t(seat)));
  const uint8_t r = idx <= 0x80 ? QvBattleRd8(w, kQvBattleTechListRec + idx) : 0xFF;
  // A header or empty row fills the copy with 0xFF, which also sets bit 7 of $9EE5, so confirming
  // on it is refused.
  if (r == 0xFF) {
    QvBattleFill(w, 0x9EE3, 7, 0xFF);
    QvBattleWr8(w, 0xA7DB, 0xFF);
    QvBattleWr8(w, 0xA7DD, 0xFF);
    return;
  }
  QvBattleCopy(w, 0x9EE3, QvBattleTechRecordBase(rom, seat) + 7u * r, 7);
}

void QvBattleMenuTechOpen(QvBattleContext* ctx, int32_t seat) {
  QvWram* w = ctx->wram;
  QvBattleRomView v;
  const int32_t base = QvBattleTechListBase(Rom(&v), seat);
  QvBattleWr8(w, 0x9EE7, 0xFF);
  QvBattleWr8(w, 0xA099, 0);
  QvBattleWr8(w, 0xA09A, 0);
  for (int32_t i = 0; i < 20; i++) {
    const uint32_t idx = uint32_t(base + i) & 0xFF;
    const uint8_t entry = idx <= 0x80 ? QvBattleRd8(w, kQvBattleTechList + idx) : 0xFF;
    // Builds the map that QvBattleMenuTechMove searches, indexed from the start of the seat's run.
    // The headers 0xFC and 0xFD and the empty 0xFF get 0.
    QvBattleWr8(w, 0x1CDB + uint32_t(i), entry < 251 ? 1 : 0);
  }
  Inc8(w, 0xA86A);
  QvBattleWr8(w, 0x9615, 1);
  QvBattleWr8(w, 0x95DB, 1);
  QvBattleWr8(w, 0xA869, 0);
  ctx->techMenuOpen = 1;
}

// Relies on the row map from QvBattleMenuTechOpen for the same seat. A dir of 0 searches upwards
// like -1.
int32_t QvBattleMenuTechMove(QvBattleContext* ctx, int32_t seat, int32_t dir) {
  QvWram* w = ctx->wram;
  const uint32_t rowAt = 0x95DF + uint32_t(seat), firstAt = 0x95EB + uint32_t(seat);
  const int32_t row = QvBattleRd8(w, rowAt), first = QvBattleRd8(w, firstAt);
  const int32_t at = first + row;
  const int32_t len = QvBattleRd8(w, 0xA02A + uint32_t(seat));
  int32_t found = -1;
  if (dir > 0) {
    for (int32_t i = at + 1; i < len && i < 20 && found < 0; i++)
      if (QvBattleRd8(w, 0x1CDB + uint32_t(i))) found = i;
  } else {
    for (int32_t i = at - 1; i >= 0 && found < 0; i--)
      if (i < 20 && QvBattleRd8(w, 0x1CDB + uint32_t(i))) found = i;
  }
  if (found < 0) return 0;
  // The cursor moves inside the three-row window while it can; otherwise the window scrolls to put
  // the found row at its edge. From first 0, row 2, with a header at 3, the next tech at 4 gives
  // row 2 and first 2.
  const int32_t newRow = row + (found - at);
  if (newRow >= 0 && newRow <= 2) {
    QvBattleWr8(w, rowAt, uint32_t(newRow));
  } else {
    const int32_t r = dir > 0 ? 2 : 0;
    QvBattleWr8(w, rowAt, uint32_t(r));
    QvBattleWr8(w, firstAt, uint32_t(found - r));
  }
  return found > at ? found - at : at - found;
}

static void Mark(QvBattleContext* ctx, const char* name, int32_t seat) {
  QvBattleTrace(ctx, name);
  QvBattleTechTrace(ctx, name, seat);
}

static void TechTargetStep(QvBattleContext* ctx, int32_t seat, const QvBattleMenuInput* in) {
  QvWram* w = ctx->wram;
  const int32_t dir = in->down ? 1 : in->up ? -1 : 0;
  const uint8_t area = QvBattleRd8(w, 0x960D);
  if (QvBattleAreaIsAlly(area)) {
    QvBattleAllyTargetInput(ctx, seat, in, dir);
    return;
  }
  if (QvBattleAreaIsEnemyGroup(area)) {
    // The group is worked out again on each step, so targeting ends once it has no targets left.
    if (QvBattleTargetGroupSet(ctx, seat) == 0) {
      QvBattleTargetCancel(ctx);
      Mark(ctx, "target-autocancel", seat);
      return;
    }
  } else {
    // The candidates must be rebuilt before the auto-cancel test, which looks at whether the list
    // is empty.
    QvBattleTargetEnemyRefresh(ctx, in->cycle);
    if (QvBattleTargetAutoCancel(ctx)) return;
    if (in->cycle) QvBattleTrace(ctx, "target-nav");
  }
  if (dir && !QvBattleAreaIsEnemyGroup(area)) {
    Inc8(w, 0xA4EE);
    QvBattleTargetEnemyStep(ctx, dir);
    QvBattleTrace(ctx, "target-nav");
  }
  // Comes after the cursor moves, so a direction and a confirm in the same step commit the newly
  // chosen target.
  if (in->confirm) {
    QvBattleCommandCommit(ctx, seat);
  } else if (in->cancel) {
    QvBattleTargetCancel(ctx);
    Mark(ctx, "target-cancel", seat);
  }
}

void QvBattleMenuTechStep(QvBattleContext* ctx, int32_t seat, const QvBattleMenuInput* in) {
  QvWram* w = ctx->wram;
  if (QvBattleRd8(w, 0xA86B) == 0) QvBattleWr8(w, 0x95DB, 1);
  // Grading must come before loading: the load copies the grey bit, and in the other order confirm
  // would test the previous step's grade.
  QvBattleMenuTechGrey(ctx, seat, nullptr, 0);
  QvBattleTechCurrentLoad(ctx, seat);
  ctx->techCount = QvBattleRd8(w, 0xA02A + uint32_t(seat));
  ctx->techRowAbs = QvBattleRd8(w, 0x95EB + uint32_t(seat)) + QvBattleRd8(w, 0x95DF + uint32_t(seat));
  // While a target is being chosen, the input goes there and the tech cursor stays put.
  if (QvBattleRd8(w, 0x9609)) {
    TechTargetStep(ctx, seat, in);
    return;
  }
  if (in->confirm) {
    if (!QvBattleRd8(w, 0xA099) || (QvBattleRd8(w, 0x9EE5) & 0x80)) {
      Mark(ctx, "tech-grey-block", seat);
      return;
    }
    ctx->techChosen = QvBattleRd8(w, 0x9EE3);
    const uint8_t area = QvBattleRd8(w, 0x9EE4);
    // Kept at $960D because the target step reads the area from there on later steps.
    QvBattleWr8(w, 0x960D, area);
    if (QvBattleAreaIsAlly(area)) {
      QvBattleAllyTargetOpen(ctx, seat);
    } else {
      const int group = QvBattleAreaIsEnemyGroup(area);
      // The refresh has to come first, since the test below reads $9613 for a missing target.
      if (!group) QvBattleTargetEnemyRefresh(ctx, 0);
      if ((QvBattleAreaIsEnemyCursor(area) && (QvBattleRd8(w, 0x9613) & 0x80)) ||
          (group && QvBattleTargetGroupSet(ctx, seat) == 0)) {
        QvBattleWr8(w, 0x9614, 0);
        Mark(ctx, "target-veto", seat);
      } else {
        Inc8(w, 0xA4EE);
        // Targeting opens only once a target is known to exist; a veto leaves the tech window in
        // control.
        QvBattleWr8(w, 0x9609, 1);
      }
    }
    Mark(ctx, "tech-confirm", seat);
    return;
  }
  if (in->cancel) {
    QvBattleWindowFrameTilesRestore(w);
    ctx->techMenuOpen = 0;
    QvBattleWr8(w, 0x95DB, 0);
    QvBattleWr8(w, 0xA6DF, 0xFF);
    // Puts back the saved cursor and first row, dropping the movement made in the window.
    QvBattleWr8(w, 0x95DF + uint32_t(seat), QvBattleRd8(w, 0xA863 + uint32_t(seat)));
    QvBattleWr8(w, 0x95EB + uint32_t(seat), QvBattleRd8(w, 0xA866 + uint32_t(seat)));
    Mark(ctx, "tech-cancel", seat);
    return;
  }
  if (in->up || in->down) {
    QvBattleMenuTechMove(ctx, seat, in->down ? 1 : -1);
    Mark(ctx, "tech-nav", seat);
  }
}
