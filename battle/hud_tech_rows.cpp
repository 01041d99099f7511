// The tech list window ($0E80), the detail rows ($99E3) and the tech detail
// window ($A6E1) that shows them with the participants' MP and costs.
#include "battle/battle_wram.h"
#include "battle/hud_messages.h"
#include "battle/hud_windows.h"

namespace {

constexpr uint8_t kAttrText = 0x29;
constexpr uint8_t kAttrWarn = 0x2D;

uint8_t Rd(const QvWram* w, uint32_t off) { return QvBattleRd8(w, off); }
void Wr(QvWram* w, uint32_t off, uint32_t v) { QvBattleWr8(w, off, v); }

void Cell(QvWram* w, uint32_t at, uint8_t tile, uint8_t attr) {
  Wr(w, at, tile);
  Wr(w, at + 1, attr);
}

// count codes of the ROM at off, ended by a 0 code, through the two-row text.
void NameRows(QvWram* w, int32_t off, uint32_t count) {
  for (uint32_t k = 0; k < count; k++) Wr(w, 0x94A0 + k, QvBattleHudRomByte(off + int32_t(k)));
  Wr(w, 0x94A0 + count, 0);
  QvBattleHudTwoRowText(w);
}

void Erase(QvWram* w, uint32_t at, uint32_t cells) {
  for (uint32_t k = 0; k < cells; k++) Cell(w, at + 2 * k, 0xFF, kAttrWarn);
}

}  // namespace

// Three rows of the tech list from entry first.
void QvBattleHudTechRows(QvWram* w, int32_t first) {
  if (!w) return;
  QvBattleFill(w, 0x0E80, 384, 0);
  const uint32_t base = 0x1580 + 5u * uint8_t(first);
  const uint8_t seatMask = QvBattleHudRomByte(0x0CF9FB + Rd(w, 0x95D5));
  for (uint32_t i = 0; i < 3; i++) {
    const uint32_t e = base + 5 * i;
    const uint8_t tech = Rd(w, e), flags = Rd(w, e + 2), cost = Rd(w, e + 3), mask = Rd(w, e + 4);
    if (cost == 0 || tech == 0) continue;
    const uint8_t attr = (flags & 0x80) && (mask & seatMask) == 0 ? kAttrWarn : kAttrText;
    const uint32_t up = 0x0E80 + 128 * i, low = up + 64;
    NameRows(w, 0x0C0B5F + 11 * tech, 11);
    for (uint32_t k = 0; k < 10; k++) Cell(w, low + 2 * (3 + k), Rd(w, 0x94A0 + k), attr);
    for (uint32_t k = 0; k < 11; k++) Cell(w, up + 2 * (3 + k), Rd(w, 0x94B0 + k), attr);
    Cell(w, low + 2 * 14, 0x5F, attr);
    uint8_t d[3];
    QvBattleHudDigits(w, cost, 2, d);
    Cell(w, low + 2 * 15, d[0], attr);
    Cell(w, low + 2 * 16, d[1], attr);
    static const uint8_t kLabel[4] = {0xA8, 0xCD, 0xBE, 0xC6};
    for (uint32_t k = 0; k < 4; k++) Cell(w, low + 2 * (22 + k), kLabel[k], attr);
  }
}

void QvBattleHudTechRowsReset(QvWram* w, int32_t first) {
  if (!w) return;
  QvBattleHudTechRows(w, first);
  QvBattleWr16(w, 0x991F, 0xFFFF);
}

// Four entries of the detail list at $94D0 into the 64-byte rows at $99E3.
void QvBattleHudTechRowsFrom(QvWram* w) {
  if (!w) return;
  const uint8_t s = Rd(w, 0x95D5);
  const uint8_t first = uint8_t(QvBattleHudRomByte(0x0CF38C + s) + Rd(w, 0x95EB + uint32_t(s)));
  for (uint32_t j = 0; j < 4; j++) {
    const uint8_t v = Rd(w, 0x94D0 + uint8_t(first + j));
    const uint32_t d = 128 * j;
    QvBattleFill(w, 0x94A0, 32, 0xFF);
    if (v == 0xFF || v == 0xFE || v == 0xFC || v == 0xFD) {
      Erase(w, 0x9A29 + d, 3);
      Erase(w, 0x99E9 + d, 3);
      Erase(w, 0x9A29 + d, 18);
      if (v == 0xFC || v == 0xFD) {
        const int32_t text = v == 0xFD ? 0x0CFB5D : 0x0CFB4B;
        for (uint32_t k = 0; k < 18; k++) Cell(w, 0x9A29 + d + 2 * k, QvBattleHudRomByte(text + int32_t(k)), kAttrWarn);
      }
      continue;
    }
    if (v != 0xFB) NameRows(w, 0x0C15C4 + 11 * v, 11);
    Erase(w, 0x9A29 + d, 3);
    Erase(w, 0x99E9 + d, 3);
    for (uint32_t k = 0; k < 11; k++) {
      Cell(w, 0x9A2F + d + 2 * k, Rd(w, 0x94A0 + k), kAttrWarn);
      Cell(w, 0x99EF + d + 2 * k, Rd(w, 0x94B0 + k), kAttrWarn);
    }
    Erase(w, 0x9A45 + d, 4);
    Erase(w, 0x9A05 + d, 4);
  }
}

// The tech detail window: the detail rows' tiles, the labels, the
// party's MP and the selected tech's costs.
void QvBattleHudTechDetail(QvBattleContext* ctx) {
  if (!ctx || !ctx->wram) return;
  QvWram* w = ctx->wram;
  QvBattleHudTechRowsFrom(w);
  for (uint32_t i = 0; i < 192; i++) Wr(w, 0xA6E1 + 2 * i, Rd(w, 0x99E3 + 2 * i));
  for (uint32_t r = 0; r < 6; r++)
    for (uint32_t j = 0; j < 9; j++) Wr(w, 0xA70B + 64 * r + 2 * j, QvBattleHudRomByte(0x0CFA95 + int32_t(9 * r + j)));
  uint8_t d[3];
  for (uint32_t s = 0; s < 3; s++) {
    const uint32_t at = 0xA751 + 128 * s;
    if (Rd(w, 0x96F5 + s)) {
      QvBattleHudDigits(w, QvBattleRd16(w, 0x5E34 + 128 * s), 2, d);
      Wr(w, at, d[0]);
      Wr(w, at + 2, d[1]);
    } else {
      Wr(w, at + 6, 0xFF);
    }
  }
  const uint8_t seat = Rd(w, 0x95D5);
  const uint8_t idx = uint8_t(QvBattleHudRomByte(0x0CF38C + seat) + Rd(w, 0x95EB + uint32_t(seat)) +
                              Rd(w, 0x95DF + uint32_t(seat)));
  const uint8_t entry = Rd(w, 0x9551 + idx);
  if (entry == 0xFF) {
    QvBattleFill(w, 0x9EE3, 7, 0xFF);
  } else {
    const uint32_t src = 0x1A80u + QvBattleHudRomWord(0x0CF395 + 2 * seat) + QvBattleHudRomByte(0x0CF3A1 + entry);
    QvBattleCopy(w, 0x9EE3, src, 7);
  }
  static const uint32_t kCost[3] = {0x9EE6, 0x9EE8, 0x9EE9};
  for (uint32_t k = 0; k < 3; k++) {
    const uint8_t c = Rd(w, kCost[k]);
    if (c & 0x80) continue;
    QvBattleHudDigits(w, c, 2, d);
    Wr(w, 0xA75B + 128 * k, d[0]);
    Wr(w, 0xA75D + 128 * k, d[1]);
  }
  QvBattleHudDetailCursorErase(w);
  if (!Rd(w, 0x9609)) {
    const uint32_t at = 0xA6E1u + QvBattleHudRomWord(0x0CFAE3 + 2 * Rd(w, 0x95DF + uint32_t(seat)));
    Wr(w, at, 0x60);
    Wr(w, at + 2, 0x61);
    Wr(w, at + 64, 0x62);
    Wr(w, at + 66, 0x63);
  }
  if (Rd(w, 0xA0DB) & 0x80) QvBattleHudMsgShow(ctx, Rd(w, 0x9EE3));
  QvBattleHudUploadSet(w, 0xA6E1);
  if (Rd(w, 0xA86A)) {
    QvBattleHudFrameTilesSecond(w);
    Wr(w, 0x99E2, Rd(w, 0x99E2) + 1u);
    Wr(w, 0xA86A, 0);
  }
}

void QvBattleHudDetailCursorErase(QvWram* w) {
  if (!w) return;
  // The cursor's two columns sit where row 0's cursor goes.
  const uint32_t col = QvBattleHudRomWord(0x0CFAE3) & 0x3E;
  for (uint32_t r = 0; r < 6; r++) {
    Wr(w, 0xA6E1 + 64 * r + col, 0);
    Wr(w, 0xA6E1 + 64 * r + col + 2, 0);
  }
}

// The list cursor's four tiles at row r's place in the tech list window.
static void TechListCursorTiles(QvWram* w, uint32_t row, const uint8_t tiles[4], uint8_t attr) {
  const uint32_t p = QvBattleHudRomWord(0x0CFAE9 + 2 * int32_t(row));
  const uint32_t at[4] = {0x0E80, 0x0E82, 0x0EC0, 0x0EC2};
  for (int32_t k = 0; k < 4; k++) {
    Wr(w, (at[k] + p) & 0xFFFF, tiles[k]);
    if (attr) Wr(w, (at[k] + p + 1) & 0xFFFF, attr);
  }
}

// C1 tech list cursor: the scroll marks of the list's state $95E6 and the
// cursor moved to row $95E5; $991F and $9920 keep what was drawn.
void QvBattleHudTechListCursor(QvWram* w) {
  if (!w) return;
  const uint8_t state = Rd(w, 0x95E6);
  const int marks = state != Rd(w, 0x9920);
  if (marks) {
    const uint16_t upper = state == 0 ? 0xA9FF : 0x297F;
    const uint16_t lower = state == 0 ? 0xA97F : state == 0xFA ? 0x29FF : 0xA97F;
    QvBattleWr16(w, 0x0EFC, upper);
    QvBattleWr16(w, 0x0FFC, lower);
  }
  const uint8_t row = Rd(w, 0x95E5), old = Rd(w, 0x991F);
  if (row == old) {
    if (!marks) return;
    Wr(w, 0x9920, state);
  } else {
    static const uint8_t kBlank[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    TechListCursorTiles(w, old & 0x80 ? 0 : old, kBlank, 0);
  }
  Wr(w, 0x991F, row);
  static const uint8_t kCursor[4] = {0x60, 0x61, 0x62, 0x63};
  TechListCursorTiles(w, row, kCursor, 0x29);
  QvBattleHudUploadSet(w, 0x0E80);
}
