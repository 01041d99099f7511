// Effect sprites and object graphics: the object loads, the tile builder,
// the sprite-template unpack, the effect object reset and their trace.
#include "battle/effect_sprites.h"

#include <cstdio>
#include <cstring>

#include "base/env_switch.h"
#include "base/note.h"
#include "battle/battle_rom_tables.h"
#include "battle/battle_wram.h"
#include "battle/object_sheet_hook.h"
#include "data/lz.h"

namespace {

// ROM tables by file offset.
constexpr int32_t kTileWords = 0x0FA000;   // 32 words a piece
constexpr int32_t kChoices = 0x0FE000;     // a word a piece
constexpr int32_t kTileData = 0x100000;    // 2bpp tiles, 8 bytes a tile number
constexpr int32_t kPlaneMasks = 0x0D1300;  // a mask pair a choice
constexpr int32_t kSlotDests = 0x0D1308;   // a video word address a slot
constexpr int32_t kBitReverse = 0x00FD00;
// One word an entry: the offset from kQvBfxTemplates at which that entry's templates start.
constexpr int32_t kTemplateOffsets = 0x0CF7C0;
// One coordinate table read two ways: by the bit's place from the left for X, by the mask byte's
// index for Y.
constexpr int32_t kPositions = 0x0CF820;
constexpr int32_t kObjDefaults = 0x1150A2;  // 6 bytes a record
constexpr int32_t kPacketBank = 0x110000;

// The load cursor and the piece's palette choice.
constexpr uint32_t kPiece = 0xCACE, kSlot = 0xCACF, kGroupEnd = 0xCAD0;
constexpr uint32_t kChoice = 0xCC9D;
// The unpack cursor, the per-entry counts and the staged mask bytes.
constexpr uint32_t kEntry = 0xA650, kOffset = 0xA652;
constexpr uint32_t kCounts = 0xA05B, kMasks = 0xA2D3, kAttrOr = 0xA5E3;
constexpr uint32_t kObjRecords = 0x5D00, kObjLive = 0xA07B;

QvEnvSwitch g_swTrace{"QV_BATTLE_FXOBJTRACE"};

QvWram* Wram(QvBattleContext* ctx) { return ctx ? ctx->wram : nullptr; }

// The ROM view and the work RAM, 0 when either is missing.
int Ready(QvBattleContext* ctx, QvBattleRomView* v) { return Wram(ctx) && QvBattleRomViewGet(v); }

}  // namespace

// Bits 0-12 of a tile's word are its number, a clear bit 13 adds a third plane, bit 14 mirrors and
// bit 15 flips. The result overwrites $2D00, where the sprite packet is unpacked too, so a build
// between the unpack and its last step would destroy the packet.
void QvBfxObjGfxBuild(QvBattleContext* ctx, int32_t piece) {
  QvBattleRomView v;
  if (!Ready(ctx, &v)) return;
  QvWram* w = ctx->wram;
  const uint8_t p = uint8_t(piece);
  const uint16_t choice = QvBattleRomAt16(v, kChoices + 2 * p);
  QvBattleWr16(w, kChoice, choice);
  // Stored twice so that byte index 0-3 below reads low, high, low, high: tiles 16-31 take the
  // same choices as tiles 0-15.
  QvBattleWr16(w, kChoice + 2, choice);
  for (int32_t t = 0; t < 32; t++) {
    const uint16_t u = QvBattleRomAt16(v, kTileWords + 2 * (32 * p + t));
    // Neighbouring tiles share a two-bit choice. Tiles 12 and 13 both read byte 1 (13 >> 3)
    // shifted right by 4 (13 & 6).
    const uint8_t c = uint8_t(QvBattleRd8(w, kChoice + ((uint32_t(t) >> 3) & 3)) >> (t & 6)) & 3;
    const uint16_t m = QvBattleRomAt16(v, kPlaneMasks + 2 * c);
    const uint8_t mLo = uint8_t(m), mHi = uint8_t(m >> 8);
    // A tile number counts 8 bytes, half a 2bpp tile, so a tile with a third plane takes up three
    // numbers (24 bytes).
    const int32_t src = kTileData + 8 * (u & 0x1FFF);
    uint8_t out[32];
    for (int32_t r = 0; r < 8; r++) {
      const uint8_t b0 = QvBattleRomAt8(v, src + 2 * r), b1 = QvBattleRomAt8(v, src + 2 * r + 1);
      out[2 * r] = b0;
      out[2 * r + 1] = b1;
      // Planes 2 and 3: the pixel's coverage in the chosen colours.
      out[16 + 2 * r] = uint8_t((b0 | b1) & mLo);
      out[17 + 2 * r] = uint8_t((b0 | b1) & mHi);
    }
    if (!(u & 0x2000)) {
      // The tile's second half: a third plane merged into planes 2 and 3.
      for (int32_t r = 0; r < 8; r++) {
        const uint8_t x = QvBattleRomAt8(v, src + 16 + r);
        // Both old bytes are taken before the first store, because plane 2 is made from the old
        // plane 3 byte and plane 3 from the old plane 2 byte.
        const uint8_t q2 = out[16 + 2 * r], q3 = out[17 + 2 * r];
        out[16 + 2 * r] = uint8_t(x | (mHi & q3));
        out[17 + 2 * r] = uint8_t(mLo & (x | q2));
      }
    }
    if (u & 0x8000) {
      // Flipped: the rows reversed in both halves.
      for (int32_t h = 0; h < 32; h += 16)
        for (int32_t r = 0; r < 4; r++)
          for (int32_t b = 0; b < 2; b++) {
            const uint8_t keep = out[h + 2 * r + b];
            out[h + 2 * r + b] = out[h + 2 * (7 - r) + b];
            out[h + 2 * (7 - r) + b] = keep;
          }
    }
    // A byte holds one plane of an eight-pixel row, so replacing it by its bit-reversed value
    // mirrors the tile without moving any bytes.
    if (u & 0x4000)
      for (uint8_t& b : out) b = QvBattleRomAt8(v, kBitReverse + b);
    for (int32_t i = 0; i < 32; i++) QvBattleWr8(w, kQvBfxObjBuild + 32 * uint32_t(t) + uint32_t(i), out[i]);
  }
}

void QvBfxObjGfxLoad(QvBattleContext* ctx) {
  QvBattleRomView v;
  if (!Ready(ctx, &v)) return;
  QvWram* w = ctx->wram;
  QvBfxObjGfxBuild(ctx, QvBattleRd8(w, kPiece));
  const uint16_t word = QvBattleRomAt16(v, kSlotDests + 2 * QvBattleRd8(w, kSlot));
  // Word address to image offset: word $0C00 gives 0, and word $1600 gives 5120, the last place
  // where a piece of 1,024 bytes still fits.
  const int32_t at = 2 * int32_t(word) - kQvBfxObjGfxFirstByte;
  // A destination outside the image is skipped whole, not clipped.
  if (at >= 0 && at + kQvBfxObjPieceBytes <= kQvBfxObjGfxBytes) {
    for (int32_t i = 0; i < kQvBfxObjPieceBytes; i++) ctx->objGfx[at + i] = QvBattleRd8(w, kQvBfxObjBuild + uint32_t(i));
    ctx->objGfxLoaded = 1;
  }
  QvBattleObjSheetHookCall(w, -3, word);
}

// The cursor lives in work RAM between calls, so the steps must run in order, once each, after the
// action header has set $987A and $987B. With 20 and 40 there, steps 1-4 load pieces 20-23 into
// slots 0-3 and steps 6-7 load 40 and 41 into slots 4-5. Steps 2-4 and 7 advance before they load;
// steps 1 and 6 use the cursor as it was just set.
void QvBfxObjLoadStep(QvBattleContext* ctx, int32_t step) {
  QvWram* w = Wram(ctx);
  if (!w) return;
  const auto next = [w] {
    QvBattleWr8(w, kPiece, uint8_t(QvBattleRd8(w, kPiece) + 1));
    QvBattleWr8(w, kSlot, uint8_t(QvBattleRd8(w, kSlot) + 1));
  };
  switch (step) {
    case 0:
      QvBattleWr8(w, kPiece, QvBattleRd8(w, 0x987A));
      QvBattleWr8(w, kSlot, 0);
      QvBattleWr8(w, kGroupEnd, 4);
      break;
    case 1:
    case 6:
      QvBfxObjGfxLoad(ctx);
      break;
    case 2:
    case 3:
    case 4:
    case 7:
      next();
      QvBfxObjGfxLoad(ctx);
      break;
    case 5:
      next();
      QvBattleWr8(w, kPiece, QvBattleRd8(w, 0x987B));
      QvBattleWr8(w, kSlot, 4);
      QvBattleWr8(w, kGroupEnd, 6);
      break;
    case 8:
      next();
      break;
    default:
      break;
  }
}

void QvBfxObjLoadAll(QvBattleContext* ctx) {
  for (int32_t s = 0; s <= 8; s++) QvBfxObjLoadStep(ctx, s);
}

void QvBfxSpriteUnpack(QvBattleContext* ctx) {
  QvBattleRomView v;
  if (!Ready(ctx, &v)) return;
  QvWram* w = ctx->wram;
  static uint8_t buf[kQvBfxSpritePacketMax];
  const int32_t off = kPacketBank + QvBattleRd16(w, 0x987F);
  // A packet that fails to decode unpacks to nothing: an empty list.
  const int32_t n = QvLzDecompress(v.bytes, v.len, buf, kQvBfxSpritePacketMax, off);
  for (int32_t i = 0; i < n; i++) QvBattleWr8(w, kQvBfxObjBuild + uint32_t(i), buf[i]);
  QvBattleWr16(w, 0x0306, uint32_t(n));
  // The zero word ends the list for the unpack steps. kQvBfxSpritePacketMax leaves room for it: a
  // packet of full length ends at $FFFD and the word takes $FFFE-$FFFF.
  QvBattleWr16(w, kQvBfxObjBuild + uint32_t(n), 0);
}

void QvBfxSpriteUnpackReset(QvBattleContext* ctx) {
  QvWram* w = Wram(ctx);
  if (!w) return;
  QvBattleWr16(w, kEntry, 0);
  QvBattleWr16(w, kOffset, 0);
}

// An entry is a head byte whose low four bits give the number n of mask bytes, the n masks, two
// bytes (tile, attribute) for each set mask bit, and two bytes that are passed over. With n = 2
// and masks 0x80 and 0x41 it has three sprites and takes 1 + 2 + 6 + 2 = 11 bytes.
void QvBfxSpriteUnpackStep(QvBattleContext* ctx) {
  QvBattleRomView v;
  if (!Ready(ctx, &v)) return;
  QvWram* w = ctx->wram;
  uint16_t e = QvBattleRd16(w, kEntry);
  uint16_t p = QvBattleRd16(w, kOffset);
  const auto data = [w](uint16_t at) { return QvBattleRd8(w, kQvBfxObjBuild + at); };
  for (int32_t done = 0; done < 4; done++) {
    uint16_t o = QvBattleRomAt16(v, kTemplateOffsets + 2 * e);
    // Cleared before the end test, so the entry at which the list ends counts no sprites. Later
    // steps stop at the same zero byte, which makes surplus steps harmless.
    QvBattleWr8(w, kCounts + e, 0);
    const uint8_t h = data(p);
    if (!h) break;  // the cursor stays on the end
    const int32_t n = h & 0x0F;
    p = uint16_t(p + 1);
    for (int32_t k = 0; k < n; k++) QvBattleWr8(w, kMasks + uint32_t(k), data(uint16_t(p + k)));
    p = uint16_t(p + n);
    for (int32_t k = 0; k < n; k++) {
      const uint8_t mask = QvBattleRd8(w, kMasks + uint32_t(k));
      for (int32_t b = 7; b >= 0; b--) {
        if (!(mask >> b & 1)) continue;
        // The last offset that passes, 0xBAFC, puts its four bytes at $FFFC-$FFFF. A sprite beyond
        // that still moves both cursors and is counted, so the rest of the packet stays in step.
        if (o < kQvBfxTemplateEnd) {
          const uint32_t t = kQvBfxTemplates + o;
          QvBattleWr8(w, t, QvBattleRomAt8(v, kPositions + (7 - b)));
          QvBattleWr8(w, t + 1, QvBattleRomAt8(v, kPositions + k));
          QvBattleWr8(w, t + 2, data(p));
          QvBattleWr8(w, t + 3, data(uint16_t(p + 1)) | QvBattleRd8(w, kAttrOr));
        }
        o = uint16_t(o + 4);
        p = uint16_t(p + 2);
        QvBattleWr8(w, kCounts + e, uint8_t(QvBattleRd8(w, kCounts + e) + 1));
      }
    }
    p = uint16_t(p + 2);
    e = uint16_t(e + 1);
  }
  QvBattleWr16(w, kEntry, e);
  QvBattleWr16(w, kOffset, p);
}

void QvBfxObjReset(QvBattleContext* ctx) {
  QvBattleRomView v;
  if (!Ready(ctx, &v)) return;
  QvWram* w = ctx->wram;
  // The same attribute bits are merged into the templates, so $A5E3 must be set before both the
  // unpack steps and this reset.
  const uint8_t attrOr = QvBattleRd8(w, kAttrOr);
  for (uint32_t i = 0; i < 16; i++) {
    const uint32_t r = kObjRecords + 8 * i;
    QvBattleWr8(w, r, 0);
    QvBattleWr8(w, r + 1, 0);
    QvBattleWr8(w, r + 2, QvBattleRomAt8(v, kObjDefaults + 6 * int32_t(i)));
    QvBattleWr8(w, r + 3, QvBattleRomAt8(v, kObjDefaults + 1 + 6 * int32_t(i)) | attrOr);
    QvBattleWr8(w, kObjLive + i, 1);
  }
}

void QvBfxSpriteUnpackAll(QvBattleContext* ctx) {
  QvBfxSpriteUnpack(ctx);
  QvBfxSpriteUnpackReset(ctx);
  // Eight steps of up to four entries cover at most 32 entries.
  for (int32_t s = 0; s < 8; s++) QvBfxSpriteUnpackStep(ctx);
  QvBfxObjReset(ctx);
}

void QvBfxObjTrace(QvBattleContext* ctx) {
  if (!QvEnvOn(&g_swTrace)) return;
  const QvWram* w = ctx ? ctx->wram : nullptr;
  if (!w) return;
  int32_t live = 0;
  // A frame is traced when at least one of these 24 bytes is non-zero; idle frames print nothing.
  for (uint32_t k = 0; k < 8 && !live; k++)
    live = QvBattleRd8(w, 0xA1A8 + k) || QvBattleRd8(w, 0xA1D8 + k) || QvBattleRd8(w, 0xA1B0 + k);
  if (!live) return;
  char text[1400];
  int32_t len = snprintf(text, sizeof text, "fxobj f%d", int(ctx->frame));
  const auto bytes = [&](const char* name, uint32_t at, uint32_t n) {
    len += snprintf(text + len, sizeof text - size_t(len), " %s=", name);
    for (uint32_t i = 0; i < n; i++)
      len += snprintf(text + len, sizeof text - size_t(len), "%02X", QvBattleRd8(w, at + i));
  };
  bytes("A1A8", 0xA1A8, 8);
  bytes("A1B0", 0xA1B0, 8);
  bytes("A1B8", 0xA1B8, 8);
  bytes("A2C0", 0xA2C0, 8);
  bytes("A1D8", 0xA1D8, 8);
  bytes("AB5F", 0xAB5F, 8);
  bytes("A230", 0xA230, 8);
  bytes("A260", 0xA260, 16);
  bytes("A270", 0xA270, 16);
  bytes("A240", 0xA240, 16);
  bytes("A250", 0xA250, 16);
  len += snprintf(text + len, sizeof text - size_t(len), " A3DF=");
  // Zero bytes are left out and the others carry their index: 0x1F at $A3E4 prints as "05:1F,".
  // The limit of 1300 keeps room in the buffer for one more item.
  for (uint32_t i = 0; i < 88 && len < 1300; i++) {
    const uint8_t b = QvBattleRd8(w, 0xA3DF + i);
    if (b) len += snprintf(text + len, sizeof text - size_t(len), "%02X:%02X,", unsigned(i), b);
  }
  QvNote("%s\n", text);
}

const uint8_t* QvBfxObjGfxImage(const QvBattleContext* ctx) {
  return ctx && ctx->objGfxLoaded ? ctx->objGfx : nullptr;
}

void QvBfxObjTestReset() { QvEnvForget(&g_swTrace); }
