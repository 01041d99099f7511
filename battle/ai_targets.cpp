// The enemy AI's target codes: the party or the enemies by presence, record
// bits and HP, fixed combatants, hidden slots and random picks, with several
// candidates reduced to one by the battle's random enemy order. The position
// codes live in ai_target_place.cpp.
#include "battle/ai_targets.h"

#include <cstdio>
#include <cstring>

#include "battle/ai_areas.h"
#include "battle/battle_random.h"
#include "battle/battle_trace.h"
#include "battle/battle_wram.h"
#include "battle/end_paths.h"
#include "battle/enemy_ai.h"
#include "data/rom_view.h"

namespace {

constexpr int32_t kRecordPtrs = 0x3DA80B;  // + 2 x c: the record's work-RAM address
constexpr int32_t kRandomPcTries = 4096;

int g_lastHitSaid;  // the last-hit record's read was traced

int Present(const QvWram* w, int32_t c) { return QvBattleRd8(w, 0xAEFF + uint32_t(c)) != 0xFF; }

uint32_t RecordAt(const uint8_t* rom, int32_t romLen, int32_t tableOff) {
  return uint32_t(QvRomByte(rom, romLen, kRecordPtrs + tableOff) | QvRomByte(rom, romLen, kRecordPtrs + tableOff + 1) << 8);
}

// A record byte: the 16-bit address of the record plus the offset, wrapping.
uint8_t RecordByte(const QvWram* w, uint32_t rec, int32_t offset) {
  return QvBattleRd8(w, uint16_t(rec + uint32_t(offset)));
}

uint16_t Hp(const QvWram* w, const uint8_t* rom, int32_t romLen, int32_t c) {
  const uint32_t rec = RecordAt(rom, romLen, 2 * c);
  return uint16_t(RecordByte(w, rec, 3) | RecordByte(w, rec, 4) << 8);
}

void Append(QvWram* w, uint8_t entry) {
  const uint8_t n = QvBattleRd8(w, 0xAECB);
  if (n >= 11) return;
  QvBattleWr8(w, 0xAECC + n, entry);
  QvBattleWr8(w, 0xAECB, n + 1u);
}

void One(QvWram* w, uint8_t c) {
  QvBattleWr8(w, 0xAECC, c);
  QvBattleWr8(w, 0xAECB, 1);
}

// C1/A2B1: the probe of combatant c with the record whose pointer sits at
// tableOff of the pointer table.
int32_t ProbeAt(QvWram* w, const uint8_t* rom, int32_t romLen, int32_t c, int32_t tableOff, int32_t offset) {
  QvBattleWr8(w, 0xAF1E, uint32_t(c));
  if (!Present(w, c)) return 0xFF;
  const uint32_t rec = RecordAt(rom, romLen, tableOff);
  const uint8_t tested = RecordByte(w, rec, offset) & QvBattleRd8(w, 0xAF1F);
  if (tested == 0) return tested;
  const uint8_t b1d = RecordByte(w, rec, 0x1D);
  if (b1d & 0x80) return b1d;
  uint8_t entry = uint8_t(c);
  const uint8_t b20 = RecordByte(w, rec, 0x20);
  if (b20 & 0x20) {
    entry |= 0x40;
    QvBattleWr8(w, 0xAF20, QvBattleRd8(w, 0xAF20) + 1u);
  }
  if (b20 & 0x10) {
    entry |= 0x80;
    QvBattleWr8(w, 0xAF21, QvBattleRd8(w, 0xAF21) + 1u);
  }
  Append(w, entry);
  return (b20 & 0x10) ? entry : b20;
}

void ProbeStart(QvWram* w, int32_t mask) {
  QvBattleWr8(w, 0xAECB, 0);
  QvBattleWr8(w, 0xAF1F, uint32_t(mask));
  QvBattleWr8(w, 0xAF20, 0);
  QvBattleWr8(w, 0xAF21, 0);
}

// The present combatants from..to in order (the actor left out when asked).
// The count is kept in a register and stored once, as the appends would
// have left it.
void Every(QvWram* w, int32_t from, int32_t to, int32_t skip) {
  uint8_t* b = QvWramBytes(w);
  const uint8_t start = b[0xAECB];
  uint8_t n = start;
  for (int32_t c = from; c <= to; c++)
    if (c != skip && b[0xAEFF + c] != 0xFF && n < 11) b[0xAECC + n++] = uint8_t(c);
  if (n == start) return;
  b[0xAECB] = n;
  QvWramWritten(kQvWramBase + 0xAECB, 1);
  QvWramWritten(kQvWramBase + 0xAECC + start, n - start);
}

// n bytes of v from off, noted for the census as single writes would be.
void Fill(QvWram* w, uint32_t off, uint32_t n, uint8_t v) {
  memset(QvWramBytes(w) + off, v, n);
  QvWramWritten(kQvWramBase + off, int(n));
}

// One entry of the list drawn by the battle RNG when it holds two or more.
void DrawOne(QvWram* w, const uint8_t* rom, int32_t romLen) {
  const uint8_t n = QvBattleRd8(w, 0xAECB);
  if (n < 2) return;
  const int32_t k = QvBattleRand(w, rom, romLen, n - 1);
  QvBattleWr8(w, 0xAECC, QvBattleRd8(w, 0xAECC + uint32_t(k % n)));
  QvBattleFill(w, 0xAECD, 10, 0xFF);
  QvBattleWr8(w, 0xAECB, 1);
}

// Codes 26-37: record byte, mask, actor left out.
struct EnemyProbe {
  uint8_t offset, mask, skip;
};
constexpr EnemyProbe kEnemyProbes[12] = {
    {0x1D, 0xFF, 1}, {0x1D, 0xFF, 0}, {0x1E, 0xFF, 1}, {0x1E, 0xFF, 0}, {0x1F, 0xFF, 1}, {0x1F, 0xFF, 0},
    {0x1E, 0x02, 1}, {0x1E, 0x80, 1}, {0x1E, 0x04, 1}, {0x21, 0x40, 1}, {0x1D, 0x02, 1}, {0x19, 0x01, 1},
};
// Codes 14-20: record byte and bit.
constexpr EnemyProbe kPartyProbes[7] = {
    {0x1E, 0x02, 0}, {0x1E, 0x80, 0}, {0x1E, 0x04, 0}, {0x21, 0x04, 0}, {0x21, 0x40, 0}, {0x20, 0x10, 0}, {0x01, 0x08, 0},
};

}  // namespace

void QvBattleAiTargetTestReset() { g_lastHitSaid = 0; }

int32_t QvBattleAiTargetProbe(QvWram* w, const uint8_t* rom, int32_t romLen, int32_t c, int32_t offset) {
  if (!w || c < 0 || c > 10) return 0xFF;
  return ProbeAt(w, rom, romLen, c, 2 * c, offset);
}

void QvBattleAiTargetParty(QvWram* w, const uint8_t* rom, int32_t romLen, int32_t code, int32_t offset,
                           int32_t mask) {
  if (code >= 9 && code <= 13) QvBattleAiWr16(w, 0xAEC9, 0);
  ProbeStart(w, mask);
  for (int32_t seat = 0; seat < 3; seat++) ProbeAt(w, rom, romLen, seat, 2 * seat, offset);
}

void QvBattleAiTargetEnemies(QvWram* w, const uint8_t* rom, int32_t romLen, int32_t code, int32_t offset,
                             int32_t mask, int32_t skipActor) {
  ProbeStart(w, mask);
  const int32_t actor = QvBattleRd8(w, 0xB18B);
  // The table offset runs in $000E from 6 by 2. Code 31 puts each probe's
  // result into its low byte after the next offset was taken, so from
  // combatant 5 on the offset is the result two probes back, plus 2.
  uint16_t used[11] = {};
  int32_t result[11];
  for (int32_t c = 0; c < 11; c++) result[c] = -1;
  QvBattleAiWr16(w, 0x000E, 6);
  for (int32_t c = 3; c <= 10; c++) {
    uint16_t off = QvBattleRd16(w, 0x000E);
    if (code == 31 && c >= 5 && result[c - 2] >= 0) off = uint16_t(((used[c - 2] & 0xFF00) | result[c - 2]) + 2);
    used[c] = off;
    QvBattleAiWr16(w, 0x000E, uint16_t(off + 2));
    if (skipActor && c == actor) continue;
    result[c] = ProbeAt(w, rom, romLen, c, off, offset);
    if (code == 31) QvBattleWr8(w, 0x000E, uint32_t(result[c]));
  }
}

void QvBattleAiTargetWeakest(QvWram* w, int32_t skipActor) {
  const int32_t actor = QvBattleRd8(w, 0xB18B);
  uint16_t best = 0xFFFF;
  for (int32_t c = 3; c <= 10; c++) {
    if ((skipActor && c == actor) || !Present(w, c)) continue;
    const uint16_t hp = QvBattleRd16(w, QvBattleCmbOffset(c) + 3);
    if (hp != 0 && hp < best) {
      best = hp;
      QvBattleWr8(w, 0xAECC, uint32_t(c));
    }
  }
  QvBattleWr8(w, 0xAECB, 1);
}

// C1/A1D3: a random seat that stands.
int32_t QvBattleAiTargetRandomPc(QvWram* w, const uint8_t* rom, int32_t romLen) {
  QvBattleWr8(w, 0xAECB, 0);
  if (QvBattleRd8(w, 0x0024) != 0) return 0;
  int32_t later = 0;  // a seat's auto-revive waits: the pick stands, the code fails
  for (int32_t attempt = 0; attempt < kRandomPcTries; attempt++) {
    for (int32_t seat = 0; seat < 3; seat++)
      if (QvBattleDownCheck(w, seat, 0) == 5) later = 1;
    if ((QvBattleRd8(w, 0xAEFF) & QvBattleRd8(w, 0xAF00) & QvBattleRd8(w, 0xAF01)) & 0x80) return later ? -1 : 0;
    const int32_t seat = QvBattleRand(w, rom, romLen, 98) / 33;
    if (seat < 3 && !(QvBattleRd8(w, 0xAEFF + uint32_t(seat)) & 0x80)) {
      One(w, uint8_t(seat));
      return later ? -1 : 0;
    }
  }
  QvBattleWr8(w, 0xAECB, 0);
  return -1;
}

int32_t QvBattleAiTargetOrder(QvWram* w) {
  const uint8_t n = QvBattleRd8(w, 0xAECB) > 11 ? 11 : QvBattleRd8(w, 0xAECB);
  if (n == 0) return 0;
  if (n == 1) {
    QvBattleWr8(w, 0xAECC, QvBattleRd8(w, 0xAECC) & 0x0F);
    return 0;
  }
  int marked = 0;
  for (uint32_t j = 0; j < n; j++) marked |= QvBattleRd8(w, 0xAECC + j) & 0x80;
  uint8_t taken = QvBattleRd8(w, 0xAECC);
  for (uint32_t k = 0; k < 8; k++) {
    const uint8_t order = QvBattleRd8(w, 0xB23A + k);
    for (uint32_t j = 0; j < n; j++) {
      const uint8_t e = QvBattleRd8(w, 0xAECC + j);
      if ((e & 0x0F) != order) continue;
      if (marked && !(e & 0x80)) return -2;
      if ((e & 0x40) && QvBattleRd8(w, 0xAF20) != 0) return -1;
      taken = e;
      goto found;
    }
  }
found:
  One(w, taken & 0x0F);
  return 0;
}

// C1/A0A0: the target-code table.
int32_t QvBattleAiTargetCode(QvWram* w, const uint8_t* rom, int32_t romLen, int32_t code) {
  if (!w) return -1;
  const int32_t actor = QvBattleRd8(w, 0xB18B);
  if (code == 0) return 0;
  if (code == 1 || code == 2 || code == 21 || code == 22) {
    QvBattleWr8(w, 0xAECB, 0);
    if (code <= 2) Every(w, 0, 2, -1);
    if (code >= 2) Every(w, 3, 10, code == 21 ? actor : -1);
    return 0;
  }
  if (code == 3) {
    One(w, uint8_t(actor));
    return 0;
  }
  if (code == 4) {
    const uint32_t slot = uint32_t(actor - 3) & 7;
    const uint8_t hit = QvBattleRd8(w, 0xB19E + 4 * slot);
    if (!g_lastHitSaid && QvBattleTraceOn()) {
      g_lastHitSaid = 1;
      fprintf(stderr, "aitarget code 04 reads the last-hit record $%04X=%02X as the start-up left it\n",
              0xB19E + 4 * slot, hit);
    }
    One(w, hit & 0x0F);
    return 0;
  }
  if (code == 5) return QvBattleAiTargetRandomPc(w, rom, romLen);
  if (code == 8) {
    uint8_t pick = 0;
    uint16_t best = 0x7FFF;  // seat 0's HP is never compared
    const uint16_t hp1 = Hp(w, rom, romLen, 1), hp2 = Hp(w, rom, romLen, 2);
    if (hp1 >= 1 && hp1 <= 0x7FFE) pick = 1, best = hp1;
    if (hp2 != 0 && hp2 < best) pick = 2, best = hp2;
    QvBattleWr8(w, 0x0002, best & 0xFF);
    QvBattleWr8(w, 0x0003, 0);
    One(w, pick);
    return 0;
  }
  if (code >= 9 && code <= 13) {
    QvBattleAiTargetParty(w, rom, romLen, code, 0x1D + (code - 9), 0xFF);
    return QvBattleAiTargetOrder(w);
  }
  if (code >= 14 && code <= 20) {
    const EnemyProbe& p = kPartyProbes[code - 14];
    QvBattleAiTargetParty(w, rom, romLen, code, p.offset, p.mask);
    return QvBattleAiTargetOrder(w);
  }
  if (code == 25 || code == 38) {
    QvBattleAiTargetWeakest(w, code == 38);
    return 0;
  }
  if (code >= 26 && code <= 37) {
    const EnemyProbe& p = kEnemyProbes[code - 26];
    QvBattleAiTargetEnemies(w, rom, romLen, code, p.offset, p.mask, p.skip);
    return QvBattleAiTargetOrder(w);
  }
  if (code >= 39 && code <= 46) {
    One(w, uint8_t(code - 36));
    return 0;
  }
  if (code == 47) {
    QvBattleWr8(w, 0xAECB, 0);
    for (uint32_t s = 0; s < 8; s++)
      if (QvBattleRd8(w, 0xAF15 + s) & 0x80) Append(w, uint8_t(s));
    DrawOne(w, rom, romLen);
    return 0;
  }
  if (code >= 48 && code <= 54) {
    One(w, uint8_t(code - 48));
    return 0;
  }
  if (code == 55) {
    uint8_t pick = 0;
    uint16_t best = Hp(w, rom, romLen, 0);
    for (uint8_t seat = 1; seat < 3; seat++) {
      const uint16_t hp = Hp(w, rom, romLen, seat);
      if (hp >= best) pick = seat, best = hp;
    }
    One(w, pick);
    return 0;
  }
  if (code == 56) {
    QvBattleWr8(w, 0xAECB, 0);
    Every(w, 3, 10, actor);
    DrawOne(w, rom, romLen);
    return 0;
  }
  return -1;  // 6, 7, 23, 24 go by position (the resolver); 57 on: no rule
}

void QvBattleAiResolver(QvBattleAiState* st, int32_t code) {
  QvWram* w = st->w;
  int32_t r = 0;
  if (code == 6 || code == 7 || code == 23 || code == 24)
    QvBattleAiTargetByPlace(st->ctx, code, (QvBattleRd8(w, 0xB252) & 7) + 3);
  else if (code == 5)
    r = QvBattleAiTargetRandomPc(w, st->rom, st->romLen);
  else
    r = QvBattleAiTargetCode(w, st->rom, st->romLen, code);
  if (r >= 0) return;
  st->errors |= kQvBattleAiErrResolver;
  QvBattleAiUnknownOp(st->ctx, "resolver", code);
  QvBattleWr8(w, 0xAECB, 0);
}

void QvBattleAiTargetResolve(QvBattleAiState* st, int32_t code) {
  QvWram* w = st->w;
  QvBattleAiResolver(st, code);
  memcpy(QvWramBytes(w) + 0xAD8E, QvWramBytes(w) + 0xAECC, 11);  // apart: no overlap
  QvWramWritten(kQvWramBase + 0xAD8E, 11);
  QvBattleWr8(w, 0xB2AE, QvBattleRd8(w, 0xAECC));
}

// C1/A07A: the target code under the next byte.
void QvBattleAiTargetRead(QvBattleAiState* st) {
  QvWram* w = st->w;
  Fill(w, 0xAECC, 11, 0xFF);
  Fill(w, 0xAD8E, 11, 0xFF);
  const uint16_t p = uint16_t(QvBattleRd16(w, 0xB1D2) + 1);
  QvBattleAiWr16(w, 0xB1D2, p);
  const uint8_t code = QvBattleAiByte(st, p);
  if (code & 0x80) {
    const uint8_t kept = QvBattleRd8(w, 0xAED8);
    QvBattleWr8(w, 0xAECC, kept);
    QvBattleWr8(w, 0xB2AE, kept);
    return;
  }
  QvBattleAiTargetResolve(st, code);
}

void QvBattleAiTargetTrace(const QvBattleAiState* st, int32_t slot) {
  if (!QvBattleTraceOn()) return;
  QvWram* w = st->w;
  const uint8_t chosen = QvBattleRd8(w, 0xB2AE);
  int32_t seat = QvBattleAlias(w, chosen);
  if (seat == 0xFF) seat = QvBattleAiDefaultSeat(w);
  fprintf(stderr,
          "aitarget f%d val=%02X atk=%d n=%02X list=%02X %02X %02X ad8e=%02X %02X %02X ad8d=%02X B2AE=%02X seat=%d\n",
          st->ctx ? st->ctx->frame : 0, QvBattleAiByte(st, QvBattleRd16(w, 0xB1D2)), slot + 3,
          QvBattleRd8(w, 0xAECB), QvBattleRd8(w, 0xAECC), QvBattleRd8(w, 0xAECD), QvBattleRd8(w, 0xAECE),
          QvBattleRd8(w, 0xAD8E), QvBattleRd8(w, 0xAD8F), QvBattleRd8(w, 0xAD90), QvBattleRd8(w, 0xAD8D), chosen,
          seat);
}
