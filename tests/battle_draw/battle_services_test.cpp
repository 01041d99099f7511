// What the battle relies on of the services it calls outside the battle
// engine: the guarded ROM readers, the LZ decompressor, the field's object
// queries, stage list, pad remap, play-time clock and slot-1 run, the sound
// callbacks and posts, the HDMA load of the sound calls, and the timing
// rules. One table of cases an operation.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "audio/audio_host.h"
#include "audio/cpu_timeline.h"
#include "audio/sound_mailbox.h"
#include "data/lz.h"
#include "data/rom_view.h"
#include "field/field_state.h"
#include "field/host_objects.h"
#include "field/joypad.h"
#include "field/object_access.h"
#include "field/stage_list.h"
#include "field/vm.h"
#include "field/wram.h"
#include "oracle/timing_rules.h"
#include "support/audio_host_rig.h"
#include "support/synthetic_battle.h"
#include "support/synthetic_script.h"
#include "support/temp_files.h"

namespace {

using Bytes = std::vector<uint8_t>;

// ---- Game data access ----

// A small image with a known byte at each offset: the readers' bounds are
// the length given and the image's own.
Bytes SmallImage() {
  Bytes b(64);
  for (size_t i = 0; i < b.size(); i++) b[i] = uint8_t(0xA0 + i);
  return b;
}

TEST(BattleServices, RomByteAnswersInsideTheGivenLengthAndZeroElsewhere) {
  QvRomViewTestReset();
  const Bytes img = SmallImage();
  struct Case {
    int32_t len, off;
    uint8_t want;
  };
  const Case cases[] = {
      {64, 0, 0xA0},  {64, 63, 0xDF},      {64, 64, 0},  {64, -1, 0}, {64, INT32_MIN, 0},
      {32, 31, 0xBF}, {32, 32, 0},         {0, 0, 0},    {-5, 0, 0},  {64, INT32_MAX, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(QvRomByte(img.data(), c.len, c.off), c.want) << c.len << " " << c.off;
  EXPECT_EQ(QvRomByte(nullptr, 0x400000, 5), 0);
}

TEST(BattleServices, RomBlockPointsIntoTheImageOnlyWhenTheBlockFits) {
  QvRomViewTestReset();
  const Bytes img = SmallImage();
  struct Case {
    int32_t len, off, count;
    int32_t at;  // -1: null
  };
  const Case cases[] = {
      {64, 0, 64, 0},   {64, 60, 4, 60},  {64, 61, 4, -1},        {64, -1, 2, -1}, {64, 3, -1, -1},
      {64, 64, 0, 64},  {32, 30, 3, -1},  {64, INT32_MAX, 2, -1}, {64, 7, 0, 7},
  };
  for (const Case& c : cases) {
    const uint8_t* p = QvRomBlock(img.data(), c.len, c.off, c.count);
    if (c.at < 0) {
      EXPECT_EQ(p, nullptr) << c.off << "+" << c.count;
    } else {
      EXPECT_EQ(p, img.data() + c.at) << c.off << "+" << c.count;
    }
  }
  EXPECT_EQ(QvRomBlock(nullptr, 64, 0, 1), nullptr);
}

TEST(BattleServices, RomCopyReadsEachByteAsRomByteDoes) {
  QvRomViewTestReset();
  const Bytes img = SmallImage();
  struct Case {
    int32_t len, off, count;
    Bytes want;
  };
  const Case cases[] = {
      {64, 62, 4, {0xDE, 0xDF, 0x00, 0x00}},
      {64, -2, 4, {0x00, 0x00, 0xA0, 0xA1}},
      {16, 14, 3, {0xAE, 0xAF, 0x00}},
      {64, INT32_MAX - 1, 3, {0x00, 0x00, 0x00}},
  };
  for (const Case& c : cases) {
    Bytes out(c.want.size(), 0x55);
    QvRomCopy(out.data(), img.data(), c.len, c.off, c.count);
    EXPECT_EQ(out, c.want) << c.off;
  }
  Bytes untouched(4, 0x55);
  QvRomCopy(untouched.data(), img.data(), 64, 0, 0);
  QvRomCopy(untouched.data(), img.data(), 64, 0, -3);
  EXPECT_EQ(untouched, Bytes(4, 0x55));
}

TEST(BattleServices, LzDecompressGivesTheBytesOrZeroOnAnyBoundsFailure) {
  QvLzTestReset();
  Bytes data(300);
  for (size_t i = 0; i < data.size(); i++) data[i] = uint8_t(i * 7 + 3);
  const Bytes packet = QvTestLzLiteralsOnly(data);
  ASSERT_FALSE(packet.empty());
  Bytes src(0x100 + packet.size() + 16, 0);
  memcpy(src.data() + 0x100, packet.data(), packet.size());
  const int32_t srcLen = int32_t(src.size());
  struct Case {
    const char* name;
    int32_t srcLen, cap, off, want;
  };
  const Case cases[] = {
      {"Whole", srcLen, 300, 0x100, 300},
      {"RoomToSpare", srcLen, 0xD2FE, 0x100, 300},
      {"OneByteShort", srcLen, 299, 0x100, 0},
      {"SourceCutInside", 0x100 + int32_t(packet.size()) - 1, 300, 0x100, 0},
      {"OffsetPastTheSource", srcLen, 300, srcLen, 0},
      {"NegativeOffset", srcLen, 300, -1, 0},
  };
  for (const Case& c : cases) {
    Bytes out(size_t(c.cap > 0 ? c.cap : 1), 0xEE);
    EXPECT_EQ(QvLzDecompress(src.data(), c.srcLen, out.data(), c.cap, c.off), c.want) << c.name;
    if (c.want > 0) {
      EXPECT_EQ(Bytes(out.begin(), out.begin() + c.want), data) << c.name;
    }
  }
}

// The literal-only encoder's packets read back byte for byte, whatever the
// length's group of eight.
TEST(BattleServices, TheLiteralOnlyEncoderRoundTrips) {
  QvLzTestReset();
  for (const size_t n : {size_t(1), size_t(7), size_t(8), size_t(9), size_t(64), size_t(1000)}) {
    Bytes data(n);
    for (size_t i = 0; i < n; i++) data[i] = uint8_t(0xFF - i * 13);
    const Bytes packet = QvTestLzLiteralsOnly(data);
    ASSERT_FALSE(packet.empty()) << n;
    Bytes out(n + 8, 0);
    EXPECT_EQ(QvLzDecompress(packet.data(), int32_t(packet.size()), out.data(), int32_t(out.size()), 0), int32_t(n))
        << n;
    EXPECT_EQ(Bytes(out.begin(), out.begin() + int64_t(n)), data) << n;
  }
}

// ---- Field engine ----

class BattleFieldServices : public ::testing::Test {
 public:
  QvTestBattleField f;
  void SetUp() override {
    QvStageListTestReset();
    ASSERT_TRUE(f.Make(8));
    f.Camera(4, 3);
  }
};

TEST_F(BattleFieldServices, ObjModeIsThePartySlotOrSixOrMinusOneOutside) {
  struct Case {
    int32_t n, mode, want;
  };
  for (const Case c : {Case{0, 0, 0}, Case{1, 1, 1}, Case{2, 2, 2}, Case{3, 6, 6}, Case{4, 5, 5}}) {
    f.s->mode[c.n] = c.mode;
    EXPECT_EQ(QvFieldObjMode(f.s, c.n), c.want) << c.n;
  }
  for (const int32_t n : {-1, 8, 64, INT32_MAX}) EXPECT_EQ(QvFieldObjMode(f.s, n), -1) << n;
  EXPECT_EQ(QvFieldObjMode(nullptr, 0), -1);
  EXPECT_EQ(QvFieldObjCount(f.s), 8);
  EXPECT_EQ(QvFieldObjCount(nullptr), 0);
}

TEST_F(BattleFieldServices, ObjDrawInfoGivesWholeMapPixels) {
  struct Case {
    double x, y;
    int32_t wantX, wantY;
  };
  for (const Case c : {Case{136.0, 152.0, 136, 152}, Case{100.75, 50.25, 100, 50}, Case{4095.5, 0.5, 4095, 0}}) {
    f.Put(3, QvTestBattleEnemy(0, 1, 1, 1));
    f.s->posX[3] = c.x;
    f.s->posY[3] = c.y;
    int visible = -1;
    int32_t x = -1, y = -1;
    EXPECT_EQ(QvFieldObjDrawInfo(f.s, 3, &visible, nullptr, &x, &y, nullptr), 1);
    EXPECT_EQ(visible, 1);
    EXPECT_EQ(x, c.wantX) << c.x;
    EXPECT_EQ(y, c.wantY) << c.y;
  }
  int visible = -1;
  int32_t x = -1, y = -1, sprite = -1, facing = -1;
  EXPECT_EQ(QvFieldObjDrawInfo(f.s, 8, &visible, &sprite, &x, &y, &facing), 0);
  EXPECT_EQ(visible + x + y + sprite + facing, 0);
}

// Mode-5 and mode-6 objects shown (or marked by $1A81 bit 7) inside the
// camera's cells 1-14 x 1-13, from the last object down; never object 0.
TEST_F(BattleFieldServices, StageListBuildListsTheStageableObjectsOnTheCamera) {
  struct Obj {
    int32_t n, mode, relX, relY;
    uint8_t shown, look;
  };
  struct Case {
    const char* name;
    std::vector<Obj> objs;
    Bytes want;
  };
  const Case cases[] = {
      {"Both", {{3, 5, 6, 4, 0x80, 0}, {5, 6, 8, 2, 0x80, 0}}, {0x0A, 0x06}},
      {"MarkedNotShown", {{3, 5, 6, 4, 0x00, 0x80}}, {0x06}},
      {"NeitherShownNorMarked", {{3, 5, 6, 4, 0x00, 0x00}}, {}},
      {"OtherModes", {{3, 4, 6, 4, 0x80, 0}, {4, 7, 6, 4, 0x80, 0}, {5, 2, 6, 4, 0x80, 0}}, {}},
      {"CameraEdges", {{1, 5, 1, 1, 0x80, 0}, {2, 5, 14, 13, 0x80, 0}, {3, 5, 0, 5, 0x80, 0},
                       {4, 5, 15, 5, 0x80, 0}, {5, 5, 5, 14, 0x80, 0}, {6, 5, 5, 0, 0x80, 0}},
       {0x04, 0x02}},
      {"ObjectZeroNever", {{0, 5, 6, 4, 0x80, 0}}, {}},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(f.Make(8));
    f.Camera(4, 3);
    for (const Obj& o : c.objs) {
      QvTestBattleObj e = QvTestBattleEnemy(0, 1, 4 + o.relX, 3 + o.relY);
      e.mode = o.mode;
      e.look = o.look;
      f.Put(o.n, e);
      f.Set(0x0F00 + 2 * uint32_t(o.n), o.shown);
    }
    uint8_t out[kQvStageListMax] = {};
    const int32_t n = QvStageListBuild(f.s, out);
    EXPECT_EQ(Bytes(out, out + n), c.want) << c.name;
  }
  uint8_t out[kQvStageListMax] = {};
  EXPECT_EQ(QvStageListBuild(nullptr, out), 0);
}

TEST_F(BattleFieldServices, StageListBuildStopsAtTwelve) {
  ASSERT_TRUE(f.Make(20));
  f.Camera(0, 0);
  for (int32_t n = 1; n < 20; n++) f.Put(n, QvTestBattleEnemy(0, 1, 1 + n % 14, 1 + n % 13));
  uint8_t out[kQvStageListMax] = {};
  ASSERT_EQ(QvStageListBuild(f.s, out), kQvStageListMax);
  for (int32_t i = 0; i < kQvStageListMax; i++) EXPECT_EQ(out[i], 2 * (19 - i)) << i;
}

// The console-layout word folded to a byte (Start, Select, Y, B to bits
// 0-3; R, L, X, A kept); bit n set when every bit of its configuration mask
// is held; the d-pad passes through; nothing is written.
TEST_F(BattleFieldServices, PadRemapFoldsThePadThroughTheConfigurationMasks) {
  // Result bits 7, 3, 6, 1, 2, 0, 4, 5 from the masks at $2993-$299A.
  const uint8_t masks[8] = {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01};
  for (uint32_t i = 0; i < 8; i++) f.Set(0x2993 + i, masks[i]);
  struct Case {
    uint16_t pad, want;
  };
  const Case cases[] = {
      {0x0080, 0x0080},  // A (folded bit 7) -> mask $2993 -> bit 7
      {0x0040, 0x0008},  // X -> $2994 -> bit 3
      {0x0020, 0x0040},  // L -> $2995 -> bit 6
      {0x0010, 0x0002},  // R -> $2996 -> bit 1
      {0x8000, 0x0004},  // B (folded bit 3) -> $2997 -> bit 2
      {0x4000, 0x0001},  // Y (bit 2) -> $2998 -> bit 0
      {0x2000, 0x0010},  // Select (bit 1) -> $2999 -> bit 4
      {0x1000, 0x0020},  // Start (bit 0) -> $299A -> bit 5
      {0x0F00, 0x0F00},  // the d-pad as it is
      {0x0000, 0x0000},
  };
  const Bytes before(QvWramBytes(f.w), QvWramBytes(f.w) + 0x20000);
  for (const Case& c : cases) EXPECT_EQ(QvFieldPadRemap(f.w, c.pad), c.want) << std::hex << c.pad;
  EXPECT_EQ(Bytes(QvWramBytes(f.w), QvWramBytes(f.w) + 0x20000), before);
  // A two-button mask needs both; an empty mask always counts as held.
  f.Set(0x2993, 0x81);
  EXPECT_EQ(QvFieldPadRemap(f.w, 0x0080) & 0x80, 0);
  EXPECT_EQ(QvFieldPadRemap(f.w, 0x1080) & 0x80, 0x80);
  f.Set(0x2994, 0x00);
  EXPECT_EQ(QvFieldPadRemap(f.w, 0x0000) & 0x08, 0x08);
}

TEST_F(BattleFieldServices, PlayTimeTickCarriesItsSixCounters) {
  struct Case {
    Bytes before;  // $0400-$0407
    Bytes after;
  };
  const Case cases[] = {
      {{0, 0, 0, 0, 0, 0, 0, 0}, {1, 0, 0, 0, 0, 0, 0, 0}},
      {{59, 0, 0, 0, 0, 0, 0, 0}, {0, 1, 0, 0, 0, 0, 0, 0}},
      {{59, 59, 9, 0, 0, 0, 0, 0}, {0, 0, 0, 1, 0, 0, 0, 0}},
      {{59, 59, 9, 5, 9, 0, 0, 0}, {0, 0, 0, 0, 0, 1, 0, 0}},
      {{59, 59, 9, 5, 9, 9, 0, 0}, {0, 0, 0, 0, 0, 0, 1, 0}},   // wrapped
      {{10, 20, 3, 4, 5, 6, 0, 1}, {10, 20, 3, 4, 5, 6, 0, 1}}, // stopped by $0407
  };
  for (const Case& c : cases) {
    for (uint32_t i = 0; i < 8; i++) f.Set(0x0400 + i, c.before[i]);
    QvPlayTimeTick(f.w);
    Bytes got;
    for (uint32_t i = 0; i < 8; i++) got.push_back(f.Ram(0x0400 + i));
    EXPECT_EQ(got, c.after);
  }
  QvPlayTimeTick(nullptr);
}

// Object 0's function 1 runs from its start to its $00 in one call; the
// object's own place in its script is kept.
TEST(BattleServicesSlot1, Slot1RunRunsObjectZerosFunctionOneToItsEnd) {
  QvTestScript sc(2);
  sc.Func(0, 0);
  sc.Func(1, 0);
  sc.Ops({0x00, 0xB2, 0xB2});
  sc.Func(0, 1);
  sc.Ops({0x4F, 0x11, 0x01, 0x4F, 0x22, 0x02, 0x00, 0x4F, 0x33, 0x03, 0x00});
  const Bytes b = sc.Bytes();
  QvFieldState* s = QvFieldStateCreate(nullptr, b.data(), int32_t(b.size()), nullptr);
  ASSERT_NE(s, nullptr);
  const int32_t ip = s->vm[0].ip;
  QvFieldSlot1Run(s, "C0/0330");
  EXPECT_EQ(QvWramRead8(s->wram, 0x7F0202), 0x11);
  EXPECT_EQ(QvWramRead8(s->wram, 0x7F0204), 0x22);
  EXPECT_EQ(QvWramRead8(s->wram, 0x7F0206), 0x00);  // past the end
  EXPECT_EQ(s->vm[0].ip, ip);
  QvFieldStateFree(s);
  EXPECT_EQ(QvFieldSlot1Run(nullptr, "C0/0330"), 0);
}

// ---- Audio ----

TEST(BattleServicesSound, TheCallbacksAnswerZeroWithoutAHostOrAnImage) {
  uint8_t wram[0x20000] = {};
  wram[0x1E00] = 0x14;
  EXPECT_EQ(QvSoundHookPost(nullptr, wram), 0);
  EXPECT_EQ(QvSoundHookVoices(nullptr), 0);
  EXPECT_EQ(QvSoundHookReadPort(nullptr, 1), 0);
  EXPECT_EQ(QvSoundHookPostAt(nullptr, wram, 100, 0), 0);
  QvSoundHookRunFrame(nullptr);
  EXPECT_EQ(QvSoundPostPriced(nullptr, wram, "C0/1C2A", 0), 0);
  EXPECT_EQ(QvSoundPostPriced(nullptr, nullptr, "C0/1C2A", 0), 0);
  EXPECT_EQ(wram[0x1E00], 0x14);
}

// A post leaves the parameters and takes the command byte, as the game's
// posting routine does; the ports fold into four.
TEST(BattleServicesSound, APostTakesTheCommandByteAndKeepsTheParameters) {
  QvTestAudioRig rig("machine");
  ASSERT_NE(rig.h(), nullptr);
  std::vector<uint8_t> wram(0x20000, 0);
  struct Case {
    const char* label;
    uint8_t block[4];
  };
  const Case cases[] = {{"C0/1C2A", {0x81, 0x00, 0x00, 0xFF}}, {"C0/1C52", {0x81, 0x40, 0xFF, 0xFF}},
                        {"C0/1C65", {0x82, 0x00, 0xFF, 0x00}}};
  for (const Case& c : cases) {
    memcpy(&wram[0x1E00], c.block, 4);
    const Bytes left = {0x00, c.block[1], c.block[2], c.block[3]};
    QvSoundPostPriced(rig.h(), wram.data(), c.label, 0);
    EXPECT_EQ(Bytes(&wram[0x1E00], &wram[0x1E04]), left) << c.label;
    memcpy(&wram[0x1E00], c.block, 4);
    QvSoundHookPost(rig.h(), wram.data());
    EXPECT_EQ(Bytes(&wram[0x1E00], &wram[0x1E04]), left) << c.label;
  }
  for (int32_t n = 0; n < 4; n++) EXPECT_EQ(QvSoundHookReadPort(rig.h(), n + 4), QvSoundHookReadPort(rig.h(), n));
  const int voices = QvSoundHookVoices(rig.h());
  EXPECT_GE(voices, 0);
  EXPECT_LE(voices, 8);
}

// The battle glue's two calls: the game's channel set for the return music,
// then none.
TEST(BattleServicesSound, SetHdmaTakesTheChannelSetOnlyWithAnImage) {
  std::vector<uint8_t> wram(0x20000, 0);
  struct Case {
    const uint8_t* wram;
    int mode, on, fromVblank, line;
    int wantMode, wantLine;
  };
  const Case cases[] = {
      {wram.data(), 1, 0, 1, 0xD3, 1, 0xD3},
      {nullptr, 0, 0, 0, -1, 0, -1},
      {nullptr, 1, 0, 1, 0xD3, 0, 0xD3},  // no image, no channel set
      {wram.data(), 1, 0, 1, 262, 1, -1},  // past the frame's last line: never off
  };
  for (const Case& c : cases) {
    QvAudioCallSettings s{};
    QvAudioSetHdma(&s, c.wram, c.mode, c.on, c.fromVblank, c.line);
    EXPECT_EQ(s.hdma.mode, c.wantMode) << c.line;
    EXPECT_EQ(s.hdma.wram, c.wram);
    EXPECT_EQ(s.hdma.on, c.on);
    EXPECT_EQ(s.hdma.onFromVblank, c.fromVblank);
    EXPECT_EQ(s.hdma.offLine, c.wantLine) << c.line;
  }
  QvAudioSetHdma(nullptr, wram.data(), 1, 0, 1, 0xD3);
}

// ---- Timing rules ----

TEST(BattleServicesTiming, TheNmiHoldRuleAndTheFastCpuRuleUnderTheirSwitches) {
  struct Case {
    const char* hold;  // null: unset
    const char* fast;
    int wantHold, wantFast;
  };
  const Case cases[] = {
      {nullptr, nullptr, 1, 1}, {"0", nullptr, 0, 0}, {"1", "0", 1, 0}, {"", "", 1, 1},
      {"0ff", "1", 0, 0},       {"1", "01", 1, 0},    {"yes", "no", 1, 1},
  };
  for (const Case& c : cases) {
    QvTestEnv hold("QV_ORACLE_NMION_HOLD", c.hold);
    QvTestEnv fast("QV_ORACLE_IFAST", c.fast);
    QvTimingRulesTestReset();
    EXPECT_EQ(QvTimingNmiHold(), c.wantHold) << (c.hold ? c.hold : "unset");
    EXPECT_EQ(QvTimingIfast(), c.wantFast) << (c.fast ? c.fast : "unset");
  }
  // Read once: a later change of the switch is not seen.
  {
    QvTestEnv hold("QV_ORACLE_NMION_HOLD", "0");
    QvTimingRulesTestReset();
    EXPECT_EQ(QvTimingNmiHold(), 0);
  }
  QvTestEnv hold("QV_ORACLE_NMION_HOLD", "1");
  EXPECT_EQ(QvTimingNmiHold(), 0);
  QvTimingRulesTestReset();
}

}  // namespace
