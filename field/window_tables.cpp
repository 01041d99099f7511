#include "field/window_tables.h"

#include "data/rom_view.h"
#include "field/wram.h"

namespace {

// One table being written: entries go out one after the other from the
// table's start; lines counts what the entries so far cover (the wave runs
// take their phase from it).
struct TableOut {
  QvWram* w;
  uint16_t at;
  uint8_t lines;
};

}  // namespace

static TableOut Table(QvWram* w, const QvWindowBuffer& b, uint16_t t1Address) {
  return TableOut{w, uint16_t(t1Address + b.tableOffset), 0};
}

static void Put(TableOut& t, uint8_t count, uint16_t source, uint8_t lines) {
  QvWramWrite8(t.w, 0x7F0000 | t.at, count);
  QvWramWrite8(t.w, 0x7F0000 | uint16_t(t.at + 1), source & 0xFF);
  QvWramWrite8(t.w, 0x7F0000 | uint16_t(t.at + 2), source >> 8);
  t.at = uint16_t(t.at + 3);
  t.lines = uint8_t(t.lines + lines);
}

// One value held over the lines: the count is the line count itself.
static void Hold(TableOut& t, uint8_t lines, uint16_t source) { Put(t, lines, source, lines); }
// A new value each line.
static void Repeat(TableOut& t, uint8_t lines, uint16_t source) { Put(t, uint8_t(0x80 | lines), source, lines); }

static void End(TableOut& t) { QvWramWrite8(t.w, 0x7F0000 | t.at, 0); }

// n lines of the wave: repeat entries of at most 16 lines, each reading the
// wave table from the line's place in the 16-line cycle.
static void WaveRun(TableOut& t, uint16_t wave, uint8_t n) {
  while (n > 0) {
    const uint8_t k = n > 16 ? 16 : n;
    Repeat(t, k, uint16_t(wave + 4 * (t.lines & 15)));
    n = uint8_t(n - k);
  }
}

// Two held runs of 100 and 112 lines from one source.
static void TwoRuns(TableOut t, uint16_t source) {
  Hold(t, 100, source);
  Hold(t, 112, source);
  End(t);
}

// BG2 or BG3 with its wave on: 13 runs of 16 lines from the wave's start.
static void WaveOnly(TableOut t, uint16_t wave) {
  for (int i = 0; i < 13; i++) Repeat(t, 16, wave);
  End(t);
}

static void LayerNoBox(TableOut t, uint16_t words, uint16_t wave, bool waveOn) {
  if (waveOn) WaveOnly(t, wave);
  else TwoRuns(t, words);
}

// T8 in every state: the wipe's line tables, one byte a line.
static void TableH(QvWram* w, const QvWindowBuffer& b) {
  TableOut t = Table(w, b, kQvWindowTableT8);
  if ((QvWramRead8(w, 0x7F0351) & 1) == b.tableHParity) {
    Repeat(t, 100, 0x18A8);
    Repeat(t, 112, 0x18EC);
  } else {
    Repeat(t, 100, 0x17C8);
    Repeat(t, 112, 0x182C);
  }
  End(t);
}

static void TablesNoBox(QvWram* w, const QvWindowBuffer& b, bool wave2, bool wave3) {
  TwoRuns(Table(w, b, kQvWindowTableT1), 0x14F0);
  TwoRuns(Table(w, b, kQvWindowTableT2), b.bg1Words);
  LayerNoBox(Table(w, b, kQvWindowTableT3), b.bg2Words, b.waveTable, wave2);
  LayerNoBox(Table(w, b, kQvWindowTableT4), b.bg3Words, b.waveTable, wave3);
  TwoRuns(Table(w, b, kQvWindowTableT5), 0x1520);
  TableOut t6 = Table(w, b, kQvWindowTableT6);
  Repeat(t6, 100, b.shapeUpper);
  Repeat(t6, 112, b.shapeLower);
  End(t6);
  TwoRuns(Table(w, b, kQvWindowTableT7), b.colourWords);
}

// The designation's box: b1 lines of $7F:1528, b2 of $7F:1524, b1 again.
static void DesignationBox(TableOut& t, uint8_t a) {
  const uint8_t b1 = a <= 10 ? uint8_t(a - 1) : 10;
  const uint8_t b2 = a <= 10 ? 2 : uint8_t(2 * a - 20);
  Hold(t, b1, 0x1528);
  Hold(t, b2, 0x1524);
  Hold(t, b1, 0x1528);
}

// The colour-maths box: the gradient's middle 2a - 1 entries, then one line
// of the box-end words.
static void ColourBox(TableOut& t, const QvWindowBuffer& b, uint8_t a) {
  const uint8_t entry = uint8_t(-a - 24) & 63;
  Repeat(t, uint8_t(2 * a - 1), uint16_t(b.gradient + 2 * entry));
  Hold(t, 1, b.colourBoxEnd);
}

// Box at the top: 7 lines, 41 - a, the box of 2a lines, 100 - a, 30.
static void TablesTopBox(QvWram* w, const QvWindowBuffer& b, uint8_t a, bool wave2, bool wave3) {
  const uint8_t above = uint8_t(41 - a), box = uint8_t(2 * a), below = uint8_t(100 - a);
  const struct {
    uint16_t table, words, boxSource;
  } plain[] = {{kQvWindowTableT1, 0x14F0, 0x14F4}, {kQvWindowTableT2, b.bg1Words, 0x14F8}};
  for (const auto& p : plain) {
    TableOut t = Table(w, b, p.table);
    Hold(t, 7, p.words);
    Hold(t, above, p.words);
    Hold(t, box, p.boxSource);
    Hold(t, below, p.words);
    Hold(t, 30, p.words);
    End(t);
  }
  LayerNoBox(Table(w, b, kQvWindowTableT3), b.bg2Words, b.waveTable, wave2);

  TableOut t4 = Table(w, b, kQvWindowTableT4);
  if (wave3) {
    WaveRun(t4, b.waveTable, 7);
    WaveRun(t4, b.waveTable, above);
    Hold(t4, box, 0x14FC);
    WaveRun(t4, b.waveTable, uint8_t(130 - a));
    WaveRun(t4, b.waveTable, 30);
  } else {
    Hold(t4, 7, b.bg3Words);
    Hold(t4, above, b.bg3Words);
    Hold(t4, box, 0x14FC);
    Hold(t4, below, b.bg3Words);
    Hold(t4, 30, b.bg3Words);
  }
  End(t4);

  TableOut t5 = Table(w, b, kQvWindowTableT5);
  Hold(t5, 7, 0x1520);
  Hold(t5, above, 0x1520);
  DesignationBox(t5, a);
  Hold(t5, above, 0x1520);
  Hold(t5, below, 0x1520);
  Hold(t5, 30, 0x1520);
  End(t5);

  // The shape's own lines resume below the box, 2a lines further on.
  TableOut t6 = Table(w, b, kQvWindowTableT6);
  Repeat(t6, 7, b.shapeUpper);
  Repeat(t6, above, b.shapeBoxTop);
  Hold(t6, box, b.offPair);
  const uint16_t resume = uint16_t(b.shapeBoxTop + 2 * above + 2 * box);
  Repeat(t6, below, resume);
  Repeat(t6, 71, uint16_t(resume + 2 * below));
  End(t6);

  TableOut t7 = Table(w, b, kQvWindowTableT7);
  Hold(t7, 7, b.colourWords);
  Hold(t7, above, b.colourWords);
  ColourBox(t7, b, a);
  Hold(t7, below, b.colourWords);
  Hold(t7, 30, b.colourWords);
  End(t7);
}

// Box at the bottom: 100 lines, 29, 42 - a, the box of 2a lines, 40 - a.
static void TablesBottomBox(QvWram* w, const QvWindowBuffer& b, uint8_t a, bool wave2, bool wave3) {
  const uint8_t above = uint8_t(42 - a), box = uint8_t(2 * a), below = uint8_t(40 - a);
  const struct {
    uint16_t table, words, boxSource;
  } plain[] = {{kQvWindowTableT1, 0x14F0, 0x14F4}, {kQvWindowTableT2, b.bg1Words, 0x1500}};
  for (const auto& p : plain) {
    TableOut t = Table(w, b, p.table);
    Hold(t, 100, p.words);
    Hold(t, 29, p.words);
    Hold(t, above, p.words);
    Hold(t, box, p.boxSource);
    Hold(t, below, p.words);
    End(t);
  }
  LayerNoBox(Table(w, b, kQvWindowTableT3), b.bg2Words, b.waveTable, wave2);

  TableOut t4 = Table(w, b, kQvWindowTableT4);
  if (wave3) {
    WaveRun(t4, b.waveTable, 88);
    WaveRun(t4, b.waveTable, 41);
    WaveRun(t4, b.waveTable, above);
    Hold(t4, box, 0x1504);
    WaveRun(t4, b.waveTable, below);
  } else {
    Hold(t4, 100, b.bg3Words);
    Hold(t4, 29, b.bg3Words);
    Hold(t4, above, b.bg3Words);
    Hold(t4, box, 0x1504);
    Hold(t4, below, b.bg3Words);
  }
  End(t4);

  TableOut t5 = Table(w, b, kQvWindowTableT5);
  Hold(t5, 100, 0x1520);
  Hold(t5, 29, 0x1520);
  Hold(t5, above, 0x1520);
  DesignationBox(t5, a);
  Hold(t5, below, 0x1520);
  End(t5);

  TableOut t6 = Table(w, b, kQvWindowTableT6);
  Repeat(t6, 100, b.shapeUpper);
  Repeat(t6, 29, b.shapeLower);
  Repeat(t6, above, b.shapeBottomBox);
  Hold(t6, box, b.offPair);
  Repeat(t6, below, uint16_t(b.shapeBottomBox + 2 * above + 2 * box));
  End(t6);

  TableOut t7 = Table(w, b, kQvWindowTableT7);
  Hold(t7, 100, b.colourWords);
  Hold(t7, 29, b.colourWords);
  Hold(t7, above, b.colourWords);
  ColourBox(t7, b, a);
  Hold(t7, below, b.colourWords);
  End(t7);
}

static uint16_t RomWord(const uint8_t* rom, int32_t romLen, uint32_t addr) {
  return uint16_t(QvRomByte(rom, romLen, QvRomOffset(addr)) | QvRomByte(rom, romLen, QvRomOffset(addr + 1)) << 8);
}

static void Word7F(QvWram* w, uint16_t addr, uint16_t value) {
  QvWramWrite8(w, 0x7F0000 | addr, value & 0xFF);
  QvWramWrite8(w, 0x7F0000 | uint16_t(addr + 1), value >> 8);
}

// The scroll words and the colour block the tables read, from the field's
// camera shadows; with a wave on, the 16 wave lines from the ROM's wave
// table at $C0:FF30 at the next phase.
static void Registers(QvWram* w, const QvWindowBuffer& b, const uint8_t* rom, int32_t romLen, bool waveOn) {
  Word7F(w, b.bg1Words, QvWramRead16(w, 0x7E1D87));
  Word7F(w, uint16_t(b.bg1Words + 2), QvWramRead16(w, 0x7E1D89));
  Word7F(w, b.bg2Words, QvWramRead16(w, 0x7E1D8B));
  Word7F(w, uint16_t(b.bg2Words + 2), QvWramRead16(w, 0x7E1D8D));
  if (waveOn) {
    const uint8_t phase = uint8_t(QvWramRead8(w, 0x7E1DFB) + 1);
    QvWramWrite8(w, 0x7E1DFB, phase);
    const uint16_t base = QvWramRead16(w, 0x7E1D8F);
    const uint16_t y = QvWramRead16(w, 0x7E1D91);
    uint32_t carry = 0;
    for (uint32_t k = 0; k < 16; k++) {
      const uint32_t sum = uint32_t(base) + RomWord(rom, romLen, 0xC0FF30 + (phase & 0x3E) + 4 * k) + carry;
      carry = sum >> 16;
      Word7F(w, uint16_t(b.waveTable + 4 * k), uint16_t(sum));
      Word7F(w, uint16_t(b.waveTable + 4 * k + 2), y);
    }
    // A repeat entry may start anywhere in the cycle and read 16 lines on.
    for (uint16_t j = 0; j < 64; j++) {
      const uint8_t v = QvWramRead8(w, 0x7F0000 | uint16_t(b.waveTable + j));
      QvWramWrite8(w, 0x7F0000 | uint16_t(b.waveTable + 64 + j), v);
    }
  } else {
    Word7F(w, b.bg3Words, QvWramRead16(w, 0x7E1D8F));
    Word7F(w, uint16_t(b.bg3Words + 2), QvWramRead16(w, 0x7E1D91));
  }
  const uint8_t cgadsub = QvWramRead8(w, 0x7E0BE0);
  QvWramWrite8(w, 0x7F152D + b.colourOffset, QvWramRead8(w, 0x7E0121));
  QvWramWrite8(w, 0x7F152C + b.colourOffset, cgadsub);
  QvWramWrite8(w, 0x7F1530 + b.colourOffset, cgadsub);
}

// With the field's camera buffers off ($0153 bit 7) the scroll words come
// from the copies at $7F:3467 and the colour block takes $7F:22C0.
static void RegistersCameraOff(QvWram* w, const QvWindowBuffer& b) {
  const uint16_t words[3] = {b.bg1Words, b.bg2Words, b.bg3Words};
  for (uint16_t n = 0; n < 3; n++) {
    Word7F(w, words[n], QvWramRead16(w, 0x7F3467 + 4u * n));
    Word7F(w, uint16_t(words[n] + 2), QvWramRead16(w, 0x7F3469 + 4u * n));
  }
  const uint8_t cgadsub = QvWramRead8(w, 0x7F22C0);
  QvWramWrite8(w, 0x7F152D + b.colourOffset, QvWramRead8(w, 0x7E0121));
  QvWramWrite8(w, 0x7F152C + b.colourOffset, cgadsub);
  QvWramWrite8(w, 0x7F1530 + b.colourOffset, cgadsub);
}

int QvRenderWindowShapeStep(QvWram* w, const uint8_t* rom, int32_t romLen) {
  if (!w || !rom || romLen <= 0) return -1;
  const uint8_t state = QvWramRead8(w, 0x7E0126);
  const uint8_t flags = QvWramRead8(w, 0x7E0153);
  int buffer = 0;
  int shape = 0;
  if (flags & 1) {
    if (state > 5) return -1;
    // States 3-5 fill buffer 1 while buffer 0 goes live.
    buffer = state > 2 ? 1 : 0;
    shape = state % 3;
    QvWramWrite8(w, 0x7E0153, flags & 0xFE);
  } else {
    if (state > 2) return -1;
    buffer = 1;
    shape = state;
    QvWramWrite8(w, 0x7E0153, flags | 1);
  }
  const QvWindowBuffer& b = kQvWindowBuffers[buffer];
  const uint8_t a = QvWramRead8(w, 0x7E0127);
  const bool wave3 = QvWramRead16(w, 0x7E1DF9) != 0;
  const bool wave2 = QvWramRead16(w, 0x7E1DFD) != 0;
  if (shape == 0 || a == 0) TablesNoBox(w, b, wave2, wave3);
  else if (shape == 1) TablesTopBox(w, b, a, wave2, wave3);
  else TablesBottomBox(w, b, a, wave2, wave3);
  TableH(w, b);
  if (flags & 0x80) RegistersCameraOff(w, b);
  else Registers(w, b, rom, romLen, wave2 || wave3);
  return 0;
}
