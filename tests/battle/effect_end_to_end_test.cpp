// An action's layered effect from its first load step to the end of its two
// programs, through the battle's own frames: the staging loads it step by
// step, arms both program slots from its header, and the per-frame program
// tick plays each slot to its end op.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>

#include "battle/action_runner.h"
#include "battle/battle_trace.h"
#include "battle/battle_wram.h"
#include "battle/effect_programs.h"
#include "support/battle_frame_rig.h"
#include "support/battle_rom_fixture.h"
#include "support/effect_program_rom.h"
#include "support/staged_effect_rom.h"
#include "support/temp_files.h"

namespace {

constexpr uint32_t A0 = kQvBfxSlotA, A1 = kQvBfxSlotA + 16;
constexpr int32_t kTech = 7, kFx = 0x40;
constexpr uint8_t kProg0 = 5, kProg1 = 6;

// Tech kTech carries the layered effect kFx; its header names program kProg0
// for slot 0 (three steps at divider 1: two counts of $5D80, then its end) and
// kProg1 for slot 1 (five steps at divider 2: four counts of $5D81, then its
// end); one palette and one map record let the later load steps leave a mark.
QvTestRom EffectRom() {
  QvTestRom rom = QvTestStagedEffectRom(kTech, kFx, kProg0, kProg1);
  QvTestBfxProgram(rom, kProg0, 0x2000, 0x01, {0xE5, 0x00, 0x7F, 0xE5, 0x00, 0x7F, 0xFF});
  QvTestBfxProgram(rom, kProg1, 0x2100, 0x02,
                   {0xE5, 0x01, 0x7F, 0xE5, 0x01, 0x7F, 0xE5, 0x01, 0x7F, 0xE5, 0x01, 0x7F, 0xFF});
  return rom;
}

size_t Occurrences(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
  return n;
}

// S = 9: the load begins at action frame 9 and the graphics and the programs
// come at 17 (+ X, the extra frames, 0 here). The slots step from the next
// frame on: slot 0 ends in its third step (frame 20), slot 1 in its fifth
// (frame 18 + 2 * 4 = 26), and the pair is marked done a frame later, once.
TEST(EffectEndToEnd, ALayeredEffectIsStagedAtItsFramesAndBothSlotsRunItToTheirEnd) {
  const QvTestRom rom = EffectRom();
  QvTestBattleRomInstall image(rom);
  QvTestNotes quiet;  // the stand-ins' notes
  QvBattleActionRunTestReset();
  QvBattleFrameRig rig(3, 1);
  rig.Init();
  rig.StepTo(rig.AfterSettle());
  // The programs' trace lines show where each slot ended.
  QvTestEnv trace("QV_BATTLE_TRACE", "1");
  QvBattleTraceTestReset();
  QvBattleContext* c = rig.ctx.get();
  QvWram* w = rig.w;
  auto get = [&](uint32_t off) { return QvBattleRd8(w, off); };

  c->actionLive = 1;
  c->actor = 0;
  c->target = c->targets[0] = 4;
  c->targetCount = 1;
  c->actionIsTech = 1;
  c->actionTechId = kTech;
  c->actionStart = c->frame + 1;  // the next battle frame is action frame 0
  c->actionSpan = 0x7FFF;
  rig.Set(0xA013, 1);
  rig.Set(0xCD39, 0xAA);  // cleared by the begin
  rig.Set(0xBE91, 0xAA);  // cleared by the math clear
  rig.Set(0xBE89, 0x00);  // 0x13 from the layers

  std::map<std::string, int32_t> at;
  auto mark = [&](const char* name, bool seen, int32_t a) {
    if (seen && !at.count(name)) at[name] = a;
  };
  int32_t doneRaised = 0;
  std::pair<int32_t, int32_t> counted{-1, -1};
  testing::internal::CaptureStderr();
  for (int32_t a = 0; a <= 40; a++) {
    const uint8_t doneBefore = get(0xCCEA);
    rig.Step();
    if (c->frame - c->actionStart != a) {
      ADD_FAILURE() << "the battle frames lost action frame " << a;
      break;
    }
    doneRaised += get(0xCCEA) > doneBefore;
    mark("begin", get(0xCD39) == 0, a);
    mark("layers", get(0xBE89) == 0x13, a);
    mark("math", get(0xBE91) == 0, a);
    mark("header", get(0xCD04) == 31 && get(0xCA93) == kProg0 && get(0xCA94) == kProg1, a);
    mark("part1", get(0xCD0C) >= 1, a);
    mark("part3", get(0xCD0C) >= 3, a);
    mark("tilemap", get(0xD002) == 0xEE, a);
    mark("mapcopy", c->fxLayerMap[1024] == 0xEE, a);
    mark("graphics", get(0x2032) == 0x11, a);
    const bool armed = get(A0) == 1 && QvBattleRd16(w, A0 + 3) == 0x2001 && get(A1) == 1 &&
                       QvBattleRd16(w, A1 + 3) == 0x2101;
    if (armed && !at.count("armed")) rig.Set(0x5D9B, 1);  // raised by the code that starts the effect
    mark("armed", armed, a);
    if (at.count("armed")) {
      mark("end0", get(A0) == 0, a);
      mark("end1", get(A1) == 0, a);
      mark("done", get(0xCCEA) == 1 && get(0x5D9B) == 0, a);
      // What each slot's body counted, before the action's close clears it.
      if (at.count("done") && at["done"] == a) counted = {get(0x5D80), get(0x5D81)};
    }
  }
  const std::string err = testing::internal::GetCapturedStderr();
  QvBattleTraceTestReset();
  QvBattleActionRunTestReset();

  EXPECT_EQ(at, (std::map<std::string, int32_t>{{"begin", 9}, {"layers", 9}, {"math", 10}, {"header", 11},
                                                {"part1", 12}, {"part3", 14}, {"tilemap", 15}, {"mapcopy", 16},
                                                {"graphics", 17}, {"armed", 17}, {"end0", 20}, {"end1", 26},
                                                {"done", 27}}));
  EXPECT_EQ(counted, std::make_pair(2, 4));  // each slot ran its whole body
  EXPECT_EQ(doneRaised, 1);
  EXPECT_EQ(Occurrences(err, "slot0 end ptr=2007"), 1u) << err;
  EXPECT_EQ(Occurrences(err, "slot1 end ptr=210D"), 1u) << err;
  EXPECT_EQ(Occurrences(err, " done 5D9B=0 CCEA=1"), 1u) << err;
}

}  // namespace
