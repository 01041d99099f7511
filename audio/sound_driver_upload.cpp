// The driver's upload receive: a header per transfer, then one handshake on
// port 0 per unit of data, stored with the program's own instructions.
#include "audio/driver_cost.h"
#include "audio/sound_driver.h"
#include "audio/sound_machine.h"

static uint16_t Word(const QvSoundMachine* m, uint16_t a) {
  return uint16_t(m->ram[a] | (m->ram[uint16_t(a + 1)] << 8));
}
static void PutWord(QvSoundMachine* m, uint16_t a, uint16_t v) {
  m->ram[a] = uint8_t(v);
  m->ram[uint16_t(a + 1)] = uint8_t(v >> 8);
}

// 1 and port 0 once two reads agree; 0 while it is still changing. The
// second read is the instruction after the first. A stable 0 is a value like
// any other: the console's counter runs $7F -> 0 within a transfer.
static int StablePort0(QvSoundMachine* m, uint16_t at, uint8_t* value) {
  const uint8_t a = QvSndDrvPortRead(m, at, 0);
  const uint8_t b = QvSndDrvPortRead(m, m->pc, 0);
  *value = a;
  return a == b;
}

// The handshake of every kind; $9B holds the last value taken. Gives 1 when
// data stands in ports 1-3 (the caller stores it, then echoes), 0 for the
// end of the kind. While waiting, kind 5 runs the reduced tick.
static int NextHandshake(QvSoundMachine* m, bool tick, uint8_t* value) {
  const uint16_t wait = m->pc;
  for (;;) {
    QvSndDrvCostStep(m, wait);
    if (tick && QvSndDrvTimerRead(m, m->pc, 0) != 0) {
      QvSndDrvUploadTick(m);
      QvSndDrvCostStep(m, wait);
    }
    uint8_t v;
    if (!StablePort0(m, m->pc, &v) || v == m->ram[0x9B]) continue;
    if (v == 0xE0) {
      m->ram[0x9B] = 0xE0;
      return 0;
    }
    if (v == 0xFF && QvSndDrvPortRead(m, m->pc, 1) == 0xF0) QvSndDrvToBoot(m);
    if (v >= 0x80) continue;
    *value = v;
    return 1;
  }
}

static void Echo(QvSoundMachine* m, uint8_t v) {
  QvSndDrvPortWrite(m, m->pc, 0, v);
  m->ram[0x9B] = v;
}

// A kind starts on the handshake the receive took after the header (its
// value in $9B, not yet echoed); $E0 there ends the kind before any data.
static int FirstHandshake(const QvSoundMachine* m, uint8_t* value) {
  *value = m->ram[0x9B];
  return *value != 0xE0;
}

// 100E: upload receive; the start byte is the command in $8D.
void QvSndDrvReceive(QvSoundMachine* m) {
  QvSndDrvCostStep(m, 0x100E);
  const uint8_t s = m->ram[0x8D];
  const uint8_t go = uint8_t((s + 1) & 0x7F);
  m->ram[0x9B] = go;
  const uint16_t start = m->pc;
  for (;;) {
    QvSndDrvCostStep(m, start);
    uint8_t v;
    if (!StablePort0(m, m->pc, &v) || v == 0) continue;  // no start byte yet
    if (v == go) break;
    if (v == s) QvSndDrvPortWrite(m, 0x1020, 0, s);
  }
  for (;;) {
    if (m->ram[0x88] & 0x01) m->ram[0x83] = uint8_t(m->ram[0x83] + QvSndDrvTimerRead(m, 0x1326, 1));
    m->ram[0x97] = QvSndDrvPortRead(m, 0x102F, 2);
    m->ram[0x98] = QvSndDrvPortReadNext(m, 3);
    const uint8_t k = QvSndDrvPortRead(m, 0x1033, 1);
    const uint8_t h = m->ram[0x9B];
    if (k == 0xE0) {
      QvSndDrvPortWrite(m, m->pc, 1, 0);
      QvSndDrvPortWrite(m, m->pc, 0, h);
      QvSndDrvClearPorts(m);
      return;
    }
    QvSndDrvPortWrite(m, m->pc, 1, k);
    QvSndDrvPortWrite(m, m->pc, 0, h);
    const uint16_t destination = Word(m, 0x97);
    // Below the sample directory nothing is stored, whatever the kind.
    const uint8_t kind = destination >= 0x1E00 ? (k & 7) : 0;
    if ((destination >> 8) == 0x2F) {  // the sound-effect table
      QvSndDrvStopSfxGroup(m, 0);
      QvSndDrvStopSfxGroup(m, 1);
    }
    // The first unit of the transfer: the kind stores its data and echoes
    // it, so the console's first unit after the header carries data.
    uint8_t v;
    if (NextHandshake(m, false, &v)) m->ram[0x9B] = v;
    QvSndDrvPortWrite(m, m->pc, 1, 0xEE);
    switch (kind) {
      case 1:
        QvSndDrvRecvBytes(m);
        break;
      case 2:
        QvSndDrvRecvPairs(m);
        break;
      case 3:
        QvSndDrvRecvTriples(m, 3);
        break;
      case 5:
        QvSndDrvRecvTriples(m, 5);
        break;
      case 7:
        QvSndDrvRecvMove(m);
        break;
      default:
        QvSndDrvRecvSkip(m);
        break;
    }
    m->ram[0x9B] = 0xE0;
  }
}

// 11E4: kinds 0, 4 and 6 take the handshakes and store nothing.
void QvSndDrvRecvSkip(QvSoundMachine* m) {
  QvSndDrvCostStep(m, 0x11E4);
  uint8_t v;
  for (int more = FirstHandshake(m, &v); more; more = NextHandshake(m, false, &v)) Echo(m, v);
}

// 11B2: kind 1, one byte per handshake.
void QvSndDrvRecvBytes(QvSoundMachine* m) {
  QvSndDrvCostStep(m, 0x11B2);
  uint8_t i = 0;
  uint8_t v;
  for (int more = FirstHandshake(m, &v); more; more = NextHandshake(m, false, &v)) {
    const uint8_t b = QvSndDrvPortRead(m, m->pc, 1);
    QvSndDrvRamWrite(m, 0x11BE, uint16_t(Word(m, 0x97) + i), b);
    Echo(m, v);
    i = uint8_t(i + 1);
    if (i == 0) m->ram[0x98] = uint8_t(m->ram[0x98] + 1);
  }
}

// 1167: kind 2, two bytes per handshake; the stores' operands at 1180 and
// 1188 hold the base and move on a page at a time.
void QvSndDrvRecvPairs(QvSoundMachine* m) {
  QvSndDrvCostStep(m, 0x1167);
  const uint16_t base = Word(m, 0x97);
  PutWord(m, 0x1180, base);
  PutWord(m, 0x1188, uint16_t(base + 1));
  uint8_t i = 0;
  uint8_t v;
  for (int more = FirstHandshake(m, &v); more; more = NextHandshake(m, false, &v)) {
    QvSndDrvRamWrite(m, 0x117F, uint16_t(Word(m, 0x1180) + i), QvSndDrvPortRead(m, m->pc, 1));
    Echo(m, v);
    QvSndDrvRamWrite(m, 0x1187, uint16_t(Word(m, 0x1188) + i), QvSndDrvPortRead(m, m->pc, 2));
    i = uint8_t(i + 2);
    if (i == 0) {
      m->ram[0x1181] = uint8_t(m->ram[0x1181] + 1);
      m->ram[0x1189] = uint8_t(m->ram[0x1189] + 1);
    }
  }
}

// 107C (kind 3) and 10EC (kind 5, which keeps the music going): three bytes
// per handshake; the operands move on by $80 whenever the index passes it.
void QvSndDrvRecvTriples(QvSoundMachine* m, int kind) {
  const bool five = kind == 5;
  QvSndDrvCostStep(m, five ? 0x10EC : 0x107C);
  const uint16_t store[3] = {uint16_t(five ? 0x110A : 0x109A), uint16_t(five ? 0x1112 : 0x10A2),
                             uint16_t(five ? 0x1118 : 0x10A8)};
  const uint16_t base = Word(m, 0x97);
  for (int j = 0; j < 3; j++) PutWord(m, uint16_t(store[j] + 1), uint16_t(base + j));
  uint8_t i = 0;
  uint8_t v;
  for (int more = FirstHandshake(m, &v); more; more = NextHandshake(m, five, &v)) {
    QvSndDrvRamWrite(m, store[0], uint16_t(Word(m, uint16_t(store[0] + 1)) + i), QvSndDrvPortRead(m, m->pc, 1));
    Echo(m, v);
    QvSndDrvRamWrite(m, store[1], uint16_t(Word(m, uint16_t(store[1] + 1)) + i), QvSndDrvPortRead(m, m->pc, 2));
    QvSndDrvRamWrite(m, store[2], uint16_t(Word(m, uint16_t(store[2] + 1)) + i), QvSndDrvPortRead(m, m->pc, 3));
    i = uint8_t(i + 3);
    if (i & 0x80) {
      for (int j = 0; j < 3; j++) {
        const uint16_t operand = uint16_t(store[j] + 1);
        PutWord(m, operand, uint16_t(Word(m, operand) + 0x80));
      }
      i &= 0x7F;
    }
  }
}

// 1275: the next handshake of a move; 0 when the kind ends.
static int MoveHandshake(QvSoundMachine* m) {
  QvSndDrvRecvWait(m);
  return m->ram[0x9B] != 0xE0;
}

void QvSndDrvRecvWait(QvSoundMachine* m) {
  QvSndDrvCostStep(m, 0x1275);
  uint8_t v;
  if (NextHandshake(m, false, &v)) Echo(m, v);
}

// 1206: kind 7, moves within the sound RAM. The copy's operands: source at
// 122D and 125B, destination at 1230 and 125E.
void QvSndDrvRecvMove(QvSoundMachine* m) {
  uint16_t source = Word(m, 0x97);
  // The first destination came with the receive's handshake.
  uint8_t first;
  if (!FirstHandshake(m, &first)) return;
  Echo(m, first);
  for (;;) {
    PutWord(m, 0x122D, source);
    const uint8_t lo = QvSndDrvPortRead(m, 0x1206, 2);
    const uint8_t hi = QvSndDrvPortReadNext(m, 3);
    PutWord(m, 0x1230, uint16_t(lo | (hi << 8)));
    if (!MoveHandshake(m)) return;
    const uint8_t rest = QvSndDrvPortRead(m, m->pc, 2);
    const uint8_t pages = QvSndDrvPortReadNext(m, 3);
    for (int p = 0; p < pages; p++) {
      const uint16_t from = Word(m, 0x122D), to = Word(m, 0x1230);
      for (int y = 0; y < 256; y++)
        QvSndDrvRamWrite(m, 0x122F, uint16_t(to + y), m->ram[uint16_t(from + y)]);
      m->ram[0x122E] = uint8_t(m->ram[0x122E] + 1);
      m->ram[0x1231] = uint8_t(m->ram[0x1231] + 1);
    }
    PutWord(m, 0x125B, Word(m, 0x122D));
    PutWord(m, 0x125E, Word(m, 0x1230));
    for (int y = rest - 1; y >= 0; y--) {
      const uint16_t from = Word(m, 0x125B), to = Word(m, 0x125E);
      QvSndDrvRamWrite(m, 0x125D, uint16_t(to + y), m->ram[uint16_t(from + y)]);
    }
    if (!MoveHandshake(m)) return;
    const uint8_t slo = QvSndDrvPortRead(m, 0x1267, 2);
    const uint8_t shi = QvSndDrvPortReadNext(m, 3);
    source = uint16_t(slo | (shi << 8));
    if (!MoveHandshake(m)) return;
  }
}
