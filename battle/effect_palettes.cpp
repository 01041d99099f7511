// The line-effect records' commit, the scripts' palette and shake op and the
// health palette. The pending records wait at $CCC1/$CCCD/$CCD9 until the
// commit; $CCE5 says which (bit 7 record C, the low bits A and B).
#include "battle/effect_palettes.h"

#include <cstdio>

#include "battle/battle_rom_tables.h"
#include "battle/battle_trace.h"
#include "battle/battle_wram.h"
#include "battle/scroll_lines.h"

namespace {

// RecordsBuild fills only the first nine bytes of each twelve-byte cell, while the commit copies
// all twelve, so the last three travel as they stand.
constexpr uint32_t kPendA = 0xCCC1, kPendB = 0xCCCD, kPendC = 0xCCD9, kRequest = 0xCCE5;

// The action runner's one-frame hold of record C.
int32_t g_hold;

void Copy(QvWram* w, uint32_t dst, uint32_t src, uint32_t n) {
  for (uint32_t k = 0; k < n; k++) QvBattleWr8(w, dst + k, QvBattleRd8(w, src + k));
}

bool AnyLiveRecord(const QvWram* w) {
  for (uint32_t rec = 0x0580; rec <= 0x05A4; rec += 12)
    if (QvBattleRd8(w, rec)) return true;
  return false;
}

// Builds pending records A and B from the ROM's packet tables for k = 0-3.
void RecordsBuild(QvWram* w, const QvBattleRomView& rom, int32_t k, uint8_t d) {
  uint8_t a[9] = {}, b[9] = {};
  // Bytes 3 to 6 of both records are replaced below, so only table bytes 0, 1, 6 and 7 of each
  // half survive, as record bytes 1, 2, 7 and 8.
  for (int32_t i = 0; i < 8; i++) {
    a[1 + i] = QvBattleRomAt8(rom, 0x0EF0E6 + 16 * k + i);
    b[1 + i] = QvBattleRomAt8(rom, 0x0EF0EE + 16 * k + i);
  }
  a[0] = b[0] = (d & 0x40) ? 0x50 : 0x40;
  a[6] = b[6] = d & 7;
  // Both offsets come from bits 3-5 of d: g steps by 4 and h by 2. For d = 0x2B the field is 5,
  // giving g = 20 and h = 10, and the low three bits put 3 in byte 6.
  const int32_t g = (d >> 1) & 0x1C, h = (d >> 2) & 0x0E;
  a[4] = QvBattleRomAt8(rom, 0x0EF126 + g);
  a[5] = QvBattleRomAt8(rom, 0x0EF127 + g);
  b[4] = QvBattleRomAt8(rom, 0x0EF128 + g);
  b[5] = QvBattleRomAt8(rom, 0x0EF129 + g);
  a[3] = QvBattleRomAt8(rom, 0x0EF146 + h);
  b[3] = QvBattleRomAt8(rom, 0x0EF147 + h);
  uint8_t* const ends[4] = {&a[7], &a[8], &b[7], &b[8]};
  const bool hi = d & 0x80, mid = d & 0x40;
  // Bit 7 alone flattens a non-zero end to 0x80; together with bit 6 it instead lifts a zero end
  // to 0x80. Bit 6 then swaps the two ends of each record, with or without bit 7.
  if (hi && !mid)
    for (uint8_t* e : ends) *e = *e ? 0x80 : 0;
  if (hi && mid)
    for (uint8_t* e : ends) *e = *e ? *e : 0x80;
  if (mid) {
    const uint8_t t = a[7];
    a[7] = a[8], a[8] = t;
    const uint8_t u = b[7];
    b[7] = b[8], b[8] = u;
  }
  for (uint32_t i = 0; i < 9; i++) {
    QvBattleWr8(w, kPendA + i, a[i]);
    QvBattleWr8(w, kPendB + i, b[i]);
  }
}

void ColoursLoad(QvWram* w, const QvBattleRomView& rom, int32_t stage) {
  const uint16_t at = QvBattleRomAt16(rom, 0x11E9EF + 2 * stage);
  for (uint32_t i = 0; i < 28; i++) QvBattleWr8(w, 0xCDCC + i, QvBattleRomAt8(rom, 0x10FBE2 + ((at + i) & 0xFFFF)));
}

// One unit a component toward the target colour.
uint16_t Toward(uint16_t c, uint16_t t) {
  // Each five-bit component is compared in place and moves only when it differs, so it cannot
  // overshoot or carry into its neighbour. The largest distance, 31, is covered by the 32 steps
  // the health palette allows.
  static constexpr uint16_t kMask[3] = {0x001F, 0x03E0, 0x7C00}, kUnit[3] = {0x0001, 0x0020, 0x0400};
  for (int i = 0; i < 3; i++) {
    const uint16_t have = c & kMask[i], want = t & kMask[i];
    if (have < want) c = uint16_t(c + kUnit[i]);
    else if (have > want) c = uint16_t(c - kUnit[i]);
  }
  return c;
}

}  // namespace

void QvBfxPalHoldRaise() { g_hold = 1; }

void QvBfxPalCommit(QvBattleContext* ctx) {
  QvBfxShakeStep(ctx);
  QvWram* w = ctx->wram;
  const uint8_t r = QvBattleRd8(w, kRequest);
  if (!r) return;
  // A hold is used up by the first commit that finds a request. With $CCE5 = 0x81 and a hold, A
  // and B go in now and 0x80 stays for the next call; without a hold, C goes first and 0x01 stays.
  const bool held = g_hold != 0;
  g_hold = 0;
  const uint8_t b = held ? (r & 0x80) : 0;
  const uint8_t c = uint8_t(r & ~b);
  if (!c) return;
  uint8_t now;
  if (c & 0x80) {
    Copy(w, 0x0598, kPendC, 12);
    now = c & 0x7F;
  } else {
    Copy(w, 0x0580, kPendA, 12);
    Copy(w, 0x058C, kPendB, 12);
    // Only bit 0 goes: two requests in a row keep committing.
    now = uint8_t((c & 0xFE) | b);
  }
  QvBattleWr8(w, kRequest, now);
  if (QvBattleTraceOn()) fprintf(stderr, "fxpal f%d commit CCE5=%02X -> %02X\n", int(ctx->frame), unsigned(c), unsigned(now));
}

void QvBfxPalShakeOp(QvBattleContext* ctx) {
  QvBattleRomView rom{};
  if (!ctx || !ctx->wram || !QvBattleRomViewGet(&rom)) return;
  QvWram* w = ctx->wram;
  const uint8_t s = QvBattleRd8(w, 0x0053), d = QvBattleRd8(w, 0x0054);
  const int32_t kind = s >> 4;
  if (kind == 4 || kind == 5) {
    QvBfxShakeStop(w);
    if (kind == 4) QvBfxShakeSetup(w, &rom);
    if (QvBattleTraceOn()) {
      auto b = [w](uint32_t off) { return unsigned(QvBattleRd8(w, off)); };
      fprintf(stderr,
              "fxshake f%d op80 %02X %02X %02X %02X %02X -> B0=%02X B3=%02X B5=%02X B6=%02X B7=%02X B8=%02X BB=%02X "
              "BD=%02X BE=%02X BF=%02X C0=%02X\n",
              int(ctx->frame), b(0x53), b(0x54), b(0x55), b(0x56), b(0x57), b(0xCCB0), b(0xCCB3), b(0xCCB5), b(0xCCB6),
              b(0xCCB7), b(0xCCB8), b(0xCCBB), b(0xCCBD), b(0xCCBE), b(0xCCBF), b(0xCCC0));
    }
    return;
  }
  if (kind > 5) {
    if (QvBattleTraceOn())
      fprintf(stderr, "fxpal f%d op80 $53=%02X past D1/F686's six handlers\n", int(ctx->frame), unsigned(s));
    return;
  }
  RecordsBuild(w, rom, kind, d);
  QvBattleWr8(w, kRequest, uint8_t(QvBattleRd8(w, kRequest) + 1));
  if (QvBattleTraceOn()) {
    fprintf(stderr, "fxpal f%d op80 %02X %02X -> A", int(ctx->frame), unsigned(s), unsigned(d));
    for (uint32_t i = 0; i < 9; i++) fprintf(stderr, " %02X", unsigned(QvBattleRd8(w, kPendA + i)));
    fprintf(stderr, "  B");
    for (uint32_t i = 0; i < 9; i++) fprintf(stderr, " %02X", unsigned(QvBattleRd8(w, kPendB + i)));
    fprintf(stderr, "\n");
  }
}

void QvBfxHpPalStep(QvWram* w) {
  QvBattleRomView rom{};
  if (!w || !(QvBattleRd8(w, 0x2A21) & 1) || !QvBattleRomViewGet(&rom)) return;
  // The line table: four bytes on every four frames, 32 positions.
  if (QvBattleRd8(w, 0xCDC8)) {
    QvBattleFill(w, 0xCD47, 128, 0);
  } else {
    const uint8_t c = QvBattleRd8(w, 0xCDC7);
    QvBattleWr8(w, 0xCDC7, uint8_t(c + 1));
    // The source moves on by four bytes every fourth call and repeats after 128 calls: counter 9
    // gives 4 * 2 = 8.
    const int32_t from = 0x0EE08E + 4 * ((c >> 2) & 0x1F);
    for (uint32_t i = 0; i < 128; i++) QvBattleWr8(w, 0xCD47 + i, QvBattleRomAt8(rom, from + int32_t(i)));
  }
  // The colours wait while an effect program runs, while a line record is live, and until the
  // clock bits chosen by $CE13 are all zero.
  if ((QvBattleRd8(w, 0x007C) & QvBattleRd8(w, 0xCE13)) || QvBattleRd8(w, 0x5D9B) || AnyLiveRecord(w)) return;

  if (!QvBattleRd8(w, 0xCE0A)) {
    const uint16_t health = QvBattleRd16(w, 0x5FB0), most = QvBattleRd16(w, 0x5FB2);
    const uint16_t eighth = uint16_t(most >> 3);
    // The stage is the number of eighths reached plus one, up to 8. With 350 of 800 an eighth is
    // 100 and the loop stops at 4; a maximum below 8 makes the eighth 0 and the stage 8.
    int32_t stage = 1;
    while (stage < 8 && health >= uint32_t(stage) * eighth) stage++;
    const uint8_t forced = QvBattleRd8(w, 0xCE0E);
    if (forced & 0x80) stage = forced & 0x7F;
    QvBattleWr8(w, 0xCE0B, uint8_t(stage));
    const int32_t now = QvBattleRd8(w, 0xCE0C);
    if (stage != now) {
      QvBattleWr8(w, 0xCE0A, 1);
      QvBattleWr8(w, 0xCE0D, 32);
      // A normal change crosses one stage per fade, and a forced one goes straight to its stage.
      // The old stage's colours are loaded below so that the fade starts from them.
      const int32_t next = (forced & 0x80) ? stage : stage > now ? now + 1 : now - 1;
      QvBattleWr8(w, 0xCE0C, uint8_t(next));
      QvBattleWr8(w, 0xCE0B, uint8_t(next));
      ColoursLoad(w, rom, now);
    }
  }
  if (!QvBattleRd8(w, 0xCE0A)) return;
  const uint16_t at = QvBattleRomAt16(rom, 0x11E9EF + 2 * QvBattleRd8(w, 0xCE0B));
  for (uint32_t k = 0; k < 14; k++) {
    const uint16_t target = QvBattleRomAt16(rom, int32_t(0x10FBE2 + ((at + 2 * k) & 0xFFFF)));
    QvBattleWr16(w, 0xCDCC + 2 * k, Toward(QvBattleRd16(w, 0xCDCC + 2 * k), target));
  }
  const uint8_t left = uint8_t(QvBattleRd8(w, 0xCE0D) - 1);
  QvBattleWr8(w, 0xCE0D, left);
  if (!left) QvBattleWr8(w, 0xCE0A, 0);
  Copy(w, 0xCDE8, 0xCDCC, 28);
  for (uint32_t row = 0; row < 3; row++) {
    // The second copy at $CDE8 directly follows the first, so 28 bytes from an index up to 14 read
    // as a ring of fourteen colours without a wrap test.
    uint32_t idx = QvBattleRomAt8(rom, int32_t(0x11EA21 + QvBattleRd8(w, 0xCDC9) + 14 * row));
    if (!QvBattleRd8(w, 0xCE10)) idx = 14 - idx;
    Copy(w, 0x20A2 + 32 * row, 0xCDCC + 2 * idx, 28);
    Copy(w, 0x22A2 + 32 * row, 0xCDCC + 2 * idx, 28);
  }
}
