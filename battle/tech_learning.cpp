// The tech learning: the battle's tech points are spent on each seat's next
// single techs, then every combination of two or three seated characters
// learns the techs whose learned-count requirements it now meets.
#include "battle/tech_learning.h"

#include "battle/battle_wram.h"
#include "field/wram.h"

static constexpr int32_t kTechFlags = 0x0C1BEB;    // CC:1BEB + 11 t
static constexpr int32_t kTpNeeds = 0x0C26FA;      // CC:26FA + 16 c + 2 n
static constexpr int32_t kSingles = 0x0C276A;      // CC:276A + 2 c
static constexpr int32_t kCombos = 0x0C2778;       // CC:2778, 5 bytes an entry
static constexpr int32_t kMaxCombos = 256;

uint8_t QvBattleTechFirst(const QvBattleRomView& v, int32_t c) { return QvBattleRomAt8(v, kSingles + 2 * c); }

static void Or8(QvWram* w, uint32_t off, uint8_t bits) { QvBattleWr8(w, off, QvBattleRd8(w, off) | bits); }

// Bit 7 of a tech's flag byte: it cannot be learned yet.
static int TechLocked(const QvBattleRomView& v, int32_t t) { return QvBattleRomAt8(v, kTechFlags + 11 * t) & 0x80; }

// The points T at $B2DB go against the record's need; 1 when they reach the
// tech, the record's need then holding the excess.
static int TpSpend(QvWram* w, const QvBattleRomView& v, uint32_t rec, int32_t c, uint8_t mask) {
  QvBattleWr8(w, 0xB2DA, 0xFF);
  const uint8_t n = QvBattleRd8(w, 0x2830 + uint32_t(c));
  // Past the character's last tech there is none to reach (a record whose
  // every-tech bit was never set would otherwise learn ids not its own).
  if (n >= QvBattleRomAt8(v, kSingles + 2 * c + 1)) return 0;
  const int32_t t = QvBattleTechFirst(v, c) + n;
  if (TechLocked(v, t) && !(mask & (1u << c))) return 0;
  Or8(w, 0xB2AF, 0x10);
  const uint16_t tp = QvBattleRd16(w, 0xB2DB);
  const uint16_t need = QvBattleRd16(w, rec + 0x2D);
  if (tp < need) {
    QvBattleWr16(w, rec + 0x2D, uint16_t(need - tp));
    return 0;
  }
  QvBattleWr8(w, 0xB2DA, 0);
  QvBattleWr16(w, rec + 0x2D, uint16_t(tp - need));
  return 1;
}

// Seat s learns character c's next single tech.
static void TechLearnNext(QvWram* w, const QvBattleRomView& v, uint32_t rec, int32_t s, int32_t c) {
  const uint8_t n = QvBattleRd8(w, 0x2830 + uint32_t(c));
  if (n < 8) Or8(w, 0x2837 + uint32_t(c), uint8_t(0x80 >> n));
  Or8(w, 0xB2B3 + uint32_t(s), 0x08);
  // A seat's list holds eight ids; more would run into the next seat's.
  const uint8_t at = QvBattleRd8(w, 0xB3CC);
  if (at < 8 * (s + 1)) {
    QvBattleWr8(w, 0xB3CE + uint32_t(at), uint8_t(QvBattleTechFirst(v, c) + n));
    QvBattleWr8(w, 0xB3CC, at + 1u);
  }
  QvBattleWr8(w, 0x2830 + uint32_t(c), n + 1u);
  if (n + 1 >= QvBattleRomAt8(v, kSingles + 2 * c + 1)) Or8(w, rec + 0x02, 0x10);
}

// The tech-point total grows by tp, at most 9,999,999.
static void TpTotalAdd(QvWram* w, uint32_t rec, uint16_t tp) {
  uint32_t total = (uint32_t(QvBattleRd16(w, rec + 0x16)) | uint32_t(QvBattleRd8(w, rec + 0x18)) << 16) + tp;
  if (total > 9999999u) total = 9999999u;
  QvBattleWr16(w, rec + 0x16, total & 0xFFFF);
  QvBattleWr8(w, rec + 0x18, total >> 16);
}

// Character c's single techs from the battle's points, in seat s.
static void TpCharacter(QvWram* w, const QvBattleRomView& v, uint32_t rec, int32_t s, int32_t c, uint8_t mask) {
  const uint16_t saved = QvBattleRd16(w, 0xB2DB);
  for (int32_t round = 0; round < 64; round++) {
    if (!TpSpend(w, v, rec, c, mask)) break;
    if (QvBattleRd8(w, rec + 0x02) & 0x10) break;
    TechLearnNext(w, v, rec, s, c);
    const int32_t n1 = QvBattleRd8(w, 0x2830 + uint32_t(c));
    const uint16_t r = QvBattleRomAt16(v, kTpNeeds + 16 * c + 2 * n1);
    const uint16_t e = QvBattleRd16(w, rec + 0x2D);
    if (r < e) {
      QvBattleWr16(w, rec + 0x2D, r);
      QvBattleWr16(w, 0xB2DB, e);  // the excess goes round again
    } else {
      // The excess is spent: the next round spends nothing more, and only a
      // requirement met exactly learns the following tech.
      QvBattleWr16(w, rec + 0x2D, uint16_t(r - e));
      QvBattleWr16(w, 0xB2DB, 0);
    }
  }
  QvBattleWr16(w, 0xB2DB, saved);
  TpTotalAdd(w, rec, saved);
}

// The seats' character bits sorted ascending, and the four combinations.
static void ComboMasks(QvWram* w) {
  uint8_t b[3];
  for (int32_t s = 0; s < 3; s++) {
    const uint8_t c = QvBattleRd8(w, 0xAEFF + uint32_t(s));
    b[s] = c < 8 ? uint8_t(0x80 >> c) : 0;
  }
  for (int32_t i = 0; i < 2; i++)
    for (int32_t j = 0; j < 2 - i; j++)
      if (b[j] > b[j + 1]) {
        const uint8_t t = b[j];
        b[j] = b[j + 1];
        b[j + 1] = t;
      }
  for (int32_t s = 0; s < 3; s++) QvBattleWr8(w, 0xB2D3 + uint32_t(s), b[s]);
  QvBattleWr8(w, 0xB2D6, b[0] | b[1]);
  QvBattleWr8(w, 0xB2D7, b[0] | b[2]);
  QvBattleWr8(w, 0xB2D8, b[1] | b[2]);
  QvBattleWr8(w, 0xB2D9, b[0] | b[1] | b[2]);
}

// The techs of combination entry e whose requirements the participants'
// learned counts now meet.
static void ComboLearn(QvWram* w, const QvBattleRomView& v, int32_t e) {
  const int32_t at = kCombos + 5 * e;
  const uint8_t mask = QvBattleRomAt8(v, at);
  const uint32_t learned = 0x283E + uint32_t(e);
  QvBattleWr16(w, 0x0000, learned);
  QvBattleWr8(w, 0xB2DE, mask);
  QvBattleWr8(w, 0xB304, QvBattleRomAt8(v, at + 1));
  QvBattleWr8(w, 0xB2E0, QvBattleRomAt8(v, at + 2));
  uint16_t req = QvBattleRomAt16(v, at + 3);
  QvBattleWr16(w, 0x0004, req);
  int32_t members = 0;
  for (int32_t c = 0; c < 7; c++)
    if (mask & (0x80 >> c)) QvBattleWr8(w, 0xB2E1 + uint32_t(members++), QvBattleRd8(w, 0x2830 + uint32_t(c)));
  QvBattleWr8(w, 0xB2E1 + uint32_t(members), 0xFF);
  QvBattleWr8(w, 0xB2DF, 0x80);
  const int32_t techs = QvBattleRd8(w, 0xB2E0);
  for (int32_t i = 0; i < techs; i++) {
    const uint8_t bit = QvBattleRd8(w, 0xB2DF);
    const uint8_t tid = QvBattleRd8(w, 0xB304);
    // Past the eighth tech the cursor holds no bit to keep it learned.
    if (bit && !(QvBattleRd8(w, learned) & bit)) {
      QvBattleWr8(w, 0xB2E9, 0);
      for (int32_t k = 0; k < members && k < 3; k++)
        if (QvBattleRd8(w, 0xB2E1 + uint32_t(k)) < QvBattleRomAt8(v, 0x0C0000 + req + k)) QvBattleWr8(w, 0xB2E9, 0xFF);
      if (!QvBattleRd8(w, 0xB2E9) && !TechLocked(v, tid)) {
        Or8(w, learned, bit);
        const uint32_t seat = QvBattleRd8(w, 0xB1F4);
        if (members == 2) {
          const uint8_t n = QvBattleRd8(w, 0xB30F);
          if (n < 10) {
            QvBattleWr8(w, 0xB305 + n, tid);
            QvBattleWr8(w, 0xB30F, n + 1u);
          }
          Or8(w, 0xB2B3 + seat, 0x04);
        } else if (members == 3) {
          QvBattleWr8(w, 0xB310, tid);
          Or8(w, 0xB2B3 + seat, 0x02);
        }
      }
    }
    QvBattleWr8(w, 0xB2DF, bit >> 1);
    req = uint16_t(req + 3);
    QvBattleWr16(w, 0x0004, req);
    QvBattleWr8(w, 0xB304, tid + 1u);
  }
}

void QvBattleTechLearn(QvWram* w, const QvBattleRomView& v, uint8_t mask) {
  if (!w || !v.bytes) return;
  for (uint32_t i = 0; i < 10; i++) QvBattleWr8(w, 0xB305 + i, 0xFF);
  QvBattleWr8(w, 0xB30F, 0);
  QvBattleWr8(w, 0xB310, 0xFF);
  for (int32_t s = 0; s < 3; s++) {
    const uint8_t c = QvBattleRd8(w, 0xAEFF + uint32_t(s));
    if (c >= 8) continue;
    const uint32_t rec = 0x5E2D + 128u * uint32_t(s);
    QvBattleWr8(w, 0xB3CC, uint32_t(8 * s));
    QvBattleWr8(w, 0xB1F4, uint32_t(s));
    QvBattleWr16(w, 0x0000, uint32_t(128 * s));
    // Characters 0-6 have single techs; $2830 + 7 would be character 0's bits.
    if (c >= 7 || (QvBattleRd8(w, rec + 0x02) & 0x10)) continue;
    QvBattleWr8(w, 0xB2D1, c);
    TpCharacter(w, v, rec, s, c, mask);
  }
  ComboMasks(w);
  for (uint32_t m = 0; m < 4; m++) {
    const uint8_t want = QvBattleRd8(w, 0xB2D6 + m);
    for (int32_t e = 0; e < kMaxCombos && QvBattleRomHolds(v, kCombos + 5 * e, 5); e++) {
      const uint8_t cm = QvBattleRomAt8(v, kCombos + 5 * e);
      if (cm == 0xFF) break;
      if (cm != want) continue;
      if (QvBattleRomAt8(v, kCombos + 5 * e + 1) != 0xFF) ComboLearn(w, v, e);
      break;
    }
  }
}

void QvBattleTpApply(QvWram* w, const QvBattleRomView& v, uint32_t tp, uint8_t mask) {
  if (!w) return;
  QvBattleWr16(w, 0xB2DB, tp & 0xFFFF);
  QvBattleWr8(w, 0xB2DD, (tp >> 16) & 0xFF);
  QvBattleTechLearn(w, v, mask);
}
