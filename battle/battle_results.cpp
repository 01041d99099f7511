// The victory's results lines: built at the victory, shown one after another
// in the message window with their dwell, then the victory is dismissed.
#include "battle/battle_results.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "battle/battle_input.h"
#include "battle/battle_rom_tables.h"
#include "battle/battle_sound.h"
#include "battle/battle_trace.h"
#include "battle/battle_wram.h"
#include "battle/hud_messages.h"
#include "battle/placement_write_back.h"
#include "battle/tech_learning.h"
#include "field/wram.h"

// Turns a victory's rewards into a list of kind and value pairs, then plays the list as a timed
// sequence. QvBattleResultsBuild must run before the rewards are applied, because it counts
// level-ups from the live records and compares the old tech counts with those of a trial copy.
// QvBattleResultsStep then applies the rewards once, shows the lines through opening, dwell,
// closing and gap states, and dismisses the victory after the last one. The position lives in the
// context as resultLine, resultState and resultDwell.
static constexpr int32_t kMaxLines = 48;

static void LineAdd(QvBattleContext* ctx, int32_t kind, int32_t value) {
  // A line past the limit is dropped without notice, so the earlier lines keep their places.
  if (ctx->resultCount >= kMaxLines) return;
  ctx->resultKinds[ctx->resultCount] = kind;
  ctx->resultValues[ctx->resultCount] = value;
  ctx->resultCount++;
}

// The charmed enemies' items always come, up to three more and six in all.
static void DropsRoll(QvBattleContext* ctx) {
  const int32_t start = ctx->dropCount;
  // With 2 items already held the cap is 5; with 4 held it is 6, which leaves room for two.
  const int32_t cap = start + 3 < 6 ? start + 3 : 6;
  for (int32_t i = 0; i < ctx->charmDropCount && i < 16; i++) {
    const int32_t item = ctx->charmDrops[i];
    int32_t seen = 0;
    // Only the items added in this call are compared, so a charmed item may repeat one that was
    // rolled earlier.
    for (int32_t j = start; j < ctx->dropCount; j++)
      if (ctx->dropItems[j] == item) seen = 1;
    if (seen || ctx->dropCount >= cap) continue;
    ctx->dropItems[ctx->dropCount++] = item;
    if (QvBattleTraceOn())
      fprintf(stderr, "battle-drop charm%d drop%02X GUARANTEED dropN=%d\n", i, item & 0xFF, ctx->dropCount);
  }
  // Emptying the list keeps a second build from adding the same items again.
  ctx->charmDropCount = 0;
}

void QvBattleResultsBuild(QvBattleContext* ctx) {
  if (!ctx) return;
  DropsRoll(ctx);
  // -1 in resultLine means there is nothing to show, and -1 in resultState means the sequence has
  // not begun; QvBattleResultsStep tests both.
  ctx->resultLine = -1;
  ctx->resultState = -1;
  ctx->resultDwell = 0;
  ctx->resultCount = 0;
  if (!ctx->wram) return;
  QvWram* w = ctx->wram;
  QvBattleRomView v{};
  const int rom = QvBattleRomViewGet(&v);
  // The learning runs on a copy of bank $7E, so the lines can show what the
  // rewards will teach before they are applied.
  std::unique_ptr<QvWram> copy;
  if (rom) {
    copy = std::make_unique<QvWram>();
    memcpy(copy->bytes, w->bytes, 0x10000);
    QvBattleTpApply(copy.get(), v, uint32_t(ctx->rewardTp) & 0xFFFFFF, ctx->wram7f ? ctx->wram7f[0x01E0] : 0);
  }
  if (ctx->rewardXp > 0) LineAdd(ctx, 0, ctx->rewardXp);
  // The flag is read from the copy because QvBattleTpApply has run only there; without a ROM there
  // is no copy and so no tech point line.
  if (ctx->rewardTp > 0 && copy && (QvBattleRd8(copy.get(), 0xB2AF) & 0x10)) LineAdd(ctx, 1, ctx->rewardTp & 0xFFFFFF);
  if (ctx->rewardGold > 0) LineAdd(ctx, 2, ctx->rewardGold);
  for (int32_t i = 0; i < ctx->dropCount && i < 6; i++) LineAdd(ctx, 3, ctx->dropItems[i]);
  for (int32_t s = 0; s < 3; s++) {
    const uint8_t c = QvBattleRd8(w, 0xAEFF + uint32_t(s));
    if (c >= 8) continue;
    // The last argument 0 only counts, leaving the record untouched for QvBattleRewardApply to
    // raise later with the same 16-bit experience.
    const int32_t ups = rom ? QvBattleLevelUp(w, v.bytes, v.len, 0x5E2D + 128u * uint32_t(s), c,
                                              uint16_t(ctx->rewardXp), 0)
                            : 0;
    ctx->levelUps[s] = ups;
    for (int32_t k = 0; k < ups; k++) LineAdd(ctx, 4, c);
    if (!copy) continue;
    const QvWram* cw = copy.get();
    // Character 7 can gain levels but has no entry among the seven tech counts, so it skips this
    // step.
    if (c < 7) {
      const uint8_t first = QvBattleTechFirst(v, c);
      // One line per tech gained: a count going from 2 to 4 adds lines for n = 2 and 3. The value
      // packs the character in the high byte and the tech in the low one, so character 2 with tech
      // $13 gives $213.
      for (int32_t n = QvBattleRd8(w, 0x2830 + c); n < QvBattleRd8(cw, 0x2830 + c); n++)
        LineAdd(ctx, 5, c * 256 + ((first + n) & 0xFF));
    }
    const uint8_t learnt = QvBattleRd8(cw, 0xB2B3 + uint32_t(s));
    // The list at $B305 ends at the first $FF or after ten entries.
    if (learnt & 0x04)
      for (uint32_t k = 0; k < 10 && QvBattleRd8(cw, 0xB305 + k) != 0xFF; k++) LineAdd(ctx, 6, QvBattleRd8(cw, 0xB305 + k));
    if ((learnt & 0x02) && QvBattleRd8(cw, 0xB310) != 0xFF) LineAdd(ctx, 7, QvBattleRd8(cw, 0xB310));
  }
  if (ctx->resultCount) ctx->resultLine = 0;
  if (QvBattleTraceOn()) {
    fprintf(stderr, "battle-results seq=");
    for (int32_t i = 0; i < ctx->resultCount; i++)
      fprintf(stderr, "%s%d:%X", i ? "," : "", ctx->resultKinds[i], uint32_t(ctx->resultValues[i]));
    fputc('\n', stderr);
  }
}

static void LineSound(QvBattleContext* ctx, int32_t kind) {
  QvBattleRomView v{};
  if (!QvBattleRomViewGet(&v) || !QvBattleRomHolds(v, 0x11EE99 + kind, 1)) return;
  const uint8_t id = QvBattleRomAt8(v, 0x11EE99 + kind);
  // $FF in the table marks a kind that has no sound.
  if (id == 0xFF) return;
  QvBattleSfxPost(ctx, 0x18, id, 0x80);
  if (QvBattleTraceOn())
    fprintf(stderr, "battlesfx f%d result-line msg=%d cmd=18 id=%02X pan=80 (CD/01CB)\n", ctx->frame, kind, id);
}

void QvBattleRewardLineRender(QvBattleContext* ctx, int32_t i) {
  if (!ctx || !ctx->wram || i < 0 || i >= ctx->resultCount || i >= kMaxLines) return;
  const int32_t kind = ctx->resultKinds[i];
  const uint32_t value = uint32_t(ctx->resultValues[i]);
  if (kind < 0 || kind > 7) return;
  QvWram* w = ctx->wram;
  // The message takes its arguments from $0200 onward, so they must be written before the message
  // is opened. Kinds 0 and 2 pass 16 bits and kind 1 passes 24: $012345 becomes the word $2345 at
  // $0200 and $01 at $0202.
  switch (kind) {
    case 0:
    case 2:
      QvBattleWr16(w, 0x0200, value & 0xFFFF);
      QvBattleWr8(w, 0x0202, 0);
      break;
    case 1:
      QvBattleWr16(w, 0x0200, value & 0xFFFF);
      QvBattleWr8(w, 0x0202, (value >> 16) & 0xFF);
      break;
    case 5:
      // Unpacks the pair from QvBattleResultsBuild: $213 puts character 2 at $0200 and tech $13 at
      // $0201.
      QvBattleWr8(w, 0x0201, value & 0xFF);
      QvBattleWr8(w, 0x0200, (value >> 8) & 0xFF);
      break;
    default:  // 3 (the item), 4, 6, 7
      QvBattleWr8(w, 0x0200, value & 0xFF);
      break;
  }
  QvBattleHudMsgOpen(ctx, 0xCEEF11, kind);
}

// Leaves resultLine alone, so the caller can put up the next line's text before the sequence moves
// on to it.
static void LineShow(QvBattleContext* ctx, int32_t i) {
  if (i < 0 || i >= ctx->resultCount) return;
  LineSound(ctx, ctx->resultKinds[i]);
  QvBattleRewardLineRender(ctx, i);
}

// Each state counts its own frames, so the dwell has to restart with every change.
static void StateSet(QvBattleContext* ctx, int32_t state) {
  ctx->resultState = state;
  ctx->resultDwell = 0;
}

// Each path here has already called QvBattleRewardApply, so the exit write-back runs after the
// rewards are in work RAM. QvBattleResultsDone then sets resultsDone, which stops further steps.
static void Dismiss(QvBattleContext* ctx) {
  StateSet(ctx, 3);
  QvBattleTrace(ctx, "victory-dismiss");
  QvBattleExitWriteBack(ctx, 0);
  QvBattleResultsDone(ctx);
}

static int32_t SpeedFrames(const QvWram* w) {
  QvBattleRomView v{};
  // Bits 3-5 of $2991 pick the entry: $10 gives index 2 and reads the byte at 0x0D019F.
  const int32_t at = 0x0D019D + ((QvBattleRd8(w, 0x2991) >> 3) & 7);
  if (!QvBattleRomViewGet(&v) || !QvBattleRomHolds(v, at, 1)) return 160;
  return QvBattleRomAt8(v, at);
}

static void WindowOpen(QvBattleContext* ctx) {
  QvBattleWr8(ctx->wram, 0xCA24, QvBattleRd8(ctx->wram, 0xCA24) + 1u);
  QvBattleWr8(ctx->wram, 0xCCEC, 0x10);
}

void QvBattleResultsStep(QvBattleContext* ctx, int32_t aHeld) {
  if (!ctx || !ctx->wram || ctx->resultsDone) return;
  QvWram* w = ctx->wram;
  // The sequence starts at victory frame 68, or at frame 4 when bit 0 of $2989 is set.
  const int32_t start = (QvBattleRd8(w, 0x2989) & 0x01) ? 4 : 68;
  const int32_t vf = ctx->victoryFrames;
  const int32_t lines = ctx->resultCount > 0 && ctx->resultLine >= 0;
  if (ctx->resultState < 0 && (vf == start || vf == start + 1)) {
    QvBattleRewardApply(ctx);
    if (!lines) {
      Dismiss(ctx);
      return;
    }
    // The first line's text goes up on the start frame alone, and the window opens two frames
    // later, so this must be called on that exact frame.
    if (vf == start) LineShow(ctx, ctx->resultLine);
    return;
  }
  if (vf < start + 2) return;
  QvBattleRewardApply(ctx);
  if (!lines) {
    if (ctx->resultState < 0) Dismiss(ctx);
    return;
  }
  if (ctx->resultState < 0) {
    StateSet(ctx, 0);
    WindowOpen(ctx);
    return;
  }
  // The flag is cleared before the input frame runs, so one setting gives one input frame. In
  // state 3 it stays set until the next line opens.
  if (ctx->resultState != 3 && QvBattleRd8(w, 0x993A)) {
    QvBattleWr8(w, 0x993A, 0);
    QvBattleWr8(w, 0x00E5, 0);
    QvBattleInputFrame(ctx, 0, "frozen");
  }
  ctx->resultDwell++;
  switch (ctx->resultState) {
    case 0:
      if (ctx->resultDwell > 15) StateSet(ctx, 1);
      break;
    case 1:
      // A held A ends the dwell on the first frame of this state, but it cannot shorten the 16
      // opening frames before it.
      if (aHeld || ctx->resultDwell >= SpeedFrames(w)) {
        StateSet(ctx, 2);
        QvBattleWr8(w, 0xCA24, QvBattleRd8(w, 0xCA24) + 1u);
        QvBattleWr16(w, 0xCCEC, 0);
        if (QvBattleTraceOn())
          fprintf(stderr, "results f%d line%d dwell ends (%s)\n", ctx->frame, ctx->resultLine,
                  aHeld ? "A held" : "timeout");
      }
      break;
    case 2:
      if (ctx->resultDwell == 16) {
        if (ctx->resultLine + 1 < ctx->resultCount) {
          // The next text is placed while the window is closed; resultLine follows two frames
          // later, when the window opens again.
          StateSet(ctx, 3);
          LineShow(ctx, ctx->resultLine + 1);
        } else {
          Dismiss(ctx);
        }
      }
      break;
    default:  // 3
      if (ctx->resultDwell == 2) {
        ctx->resultLine++;
        StateSet(ctx, 0);
        QvBattleTrace(ctx, "results-advance");
        WindowOpen(ctx);
      }
      break;
  }
}

// True from QvBattleResultsDone until QvBattleHpFloorStep has applied the floor and put its state
// back to 0.
int32_t QvBattleResultsWaiting(const QvBattleContext* ctx) {
  return ctx && ctx->resultsDone && ctx->hpFloorState > 0 ? 1 : 0;
}
