// The counter blocks of an enemy's script: when an enemy is hit, the blocks
// after its main section are evaluated as the decision pass evaluates its
// own, and the first that holds runs its first action as a turn.
#include "battle/ai_actions.h"

#include <cstdio>

#include "battle/ai_conditions.h"
#include "battle/ai_state.h"
#include "battle/battle_rom_tables.h"
#include "battle/battle_trace.h"
#include "battle/battle_wram.h"
#include "battle/enemy_ai.h"

namespace {

constexpr int32_t kSectionSearch = 8192;  // bytes looked at for the main section's end
constexpr int32_t kCounterBlocks = 16;

uint8_t Rd(const QvBattleAiState* st, uint32_t off) { return QvBattleRd8(st->w, off & 0xFFFF); }
void Wr(QvBattleAiState* st, uint32_t off, uint32_t v) { QvBattleWr8(st->w, off & 0xFFFF, v); }
uint16_t Cursor(const QvBattleAiState* st) { return QvBattleRd16(st->w, 0xB1D2); }
void CursorSet(QvBattleAiState* st, uint32_t p) { QvBattleWr16(st->w, 0xB1D2, p & 0xFFFF); }

// The next 0xFE after the cursor (the cursor itself when there is none).
uint16_t NextFe(const QvBattleAiState* st) { return QvBattleAiSeek(st, uint16_t(Cursor(st) + 1), 0xFE); }

}  // namespace

int32_t QvBattleAiCounter(QvBattleContext* ctx, int32_t k, int32_t victim, int32_t attacker, int32_t* outTarget) {
  if (outTarget) *outTarget = -1;
  QvBattleRomView rom{};
  if (!ctx || !ctx->wram || !QvBattleRomViewGet(&rom)) return 0;
  if (victim < 3 || victim - 3 > 7 || k < 0 || k > 7) return 0;
  QvBattleAiState state{ctx, ctx->wram, rom.bytes, rom.len, 0, 0};
  QvBattleAiState* st = &state;
  QvWram* w = ctx->wram;
  const uint32_t s = uint32_t(victim - 3), v = uint32_t(victim), kk = uint32_t(k);
  int32_t target = -1, result = 0;
  Wr(st, 0xB2C0, 1);
  Wr(st, 0xB252, s);
  Wr(st, 0xAEC8, s);
  uint8_t type = Rd(st, 0xAEFF + v);
  if (type == 0xFF) type = Rd(st, 0xAF0A + v);
  CursorSet(st, QvBattleAiScriptPtr(st, type));
  QvBattleAiOverride(st, int32_t(s));
  // The counter section begins after the main section's 0xFF.
  int32_t found = -1;
  for (int32_t i = 0; i < kSectionSearch && found < 0; i++)
    if (QvBattleAiByte(st, uint16_t(Cursor(st) + i)) == 0xFF) found = uint16_t(Cursor(st) + i + 1);
  Wr(st, 0xB2D5, Rd(st, 0x5E0D + s));
  if (found >= 0) {
    CursorSet(st, uint32_t(found));
    QvBattleWr16(w, 0xB273, uint32_t(found));
    QvBattleWr16(w, 0xB1D0, uint32_t(found));
    for (int32_t block = 0; block < kCounterBlocks; block++) {
      const uint16_t start = QvBattleRd16(w, 0xB1D0);
      Wr(st, 0xB1CF, 0);
      Wr(st, 0xAF24, 0);
      Wr(st, 0xAEBB, Rd(st, 0xB16B + v));
      Wr(st, 0xB16B + v, uint32_t(attacker));
      Wr(st, 0xB239, QvBattleAiByte(st, Cursor(st)));
      if (QvBattleAiByte(st, uint16_t(start + 4)) != 0xFE) Wr(st, 0xB1CF, 1);
      const uint16_t action = QvBattleRd16(w, 0xB1D4 + 2 * kk);
      QvBattleAiCond(st, Rd(st, 0xB239));
      if (Rd(st, 0xB1CF) != 0) {
        CursorSet(st, uint16_t(start + 4));
        Wr(st, 0xB239, QvBattleAiByte(st, Cursor(st)));
        QvBattleAiCond(st, Rd(st, 0xB239));
      }
      if (Rd(st, 0xAF24) == 0) {
        result = QvBattleAiTurn(ctx, int32_t(s), &target);
        Wr(st, 0xAEC8, s);
        QvBattleWr16(w, 0xB1D4 + 2 * kk, action);
        Wr(st, 0xB24A + kk, Rd(st, 0xAF24));
        if (Rd(st, 0xAF24) == 2) Wr(st, 0xB2B6 + kk, 0);
        if (Rd(st, 0xAF24) == 0) break;
      }
      // On to the next block: to the condition list's 0xFE unless the block
      // was skipped in its action list, then past the action list's.
      if (Rd(st, 0xAF24) != 2) {
        Wr(st, 0xB1CF, 0);
        CursorSet(st, NextFe(st));
      }
      CursorSet(st, NextFe(st) + 1u);
      if (QvBattleAiByte(st, Cursor(st)) == 0xFF) {
        result = 0;
        break;
      }
      QvBattleWr16(w, 0xB1D0, Cursor(st));
      Wr(st, 0xB263 + kk, Rd(st, 0xB263 + kk) + 1u);
      Wr(st, 0xB16B + v, Rd(st, 0xAEBB));
    }
  }
  Wr(st, 0x5E0D + s, Rd(st, 0xB2D5));
  if (QvBattleTraceOn())
    fprintf(stderr, "counter f%d victim %d (k%d) by %d: act %02X tgt %d list n%d %d %d %d $AD8D=%02X $AE93=%02X\n",
            ctx->frame, victim, k, attacker, result, target, ctx->aiTargetCount, ctx->aiTargets[0],
            ctx->aiTargets[1], ctx->aiTargets[2], Rd(st, 0xAD8D), Rd(st, 0xAE93));
  Wr(st, 0xB2C0, 0);
  if (outTarget) *outTarget = target;
  return result;
}
