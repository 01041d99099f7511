// The effect staging: the schedule that spreads an effect's loads over the
// frames before it plays, the loads themselves (header, graphics blocks, the
// layer map and its copy, palettes) and the acting combatant's header.
#include "battle/effect_staging.h"

#include <cstdio>
#include <cstring>

#include "base/env_switch.h"
#include "battle/action_runner.h"
#include "battle/asc_movers.h"
#include "battle/battle_trace.h"
#include "battle/battle_wram.h"
#include "battle/effect_programs.h"
#include "battle/effect_sprites.h"
#include "data/rom_image.h"
#include "data/rom_view.h"
#include "field/wram.h"

// ROM tables of the effects.
static constexpr int32_t kFxHeaders = 0x116240;    // 4 bytes an effect
static constexpr int32_t kFxLayouts = 0x11A233;    // 6 bytes an effect
// Two-byte pointers into kBankD1, indexed by the record number at $C9FE.
static constexpr int32_t kMapRecordPtrs = 0x11A575;
static constexpr int32_t kBankD1 = 0x110000;
static constexpr int32_t kTileBank = 0x0F0000;
static constexpr int32_t kPartDest = 0x0EEFF2;
// Records of 8 bytes, of which the first 6, three colours, are used.
static constexpr int32_t kFxPalettes = 0x116002;
static constexpr int32_t kColumnOffsets = 0x0EF046;
static constexpr int32_t kPlaneMaskA = 0x0EF03E;
static constexpr int32_t kPlaneMaskB = 0x0FE200;
static constexpr int32_t kBitReverse = 0x00FD00;

static constexpr uint32_t kBuild = 0x2D00;      // tile build area, 64 tiles of 16 bytes
static constexpr uint32_t kMapArea = 0xD000;    // the layer map, to the end of bank $7E
static constexpr uint32_t kBankEnd = 0x10000;

static QvEnvSwitch g_ascTraceSw{"QV_BATTLE_ASCTRACE"};

namespace {

// A bounds-checked view of the ROM image: a read outside it gives 0, and words are low byte first.
// Offsets are 64-bit so that sums made from table values cannot overflow before the check.
struct Rom {
  const uint8_t* bytes = nullptr;
  int32_t len = 0;
  explicit operator bool() const { return bytes != nullptr && len > 0; }
  uint8_t At8(int64_t off) const { return off >= 0 && off < len ? QvRomByte(bytes, len, int32_t(off)) : 0; }
  uint16_t At16(int64_t off) const { return uint16_t(At8(off) | At8(off + 1) << 8); }
  bool Holds(int64_t off, int64_t n) const { return off >= 0 && n >= 0 && off + n <= len; }
};

Rom RomGet() {
  Rom r;
  r.bytes = QvRomImageGet(&r.len);
  return r;
}

}  // namespace

// An effect without a layer needs just its header, so the loaders below skip tiles, map and
// palettes for ids 123-127 and 134.
int32_t QvBfxHasLayer(int32_t id) { return id == 134 || (id >= 123 && id <= 127) ? 0 : 1; }

// Id 136 stands for three effects: it stays 136 when $A018 is 7, else becomes 137 when $A017 is 7,
// else 138. Load steps resolve the id afresh, so both bytes must hold still while an effect is
// being staged.
int32_t QvBfxIdResolve(const QvWram* w, int32_t id) {
  if (id != 136 || !w) return id;
  if (QvBattleRd8(w, 0xA018) == 7) return 136;
  return QvBattleRd8(w, 0xA017) == 7 ? 137 : 138;
}

// Bit 6 of $C9FC becomes bit 8 of the number: 0x42 and 0x10 give 0x110. QvBfxMapDecode clears that
// bit, so the number must be read before the decode.
int32_t QvBfxMapNumber(const QvWram* w) {
  if (!w) return 0;
  return (QvBattleRd8(w, 0xC9FC) & 0x40) << 2 | QvBattleRd8(w, 0xC9FD);
}

// ---- Load steps ----

// The first load step.
void QvBfxLoadBegin(QvBattleContext* ctx, int32_t id) {
  if (!ctx || !ctx->wram) return;
  QvWram* w = ctx->wram;
  QvBattleWr8(w, 0x5D9B, 0);
  QvBattleWr8(w, 0xCCA2, uint32_t(QvBfxIdResolve(w, id)));
  QvBattleWr8(w, 0xCD28, 0);
  QvBattleFill(w, 0xCD39, 4, 0);
  QvBattleFill(w, 0xCC93, 4, 0);
  QvBattleFill(w, 0xCC91, 2, 0);
  QvBattleWr8(w, 0xCD38, 0);
}

void QvBfxLoadLayers(QvBattleContext* ctx) {
  if (!ctx || !ctx->wram) return;
  QvWram* w = ctx->wram;
  QvBattleWr16(w, 0xBE8B, 0);
  // With bit 0 of $2A21 set just bit 1 is cleared and the other layers stay as they were (0x17
  // becomes 0x15); otherwise the whole byte is replaced.
  if (QvBattleRd8(w, 0x2A21) & 0x01) QvBattleWr8(w, 0xBE89, QvBattleRd8(w, 0xBE89) & 0xFD);  // layer 2 off
  else QvBattleWr8(w, 0xBE89, 0x13);
}

void QvBfxLoadMathClear(QvBattleContext* ctx) {
  if (!ctx || !ctx->wram) return;
  QvBattleFill(ctx->wram, 0xBE91, 4, 0);
}

void QvBfxLoadHeader(QvBattleContext* ctx, int32_t id) {
  if (!ctx || !ctx->wram) return;
  const Rom rom = RomGet();
  if (!rom) return;
  QvWram* w = ctx->wram;
  const int32_t fx = QvBfxIdResolve(w, id) & 0xFF;
  QvBattleWr8(w, 0xCCA2, uint32_t(fx));
  // $CA93-$CA94 receive the program ids that QvBfxProgArm needs, $CA95-$CA96 the palette ids for
  // QvBfxPalLoad.
  for (uint32_t i = 0; i < 4; i++) QvBattleWr8(w, 0xCA93 + i, rom.At8(kFxHeaders + 4 * fx + int32_t(i)));
  QvBattleFill(w, 0xCD1F, 4, 0xFF);
  // $C9FC holds the chunk count and bit 8 of the map number, $C9FD its low byte, $C9FE-$C9FF the
  // first map record and $CA01 the rows a chunk. The decode uses up the count and the record
  // number, so another decode needs the header loaded again.
  for (uint32_t i = 0; i < 6; i++) QvBattleWr8(w, 0xC9FC + i, rom.At8(kFxLayouts + 6 * fx + int32_t(i)));
  const uint8_t b4 = QvBattleRd8(w, 0xCA00), b5 = QvBattleRd8(w, 0xCA01);
  QvBattleWr8(w, 0xCA33, b4);
  QvBattleWr8(w, 0xCA1B, b4);
  QvBattleWr8(w, 0xCA34, b5);
  QvBattleWr8(w, 0xCA1C, b5);
  QvBattleWr8(w, 0xCD04, 31);
  if (QvBfxHasLayer(fx)) {
    QvBattleWr8(w, 0xBC87, 0x7C);
    QvBattleWr8(w, 0xBE99, 0x49);
    QvBattleWr16(w, 0xBE8B, 0x1717);
    // The object loads keep their piece cursor in this same byte, so they must be finished before
    // a layered effect's header is loaded.
    QvBattleWr8(w, 0xCACE, 0);
  }
}

// The 2bpp tiles of graphics part a: each tile word names a 16-byte tile of
// bank EF/F0, flipped (bit 15) and mirrored (bit 14) as it goes in.
void QvBfxTilesBuild(QvBattleContext* ctx, int32_t a) {
  if (!ctx || !ctx->wram) return;
  const Rom rom = RomGet();
  if (!rom) return;
  QvWram* w = ctx->wram;
  // The offset wraps within the bank: a = 0 starts at 0x0F8000 and a = 0x200 at 0x0F0000. One step
  // of a is 64 bytes, half of a list of 64 words.
  const int32_t list = kTileBank + int32_t(uint16_t(64 * a - 0x8000));
  for (int32_t i = 0; i < 64; i++) {
    const uint16_t word = rom.At16(list + 2 * i);
    const int32_t src = kTileBank + 8 * (word & 0x1FFF);
    const uint32_t dst = kBuild + 16u * uint32_t(i);
    for (int32_t b = 0; b < 16; b++)
      if (rom.Holds(src + b, 1)) QvBattleWr8(w, dst + uint32_t(b), rom.At8(src + b));
    if (word & 0x8000) {
      for (uint32_t r = 0; r < 4; r++) {
        const uint32_t top = dst + 2 * r, bottom = dst + 14 - 2 * r;
        for (uint32_t k = 0; k < 2; k++) {
          const uint8_t t = QvBattleRd8(w, top + k);
          QvBattleWr8(w, top + k, QvBattleRd8(w, bottom + k));
          QvBattleWr8(w, bottom + k, t);
        }
      }
    }
    if (word & 0x4000)
      for (uint32_t b = 0; b < 16; b++) QvBattleWr8(w, dst + b, rom.At8(kBitReverse + QvBattleRd8(w, dst + b)));
  }
}

void QvBfxLoadPart(QvBattleContext* ctx, int32_t part) {
  if (!ctx || !ctx->wram || part < 0 || part > 3) return;
  const Rom rom = RomGet();
  if (!rom) return;
  QvWram* w = ctx->wram;
  if (part > 0) {
    QvBattleWr8(w, 0xCD0C, QvBattleRd8(w, 0xCD0C) + 1u);
    QvBattleWr8(w, 0xCACE, QvBattleRd8(w, 0xCACE) + 1u);
  }
  // A part's list is 128 bytes long, hence two steps of a for each part: map 0x110 builds from
  // 0x110, 0x112, 0x114 and 0x116.
  QvBfxTilesBuild(ctx, QvBfxMapNumber(w) + 2 * part);
  if (part == 3) {
    // Tiles 46, 47, 62 and 63 stay blank.
    QvBattleFill(w, 0x2FE0, 32, 0);
    QvBattleFill(w, 0x30E0, 32, 0);
  }
  // Skipped, not clipped, when the destination leaves the 4 KB image.
  const int32_t at = 2 * int32_t(rom.At16(kPartDest + 2 * part)) - 0xA000;
  if (at < 0 || at + 1024 > int32_t(sizeof ctx->fxLayerTiles)) return;
  for (int32_t i = 0; i < 1024; i++) ctx->fxLayerTiles[at + i] = QvBattleRd8(w, kBuild + uint32_t(i));
}

void QvBfxLoadTilemap(QvBattleContext* ctx) {
  if (!ctx || !ctx->wram) return;
  QvWram* w = ctx->wram;
  QvBattleWr8(w, 0xCD0C, QvBattleRd8(w, 0xCD0C) + 1u);
  QvBattleWr8(w, 0xCACE, QvBattleRd8(w, 0xCACE) + 1u);
  // Cells that the map records leave out keep this word. The fill must come before
  // QvBfxLoadMapCopy, which copies from the same area, and before the decode, which it would wipe
  // out.
  for (uint32_t a = kMapArea; a < kBankEnd; a += 2) QvBattleWr16(w, a, 0x00EE);
  for (uint32_t i = 0; i < 1024; i++) ctx->fxLayerMap[i] = QvBattleRd8(w, kMapArea + i);
}

void QvBfxLoadMapCopy(QvBattleContext* ctx) {
  if (!ctx || !ctx->wram) return;
  for (uint32_t i = 0; i < 1024; i++) ctx->fxLayerMap[1024 + i] = QvBattleRd8(ctx->wram, 0xD400 + i);
}

// The layer map in chunks of 0x200 bytes from $D000: per chunk a record of a
// mode byte, a presence bitmap of two bytes a row and the tile bytes of the
// present cells.
void QvBfxMapDecode(QvBattleContext* ctx, int32_t m) {
  if (!ctx || !ctx->wram) return;
  const Rom rom = RomGet();
  if (!rom) return;
  QvWram* w = ctx->wram;
  QvBattleWr8(w, 0xC9FC, QvBattleRd8(w, 0xC9FC) & 0x3F);
  QvBattleWr8(w, 0xCAAD, 0);
  const uint32_t rows = QvBattleRd8(w, 0xCA01);
  for (uint32_t chunk = 0; chunk < 256; chunk++) {
    const uint32_t start = kMapArea + 0x200 * chunk;
    // From $D000 to the end of the bank there is room for 24 chunks, whatever the header's count
    // says.
    if (start + 0x200 > kBankEnd) break;
    const uint16_t r = QvBattleRd16(w, 0xC9FE);
    if (!rom.Holds(kMapRecordPtrs + 2 * int64_t(r) + 1, 1)) break;
    const uint16_t ptr = rom.At16(kMapRecordPtrs + 2 * int64_t(r));
    const uint8_t mode = rom.At8(kBankD1 + ptr);
    QvBattleWr8(w, 0xCAAB, mode);
    for (uint32_t i = 0; i < 32; i++) QvBattleWr8(w, 0xCAAE + i, rom.At8(kBankD1 + int32_t(uint16_t(ptr + 1 + i))));
    // The tile bytes follow the bitmap directly, and its length depends on the row count: with 4
    // rows the bitmap takes 8 bytes and the tiles start at ptr + 9, although 32 bytes were copied
    // above.
    uint16_t cursor = uint16_t(ptr + 1 + 2 * rows);
    for (uint32_t row = 0; row < rows; row++) {
      for (uint32_t col = 0; col < 16; col++) {
        const uint8_t bits = QvBattleRd8(w, 0xCAAE + 2 * row + (col >> 3));
        if (!(bits & (0x80 >> (col & 7)))) continue;
        const uint8_t u = rom.At8(kBankD1 + cursor);
        // With bit 7 set, the cursor walks 32 tile bytes and then steps back 31 to the first of
        // them. Otherwise the mode is the step itself: 0 uses one tile byte for all present cells,
        // 1 takes the next byte for each.
        if (mode & 0x80) {
          const uint8_t n = uint8_t((QvBattleRd8(w, 0xCAAD) + 1) & 31);
          QvBattleWr8(w, 0xCAAD, n);
          cursor = uint16_t(n == 0 ? cursor - 31 : cursor + 1);  // a run of 32 repeats
        } else {
          cursor = uint16_t(cursor + mode);
        }
        const uint32_t at = start + rom.At8(kColumnOffsets + int32_t(col)) + 32 * row;
        // The cursor has already moved on, so a cell dropped here does not shift the tiles of
        // later cells.
        if (at + 1 >= kBankEnd) continue;
        // Bits 0-2 of u are a column and bits 3-5 a row, both doubled on a sheet 16 tiles wide: u
        // = 0x5B (column 3, row 3) gives 0x66, column 6 of row 6. Bits 6-7 go into the high byte
        // unchanged.
        const uint8_t lo = uint8_t(2 * ((u & 0x07) | ((u & 0x38) << 1)));
        const int own = rom.At8(kPlaneMaskA + (u & 7)) & rom.At8(kPlaneMaskB + ((2 * ((u >> 3) & 7) + m) & 0xFF));
        const uint8_t hi = uint8_t((u & 0xC0) | (own ? 0x3C : 0x38));
        QvBattleWr8(w, at, lo);
        QvBattleWr8(w, at + 1, hi);
      }
    }
    QvBattleWr16(w, 0xC9FE, uint16_t(r + 1));
    // A count of 0 wraps to 255 here rather than ending the loop, and the decode then runs on to
    // the end of the bank.
    const uint8_t left = uint8_t(QvBattleRd8(w, 0xC9FC) - 1);
    QvBattleWr8(w, 0xC9FC, left);
    if (left == 0) break;
  }
}

void QvBfxPalLoad(QvBattleContext* ctx) {
  if (!ctx || !ctx->wram) return;
  const Rom rom = RomGet();
  if (!rom) return;
  QvWram* w = ctx->wram;
  for (uint32_t k = 0; k < 2; k++) {
    const uint8_t id = QvBattleRd8(w, 0xCA95 + k);
    // Id 0xFF leaves that palette's colours as they are.
    if (id == 0xFF) continue;
    const uint32_t to = k ? 0x203A : 0x2032;
    for (uint32_t i = 0; i < 6; i++) {
      const uint8_t b = rom.At8(kFxPalettes + 8 * int32_t(id) + int32_t(i));
      QvBattleWr8(w, to + i, b);
      // The colours go into two tables 0x200 bytes apart, which keeps both in agreement.
      QvBattleWr8(w, to + 0x200 + i, b);
    }
  }
}

void QvBfxLoadGraphics(QvBattleContext* ctx) {
  if (!ctx || !ctx->wram) return;
  const Rom rom = RomGet();
  if (!rom) return;
  QvWram* w = ctx->wram;
  QvBfxMapDecode(ctx, QvBfxMapNumber(w));
  QvBfxPalLoad(ctx);
  if (QvBattleTraceOn()) {
    const int32_t fx = QvBattleRd8(w, 0xCCA2);
    uint8_t l[6];
    // Read from the ROM again because the decode has already changed the copy at $C9FC-$C9FF.
    for (int32_t i = 0; i < 6; i++) l[i] = rom.At8(kFxLayouts + 6 * fx + i);
    fprintf(stderr, "fxload f%d fx=%02X layout=%02X%02X%02X%02X%02X%02X pal=%02X/%02X map0=%02X%02X\n", ctx->frame, fx,
            l[0], l[1], l[2], l[3], l[4], l[5], QvBattleRd8(w, 0xCA95), QvBattleRd8(w, 0xCA96),
            QvBattleRd8(w, 0xD000), QvBattleRd8(w, 0xD001));
  }
}

// Does in one call what QvBfxStageStep spreads over frames, in the same order. The header must
// precede the parts, which need its map number, and the graphics come last because the decode
// alters that number.
void QvBfxLoadAll(QvBattleContext* ctx, int32_t id) {
  if (!ctx || !ctx->wram) return;
  QvBfxLoadBegin(ctx, id);
  if (!QvBfxHasLayer(QvBfxIdResolve(ctx->wram, id))) {
    QvBfxLoadHeader(ctx, id);
    return;
  }
  QvBfxLoadLayers(ctx);
  QvBfxLoadMathClear(ctx);
  QvBfxLoadHeader(ctx, id);
  for (int32_t p = 0; p < 4; p++) QvBfxLoadPart(ctx, p);
  QvBfxLoadTilemap(ctx);
  QvBfxLoadMapCopy(ctx);
  QvBfxLoadGraphics(ctx);
}

void QvBfxStartNow(QvBattleContext* ctx, int32_t id) {
  if (!ctx || !ctx->wram || id == 255) return;
  QvBattleWr8(ctx->wram, 0x987C, uint32_t(id));
  QvBfxLoadAll(ctx, id);
  // Arming comes after the load, since it takes the program ids from the header just written.
  QvBfxProgArm(ctx, id);
}

// The order matters: object pieces, layer tiles and the sprite packet are all built at $2D00, so
// each must be used up before the next is made, and the packet comes last.
void QvBfxStageAll(QvBattleContext* ctx, int32_t id) {
  if (!ctx || !ctx->wram) return;
  QvBfxObjLoadAll(ctx);
  if (id != 255) QvBfxStartNow(ctx, id);
  QvAscObjAnimIndex(ctx);
  QvBfxSpriteUnpackAll(ctx);
}

// One frame of the staging. Nothing is kept between frames: the
// steps due at frame a follow from the action's lead and effect each time.
void QvBfxStageStep(QvBattleContext* ctx, int32_t a) {
  if (!ctx || !ctx->wram) return;
  const int32_t lead = QvBattleActionFxLead(ctx);
  const int32_t e = lead - 12;
  const int32_t fx = QvBattleActionFxId(ctx);
  const int layered = fx != 255 && QvBfxHasLayer(QvBfxIdResolve(ctx->wram, fx));
  if (fx != 255 && !layered) {
    if (a == e) QvBfxStageAll(ctx, fx);
    return;
  }
  const int32_t x = layered ? QvBattleActionFxExtra(ctx) : 0;
  const int32_t d = layered ? x + 8 : 0;
  // The schedule is counted back from the lead. With lead 40 and no extra frames, e is 28 and s is
  // 20: objects load in frames 11-19, the layer in 20-28, the sprite packet in 30, and its steps
  // run in 32-39, ending one frame before the lead.
  const int32_t s = e - d;
  if (a >= s - 9 && a <= s - 1) QvBfxObjLoadStep(ctx, a - (s - 9));
  if (layered) {
    const int32_t k = a - s;
    // Extra frames x fall between this step and the next; with x = 0 both run in the same frame,
    // this one first. Whatever x is, the last layer step lands on frame e.
    if (k == 0) QvBfxLoadBegin(ctx, fx);
    if (k == x) QvBfxLoadLayers(ctx);
    if (k == x + 1) QvBfxLoadMathClear(ctx);
    if (k == x + 2) {
      QvBfxLoadHeader(ctx, fx);
      QvBfxLoadPart(ctx, 0);
    }
    if (k >= x + 3 && k <= x + 5) QvBfxLoadPart(ctx, k - x - 2);
    if (k == x + 6) QvBfxLoadTilemap(ctx);
    if (k == x + 7) QvBfxLoadMapCopy(ctx);
    if (k == x + 8) {
      QvBfxLoadGraphics(ctx);
      QvBfxProgArm(ctx, fx);
    }
  }
  if (a == e + 1) QvAscObjAnimIndex(ctx);
  if (a == e + 2) QvBfxSpriteUnpack(ctx);
  if (a == e + 3) QvBfxSpriteUnpackReset(ctx);
  if (a >= e + 4 && a <= e + 11) QvBfxSpriteUnpackStep(ctx);
  // Shares its frame with the eighth and last unpack step, which runs first.
  if (a == e + 11) QvBfxObjReset(ctx);
}

// ---- The acting combatant's header ----

namespace {

struct HeaderTables {
  int32_t record;       // the header record
  int32_t bytes;        // 5, or 6 with the effect id
  int32_t packets, first, second;
};

}  // namespace

void QvBfxActionHeaderTestReset() { QvEnvForget(&g_ascTraceSw); }

void QvBfxActionHeaderLoad(QvBattleContext* ctx) {
  if (!ctx || !ctx->wram) return;
  const Rom rom = RomGet();
  const int32_t actor = ctx->actor;
  if (!rom || actor < 0 || actor > 10) return;
  QvWram* w = ctx->wram;
  HeaderTables t{};
  if (actor <= 2) {
    if (ctx->actionItemId > 0) {
      // An item takes precedence over a tech. The record index wraps at 256: item 192 plus 0x44
      // gives record 4. Records lie 7 bytes apart, of which 6 are read.
      t = {0xD5C27 + 7 * ((ctx->actionItemId + 0x44) & 0xFF), 6, 0x110060, 0x0D6C2C, 0x0D656E};
    } else if (ctx->actionTechId > 0) {
      t = {0xD45A7 + 7 * ctx->actionTechId, 6, 0x110060, 0x0D692C, 0x0D656E};
    } else {
      // Three 5-byte records lie side by side in each 15-byte group: plain, $9930 set, and
      // critical, which wins over $9930.
      const int32_t base = ctx->criticalAnim ? 0xD401F : QvBattleRd8(w, 0x9930) ? 0xD401A : 0xD4015;
      t = {base + 15 * QvBattleRd8(w, 0xA4E7), 5, 0x110000, 0x0D686E, 0x0D64B0};
    }
  } else if (ctx->actionIsTech) {
    t = {0xD5527 + 7 * QvBattleRd8(w, 0xAE93), 6, 0x110060, 0x0D6A2C, 0x0D666E};
  } else {
    const uint16_t word = QvBattleRd16(w, 0x9853 + 2 * uint32_t(actor - 3));
    const int32_t base = QvBattleRd8(w, 0xAE93) ? 0xD4F27 : 0xD4927;
    t = {base + int32_t(uint16_t(6 * word)), 5, 0x110060, 0x0D6A2C, 0x0D666E};
  }
  if (!rom.Holds(t.record, t.bytes)) return;  // the header stays as it was
  // The targets have gaps because the words looked up below go in between, at $987F, $9882 and
  // $9885. A 5-byte record leaves the effect id at $987C untouched.
  static const uint16_t kTo[6] = {0x987A, 0x987B, 0x987E, 0x9881, 0x9884, 0x987C};
  for (int32_t i = 0; i < t.bytes; i++) QvBattleWr8(w, kTo[i], rom.At8(t.record + i));
  QvBattleWr16(w, 0x987F, rom.At16(t.packets + 2 * QvBattleRd8(w, 0x987E)));
  QvBattleWr16(w, 0x9882, rom.At16(t.first + 2 * QvBattleRd8(w, 0x9881)));
  QvBattleWr16(w, 0x9885, rom.At16(t.second + 2 * QvBattleRd8(w, 0x9884)));
  if (actor >= 3 && !ctx->actionIsTech && QvEnvOn(&g_ascTraceSw))
    fprintf(stderr, "fxstage f%d enemy-phys atk=%d AE91=%02X %02X %02X 9884=%02X 9885=%02X%02X\n", ctx->frame,
            actor, QvBattleRd8(w, 0xAE91), QvBattleRd8(w, 0xAE92), QvBattleRd8(w, 0xAE93),
            QvBattleRd8(w, 0x9884), QvBattleRd8(w, 0x9886), QvBattleRd8(w, 0x9885));
}
