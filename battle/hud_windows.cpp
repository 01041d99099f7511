// The battle's windows at the bottom of the screen, drawn as the game draws
// them: background tile words (tile byte, then attribute byte) written into
// the tilemap buffers of the work RAM, handed to the video side through the
// upload record the vertical blank performs.
#include "battle/hud_windows.h"

#include "battle/battle_rom_tables.h"
#include "battle/battle_techs.h"
#include "battle/battle_wram.h"
#include "battle/hud_messages.h"
#include "battle/screen_bits.h"

namespace {

constexpr uint32_t kParty = 0x0CC0;  // party window, 6 rows of 32 words
// The two attributes differ only in the palette bits (2 for text, 3 for warning); priority and
// tile page are the same.
constexpr uint8_t kAttrText = 0x29;
constexpr uint8_t kAttrWarn = 0x2D;

uint8_t Rd(const QvWram* w, uint32_t off) { return QvBattleRd8(w, off); }
void Wr(QvWram* w, uint32_t off, uint32_t v) { QvBattleWr8(w, off, v); }

void Cell(QvWram* w, uint32_t at, uint8_t tile, uint8_t attr) {
  Wr(w, at, tile);
  Wr(w, at + 1, attr);
}
// A row is 64 bytes and a cell 2: row 1, column 13 is $0CC0 + 64 + 26 = $0D1A.
uint32_t PartyCell(int32_t row, int32_t col) { return kParty + 64u * uint32_t(row) + 2u * uint32_t(col); }

// Folds each value but 1 and 2 to 0, so the result can index the three-entry column tables.
int32_t Layout(const QvWram* w) {
  const uint8_t l = Rd(w, 0x9F20);
  return l == 1 || l == 2 ? l : 0;
}

// The frame rows of one of the two ROM frames, when the image holds all 384 bytes.
void FrameRowsFrom(QvWram* w, int32_t romOff) {
  QvBattleRomView v;
  if (!QvBattleRomViewGet(&v) || !QvBattleRomHolds(v, romOff, 384)) return;
  for (uint32_t i = 0; i < 384; i++) Wr(w, 0x0B40 + i, QvBattleRomAt8(v, romOff + int32_t(i)));
}

// $A10F: the seat's HP in the warning colour (0 HP, or at most an eighth of
// the maximum while the blink phase is on); the HP is left at $9499.
uint8_t SeatAttr(QvWram* w, int32_t seat, uint16_t* recOff) {
  const uint16_t r = QvBattleHudRomWord(0x0CF8ED + 2 * seat);
  QvBattleWr16(w, 0x00A2, r);
  const uint16_t hp = QvBattleRd16(w, 0x5E30u + r);
  QvBattleWr16(w, 0x9499, hp);
  const uint16_t max = QvBattleRd16(w, 0x5E32u + r);
  // The division truncates: with a maximum of 100 the limit is 12, and below 8 it is 0, so only 0
  // HP warns.
  const int warn = hp == 0 || (hp <= max / 8 && QvBattleRd16(w, 0xA110) != 0);
  Wr(w, 0xA10F, warn ? 1 : 0);
  if (recOff) *recOff = r;
  return warn ? kAttrWarn : kAttrText;
}

// Turns the counter left of full into 0-32 filled eighths over four cells. With full 200 and left
// 75, b is 96 and e is 20: two whole cells (0x6F), then 0x67 + 4 = 0x6B for the half cell. At left
// 0 the bar is full and takes the text colour.
void DrawGauge(QvWram* w, int32_t seat) {
  const uint8_t full = Rd(w, 0x9F22 + uint32_t(seat));
  uint8_t left = Rd(w, 0x99DD + uint32_t(seat));
  // A counter above its full value has not started filling: drawn empty, so
  // the cells stay inside the seat's four (it would wrap into 28 cells).
  if (full != 0 && left > full) left = full;
  const uint16_t b = full == 0 ? 0xFFFF : uint16_t(uint32_t(left) * 256u / full);
  const uint8_t e = uint8_t(32 - b / 8);
  const uint32_t at = kParty + QvBattleHudRomWord(0x0CFA35 + 2 * seat) + 0x1A;
  for (uint32_t k = 0; k < 4; k++) Cell(w, at + 2 * k, 0x67, left ? kAttrWarn : kAttrText);
  // e is 0-32 here, or 33 when full is 0: four full cells and the 0x68 after them.
  const uint32_t cells = e / 8u;
  for (uint32_t k = 0; k < cells; k++) Wr(w, at + 2 * k, 0x6F);
  if (e % 8u) Wr(w, at + 2 * cells, 0x67 + e % 8u);
}

// The command highlight k: the attributes of 5 cells in two rows.
void CmdHighlight(QvWram* w, uint8_t k) {
  // The table choice compares a whole word, so $9F21 has to be 0 too for the first one. The step
  // of 2 below leaves the tile bytes as they are.
  const int32_t table = QvBattleRd16(w, 0x9F20) == 1 ? 0x0CFA23 : 0x0CFA29;
  const uint16_t p = QvBattleHudRomWord(table + 2 * (k & 0x7F));
  for (uint32_t i = 0; i <= 8; i += 2) {
    Wr(w, 0x0D00u + p + i, kAttrText);
    Wr(w, kParty + p + i, kAttrText);
  }
}

void CmdCursor(QvWram* w) {
  // Both columns are cleared over all six rows first, since the cursor's previous row is not known
  // here.
  const uint32_t col = 6u * Rd(w, 0x95D5);
  for (int32_t row = 0; row < 6; row++) {
    Wr(w, PartyCell(row, 0) + 2 * col, 0);
    Wr(w, PartyCell(row, 0) + 2 * (col + 1), 0);
  }
  // $A43F is a redraw request, and it is dropped below even when $9609 keeps the cursor hidden.
  if (Rd(w, 0xA43F) && !Rd(w, 0x9609)) {
    const uint8_t idx = Rd(w, 0xA6DD);
    const uint8_t s = Rd(w, 0xA6D9 + uint32_t(idx));
    const uint32_t at =
        kParty + QvBattleHudRomWord(0x0CFADD + 2 * Rd(w, 0x95DC + uint32_t(s))) + 12u * idx;
    Wr(w, at, 0x60);
    Wr(w, at + 2, 0x61);
    Wr(w, at + 64, 0x62);
    Wr(w, at + 66, 0x63);
  }
  Wr(w, 0xA43F, 0);
}

// Draws the command windows of the seats listed at $A6D9, where bit 7 marks an entry without a
// window. If the selected entry $A6DD has none, the first shown one is taken and stored: with 80,
// 01, 80 and index 0 the selection becomes 1. With none shown nothing is drawn.
void CmdWindows(QvWram* w) {
  uint8_t idx = Rd(w, 0xA6DD);
  uint8_t s = idx < 3 ? Rd(w, 0xA6D9 + idx) : 0xFF;
  if (s & 0x80) {
    for (uint8_t j = 0; j < 3 && (s & 0x80); j++) {
      if (!(Rd(w, 0xA6D9 + j) & 0x80)) {
        s = Rd(w, 0xA6D9 + j);
        idx = j;
        Wr(w, 0xA6DD, j);
      }
    }
    if (s & 0x80) return;
  }
  // The only caller tests $A6DE for nonzero first, so this cannot go below 0. At $A6DE = 1 it
  // gives 0, which rules out the grey picture.
  Wr(w, 0x95F1, Rd(w, 0xA6DE) - 1u);
  Wr(w, 0x95D5, s);
  for (uint32_t j = 0; j < 3; j++) {
    const uint8_t seat = Rd(w, 0xA6D9 + j);
    if (seat & 0x80) continue;
    const uint16_t other = QvBattleRd16(w, 0xA115);
    // Grey needs a mark at $9F25 or $9F28 for the seat, and one of three cases: $A117 is 0, $A6DE
    // is 3, or the seat named by $A115 is another one and its entry is hidden.
    const int grey = Rd(w, 0x95F1) && (Rd(w, 0x9F25 + seat) || Rd(w, 0x9F28 + seat)) &&
                     (Rd(w, 0xA117) == 0 || Rd(w, 0xA6DE) == 3 ||
                      (seat != Rd(w, 0xA115) && (Rd(w, 0xA6D9u + other) & 0x80)));
    const int32_t src = grey ? 0x0CFA6B : 0x0CFA41;
    // Windows are 7 cells wide but 6 apart, so neighbours share a column and the one drawn later
    // owns it.
    for (int32_t r = 0; r < 6; r++)
      for (int32_t c = 0; c < 7; c++)
        Cell(w, PartyCell(r, 6 * seat + c), QvBattleHudRomByte(src + 7 * r + c), kAttrText);
  }
  // The windows' frame pieces over the frame rows; a window beside a shown
  // one starts one piece further on.
  QvBattleRomView v;
  // The pieces are 6 rows of 14 bytes from 0x1159FC, which end exactly at 0x115A50.
  if (QvBattleRomViewGet(&v) && v.len >= 0x115A50) {
    int prevShown = 0;
    for (uint32_t j = 0; j < 3; j++) {
      const int shown = !(Rd(w, 0xA6D9 + j) & 0x80);
      if (shown) {
        // Skipping one word keeps the left neighbour's last piece, which lies on the shared
        // column: entry 1 then writes 12 bytes from offset 14 instead of 14 bytes from offset 12.
        const uint32_t f = j > 0 && prevShown ? 1 : 0;
        const uint32_t b = 12 * j + 2 * f;
        for (uint32_t r = 0; r < 6; r++)
          for (uint32_t i = 0; i < 14 - 2 * f; i++)
            Wr(w, 0x0B40 + 64 * r + b + i, QvBattleRomAt8(v, int32_t(0x1159FC + 2 * f + 14 * r + i)));
      }
      prevShown = shown;
    }
  }
  CmdHighlight(w, s);
  // CmdCursor draws only on a request, so it has to be raised before the call.
  Wr(w, 0xA43F, Rd(w, 0xA43F) + 1u);
  CmdCursor(w);
}

// Rewrites one seat's HP and MP over a window that QvBattleHudPartyDraw has already laid out;
// names and separators are not drawn again.
void SeatNumbers(QvWram* w, int32_t seat, int32_t layout) {
  uint16_t r = 0;
  const uint8_t attr = SeatAttr(w, seat, &r);
  static const int32_t kTables[3] = {0x0CFA2F, 0x0CFA35, 0x0CFA3B};
  const uint32_t at = kParty + QvBattleHudRomWord(kTables[layout] + 2 * seat);
  uint8_t d[3];
  QvBattleHudDigits(w, QvBattleRd16(w, 0x5E30u + r), 3, d);
  for (uint32_t k = 0; k < 3; k++) Cell(w, at + 2 * k, d[k], attr);
  // Only the colour of the next three cells follows the HP here; their tiles stay from the whole
  // draw.
  if (layout == 0)
    for (uint32_t k = 3; k < 6; k++) Wr(w, at + 2 * k + 1, attr);
  QvBattleHudDigits(w, QvBattleRd16(w, 0x5E34u + r), 2, d);
  // The distance in bytes matches the whole draw's columns: 29 - 20 = 9 cells in layout 0, and 17
  // - 13 = 23 - 19 = 4 in the others.
  const uint32_t mp = at + (layout == 0 ? 18 : 8);
  Cell(w, mp, d[0], attr);
  Cell(w, mp + 2, d[1], attr);
}

// The rolling update: one seat's numbers a frame, then the gauges.
void RollingUpdate(QvWram* w) {
  const int32_t layout = Layout(w);
  // In layout 1 the HP and MP columns 13-18 fall under the window of seat 2 (columns 12-18), so
  // the numbers pause while the third entry is shown, unless $A09A is set. The seat counter pauses
  // with them.
  if (!(layout == 1 && !(Rd(w, 0xA6DB) & 0x80) && Rd(w, 0xA09A) == 0)) {
    const uint8_t seat = uint8_t((Rd(w, 0xA6E0) + 1u) % 3u);
    Wr(w, 0xA6E0, seat);
    if (Rd(w, 0x96F5 + seat)) SeatNumbers(w, seat, layout);
  }
  if (layout == 0) return;
  for (int32_t s = 0; s < 3; s++)
    if (Rd(w, 0x96F5 + uint32_t(s))) DrawGauge(w, s);
}

// The buffer is static because the returned pointer is kept for the life of the process.
const uint16_t* BuildTemplate() {
  static uint16_t t[12 * 32];
  QvBattleHudWindowMapInit(t);
  return t;
}

}  // namespace

// Reads 0 when there is no image or the offset is outside it, so a caller cannot tell that from a
// real 0.
uint8_t QvBattleHudRomByte(int32_t off) {
  QvBattleRomView v;
  if (!QvBattleRomViewGet(&v) || !QvBattleRomHolds(v, off, 1)) return 0;
  return QvBattleRomAt8(v, off);
}

// Low byte first; each half is checked by itself, so a word cut off by the image's end keeps its
// low byte.
uint16_t QvBattleHudRomWord(int32_t off) {
  return uint16_t(QvBattleHudRomByte(off) | QvBattleHudRomByte(off + 1) << 8);
}

// Splits value into digit tiles by repeated subtraction and writes as many entries of out as there
// are places (2 or 3). The value has to be below 100 or 1000 to match, else the top digit runs
// past 9 in the tile table. It also overwrites the HP that SeatAttr left at $9499.
void QvBattleHudDigits(QvWram* w, uint16_t value, int32_t places, uint8_t out[3]) {
  uint16_t v = value;
  uint32_t h = 0, t = 0;
  if (places == 3)
    while (v >= 100) v = uint16_t(v - 100), h++;
  while (v >= 10) v = uint16_t(v - 10), t++;
  QvBattleWr16(w, 0x9499, uint16_t(v - 10));
  uint8_t tiles[3];
  tiles[0] = QvBattleHudRomByte(0x0CF903 + int32_t(h));
  tiles[1] = QvBattleHudRomByte(0x0CF903 + int32_t(t));
  tiles[2] = QvBattleHudRomByte(0x0CF903 + int32_t(v));
  if (places == 3) {
    // Tile 0x73 counts as a leading zero and is blanked. The middle digit goes only if the first
    // is blank, so 105 keeps its zero, and the last digit stays, so 0 is still shown.
    if (tiles[0] == 0x73) tiles[0] = 0xFF;
    if (tiles[0] == 0xFF && tiles[1] == 0x73) tiles[1] = 0xFF;
    Wr(w, 0x949D, tiles[0]);
  } else if (tiles[1] == 0x73) {
    tiles[1] = 0xFF;
  }
  Wr(w, 0x949E, tiles[1]);
  Wr(w, 0x949F, tiles[2]);
  const int32_t first = places == 3 ? 0 : 1;
  for (int32_t k = first; k < 3; k++) out[k - first] = tiles[k];
}

void QvBattleHudFrameTiles(QvWram* w) {
  if (w) FrameRowsFrom(w, 0x115800);
}

void QvBattleHudFrameTilesSecond(QvWram* w) {
  if (w) FrameRowsFrom(w, 0x115A50);
}

// Fills one record whose fields lie six bytes apart. There is no queue: a second call before the
// upload replaces the first one's source.
void QvBattleHudUploadSet(QvWram* w, uint32_t src) {
  if (!w) return;
  Wr(w, 0x9EEA, 1);
  Wr(w, 0x9EF0, 0x18);
  Wr(w, 0x9EF6, src & 0xFF);
  Wr(w, 0x9EFC, src >> 8 & 0xFF);
  // The low buffers are reachable through bank 0, which mirrors the first 8 KB of work RAM; $A6E1
  // lies above that and needs bank $7E.
  Wr(w, 0x9F02, src == 0xA6E1 ? 0x7E : 0);
  Wr(w, 0x9F08, 0x80);
  Wr(w, 0x9F0E, 1);
  Wr(w, 0x9F14, 0x20);
  Wr(w, 0x9F1A, 0x78);
  Wr(w, 0x00A0, 0x80);
}

// Turns up to 16 codes at $94A0 into glyphs there and marks for the row above at $94B0. The input
// is copied away first because the output covers it. Codes 64 and 105 both become glyph 128, with
// marks 0x71 and 0x72; a 0 code leaves the rest blank.
void QvBattleHudTwoRowText(QvWram* w) {
  if (!w) return;
  QvBattleCopy(w, 0x94C0, 0x94A0, 16);
  QvBattleFill(w, 0x94A0, 32, 0xFF);
  for (uint32_t k = 0; k < 16; k++) {
    const uint8_t c = Rd(w, 0x94C0 + k);
    if (c == 0) break;
    uint8_t glyph = c, mark = 0xFF;
    if (c >= 64 && c <= 104) {
      glyph = uint8_t(c + 64);
      mark = 0x71;
    } else if (c >= 105 && c <= 114) {
      glyph = uint8_t(c + 23);
      mark = 0x72;
    }
    Wr(w, 0x94A0 + k, glyph);
    Wr(w, 0x94B0 + k, mark);
  }
}

// The party window drawn whole.
void QvBattleHudPartyDraw(QvWram* w) {
  if (!w) return;
  // Tile 0 with the text attribute everywhere, so the header and cursor below can write tile bytes
  // alone.
  for (uint32_t i = 0; i < 192; i++) QvBattleWr16(w, kParty + 2 * i, 0x2900);
  const int32_t layout = Layout(w);
  static const int32_t kHeader[3][4] = {{20, 21, 29, 30}, {13, 14, 17, 18}, {19, 20, 23, 24}};
  static const uint8_t kHeaderTile[4] = {0x64, 0x66, 0x65, 0x66};
  for (int32_t k = 0; k < 4; k++) Wr(w, PartyCell(0, kHeader[layout][k]), kHeaderTile[k]);
  static const int32_t kNameCol[3] = {13, 20, 13};
  static const int32_t kHpCol[3] = {20, 13, 19};
  static const int32_t kMpCol[3] = {29, 17, 23};
  for (int32_t s = 0; s < 3; s++) {
    if (!Rd(w, 0x96F5 + uint32_t(s))) continue;
    const int32_t row = 2 * s;
    const uint32_t n = QvBattleHudRomByte(0x0CF837 + s);
    for (int32_t k = 0; k < 5; k++) {
      Cell(w, PartyCell(row + 1, kNameCol[layout] + k), Rd(w, 0x9412 + n + uint32_t(k)), kAttrWarn);
      Cell(w, PartyCell(row, kNameCol[layout] + k), Rd(w, 0x9417 + n + uint32_t(k)), kAttrWarn);
    }
    uint16_t r = 0;
    const uint8_t attr = SeatAttr(w, s, &r);
    uint8_t d[3];
    QvBattleHudDigits(w, QvBattleRd16(w, 0x5E30u + r), 3, d);
    for (int32_t k = 0; k < 3; k++) Cell(w, PartyCell(row + 1, kHpCol[layout] + k), d[k], attr);
    Cell(w, PartyCell(row + 1, kHpCol[layout] + 3), layout == 0 ? 0xE0 : 0x5F, attr);
    if (layout == 0) {
      QvBattleHudDigits(w, QvBattleRd16(w, 0x5E32u + r), 3, d);
      for (int32_t k = 0; k < 3; k++) Cell(w, PartyCell(row + 1, 24 + k), d[k], attr);
    }
    QvBattleHudDigits(w, QvBattleRd16(w, 0x5E34u + r), 2, d);
    for (int32_t k = 0; k < 2; k++) Cell(w, PartyCell(row + 1, kMpCol[layout] + k), d[k], attr);
    if (layout != 0) {
      // End pieces on either side of the gauge's four cells; layout 0 has no gauge.
      Cell(w, PartyCell(row + 1, 25), 0x5D, kAttrText);
      Cell(w, PartyCell(row + 1, 30), 0x5E, kAttrText);
      DrawGauge(w, s);
    }
  }
  // Shown names are packed upwards: with flags 1, 0, 1 the third takes the second pair of rows.
  int32_t row = 0;
  for (uint32_t k = 0; k < 3; k++) {
    if (!Rd(w, 0x98CC + k)) continue;
    for (int32_t i = 0; i < 11; i++) {
      Cell(w, PartyCell(row + 1, 1 + i), Rd(w, 0xACBC + 24 * k + uint32_t(i)), kAttrText);
      Cell(w, PartyCell(row, 1 + i), Rd(w, 0xACC8 + 24 * k + uint32_t(i)), kAttrText);
    }
    row += 2;
  }
  if (Rd(w, 0xA6DE)) {
    if (Rd(w, 0xA86B)) {
      if (Rd(w, 0xA62D) != Rd(w, 0xA0D7)) {
        CmdHighlight(w, Rd(w, 0xA62D));
        // A value unlike the usual $A6DD makes the next tick draw the window whole again.
        Wr(w, 0xA6DF, 0xFE);
      }
    } else if (Rd(w, 0x95DB) == 0) {
      CmdWindows(w);
    }
  }
}

void QvBattleHudRedraw(QvWram* w) {
  if (!w || Rd(w, 0x95DB)) return;
  Wr(w, 0xA6DF, Rd(w, 0xA6DD));
  // The frame goes first, because the command windows lay their own pieces over these rows.
  QvBattleHudFrameTiles(w);
  QvBattleHudPartyDraw(w);
  if (Rd(w, 0x95D5) & 0x80) QvBattleHudFrameTiles(w);
  QvBattleHudUploadSet(w, kParty);
  Wr(w, 0x99E2, Rd(w, 0x99E2) + 1u);
}

// The per-frame HUD update.
void QvBattleHudTick(QvBattleContext* ctx) {
  if (!ctx || !ctx->wram) return;
  QvWram* w = ctx->wram;
  const uint8_t state = Rd(w, 0x95DB);
  if (state == 1) {
    QvBattleMenuTechGrey(ctx, Rd(w, 0x95D5), nullptr, 1);
    QvBattleHudTechDetail(ctx);
    return;
  }
  if (state) return;
  const uint8_t shown = Rd(w, 0xA6DD);
  if (shown == Rd(w, 0xA6DF)) {
    RollingUpdate(w);
    // The rolling path does not go through CmdWindows, so a cursor move asked for through $A43F is
    // served here.
    if (Rd(w, 0xA43F) && !(shown & 0x80)) CmdCursor(w);
  } else {
    // Stored before the draw, which may itself change $A6DF or $A6DD; the difference then brings
    // another whole draw next tick.
    Wr(w, 0xA6DF, shown);
    QvBattleHudFrameTiles(w);
    QvBattleHudPartyDraw(w);
  }
  // The rolling path leaves the frame rows alone, so with no seat selected this removes command
  // window pieces from an earlier draw.
  if (Rd(w, 0x95D5) & 0x80) QvBattleHudFrameTiles(w);
  QvBattleHudUploadSet(w, kParty);
  Wr(w, 0x99E2, Rd(w, 0x99E2) + 1u);
}

// The cursor blink and the colour cycle of the window frame.
void QvBattleHudCursorCycle(QvBattleContext* ctx) {
  if (!ctx || !ctx->wram) return;
  QvWram* w = ctx->wram;
  const uint8_t n = Rd(w, 0xA112);
  Wr(w, 0xA112, n - 1u);
  // Tests the value before the decrement, so the phase SeatAttr reads at $A110 flips every 12
  // calls.
  if (n == 1) {
    Wr(w, 0xA110, Rd(w, 0xA110) ? 0 : 1);
    Wr(w, 0xA112, 12);
  }
  QvBattleHudTintCycle(ctx);
  // Steps run 0-61, two bytes each: 124 bytes from 0x115980, ending at the 0x1159FC tested below.
  const uint8_t s = Rd(w, 0xA4EF) >= 61 ? 0 : uint8_t(Rd(w, 0xA4EF) + 1);
  Wr(w, 0xA4EF, s);
  QvBattleRomView v;
  if (!QvBattleRomViewGet(&v) || v.len < 0x1159FC) return;
  // Exclusive or: the two flags cancel when both are set.
  const int one = ((Rd(w, 0x9F46) & 0x08) != 0) != (Rd(w, 0xA101) != 0);
  const uint32_t dst = one ? 0x23BC : 0x233C;
  Wr(w, dst, QvBattleRomAt8(v, 0x115980 + 2 * s));
  Wr(w, dst + 1, QvBattleRomAt8(v, 0x115981 + 2 * s));
}

void QvBattleHudFrameCount(QvBattleContext* ctx) {
  if (!ctx || !ctx->wram) return;
  QvWram* w = ctx->wram;
  const uint8_t n = uint8_t(Rd(w, 0x9931) + 1);
  Wr(w, 0x9931, n);
  // Moves on at every fourth call, when the new count is a multiple of 4.
  if ((n & 3) == 0) Wr(w, 0x993A, Rd(w, 0x993A) + 1u);
}

// Builds 12 rows of 32 words, so t needs room for 384. Rows 1 and 2 hold consecutive text tiles,
// rows 4-6 a box frame, and the rest stays blank.
void QvBattleHudWindowMapInit(uint16_t* t) {
  if (!t) return;
  for (uint32_t i = 0; i < 12 * 32; i++) t[i] = 0x29FF;
  for (uint16_t c = 0; c < 16; c++) {
    t[32 + c] = uint16_t(0x2900 | c);
    t[32 + 16 + c] = uint16_t(0x2900 | (0x30 + c));
    t[64 + c] = uint16_t(0x2900 | (0x10 + c));
    t[64 + 16 + c] = uint16_t(0x2900 | (0x40 + c));
  }
  uint16_t* top = t + 4 * 32;
  uint16_t* mid = t + 5 * 32;
  uint16_t* bot = t + 6 * 32;
  top[0] = 0x00F0, top[1] = 0x00F1, top[30] = 0x00F2, top[31] = 0x00F3;
  bot[0] = 0x00F8, bot[1] = 0x00F9, bot[30] = 0x00FA, bot[31] = 0x00FB;
  for (int32_t k = 2; k < 30; k += 2) {
    top[k] = 0x00F2, top[k + 1] = 0x00F1;
    bot[k] = 0x00FA, bot[k + 1] = 0x00F9;
  }
  static const uint16_t kMid[4] = {0x00FC, 0x00FD, 0x03FC, 0x03FD};
  mid[0] = 0x00F4;
  for (int32_t k = 1; k < 29; k++) mid[k] = kMid[(k - 1) % 4];
  mid[29] = 0x00FC, mid[30] = 0x00FD, mid[31] = 0x00F5;
}

// Built on the first call and shared from then on.
const uint16_t* QvBattleHudWindowTilemap() {
  static const uint16_t* t = BuildTemplate();
  return t;
}

void QvBattleHudWindowMapInitWram(QvWram* w) {
  if (!w) return;
  const uint16_t* t = QvBattleHudWindowTilemap();
  // Takes 768 bytes, $7FFD up to $82FC.
  for (uint32_t i = 0; i < 12 * 32; i++) QvBattleWr16(w, 0x7FFD + 2 * i, t[i]);
}
