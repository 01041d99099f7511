// The battle staging over a synthetic location: three party seats and two
// enemies on a camera at cell (4, 3), the records the battle starts from
// byte for byte, the saved field, the context's header, the request's gates
// and the stage list's bad entries, and the switches' lines.
#include "battle_draw/battle_stage.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "battle/battle_module.h"
#include "battle/placement_write_back.h"
#include "battle_draw/battle_return.h"
#include "battle_draw/battle_saved.h"
#include "battle_draw/module_link.h"
#include "field/field_state.h"
#include "field/stage_list.h"
#include "field/vm.h"
#include "field/wram.h"
#include "render/vram_image.h"
#include "support/battle_module_standin.h"
#include "support/synthetic_battle.h"
#include "support/temp_files.h"

namespace {

using Bytes = std::vector<uint8_t>;

class BattleStage : public ::testing::Test {
 public:
  QvTestBattleField f;
  std::unique_ptr<QvBattleContext> ctx{new QvBattleContext{}};
  int32_t ranInOneCall = -7, gameOver = -7, started = -7;

  void SetUp() override {
    QvBattleStageTestReset();
    QvBattleHostSavedTestReset();
    QvVramImageTestReset();
    QvStageListTestReset();
    QvTestBattleModuleInstall();
    ASSERT_TRUE(f.Make(6));
    f.Camera(4, 3);
    f.Set(0x1D87, 0x0B);  // fine scroll 3
    f.Set(0x1D89, 0x05);  // fine scroll 5
    f.Set(0x2989, 0x92);
    f.Set(0x0197, 0x00);  // the lead is object 0
    f.Put(0, QvTestBattlePc(0, 8, 9));
    f.Put(1, QvTestBattlePc(1, 7, 10));
    f.Put(2, QvTestBattlePc(2, 6, 10));
    f.Put(3, QvTestBattleEnemy(2, 0x92, 10, 7));
    QvTestBattleObj stays = QvTestBattleEnemy(0, 0x5E, 12, 5);
    stays.mode = 6;
    stays.stance = 3;
    stays.look = 0x80;
    f.Put(4, stays);
  }
  void TearDown() override {
    QvBattleModuleSet(nullptr);
    QvBattleStageTestReset();
    QvBattleHostSavedTestReset();
    QvVramImageTestReset();
  }
  void Stage(int32_t stepped) {
    QvBattleHostStage(f.s, stepped, ctx.get(), &ranInOneCall, &gameOver, &started);
  }
  Bytes Ram(uint32_t at, size_t n) const {
    Bytes b;
    for (size_t i = 0; i < n; i++) b.push_back(f.Ram(at + uint32_t(i)));
    return b;
  }
  Bytes Record(int32_t slot) const { return Ram(0x29BF + 12 * uint32_t(slot), 12); }
};

const Bytes kAbsent = {0, 0, 0, 0, 0, 0xFF, 0xFF, 0, 0, 0, 0, 0};

TEST_F(BattleStage, WritesEveryStagedRecordByteForByte) {
  f.Set(0x1D84, 0x01);
  f.Set(0x1D7D, 0x10);
  f.Set(0x1D85, 0x02);
  f.Set(0x1D7F, 0x20);
  f.Set(0x1D86, 0x04);
  f.Set(0x1D81, 0x40);
  f.Set(0x0BD7, 0x57);
  f.Set(0x0BD8, 0x58);
  f.Set(0x0BDF, 0x5F);
  f.Set(0x0121, 0x21);
  for (uint32_t a = 0x2C59; a <= 0x2C6F; a++) f.Set(a, 0xEE);
  f.Set(0x0129, 1);
  f.Set(0x0126, 0x34);
  f.Set(0x0127, 0x12);
  f.Request();
  Stage(1);

  // Party seats: relative cell, the low 4 bits of the screen position, facing.
  EXPECT_EQ(Ram(0x29B0, 15), (Bytes{0x04, 0x06, 0x05, 0x03, 0x01, 0x03, 0x07, 0x05, 0x03, 0x02, 0x02, 0x07, 0x05,
                                    0x03, 0x03}));
  for (uint32_t n = 0; n < 3; n++) EXPECT_EQ(Ram(0x0C00 + 2 * n, 2), (Bytes{0x30, 0x30})) << n;
  // Object 3 into slot 2; object 4 (mode 6, stance 3, $1A81 bit 7) into slot 0.
  EXPECT_EQ(Record(2), (Bytes{0x06, 0x04, 0x08, 0x0F, 0x02, 0x92, 0x00, 0x00, 0x11, 0x40, 0xC0, 0x7F}));
  EXPECT_EQ(Record(0), (Bytes{0x08, 0x02, 0x08, 0x0F, 0x00, 0x5E, 0x00, 0xC3, 0x11, 0x40, 0xC0, 0x7F}));
  for (int32_t k : {1, 3, 4, 5, 6, 7}) EXPECT_EQ(Record(k), kAbsent) << k;
  EXPECT_EQ(f.Ram(0x016D), 0x08);
  // The stage list from the last object down, its end, and the slots' objects.
  EXPECT_EQ(Ram(0x019D, 3), (Bytes{0x08, 0x06, 0x80}));
  EXPECT_EQ(Ram(0x01A3, 8), (Bytes{0x08, 0xFF, 0x06, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
  // The field's video settings.
  EXPECT_EQ(Ram(0x2C56, 4), (Bytes{0x11, 0x22, 0x44, 0x00}));
  EXPECT_EQ(Ram(0x2C66, 10), (Bytes{0x57, 0x58, 0x00, 0x00, 0x02, 0x5F, 0x21, 0x00, 0x09, 0x00}));
  EXPECT_EQ(Ram(0x2C5A, 12), Bytes(12, 0xEE));  // not the staging's
  EXPECT_EQ(Ram(0x0126, 2), (Bytes{0x00, 0x00}));
  EXPECT_EQ(f.Ram(0x0129), 0x00);
  // The lead's cell and facing.
  EXPECT_EQ(Ram(0x0102, 3), (Bytes{0x08, 0x09, 0x01}));
  EXPECT_EQ(started, 1);
  EXPECT_EQ(ranInOneCall, -7);
  EXPECT_EQ(gameOver, -7);
  EXPECT_EQ(f.Ram(0x0117) & 1, 1);  // the teardown takes the request
}

TEST_F(BattleStage, SavesTheFieldAndFillsTheContextsHeader) {
  // The sprite table and parts of the saved range that the staging neither
  // reads nor writes.
  for (uint32_t i = 0x0700; i < 0x0A00; i++) f.Set(i, uint8_t(i * 3 + (i >> 8)));
  for (uint32_t i = 0x1B00; i < 0x1D00; i++) f.Set(i, uint8_t(i * 5 + 1));
  QvVramImage* vram = QvVramImageGet();
  for (uint32_t i = 0; i < 32768; i++) vram->words[i] = uint16_t(i * 3 + 1);
  QvBattleHostSaved* sv = QvBattleHostSavedGet();
  sv->positionsRestored = sv->revealUploaded = 1;
  memset(ctx.get(), 0xAA, sizeof *ctx);
  f.Request();
  const Bytes oam = Ram(0x0700, 544);
  Stage(1);
  const Bytes field = Ram(0x0920, 5344);  // with the seats' look bytes the staging wrote
  EXPECT_EQ(field[0x0C00 - 0x0920], 0x30);
  const uint8_t* bytes = QvWramBytes(f.w);
  EXPECT_EQ(Bytes(bytes + 0x12000, bytes + 0x12000 + 5344), field);
  EXPECT_EQ(Bytes(sv->oam, sv->oam + 544), oam);
  EXPECT_EQ(memcmp(sv->vram, vram->words, sizeof sv->vram), 0);
  EXPECT_EQ(sv->imagesValid, 1);
  EXPECT_EQ(sv->fieldSaved, 1);
  EXPECT_EQ(sv->mapMarksClear, 1);
  EXPECT_EQ(sv->positionsRestored, 0);
  EXPECT_EQ(sv->revealUploaded, 0);
  EXPECT_EQ(QvBattleHostStagedByte(0), f.Ram(0x29B0));
  EXPECT_EQ(QvBattleHostStagedByte(63), f.Ram(0x29EF));
  EXPECT_EQ(QvBattleHostStagedByte(64), 0);

  EXPECT_EQ(ctx->wram, f.w);
  EXPECT_EQ(ctx->wram7f, bytes + 0x10000);
  EXPECT_EQ(ctx->inputFn, nullptr);
  EXPECT_EQ(ctx->inputArg, nullptr);
  EXPECT_EQ(ctx->debugEndFrame, -1);
  EXPECT_EQ(ctx->frameCap, 0);
  EXPECT_EQ(ctx->frame, 0);
  const uint8_t* raw = reinterpret_cast<const uint8_t*>(ctx.get());
  size_t nonzero = 0;
  for (size_t i = offsetof(QvBattleContext, frame) + 4; i < sizeof *ctx; i++) nonzero += raw[i] != 0;
  EXPECT_EQ(nonzero, 0u);
  EXPECT_EQ(QvTestBattleModuleLogGet()->inits, 1);
  EXPECT_EQ(QvTestBattleModuleLogGet()->runs, 0);
}

// The 16 x 16 cells around the camera of $7000 and $7040, their rows 256
// bytes apart and their addresses taken in 16 bits.
TEST_F(BattleStage, TakesTheCollisionWindowsAroundTheCamera) {
  struct Case {
    uint8_t camX, camY;
    uint8_t maskX, maskY;
    uint16_t first;  // the second window's first byte
  };
  for (const Case c : {Case{4, 3, 0xFF, 0xFF, 0x7344}, Case{0x25, 0x90, 0x3F, 0xFF, 0x0065},
                       Case{0x25, 0x90, 0x0F, 0x0F, 0x7045}}) {
    uint8_t* bytes = QvWramBytes(f.w);
    for (uint32_t a = 0; a < 0x10000; a++) bytes[a] = uint8_t(a * 7 + (a >> 8));
    f.Camera(c.camX, c.camY);
    f.Set(0x1D1E, c.maskX);
    f.Set(0x1D1F, c.maskY);
    f.Put(3, QvTestBattleEnemy(2, 0x92, c.camX + 3, c.camY + 3));
    f.Set(0x0117, 0x01);
    f.Set(0x0138, 0);  // no scripted scroll
    f.Set(0x0129, 0);  // $0126 stays
    const Bytes before(bytes, bytes + 0x10000);
    Stage(1);
    for (uint32_t r = 0; r < 16; r++)
      for (uint32_t col = 0; col < 16; col++) {
        const uint16_t b = uint16_t(c.first + 256 * r + col);
        ASSERT_EQ(f.Ram(0x2B23 + 16 * r + col), before[b]) << int(c.camX) << " " << r << " " << col;
        const uint16_t a = uint16_t(b - 0x40);
        ASSERT_EQ(f.Ram(0x2A23 + 16 * r + col), before[a]) << int(c.camX) << " " << r << " " << col;
      }
  }
}

TEST_F(BattleStage, AnEmptyStageListIsAnsweredAtOnce) {
  for (int n = 3; n < 6; n++) f.s->mode[n] = 128;
  f.Set(0x0118, 0x04);
  f.Set(0x019D, 0x33);
  f.Request();
  Stage(1);
  EXPECT_EQ(f.Ram(0x0117), 0x00);
  EXPECT_EQ(f.Ram(0x0118), 0x05);
  EXPECT_EQ(f.Ram(0x019D), 0x80);
  EXPECT_EQ(Ram(0x29B0, 5), Bytes(5, 0));  // no seat was written
  EXPECT_EQ(started, -7);
  EXPECT_EQ(QvTestBattleModuleLogGet()->inits, 0);
  EXPECT_EQ(QvBattleHostSavedGet()->fieldSaved, 0);
}

// Nothing is staged while the field is in another phase, the request's upper
// bits are set or its bit 0 is clear.
TEST_F(BattleStage, StagesOnlyARequestOfTheNormalPhase) {
  struct Case {
    const char* name;
    uint8_t b117;
    uint8_t b138;
    int32_t phaseState;
    int staged;
  };
  const Case cases[] = {
      {"Request", 0x01, 0, 0, 1},          {"TransferStillPending", 0x21, 0, 0, 0},
      {"ScriptedScroll", 0x01, 1, 0, 0},   {"PhaseState", 0x01, 0, 2, 0},
      {"Bit6", 0x41, 0, 0, 0},             {"Bit7", 0x81, 0, 0, 0},
      {"NoRequest", 0x10, 0, 0, 0},
  };
  for (const Case& c : cases) {
    started = -7;
    f.Set(0x019D, 0x33);
    f.Set(0x0117, c.b117);
    f.Set(0x0138, c.b138);
    f.s->phaseState = c.phaseState;
    Stage(1);
    EXPECT_EQ(started == 1, c.staged == 1) << c.name;
    EXPECT_EQ(f.Ram(0x019D) != 0x33, c.staged == 1) << c.name;
  }
  QvBattleHostStage(nullptr, 1, ctx.get(), &ranInOneCall, &gameOver, &started);
  f.Set(0x0117, 0x01);
  f.Set(0x0138, 0);
  f.s->phaseState = 0;
  QvBattleHostStage(f.s, 1, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(f.Ram(0x019D), 0x33);
}

TEST_F(BattleStage, TwoEntriesForOneSlotTheLaterWins) {
  f.Put(4, QvTestBattleEnemy(2, 0x44, 12, 5));
  f.Request();
  Stage(1);
  // The list runs 08 (object 4) then 06 (object 3): object 3 keeps slot 2.
  EXPECT_EQ(Ram(0x019D, 3), (Bytes{0x08, 0x06, 0x80}));
  EXPECT_EQ(f.Ram(0x01A5), 0x06);
  EXPECT_EQ(Record(2)[5], 0x92);
  EXPECT_EQ(Record(0), kAbsent);
}

TEST_F(BattleStage, OnlyTheFirstSixEntriesAreStaged) {
  ASSERT_TRUE(f.Make(10));
  f.Camera(4, 3);
  f.Put(0, QvTestBattlePc(0, 8, 9));
  for (int32_t n = 1; n <= 8; n++) f.Put(n, QvTestBattleEnemy(n - 1, uint8_t(0x10 + n), 5 + n, 6));
  f.Request();
  Stage(1);
  // The list's first six entries; the rest and its end lie under the slots'
  // objects at $01A3, which the staging writes after it.
  EXPECT_EQ(Ram(0x019D, 6), (Bytes{0x10, 0x0E, 0x0C, 0x0A, 0x08, 0x06}));
  // Objects 8 down to 3 take slots 7 down to 2; objects 2 and 1 are not staged.
  EXPECT_EQ(Ram(0x01A3, 8), (Bytes{0xFF, 0xFF, 0x06, 0x08, 0x0A, 0x0C, 0x0E, 0x10}));
  EXPECT_EQ(Record(0), kAbsent);
  EXPECT_EQ(Record(1), kAbsent);
  EXPECT_EQ(Record(7)[5], 0x18);
}

TEST_F(BattleStage, SkipsEntriesWhoseClassNamesNoSlot) {
  struct Case {
    uint8_t cls;
    int32_t slot;  // -1: skipped
  };
  for (const Case c : {Case{0xC0, -1}, Case{0xF8, -1}, Case{0xB8, -1}, Case{0x30, -1}, Case{0x00, -1},
                       Case{0x38, 0}, Case{0x48, 1}, Case{0xB0, 7}, Case{0xBF, -1}}) {
    QvTestBattleObj e = QvTestBattleEnemy(0, 0x77, 10, 7);
    e.cls = c.cls;
    f.Put(3, e);
    f.s->mode[4] = 128;
    f.Request();
    Stage(1);
    for (int32_t k = 0; k < 8; k++) {
      EXPECT_EQ(f.Ram(0x01A3 + uint32_t(k)), k == c.slot ? 0x06 : 0xFF) << int(c.cls) << " " << k;
      EXPECT_EQ(Record(k)[6], k == c.slot ? 0x00 : 0xFF) << int(c.cls) << " " << k;
    }
  }
}

TEST_F(BattleStage, ModeSixSwitchSetsStaysOnTheMapForItsSlots) {
  QvTestEnv mode6("QV_STAGE_MODE6", "4");  // slot 2
  f.Request();
  Stage(1);
  EXPECT_EQ(Record(2)[7], 0x40);
  EXPECT_EQ(Record(0)[7], 0xC3);
}

TEST_F(BattleStage, APartyModeWithoutAnObjectKeepsItsSeat) {
  f.s->mode[2] = 128;
  for (uint32_t i = 0; i < 5; i++) f.Set(0x29BA + i, uint8_t(0xA0 + i));
  f.Request();
  Stage(1);
  EXPECT_EQ(Ram(0x29BA, 5), (Bytes{0xA0, 0xA1, 0xA2, 0xA3, 0xA4}));
  EXPECT_EQ(Ram(0x29B5, 5), (Bytes{0x03, 0x07, 0x05, 0x03, 0x02}));
}

TEST_F(BattleStage, DebugEndIsReadAsAClampedDecimal) {
  struct Case {
    const char* value;  // null: unset
    int32_t stepped, oneCall;
  };
  const Case cases[] = {
      {nullptr, -1, 4000}, {"", -1, 4000},       {"0", 0, 0},         {"25", 25, 25},
      {"010", 10, 10},     {"-3", 0, 0},         {"12abc", 12, 12},   {"abc", -1, 4000},
      {"99999999999999", INT32_MAX, INT32_MAX},  {"-99999999999999", 0, 0},
  };
  for (const Case& c : cases) {
    QvTestEnv end("QV_BATTLE_DEBUGEND", c.value);
    QvBattleStageTestReset();
    EXPECT_EQ(QvBattleDebugEndRead(-1), c.stepped) << (c.value ? c.value : "unset");
    EXPECT_EQ(QvBattleDebugEndRead(kQvBattleOneCallEnd), c.oneCall) << (c.value ? c.value : "unset");
  }
}

TEST_F(BattleStage, DebugEndZeroEndsAOneCallBattleAtItsFirstFrame) {
  QvTestEnv end("QV_BATTLE_DEBUGEND", "0");
  QvTestNotes notes;
  f.Set(0x0118, 0x00);
  f.Request();
  Stage(0);
  EXPECT_EQ(ctx->debugEndFrame, 0);
  EXPECT_EQ(ctx->frame, 1);
  EXPECT_EQ(ranInOneCall, 1);
  EXPECT_EQ(started, -7);
  EXPECT_EQ(QvTestBattleModuleLogGet()->runs, 1);
  // The teardown answers the field's request; the whole return leaves the
  // location's reload pending.
  EXPECT_EQ(f.Ram(0x0117) & 1, 0);
  EXPECT_EQ(f.Ram(0x0118) & 1, 1);
  EXPECT_EQ(QvBattleHostReloadPending(), int32_t(QvWramRead16(f.w, 0x7E0100) & 0x1FF));
}

// ---- Lines ----

TEST_F(BattleStage, TheStagingSwitchesSayTheirLines) {
  QvTestEnv stage("QV_BATTLE_STAGEDBG", "1");
  QvTestEnv list("QV_STAGE_LISTDBG", "1");
  QvTestEnv anchor("QV_BATTLE_ANCHORDBG", "1");
  QvTestNotes notes;
  f.Request();
  Stage(1);
  EXPECT_EQ(notes.Count("[stage] PC seat0 obj0 rec=04 06 05 03 (relX relY fineX fineY) tile1801=08\n"), 1);
  EXPECT_EQ(notes.Count("[stage] PC seat1 obj1 rec=03 07 05 03 (relX relY fineX fineY) tile1801=07\n"), 1);
  EXPECT_EQ(notes.Count("[stage] PC seat2 obj2 rec=02 07 05 03 (relX relY fineX fineY) tile1801=06\n"), 1);
  EXPECT_EQ(notes.Count("[stagelist] $019D=080680000000 $01A3=08FF06FFFFFFFFFF\n"), 1);
  EXPECT_EQ(notes.Count("[anchor] slot0 id5E rec=08 02 08 0F foot=(136,47) computed=(108,31) baked=(-1,-1) "
                        "delta=(-109,-32)\n"),
            1);
  EXPECT_EQ(notes.Count("[anchor] slot2 id92 rec=06 04 08 0F foot=(104,79) computed=(56,47) baked=(-1,-1) "
                        "delta=(-57,-48)\n"),
            1);
  EXPECT_EQ(notes.Count("[anchor] "), 2);  // staged slots only
  EXPECT_EQ(notes.Count("[stage] collision window oT=(4,3) g_fc=(nil) mv=(nil) cw=-1 solids=0\n"), 1);
  EXPECT_EQ(notes.Count("[stage] NOT PORTED: the effect system's combatant anchors (taken as -1)\n"), 1);
}

TEST_F(BattleStage, AnAnchorHookGivesTheBakedAnchor) {
  QvTestEnv anchor("QV_BATTLE_ANCHORDBG", "1");
  QvBattleStageHooks h{};
  h.fxAnchor = [](void*, int32_t combatant, int32_t* x, int32_t* y) {
    *x = 100 + combatant;
    *y = 40;
    return int32_t(1);
  };
  QvBattleStageHooksSet(&h);
  QvTestNotes notes;
  f.Request();
  Stage(1);
  EXPECT_EQ(notes.Count("[anchor] slot2 id92 rec=06 04 08 0F foot=(104,79) computed=(56,47) baked=(105,40) "
                        "delta=(49,-7)\n"),
            1);
}

TEST_F(BattleStage, CountsTheSolidCellsOfTheSecondWindow) {
  QvTestEnv stage("QV_BATTLE_STAGEDBG", "1");
  QvTestNotes notes;
  for (uint32_t r = 0; r < 16; r++) f.Set(0x7344 + 256 * r + r, 0x80);  // the diagonal
  f.Set(0x7304, 0x80);                                                  // the first window only
  f.Request();
  Stage(1);
  EXPECT_EQ(notes.Count("solids=16\n"), 1);
}

struct ShotCase {
  const char* name;
  const char* on;
  const char* at;
  const char* line;  // "" none
  const char* anchorName;
};

const ShotCase kShots[] = {
    {"Frame", nullptr, "50", "battleshot: f50 NEVER REACHED -- the run ended at f3\n", ""},
    {"FrameZero", nullptr, "0", "", ""},  // shot at the battle's first frame
    {"Anchor", "intro", nullptr, "battleshot: anchor 'intro'#1 NEVER FIRED -- saw 0 occurrence(s) in 3 frames\n",
     "intro"},
    {"AnchorCountAndOffset", "hit#2+5", "9", "battleshot: anchor 'hit'#2 NEVER FIRED -- saw 0 occurrence(s) in 3 frames\n",
     "hit"},
    {"CountBelowOne", "hit#0", nullptr, "battleshot: anchor 'hit'#1 NEVER FIRED -- saw 0 occurrence(s) in 3 frames\n",
     "hit"},
    {"LongName", "abcdefghijklmnopqrstuvwxyz0123#3",  nullptr,
     "battleshot: anchor 'abcdefghijklmnopqrstuvw'#3 NEVER FIRED -- saw 0 occurrence(s) in 3 frames\n",
     "abcdefghijklmn"},
    {"NoTarget", nullptr, nullptr, "", ""},
};

class BattleShot : public BattleStage, public ::testing::WithParamInterface<ShotCase> {};

TEST_P(BattleShot, AShotThatNeverFiredSaysSo) {
  const ShotCase& c = GetParam();
  QvTestDir dir;
  QvTestEnv path("QV_BATTLESHOT", dir.File("shot.raw").c_str());
  QvTestEnv on("QV_BATTLESHOT_ON", c.on);
  QvTestEnv at("QV_BATTLESHOT_AT", c.at);
  QvTestEnv end("QV_BATTLE_DEBUGEND", "3");
  QvTestNotes notes;
  f.Request();
  testing::internal::CaptureStderr();
  Stage(0);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err.find("battleshot:") == std::string::npos ? std::string() : err.substr(err.find("battleshot:")),
            c.line);
  EXPECT_STREQ(ctx->shotAnchorName, c.anchorName);
  EXPECT_EQ(ctx->inputFn, nullptr);
  EXPECT_EQ(ctx->inputArg, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Cases, BattleShot, ::testing::ValuesIn(kShots),
                         [](const ::testing::TestParamInfo<ShotCase>& i) { return std::string(i.param.name); });

TEST_F(BattleStage, TheShotSwitchesWithoutAPathDoNothing) {
  QvTestEnv at("QV_BATTLESHOT_AT", "1");
  QvTestEnv on("QV_BATTLESHOT_ON", "intro");
  QvTestEnv end("QV_BATTLE_DEBUGEND", "2");
  QvTestNotes notes;
  f.Request();
  testing::internal::CaptureStderr();
  Stage(0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_STREQ(ctx->shotAnchorName, "");
}

// A one-call battle shot at frame 100: the picture is taken and its hash
// line is the same in a second run of the same battle.
TEST_F(BattleStage, AShotAtAFrameGivesTheSameHashInTwoRuns) {
  QvTestDir dir;
  const std::string file = dir.File("shot.raw");
  QvTestEnv path("QV_BATTLESHOT", file.c_str());
  QvTestEnv at("QV_BATTLESHOT_AT", "100");
  QvTestEnv end("QV_BATTLE_DEBUGEND", "120");
  std::string lines[2];
  for (std::string& out : lines) {
    f.Request();
    testing::internal::CaptureStdout();
    Stage(0);
    out = testing::internal::GetCapturedStdout();
    const size_t from = out.find("battleshot: f100 fnv=");
    ASSERT_NE(from, std::string::npos) << out;
    out = out.substr(from, out.find('\n', from) - from);
  }
  EXPECT_EQ(lines[0], lines[1]);
  EXPECT_EQ(QvTestReadFile(file).size(), size_t(8 + 256 * 224 * 3));
}

// The families the staging reaches that are not built: each says its note
// once, however many battles are staged.
TEST_F(BattleStage, TheStandInsLeftSayTheirNotesOnce) {
  QvTestEnv end("QV_BATTLE_DEBUGEND", "2");
  QvTestEnv anchor("QV_BATTLE_ANCHORDBG", "1");
  QvTestDir dir;
  QvTestEnv path("QV_BATTLESHOT", dir.File("shot.raw").c_str());
  QvTestEnv at("QV_BATTLESHOT_AT", "9");
  QvTestNotes notes;
  testing::internal::CaptureStderr();
  for (int k = 0; k < 3; k++) {
    f.Request();
    Stage(0);
  }
  testing::internal::GetCapturedStderr();
  const char* const left[] = {
      "[stage] NOT PORTED: the effect system's combatant anchors (taken as -1)\n",
  };
  for (const char* line : left) EXPECT_EQ(notes.Count(line), 1) << line;
  EXPECT_EQ(notes.Count("NOT PORTED"), 1);
}

// ---- End to end ----

// A field script's $D8 posts the battle; once the field's transfer phase has
// taken $0117 bit 5 the staging sets the battle up, the host steps it and its
// end request at frame 10 ends it unresolved.
TEST_F(BattleStage, AScriptsBattleIsStagedSteppedAndEndedByTheRequest) {
  // The battle module's own QvBattleInit and QvBattleStep, not the scripted one.
  QvBattleModuleSet(nullptr);
  ASSERT_TRUE(f.Make(6, {0xD8, 0x02, 0x00}));
  f.Camera(4, 3);
  f.Put(0, QvTestBattlePc(0, 8, 9));
  f.Put(3, QvTestBattleEnemy(2, 0x92, 10, 7));
  QvBattleOpsRecorder ops(0);
  f.s->vm[0].ip = f.mainAt;
  QvVmStep(f.s, 0);
  ASSERT_EQ(f.Ram(0x0117), 0x21);
  Stage(1);
  EXPECT_EQ(started, -7);  // the transfer phase comes first
  f.Set(0x0117, f.Ram(0x0117) & ~0x20);
  Stage(1);
  ASSERT_EQ(started, 1);
  int32_t done = 0;
  while (!done && ctx->frame < 10) done = QvBattleStep(ctx.get(), ctx->frame == 9 ? 1 : 0, 0);
  EXPECT_EQ(done, 1);
  EXPECT_EQ(ctx->frame, 10);
  EXPECT_EQ(ctx->endKind, kQvBattleEndUnresolved);
  EXPECT_EQ(f.Ram(0x7F01EC), 0);
  // The script waits on its $D8 until the battle's end answers the request.
  QvVmStep(f.s, 0);
  EXPECT_EQ(f.s->vm[0].ip, f.mainAt);
}

// The module's own set-up places the staged combatants where the staging's
// layout record put them: the party seat, an enemy and its body-test byte.
TEST_F(BattleStage, AStagedBattleStandsItsCombatantsWhereTheLayoutPutThem) {
  QvBattleModuleSet(nullptr);
  f.Request();
  Stage(1);
  ASSERT_EQ(started, 1);
  EXPECT_EQ(ctx->cmbPlaced, 1);
  EXPECT_EQ(Ram(0x1D0C, 1), Bytes{0x45});
  EXPECT_EQ(Ram(0x1D23, 1), Bytes{0x63});
  EXPECT_EQ(Ram(0x1D0C + 5, 1), Bytes{0x68});  // slot 2
  EXPECT_EQ(Ram(0x1D23 + 5, 1), Bytes{0x4F});
  EXPECT_EQ(Ram(0x9FF7 + 3, 1), Bytes{0x80});  // slot 0's layout byte 7 is $C3
  int32_t x = 0, y = 0;
  QvBattleCmbScreenPos(ctx.get(), 5, &x, &y);
  EXPECT_EQ(x, 0x68);
  EXPECT_EQ(y, 0x4F - 15);
}

}  // namespace
