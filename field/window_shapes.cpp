#include "field/window_shapes.h"

#include "field/c0_shared.h"
#include "field/wram.h"

// ---- Direct page ----

static uint32_t DpAddr(uint32_t offset) { return 0x7E0300 + (offset & 0xFF); }

uint8_t QvDpRead8(const QvWram* w, uint32_t offset) { return w ? QvWramRead8(w, DpAddr(offset)) : 0; }

void QvDpWrite8(QvWram* w, uint32_t offset, uint8_t value) {
  if (w) QvWramWrite8(w, DpAddr(offset), value);
}

uint16_t QvDpRead16(const QvWram* w, uint32_t offset) {
  if (!w) return 0;
  const uint32_t at = DpAddr(offset);
  return uint16_t(QvWramRead8(w, at) | QvWramRead8(w, at + 1) << 8);
}

void QvDpWrite16(QvWram* w, uint32_t offset, uint16_t value) {
  if (!w) return;
  const uint32_t at = DpAddr(offset);
  QvWramWrite8(w, at, value & 0xFF);
  QvWramWrite8(w, at + 1, value >> 8);
}

uint16_t QvDpRead16B(const QvWram* w, uint32_t offset) { return QvDpRead8(w, offset); }

void QvDpWrite16B(QvWram* w, uint32_t offset, uint16_t value) { QvDpWrite16(w, offset, value & 0xFF); }

uint32_t QvDpLongAddr(const QvWram* w, uint32_t offset) {
  const uint32_t base = uint32_t(QvDpRead8(w, 0x52)) << 16 | QvDpRead16(w, 0x50);
  return (base + offset) & 0xFFFFFF;
}

// ---- Bank access (16-bit addresses within one bank, the console's map) ----

static uint8_t BankRead8(const QvWram* w, uint8_t bank, uint16_t addr) {
  const int32_t at = QvFieldLongAddr(bank, addr);
  return at >= 0 ? QvWramRead8(w, kQvWramBase + uint32_t(at)) : 0;
}

static void BankWrite8(QvWram* w, uint8_t bank, uint16_t addr, uint8_t v) {
  const int32_t at = QvFieldLongAddr(bank, addr);
  if (at >= 0) QvWramWrite8(w, kQvWramBase + uint32_t(at), v);
}

static uint16_t BankRead16(const QvWram* w, uint8_t bank, uint16_t addr) {
  return uint16_t(BankRead8(w, bank, addr) | BankRead8(w, bank, uint16_t(addr + 1)) << 8);
}

static void BankWrite16(QvWram* w, uint8_t bank, uint16_t addr, uint16_t v) {
  BankWrite8(w, bank, addr, uint8_t(v));
  BankWrite8(w, bank, uint16_t(addr + 1), uint8_t(v >> 8));
}

// A line entry: the left edge goes down as a word, its high byte then
// replaced by the right edge.
static void LineWrite(QvWram* w, uint8_t bank, uint16_t addr, uint16_t left, uint16_t right) {
  BankWrite16(w, bank, addr, left);
  BankWrite8(w, bank, uint16_t(addr + 1), uint8_t(right));
}

// ---- Fills ----

void QvFieldBytesReplicate(QvWram* w, uint8_t bank, uint16_t source, uint16_t destination, uint16_t count) {
  if (!w) return;
  // Forward, one byte at a time: a destination just above the source
  // repeats the bytes in between.
  for (uint32_t i = 0; i <= count; i++)
    BankWrite8(w, bank, uint16_t(destination + i), BankRead8(w, bank, uint16_t(source + i)));
}

void QvFieldTableFill(QvWram* w, uint8_t bank, uint16_t start, uint16_t count) {
  if (!w) return;
  BankWrite16(w, bank, start, 0x0001);
  QvFieldBytesReplicate(w, bank, start, uint16_t(start + 2), count);
}

// ---- Circle ----

void QvFieldCircleTableBuild(QvWram* w, uint8_t mode) {
  if (!w) return;
  QvDpWrite8(w, 0x51, 0);
  QvDpWrite8(w, 0x53, 0);
  QvDpWrite8(w, 0x55, 0);
  const uint16_t cx = QvDpRead16(w, 0x50);
  const uint16_t cy = QvDpRead16(w, 0x52);
  const uint16_t r = QvDpRead16(w, 0x54);
  const uint16_t t = QvDpRead16(w, 0x56);
  const uint8_t bank = uint8_t(0x7E + (QvDpRead8(w, 0x58) & 1));

  if (r == 0) {
    QvFieldTableFill(w, bank, t, 448);
    return;
  }

  QvDpWrite16(w, 0xF2, uint16_t(2 - 2 * r));
  const uint16_t g = uint16_t(t + 2 * cy);
  QvDpWrite16(w, 0xF4, g);
  QvDpWrite16(w, 0xF6, uint16_t(g >> 1));
  int f = g & 1;  // the carry out of that shift, then of the loop's compare
  uint16_t y = r;
  uint16_t x = 0;

  for (;;) {
    // The short line cy - y at half-width x.
    QvDpWrite16(w, 0xF0, y);
    const uint16_t m = uint16_t(QvDpRead16(w, 0xF6) - y - (1 - f));
    const uint32_t k = m >> 15;
    const uint32_t sum = uint32_t(cx) + uint16_t(-x) + k;
    const uint16_t leftA = (sum & 0x8000) ? 0 : uint16_t(sum);
    const uint32_t k2 = (sum >> 16) & 1;
    const uint16_t rightA = uint16_t(cx + x + k2);
    LineWrite(w, bank, uint16_t(m << 1), leftA, int16_t(rightA) >= 255 ? 255 : rightA);

    // The wide line cy - 1 - x at half-width y; its left edge keeps the
    // borrow of the compare of the line above.
    QvDpWrite16(w, 0xF0, x);
    const uint16_t u = uint16_t(QvDpRead16(w, 0xF4) - 2);
    QvDpWrite16(w, 0xF4, u);
    const int belowA = int16_t(rightA) < 255 ? 1 : 0;
    uint16_t leftB = uint16_t(cx - y + 1 - belowA);
    if (int16_t(leftB) < 0) leftB = 0;
    const uint16_t rightB = uint16_t(cx + y);
    const int c = int16_t(rightB) >= 255 ? 1 : 0;
    LineWrite(w, bank, u, leftB, c ? 255 : rightB);

    // The decision value.
    const uint16_t wv = x;
    uint32_t s;
    if (int16_t(QvDpRead16(w, 0xF2)) < 0) {
      const uint16_t w2 = uint16_t(wv << 1);
      s = ((uint32_t(w2 & 0x7FFF) + 3) << 1) + (w2 >> 15);
    } else {
      const uint16_t d = uint16_t(uint16_t(wv - y - (1 - c)) << 1);
      s = (uint32_t(d & 0x7FFF) << 1) + (d >> 15) + 0x0A;
      y = uint16_t(y - 1);
    }
    QvDpWrite16(w, 0xF2, uint16_t(QvDpRead16(w, 0xF2) + uint16_t(s) + ((s >> 16) & 1)));

    QvDpWrite16(w, 0xF0, wv);
    x = uint16_t(wv + 1);
    f = y >= wv ? 1 : 0;
    if (int16_t(uint16_t(y - wv)) < 0) break;
  }

  QvDpWrite16(w, 0xF0, uint16_t(r + 1));
  QvDpWrite16B(w, 0xF2, mode);

  // The lower half from the upper one.
  const uint8_t shape = mode & 0x7F;
  if (shape == 0) {
    for (uint32_t k = 0; k <= r; k++)
      BankWrite16(w, bank, uint16_t(g + 2 * k), BankRead16(w, bank, uint16_t(g - 2 - 2 * k)));
  } else if (shape == 1) {
    const uint16_t lines = uint16_t((r + 1) >> 1);
    QvDpWrite16(w, 0xF0, lines);
    if (lines == 0) return;
    for (uint32_t k = 0; k < lines; k++)
      BankWrite16(w, bank, uint16_t(g + 2 * k), BankRead16(w, bank, uint16_t(g - 4 - 4 * k)));
  } else {
    return;
  }
  if (mode & 0x80) return;

  // Empty lines below and above.
  const uint16_t h = shape == 0 ? r : uint16_t(r >> 1);
  const uint16_t bottom = uint16_t(cy + h);
  if (int16_t(bottom) < 223) QvFieldTableFill(w, bank, uint16_t(t + 2 * bottom), uint16_t(445 - 2 * bottom));
  const uint16_t top = uint16_t(cy - r);
  if (int16_t(top) >= 2) QvFieldTableFill(w, bank, t, uint16_t(2 * top - 3));
}

// ---- Polygon ----

void QvFieldPolyEdge(QvWram* w) {
  if (!w) return;
  QvDpWrite8(w, 0x54, 0);
  QvDpWrite8(w, 0x56, 0);
  QvDpWrite8(w, 0x58, 0);
  QvDpWrite8(w, 0x5A, 0);
  QvDpWrite8(w, 0xFB, 0);
  uint16_t x0 = QvDpRead16(w, 0x53), y0 = QvDpRead16(w, 0x55);
  uint16_t x1 = QvDpRead16(w, 0x57), y1 = QvDpRead16(w, 0x59);

  if (y0 == y1) {
    // A flat edge: the smaller x on its line, the larger on the next.
    const bool firstSmaller = int8_t(uint8_t(x0 - x1)) < 0;
    QvVmLongWrite(w, QvDpLongAddr(w, 2u * y0), firstSmaller ? x0 : x1, 0);
    QvVmLongWrite(w, QvDpLongAddr(w, 2u * y0 + 2), firstSmaller ? x1 : x0, 0);
    return;
  }
  if (int16_t(uint16_t(y1 - y0)) < 0) {
    QvDpWrite16(w, 0x53, x1);
    QvDpWrite16(w, 0x55, y1);
    QvDpWrite16(w, 0x57, x0);
    QvDpWrite16(w, 0x59, y0);
    const uint16_t tx = x0, ty = y0;
    x0 = x1;
    y0 = y1;
    x1 = tx;
    y1 = ty;
  }
  const uint16_t n = uint16_t(y1 - y0);
  QvDpWrite16(w, 0xFA, n);
  QvDpWrite16(w, 0xF2, n);

  uint32_t at = 2u * y0;
  uint16_t x = x0;
  const int32_t dx = int32_t(x1) - int32_t(x0);
  int32_t e;
  int step;
  if (dx >= 0) {
    QvDpWrite16(w, 0xF8, uint16_t(dx));
    e = dx - n;
    step = 1;
  } else {
    QvDpWrite16(w, 0xF8, uint16_t(-dx));
    e = n + dx - 1;
    step = -1;
  }
  QvDpWrite16(w, 0xFC, uint16_t(e));
  int carry = e >= 0 ? 1 : 0;

  const uint16_t run = QvDpRead16(w, 0xF8);
  for (uint32_t line = 0; line < n; line++) {
    while (int16_t(QvDpRead16(w, 0xFC)) >= 0) {
      x = uint16_t(x + step);
      const int32_t diff = int32_t(QvDpRead16(w, 0xFC)) - n - (1 - carry);
      carry = diff >= 0 ? 1 : 0;
      QvDpWrite16(w, 0xFC, uint16_t(diff));
    }
    const uint32_t sum = uint32_t(QvDpRead16(w, 0xFC)) + run + uint32_t(carry);
    carry = sum > 0xFFFF ? 1 : 0;
    QvDpWrite16(w, 0xFC, uint16_t(sum));
    QvVmLongWrite(w, QvDpLongAddr(w, at), x & 0xFF, 0);
    at += 2;
  }
}

void QvFieldPolyTableBuild(QvWram* w) {
  if (!w) return;
  QvWramWrite8(w, 0x7E0369, 0);
  QvDpWrite16(w, 0xF6, 1);  // the first rising edge is still to come

  uint8_t vx[4], vy[4];
  for (int i = 0; i < 4; i++) {
    vx[i] = QvWramRead8(w, 0x7E0360 + 2 * i);
    vy[i] = QvWramRead8(w, 0x7E0361 + 2 * i);
  }
  // The top vertex; among equal y the later one.
  int c = 0;
  for (int i = 1; i < 4; i++)
    if (vy[i] <= vy[c]) c = i;
  QvWramWrite8(w, 0x7E0368, vy[c]);

  for (int e = 0; e < 4; e++) {
    const int i = (c + e) & 3, j = (i + 1) & 3;
    QvDpWrite8(w, 0x53, vx[i]);
    QvDpWrite16B(w, 0x55, vy[i]);
    QvDpWrite8(w, 0x57, vx[j]);
    QvDpWrite16B(w, 0x59, vy[j]);
    // The first rising edge starts at the bottom line and turns the writes
    // to the right-edge column.
    if (int16_t(uint16_t(vy[j] - vy[i])) < 0 && QvDpRead16(w, 0xF6) != 0) {
      QvDpWrite16(w, 0x50, uint16_t(QvDpRead16(w, 0x50) + 1));
      QvWramWrite16(w, 0x7E036A, vy[i]);
      QvDpWrite16(w, 0xF6, 0);
    }
    QvFieldPolyEdge(w);
  }

  QvDpWrite16(w, 0x50, uint16_t(QvDpRead16(w, 0x50) - 1));
  const uint16_t base = QvDpRead16(w, 0x50);
  const uint8_t bank = uint8_t(0x7E + (QvDpRead8(w, 0x52) & 1));
  const uint16_t bottom = QvWramRead16(w, 0x7E036A);
  const uint8_t topLine = QvWramRead8(w, 0x7E0368);
  const uint16_t bottomAt = uint16_t(base + 2 * bottom);
  BankWrite16(w, bank, base, 0x0001);
  BankWrite16(w, bank, bottomAt, 0x0001);
  // Lines bottom .. 255 empty. A bottom at line 255 (or past it) has nothing
  // after its own entry; the copy count would wrap to the whole bank.
  if (bottom < 255) QvFieldBytesReplicate(w, bank, bottomAt, uint16_t(bottomAt + 2), uint16_t(509 - 2 * bottom));
  if (topLine != 0) QvFieldBytesReplicate(w, bank, base, uint16_t(base + 2), uint16_t(2 * topLine - 1));
}

// ---- Entries for the overworld and the cut-scenes ----

void QvFieldIrisBuild(QvWram* w, uint8_t mode) {
  if (w) QvFieldCircleTableBuild(w, mode);
}

void QvFieldPolyWindowBuild(QvWram* w) {
  if (w) QvFieldPolyTableBuild(w);
}
