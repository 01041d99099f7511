// The battle's random draws over the ROM's random table and the work RAM's
// index bytes.
#include "battle/battle_random.h"

#include <cstdio>

#include "base/env_switch.h"
#include "battle/battle_arith.h"
#include "data/rom_view.h"
#include "field/wram.h"

// Picks a ROM table byte by a work-RAM index and fits it to the asked range. QvBattleRandRange and
// its base-0 wrapper share the index at $26, while QvBattleRandMod walks its own at $B3E6, so
// draws from one do not move the other. Both indexes wrap from 255 to 0, matching the table's
// length.
static QvEnvSwitch rngTrace{"QV_BATTLE_RNGTRACE"};

static uint8_t Byte(const QvWram* w, uint32_t off) { return QvWramRead8(w, kQvWramBase + off); }
static void ByteSet(QvWram* w, uint32_t off, uint32_t v) { QvWramWrite8(w, kQvWramBase + off, v); }

static uint8_t TableByte(const uint8_t* rom, int32_t romLen, uint8_t index) {
  return QvRomByte(rom, romLen, kQvBattleRandTable + index);
}

int32_t QvBattleRandRange(QvWram* w, const uint8_t* rom, int32_t romLen, int32_t max, uint8_t base) {
  if (!w || !rom || max < -1) return 0;
  const uint8_t i = Byte(w, 0x26);
  const uint8_t raw = TableByte(rom, romLen, i);
  if (max >= 255) {
    ByteSet(w, 0x26, uint8_t(i + 1));
    // The modulus is widened to 64 bits so that max + 1 cannot overflow at INT32_MAX. With a count
    // above 255 the remainder is raw itself.
    return int32_t(raw % (int64_t(max) + 1));
  }
  const int32_t count = max + 1;
  const uint8_t keep2c = Byte(w, 0x2C), keep2d = Byte(w, 0x2D);
  ByteSet(w, 0x25, base);
  int32_t result;
  if (base == 0xFF) {
    result = count;
  } else {
    ByteSet(w, 0xB31E, uint8_t(count));
    result = base;
    if (!(Byte(w, 0x2989) & 0x20)) {
      if (count == 0) {
        result = 0;
      } else if (count == base) {
        result = count;
      } else {
        result = raw;
        const uint8_t span = uint8_t(count - base);
        // A span of $FF hands back raw undivided and leaves $26 alone, so the next draw sees the
        // same byte; max 254 with base 0 gets here.
        if (span != 0xFF) {
          ByteSet(w, 0x2A, span);
          ByteSet(w, 0x2B, 0);
          ByteSet(w, 0x28, raw);
          ByteSet(w, 0x29, 0);
          QvBattleDiv32(w, 0);
          ByteSet(w, 0x26, uint8_t(i + 1));
          // With max 10 and base 5 the count is 11 and the span 6, and base is added back to the
          // byte at $32.
          result = uint8_t(Byte(w, 0x32) + base);
        }
      }
    }
  }
  ByteSet(w, 0x2C, keep2c);
  ByteSet(w, 0x2D, keep2d);
  if (QvEnvOn(&rngTrace))
    fprintf(stderr, "battlerng idx=%02X raw=%02X count=%d base=%d -> %d\n", i, raw, count, base, result);
  return result;
}

int32_t QvBattleRand(QvWram* w, const uint8_t* rom, int32_t romLen, int32_t max) {
  return QvBattleRandRange(w, rom, romLen, max, 0);
}

int32_t QvBattleRandMod(QvWram* w, const uint8_t* rom, int32_t romLen, int32_t max) {
  if (!w || !rom || max < 1) return 0;
  const uint8_t i = Byte(w, 0xB3E6);
  const uint8_t raw = TableByte(rom, romLen, i);
  ByteSet(w, 0xB3E6, uint8_t(i + 1));
  return int32_t(raw % (int64_t(max) + 1));
}

void QvBattleRandTestReset() { QvEnvForget(&rngTrace); }
