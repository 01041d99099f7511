#include "battle/battle_msgbox.h"

#include <gtest/gtest.h>

#include <string>

#include "battle/battle_wram.h"
#include "battle/hud_messages.h"
#include "support/battle_frame_rig.h"
#include "support/battle_msg_rom.h"
#include "support/battle_rom_fixture.h"
#include "support/temp_files.h"
#include "support/vwf_fixture.h"

namespace {

// A rig whose message is typing ($CD05 set) with no action live and no
// dissolve running.
struct MsgRig {
  QvBattleFrameRig rig;
  QvBattleContext* ctx = rig.ctx.get();
  MsgRig() {
    ctx->frame = 100;
    ctx->dissolveSlot = -1;
    rig.Set(0xCD05, 1);
  }
  // Opens message 1 of the bank-CC table (see Blocks).
  void Open() { QvBattleHudMsgShow(ctx, 1); }
  void Frames(int n) {
    for (int i = 0; i < n; i++) {
      ctx->frame++;
      QvBattleMsgBoxFrame(ctx);
    }
  }
};

// Message 1 of the bank-CC table: n block glyphs, typed one a step (the
// renderer's flag stays 16 for n steps, then 0).
QvTestRom Blocks(int n) {
  QvTestRom rom = QvTestBattleMsgRom();
  QvTestRomPut16(rom, QvTestRomAt(kQvBattleMsgTableCC) + 2, 0x4000);
  for (int i = 0; i < n; i++) QvTestRomPut8(rom, QvTestRomAt(0xCC4000) + i, 0xA0);
  return rom;
}

TEST(MsgBox, WithoutARomTheStepEndsTheMessageAndTheBoxStays160Frames) {
  MsgRig m;
  m.rig.Set(0xCD1D, 1);
  m.rig.Set(0xCA24, 4);
  m.rig.Set(0xCCEC, 16);
  QvBattleMsgTypeStep(m.ctx);
  EXPECT_EQ(m.ctx->msgStepCount, 1);
  EXPECT_EQ(m.rig.Get(0x0213), 1);
  EXPECT_EQ(m.rig.Get(0xCD05), 0);  // the width is not measured: typing ends
  EXPECT_EQ(m.rig.Get(0xCCED), 1);
  EXPECT_EQ(m.rig.Get(0xCCEB), 160);
  EXPECT_STREQ(m.ctx->eventName, "box-open");
  m.Frames(159);
  EXPECT_EQ(m.rig.Get(0xCCEB), 1);
  EXPECT_EQ(m.rig.Get(0xCCED), 1);
  EXPECT_STREQ(m.ctx->eventName, "box-open");
  m.Frames(1);
  EXPECT_STREQ(m.ctx->eventName, "box-close");
  EXPECT_EQ(m.ctx->eventFrame, 260);
  EXPECT_EQ(m.rig.Get(0xCE17), 0xFF);
  EXPECT_EQ(m.rig.Get(0xCA24), 5);
  EXPECT_EQ(m.rig.Get(0xCD1D), 0);
  EXPECT_EQ(m.rig.Get(0xCCEC), 0);
  EXPECT_EQ(m.rig.Get(0xCCED), 0);
  // A closed box counts nothing more.
  const int32_t events = m.ctx->eventCount;
  m.Frames(300);
  EXPECT_EQ(m.ctx->eventCount, events);
  EXPECT_EQ(m.rig.Get(0xCA24), 5);
}

TEST(MsgBox, AClosingBoxWithoutItsMarkLeavesCE17) {
  MsgRig m;
  m.rig.Set(0xCD05, 0);
  m.rig.Set(0xCCED, 3);
  m.rig.Set(0xCCEB, 1);
  m.rig.Set(0xCE17, 0x21);
  m.Frames(1);
  EXPECT_EQ(m.rig.Get(0xCE17), 0x21);
  EXPECT_EQ(m.rig.Get(0xCCED), 0);
  EXPECT_STREQ(m.ctx->eventName, "box-close");
}

struct SpeedCase {
  uint8_t setting;   // $2991 bits 3-5
  int32_t imageLen;  // -1 whole
  uint8_t dwell;
};

class MsgSpeed : public testing::TestWithParam<SpeedCase> {};

TEST_P(MsgSpeed, DwellIsTheSpeedTablesByteOr160PastTheImage) {
  const SpeedCase& c = GetParam();
  QvTestRom rom = Blocks(2);
  for (int32_t i = 0; i < 8; i++) QvTestRomPut8(rom, kQvBattleMsgSpeedTable + i, uint8_t(10 + i));
  QvTestBattleRomInstall image(rom, c.imageLen);
  MsgRig m;
  m.rig.Set(0x2991, uint8_t(c.setting << 3 | 0xC7));  // the other bits change nothing
  m.Open();
  QvBattleMsgTypeStep(m.ctx);
  EXPECT_EQ(m.rig.Get(0xCCEB), c.dwell);
  EXPECT_EQ(m.rig.Get(0xCD05), 16);  // the engine's flag: more to type
  EXPECT_NE(std::string(m.ctx->eventName), "box-open");
}

INSTANTIATE_TEST_SUITE_P(Settings, MsgSpeed,
                         testing::Values(SpeedCase{0, -1, 10}, SpeedCase{3, -1, 13}, SpeedCase{7, -1, 17},
                                         // setting 7 reads 0x0D01A4: the last byte inside this image
                                         SpeedCase{7, 0x0D01A5, 17}, SpeedCase{7, 0x0D01A4, 160},
                                         SpeedCase{0, 0x0D019D, 160}));

TEST(MsgBox, WithARomTheEnginesFlagEndsTheMessage) {
  QvTestRom rom = QvTestRomMake();
  QvTestBattleRomInstall image(rom);
  MsgRig m;
  m.rig.Set(0x0215, 0);
  QvBattleMsgTypeStep(m.ctx);
  EXPECT_EQ(m.rig.Get(0xCD05), 0);
  EXPECT_STREQ(m.ctx->eventName, "box-open");
  EXPECT_EQ(m.rig.Get(0xCCEB), 0);  // the table's byte in a zeroed image
}

TEST(MsgBox, TheTypeTraceSaysWhenTheEnginesFlagAndTheCountDisagree) {
  QvTestEnv env("QV_BATTLE_TRACE", "1");
  QvTestNotes notes;  // the stand-ins' notes stay out of the trace
  // Message $0C names entry 0 of the bank-CC names (code $12 $00): the
  // renderer types the name's two glyphs in two steps, while the count, which
  // gives a name of sub-code 0 no width, says the message has ended.
  QvTestRom rom = QvTestBattleMsgRom();
  QvTestRomPutBlock(rom, QvTestRomAt(0xCC15C4), {0xA0, 0xA0, 0xEF});
  QvTestBattleMsgPut(rom, kQvBattleMsgTableCC, 0x0C, 0x4000, {0x12, 0x00, 0x00});
  QvTestBattleRomInstall image(rom);
  MsgRig m;
  QvBattleHudMsgShow(m.ctx, 0x0C);
  testing::internal::CaptureStderr();
  QvBattleMsgTypeStep(m.ctx);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "msgtype f100 step 1: the engine's $0215 = 10, the count says end (id 0C table CC:3A09)\n");
  m.rig.Set(0x0215, 0);
  testing::internal::CaptureStderr();
  QvBattleMsgTypeStep(m.ctx);
  EXPECT_EQ(testing::internal::GetCapturedStderr().find("msgtype"), std::string::npos);
}

TEST(MsgBox, EachFrameTypesOnceWhileTheMessageHasMore) {
  QvTestRom rom = Blocks(5);
  QvTestBattleRomInstall image(rom);
  MsgRig m;
  m.Open();
  m.Frames(3);
  EXPECT_EQ(m.ctx->msgStepCount, 3);
  EXPECT_EQ(m.rig.Get(0xCCED), 3);
}

TEST(MsgBox, TheTeardownsStartSkipsOneFramesTypingButNotTheDwell) {
  MsgRig m;
  m.rig.Set(0xCCED, 1);
  m.rig.Set(0xCCEB, 50);
  QvBattleMsgSkipOnce();
  m.Frames(1);
  EXPECT_EQ(m.ctx->msgStepCount, 0);
  EXPECT_EQ(m.rig.Get(0xCCEB), 49);
  m.Frames(1);
  EXPECT_EQ(m.ctx->msgStepCount, 1);
}

TEST(MsgBox, TheTeardownsEndTypesAgainOnTheSecondFrame) {
  QvTestRom rom = Blocks(5);
  QvTestBattleRomInstall image(rom);
  MsgRig m;
  m.Open();
  QvBattleMsgTypeDelay();
  m.Frames(1);
  EXPECT_EQ(m.ctx->msgStepCount, 1);
  m.Frames(1);
  EXPECT_EQ(m.ctx->msgStepCount, 3);  // the delayed step and the frame's own
  m.Frames(1);
  EXPECT_EQ(m.ctx->msgStepCount, 4);
}

TEST(MsgBox, ANewActionsMessageIsTypedByTheNextFramesRequest) {
  MsgRig m;
  m.rig.Set(0xA0FD, 1);
  m.Frames(1);  // frame 101: a new message with no action live waits (code 1)
  EXPECT_EQ(m.ctx->msgStepCount, 0);
  m.Frames(1);  // frame 102: the type-start frame raises the request only
  EXPECT_EQ(m.ctx->msgStepCount, 0);
  QvBattleMsgTypePending(m.ctx);
  EXPECT_EQ(m.ctx->msgStepCount, 1);
  m.rig.Set(0xCD05, 1);
  QvBattleMsgTypePending(m.ctx);  // the request is spent
  EXPECT_EQ(m.ctx->msgStepCount, 1);
}

TEST(MsgBox, ARequestWithNothingToTypeIsDropped) {
  MsgRig m;
  m.rig.Set(0xA0FD, 1);
  m.Frames(1);
  m.Frames(1);  // the request
  m.rig.Set(0xCD05, 0);
  const int32_t steps = m.ctx->msgStepCount;
  QvBattleMsgTypePending(m.ctx);
  m.rig.Set(0xCD05, 1);
  QvBattleMsgTypePending(m.ctx);
  EXPECT_EQ(m.ctx->msgStepCount, steps);
}

TEST(MsgBox, TheSameActionCountOrZeroBringsNoNewMessage) {
  MsgRig m;
  m.rig.Set(0xCD05, 0);
  m.rig.Set(0xA0FD, 2);
  m.ctx->msgLastAction = 2;
  m.Frames(2);
  m.rig.Set(0xCD05, 1);
  QvBattleMsgTypePending(m.ctx);
  EXPECT_EQ(m.ctx->msgStepCount, 0);
  EXPECT_EQ(m.ctx->msgLastAction, 2);
  m.rig.Set(0xA0FD, 0);
  m.rig.Set(0xCD05, 0);
  m.Frames(2);
  EXPECT_EQ(m.ctx->msgLastAction, 0);
  m.rig.Set(0xCD05, 1);
  QvBattleMsgTypePending(m.ctx);
  EXPECT_EQ(m.ctx->msgStepCount, 0);
}

struct LeadCase {
  const char* name;
  int32_t live;
  uint8_t a013;
  int32_t rel;
  int32_t reached;
  int32_t held;  // the wait code holds the frame's typing (rel 9)
};

class ActionLead : public testing::TestWithParam<LeadCase> {};

// The lead of an action without an effect is 21 frames: the typing waits for
// the request from rel 10 on.
TEST_P(ActionLead, ReachedElevenFramesBeforeTheEffects) {
  const LeadCase& c = GetParam();
  MsgRig m;
  m.ctx->actionLive = c.live;
  m.rig.Set(0xA013, c.a013);
  m.ctx->actionStart = m.ctx->frame + 1 - c.rel;
  EXPECT_EQ(QvBattleActionLeadReached(nullptr), 0);
  m.ctx->frame++;
  EXPECT_EQ(QvBattleActionLeadReached(m.ctx), c.reached);
  m.ctx->frame--;
  m.Frames(1);
  EXPECT_EQ(m.ctx->msgStepCount, c.reached || c.held ? 0 : 1);
  QvBattleMsgTypePending(m.ctx);
  EXPECT_EQ(m.ctx->msgStepCount, c.held ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, ActionLead,
                         testing::Values(LeadCase{"Rel8", 1, 1, 8, 0, 0}, LeadCase{"Rel9", 1, 1, 9, 0, 1},
                                         LeadCase{"Rel10", 1, 1, 10, 1, 0}, LeadCase{"Rel40", 1, 1, 40, 1, 0},
                                         LeadCase{"NotLive", 0, 1, 40, 0, 0}, LeadCase{"A013Clear", 1, 0, 40, 0, 0}),
                         [](const testing::TestParamInfo<LeadCase>& i) { return std::string(i.param.name); });

TEST(MsgBox, AStagedBattleTypesItsBoxAndClosesItFromItsFrames) {
  QvTestNotes notes;
  QvBattleFrameRig rig;
  rig.Init();
  rig.StepTo(70);
  rig.Set(0xCD05, 1);
  const uint8_t closed = rig.Get(0xCA24);
  rig.Step();
  EXPECT_EQ(rig.ctx->msgStepCount, 1);
  EXPECT_EQ(rig.Get(0xCD05), 0);
  EXPECT_EQ(rig.Get(0xCCEB), 160);
  EXPECT_STREQ(rig.ctx->eventName, "box-open");
  rig.StepTo(70 + 160);
  EXPECT_EQ(rig.Get(0xCCED), 1);
  rig.Step();
  EXPECT_EQ(rig.Get(0xCCED), 0);
  EXPECT_EQ(rig.Get(0xCA24), uint8_t(closed + 1));
  EXPECT_STREQ(rig.ctx->eventName, "box-close");
  EXPECT_EQ(rig.ctx->eventFrame, 231);
}

TEST(MsgBox, EveryEntryToleratesANullContextOrImage) {
  QvBattleMsgBoxFrame(nullptr);
  QvBattleMsgTypePending(nullptr);
  QvBattleMsgTypeStep(nullptr);
  QvBattleContext ctx{};
  QvBattleMsgBoxFrame(&ctx);
  QvBattleMsgTypeStep(&ctx);
  EXPECT_EQ(ctx.msgStepCount, 0);
}

}  // namespace
