// The bookkeeping around a party tech: who joins it, whether it can be cast,
// the MP it costs, the partners' seats and the gauge delay the partners pay;
// and the demo battle's queued techs.
#include <cstdio>

#include "battle/atb_gauges.h"
#include "battle/battle_techs.h"
#include "battle/battle_trace.h"
#include "battle/battle_wram.h"
#include "battle/tech_effects.h"

// A tech id is a byte; the records hold 117 of them from 0x0C1BEB.
static int TechId(int32_t t) { return t >= 0 && t <= 0xFF; }

int32_t QvBattleTechByte(const QvBattleRomView* rom, int32_t tech, int32_t k) {
  if (!rom || !rom->bytes || !TechId(tech) || k < 0 || k > 10) return 0xFF;
  return QvBattleRomAt8(*rom, 0x0C1BEB + 11 * tech + k);
}

int32_t QvBattleTechSeat(const QvWram* w, const QvBattleRomView* rom, int32_t tech, int32_t slot) {
  if (!w || !rom || !rom->bytes || !TechId(tech) || slot < 0 || slot > 2) return -1;
  const int32_t set = QvBattleTechByte(rom, tech, 0) & 0x7F;
  const int32_t c = QvBattleRomAt8(*rom, 0x0C249F + 3 * set + slot);
  if (c > 6) return -1;
  const int32_t seat = QvBattleRd8(w, 0xB1BE + uint32_t(c));
  return seat > 2 ? -1 : seat;
}

// C1/D74F: every participant stands unlocked, has the MP and is not silenced.
int32_t QvBattleTechUsable(QvBattleContext* ctx, int32_t tech) {
  if (!ctx || !ctx->wram) return 1;
  QvWram* w = ctx->wram;
  QvBattleRomView v;
  if (!QvBattleRomViewGet(&v) || !TechId(tech)) {
    QvBattleWr8(w, 0xB3C8, 0xFF);
    return 1;
  }
  QvBattleFill(w, 0xB328, 0xB3AC - 0xB328, 0);
  QvBattleWr8(w, 0xAE7B, 0);
  QvBattleWr8(w, 0xB3BF, 0);
  QvBattleWr8(w, 0xB18C, uint32_t(tech));
  QvBattleWr16(w, 0xB2C3, uint32_t(11 * tech));
  QvBattleTechParticipants(w, &v, tech);
  int32_t blocked = 0;
  for (int32_t i = 0; i < 3 && !blocked; i++) {
    const uint8_t c = QvBattleRd8(w, 0xB2EA + uint32_t(i));
    if (c == 0xFF) continue;
    QvBattleWr8(w, 0xB2D0, uint32_t(i));
    const int32_t s = QvBattleCharSeat(w, c);
    // A participant without a seat cannot cast; the game would read the
    // lock and MP of a combatant that is not there.
    if (s > 2) {
      blocked = 1;
      break;
    }
    const uint32_t rec = QvBattleCmbOffset(s);
    const uint16_t mp = QvBattleRd16(w, rec + 0x07);
    QvBattleWr16(w, 0xAE5B, mp);
    const int32_t cost = QvBattleMpCostScale(QvBattleRd8(w, 0xB3BA + uint32_t(s)), QvBattleTechMpCost(&v, tech, i));
    if (QvBattleRd8(w, 0xA0D1 + uint32_t(s)) != 0 || cost > mp || (QvBattleRd8(w, rec + 0x1E) & 0x08)) blocked = 1;
  }
  QvBattleWr8(w, 0xB3C8, blocked ? 0xFF : 0);
  return blocked;
}

void QvBattleTechMpPay(QvBattleContext* ctx, int32_t tech) {
  if (!ctx || !ctx->wram) return;
  QvWram* w = ctx->wram;
  QvBattleRomView v;
  if (!QvBattleRomViewGet(&v) || !TechId(tech)) return;
  for (int32_t k = 0; k < 3; k++) {
    const uint8_t c = QvBattleRd8(w, 0xB2EA + uint32_t(k));
    if (c == 0xFF) continue;
    const int32_t s = QvBattleCharSeat(w, c);
    if (s > 2) continue;
    const int32_t cost = QvBattleMpCostScale(QvBattleRd8(w, 0xB3BA + uint32_t(s)), QvBattleTechMpCost(&v, tech, k));
    const uint32_t mp = QvBattleCmbOffset(s) + 0x07;
    QvBattleWr16(w, mp, uint16_t(QvBattleRd16(w, mp) - cost));
  }
}

void QvBattlePartnerSeats(QvBattleContext* ctx, int32_t /*tech*/) {
  if (!ctx || !ctx->wram) return;
  QvWram* w = ctx->wram;
  QvBattleWr8(w, 0xAE97, uint32_t(QvBattleCharSeat(w, QvBattleRd8(w, 0xB2EB))));
  QvBattleWr8(w, 0xAE98, uint32_t(QvBattleCharSeat(w, QvBattleRd8(w, 0xB2EC))));
}

// The partners of a tech wait longer for their next turn: each reloads its
// gauge with its load stretched by tenths from the tech's own table.
void QvBattleTechAtbDelay(QvBattleContext* ctx, int32_t tech) {
  if (!ctx || !ctx->wram) return;
  QvWram* w = ctx->wram;
  QvBattleRomView v;
  if (!QvBattleRomViewGet(&v) || !TechId(tech)) return;
  const int32_t set = QvBattleTechByte(&v, tech, 0) & 0x7F;
  for (int32_t slot = 1; slot < 3; slot++) {
    const uint8_t c = QvBattleRomAt8(v, 0x0C249F + 3 * set + slot);
    if (c == 0xFF) break;
    const int32_t s = QvBattleCharSeat(w, c);
    if (s > 2) continue;
    const uint32_t su = uint32_t(s);
    QvBattleWr8(w, 0xB188 + su, 0);
    QvBattleAtbLoad(w, s);
    const int32_t n = QvBattleRomAt8(v, (slot == 1 ? 0x0C2BDC : 0x0C2BEB) + tech) & 0x0F;
    uint32_t g = QvBattleRd8(w, 0xAFAB + su);
    if (g != 0xFF) {
      g += g * uint32_t(n) / 10;
      if (g > 255) g = 255;
      QvBattleWr8(w, 0xAFAB + su, g);
    }
    QvBattleWr8(w, 0x9F22 + su, g);
    QvBattleWr8(w, 0x99DD + su, g);
    if (QvBattleRd8(w, 0xB03A + su)) QvBattleWr8(w, 0x93EE + 7 * su, 0);
    QvBattleAtbRearm(w, s);
  }
}

void QvBattleDemoCommitTech(QvBattleContext* ctx, int32_t seat, int32_t tech, int32_t target) {
  if (!ctx) return;
  if (ctx->demoTechCount >= 0 && ctx->demoTechCount < 3) {
    int32_t* e = ctx->demoTechQueue[ctx->demoTechCount++];
    e[0] = seat;
    e[1] = target >= 3 ? target - 3 : -1;
    e[2] = tech;
    e[3] = 0;
    e[4] = -1;
    e[5] = 0;
  }
  const int32_t hold = QvBattleNmiHold() ? 0 : 1;
  ctx->demoTechMarks[0] = ctx->frame + hold;
  ctx->demoTechMarks[1] = ctx->frame + hold + 2;
  QvBattleTrace(ctx, "demo-commit-tech");
  QvBattleTechTrace(ctx, "demo-commit-tech", seat);
}
