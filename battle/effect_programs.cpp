/*
 * Interprets the byte-coded programs that drive a battle effect in two slots. Arming turns each
 * slot's program number into a pointer through a ROM table; each tick then counts the slot's
 * divider down and, at zero, runs ops until one waits, selects a block, ends or is unknown. Slot
 * state lives in work RAM, 16 bytes apart, so the calls pass an offset of 0 or 16 instead of an
 * index. The ops mostly leave their results in work RAM: window and line tables, palettes, records
 * and shape vertices. A tick that finds both slots stopped closes the effect.
 */
#include "battle/effect_programs.h"

#include <cstdio>
#include <initializer_list>

#include "battle/battle_sound.h"
#include "battle/battle_trace.h"
#include "battle/battle_wram.h"
#include "battle/effect_staging.h"
#include "battle/effect_windows.h"
#include "battle/end_paths.h"
#include "battle/scroll_lines.h"
#include "data/rom_image.h"
#include "data/rom_view.h"

namespace {

// Slots stopped by an undefined op since the program started; never reset.
int32_t g_stops;

// A view of the ROM image that does not own it. Reads go through QvRomByte with the image length,
// and 16-bit values are little-endian.
struct Rom {
  const uint8_t* bytes;
  int32_t len;
  uint8_t At(int32_t off) const { return QvRomByte(bytes, len, off); }
  uint16_t At16(int32_t off) const { return uint16_t(At(off) | At(off + 1) << 8); }
  // A byte of the program bank; pointers wrap inside it.
  uint8_t Prog(uint16_t p) const { return At(kQvBfxProgBank + p); }
};

// Without an image the length is forced to 0 and bytes stays null, which is what the callers test
// before running a program.
Rom RomGet() {
  Rom r{};
  r.bytes = QvRomImageGet(&r.len);
  if (!r.bytes) r.len = 0;
  return r;
}

// Work-RAM offsets wrap inside bank $7E, as the game's 16-bit addresses do.
uint8_t Rd(const QvBattleContext* ctx, uint32_t off) { return QvBattleRd8(ctx->wram, off & 0xFFFF); }
// The two bytes wrap separately, so a word at $FFFF takes its high byte from $0000.
uint16_t Rd16(const QvBattleContext* ctx, uint32_t off) {
  return uint16_t(Rd(ctx, off) | Rd(ctx, off + 1) << 8);
}
// The value is cut to its low byte here. Callers pass sums and differences straight in and rely on
// this: 0x10 - 0x30 is stored as 0xE0.
void Wr(QvBattleContext* ctx, uint32_t off, uint32_t v) { QvBattleWr8(ctx->wram, off & 0xFFFF, uint8_t(v)); }
void Wr16(QvBattleContext* ctx, uint32_t off, uint32_t v) {
  Wr(ctx, off, v & 0xFF);
  Wr(ctx, off + 1, (v >> 8) & 0xFF);
}
void Inc(QvBattleContext* ctx, uint32_t off) { Wr(ctx, off, Rd(ctx, off) + 1u); }

// The window table of the frame being prepared (bit 0 of $007C).
uint32_t WinTable(const QvBattleContext* ctx) { return (Rd(ctx, 0x007C) & 1) ? 0xC4E1 : 0xC161; }
// One byte of a line of that table; lines past the last are dropped.
void WinPut(QvBattleContext* ctx, uint32_t table, int32_t line, int32_t byte, uint32_t v) {
  // A line has four bytes, the two edges of window 1 and then those of window 2. Dropping lines
  // outside 0-223 lets callers such as Bar pass negative ones.
  if (line < 0 || line >= 224) return;
  Wr(ctx, table + 4u * uint32_t(line) + uint32_t(byte), v);
}

uint8_t Clamp8(int32_t v, int32_t lo, int32_t hi) { return uint8_t(v < lo ? lo : v > hi ? hi : v); }

// The target points at $5DA0-$5DA3: X to 8..248, Y to 8..212.
void TargetClamp(QvBattleContext* ctx, uint32_t box) {
  // The box holds two points as X, Y, X, Y, so one call clamps both. Op 0xD9 passes the box of its
  // own target, four bytes further on for each number.
  Wr(ctx, box + 0, Clamp8(Rd(ctx, box + 0), 8, 248));
  Wr(ctx, box + 1, Clamp8(Rd(ctx, box + 1), 8, 212));
  Wr(ctx, box + 2, Clamp8(Rd(ctx, box + 2), 8, 248));
  Wr(ctx, box + 3, Clamp8(Rd(ctx, box + 3), 8, 212));
}

int Tracing() { return QvBattleTraceOn(); }

void TraceState(const QvBattleContext* ctx) {
  fprintf(stderr, " BE9A=%02X CFFF=%02X 9FFA=%02X", Rd(ctx, 0xBE9A), Rd(ctx, 0xCFFF), Rd(ctx, 0x9FFA));
}

// ---- op 0x80's special effects ----

// The band set-up with value v over the 96 entries from $BB04.
void BandSetup(QvBattleContext* ctx, uint8_t v) {
  // $0045, $0047 and $0049 are left holding the value, the fade and the last byte written, and the
  // other ops use the same cells for their results.
  Wr(ctx, 0x0045, v);
  uint8_t fade = Rd(ctx, 0xCD04);
  // The fade drops by one a call and rests at 0, so repeated set-ups brighten the band step by
  // step until the full ramp stands.
  if (fade) Wr(ctx, 0xCD04, --fade);
  Wr(ctx, 0x0047, fade);
  static constexpr uint8_t kRowFlag[3] = {0x80, 0x40, 0x20};
  uint8_t last = 0;
  for (uint32_t row = 0; row < 3; row++) {
    for (uint32_t e = 0; e < 32; e++) {
      // The ramp climbs 0, 2 .. 30 over sixteen entries and falls back the same way. The fade is
      // taken off and floored at 0: entry 8 with fade 10 gives 16 - 10 = 6, stored as 0x86 in the
      // first row.
      const int32_t h = e < 16 ? int32_t(2 * e) : int32_t(2 * (31 - e));
      const uint32_t at = 0xBB04 + 0x80 * row + 4 * e;
      last = uint8_t((h > fade ? h - fade : 0) | kRowFlag[row]);
      Wr(ctx, at + 2, v);
      Wr(ctx, at + 3, last);
    }
  }
  Wr(ctx, 0x0049, last);
}

// Colours first..last of both palette buffers := white.
void PalWhite(QvBattleContext* ctx, uint32_t first, uint32_t last) {
  // Both ends are included. A colour takes two bytes, and 0x7FFF is full intensity in all three
  // five-bit components.
  for (uint32_t c = first; c <= last; c++) {
    Wr16(ctx, 0x2000 + 2 * c, 0x7FFF);
    Wr16(ctx, 0x2200 + 2 * c, 0x7FFF);
  }
}

// Sub-op 0x09: the sixteen template sprites at $4500 go in as entries 4-19
// of the sprite table, the entries behind them moved down by sixteen.
void SpriteInsert(QvBattleContext* ctx, int32_t off) {
  // Entries move from the top down because source and target overlap; going upward would copy
  // entries already overwritten. Entry 111 lands on 127, the last one, and the old entries 112-127
  // are lost.
  for (int32_t e = 111; e >= 4; e--)
    for (uint32_t b = 0; b < 4; b++) Wr(ctx, 0x0700 + 4u * uint32_t(e + 16) + b, Rd(ctx, 0x0700 + 4u * uint32_t(e) + b));
  // Entry e's two high bits are in byte e / 4: sixteen entries are four bytes.
  for (uint32_t i = 0x091B; i >= 0x0901; i--) Wr(ctx, i + 4, Rd(ctx, i));
  // The sprites are placed relative to the slot's position plus its offset.
  const uint32_t b = kQvBfxSlotB + uint32_t(off);
  const uint16_t x = uint16_t(Rd16(ctx, b + 0x0C) + Rd16(ctx, b + 0x08));
  const uint16_t y = uint16_t(Rd16(ctx, b + 0x0E) + Rd16(ctx, b + 0x0A));
  for (uint32_t k = 0; k < 16; k++) {
    const uint32_t t = 0x4500 + 4 * k, s = 0x0700 + 4 * (4 + k);
    Wr(ctx, s + 0, Rd(ctx, t + 0) + x);
    const uint16_t sy = uint16_t(Rd(ctx, t + 1) + y);
    // Nine bits tell a sprite below the picture from one just above it. Y = 0xD5 up to 0x1EF is
    // parked at 0xF0, while 0x1F8, eight lines above the top, keeps its low byte 0xF8.
    const uint32_t nine = sy & 0x1FF;
    Wr(ctx, s + 1, nine >= 0xD5 && nine <= 0x1EF ? 0xF0 : sy);
    Wr(ctx, s + 2, Rd(ctx, t + 2));
    // Setting both priority bits gives the sprites the highest object priority, whatever the
    // template holds.
    Wr(ctx, s + 3, Rd(ctx, t + 3) | 0x30);
  }
  // These four bytes cover entries 4-19. Each pair of bits is 10: large size, with the ninth X bit
  // clear, so X stays within 0-255. They are written after the shift above, which has already read
  // the old values.
  for (uint32_t i = 0x0901; i <= 0x0904; i++) Wr(ctx, i, 0xAA);
  ctx->fxSpriteInsert = 1;
}

// Sub-ops 0x17 and 0x18: the three scanline records at $0520 and their
// copies at $0544 trade places.
void LineRecordsOut(QvBattleContext* ctx) {
  // Byte 1 goes out less 0x30 and LineRecordsBack adds it again. Both wrap at a byte, so the pair
  // cancels even for values below 0x30: 0x10 becomes 0xE0 and returns as 0x10.
  for (uint32_t r = 0; r < 3; r++) {
    const uint32_t src = 0x0520 + 12 * r, dst = 0x0544 + 12 * r;
    Wr(ctx, dst + 2, Rd(ctx, src + 2));
    Wr(ctx, dst + 3, Rd(ctx, src + 3));
    for (uint32_t k = 6; k < 12; k++) Wr(ctx, dst + k, Rd(ctx, src + k));
    Wr16(ctx, dst + 4, 0x0100);
    Wr(ctx, dst + 1, Rd(ctx, src + 1) - 0x30u);
    Wr(ctx, dst + 0, 0x30);
  }
}

void LineRecordsBack(QvBattleContext* ctx) {
  for (uint32_t r = 0; r < 3; r++) {
    const uint32_t src = 0x0544 + 12 * r, dst = 0x0520 + 12 * r;
    // Bytes 4 and 5 come back from the copy too, so they carry on from the 0x0100 set on the way
    // out instead of the values the record had before.
    for (uint32_t k = 2; k < 12; k++) Wr(ctx, dst + k, Rd(ctx, src + k));
    Wr(ctx, dst + 1, Rd(ctx, src + 1) + 0x30u);
    Wr(ctx, dst + 0, 0x30);
  }
}

// 0 done, 1 an undefined special effect.
int32_t Special(QvBattleContext* ctx, const Rom& rom, int32_t off, uint8_t s) {
  // A return of 1 passes through QvBfxProgOp to the step, which stops the slot.
  const uint32_t b = kQvBfxSlotB + uint32_t(off), c = kQvBfxSlotC + uint32_t(off);
  switch (s) {
    case 0x00:
      // Clearing the fade first gives the full ramp at once. Sub-op 0x0E runs the same set-up but
      // keeps the fade counting.
      Wr(ctx, 0xCD04, 0);
      BandSetup(ctx, 4);
      return 0;
    case 0x01: {
      // The third byte of each of the 96 entries moves one entry forward. The first is saved
      // because the loop overwrites it before it is needed at the end.
      const uint8_t first = Rd(ctx, 0xBB04 + 3);
      for (uint32_t e = 0; e < 95; e++) Wr(ctx, 0xBB04 + 4 * e + 3, Rd(ctx, 0xBB04 + 4 * (e + 1) + 3));
      Wr(ctx, 0xBB04 + 4 * 95 + 3, first);
      return 0;
    }
    case 0x02:
      // Triangle 0 starts as a vertical line: all three X at 0x80, one vertex at Y 0 and two at
      // 0xD4. Sub-op 0x03 then spreads the two lower vertices by two pixels a call.
      Wr(ctx, 0xCAEA, 0x80);
      Wr(ctx, 0xCAEE, 0x80);
      Wr(ctx, 0xCAF2, 0x80);
      Wr(ctx, 0xCAEC, 0);
      Wr(ctx, 0xCAF0, 0xD4);
      Wr(ctx, 0xCAF4, 0xD4);
      return 0;
    case 0x03:
      // From the set-up of sub-op 0x02, 63 calls reach 0xFE and 0x02; one more wraps both to 0, so
      // the program's loop count sets the limit.
      Wr(ctx, 0xCAEE, Rd(ctx, 0xCAEE) + 2u);
      Wr(ctx, 0xCAF2, Rd(ctx, 0xCAF2) - 2u);
      return 0;
    case 0x04:
      // 896 bytes are 224 lines of one horizontal and one vertical word. The wave phase restarts
      // with them.
      QvBattleFill(ctx->wram, 0xC15D, 896, 0);
      Wr(ctx, 0xCC90, 0);
      return 0;
    case 0x05: {
      // Triangle 0's vertex points move round by one place.
      const uint8_t x0 = Rd(ctx, 0xCAEA), y0 = Rd(ctx, 0xCAEC);
      for (uint32_t k = 0; k < 2; k++) {
        Wr(ctx, 0xCAEA + 4 * k, Rd(ctx, 0xCAEA + 4 * (k + 1)));
        Wr(ctx, 0xCAEC + 4 * k, Rd(ctx, 0xCAEC + 4 * (k + 1)));
      }
      Wr(ctx, 0xCAF2, x0);
      Wr(ctx, 0xCAF4, y0);
      return 0;
    }
    case 0x06:
      // The triangle has a vertical side at X 0 from Y 1 to 0x9F and its point at (0xC0, 0x50).
      // Sub-op 0x07 closes that side: after 39 calls its ends are at 79 and 81, and the next call
      // crosses them.
      Wr(ctx, 0xCAEA, 0);
      Wr(ctx, 0xCAEE, 0);
      Wr(ctx, 0xCAEC, 1);
      Wr(ctx, 0xCAF0, 0x9F);
      Wr(ctx, 0xCAF4, 0x50);
      Wr(ctx, 0xCAF2, 0xC0);
      return 0;
    case 0x07:
      Wr(ctx, 0xCAEC, Rd(ctx, 0xCAEC) + 2u);
      Wr(ctx, 0xCAF0, Rd(ctx, 0xCAF0) - 2u);
      return 0;
    case 0x08:
      // The six bytes are the three angles of both triangles, interleaved.
      QvBattleFill(ctx->wram, 0xCAE4, 6, 0);
      return 0;
    case 0x09:
      SpriteInsert(ctx, off);
      return 0;
    case 0x0A:
    case 0x0B: {
      const uint8_t i = Rd(ctx, c + 7);
      // The table holds signed steps. Sub-op 0x0B applies the negated step, and the cast to 16
      // bits keeps the sign, so -3 is added as 0xFFFD. The index in the slot advances at each
      // call.
      const int8_t d = int8_t(rom.At(0x0EF1D2 + i));
      Wr(ctx, c + 7, i + 1u);
      Wr16(ctx, b + 0x0E, Rd16(ctx, b + 0x0E) + uint16_t(s == 0x0A ? d : -d));
      return 0;
    }
    case 0x0C:
      for (uint32_t i = 0; i < 256; i++) {
        // The angle wraps every 64 entries, so four equal waves fill the 256 bytes. From angle
        // 0x80, entry 32, the values are negated; the amplitude stays within 11, since 255 * 12 >>
        // 8 = 11.
        const uint8_t a = uint8_t(4 * i);
        const uint8_t v = uint8_t(rom.At(0x0EF48E + a) * 12 >> 8);
        Wr(ctx, 0x0A00 + i, a & 0x80 ? uint8_t(-v) : v);
      }
      return 0;
    case 0x0D:
      QvBfxWaveToLines(ctx->wram);
      return 0;
    case 0x0E:
      BandSetup(ctx, 4);
      return 0;
    case 0x0F: {
      const uint8_t k = Rd(ctx, 0xCD00);
      // Only the eleven bytes from $99B5 can be cleared; a larger index does nothing.
      if (k < 11) Wr(ctx, 0x99B5 + k, 0);
      return 0;
    }
    case 0x10:
      // 0xE0 is the three row flags of BandSetup together with a ramp value of 0.
      for (uint32_t e = 0; e < 96; e++) Wr(ctx, 0xBB04 + 4 * e + 3, 0xE0);
      return 0;
    case 0x11: {
      Wr(ctx, 0x99D2, Rd(ctx, 0x99D2) | 0x80);
      const uint8_t a = Rd(ctx, 0x99D3);
      Wr(ctx, 0x0599, a);
      Wr(ctx, 0x05A5, a);
      // Bytes 1 and 2 of the last two line records are kept adding up to 0x80. Bit 7 set in $99D2
      // does not disturb the ops that test that cell, as they mask it off.
      Wr(ctx, 0x059A, 0x80u - a);
      Wr(ctx, 0x05A6, 0x80u - a);
      return 0;
    }
    case 0x12:
      // The upper limit stays that of TargetClamp, but Y is kept at 49 or more.
      Wr(ctx, 0x5DA1, Clamp8(Rd(ctx, 0x5DA1), 49, 212));
      return 0;
    case 0x13:
      Wr(ctx, 0x5D9A, 1);
      BandSetup(ctx, 0x14);
      return 0;
    case 0x14:
      // With the total at 0x60 the radius 96 - total is 0, so a circle or spiral that follows
      // starts from a point. The word write also clears $CD3B, and the clock is set so that the
      // angles start from a fixed phase.
      Wr16(ctx, 0xCD3A, 0x60);
      Wr16(ctx, 0x007C, 0x40);
      return 0;
    case 0x15:
      // 0x6A0 bytes are two tables of 212 four-byte entries: the line positions at $E500 and the
      // counts at $E850 that sub-op 0x16 uses.
      QvBattleFill(ctx->wram, 0xE500, 0x6A0, 0);
      return 0;
    case 0x16:
      // Each call marks three random entries, and every marked line then moves by 16. The count is
      // only tested for zero, so a line drawn twice moves no faster.
      for (int32_t n = 0; n < 3; n++) {
        const uint8_t i = rom.At(0x00FE00 + Rd(ctx, 0xCD3B));
        Inc(ctx, 0xCD3B);
        Wr16(ctx, 0xE850 + 4u * i, Rd16(ctx, 0xE850 + 4u * i) + 1u);
      }
      for (uint32_t k = 0; k < 212; k++)
        if (Rd16(ctx, 0xE850 + 4 * k)) Wr16(ctx, 0xE500 + 4 * k, Rd16(ctx, 0xE500 + 4 * k) - 16u);
      return 0;
    case 0x17:
      // A non-zero $CDC8 makes the health palette blank its line table until sub-op 0x18 clears it
      // again. The 96 ROM bytes fill colours 0x20-0x4F in both buffers.
      Inc(ctx, 0xCDC8);
      Inc(ctx, 0xCE0F);
      for (uint32_t i = 0; i < 96; i++) {
        const uint8_t v = rom.At(0x10FD00 + int32_t(i));
        Wr(ctx, 0x2040 + i, v);
        Wr(ctx, 0x2240 + i, v);
      }
      LineRecordsOut(ctx);
      Inc(ctx, 0xCE12);
      Wr16(ctx, 0xCD33, 0x3030);
      Wr(ctx, 0xCD32, 0x30);
      return 0;
    case 0x18:
      // Colours 0x20-0x4F of the first buffer move to 0x50-0x7F in both. The source is cleared
      // only after the copy.
      for (uint32_t i = 0; i < 96; i++) {
        const uint8_t v = Rd(ctx, 0x2040 + i);
        Wr(ctx, 0x20A0 + i, v);
        Wr(ctx, 0x22A0 + i, v);
      }
      QvBattleFill(ctx->wram, 0x2040, 96, 0);
      QvBattleFill(ctx->wram, 0x2240, 96, 0);
      LineRecordsBack(ctx);
      Inc(ctx, 0xCE12);
      Wr16(ctx, 0xCD30, 0x3030);
      Wr(ctx, 0xCD2F, 0x30);
      Wr16(ctx, 0xCD33, 0);
      Wr(ctx, 0xCD32, 0);
      Wr(ctx, 0xCDC8, 0);
      return 0;
    case 0x19:
      // Op 0xF6 waits for this cell, and the health palette reads it to choose the direction of
      // its colour ring.
      Inc(ctx, 0xCE10);
      return 0;
    case 0x1A:
      PalWhite(ctx, 0x20, 0x7F);
      PalWhite(ctx, 0x90, 0xBF);
      return 0;
    case 0x1B:
      for (uint32_t i = 0x9FFA; i <= 0xA001; i++) Inc(ctx, i);
      return 0;
    case 0x1C:
      PalWhite(ctx, 0xD0, 0xFF);
      return 0;
    default:
      return 1;
  }
}

// ---- ops that shape the picture ----

// Op 0x8F: the wave table at $0A00 from the magnitude table.
void WaveSetup(QvBattleContext* ctx, const Rom& rom, uint8_t bb, uint8_t cc, uint8_t d) {
  const int wide = (d & 0x80) != 0;
  // The low five bits of bb are a clock mask: 3 moves the phase every fourth frame, 0 every frame.
  // In the wide form bit 7 of d is only the selector and is left out of the step.
  if (!(bb & Rd(ctx, 0x007C) & 0x1F)) Wr(ctx, 0xCC90, Rd(ctx, 0xCC90) + uint8_t(wide ? d & 0x7F : d));
  uint8_t e = Rd(ctx, 0xCC90);
  // Either form spans one full turn: 64 entries by 4 or 32 entries by 8 both make 256. Only the
  // first word of each four-byte entry is written.
  const uint32_t n = wide ? 64 : 32;
  for (uint32_t k = 0; k < n; k++) {
    const uint16_t v = uint16_t(rom.At(0x0EF48E + e) * cc >> 8);
    Wr16(ctx, 0x0A00 + 4 * k, e & 0x80 ? uint16_t(-v) : v);
    e = uint8_t(e + (wide ? 4 : 8));
  }
  Wr(ctx, 0xCA92, wide ? 3 : 2);
  // The top three bits of bb become separate flags, bit 5 being ignored when $99D2 without its bit
  // 7 is 1.
  Wr(ctx, 0xCC95, bb >> 7);
  Wr(ctx, 0xCC93, (bb >> 6) & 1);
  Wr(ctx, 0xCC91, (Rd(ctx, 0x99D2) & 0x7F) == 1 ? 0 : (bb >> 5) & 1);
  Wr(ctx, 0xCC92, 0);
  Wr(ctx, 0xCC94, 0);
  Wr(ctx, 0xCC96, 0);
}

// The product of the circle lines: (table[a] x R) >> 8, negated for bit 7 of
// a, sign-extended.
uint16_t CircleMul(const Rom& rom, uint8_t a, uint8_t r) {
  // The sign is applied within a byte and then extended, so the product must stay below 128. A
  // table byte of 255 with radius 96 gives 95, or 0xFFA1 when negated.
  uint8_t v = uint8_t(rom.At(0x0EF48E + a) * r >> 8);
  if (a & 0x80) v = uint8_t(-v);
  return uint16_t(int16_t(int8_t(v)));
}

// Op 0xEB: a circle of line offsets around slot 0, its radius shrinking by e.
void CircleLines(QvBattleContext* ctx, const Rom& rom, uint8_t e) {
  // The total is kept between calls, so each call draws the circle for radius 96 - total: 80 once
  // the total is 16.
  const uint8_t total = uint8_t(Rd(ctx, 0xCD3A) + e);
  Wr(ctx, 0xCD3A, total);
  const uint8_t r = uint8_t(96 - total);
  const uint16_t x = uint16_t(Rd16(ctx, kQvBfxSlotB + 0x0C) + Rd16(ctx, kQvBfxSlotB + 0x08));
  const uint16_t y = uint16_t(Rd16(ctx, kQvBfxSlotB + 0x0E) + Rd16(ctx, kQvBfxSlotB + 0x0A));
  // The two angles start at twice and four times the clock and then advance together, so their
  // difference turns with the clock and the figure changes shape.
  uint8_t h = uint8_t(2 * Rd(ctx, 0x007C)), v = uint8_t(4 * Rd(ctx, 0x007C));
  for (uint32_t k = 0; k < 106; k++, h++, v++) {
    const uint16_t hh = uint16_t(x + CircleMul(rom, h, r)), vv = uint16_t(y + CircleMul(rom, v, r));
    // Every pair of lines shares one result, so 106 rounds cover 212 lines.
    for (uint32_t e2 = 0; e2 < 2; e2++) {
      Wr16(ctx, 0xC15D + 8 * k + 4 * e2, hh);
      Wr16(ctx, 0xC15D + 8 * k + 4 * e2 + 2, vv);
    }
  }
}

// Op 0xE7: the flat wave.
void FlatWave(QvBattleContext* ctx, uint8_t a) {
  uint8_t total = Rd(ctx, 0xCD37);
  // Bit 7 of a resets the total, except that 0xFF keeps it; a value below 0x80 is added.
  if (a & 0x80) {
    if (a != 0xFF) total = 0;
  } else {
    total = uint8_t(total + a);
  }
  Wr(ctx, 0xCD37, total);
  // The first 32 entries get the total and the next 32 its negative, giving a square wave over the
  // 64 entries of the wide form.
  for (uint32_t k = 0; k < 32; k++) {
    Wr16(ctx, 0x0A00 + 4 * k, total);
    Wr16(ctx, 0x0A80 + 4 * k, uint16_t(-int32_t(total)));
  }
  Wr(ctx, 0xCA92, 3);
  Wr(ctx, 0xCC95, a);
}

// Op 0xE8: the horizontal bar of window 1.
void Bar(QvBattleContext* ctx, uint8_t d) {
  const uint8_t t = uint8_t(Rd(ctx, 0xCD38) + d);
  Wr(ctx, 0xCD38, t);
  const uint8_t edge = Rd(ctx, 0xCD39);
  const uint32_t table = WinTable(ctx);
  if (t) {
    // The bar covers 2t lines centred on the boundary between 105 and 106: t = 10 fills 96-115.
    // Its sides are the edge and its complement, so an edge of 16 reaches to 239.
    for (int32_t line = 106 - t; line <= 105 + t; line++) {
      WinPut(ctx, table, line, 0, edge);
      WinPut(ctx, table, line, 1, uint8_t(~edge));
    }
  }
  Wr(ctx, 0x0049, edge);
  Wr(ctx, 0x004A, uint8_t(~edge));
  Wr16(ctx, 0x0045, 4u * (106u + t));
}

// Op 0xEE: the band around target point 0 (window 1 across, or window 2 down).
void Band(QvBattleContext* ctx, uint8_t f) {
  const uint32_t table = WinTable(ctx);
  if (f == 0) {
    const uint8_t k = Rd(ctx, 0xCD3A), x0 = Rd(ctx, 0x5DA0);
    // Clamping keeps the sides from wrapping round when the target is near the picture's border.
    const uint8_t left = Clamp8(int32_t(x0) - k, 0, 255), right = Clamp8(int32_t(x0) + k, 0, 255);
    for (int32_t line = 0; line < 212; line++) {
      WinPut(ctx, table, line, 0, left);
      WinPut(ctx, table, line, 1, right);
    }
    // The half-width grows after drawing, so the first call from 0 shows a single column and the
    // width then rests at 8.
    if (k < 8) Wr(ctx, 0xCD3A, k + 1u);
    Wr(ctx, 0x0045, left);
    Wr(ctx, 0x0046, right);
    return;
  }
  const uint8_t k = Rd(ctx, 0xCD3B), y0 = Rd(ctx, 0x5DA1);
  const int32_t top = int32_t(y0) > k ? y0 - k : 0;
  // The end line is not drawn. A half-height of 0 therefore draws nothing, and 9 gives eighteen
  // lines away from the borders.
  const int32_t end = int32_t(y0) + k < 212 ? y0 + k : 212;
  for (int32_t line = top; line < end; line++) {
    WinPut(ctx, table, line, 2, 0);
    WinPut(ctx, table, line, 3, 255);
  }
  if (k < 9) Wr(ctx, 0xCD3B, k + 1u);
  Wr(ctx, 0x0045, uint8_t(top));
  Wr(ctx, 0x0046, uint8_t(end));
}

// Op 0xCE: one step of the slot's arc.
void ArcStep(QvBattleContext* ctx, int32_t off) {
  const uint32_t b = kQvBfxSlotB + uint32_t(off), c = kQvBfxSlotC + uint32_t(off);
  uint16_t p = Rd16(ctx, b + 0), v = Rd16(ctx, c + 8);
  const uint16_t a = Rd16(ctx, c + 0x0A);
  // The height is a 32-bit number, low word first, whose high word is whole pixels. Op 0xCD
  // prepares these cells and must run before the first step.
  uint32_t h = uint32_t(Rd16(ctx, c + 0x0C)) | uint32_t(Rd16(ctx, c + 0x0E)) << 16;
  // Flag 0 is the rise, with the speed shrinking by a; flag 1 is the fall, with it growing. At a
  // turn the flag changes but the speed is used once more as it is.
  if (p) {
    if (uint32_t(v) + a <= 0xFFFF) v = uint16_t(v + a);
    else p = 0;
    h -= v;
  } else {
    if (v < a) p = 1;
    else v = uint16_t(v - a);
    h += v;
  }
  Wr16(ctx, b + 0, p);
  Wr16(ctx, c + 8, v);
  Wr16(ctx, c + 0x0C, h & 0xFFFF);
  Wr16(ctx, c + 0x0E, h >> 16);
  const uint16_t base = Rd16(ctx, b + 2), up = uint16_t(h >> 16);
  // The height is measured from the base saved by op 0xCD. Slot 0 adds it and slot 1 subtracts it,
  // so the two slots move in opposite directions.
  Wr16(ctx, b + 0x0E, off == 0 ? uint16_t(base + up) : uint16_t(base - up));
}

// Op 0x82: eight directions, 1-32 pixels.
void Move(QvBattleContext* ctx, int32_t off, uint8_t bb) {
  const uint32_t b = kQvBfxSlotB + uint32_t(off);
  // The low five bits hold the distance less one and the top three the direction: 0x63 is
  // direction 3 and distance 4, so X grows by 4 and Y stays.
  const uint16_t m = uint16_t((bb & 0x1F) + 1);
  static constexpr int8_t kDx[8] = {1, 0, -1, 1, -1, 1, 0, -1};
  static constexpr int8_t kDy[8] = {-1, -1, -1, 0, 0, 1, 1, 1};
  const int32_t dir = bb >> 5;
  Wr16(ctx, b + 0x0C, uint16_t(Rd16(ctx, b + 0x0C) + kDx[dir] * m));
  Wr16(ctx, b + 0x0E, uint16_t(Rd16(ctx, b + 0x0E) + kDy[dir] * m));
  Wr(ctx, 0x0045, m);
  Wr(ctx, 0x0046, 0);
}

// Op 0xDF: a random offset of the slot.
void RandomOffset(QvBattleContext* ctx, const Rom& rom, int32_t off, uint8_t a, uint8_t bb, uint8_t cc) {
  const uint32_t b = kQvBfxSlotB + uint32_t(off);
  const uint8_t clock = Rd(ctx, 0x007C);
  // cc is both the mask of the random byte and part of the first table index. The second index
  // depends on the first result and its carry, so the two draws differ even in the same frame.
  const uint8_t r1 = rom.At(0x00FE00 + uint8_t(clock + 1 + cc));
  const uint16_t s = uint16_t((r1 & cc) + a);
  const uint8_t r2 = rom.At(0x00FE00 + uint8_t(clock + s + (s >> 8)));
  const uint8_t t = uint8_t((r2 & cc) + bb);
  // Offsets are stored negated, as ops 0xAA, 0xC4 and 0xC5 also do for slot positions.
  Wr16(ctx, b + 0x08, uint16_t(-int32_t(s & 0xFF)));
  Wr16(ctx, b + 0x0A, uint16_t(-int32_t(t)));
  Wr(ctx, 0x0045, s);
  Wr(ctx, 0x0047, t);
  Wr(ctx, 0x0049, cc);
}

// The six vertex bytes of triangle i.
void TriVertices(const QvBattleContext* ctx, int32_t i, uint8_t v[6]) {
  // The triangles are interleaved by byte, so the six reads come out as X, Y, X, Y, X, Y for the
  // chosen one.
  for (uint32_t k = 0; k < 6; k++) v[k] = Rd(ctx, 0xCAEA + 2 * k + uint32_t(i));
}

// A backward jump: continue at (op address) + 2 - n.
uint16_t Back(uint16_t opAt, uint8_t n) { return uint16_t(opAt + 2 - n); }

}  // namespace

void QvBfxProgStopCount() { g_stops++; }
int32_t QvBfxProgStops() { return g_stops; }

// The programs of the effect armed in both slots.
void QvBfxProgArm(QvBattleContext* ctx, int32_t id) {
  if (!ctx || !ctx->wram) return;
  const Rom rom = RomGet();
  // Both tests come before the clear, so an id of 255 or a missing image leaves slots that are
  // already running untouched.
  if (!rom.bytes || id == 255) return;
  QvBattleFill(ctx->wram, kQvBfxSlotA, 96, 0);
  for (int32_t slot = 0; slot < 2; slot++) {
    const uint8_t prog = Rd(ctx, 0xCA93 + uint32_t(slot));
    // A slot without a program keeps the active byte 0 from the clear, and the tick counts it as
    // ended.
    if (prog == 0xFF) continue;
    const uint32_t a = kQvBfxSlotA + 16u * uint32_t(slot);
    const uint16_t at = rom.At16(kQvBfxProgTable + 2 * prog);
    // The program's first byte is a header whose low nibble is the divider; the ops start behind
    // it. The counter starts at 1, so the first step comes at the next tick. A divider of 0 acts
    // as 256, because the counter wraps.
    const uint8_t div = rom.Prog(at) & 0x0F;
    Wr(ctx, a + 5, 0xD1);
    Wr(ctx, a + 6, div);
    Wr(ctx, a + 7, 1);
    Wr(ctx, a + 0, 1);
    Wr16(ctx, a + 3, uint16_t(at + 1));
    if (Tracing())
      fprintf(stderr, "fleeprog f%d slot%d arm id=%02X ptr=D1/%04X div=%d fx=%02X\n", ctx->frame, slot, prog,
              uint16_t(at + 1), div, uint8_t(id));
  }
}

// Both slots' dividers, their steps, the end of the pair and the
// pending program sound.
void QvBfxProgTick(QvBattleContext* ctx) {
  if (!ctx || !ctx->wram) return;
  // The ticks do nothing once $CCEA reports the end or while no effect is on.
  if (Rd(ctx, 0xCCEA) || !Rd(ctx, 0x5D9B)) return;
  const uint8_t fx = Rd(ctx, 0xCCA2);
  // This default must come before the steps, since ops 0x8F and 0xE7 write their own value over
  // it.
  Wr(ctx, 0xCA92, fx == 0x86 || (fx >= 0x7B && fx <= 0x7F) ? 0 : 1);
  int32_t ended = 0;
  for (int32_t off = 0; off <= 16; off += 16) {
    const uint32_t a = kQvBfxSlotA + uint32_t(off);
    if (!Rd(ctx, a + 0)) {
      // Slots are counted before they step, so the effect closes on the tick after the last slot
      // ended, not on the same one.
      ended++;
      continue;
    }
    const uint8_t left = uint8_t(Rd(ctx, a + 7) - 1);
    Wr(ctx, a + 7, left);
    if (left) continue;
    // The reload comes before the step so that op 0x81, run inside it, can replace both the
    // divider and the counter.
    Wr(ctx, a + 7, Rd(ctx, a + 6));
    QvBfxProgStep(ctx, off);
  }
  if (ended == 2) {
    Inc(ctx, 0xCCEA);
    Wr(ctx, 0x5D9B, 0);
    if (Tracing())
      fprintf(stderr, "fleeprog f%d done 5D9B=0 CCEA=%d stops=%d\n", ctx->frame, Rd(ctx, 0xCCEA), g_stops);
  }
  // The exit's last-form sequence sends the program sound itself.
  if (Rd(ctx, 0xCD23) && !QvBattleLastFormRunning()) {
    // Op 0xDC raises this flag. The test follows the closing code, so a sound raised earlier is
    // still sent on the last tick; while the last-form sequence runs it stays pending.
    Wr(ctx, 0xCD23, 0);
    const uint8_t sid = Rd(ctx, 0xCD24), pan = Rd(ctx, 0xCD25);
    QvBattleSfxPost(ctx, 0x18, sid, pan);
    if (Tracing()) fprintf(stderr, "battlesfx f%d program id=%02X pan=%02X (CD/1923 -> CD/3B71)\n", ctx->frame, sid, pan);
  }
}

// The slot's ops until it waits, selects a block, ends or stops.
void QvBfxProgStep(QvBattleContext* ctx, int32_t off) {
  if (!ctx || !ctx->wram || (off != 0 && off != 16)) return;
  const Rom rom = RomGet();
  if (!rom.bytes) return;
  const uint32_t a = kQvBfxSlotA + uint32_t(off), c = kQvBfxSlotC + uint32_t(off);
  const int32_t slot = off / 16;
  const int trace = Tracing();
  // The saved pointer moves only at a wait or a block. An end or an unknown op just clears the
  // active byte.
  uint16_t p = Rd16(ctx, a + 3);
  // The limit keeps a program that jumps round without a wait from hanging the game.
  for (int32_t ran = 0; ran < 256; ran++) {
    const uint8_t op = rom.Prog(p);
    if (op == 0xFF) {
      Wr(ctx, a + 0, 0);
      if (trace) {
        fprintf(stderr, "fleeprog f%d slot%d end ptr=%04X", ctx->frame, slot, p);
        TraceState(ctx);
        fputc('\n', stderr);
      }
      return;
    }
    if (op == 0x7F) {
      Wr16(ctx, a + 3, uint16_t(p + 1));
      if (trace) {
        fprintf(stderr, "fleeprog f%d slot%d idle ptr=%04X", ctx->frame, slot, uint16_t(p + 1));
        TraceState(ctx);
        fprintf(stderr, " loop=%d\n", Rd(ctx, c + 2));
      }
      return;
    }
    if (op < 0x7F) {
      // The op is a block number counted from 0x18, plus the slot's block offset that loop op 0x86
      // raises: op 0x1A with offset 1 gives 3 * 0x200 = 0x600. The step ends here, so one block is
      // selected per step.
      Wr16(ctx, 0xCA18, uint16_t((Rd(ctx, a + 8) + op - 0x18) * 0x200));
      Wr16(ctx, a + 3, uint16_t(p + 1));
      Inc(ctx, 0xCA17);
      if (trace) fprintf(stderr, "fleeprog f%d slot%d hdma=%02X ptr=%04X\n", ctx->frame, slot, op, uint16_t(p + 1));
      return;
    }
    const uint16_t at = p;
    uint16_t q = uint16_t(p + 1);
    if (QvBfxProgOp(ctx, off, op, &q)) {
      g_stops++;
      Wr(ctx, a + 0, 0);
      if (trace) fprintf(stderr, "fleeprog f%d slot%d STOP unknown op %02X at D1/%04X\n", ctx->frame, slot, op, at);
      return;
    }
    // An op leaves q on its last operand byte, hence the extra one.
    p = uint16_t(q + 1);
    if (trace) {
      fprintf(stderr, "fleeprog f%d slot%d op=%02X at=%04X next=%04X", ctx->frame, slot, op, at, p);
      TraceState(ctx);
      fprintf(stderr, " loop=%d\n", Rd(ctx, c + 2));
    }
  }
  // 256 ops without a wait: the pointer stays where this step began.
}

// One op. p is the op's first operand; p ends on its last byte.
int32_t QvBfxProgOp(QvBattleContext* ctx, int32_t off, int32_t op, uint16_t* ptr) {
  if (!ctx || !ctx->wram || !ptr || (off != 0 && off != 16)) return 1;
  const Rom rom = RomGet();
  if (!rom.bytes) return 0;  // no program to read: nothing happens
  uint16_t& p = *ptr;
  // Taken before p moves, because p refers to the caller's pointer and the backward jumps count
  // from the op itself.
  const uint16_t opAt = uint16_t(p - 1);
  const uint32_t a = kQvBfxSlotA + uint32_t(off), b = kQvBfxSlotB + uint32_t(off), c = kQvBfxSlotC + uint32_t(off);
  // The k-th operand (0 first).
  auto arg = [&](int32_t k) { return rom.Prog(uint16_t(p + k)); };
  // Consumes n operand bytes.
  auto take = [&](int32_t n) { p = uint16_t(p + n - 1); };
  // The target is lowered by one because the step adds one afterwards. Operands must be read
  // before this or take changes p.
  auto jumpTo = [&](uint16_t target) { p = uint16_t(target - 1); };
  switch (op) {
    case 0x80: {
      const uint8_t s = arg(0);
      take(1);
      return Special(ctx, rom, off, s);
    }
    case 0x81:
      // Writing the counter as well makes the new rate start with the coming wait instead of one
      // round later.
      Wr(ctx, a + 6, arg(0));
      Wr(ctx, a + 7, arg(0));
      take(1);
      return 0;
    case 0x82:
      Move(ctx, off, arg(0));
      take(1);
      return 0;
    case 0x83:
    case 0x85:
      // The address of the operand is kept, so the closing op resumes right behind it. The count
      // is stored plus one: operand 3 runs the body four times, and 255 wraps to 0 and runs it 256
      // times. There is one loop cell per slot, so loops cannot nest.
      Wr16(ctx, c + 0, p);
      Wr(ctx, c + 2, arg(0) + 1u);
      if (op == 0x85) Wr(ctx, a + 8, 0);
      take(1);
      return 0;
    case 0x84:
    case 0x86: {
      const uint8_t left = uint8_t(Rd(ctx, c + 2) - 1);
      Wr(ctx, c + 2, left);
      if (left) {
        // The block offset grows with each round of a 0x85 loop, so the same block op in the body
        // picks the next block every time.
        if (op == 0x86) Inc(ctx, a + 8);
        p = Rd16(ctx, c + 0);  // the loop's operand: the body follows it
      } else {
        if (op == 0x86) Wr(ctx, a + 8, 0);
        take(0);
      }
      return 0;
    }
    case 0x87:
      Inc(ctx, 0xCA24);
      Wr(ctx, 0xCA25, arg(0));
      take(1);
      return 0;
    case 0x88: {
      const uint8_t s = arg(0);
      take(1);
      // 0 clears, 1 and 2 close one window, 3 opens; a higher selector stops the slot.
      if (s > 3) return 1;
      if (s == 0) QvBfxWinClear(ctx->wram);
      else if (s == 3) QvBfxWinOpen(ctx->wram);
      else QvBfxWinClose(ctx->wram, s - 1);
      return 0;
    }
    case 0x89: {
      const uint8_t i = arg(0);
      Wr(ctx, 0xCAA6 + i, Rd(ctx, 0xCAA6 + i) + arg(1));
      Wr(ctx, 0xCAA4 + i, Rd(ctx, 0xCAA4 + i) + arg(3));
      const uint8_t y = uint8_t(Rd(ctx, 0xCAA8 + i) + arg(2));
      // Y is held within the 212 lines: 205 moved by 10 is stored as 211.
      Wr(ctx, 0xCAA8 + i, y > 211 ? 211 : y);
      take(4);
      return 0;
    }
    case 0x8A: {
      // One operand carries two things, the index in bit 0 and a value for $CAD1 in the high
      // nibble.
      const uint8_t k = arg(0), i = k & 1;
      Wr(ctx, 0xCAD1 + i, k >> 4);
      Wr(ctx, 0xCAA6 + i, arg(1));
      Wr(ctx, 0xCAA8 + i, arg(2));
      Wr(ctx, 0xCAA4 + i, arg(3));
      take(4);
      return 0;
    }
    case 0x8B: {
      const uint8_t i = arg(0);
      take(1);
      // A wedge that cannot be drawn is reported like an unknown op and stops the slot.
      return QvBfxWedgeRaster(ctx, i) ? 1 : 0;
    }
    case 0x8E: {
      uint8_t v[7];
      for (int32_t k = 0; k < 7; k++) v[k] = arg(k);
      // The low three bits of the sixth operand pick the record through a ROM table, and its other
      // bits are stored in the record. The last operand splits into nibbles: 0x52 puts 2 in byte 5
      // and 5 in byte 4.
      const uint32_t rec = 0x0550u + rom.At(0x0D2A42 + (v[5] & 7));
      Wr(ctx, rec + 0, v[0] & 0xF0);
      Wr(ctx, rec + 6, v[0] & 0x0F);
      Wr(ctx, rec + 1, v[1]);
      Wr(ctx, rec + 2, v[2]);
      Wr(ctx, rec + 7, v[3]);
      Wr(ctx, rec + 8, v[4]);
      Wr(ctx, rec + 3, v[5] & 0xF8);
      Wr(ctx, rec + 5, v[6] & 0x0F);
      Wr(ctx, rec + 4, v[6] >> 4);
      if (Tracing())
        fprintf(stderr,
                "fleeprog f%d slot%d spawn rec=$%04X mode=%02X dst=%02X cnt=%02X acc=%02X lim=%02X step=%02X per=%d "
                "tick=%d\n",
                ctx->frame, off / 16, rec, v[0] & 0xF0, v[1], v[2], v[3], v[4], v[5] & 0xF8, v[6] & 0x0F, v[6] >> 4);
      take(7);
      return 0;
    }
    case 0x8F:
      WaveSetup(ctx, rom, arg(0), arg(1), arg(2));
      take(3);
      return 0;
    case 0x90: {
      const uint8_t v = arg(0), m = Rd(ctx, 0xBE9A);
      int32_t hi = m >> 4;
      // Bit 7 is the sign and the low nibble the amount for the upper half, which is held to 0-15;
      // the whole high nibble of v becomes the lower half. From 0x50, operand 0x93 gives 5 - 3 = 2
      // and 9, so 0x29.
      hi += (v & 0x80) ? -(v & 0x0F) : (v & 0x0F);
      hi = hi < 0 ? 0 : hi > 15 ? 15 : hi;
      Wr(ctx, 0xBE9A, uint8_t(hi << 4 | v >> 4));
      take(1);
      return 0;
    }
    case 0x91:
      // The return point is the call's last operand byte, so op 0x92 can restore it as it is and
      // the step moves past it. One cell per slot means one call level.
      Wr16(ctx, c + 3, uint16_t(p + 1));
      jumpTo(uint16_t(arg(0) | arg(1) << 8));
      return 0;
    case 0x92:
      p = Rd16(ctx, c + 3);
      return 0;
    case 0x93:
      Wr(ctx, 0xBE8A, arg(0));
      Wr(ctx, 0xBE91, arg(1));
      // $CD46 is set by op 0xF5 and masks this register value here and in ops 0x9B, 0x9D and 0xA0,
      // so a program can switch bits off for all of them.
      Wr(ctx, 0xBE92, arg(2) & Rd(ctx, 0xCD46));
      take(3);
      return 0;
    case 0x94: {
      const uint8_t v = arg(0);
      const uint8_t on = (v & 0x08) ? 0xFF : 0x00;
      Wr(ctx, 0xC155, on);
      Wr(ctx, 0xC157, on);
      Wr(ctx, 0xC156, uint8_t(~on));
      Wr(ctx, 0xC158, uint8_t(~on));
      Wr(ctx, 0xC861, v);
      take(1);
      return 0;
    }
    case 0x95:
    case 0x96:
    case 0x99:
      Wr(ctx, op == 0x95 ? 0xC862 : op == 0x96 ? 0xC863 : 0xC865, arg(0));
      take(1);
      return 0;
    case 0x97:
      // The function reads the three operands itself from p, so p moves only afterwards.
      QvBfxWipeStep(ctx, rom.bytes, rom.len, off, p);
      take(3);
      return 0;
    case 0x98: {
      const uint8_t v = arg(0);
      if (v & 0x80) {
        Wr(ctx, 0xC155, 0x00);
        Wr(ctx, 0xC156, 0xFF);
        Wr(ctx, 0xC157, 0xFF);
        Wr(ctx, 0xC158, 0xFF);
      } else {
        const int both = (v & 0x30) == 0x30;
        Wr(ctx, 0xC155, both ? 0xFF : 0x00);
        Wr(ctx, 0xC156, both ? 0x00 : 0xFF);
      }
      Wr(ctx, 0xC864, v & 0x3F);
      take(1);
      return 0;
    }
    case 0x9A:
      Wr(ctx, 0xBE91, arg(0));
      take(1);
      return 0;
    case 0x9B:
    case 0x9D:
    case 0xA0:
      Wr(ctx, op == 0x9B ? 0xBE92 : op == 0x9D ? 0xBE89 : 0xBE8C, arg(0) & Rd(ctx, 0xCD46));
      take(1);
      return 0;
    case 0x9C: {
      const uint8_t v = arg(0);
      const int8_t d = int8_t(arg(1));
      // A step of 0 replaces the whole byte. Otherwise v is ignored and only the low five bits
      // move, held to 0-31: 0xE5 with -8 becomes 0xE0.
      if (d == 0) {
        Wr(ctx, 0xC866, v);
      } else {
        const uint8_t old = Rd(ctx, 0xC866);
        Wr(ctx, 0xC866, (old & 0xE0) | Clamp8((old & 0x1F) + d, 0, 31));
      }
      take(2);
      return 0;
    }
    case 0xA1:
    case 0xB8: {
      const uint8_t i = arg(0);
      Wr(ctx, 0xCC64, i);
      uint8_t v[6];
      TriVertices(ctx, i, v);
      QvBfxTriRaster(ctx, v, op == 0xB8 ? 1 : 0);
      take(1);
      return 0;
    }
    case 0xA2: {
      const uint8_t i = arg(0), r = arg(3);
      Wr(ctx, 0xCAD4 + i, arg(1));
      Wr(ctx, 0xCAD6 + i, arg(2));
      for (uint32_t k = 0; k < 3; k++) Wr(ctx, 0xCADA + 2 * k + i, r);
      // The angles 192, 21 and 106 are 85 apart on a circle of 256, which makes an even triangle.
      // The three radii start equal.
      Wr(ctx, 0xCAE4 + i, 192);
      Wr(ctx, 0xCAE6 + i, 21);
      Wr(ctx, 0xCAE8 + i, 106);
      Wr(ctx, 0xCAE0 + i, 64);
      Wr(ctx, 0xCAE2 + i, 64);
      take(4);
      return 0;
    }
    case 0xA3: {
      const uint8_t i = arg(0);
      Wr(ctx, 0xCAD4 + i, Rd(ctx, 0xCAD4 + i) + arg(1));
      Wr(ctx, 0xCAD6 + i, Rd(ctx, 0xCAD6 + i) + arg(2));
      for (uint32_t k = 0; k < 3; k++) Wr(ctx, 0xCADA + 2 * k + i, Rd(ctx, 0xCADA + 2 * k + i) + arg(3));
      Wr(ctx, 0xCAE0 + i, Rd(ctx, 0xCAE0 + i) + arg(4));
      Wr(ctx, 0xCAE2 + i, Rd(ctx, 0xCAE2 + i) + arg(5));
      for (uint32_t k = 0; k < 3; k++) Wr(ctx, 0xCAE4 + 2 * k + i, Rd(ctx, 0xCAE4 + 2 * k + i) + arg(6));
      // The recalculation comes last so that it sees the changed position, radii and angles.
      QvBfxTriRecalc(rom.bytes, rom.len, ctx->wram, i);
      take(7);
      return 0;
    }
    case 0xA4: {
      const uint8_t i = arg(0);
      for (uint32_t k = 0; k < 3; k++) {
        // Operands 1-3 are the angles and 4-6 the radii. The vertices are not recalculated here;
        // op 0xA3 does that.
        Wr(ctx, 0xCAE4 + 2 * k + i, arg(1 + int32_t(k)));
        Wr(ctx, 0xCADA + 2 * k + i, arg(4 + int32_t(k)));
      }
      take(7);
      return 0;
    }
    case 0xA5:
    case 0xA6: {
      // The 42 bytes from $CAD4 hold the state of both triangles and of the solids, so a save or a
      // restore always covers the pair.
      const uint32_t store = 0xCB0Eu + rom.At16(0x0D26B0 + 2 * (arg(0) & 0x7F));
      for (uint32_t k = 0; k < 42; k++) {
        if (op == 0xA5) Wr(ctx, store + k, Rd(ctx, 0xCAD4 + k));
        else Wr(ctx, 0xCAD4 + k, Rd(ctx, store + k));
      }
      take(1);
      return 0;
    }
    case 0xA7: {
      const uint8_t i = arg(0);
      Wr(ctx, 0xCAF6 + i, arg(1));
      Wr(ctx, 0xCAF8 + i, arg(2));
      Wr(ctx, 0xCAFA + i, arg(3));
      Wr(ctx, 0xCAD8 + i, 0);
      Wr(ctx, 0xCAFC + i, 255);
      take(4);
      return 0;
    }
    case 0xA8: {
      uint8_t v[9];
      for (int32_t k = 0; k < 9; k++) v[k] = arg(k);
      QvBfxTriSpin(ctx, v);
      take(9);
      return 0;
    }
    case 0xA9: {
      const uint8_t f = arg(0), n = arg(1);
      Wr(ctx, 0x0045, n);
      // Waits for the flag by jumping back while it is 0. With the op at 0x1000 and n = 5 the
      // program continues at 0x0FFD; the stretch in between needs a wait op so that a tick can
      // pass.
      if (!Rd(ctx, 0x5D80 + f)) jumpTo(Back(opAt, n));
      else take(2);
      return 0;
    }
    case 0xAA: {
      const uint8_t t = arg(0);
      TargetClamp(ctx, 0x5DA0);
      // The slot's offset is the clamped target negated, which moves the picture so that its
      // origin falls on the target.
      Wr16(ctx, b + 0x08, uint16_t(-int32_t(Rd(ctx, 0x5DA0 + 2u * t))));
      Wr16(ctx, b + 0x0A, uint16_t(-int32_t(Rd(ctx, 0x5DA1 + 2u * t))));
      take(1);
      return 0;
    }
    case 0xAB: {
      // Bit 7 picks the wedge and the other bits the target point.
      const uint8_t v = arg(0), t = v & 0x7F, i = v >> 7;
      TargetClamp(ctx, 0x5DA0);
      Wr(ctx, 0xCAA6 + i, Rd(ctx, 0x5DA0 + 2u * t));
      Wr(ctx, 0xCAA8 + i, Rd(ctx, 0x5DA1 + 2u * t));
      take(1);
      return 0;
    }
    case 0xAC: {
      const uint8_t i = arg(0), t = arg(1);
      QvBfxTargetBearing(ctx);
      QvBfxQuadPlace(ctx, i, 4 * t);
      take(2);
      return 0;
    }
    case 0xAF: {
      const uint8_t i = arg(0);
      for (uint32_t k = 0; k < 3; k++) {
        Wr(ctx, 0xCAEA + 4 * k + i, Rd(ctx, 0x1D0C + k));
        Wr(ctx, 0xCAEC + 4 * k + i, Rd(ctx, 0x1D23 + k));
      }
      take(1);
      return 0;
    }
    case 0xB0:
      Wr(ctx, 0xBE99, arg(0));
      take(1);
      return 0;
    case 0xB1:
      Wr(ctx, 0xCAFC + arg(0), Rd(ctx, 0xCAFC + arg(0)) + arg(1));
      take(2);
      return 0;
    case 0xB2:
      QvBfxWinCopy(ctx->wram, arg(0));
      take(1);
      return 0;
    case 0xB3:
      QvBfxSineLines(ctx);
      take(1);
      return 0;
    case 0xB7:
      Wr(ctx, 0xCA16, arg(0));
      take(1);
      return 0;
    case 0xB9:
      Wr(ctx, 0xCA95, arg(0));
      Wr(ctx, 0xCA96, arg(0));
      QvBfxPalLoad(ctx);
      take(1);
      return 0;
    case 0xBA: {
      const uint8_t i = arg(0);
      Wr(ctx, 0x004F, uint8_t(i << 4));
      Wr(ctx, 0x0051, 0);
      Inc(ctx, 0xCAF8 + i);
      Wr(ctx, 0xCAF6 + i, Rd(ctx, 0xCAF6 + i) + 2u);
      Inc(ctx, 0xCAFA + i);
      QvBfxSolidDraw(ctx, i, i);
      take(1);
      return 0;
    }
    case 0xBB: {
      const uint8_t v = arg(0);
      Wr(ctx, 0x004F, uint8_t(v << 4));
      // Only bit 0 selects the state that is read, while the whole operand goes on to the drawing
      // call.
      Wr(ctx, 0x0051, Rd(ctx, 0xCAD8 + (v & 1u)));
      QvBfxSolidDraw(ctx, v & 1, v);
      take(1);
      return 0;
    }
    case 0xBC: {
      const uint8_t i = arg(0);
      Wr(ctx, 0xCAF6 + i, Rd(ctx, 0xCAF6 + i) + arg(1));
      Wr(ctx, 0xCAF8 + i, Rd(ctx, 0xCAF8 + i) + arg(2));
      Wr(ctx, 0xCAFA + i, Rd(ctx, 0xCAFA + i) + arg(3));
      Wr(ctx, 0xCAD8 + i, Rd(ctx, 0xCAD8 + i) + arg(4));
      take(5);
      return 0;
    }
    case 0xBD:
      Wr(ctx, 0xCAD1 + (arg(0) & 1u), arg(0) >> 4);
      take(1);
      return 0;
    case 0xBE: {
      const uint8_t i = arg(0);
      Wr(ctx, 0x004F, 0x20);
      Wr(ctx, 0x0051, Rd(ctx, 0xCAD8 + i));
      QvBfxSolidDraw(ctx, i, i);
      take(1);
      return 0;
    }
    case 0xBF: {
      const uint8_t n = arg(0);
      // Loops back while one of the four live line records is still busy.
      const int live = Rd(ctx, 0x0580) || Rd(ctx, 0x058C) || Rd(ctx, 0x0598) || Rd(ctx, 0x05A4);
      if (live) jumpTo(Back(opAt, n));
      else take(1);
      return 0;
    }
    case 0xC0: {
      uint8_t v[8];
      for (int32_t k = 0; k < 8; k++) v[k] = arg(k);
      // Bit 7 stops both shake channels, but all eight operands are still consumed, so the two
      // forms have the same length.
      if (v[0] & 0x80) {
        Wr(ctx, 0xCCC0, 0);
        Wr(ctx, 0xCCB0, 0);
        Wr(ctx, 0xCCB8, 0);
      } else {
        Wr16(ctx, 0xCCB3, 1);
        Wr(ctx, 0xCCB2, 0);
        Wr16(ctx, 0xCCBB, 1);
        Wr(ctx, 0xCCBA, 0);
        Wr(ctx, 0xCCB6, v[1]);
        Wr(ctx, 0xCCB7, v[2]);
        Wr(ctx, 0xCCB5, v[3]);
        Wr(ctx, 0xCCBE, v[4]);
        Wr(ctx, 0xCCBF, v[5]);
        Wr(ctx, 0xCCBD, v[6]);
        Wr(ctx, 0xCCC0, v[7]);
        // A channel is switched on when either of its two values is non-zero.
        Wr(ctx, 0xCCB0, v[1] | v[2]);
        Wr(ctx, 0xCCB8, v[4] | v[5]);
      }
      take(8);
      return 0;
    }
    case 0xC1:
      QvBfxLineCut(ctx, arg(0));
      QvBattleSndLineRaise(arg(0));
      take(1);
      return 0;
    case 0xC2: {
      const uint8_t i = arg(0), m = arg(1);
      for (uint32_t k = 0; k < 3; k++) {
        const uint8_t v = uint8_t(Rd(ctx, 0xCADA + i + 2 * k) + arg(2 + int32_t(k)));
        // A radius whose new value reaches m keeps its old one: 60 grown by 5 with m = 64 stays
        // 60. Each radius stops on its own.
        if (v < m) Wr(ctx, 0xCADA + i + 2 * k, v);
      }
      take(5);
      return 0;
    }
    case 0xC3:
      Inc(ctx, 0x5D8F);
      take(0);
      return 0;
    case 0xC4:
      QvBfxOrbitStep(ctx, off, arg(0));
      take(1);
      return 0;
    case 0xC5:
      QvBfxOrbitTarget(ctx, off, arg(0));
      take(1);
      return 0;
    case 0xC6: {
      const uint8_t i = arg(0);
      static constexpr uint8_t kRadius[3] = {0x20, 0x20, 0x24};
      for (uint32_t k = 0; k < 3; k++) {
        const uint8_t ang = uint8_t(Rd(ctx, 0xCAE4 + 2 * k + i) + arg(1 + int32_t(k)));
        Wr(ctx, 0xCAE4 + 2 * k + i, ang);
        // The new angle gives a swing of about 32, 32 or 36 around the centre in the last three
        // operands, one axis each.
        const int32_t s = QvBfxSinMul(rom.bytes, rom.len, ang, kRadius[k]);
        Wr(ctx, 0xCAF6 + 2 * k + i, uint8_t(s + arg(4 + int32_t(k))));
      }
      take(7);
      return 0;
    }
    case 0xC7: {
      const uint8_t i = arg(0);
      // The triangle takes the difference of $1D26 from 0x6F and op 0xC8 the opposite sign for the
      // slot: 0x60 moves this up by 15 and the slot's Y on by 15.
      Wr(ctx, 0xCAD6 + i, Rd(ctx, 0xCAD6 + i) + Rd(ctx, 0x1D26) - 0x6Fu);
      take(1);
      return 0;
    }
    case 0xC8:
      Wr16(ctx, b + 0x0E, Rd16(ctx, b + 0x0E) + uint8_t(0x6F - Rd(ctx, 0x1D26)));
      take(1);
      return 0;
    case 0xC9:
      Inc(ctx, 0xA101);
      // The flips are their own inverse, so a second run of the op restores these bytes.
      Wr(ctx, 0x9F46, Rd(ctx, 0x9F46) ^ 0x08);
      for (uint32_t i = 0x993C; i <= 0x9946; i++) Wr(ctx, i, Rd(ctx, i) ^ 0x08);
      take(0);
      return 0;
    case 0xCA:
      jumpTo(uint16_t(arg(0) | arg(1) << 8));
      return 0;
    case 0xCB:
      if ((Rd(ctx, 0x99D2) & 0x7F) == 1) jumpTo(uint16_t(arg(0) | arg(1) << 8));
      else take(2);
      return 0;
    case 0xCD: {
      const uint8_t n = arg(0);
      Wr16(ctx, b + 2, Rd16(ctx, b + 0x0E));
      // The speed starts at 0xFFFF and loses this much per step, so the rise takes about n steps:
      // n = 16 gives 4095 and leaves 15 after sixteen. n = 0 must not reach the division.
      Wr16(ctx, c + 0x0A, n ? 0xFFFF / n : 0xFFFF);
      Wr16(ctx, b + 0, 0);
      Wr16(ctx, c + 8, 0xFFFF);
      Wr16(ctx, c + 0x0C, 0xFFFF);
      Wr16(ctx, c + 0x0E, 0x0000);
      take(1);
      return 0;
    }
    case 0xCE:
      ArcStep(ctx, off);
      take(1);
      return 0;
    case 0xD0:
    case 0xD1: {
      const uint8_t flag = Rd(ctx, 0x5D80 + arg(0));
      const uint8_t entry = op == 0xD0 ? flag & 0x0F : (flag >> 4) & 0x0F;
      // The jump table follows the operand, two bytes an entry. A flag byte of 0x32 takes entry 2
      // for op 0xD0 and entry 3 for 0xD1.
      const uint16_t at = uint16_t(p + 1 + 2 * entry);
      jumpTo(uint16_t(rom.Prog(at) | rom.Prog(uint16_t(at + 1)) << 8));
      return 0;
    }
    case 0xD3: {
      const uint8_t i = arg(0);
      const uint8_t v = uint8_t(Rd(ctx, 0xCAA4 + i) + Rd(ctx, 0x5D8C)), top = Rd(ctx, 0x5D8E);
      // $5D8E is the top of this value and 0 its floor. Ops 0xD3 and 0xD4 stop exactly on them,
      // which is what the waits in 0xD6 and 0xD5 compare with.
      Wr(ctx, 0xCAA4 + i, v < top ? v : top);
      take(1);
      return 0;
    }
    case 0xD4: {
      const uint8_t i = arg(0);
      const int32_t v = int32_t(Rd(ctx, 0xCAA4 + i)) - Rd(ctx, 0x5D89);
      Wr(ctx, 0xCAA4 + i, v > 0 ? uint8_t(v) : 0);
      take(1);
      return 0;
    }
    case 0xD5:
    case 0xD6: {
      const uint8_t i = arg(0), n = arg(1), v = Rd(ctx, 0xCAA4 + i);
      const int back = op == 0xD5 ? v != 0 : v != Rd(ctx, 0x5D8E);
      if (back) jumpTo(Back(opAt, n));
      else take(2);
      return 0;
    }
    case 0xD7:
      QvBfxJitter(ctx, off, arg(0));
      take(1);
      return 0;
    case 0xD8: {
      const uint8_t f = arg(0);
      // The clearing form also has two operands, of which the second is ignored.
      if (f & 0x80) Wr(ctx, 0x5D80 + (f & 0x7Fu), 0);
      else Wr(ctx, 0x5D80 + f, Rd(ctx, 0x5D80 + f) + arg(1));
      take(2);
      return 0;
    }
    case 0xD9: {
      const uint8_t s = arg(0), t = arg(1);
      // The target's own box is clamped before the bearing and the placement.
      TargetClamp(ctx, 0x5DA0 + 4u * t);
      QvBfxTargetBearing(ctx);
      QvBfxQuadPlace(ctx, s, 4 * t);
      take(2);
      return 0;
    }
    case 0xDA: {
      const uint8_t t = arg(1);
      QvBfxTargetBearing(ctx);
      const uint8_t bearing = Rd(ctx, 0xCD08), r = Rd(ctx, 0x5D8E);
      uint8_t l[4];
      // Quarter turns of the bearing give two opposite points at distance r around the box's
      // second point; its first point is the third vertex. The bearing call has to come first
      // because it refreshes $CD08.
      for (int32_t k = 0; k < 4; k++) l[k] = uint8_t(QvBfxSinMul(rom.bytes, rom.len, uint8_t(bearing - 64 * k), r));
      const uint32_t box = 0x5DA0 + 4u * t;
      const uint8_t x = Rd(ctx, box), y = Rd(ctx, box + 1), x2 = Rd(ctx, box + 2), y2 = Rd(ctx, box + 3);
      const uint8_t v[6] = {uint8_t(x2 + l[0]), uint8_t(y2 + l[1]), uint8_t(x2 + l[2]), uint8_t(y2 + l[3]), x, y};
      Wr(ctx, 0xCC64, 0);
      QvBfxTriRaster(ctx, v, 0);
      take(2);
      return 0;
    }
    case 0xDC:
      Wr(ctx, 0xCD24, arg(0));
      Wr(ctx, 0xCD25, 0x80);
      Wr(ctx, 0xCD26, 0);
      // The flag goes up after the id and pan are set; QvBfxProgTick posts the sound and lowers
      // it.
      Inc(ctx, 0xCD23);
      take(1);
      return 0;
    case 0xDE:
    case 0xE0:
    case 0xE2:
    case 0xE6:
    case 0xF5:
    case 0xF7: {
      // Some of these cells steer other code: $CD46 is the mask of op 0x93 and its kin, and bit 7
      // of $CE0E forces the health palette's stage.
      const uint32_t at = op == 0xDE ? 0xCD29 : op == 0xE0 ? 0xCD2D : op == 0xE2 ? 0xCD2E : op == 0xE6 ? 0xCFFF
                          : op == 0xF5 ? 0xCD46 : 0xCE0E;
      Wr(ctx, at, arg(0));
      take(1);
      return 0;
    }
    case 0xDF:
      RandomOffset(ctx, rom, off, arg(0), arg(1), arg(2));
      take(3);
      return 0;
    case 0xE1:
      Wr(ctx, 0xA101, 0);
      if (Rd(ctx, 0x2A21) & 0x02) Wr(ctx, 0x0575, Rd(ctx, 0x0575) ^ 0x40);
      for (uint32_t buf : {0x2000u, 0x2200u}) {
        // Colours 0x90-0xBF and 0xD0-0xFF trade places, 48 colours in each buffer, so a second run
        // puts them back.
        for (uint32_t k = 0; k < 2 * 48; k++) {
          const uint8_t lo = Rd(ctx, buf + 2 * 0x90 + k), hi = Rd(ctx, buf + 2 * 0xD0 + k);
          Wr(ctx, buf + 2 * 0x90 + k, hi);
          Wr(ctx, buf + 2 * 0xD0 + k, lo);
        }
      }
      take(0);
      return 0;
    case 0xE3: {
      const uint8_t i = arg(0);
      for (uint32_t k = 0; k < 3; k++) {
        Wr(ctx, 0xCAEA + 4 * k + i, Rd(ctx, 0x5DA0 + 2 * k));
        Wr(ctx, 0xCAEC + 4 * k + i, Rd(ctx, 0x5DA1 + 2 * k));
      }
      take(1);
      return 0;
    }
    case 0xE5:
      Inc(ctx, 0x5D80 + arg(0));
      take(1);
      return 0;
    case 0xE7:
      FlatWave(ctx, arg(0));
      take(1);
      return 0;
    case 0xE8:
      Bar(ctx, arg(0));
      take(1);
      return 0;
    case 0xE9:
      Wr(ctx, 0xCD39, Rd(ctx, 0xCD39) + arg(0));
      take(1);
      return 0;
    case 0xEA:
      Wr(ctx, 0x2000, arg(0));
      Wr(ctx, 0x2200, arg(0));
      Wr(ctx, 0x2001, arg(1));
      Wr(ctx, 0x2201, arg(1));
      take(2);
      return 0;
    case 0xEB:
      CircleLines(ctx, rom, arg(0));
      take(1);
      return 0;
    case 0xEC: {
      const uint16_t total = Rd16(ctx, 0xCD3A);
      const uint8_t k = uint8_t(192 - (total & 0xFF));
      for (uint32_t i = 0; i <= k; i++) Wr16(ctx, 0xC15F + 4 * i, uint16_t(k - i));
      Wr16(ctx, 0xCD3A, uint16_t(total + 1));
      take(1);
      return 0;
    }
    case 0xED:
    case 0xF3:
      QvBfxSpiralLines(ctx, op, arg(0));
      take(1);
      return 0;
    case 0xEE:
      Band(ctx, arg(0));
      take(1);
      return 0;
    case 0xEF:
      Inc(ctx, 0xCD3C);
      // Only the call that wraps the counter from 0xFF to 0 clears the four live records.
      if (!Rd(ctx, 0xCD3C))
        for (uint32_t rec : {0x0580u, 0x058Cu, 0x0598u, 0x05A4u}) Wr(ctx, rec, 0);
      take(0);
      return 0;
    case 0xF0:
      Wr(ctx, 0xCAA4 + arg(0), Rd(ctx, 0x5D8F));
      take(1);
      return 0;
    case 0xF1:
    case 0xF6: {
      const uint8_t d = arg(0);
      // 0xF1 waits until $CD44 falls to 0 and 0xF6 until $CE10 rises. The test is made before the
      // clear below, which would otherwise hide the signal.
      const int wait = op == 0xF1 ? Rd(ctx, 0xCD44) != 0 : Rd(ctx, 0xCE10) == 0;
      if (op == 0xF6) Wr(ctx, 0xCE10, 0);
      if (wait) jumpTo(Back(opAt, d));
      else take(1);
      return 0;
    }
    case 0xF2:
      Wr(ctx, 0xCD45, arg(0));
      Inc(ctx, 0xCD44);
      take(1);
      return 0;
    case 0xF4: {
      const uint8_t s = arg(0);
      const uint8_t w = uint8_t(QvBfxSinMul(rom.bytes, rom.len, Rd(ctx, 0x007C), 40));
      const uint8_t x0 = Rd(ctx, 0x5DA0), y0 = Rd(ctx, 0x5DA1);
      // The four corners form a beam 32 pixels wide. Its top sways by about 40 with the clock, and
      // its foot is centred on target point 0. X values wrap at a byte.
      const uint8_t pts[8] = {uint8_t(w - 80), 0, uint8_t(w - 48), 0, uint8_t(x0 - 16), y0, uint8_t(x0 + 16), y0};
      for (uint32_t k = 0; k < 4; k++) {
        Wr(ctx, 0xCD0D + 4 * k + s, pts[2 * k]);
        Wr(ctx, 0xCD0F + 4 * k + s, pts[2 * k + 1]);
      }
      QvBfxQuadRaster(ctx, s);
      take(1);
      return 0;
    }
    default:
      // 0x8C, 0x8D, 0x9E, 0x9F, 0xAD, 0xAE, 0xB4-0xB6, 0xCC, 0xCF, 0xDB, 0xDD,
      // 0xE4 and 0xF8-0xFE are not ops.
      return 1;
  }
}
