/*
 * Stages a battle directly in work RAM and steps it through the real frame machine. The
 * constructor resets shared battle state, clears the image, writes seats and enemy slots and
 * points the context into it; Init then starts the battle and fills in missing HP. The stepping
 * methods all go through Step, and the accessors read and write the same image.
 */
#include "support/battle_frame_rig.h"

#include "battle/battle_dumps.h"
#include "battle/battle_frame.h"
#include "battle/battle_module.h"
#include "battle/battle_msgbox.h"
#include "battle/battle_sound.h"
#include "battle/battle_trace.h"
#include "oracle/timing_rules.h"

QvBattleFrameRig::QvBattleFrameRig(int seats, int enemies) : ctx(new QvBattleContext{}) {
  QvTimingRulesTestReset();
  QvBattleSoundTestReset();
  QvBattleDumpsTestReset();
  QvBattleTraceTestReset();
  QvBattleMsgBoxReset();
  w = QvWramCreate();
  // Cleared by hand, so the staging does not rest on what QvWramCreate leaves in the bytes.
  for (uint32_t i = 0; i < kQvWramSize; i++) w->bytes[i] = 0;
  // With two seats the three bytes become 0, 1 and 0x80.
  for (int s = 0; s < 3; s++) w->bytes[0x2980 + s] = s < seats ? uint8_t(s) : 0x80;
  // The party's characters 0-2 come with 100 HP, as the field leaves them.
  for (int c = 0; c < 3; c++) w->bytes[0x2603 + 80 * c] = 100;
  for (int k = 0; k < 8; k++) {
    w->bytes[0x29C5 + 12 * k] = k < enemies ? uint8_t(0x10 + k) : 0x80;
    w->bytes[0xAF02 + k] = k < enemies ? uint8_t(0x10 + k) : 0xFF;
  }
  ctx->wram = w;
  ctx->wram7f = w->bytes + 0x10000;
  ctx->debugEndFrame = -1;
}

// The rig owns w through a raw pointer, while the context only points into it.
QvBattleFrameRig::~QvBattleFrameRig() { QvWramFree(w); }

void QvBattleFrameRig::Init() {
  QvBattleInit(ctx.get());
  // Without a ROM image the start-up leaves every HP at 0, and the down
  // check would fell them all: the staged combatants start with 100 of a
  // maximum of 100 (an action's close caps the HP at the maximum).
  for (uint32_t c = 0; c < 11; c++) {
    // Combatant 3 has its HP at 0x5E2D + 0x180 + 3 = 0x5FB0 and its maximum at 0x5FB2, both
    // 16-bit.
    const uint32_t hp = 0x5E2D + 128 * c + 0x03, max = hp + 2;
    if (w->bytes[0xAF0A + c] == 0xFF) continue;
    // Both bytes must be 0 before 100 goes in, so an HP the start-up did set is kept.
    if (w->bytes[hp] == 0 && w->bytes[hp + 1] == 0) w->bytes[hp] = 100;
    if (w->bytes[max] == 0 && w->bytes[max + 1] == 0) w->bytes[max] = 100;
  }
}

int32_t QvBattleFrameRig::Step(int32_t request, uint32_t input) { return QvBattleStep(ctx.get(), request, input); }

int32_t QvBattleFrameRig::StepToExit(int32_t cap) {
  for (int32_t n = 1; n <= cap; n++)
    if (Step()) return n;
  // A cap of 0 or less gives -1 without a single step.
  return -1;
}

int32_t QvBattleFrameRig::StepTo(int32_t frame, int32_t request, uint32_t input) {
  // Stays 0 when the counter is already at or past the frame, since no step is taken then.
  int32_t r = 0;
  while (ctx->frame < frame && !r) r = Step(request, input);
  return r;
}

int32_t QvBattleFrameRig::AfterSettle() const { return QvBattleSettleFrame(ctx.get()) + 1; }

uint8_t QvBattleFrameRig::Get(uint32_t off) const { return w->bytes[off]; }
void QvBattleFrameRig::Set(uint32_t off, uint8_t v) { w->bytes[off] = v; }
uint16_t QvBattleFrameRig::Get16(uint32_t off) const { return uint16_t(w->bytes[off] | w->bytes[off + 1] << 8); }
void QvBattleFrameRig::Set16(uint32_t off, uint16_t v) {
  w->bytes[off] = uint8_t(v);
  w->bytes[off + 1] = uint8_t(v >> 8);
}
uint8_t QvBattleFrameRig::Result() const { return w->bytes[0x101EC]; }
