/*
 * Draws a member's status page into a frame by combining the member's 80-byte work-RAM record with
 * pictures and names from the ROM. The page function draws the portrait first, then the name and
 * level, the equipment rows, a table of statistics and the experience figures. Equipment rows take
 * their icon from the item lookup and a lit or grey palette from the chosen slot. The colour mode
 * is shared drawing state, so it is put back to 0 after each equipment row.
 */
#include "menu/menu_status.h"

#include <cstring>

#include "base/le.h"
#include "data/rom_view.h"
#include "data/table_registry.h"
#include "field/field_state.h"
#include "field/wram.h"
#include "menu/menu_context.h"
#include "menu/item_rules_text.h"
#include "menu/menu_prim.h"

const uint32_t qvMenuIconGreyPal[16] = {
    0x00000000, 0xFF4A4231, 0xFF6B6B5A, 0xFF94948C, 0xFF000000, 0xFF4A4231, 0xFF6B6B5A, 0xFF94948C,
    0xFF7B7373, 0xFFE7FFFF, 0xFF73736B, 0xFF635A5A, 0xFF4A4239, 0xFF423931, 0xFF393129, 0xFF101018,
};

// Rows top to bottom, one palette index a pixel.
const uint8_t qvMenuShieldIcon[64] = {
    3, 3, 3, 3, 3, 3, 2, 1,  //
    3, 2, 3, 2, 2, 3, 2, 1,  //
    3, 2, 3, 2, 2, 3, 2, 1,  //
    3, 3, 3, 3, 3, 3, 2, 1,  //
    3, 2, 3, 2, 2, 3, 2, 1,  //
    3, 2, 3, 2, 2, 3, 2, 1,  //
    1, 3, 3, 3, 3, 2, 1, 0,  //
    0, 1, 1, 1, 1, 1, 0, 0,  //
};

// ---- Icons ----

const uint32_t* QvMenuIconPalette() {
  // The buffer is static and refilled with the same words on each call, so a returned pointer
  // stays usable and the caller does not free it.
  static uint32_t pal[16];
  for (int i = 0; i < 16; i++) pal[i] = QvLe32(gen_opt0_pal0 + 4 * i);
  return pal;
}

const uint32_t* QvMenuIconPaletteDim() {
  static uint32_t pal[16];
  // Row 4 begins after four rows of 16 colours at 3 bytes each, at byte 192.
  const uint8_t* row4 = qvMenuChromePal + 4 * 16 * 3;
  for (int i = 0; i < 16; i++) {
    // The fourth byte of a little-endian palette word is its top byte, which is where the alpha
    // goes back below.
    const uint32_t alpha = gen_opt0_pal0[4 * i + 3];
    const uint8_t* rgb = row4 + 3 * i;
    pal[i] = uint32_t(rgb[0]) | uint32_t(rgb[1]) << 8 | uint32_t(rgb[2]) << 16 | alpha << 24;
  }
  return pal;
}

const uint8_t* QvMenuItemIcon(int32_t id) {
  if (id < 0) return nullptr;
  // Name records are 11 bytes apart, so item 3 is looked up 33 bytes past the base.
  const uint8_t first = QvMenuRomExcerptByte(int32_t(QVROMCC_BASE) + 11 * id);
  if (first < 0x20 || first > 0x29) return nullptr;
  // Each icon takes 64 bytes: a first byte of 0x23 picks the fourth icon, at offset 192.
  return gen_opt0_icon_tiles + 64 * (first - 0x20);
}

// ---- Portrait ----

static int32_t RomWord(const QvMenuContext* c, int32_t off) {
  return QvRomByte(c->rom, c->romSize, off) | QvRomByte(c->rom, c->romSize, off + 1) << 8;
}

void QvMenuPortraitDraw(const QvMenuContext* c, uint8_t* frame, int32_t member) {
  // The required length lies past the small tables read below, including the largest offset a byte
  // k can add to them.
  if (!c || !frame || !c->rom || c->romSize <= 0x3FDBE3 || member < 0 || member > 7) return;
  const int32_t tiles = 0x3EFFE0 + 32 * QvRomByte(c->rom, c->romSize, 0x3FCE70 + member);
  QvMenuRomTilesBlit(c, frame, tiles, 6, 6, 120, 24, 0x3F0000 + RomWord(c, 0x3FCE78 + 2 * member));
  // k is a byte offset into the two word tables and is added as it stands, unlike the member
  // number, which is doubled for its own word table.
  const int32_t k = QvRomByte(c->rom, c->romSize, 0x2A2C6 + member);
  const int32_t t = RomWord(c, 0x3FCE88 + k) & 0x3FF;
  // A tile number of 255 or less means there is no second picture. Number 256 gives 0x3FB5E4 +
  // 0x2000 = 0x3FD5E4.
  if (t > 255) QvMenuRomTilesBlit(c, frame, 0x3FB5E4 + 32 * t, 6, 2, 176, 24, 0x3F0000 + RomWord(c, 0x3FCE92 + k));
}

// ---- Status page ----

struct StatRow {
  const char* label;
  // x places the label and end is the x given to the number; offset is the figure's byte in the
  // member record, and kind goes to the capped number drawing unchanged.
  int32_t x, y, end, offset, kind;
};
static const StatRow kStats[] = {
    {"PWR.", 120, 132, 168, 54, 0}, {"SPD.", 176, 132, 232, 56, 1},   {"HIT", 120, 144, 168, 58, 3},
    {"EV.", 176, 144, 232, 59, 4},  {"MAG.", 120, 156, 168, 57, 5},   {"STAM.", 176, 156, 232, 55, 2},
    {"M DEF.", 120, 168, 232, 60, 6},
};

// Equipment slots 0-3 and the record bytes that hold them.
static const int32_t kSlotByte[4] = {41, 39, 40, 42};

void QvMenuStatusPageDraw(const QvMenuContext* c, uint8_t* frame, int32_t member, int32_t litSlot) {
  // The ROM is not required here: the portrait routine tests for it and draws nothing without it.
  if (!c || !frame || !c->wram || member < 0 || member > 7) return;
  const QvWram* w = c->wram;
  const uint32_t r = 0x7E2600 + 80u * uint32_t(member);
  QvMenuPortraitDraw(c, frame, member);
  QvMenuDrawText(c, frame, QvFieldPartyName(member), 176, 48);
  QvMenuDrawText(c, frame, "LEVEL", 176, 64);
  QvMenuDrawCappedNumber(c, frame, QvWramRead8(w, r + 18), 7, 232, 64);

  for (int32_t slot = 0; slot < 4; slot++) {
    const int32_t id = QvWramRead8(w, r + uint32_t(kSlotByte[slot]));
    if (id == 0) continue;  // an empty slot: no icon, no name
    const int32_t y = 80 + 12 * slot;
    // A negative litSlot lights all four rows.
    const int lit = litSlot < 0 || litSlot == slot;
    if (const uint8_t* icon = QvMenuItemIcon(id))
      QvMenuIndexedBlit(frame, icon, 8, 8, 136, y, lit ? QvMenuIconPalette() : qvMenuIconGreyPal);
    char name[16];
    QvMenuItemName(c->rom, c->romSize, id, name, int32_t(sizeof name));
    QvMenuColourModeSet(lit ? 0 : 2);
    QvMenuDrawText(c, frame, name, 144, y);
    QvMenuColourModeSet(0);
  }

  // The equipment screen's stat preview plugs in here: until it does, the
  // record's own figures in the plain colour.
  for (const StatRow& s : kStats) {
    QvMenuColourModeSet(0);
    QvMenuDrawText(c, frame, s.label, s.x, s.y);
    QvMenuDrawCappedNumber(c, frame, QvWramRead8(w, r + uint32_t(s.offset)), s.kind, s.end, s.y);
  }
  QvMenuColourModeSet(0);

  // Experience is three bytes, lowest first: 0x10, 0x27, 0x00 make 0x2710, which is 10,000.
  const int32_t exp = QvWramRead8(w, r + 19) | QvWramRead8(w, r + 20) << 8 | QvWramRead8(w, r + 21) << 16;
  QvMenuDrawText(c, frame, "EXP", 120, 184);
  QvMenuDrawNumber(c, frame, exp, 232, 184);
  QvMenuDrawText(c, frame, "NEXT", 120, 192);
  QvMenuDrawNumber(c, frame, QvWramRead16(w, r + 43), 232, 192);
}
