// The slots' sheet bases, the shadow, the fixed and effect sprite tiles and
// the status icons and looks, read from the program-wide ROM image.
#include "battle/battle_rom_sprites.h"

#include "battle/battle_rom_tables.h"
#include "field/wram.h"

namespace {

constexpr int32_t kSlotSheetBases = 0x0EF17C, kGroupSheetBases = 0x0EF156;
// The last slot's word ends at 0xEF192 and the group table lies lower, so this one length check
// covers both tables.
constexpr int32_t kVramBasesImageMin = 0xEF1A0;
constexpr int32_t kSheetPairA = 0x0CF967, kSheetPairB = 0x0CF977;
// Exactly the end of the second table: 0x0CF977 plus eight 2-byte entries.
constexpr int32_t kSheetPairImageMin = 0xCF987;
constexpr int32_t kShadowPalette = 0x3F9E0A;
// Exactly the end of the three colour words, 6 bytes from 0x3F9E0A.
constexpr int32_t kShadowPaletteImageMin = 0x3F9E10;
constexpr int32_t kShadowTiles = 0x115E82;
constexpr int32_t kFxTiles = 0x110500;
constexpr int32_t kStatusIcons = 0x0CF6D4;
constexpr int32_t kStatusLooks = 0x0CF77F;
constexpr uint32_t kCmb = 0x5E2D;  // the combatants' 128-byte records

// Static storage, so the pointer QvBattleRomShadowTile hands out stays valid after the call.
const uint8_t kBlankTile[32] = {};

const uint8_t* Tile(int32_t off) {
  QvBattleRomView v;
  if (!QvBattleRomViewGet(&v) || !QvBattleRomHolds(v, off, 32)) return nullptr;
  return QvRomBlock(v.bytes, v.len, off, 32);
}

uint8_t Wram(const QvWram* w, uint32_t off) { return QvWramRead8(w, kQvWramBase + off); }

// The look walk; flag null leaves out the flag's case.
void Look(const QvWram* w, int32_t slot, int32_t* cls, int32_t* tint, int32_t* flag) {
  // The outputs are written from these locals at the end, so a null w, a bad slot or an absent
  // image still gives the caller defined values.
  int32_t c = 3, t = -1, f = 0;
  QvBattleRomView v;
  if (w && slot >= 0 && slot <= 10 && QvBattleRomViewGet(&v)) {
    const uint32_t rec = kCmb + 128 * uint32_t(slot);
    int found = 0;
    // Records run until a first byte with bit 7; the image's end stops a
    // walk that finds none.
    for (int32_t at = kStatusLooks; QvBattleRomHolds(v, at, 4); at += 4) {
      const uint8_t index = QvBattleRomAt8(v, at);
      if (index & 0x80) break;
      // The record's first byte picks one of the combatant's bytes from +$1D on, and the second is
      // the mask: index 2 with mask $40 tests bit 6 of +$1F.
      if (!(Wram(w, rec + 0x1D + index) & QvBattleRomAt8(v, at + 1))) continue;
      const uint8_t tintByte = QvBattleRomAt8(v, at + 2), classByte = QvBattleRomAt8(v, at + 3);
      c = classByte == 0xFF ? 3 : classByte;
      t = tintByte & 0x80 ? -1 : tintByte;
      // The class cannot show that a record matched, since a class byte of $FF also ends as 3.
      // This marker keeps such a match from falling into the flag's case below.
      found = 1;
      break;
    }
    if (!found && flag && (Wram(w, rec + 0x02) & 1) && Wram(w, 0xA09B + uint32_t(slot)) == 0) {
      f = 1;
      c = 18;
    }
  }
  if (cls) *cls = c;
  if (tint) *tint = t;
  if (flag) *flag = f;
}

}  // namespace

int QvBattleRomVramBases(int32_t slot, int32_t group, uint16_t* out, uint16_t* out2) {
  QvBattleRomView v;
  if (slot < 0 || slot > 10 || !QvBattleRomViewGet(&v) || v.len < kVramBasesImageMin) return 0;
  if (out) *out = QvBattleRomAt16(v, kSlotSheetBases + 2 * slot);
  // The group wraps where the slot is refused: group 9 reads entry 1.
  if (out2) *out2 = QvBattleRomAt16(v, kGroupSheetBases + 2 * (group & 7));
  return 1;
}

int QvBattleRomSheetPair(int32_t group, uint16_t* out, uint16_t* out2) {
  QvBattleRomView v;
  if (group < 0 || group > 7 || !QvBattleRomViewGet(&v) || v.len < kSheetPairImageMin) return 0;
  if (out) *out = QvBattleRomAt16(v, kSheetPairA + 2 * group);
  if (out2) *out2 = QvBattleRomAt16(v, kSheetPairB + 2 * group);
  return 1;
}

int QvBattleRomShadowPalette(uint16_t out[16]) {
  QvBattleRomView v;
  if (!out || !QvBattleRomViewGet(&v) || v.len < kShadowPaletteImageMin) return 0;
  for (int k = 0; k < 16; k++) out[k] = k >= 13 ? QvBattleRomAt16(v, kShadowPalette + 2 * (k - 13)) : 0;
  return 1;
}

const uint8_t* QvBattleRomShadowTile(int32_t tile) {
  if (tile < 0 || tile > 3) return nullptr;
  // Tiles 2 and 3 look up tiles 0 and 1 as well, so that the blank half is also null when the
  // image cannot supply the shadow.
  const uint8_t* t = Tile(kShadowTiles + 32 * (tile & 1));
  return t && tile >= 2 ? kBlankTile : t;
}

const uint8_t* QvBattleRomFxTile(int32_t index) {
  // The upper bound keeps the offset within 32 bits. The first index accepted, 416, reads at
  // 0x110500 + 0x3400 = 0x113900.
  if (index <= 415 || index > (INT32_MAX - kFxTiles) / 32) return nullptr;
  return Tile(kFxTiles + 32 * index);
}

// The bases already allow for 32 * tile being added, so they are not the addresses of the tiles
// themselves: tile 16 reads 0x3F9B30 + 0x200 = 0x3F9D30, directly after tile 1.
const uint8_t* QvBattleRomObjTile(int32_t tile) {
  int32_t base;
  switch (tile) {
    case 0: case 1: base = 0x3F9CF0; break;
    case 2: case 3: base = 0x115E42; break;
    case 6: case 7: base = 0x115E02; break;
    case 16: case 17: base = 0x3F9B30; break;
    case 18: case 19: base = 0x115CC2; break;
    case 22: case 23: base = 0x115C42; break;
    default: return nullptr;
  }
  return Tile(base + 32 * tile);
}

int QvBattleRomStatusIcon(const QvWram* w, int32_t slot, int32_t* x, int32_t* y, int32_t* tile, int32_t* palette) {
  QvBattleRomView v;
  if (!w || slot < 0 || slot > 10 || !QvBattleRomViewGet(&v)) return 0;
  const uint32_t s = uint32_t(slot);
  const uint8_t state = Wram(w, 0xA4DB + s);
  if (!Wram(w, 0xA48E + s) || state > 3) return 0;
  // The state selects a 4-byte step, but the byte at $A4D0 + slot is added unscaled, as a byte
  // offset: state 2 with 16 there reads at 0x0CF6D4 + 8 + 16 = 0x0CF6EC.
  const int32_t at = kStatusIcons + 4 * state + Wram(w, 0xA4D0 + s);
  if (!QvBattleRomHolds(v, at, 4)) return 0;
  if (x) *x = QvBattleRomAt8(v, at);
  if (y) *y = QvBattleRomAt8(v, at + 1);
  if (tile) *tile = QvBattleRomAt8(v, at + 2) | 0x100;
  // Both bytes carry their palette bits in bits 1-3, and the two are ORed, not added: $06 and $08
  // give 3 | 4 = 7.
  if (palette) *palette = ((Wram(w, 0xA5E3) >> 1) & 7) | ((QvBattleRomAt8(v, at + 3) >> 1) & 7);
  return 1;
}

void QvBattleRomStatusLook(const QvWram* w, int32_t slot, int32_t* cls, int32_t* tint, int32_t* flag) {
  int32_t f = 0;
  // A local takes the flag, so the flag's case, with its class 18, applies even when the caller
  // passes a null flag.
  Look(w, slot, cls, tint, &f);
  if (flag) *flag = f;
}

void QvBattleRomStatusLookPc(const QvWram* w, int32_t slot, int32_t* cls, int32_t* tint) {
  // The null turns off the whole case, not just the output: class 18 can then come only from a
  // look record.
  Look(w, slot, cls, tint, nullptr);
}
