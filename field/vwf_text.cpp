#include "field/vwf_text.h"

#include "base/note.h"
#include "data/rom_view.h"
#include "field/wram.h"

// ROM tables, by console address.
static constexpr uint32_t kGlyphBank = 0xFF0000;       // left parts at $2060, right parts at $3860
static constexpr uint32_t kWidths = 0xC260E6;          // a byte per (code + $60) AND $FF
static constexpr uint32_t kColumnsNarrow = 0xC25FE6;   // word a tile column: its offset in the buffer
static constexpr uint32_t kColumnsWide = 0xC26066;
static constexpr uint32_t kHexCodes = 0xC25D03;        // 16 words: glyph codes of 0-F
static constexpr uint32_t kMemberNames = 0xC25FD8;     // words: WRAM address of each member's name
static constexpr uint32_t kDictionary = 0xDEFA00;      // words: bank $DE address of each entry
static constexpr uint32_t kFixedName = 0xC26146;
static constexpr uint32_t kNames0 = 0xCC15C4;          // 11 bytes a name
static constexpr uint32_t kNames1 = 0xCC6500;
static constexpr uint32_t kNames1F = 0xCC0B5F;

// A step reads at most a whole bank of the main string: every byte either
// draws, ends the step or starts a sub-string, so only a bank of codes whose
// names are all empty could read more.
static constexpr uint32_t kMainReadsMax = 0x10000;

static int g_code12Said;

void QvTextVwfTestReset() { g_code12Said = 0; }

uint8_t QvTextVwfRead8(const QvTextVwf* v, uint32_t addr) {
  if (!v) return 0;
  addr &= 0xFFFFFF;
  const uint32_t bank = addr >> 16;
  const uint32_t off = addr & 0xFFFF;
  if (bank == 0x7F && v->bank7F) return int64_t(off) < int64_t(v->bank7FLen) ? v->bank7F[off] : 0;
  if (bank == 0x7E || bank == 0x7F) return v->wram ? QvWramRead8(v->wram, addr) : 0;
  if ((bank & 0x40) == 0 && off < 0x8000) {
    if (off >= 0x2000) return 0;
    return v->wram ? QvWramRead8(v->wram, 0x7E0000 | off) : 0;  // low RAM mirror
  }
  return QvRomByte(v->rom, v->romLen, int32_t((bank & 0x3F) << 16 | off));
}

uint16_t QvTextVwfRead16(const QvTextVwf* v, uint32_t addr) {
  return uint16_t(QvTextVwfRead8(v, addr) | QvTextVwfRead8(v, addr + 1) << 8);
}

void QvTextVwfWrite8(QvTextVwf* v, uint32_t addr, uint32_t value) {
  if (!v) return;
  addr &= 0xFFFFFF;
  const uint32_t bank = addr >> 16;
  const uint32_t off = addr & 0xFFFF;
  if (bank == 0x7F && v->bank7F) {
    if (int64_t(off) < int64_t(v->bank7FLen)) v->bank7F[off] = uint8_t(value);
    return;
  }
  if (!v->wram) return;
  if (bank == 0x7E || bank == 0x7F) {
    QvWramWrite8(v->wram, addr, value);
  } else if ((bank & 0x40) == 0 && off < 0x2000) {
    QvWramWrite8(v->wram, 0x7E0000 | off, value);
  }
}

// ---- Direct-page helpers ----

static uint8_t Dp8(const QvTextVwf* v, uint32_t addr) { return QvTextVwfRead8(v, addr); }
static uint16_t Dp16(const QvTextVwf* v, uint32_t addr) { return QvTextVwfRead16(v, addr); }
static uint32_t Dp24(const QvTextVwf* v, uint32_t addr) {
  return uint32_t(Dp16(v, addr)) | uint32_t(Dp8(v, addr + 2)) << 16;
}
static void Put8(QvTextVwf* v, uint32_t addr, uint32_t value) { QvTextVwfWrite8(v, addr, value & 0xFF); }
static void Put16(QvTextVwf* v, uint32_t addr, uint32_t value) {
  Put8(v, addr, value);
  Put8(v, addr + 1, value >> 8);
}
static void Put24(QvTextVwf* v, uint32_t addr, uint32_t value) {
  Put16(v, addr, value);
  Put8(v, addr + 2, value >> 16);
}

// A pointer's next byte: the low 16 bits advance, the bank never carries.
static uint32_t Next(uint32_t p, uint32_t k = 1) { return (p & 0xFF0000) | ((p + k) & 0xFFFF); }

// The byte at the 24-bit pointer held at dp, then the pointer advanced.
static uint8_t Fetch(QvTextVwf* v, uint32_t dp) {
  const uint32_t p = Dp24(v, dp);
  const uint8_t b = QvTextVwfRead8(v, p);
  Put16(v, dp, Next(p));
  return b;
}

// ---- Glyphs ----

// One plane of one pixel row: 12 pixels, L the left 8, R the right 4 in its
// high nibble, into the tile columns at dest + t[0], + t[1], + t[2].
static void PlaneDraw(QvTextVwf* v, uint32_t dest, const uint16_t t[3], uint8_t s, uint8_t left, uint8_t right) {
  const uint16_t pixels = uint16_t(left << 8 | right);
  const uint32_t at0 = dest + t[0];
  const uint32_t at1 = dest + t[1];
  if (s == 0) {
    Put8(v, at1, right);
    Put8(v, at0, left);
  } else if (s <= 4) {
    const uint16_t shifted = uint16_t(pixels >> s);
    Put8(v, at1, shifted);
    Put8(v, at0, QvTextVwfRead8(v, at0) | (shifted >> 8));
  } else {
    // Shifted left by 8 - s: the bits leaving bit 15 go to the current column.
    const uint32_t wide = uint32_t(pixels) << (8 - s);
    const uint8_t carry = uint8_t(wide >> 16);
    Put8(v, dest + t[2], wide);
    Put8(v, at1, wide >> 8);
    Put8(v, at0, QvTextVwfRead8(v, at0) | carry);
  }
}

void QvTextVwfGlyphDraw(QvTextVwf* v, uint16_t c) {
  if (!v) return;
  Put16(v, 0x7E0235, c);
  // The carry the game's shifts leave is the bit added last.
  const uint16_t l = c & 0x1FFF;
  const uint16_t leftPart = uint16_t(l * 8 + 0x2060 + l * 16 + ((c >> 12) & 1));
  const uint16_t r = c & 0x3FFE;
  const uint16_t rightPart = uint16_t(r * 4 + 0x3860 + r * 8 + ((c >> 13) & 1));
  Put16(v, 0x7E0276, leftPart);
  Put8(v, 0x7E0278, kGlyphBank >> 16);
  Put16(v, 0x7E0279, rightPart);
  Put8(v, 0x7E027B, kGlyphBank >> 16);

  const uint8_t pen = Dp8(v, 0x7E0234);
  const uint8_t s = pen & 7;
  Put8(v, 0x7E026A, s);
  uint16_t dest = uint16_t(Dp16(v, 0x7E0210) + 8);  // pixel row 4 of the line's first tile row
  const uint32_t destBank = uint32_t(Dp8(v, 0x7E0212)) << 16;
  Put16(v, 0x7E0273, dest);
  Put8(v, 0x7E0275, destBank >> 16);
  const uint8_t column2 = (pen >> 2) & 0x3E;
  Put8(v, 0x7E026E, column2);
  Put8(v, 0x7E0262, c & 0xFF);

  const bool wide = (Dp8(v, 0x7E0214) & 0x0F) != 0;
  const uint32_t columns = (wide ? kColumnsWide : kColumnsNarrow) + column2;
  const uint16_t t[3] = {QvTextVwfRead16(v, columns), QvTextVwfRead16(v, columns + 2),
                         QvTextVwfRead16(v, columns + 4)};
  const bool odd = (c & 1) != 0;
  uint16_t index = 0;  // $0260: source byte of the row and plane
  for (int part = 0; part < 2; part++) {
    for (uint8_t rows = part == 0 ? 4 : 8; rows != 0; rows--) {  // $0268
      for (int plane = 0; plane < 2; plane++) {
        const uint8_t left = QvTextVwfRead8(v, (kGlyphBank | leftPart) + index);
        const uint8_t pair = QvTextVwfRead8(v, (kGlyphBank | rightPart) + index);
        const uint8_t right = odd ? uint8_t(pair << 4) : uint8_t(pair & 0xF0);
        PlaneDraw(v, destBank | dest, t, s, left, right);
        index++;
        dest++;
      }
    }
    if (part == 0) dest = uint16_t(dest + (wide ? 496 : 240));  // pixel row 0 of the tile row below
  }
  Put16(v, 0x7E0260, index);
  Put8(v, 0x7E0268, 0);
  Put16(v, 0x7E0273, dest);

  const uint8_t width = QvTextVwfRead8(v, kWidths + uint8_t(c + 0x60));
  Put8(v, 0x7E0234, pen + width);
  Put8(v, 0x7E0217, Dp8(v, 0x7E0217) + 1u);
}

// ---- Sub-strings ----

// Sub-string mode `mode` over len characters at p; the mode the loop goes on
// with. An empty one is not entered: its countdown would wrap and draw 256.
static uint8_t SubString(QvTextVwf* v, uint32_t p, uint8_t len, uint8_t mode) {
  Put24(v, 0x7E0237, p);
  Put8(v, 0x7E023A, len);
  if (len == 0) return 0;
  Put8(v, 0x7E0230, mode);
  return mode;
}

// Characters at p before the first `end` byte, at most max.
static uint8_t LengthBefore(const QvTextVwf* v, uint32_t p, uint8_t end, uint8_t max) {
  uint8_t n = 0;
  while (n < max && QvTextVwfRead8(v, Next(p, n)) != end) n++;
  return n;
}

static uint8_t Dictionary(QvTextVwf* v, uint16_t entry, uint8_t code) {
  Put8(v, 0x7E023B, code);
  const uint32_t p = (kDictionary & 0xFF0000) | QvTextVwfRead16(v, kDictionary + 2u * entry);
  return SubString(v, Next(p), QvTextVwfRead8(v, p), 1);
}

static uint8_t MemberName(QvTextVwf* v, uint8_t member) {
  const uint32_t p = 0x7E0000 | QvTextVwfRead16(v, kMemberNames + 2u * member);
  return SubString(v, p, LengthBefore(v, p, 0, 5), 1);
}

static uint8_t WramName(QvTextVwf* v, uint32_t p) { return SubString(v, p, LengthBefore(v, p, 0, 5), 1); }

// Name n of an 11-byte table in bank $CC.
static uint32_t TableName(uint32_t table, uint8_t n) {
  return (table & 0xFF0000) | ((table + 11u * n) & 0xFFFF);
}

// ---- Numbers ----

namespace {
struct DivisorStage {
  uint32_t divisor;  // the first; halved for each further quotient bit
  int bits;
};
}  // namespace

static constexpr DivisorStage kStages8[] = {{200, 2}, {80, 4}};
static constexpr DivisorStage kStages16[] = {{40000, 3}, {8000, 4}, {800, 4}, {80, 4}};
static constexpr DivisorStage kStages24[] = {{10000000, 1}, {8000000, 4}, {800000, 4}, {80000, 4},
                                             {8000, 4},     {800, 4},     {80, 4}};

// Decimal digits by repeated subtraction, leading zeros moved out; sub-string
// mode 2 over them. The remainder stays in $0268 and the last divisor in
// $026A (a 24-bit number: $026C).
static uint8_t Decimal(QvTextVwf* v, uint32_t number, const DivisorStage* stages, int count, int bytes) {
  uint32_t divisor = 0;
  for (int k = 0; k < count; k++) {
    uint8_t digit = 0;
    divisor = stages[k].divisor;
    for (int b = 0; b < stages[k].bits; b++) {
      if (b > 0) divisor >>= 1;
      digit = uint8_t(digit << 1);
      if (number >= divisor) {
        number -= divisor;
        digit |= 1;
      }
    }
    Put8(v, 0x7E0240 + uint32_t(k), digit);
  }
  Put8(v, 0x7E0240 + uint32_t(count), number);
  if (bytes == 3) {
    Put24(v, 0x7E0268, number);
    Put24(v, 0x7E026C, divisor);
  } else {
    Put16(v, 0x7E0268, number);
    Put16(v, 0x7E026A, divisor);
  }
  const int digits = count + 1;
  int zeros = 0;
  while (zeros < digits - 1 && Dp8(v, 0x7E0240 + uint32_t(zeros)) == 0) zeros++;
  for (int i = 0; i < digits - zeros; i++) Put8(v, 0x7E0240 + uint32_t(i), Dp8(v, 0x7E0240 + uint32_t(zeros + i)));
  return SubString(v, 0x000240, uint8_t(digits - zeros), 2);
}

// Two glyph codes a byte, high byte and high nibble first; a code of 256 and
// up as two bytes. Sub-string mode 3 over them.
static uint8_t Hex(QvTextVwf* v, uint16_t number, int bytes) {
  uint32_t at = 0x7E0240;
  for (int i = bytes - 1; i >= 0; i--) {
    const uint8_t b = uint8_t(number >> (8 * i));
    const uint8_t nibbles[2] = {uint8_t(b >> 4), uint8_t(b & 15)};
    for (uint8_t nibble : nibbles) {
      const uint16_t code = QvTextVwfRead16(v, kHexCodes + 2u * nibble);
      if (code >= 256) Put8(v, at++, code >> 8);
      Put8(v, at++, code);
    }
  }
  return SubString(v, 0x000240, uint8_t(2 * bytes), 3);
}

static uint8_t Argument(QvTextVwf* v) { return Fetch(v, 0x7E023D); }

// ---- The interpreter ----

// Counts a glyph of the main string: 1 when the step's budget ran out.
static int Counted(QvTextVwf* v) {
  const uint8_t left = uint8_t(Dp8(v, 0x7E0213) - 1u);
  Put8(v, 0x7E0213, left);
  if (left != 0) return 0;
  Put8(v, 0x7E0215, 16);
  return 1;
}

// C2/5A87: code $12 and its sub-code; -1 for the sub-codes without entry.
static int Code12(QvTextVwf* v, uint8_t* sub) {
  const uint8_t h = Fetch(v, 0x7E0231);
  if (h >= 8) {
    *sub = Dictionary(v, uint16_t(h + 23), h);
  } else if (h == 0) {
    uint32_t p = TableName(kNames0, Argument(v));
    uint8_t max = 11;
    if (QvTextVwfRead8(v, p) == 0x2F) {
      p = Next(p);
      max = 10;
    }
    *sub = SubString(v, p, LengthBefore(v, p, 0xEF, max), 1);
  } else if (h == 1) {
    *sub = SubString(v, TableName(kNames1, Argument(v)), 11, 1);
  } else {
    if (!g_code12Said) QvNote("vwf: code 12 %02X -- C2/5A87's table has no entry\n", h);
    g_code12Said = 1;
    v->stop = 1;
    return -1;
  }
  return 0;
}

static int Interpret(QvTextVwf* v) {
  uint8_t sub = Dp8(v, 0x7E0230);  // the loop's own copy of $0230
  uint32_t mainReads = 0;
  for (;;) {
    if (sub != 0) {
      const uint8_t b = Fetch(v, 0x7E0237);
      uint16_t c = b;
      if (sub == 2) {
        c = uint8_t(b - 44u);  // digit values to the codes of '0'-'9'
      } else if (b == 1 || b == 2) {
        c = uint16_t(b << 8 | Fetch(v, 0x7E0237));
      }
      QvTextVwfGlyphDraw(v, c);
      const uint8_t left = uint8_t(Dp8(v, 0x7E023A) - 1u);
      Put8(v, 0x7E023A, left);
      const uint8_t budget = uint8_t(Dp8(v, 0x7E0213) - 1u);
      Put8(v, 0x7E0213, budget);
      if (left == 0) {
        sub = 0;
        Put8(v, 0x7E0230, 0);
      }
      if (budget == 0) {
        Put8(v, 0x7E0215, 16);
        return 0;
      }
      continue;
    }
    if (++mainReads > kMainReadsMax) return -1;
    const uint8_t b = Fetch(v, 0x7E0231);
    if (b >= 0xA0 || b == 0x01 || b == 0x02) {
      const uint16_t c = b >= 0xA0 ? b : uint16_t(b << 8 | Fetch(v, 0x7E0231));
      QvTextVwfGlyphDraw(v, c);
      if (Counted(v)) return 0;
      continue;
    }
    if (b >= 0x21) {
      sub = Dictionary(v, uint16_t(b - 0x21), b);
      continue;
    }
    switch (b) {
      case 0x00:
        Put8(v, 0x7E0215, 0);
        return 0;
      case 0x03:
        Put8(v, 0x7E0216, Fetch(v, 0x7E0231));
        Put8(v, 0x7E0215, 3);
        return 0;
      case 0x04: case 0x05: case 0x06: case 0x07: case 0x08:
      case 0x09: case 0x0A: case 0x0B: case 0x0C:
        Put8(v, 0x7E0215, b);
        return 0;
      case 0x0D: {
        const uint8_t n = Argument(v);
        sub = Dp8(v, 0x7E02A1) ? Hex(v, n, 1) : Decimal(v, n, kStages8, 2, 1);
        break;
      }
      case 0x0E: {
        const uint8_t lo = Argument(v);
        const uint16_t n = uint16_t(lo | Argument(v) << 8);
        sub = Dp8(v, 0x7E02A1) ? Hex(v, n, 2) : Decimal(v, n, kStages16, 4, 2);
        break;
      }
      case 0x0F: {
        const uint8_t lo = Argument(v);
        const uint8_t mid = Argument(v);
        const uint32_t n = uint32_t(lo) | uint32_t(mid) << 8 | uint32_t(Argument(v)) << 16;
        sub = Decimal(v, n, kStages24, 7, 3);
        break;
      }
      case 0x10:
        return 0;
      case 0x11:
        sub = MemberName(v, Argument(v));
        break;
      case 0x12:
        if (Code12(v, &sub) < 0) return -1;
        break;
      case 0x1A:
        sub = WramName(v, 0x7E2C23);
        break;
      case 0x1B: case 0x1C: case 0x1D:
        sub = MemberName(v, Dp8(v, 0x7E2980 + uint32_t(b - 0x1B)) & 0x7F);
        break;
      case 0x1E:
        sub = SubString(v, kFixedName, 5, 1);
        break;
      case 0x1F: {
        const uint32_t p = TableName(kNames1F, QvTextVwfRead8(v, 0x7F0200));
        sub = SubString(v, p, LengthBefore(v, p, 0xEF, 10), 1);
        break;
      }
      case 0x20:
        sub = WramName(v, 0x7E2C4D);
        break;
      default:  // $13-$19
        sub = MemberName(v, uint8_t(b - 0x13));
        break;
    }
  }
}

// ---- Start and step ----

static void Start(QvTextVwf* v) {
  const uint32_t table = Dp24(v, 0x7E020D);
  const uint16_t at = QvTextVwfRead16(v, table + 2u * Dp8(v, 0x7E020C));
  Put16(v, 0x7E0231, at);
  Put8(v, 0x7E0233, Dp8(v, 0x7E020F));
  Put8(v, 0x7E0230, 0);
  const uint8_t flags = Dp8(v, 0x7E0214);
  Put8(v, 0x7E0234, flags == 2 || (flags & 0x80) ? 0 : 8);
  Put8(v, 0x7E0215, 4);
  Put24(v, 0x7E023D, 0x000200);
  Put8(v, 0x7E0217, 0);
}

// C2/5851: the step's dispatch on the mode byte.
static int Step(QvTextVwf* v) {
  if (!v->wram) return -1;
  const uint8_t mode = Dp8(v, 0x7E0215);
  if (mode == 0) return 0;
  if (mode > 32) {
    QvNote("vwf: $15 = %02X past C2:5851's table\n", mode);
    return -1;
  }
  if (mode >= 5 && mode <= 12) {
    uint8_t x = (mode & 1) ? 8 : 20;
    if ((Dp8(v, 0x7E0214) & 0x0F) == 2) x -= 8;
    Put8(v, 0x7E0234, x);
    Put8(v, 0x7E0217, 0);
  }
  const int r = Interpret(v);
  return r < 0 || v->stop ? -1 : 0;
}

void QvTextVwfStart(QvWram* w, const uint8_t* rom, int32_t romLen) {
  QvTextVwf v{w, rom, romLen, 0, nullptr, 0};
  if (w) Start(&v);
}

int QvTextVwfStep(QvWram* w, const uint8_t* rom, int32_t romLen) {
  QvTextVwf v{w, rom, romLen, 0, nullptr, 0};
  return Step(&v);
}

void QvTextVwfStartTo(QvWram* w, uint8_t* bank7F, int32_t bank7FLen, const uint8_t* rom, int32_t romLen) {
  QvTextVwf v{w, rom, romLen, 0, bank7F, bank7FLen};
  if (w) Start(&v);
}

int QvTextVwfStepTo(QvWram* w, uint8_t* bank7F, int32_t bank7FLen, const uint8_t* rom, int32_t romLen) {
  QvTextVwf v{w, rom, romLen, 0, bank7F, bank7FLen};
  return Step(&v);
}
