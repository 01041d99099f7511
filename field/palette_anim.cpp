#include "field/palette_anim.h"

#include <initializer_list>

#include "base/note.h"
#include "data/rom_view.h"
#include "field/wram.h"

// ROM tables (file offsets).
static constexpr int32_t kLocationIndex = 0x360003;  // + 14 x location: bits 0-6 the set
static constexpr int32_t kSetPointers = 0x3DF9C7;    // 16-bit words, one a set
static constexpr int32_t kSetRecords = 0x3DFA77;     // + pointer
static constexpr uint32_t kFrameBank = 0xF60000;     // the colour frames of kinds 1 and 8
static constexpr uint8_t kIndexBank = 0xFD;          // where the frame-index tables lie

// Palettes as 16-bit addresses in bank $7E.
static constexpr uint32_t kBasePalette = 0x2000;
static constexpr uint32_t kWorkPalette = 0x2200;

// Channel sets of kind 5 by min(code, 6): bit 0 red, bit 1 green, bit 2 blue.
static constexpr uint8_t kFadeChannels[7] = {7, 6, 5, 4, 3, 2, 1};

static uint8_t RomAt(const QvPalAnimContext* c, int32_t off) { return QvRomByte(c->rom, c->romLen, off); }

// Colours by 16-bit address in bank $7E (the address wraps, byte by byte).
static uint16_t ColourAt(const QvWram* w, uint32_t a16) {
  return uint16_t(QvWramRead8(w, 0x7E0000 | (a16 & 0xFFFF)) | QvWramRead8(w, 0x7E0000 | ((a16 + 1) & 0xFFFF)) << 8);
}
static void ColourPut(QvWram* w, uint32_t a16, uint16_t v) {
  QvWramWrite8(w, 0x7E0000 | (a16 & 0xFFFF), v & 0xFF);
  QvWramWrite8(w, 0x7E0000 | ((a16 + 1) & 0xFFFF), v >> 8);
}
static uint32_t Slot(uint32_t palette, int32_t colour) { return palette + 2 * uint32_t(colour); }

void QvFieldPalAnimLoad(QvWram* w, const uint8_t* rom, int32_t romLen, int32_t location) {
  if (!w || !rom || location < 0 || location > 511) return;
  const uint8_t set = QvRomByte(rom, romLen, kLocationIndex + 14 * location) & 0x7F;
  const uint16_t pointer = uint16_t(QvRomByte(rom, romLen, kSetPointers + 2 * set) |
                                    QvRomByte(rom, romLen, kSetPointers + 2 * set + 1) << 8);
  int32_t at = kSetRecords + pointer;
  for (uint32_t i = 0; i < 6; i++) {
    const uint32_t rec = kQvPalAnimRecords + uint32_t(kQvPalAnimRecordSize) * i;
    const uint8_t m = QvRomByte(rom, romLen, at);
    QvWramWrite8(w, rec + 3, 0);
    QvWramWrite8(w, rec + 4, 0);
    if (m <= 0x0F) {
      // A one-byte record: the slot is off.
      QvWramWrite8(w, rec + 0, 0);
      at += 1;
      continue;
    }
    QvWramWrite8(w, rec + 0, m);
    QvWramWrite8(w, rec + 1, QvRomByte(rom, romLen, at + 1));
    QvWramWrite8(w, rec + 2, QvRomByte(rom, romLen, at + 2));
    QvWramWrite8(w, rec + 5, QvRomByte(rom, romLen, at + 3));
    at += 4;
    const uint8_t kind = m >> 4;
    if (kind == 1 || kind == 8) {
      for (uint32_t k = 0; k < 3; k++) QvWramWrite8(w, rec + 6 + k, QvRomByte(rom, romLen, at + int32_t(k)));
      at += 3;
    }
    if (kind == 8) {
      // The frame indexes follow in the set itself; the record keeps their
      // address as the game forms it, 16 bits in bank $FD.
      QvWramWrite8(w, rec + 9, uint32_t(at) & 0xFF);
      QvWramWrite8(w, rec + 10, (uint32_t(at) >> 8) & 0xFF);
      QvWramWrite8(w, rec + 11, kIndexBank);
      at += (m & 0x0F) + 1;
    }
  }
  for (uint32_t i = 6; i < uint32_t(kQvPalAnimRecordCount); i++)
    QvWramWrite8(w, kQvPalAnimRecords + uint32_t(kQvPalAnimRecordSize) * i, 0);
}

// Copies n colours (0: 65,536) from $F6:source into the working palette from
// colour first; both 16-bit addresses wrap.
static void FramesCopy(const QvPalAnimContext* c, uint16_t source, uint8_t first, uint8_t n) {
  uint32_t count = n ? n : 65536;
  // Source and destination each step through their 64 KB two bytes a colour,
  // so colour j + 32,768 reads and writes exactly what colour j did: the rest
  // of a longer copy repeats the first 32,768 colours and is left out.
  if (count > 32768) count = 32768;
  const uint32_t to = Slot(kWorkPalette, first);
  for (uint32_t j = 0; j < count; j++) {
    const uint32_t from = uint32_t(source) + 2 * j;
    const uint8_t lo = RomAt(c, QvRomOffset(kFrameBank | (from & 0xFFFF)));
    const uint8_t hi = RomAt(c, QvRomOffset(kFrameBank | ((from + 1) & 0xFFFF)));
    ColourPut(c->wram, to + 2 * j, uint16_t(lo | hi << 8));
  }
}

// Kind 8's frame number: the byte at bank:(address + index).
static uint8_t IndexByte(const QvPalAnimContext* c, uint8_t bank, uint16_t address, uint8_t index) {
  const uint32_t at = uint32_t(bank) << 16 | ((uint32_t(address) + index) & 0xFFFF);
  // Banks $7E and $7F are the work RAM on the console, not the ROM.
  if (bank == 0x7E || bank == 0x7F) return QvWramRead8(c->wram, at);
  return RomAt(c, QvRomOffset(at));
}

// Kind 2: colours first ... first + n - 1 take their successor, first + n the
// old first. Kind 3 the other way round. Both palettes.
static void Rotate(QvWram* w, uint8_t first, int32_t n, int down) {
  for (uint32_t palette : {kBasePalette, kWorkPalette}) {
    if (down) {
      const uint16_t old = ColourAt(w, Slot(palette, first));
      for (int32_t k = 0; k < n; k++)
        ColourPut(w, Slot(palette, first + k), ColourAt(w, Slot(palette, first + k + 1)));
      ColourPut(w, Slot(palette, first + n), old);
    } else {
      const uint16_t old = ColourAt(w, Slot(palette, first + n));
      for (int32_t k = n; k > 0; k--)
        ColourPut(w, Slot(palette, first + k), ColourAt(w, Slot(palette, first + k - 1)));
      ColourPut(w, Slot(palette, first), old);
    }
  }
}

// Kind 4: the base colour moved toward white by level / 256, on every channel
// (code 0) or on the channels of the code.
static uint16_t TowardWhite(uint16_t base, uint32_t level, uint8_t code) {
  const uint32_t r = base & 0x1F, g = (base >> 5) & 0x1F, b = (base >> 10) & 0x1F;
  if (code == 0) {
    const uint32_t red = (r + (((31 - r) * level) >> 8)) & 0x1F;
    const uint32_t green = ((g << 5) + ((((31 - g) << 3) * level) >> 6)) & 0x3E0;
    const uint32_t blue = ((b << 10) + ((31 - b) << 2) * level) & 0x7C00;
    return uint16_t(red | green | blue);
  }
  const uint32_t red = r + (((31 - r) * level) >> 8);
  const uint32_t green = (((g << 3) + ((((31 - g) << 3) * level) >> 8)) & 0xF8) << 2;
  const uint32_t blue = (((b << 2) + ((((31 - b) << 2) * level) >> 8)) & 0x7C) << 8;
  const uint32_t baseRed = r, baseGreen = g << 5, baseBlue = b << 10;
  switch (code) {
    case 1: return uint16_t(red | baseGreen | baseBlue);
    case 2: return uint16_t(baseRed | green | baseBlue);
    case 3: return uint16_t(red | green);  // blue is not kept
    case 4: return uint16_t(baseRed | baseGreen | blue);
    case 5: return uint16_t(red | baseGreen | blue);
    default: return uint16_t(green | blue);  // red is not kept
  }
}

// Kind 5: the base colour with the selected channels scaled by level / 256.
static uint16_t Faded(uint16_t base, uint32_t level, uint8_t channels) {
  const uint32_t r = base & 0x1F, g = (base >> 5) & 0x1F, b = (base >> 10) & 0x1F;
  uint32_t out = base;
  if (channels & 1) out = (out & ~0x001Fu) | ((level * r) >> 8);
  if (channels & 2) out = (out & ~0x03E0u) | ((((g << 3) * level) >> 6) & 0x3E0);
  if (channels & 4) out = (out & ~0x7C00u) | (((((b << 2) * level) >> 8) & 0x7C) << 8);
  return uint16_t(out);
}

// Kinds 4 and 5: one level move and the colours it gives.
static void LevelStep(const QvPalAnimContext* c, uint32_t rec, uint8_t kind) {
  QvWram* w = c->wram;
  const uint8_t mode = QvWramRead8(w, rec + 0), first = QvWramRead8(w, rec + 1), countByte = QvWramRead8(w, rec + 2);
  const uint8_t step = QvWramRead8(w, rec + 3), period = QvWramRead8(w, rec + 5);
  const uint8_t code = QvWramRead8(w, rec + 6), current = QvWramRead8(w, rec + 7), target = QvWramRead8(w, rec + 8);
  const int32_t n = countByte & 0x7F;
  const uint32_t recOffset = rec & 0xFFFF;  // from the start of the context's image

  int32_t level;
  int restore = 0;
  if (period & 0x80) {
    level = period;  // a fixed level: nothing moves, the record stays on
  } else {
    int stop = 0;
    if (current <= target) {
      level = int32_t(current) + step;
      if (kind == 5 && level > 255) {
        restore = 1;
      } else if (level >= target) {  // also past 255 for kind 4
        level = target;
        stop = 1;
      }
    } else {
      level = int32_t(current) - step;
      if (kind == 4 && level < 0) {
        restore = 1;
      } else if (level < target) {
        level = target;
        stop = 1;
      }
    }
    QvWramWrite8(w, rec + 7, uint32_t(level) & 0xFF);
    if (stop || restore) QvWramWrite8(w, rec + 0, 0);
  }

  if (restore) {
    for (int32_t j = 0; j < n; j++)
      ColourPut(w, Slot(kWorkPalette, first + j), ColourAt(w, Slot(kBasePalette, first + j)));
    if (c->tag)
      QvNote("%s f%d rec=$%04X %srestore dst=%02X cnt=%02X acc=%02X\n", c->tag, int(c->frame), recOffset,
             kind == 4 ? "mode4 " : "", first, countByte, uint32_t(level) & 0xFF);
    if (c->change) c->change(c->user, first, n, -1, 0);
    return;
  }

  const uint8_t clipped = code > 6 ? 6 : code;
  for (int32_t j = 0; j < n; j++) {
    const uint16_t base = ColourAt(w, Slot(kBasePalette, first + j));
    const uint16_t out = kind == 4 ? TowardWhite(base, uint32_t(level), code)
                                   : Faded(base, uint32_t(level), code ? kFadeChannels[clipped] : 7);
    ColourPut(w, Slot(kWorkPalette, first + j), out);
  }
  const int32_t flags = kind == 4 ? (code ? (clipped | 0x20) : 1) : (code ? (kFadeChannels[clipped] | 0x10) : 0);
  if (c->tag)
    QvNote("%s f%d rec=$%04X mode=%02X dst=%02X cnt=%02X step=%02X acc=%02X lim=%02X k=%d%s\n", c->tag,
           int(c->frame), recOffset, mode, first, countByte, step, uint32_t(level) & 0xFF, target, code,
           kind == 4 ? " (white)" : "");
  if (c->change) c->change(c->user, first, n, level, flags);
}

void QvFieldPalAnimTick(const QvPalAnimContext* c) {
  if (!c || !c->wram) return;
  QvWram* w = c->wram;
  for (uint32_t i = 0; i < uint32_t(kQvPalAnimRecordCount); i++) {
    const uint32_t rec = kQvPalAnimRecords + uint32_t(kQvPalAnimRecordSize) * i;
    const uint8_t counter = uint8_t(QvWramRead8(w, rec + 4) + 1);
    if (counter != QvWramRead8(w, rec + 5)) {
      QvWramWrite8(w, rec + 4, counter);
      continue;
    }
    QvWramWrite8(w, rec + 4, 0);

    const uint8_t mode = QvWramRead8(w, rec + 0);
    const uint8_t kind = mode >> 4;
    if (kind == 1 || kind == 8) {
      const uint8_t index = QvWramRead8(w, rec + 3);
      QvWramWrite8(w, rec + 3, index == (mode & 0x0F) ? 0 : uint8_t(index + 1));
    }
    if (kind == 4 || kind == 5) {
      LevelStep(c, rec, kind);
      continue;
    }
    if (!c->enabled || kind == 0 || kind == 6 || kind == 7) continue;

    const uint8_t first = QvWramRead8(w, rec + 1), count = QvWramRead8(w, rec + 2);
    const uint8_t stride = count & 0x7F;
    if (kind == 2 || kind == 3) {
      Rotate(w, first, stride, kind == 2);
      continue;
    }
    const uint16_t frame0 = QvWramRead16(w, rec + 6);
    const uint8_t index = QvWramRead8(w, rec + 3);
    if (kind == 1) {
      FramesCopy(c, uint16_t(frame0 + 2u * stride * index), first, count);
    } else {
      // Kinds 8-15: the frame comes from the index table.
      const uint8_t a = IndexByte(c, QvWramRead8(w, rec + 11), QvWramRead16(w, rec + 9), index);
      FramesCopy(c, uint16_t(frame0 + ((uint32_t(stride) * a) & 0x7FFF) * 2), first, count);
    }
  }
}

void QvFieldPalAnimTickHook(void*, QvWram* w, const uint8_t* rom, int32_t romLen, uint32_t step, int enabled,
                            const char* label) {
  const QvPalAnimContext c{w, enabled, label, step, nullptr, nullptr, rom, romLen};
  QvFieldPalAnimTick(&c);
}
