// The live action's effect id and timing, the targets it reaches, the lethal
// marks of the seats and the screen tints.
#include "battle/action_runner.h"

#include "battle/battle_wram.h"
#include "data/rom_image.h"
#include "data/rom_view.h"

// The 7-byte action records: byte 6 is the effect id.
static constexpr int32_t kItemRecords = 0xD5702;
static constexpr int32_t kTechRecords = 0xD45A6;
static constexpr int32_t kEnemyAttackRecords = 0xD5526;
static constexpr int32_t kLeadTint = 0xEEFFE;
static constexpr int32_t kTintHead = 0xEEFFA;

// Byte 6 of record id of the table, 255 outside the image.
static int32_t RecordFx(int32_t table, int32_t id) {
  int32_t len = 0;
  const uint8_t* rom = QvRomImageGet(&len);
  // The 64-bit sum cannot wrap before the range check. Item 2 reads 0xD5702 + 14 + 6 = 0xD5716.
  const int64_t off = int64_t(table) + 7 * int64_t(id) + 6;
  if (!rom || id < 0 || off >= len) return 255;
  return QvRomByte(rom, len, int32_t(off));
}

// Effects without a standard lead (and none at all).
static int ShortLead(int32_t fx) { return (fx >= 123 && fx <= 127) || fx == 134 || fx == 255; }

// A non-zero byte at 0xAE94 means no effect, unless 0xAE93 holds 0x37. Actors 0 to 2 then look up
// their item before their tech, while actors 3 to 10 use the byte at 0xAE93 itself as the record
// id. The result 255 stands for no effect and counts as a short lead.
int32_t QvBattleActionFxId(const QvBattleContext* ctx) {
  if (!ctx || !ctx->wram || ctx->actor < 0 || ctx->actor > 10) return 255;
  const QvWram* w = ctx->wram;
  const uint8_t ae93 = QvBattleRd8(w, 0xAE93);
  if (ae93 != 0x37 && QvBattleRd8(w, 0xAE94) != 0) return 255;
  if (ctx->actor <= 2) {
    if (ctx->actionItemId > 0) return RecordFx(kItemRecords, ctx->actionItemId);
    if (ctx->actionTechId > 0) return RecordFx(kTechRecords, ctx->actionTechId);
    return 255;
  }
  return ctx->actionIsTech ? RecordFx(kEnemyAttackRecords, ae93) : 255;
}

static int32_t FxExtraOf(const QvBattleContext* ctx, int32_t fx) {
  if (ShortLead(fx) || !ctx || !ctx->wram) return 0;
  const QvWram* w = ctx->wram;
  // This flag is tested first, so 31 wins when both conditions hold.
  if (QvBattleRd8(w, 0x2A21) & 0x01) return 31;
  if ((QvBattleRd8(w, 0x2C66) | QvBattleRd8(w, 0x2C67)) & 0x04) return 15;
  return 0;
}

int32_t QvBattleActionFxExtra(const QvBattleContext* ctx) { return FxExtraOf(ctx, QvBattleActionFxId(ctx)); }

// A bare action or a short-lead effect gives 21; the others give 29, 44 or 60, from an extra of 0,
// 15 or 31.
int32_t QvBattleActionFxLead(const QvBattleContext* ctx) {
  if (!ctx || ctx->actionBare) return 21;
  const int32_t fx = QvBattleActionFxId(ctx);
  if (ShortLead(fx)) return 21;
  return 29 + FxExtraOf(ctx, fx);
}

int32_t QvBattleActionHitsParty(const QvBattleContext* ctx) {
  if (!ctx || !ctx->wram) return 0;
  // A bare action takes its single target from 0xAC5C and ignores the target list.
  if (ctx->actionBare) return QvBattleRd8(ctx->wram, 0xAC5C) <= 2 ? 1 : 0;
  // At most eight entries are read, whatever the count says; negative ones never match.
  const int32_t n = ctx->targetCount < 8 ? ctx->targetCount : 8;
  for (int32_t k = 0; k < n; k++)
    if (ctx->targets[k] >= 0 && ctx->targets[k] < 3) return 1;
  return 0;
}

int32_t QvBattleHurtFlashColour(int32_t c) { return c == 0 ? 5 : c == 1 ? 6 : 1; }

// After the hits: a seat the result will fell is marked, so its fallen pose
// follows the aftermath.
void QvBattleLethalMark(QvWram* w) {
  if (!w) return;
  for (uint32_t s = 0; s < 3; s++) {
    const uint16_t hp = QvBattleRd16(w, QvBattleCmbOffset(int32_t(s)) + 3);
    // The hit's amount is a word with its kind two bytes further on, and only kind 3 counts. A
    // seat already at 0 is not marked. With 40 HP, an amount of 40 marks the seat and 39 does not;
    // writing 0 also clears an earlier mark.
    const int lethal = QvBattleRd8(w, 0xAD9E + 4 * s) == 3 && hp != 0 && QvBattleRd16(w, 0xAD9C + 4 * s) >= hp;
    QvBattleWr8(w, 0xA119 + s, lethal ? 1 : 0);
  }
}

// One saved row of 16 bytes goes to two places 0x200 apart, which must stay alike.
void QvBattlePalRowRestore(QvWram* w) {
  if (!w) return;
  for (uint32_t i = 0; i < 16; i++) {
    const uint8_t b = QvBattleRd8(w, 0xCCEE + i);
    QvBattleWr8(w, 0x2030 + i, b);
    QvBattleWr8(w, 0x2230 + i, b);
  }
}

// The row is restored first, so even when the load is refused below, the previous tint is gone.
void QvBattleTintLoad(QvWram* w, uint32_t romOffset) {
  if (!w) return;
  QvBattlePalRowRestore(w);
  int32_t len = 0;
  const uint8_t* rom = QvRomImageGet(&len);
  // The 40 bytes cover both variants, the second starting at 32 and being 8 long. Bit 6 of 0x2C6B
  // stops the load after the restore.
  if (!rom || int64_t(len) <= int64_t(romOffset) + 40 || (QvBattleRd8(w, 0x2C6B) & 0x40)) return;
  // Bit 0 of 0x2A21, which also lengthens the lead, picks the second variant: kLeadTint then reads
  // from 0xEF01E.
  const int32_t from = int32_t(romOffset) + ((QvBattleRd8(w, 0x2A21) & 0x01) ? 32 : 0);
  for (uint32_t i = 0; i < 8; i++) QvBattleWr8(w, 0xCCDA + i, QvRomByte(rom, len, from + int32_t(i)));
  QvBattleWr8(w, 0xCCD9, QvRomByte(rom, len, kTintHead));
  // Bit 7 is set last, once the colours and the head byte are in place, and the other bits are
  // kept.
  QvBattleWr8(w, 0xCCE5, QvBattleRd8(w, 0xCCE5) | 0x80);
}

void QvBattleTintLead(QvWram* w) { QvBattleTintLoad(w, kLeadTint); }
