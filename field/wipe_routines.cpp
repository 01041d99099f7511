#include "field/wipe_routines.h"

#include <cstdio>

#include "base/env_switch.h"
#include "data/rom_view.h"
#include "field/wram.h"

static QvEnvSwitch g_seedTraceSw{"QV_XLAT_SEEDTRACE"};

uint8_t QvSeedRead8(const QvSeedAccess* access, uint32_t addr) {
  if (!access) return 0;
  addr &= 0xFFFFFF;
  const uint32_t bank = addr >> 16;
  const uint32_t low = addr & 0xFFFF;
  if (bank == 0x7E || bank == 0x7F) return access->w ? QvWramRead8(access->w, addr) : 0;
  if ((bank & 0x7F) < 0x40) {
    if (low < 0x2000) return access->w ? QvWramRead8(access->w, 0x7E0000 | low) : 0;
    if (low < 0x8000) return 0;
  }
  return QvRomByte(access->rom, access->romLen, QvRomOffset(addr));
}

void QvSeedWrite8(QvSeedAccess* access, uint32_t addr, uint8_t value) {
  if (!access || !access->w) return;
  addr &= 0xFFFFFF;
  const uint32_t bank = addr >> 16;
  const uint32_t low = addr & 0xFFFF;
  if (bank == 0x7E || bank == 0x7F) QvWramWrite8(access->w, addr, value);
  else if ((bank & 0x7F) < 0x40 && low < 0x2000) QvWramWrite8(access->w, 0x7E0000 | low, value);
}

void QvRenderWipeTestReset() { QvEnvForget(&g_seedTraceSw); }

// ADC and SBC of the 8-bit accumulator with the console's carry.
static void Adc(uint8_t& acc, uint8_t v, uint32_t& carry) {
  const uint32_t sum = uint32_t(acc) + v + carry;
  carry = sum >> 8;
  acc = uint8_t(sum);
}

static void Sbc(uint8_t& acc, uint8_t v, uint32_t& carry) {
  const int32_t diff = int32_t(acc) - v - int32_t(1 - carry);
  carry = diff >= 0 ? 1 : 0;
  acc = uint8_t(diff);
}

// C3/01E4's random step.
uint8_t QvRenderSeedStep(QvSeedAccess* access, uint8_t a, int carryIn, uint16_t x, uint8_t bank) {
  const uint32_t base = uint32_t(bank) << 16;
  auto at = [&](uint16_t addr) { return QvSeedRead8(access, base | addr); };
  if (!(access && access->quiet) && QvEnvOn(&g_seedTraceSw)) {
    printf("seedtrace call A=%02X X=%04X C=%d B=%02X $0386=%02X $0351=%02X $0008=%02X $00F0=%02X $00F2=%02X $00F4=%02X\n",
           a, x, carryIn ? 1 : 0, bank, at(0x0386), at(0x0351), at(0x0008), at(0x00F0), at(0x00F2), at(0x00F4));
  }
  uint32_t carry = carryIn ? 1 : 0;
  uint8_t acc = uint8_t(a << 1 | carry);  // ROL
  carry = a >> 7;
  Adc(acc, at(0x0386), carry);
  QvSeedWrite8(access, base | 0x0386, acc);
  Adc(acc, uint8_t(x), carry);
  Adc(acc, at(0x0008), carry);
  carry = acc > 32 ? 1 : 0;  // CMP #$21
  Adc(acc, at(0x0351), carry);
  Sbc(acc, 0, carry);
  Adc(acc, at(0x0386), carry);
  Adc(acc, at(0x00F0), carry);
  acc ^= at(0x00F2);
  Adc(acc, at(0x00F4), carry);
  Sbc(acc, 0, carry);
  QvSeedWrite8(access, base | 0x0386, acc);
  return acc;
}

// The next byte of the random table through the long pointer $0355-$0357
// ($C0:FExx), kept at $0355.
static uint8_t RandomNext(QvSeedAccess* m) {
  QvWram* w = m->w;
  const uint32_t ptr = uint32_t(QvWramRead8(w, 0x7E0357)) << 16 | uint32_t(QvWramRead8(w, 0x7E0356)) << 8 |
                       QvWramRead8(w, 0x7E0355);
  const uint8_t v = QvSeedRead8(m, ptr);
  QvWramWrite8(w, 0x7E0355, v);
  return v;
}

// C3/01E4: one frame of the wipe's line tables. 224 working bytes at the
// table address + 448 step by runs of random length and increment; each new
// value also goes to the displayed table (the table address, or + 224 on even
// steps).
static int WipeStep(const uint8_t* rom, int32_t romLen, QvWram* w, uint16_t x, uint8_t traceBank, int quiet) {
  if (!rom || romLen <= 0 || !w) return -1;
  QvSeedAccess m{w, rom, romLen, quiet};
  const uint8_t mode = QvWramRead8(w, 0x7E0350);
  uint8_t counter = QvWramRead8(w, 0x7E0351);
  if (mode == 0) {
    QvWramWrite8(w, 0x7E0351, 0);
    return 0;
  }
  const uint16_t table = QvWramRead16(w, 0x7E0352);
  const uint16_t work = uint16_t(table + 448);
  if (counter > 0) {
    if (counter >= 31) {
      QvWramWrite8(w, 0x7E0350, 0);
      QvWramWrite8(w, 0x7E0351, 0);
      return 0;
    }
    counter = uint8_t(counter + 1);
    QvWramWrite8(w, 0x7E0351, counter);
  } else {
    const uint8_t fill = mode == 1 ? 0x00 : 0xFF;
    QvWramWrite8(w, 0x7E03F0, fill);
    const uint32_t fillBank = uint32_t(0x7E + (QvWramRead8(w, 0x7E0354) & 1)) << 16;
    for (uint16_t i = 0; i < 224; i++) QvWramWrite8(w, fillBank | uint16_t(work + i), fill);
    counter = 1;
    QvWramWrite8(w, 0x7E0351, counter);
    x = uint16_t(work + 224);
  }

  QvWramWrite16(w, 0x7E0356, 0xC0FE);
  QvWramWrite8(w, 0x7E0355, QvRenderSeedStep(&m, 0xFE, counter > 31, x, traceBank));
  const uint32_t workEnd = uint32_t(table) + 448 + 224;
  QvWramWrite16(w, 0x7E03F4, workEnd & 0xFFFF);
  // The routine refuses a bank outside $7E..$7F as a signed byte ($80-$FF
  // count as below $7E): only the work RAM holds the tables.
  const uint8_t bank = QvWramRead8(w, 0x7E0354);
  if (bank != 0x7E && bank != 0x7F) return -1;

  const uint32_t tableBank = uint32_t(bank) << 16;
  const uint16_t shown = (counter & 1) ? table : uint16_t(table + 224);
  uint32_t carry = workEnd >> 16;  // left by the working table's end address
  uint16_t run = 0;
  uint8_t inc = 0;
  for (uint16_t i = 0; i < 224; i++) {
    if (run == 0) {
      const uint8_t u = RandomNext(&m);
      uint8_t len = u & 0x1F;
      Adc(len, 3, carry);
      run = len;
      inc = RandomNext(&m) & 3;
      Adc(inc, 8, carry);
      QvWramWrite8(w, 0x7E03F2, inc);
    }
    uint8_t v = QvWramRead8(w, tableBank | uint16_t(work + i));
    if (mode == 2) {
      Sbc(v, inc, carry);
      if (!carry) {
        // Hit the floor: the run lasts to the end of the table.
        v = 0;
        run = uint16_t(0x0300 | (run & 0xFF));
      }
    } else {
      Adc(v, inc, carry);
      if (carry) v = 0xFF;
    }
    QvWramWrite8(w, tableBank | uint16_t(work + i), v);
    QvWramWrite8(w, tableBank | uint16_t(shown + i), v);
    run = uint16_t(run - 1);
  }
  return 0;
}

int QvRenderWipeStep(const uint8_t* rom, int32_t romLen, QvWram* w, uint16_t x, uint8_t traceBank) {
  return WipeStep(rom, romLen, w, x, traceBank, 0);
}

int QvRenderWipeStepTraced(const uint8_t* rom, int32_t romLen, QvWram* w, uint16_t x, uint8_t traceBank) {
  return WipeStep(rom, romLen, w, x, traceBank, 1);
}

// C6/E241 sets a wipe up from the record at word $004E and runs its first
// step; C6/E27E runs one more. Both then point $8A25/$8A27 at the displayed
// table.
int QvRenderWipeCall(const uint8_t* rom, int32_t romLen, QvWram* w, uint32_t routine) {
  if (!rom || romLen <= 0 || !w) return -1;
  routine &= 0xFFFFFF;
  if (routine != 0xC6E241 && routine != 0xC6E27E) return -1;
  const uint16_t p = QvWramRead16(w, 0x7E004E);
  uint16_t x = 0x009C;
  if (routine == 0xC6E241) {
    QvWramWrite8(w, 0x7E004A, QvWramRead8(w, 0x7E004A) | 0x04);
    QvWramWrite8(w, 0x7E8A42, 240);
    QvWramWrite8(w, 0x7E8A45, 240);
    QvWramWrite8(w, 0x7E8A48, 0);
    QvWramWrite8(w, 0x7E0350, QvWramRead8(w, 0x7E0000 | uint16_t(p + 34)));
    QvWramWrite8(w, 0x7E0351, 0);
    QvWramWrite8(w, 0x7E0352, QvWramRead8(w, 0x7E0000 | uint16_t(p + 36)));
    QvWramWrite8(w, 0x7E0353, QvWramRead8(w, 0x7E0000 | uint16_t(p + 37)));
    QvWramWrite8(w, 0x7E0354, 0x7E);
    x = p;
  }
  if (QvRenderWipeStep(rom, romLen, w, x, 0x7E) != 0) return -1;
  uint16_t shown = QvWramRead16(w, 0x7E0000 | uint16_t(p + 36));
  if (!(QvWramRead8(w, 0x7E0351) & 1)) shown = uint16_t(shown + 224);
  QvWramWrite16(w, 0x7E8A25, shown);
  QvWramWrite16(w, 0x7E8A27, uint16_t(shown + 112));
  return 0;
}
