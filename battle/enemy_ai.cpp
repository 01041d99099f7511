// The enemy AI's script interpreter: the decision pass that finds and arms
// each enemy's block, and the turn that executes the armed action. The
// scripts are read straight from bank CC of the ROM; every variable the game
// keeps stays at its work-RAM address.
#include "battle/enemy_ai.h"

#include <cstdio>
#include <cstring>

#include "battle/ai_actions.h"
#include "battle/ai_conditions.h"
#include "battle/battle_rom_tables.h"
#include "battle/battle_trace.h"
#include "battle/battle_wram.h"
#include "data/rom_view.h"

namespace {

constexpr int32_t kScriptTable = 0x0C8B08;
constexpr int32_t kScriptBank = 0x0C0000;
constexpr int32_t kActionLengths = 0x3DBA4A;
constexpr uint16_t kStatusScriptHeld = 0x8D08;  // record +0x26 or +0x21 bit 7
constexpr uint16_t kStatusScriptSlow = 0x8D1E;  // +0x1E bit 2 without +0x23 bit 2
constexpr int32_t kBlocksPerScan = 1024;
// A random branch that lands on another one draws again, each time further
// on; once round the whole bank is as far as the arming goes.
constexpr int32_t kBranchesPerArm = 0x10000;

int RomLoaded(const QvBattleAiState* st) { return st->rom != nullptr && st->romLen > 0; }

uint16_t Cursor(const QvWram* w) { return QvBattleRd16(w, 0xB1D2); }

// The list of the armed block restarts at its first action ($B273).
void ListRestart(QvWram* w, uint32_t s) {
  const uint16_t first = QvBattleRd16(w, 0xB273);
  QvBattleWr8(w, 0xB26B + s, QvBattleRd8(w, 0xB263 + s));
  QvBattleAiWr16(w, 0xB1D4 + 2 * s, first);
  QvBattleAiWr16(w, 0xB1E4 + 2 * s, first);
  QvBattleAiWr16(w, 0xB1D2, first);
}

// The same block as before: the list resumes at the slot's action pointer
// (a list opening with a random branch draws again), or restarts once it has
// run out.
void ListResume(const QvBattleAiState* st, uint32_t s) {
  QvWram* w = st->w;
  const uint16_t first = QvBattleRd16(w, 0xB273);
  if (QvBattleAiByte(st, first) == 4) QvBattleAiWr16(w, 0xB1D4 + 2 * s, first);
  const uint16_t at = QvBattleRd16(w, 0xB1D4 + 2 * s);
  QvBattleAiWr16(w, 0xB1E4 + 2 * s, at);
  QvBattleAiWr16(w, 0xB1D2, at);
  if (QvBattleAiByte(st, at) & 0x80) ListRestart(w, s);
}

// C1/8B2F: one enemy's scan over the blocks of its script.
void Decide(QvBattleAiState* st, int32_t type, uint32_t s) {
  QvWram* w = st->w;
  const uint16_t script = QvBattleAiScriptPtr(st, type);
  if ((kScriptBank | script) >= st->romLen) return;  // a script off the image: no decision
  QvBattleAiWr16(w, 0xB1D2, script);
  QvBattleAiWr16(w, 0xB1D0, script);
  QvBattleAiWr16(w, 0x000A, 0);
  for (int32_t block = 0; block < kBlocksPerScan; block++) {
    QvBattleWr8(w, 0xAF24, 0);
    const uint16_t start = QvBattleRd16(w, 0xB1D0);
    // Set, never cleared here: a skipped block (verdict 2) leaves it as it was.
    if (QvBattleAiByte(st, uint16_t(start + 4)) != 0xFE) QvBattleWr8(w, 0xB1CF, 1);
    QvBattleAiOverride(st, int32_t(s));
    uint8_t op = QvBattleAiByte(st, Cursor(w));
    QvBattleWr8(w, 0xB239, op);
    QvBattleAiCond(st, op);
    if (QvBattleRd8(w, 0xB1CF) != 0) {
      QvBattleAiWr16(w, 0xB1D2, uint16_t(QvBattleRd16(w, 0xB1D0) + 4));
      op = QvBattleAiByte(st, Cursor(w));
      QvBattleWr8(w, 0xB239, op);
      QvBattleAiCond(st, op);
    }
    const uint8_t verdict = QvBattleRd8(w, 0xAF24);
    QvBattleWr8(w, 0xB24A + s, verdict);
    if (verdict == 2) QvBattleWr8(w, 0xB2B6 + s, 0);
    if (verdict == 0) break;
    QvBattleWr8(w, 0xB242 + s, 0xFF);
    if (verdict == 1) {
      QvBattleWr8(w, 0xB1CF, 0);
      QvBattleAiWr16(w, 0xB1D2, QvBattleAiSeek(st, uint16_t(Cursor(w) + 1), 0xFE));
    }
    QvBattleWr8(w, 0xB2C0, 0);
    const uint16_t end = QvBattleAiSeek(st, uint16_t(Cursor(w) + 1), 0xFE);
    if (QvBattleAiByte(st, end) != 0xFE) break;  // no list end in the whole bank
    const uint16_t next = uint16_t(end + 1);
    QvBattleAiWr16(w, 0xB1D2, next);
    if (QvBattleAiByte(st, next) == 0xFF) break;
    QvBattleAiWr16(w, 0xB1D0, next);
    QvBattleWr8(w, 0xB263 + s, uint8_t(QvBattleRd8(w, 0xB263 + s) + 1));
  }
  QvBattleWr8(w, 0xB263 + s, 0);
}

void TurnTrace(const QvBattleAiState* st, int32_t s, uint8_t op, int header) {
  if (!QvBattleTraceOn()) return;
  const QvWram* w = st->w;
  if (!header) {
    fprintf(stderr, "battletrace f%d slot%d turn op%02X $AF24=%02X: no action, no step (C1/8D90)\n",
            st->ctx->frame, s, op, QvBattleRd8(w, 0xAF24));
    return;
  }
  fprintf(stderr, "battletrace f%d slot%d turn op%02X -> C1/AC57 on header %02X %02X %02X %02X (AEE3=%02X)\n",
          st->ctx->frame, s, op, QvBattleRd8(w, 0xAE91), QvBattleRd8(w, 0xAE92), QvBattleRd8(w, 0xAE93),
          QvBattleRd8(w, 0xAE94), QvBattleRd8(w, 0xAEE3));
}

}  // namespace

QvBattleAiState QvBattleAiStateMake(QvBattleContext* ctx) {
  QvBattleAiState st{ctx, ctx ? ctx->wram : nullptr, nullptr, 0, 0, 0};
  QvBattleRomView v;
  if (QvBattleRomViewGet(&v)) {
    st.rom = v.bytes;
    st.romLen = v.len;
  }
  return st;
}

uint16_t QvBattleAiScriptPtr(const QvBattleAiState* st, int32_t type) {
  const int32_t at = kScriptTable + 2 * (type & 0x7FFF);
  return uint16_t(QvRomByte(st->rom, st->romLen, at) | QvRomByte(st->rom, st->romLen, at + 1) << 8);
}

uint16_t QvBattleAiSeek(const QvBattleAiState* st, uint16_t from, uint8_t value) {
  // The whole bank inside the image and no excerpts: its bytes are the
  // image's own, searched from `from` to the bank's end, then from its start.
  if (!qvRomExcerptsOn && st->rom && st->romLen >= kScriptBank + 0x10000) {
    const uint8_t* bank = st->rom + kScriptBank;
    if (const void* hit = memchr(bank + from, value, 0x10000 - size_t(from)))
      return uint16_t(static_cast<const uint8_t*>(hit) - bank);
    if (const void* hit = memchr(bank, value, from)) return uint16_t(static_cast<const uint8_t*>(hit) - bank);
    return from;
  }
  uint16_t p = from;
  for (int32_t n = 0; n < 0x10000; n++, p++)
    if (QvBattleAiByte(st, p) == value) return p;
  return from;
}

void QvBattleAiStep(QvBattleAiState* st, int32_t slot) {
  if (!RomLoaded(st) || slot < 0 || slot > 7) return;
  const uint32_t at = 0xB1D4 + 2 * uint32_t(slot);
  const uint16_t p = QvBattleRd16(st->w, at);
  const uint8_t len = QvRomByte(st->rom, st->romLen, kActionLengths + QvBattleAiByte(st, p));
  QvBattleAiWr16(st->w, at, uint16_t(p + len));
}

// C1/8BF6: a combatant held by a status decides by a fixed script.
void QvBattleAiOverride(QvBattleAiState* st, int32_t slot) {
  QvWram* w = st->w;
  const uint32_t off = 128u * uint32_t(slot + 3);
  QvBattleAiWr16(w, 0x002C, off);  // the battle multiply's product
  const uint32_t rec = 0x5E2D + off;
  if ((QvBattleRd8(w, rec + 0x26) | QvBattleRd8(w, rec + 0x21)) & 0x80)
    QvBattleAiWr16(w, 0xB1D2, kStatusScriptHeld);
  else if ((QvBattleRd8(w, rec + 0x1E) & 0x04) && !(QvBattleRd8(w, rec + 0x23) & 0x04))
    QvBattleAiWr16(w, 0xB1D2, kStatusScriptSlow);
}

// C1/8C6A: a condition that holds arms its block.
void QvBattleAiArm(QvBattleAiState* st) {
  QvWram* w = st->w;
  const uint32_t s = QvBattleRd8(w, 0xB252) & 7;
  QvBattleWr8(w, 0xB242 + s, QvBattleRd8(w, 0xB239));
  if (QvBattleRd8(w, 0xB1CF) == 0x80) return;  // the second condition decides
  const uint16_t end = QvBattleAiSeek(st, Cursor(w), 0xFE);
  QvBattleAiWr16(w, 0xB273, uint16_t(end + 1));
  if (QvBattleRd8(w, 0xB2C0)) QvBattleAiWr16(w, 0xB1D2, QvBattleRd16(w, 0xB273));
  else if (QvBattleRd8(w, 0xB263 + s) != QvBattleRd8(w, 0xB26B + s)) ListRestart(w, s);
  else ListResume(st, s);
  for (int32_t branch = 0;; branch++) {
    const uint8_t op = QvBattleAiByte(st, Cursor(w));
    QvBattleWr8(w, 0xAEE3, op);
    if (op & 0x80) return;
    if (!QvBattleAiEvalOp(st, op) || branch >= kBranchesPerArm) break;
    QvBattleAiWr16(w, 0xB1D4 + 2 * s, QvBattleRd16(w, 0xB273));  // on the branch taken
    ListResume(st, s);
  }
  QvBattleWr8(w, 0xB2B6 + s, 1);
}

// C1/8B10: the decision for enemy slots 0-7.
void QvBattleAiDecidePass(QvBattleContext* ctx) {
  if (!ctx || !ctx->wram) return;
  QvBattleAiState st = QvBattleAiStateMake(ctx);
  if (!RomLoaded(&st)) return;
  QvWram* w = ctx->wram;
  for (uint32_t s = 0; s < 8; s++) {
    QvBattleWr8(w, 0xB252, s);
    QvBattleWr8(w, 0xB1CF, 0);
    QvBattleWr8(w, 0xB24A + s, 0);
    QvBattleWr8(w, 0xB263 + s, 0);
    const uint8_t type = QvBattleRd8(w, 0xAF02 + s);
    const int inBattle = (QvBattleRd8(w, 0xAF15 + s) & 0x80) || type != 0xFF;
    if (inBattle && QvBattleRd8(w, 0xB2B6 + s) == 0) Decide(&st, type, s);
  }
}

// C1/8D90: the armed action of the slot runs.
int32_t QvBattleAiTurn(QvBattleContext* ctx, int32_t slot, int32_t* target) {
  int32_t none = -1;
  if (!target) target = &none;
  *target = -1;
  if (!ctx || !ctx->wram) return 0;
  ctx->aiWait = 0;
  QvBattleAiState st = QvBattleAiStateMake(ctx);
  if (!RomLoaded(&st) || slot < 0 || slot > 7) return 0;
  QvWram* w = ctx->wram;
  const uint32_t s = uint32_t(slot);
  QvBattleWr8(w, 0xB18B, s + 3);
  QvBattleWr8(w, 0xAEC8, s);
  QvBattleWr8(w, 0xB252, s);
  QvBattleWr8(w, 0xAF24, 0);
  QvBattleFill(w, 0xAE93, 4, 0);
  QvBattleWr8(w, 0xAE98, 0xFF);
  QvBattleFill(w, 0xAE99, 3, 0);
  QvBattleWr8(w, 0xAE97, 0xFF);
  ctx->aiHeaderStarted = 0;

  const int counter = QvBattleRd8(w, 0xB2C0) != 0;
  int32_t result = 0;
  uint16_t p;
  if (!counter) {
    if (QvBattleRd8(w, 0xB26B + s) == 0xFF) goto done;  // a fresh enemy: nothing armed yet
    p = QvBattleRd16(w, 0xB1D4 + 2 * s);
    if (p != QvBattleRd16(w, 0xB1E4 + 2 * s)) {
      QvBattleAiStep(&st, slot);
      goto done;
    }
  } else {
    p = QvBattleRd16(w, 0xB273);
  }
  if ((kScriptBank | p) >= st.romLen) goto done;
  {
    QvBattleAiWr16(w, 0xB1D2, p);
    const uint8_t op = QvBattleAiByte(&st, p);
    QvBattleWr8(w, 0xAEE3, op);
    if (op & 0x80) goto done;
    QvBattleAiAction(&st, op);
    const uint8_t done = QvBattleRd8(w, 0xB3B8);
    const int idle = op == 3 || op == 4 || op == 6 || op == 8 || op == 14;
    if ((st.errors & kQvBattleAiErrAction) || (idle && done < 2)) {
      QvBattleAiUnknownOp(ctx, "turn", op);
    } else if (QvBattleRd8(w, 0xAF24) != 0) {
      TurnTrace(&st, slot, op, 0);
      goto done;  // the pointer stays
    } else if (done == 0) {
      *target = QvBattleRd8(w, 0xAD8E);
      const int tech = QvBattleRd8(w, 0xAEE3) == 2;
      if (!tech) {
        ctx->aiTargetCount = 1;
        ctx->aiTargets[0] = *target;
      }
      ctx->aiWait = st.wait;
      result = tech ? 2 : 1;
      goto done;
    } else if (done == 1) {
      const uint8_t first = QvBattleRd8(w, 0xAECC);
      *target = first < 11 ? first : slot + 3;
      ctx->aiWait = st.wait;
      ctx->aiHeaderStarted = 1;
      TurnTrace(&st, slot, op, 1);
      result = 0x40;
      goto done;
    } else if (done == 2 && st.wait != 0) {
      ctx->aiWait = st.wait;
      ctx->aiSlotWaiting[s] = counter ? 0 : 1;
      goto done;  // the wait runs before the step
    }
  }
  if (!counter) QvBattleAiStep(&st, slot);
done:
  QvBattleWr8(w, 0xB2B6 + s, 0);
  return result;
}

void QvBattleAiUnknownOp(QvBattleContext* ctx, const char* kind, int32_t op) {
  if (!QvBattleTraceOn()) return;
  fprintf(stderr, "battletrace f%d ai-unknown-%s op=%02X (unpinned for the four decoded scripts -- safe skip, T1.A/mandate)\n",
          ctx ? ctx->frame : 0, kind ? kind : "?", op & 0xFF);
}
