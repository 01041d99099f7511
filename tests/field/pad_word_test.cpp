#include "field/pad_word.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "field/field_scene.h"
#include "field/field_state.h"
#include "field/vm.h"
#include "field/wram.h"
#include "support/synthetic_script.h"
#include "support/walk_map.h"
#include "support/temp_files.h"

namespace {

// ---- The pad word ----

struct PadCase {
  const char* name;
  const char* run;   // QV_RUN, null unset
  const char* hold;  // QV_HOLDBTN, null unset
  // Returned as it is by the host hook. It stays in the word even while the script input is
  // inactive.
  uint16_t host;
  // For dx and dy only the sign counts: 7 and -9 give the same buttons as 1 and -1.
  int active, dx, dy, a, b, start, x;
  // Compared with the hold ranges in 64 bits, so it may lie beyond 32 bits or below zero.
  int64_t frame;
  uint16_t want;
};

// A hold item reads mask@start:length, with a hexadecimal mask and decimal numbers, and covers
// start up to start + length - 1: 100@10:5 holds frames 10 to 14. Items are separated by commas,
// and a malformed one is skipped without losing the rest. The range end must not wrap at 32 bits,
// or frame 4294967296 would fall outside its range. QV_RUN counts as set even when empty, whereas
// an empty QV_HOLDBTN holds nothing.
const PadCase kPadCases[] = {
    {"inactive ignores the script", nullptr, nullptr, 0, 0, 1, 1, 1, 1, 1, 1, 0, 0},
    {"inactive keeps the host", nullptr, nullptr, 0x0104, 0, 1, 0, 0, 0, 0, 0, 0, 0x0104},
    {"right", nullptr, nullptr, 0, 1, 1, 0, 0, 0, 0, 0, 0, kQvPadRight},
    {"left", nullptr, nullptr, 0, 1, -1, 0, 0, 0, 0, 0, 0, kQvPadLeft},
    {"down", nullptr, nullptr, 0, 1, 0, 1, 0, 0, 0, 0, 0, kQvPadDown},
    {"up", nullptr, nullptr, 0, 1, 0, -1, 0, 0, 0, 0, 0, kQvPadUp},
    {"signs only", nullptr, nullptr, 0, 1, 7, -9, 0, 0, 0, 0, 0, kQvPadRight | kQvPadUp},
    {"presses", nullptr, nullptr, 0, 1, 0, 0, 1, 1, 1, 1, 0, kQvPadA | kQvPadB | kQvPadStart | kQvPadX},
    {"host and script", nullptr, nullptr, kQvPadL, 1, -1, 1, 1, 0, 0, 0, 0,
     kQvPadL | kQvPadLeft | kQvPadDown | kQvPadA},
    {"run adds B to a direction", "1", nullptr, 0, 1, 0, 1, 0, 0, 0, 0, 0, kQvPadDown | kQvPadB},
    {"run without a direction", "1", nullptr, 0, 1, 0, 0, 1, 0, 0, 0, 0, kQvPadA},
    {"run while inactive", "1", nullptr, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0},
    {"run set but empty", "", nullptr, 0, 1, -1, 0, 0, 0, 0, 0, 0, kQvPadLeft | kQvPadB},
    {"hold before its range", nullptr, "100@10:5", 0, 0, 0, 0, 0, 0, 0, 0, 9, 0},
    {"hold first frame", nullptr, "100@10:5", 0, 0, 0, 0, 0, 0, 0, 0, 10, kQvPadRight},
    {"hold last frame", nullptr, "100@10:5", 0, 0, 0, 0, 0, 0, 0, 0, 14, kQvPadRight},
    {"hold after its range", nullptr, "100@10:5", 0, 0, 0, 0, 0, 0, 0, 0, 15, 0},
    {"hold over the host and script", nullptr, "100@10:5", kQvPadR, 1, 0, -1, 0, 0, 0, 0, 12,
     kQvPadR | kQvPadUp | kQvPadRight},
    {"two items, one frame", nullptr, "1@0:2,800@1:1", 0, 0, 0, 0, 0, 0, 0, 0, 1, kQvPadStart | kQvPadUp},
    {"two items, other frame", nullptr, "1@0:2,800@1:1", 0, 0, 0, 0, 0, 0, 0, 0, 0, kQvPadStart},
    {"every mask bit", nullptr, "fff@0:1", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x0FFF},
    {"mask bits above 11", nullptr, "f000@0:1", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {"0x prefix and blanks", nullptr, " 0x80@ 3: 2", 0, 0, 0, 0, 0, 0, 0, 0, 4, kQvPadA},
    {"bad items skipped", nullptr, "zz@0:9,100@0,100:0@9,@0:9,100@0:,8@-1:5,,80@0:1", 0, 0, 0, 0, 0, 0, 0, 0,
     0, kQvPadA},
    {"text after the item ignored", nullptr, "8@0:1junk", 0, 0, 0, 0, 0, 0, 0, 0, 0, kQvPadB},
    {"zero length holds nothing", nullptr, "100@0:0", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {"range end past 32 bits", nullptr, "100@4294967295:4294967295", 0, 0, 0, 0, 0, 0, 0, 0, 4294967296LL,
     kQvPadRight},
    {"range start past 32 bits", nullptr, "100@4294967295:4294967295", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {"huge numbers saturate", nullptr, "100@99999999999:5", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {"negative frame", nullptr, "100@0:10", 0, 0, 0, 0, 0, 0, 0, 0, -1, 0},
    {"empty hold switch", nullptr, "", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
};

// The hook's user pointer leads to the test's own variable, so a test sets the host buttons by
// writing to it.
uint16_t HostPad(void* user) { return *static_cast<uint16_t*>(user); }

// Resets on both sides of each test, because latched switches and installed hooks would otherwise
// carry over into the next one.
class PadWord : public testing::Test {
 protected:
  QvTestNotes notes;
  void SetUp() override { QvFieldInputTestReset(); }
  void TearDown() override { QvFieldInputTestReset(); }
};

TEST_F(PadWord, ComposesHostScriptRunAndHeldButtons) {
  for (const PadCase& c : kPadCases) {
    // Needed for each case: the switches are read once and kept, so without it all cases would run
    // with the first one's settings.
    QvFieldInputTestReset();
    QvTestEnv run("QV_RUN", c.run);
    QvTestEnv hold("QV_HOLDBTN", c.hold);
    uint16_t host = c.host;
    QvFieldInputHooks h{};
    h.user = &host;
    h.padRead = HostPad;
    QvFieldInputHooksSet(&h);
    EXPECT_EQ(QvFieldPadWord(c.active, c.dx, c.dy, c.a, c.b, c.start, c.x, c.frame), c.want) << c.name;
  }
}

// The mask's bit order differs from the pad word's, so bits are looked up one by one rather than
// copied across.
TEST_F(PadWord, HoldMaskBitsNameTheirButtons) {
  const uint16_t want[12] = {kQvPadStart, kQvPadSelect, kQvPadY,     kQvPadB,    kQvPadR,    kQvPadL,
                             kQvPadX,     kQvPadA,      kQvPadRight, kQvPadLeft, kQvPadDown, kQvPadUp};
  for (int i = 0; i < 12; i++) EXPECT_EQ(QvFieldHoldMaskToPad(1u << i), want[i]) << "mask bit " << i;
  // Bits 12 and up have no button and are dropped.
  EXPECT_EQ(QvFieldHoldMaskToPad(0xFFFFF000u), 0);
}

// The host's layout as numbers, so a moved bit cannot hide behind the names.
TEST_F(PadWord, BitsAreTheHostLayout) {
  uint16_t host = 0;
  QvFieldInputHooks h{};
  h.user = &host;
  h.padRead = HostPad;
  QvFieldInputHooksSet(&h);
  EXPECT_EQ(QvFieldPadWord(1, 0, 0, 0, 1, 0, 0, 0), 0x0001);   // B
  EXPECT_EQ(QvFieldPadWord(1, 0, 0, 0, 0, 1, 0, 0), 0x0008);   // Start
  EXPECT_EQ(QvFieldPadWord(1, 0, -1, 0, 0, 0, 0, 0), 0x0010);  // Up
  EXPECT_EQ(QvFieldPadWord(1, 0, 1, 0, 0, 0, 0, 0), 0x0020);   // Down
  EXPECT_EQ(QvFieldPadWord(1, -1, 0, 0, 0, 0, 0, 0), 0x0040);  // Left
  EXPECT_EQ(QvFieldPadWord(1, 1, 0, 0, 0, 0, 0, 0), 0x0080);   // Right
  EXPECT_EQ(QvFieldPadWord(1, 0, 0, 1, 0, 0, 0, 0), 0x0100);   // A
  EXPECT_EQ(QvFieldPadWord(1, 0, 0, 0, 0, 0, 1, 0), 0x0200);   // X
  // Hold mask bits 0-11: Start Select Y B R L X A Right Left Down Up.
  const uint16_t want[12] = {0x0008, 0x0004, 0x0002, 0x0001, 0x0800, 0x0400,
                             0x0200, 0x0100, 0x0080, 0x0040, 0x0020, 0x0010};
  for (int i = 0; i < 12; i++) EXPECT_EQ(QvFieldHoldMaskToPad(1u << i), want[i]) << "mask bit " << i;
}

TEST_F(PadWord, SwitchesAreReadOnce) {
  {
    QvTestEnv run("QV_RUN", "1");
    QvTestEnv hold("QV_HOLDBTN", "100@0:10");
    // This call takes the reading that the later one depends on; the pad word must be asked for
    // while both switches are still set.
    EXPECT_EQ(QvFieldPadWord(1, 0, 1, 0, 0, 0, 0, 0), kQvPadDown | kQvPadB | kQvPadRight);
  }
  // Unset now, but the first reading stands.
  EXPECT_EQ(QvFieldPadWord(1, 0, 1, 0, 0, 0, 0, 5), kQvPadDown | kQvPadB | kQvPadRight);
}

TEST_F(PadWord, WithoutTheHostReadItSaysSoOnceAndStartsFromNothing) {
  // No hook is installed after the reset, so the host part is 0 and the scripted direction stands
  // alone.
  EXPECT_EQ(QvFieldPadWord(1, 1, 0, 0, 0, 0, 0, 0), kQvPadRight);
  EXPECT_EQ(QvFieldPadWord(0, 0, 0, 0, 0, 0, 0, 1), 0);
  // Two calls were made, but the captured text holds the message once.
  EXPECT_EQ(notes.text, "[field] no host pad installed: the pad word starts with no host buttons\n");
}

TEST_F(PadWord, HoldItemParseReadsExactlyItsBytes) {
  // Non-zero start values, so the checks below cannot pass on variables that were never written.
  uint32_t m = 7, s = 7, n = 7;
  // The length stops the read before the third number's digits.
  EXPECT_EQ(QvFieldHoldItemParse("100@10:5", 7, &m, &s, &n), 0);
  EXPECT_EQ(QvFieldHoldItemParse("100@10:5", 8, &m, &s, &n), 1);
  EXPECT_EQ(m, 0x100u);
  EXPECT_EQ(s, 10u);
  EXPECT_EQ(n, 5u);
  // A null text, a zero length and a negative length are all refused with 0.
  EXPECT_EQ(QvFieldHoldItemParse(nullptr, 5, &m, &s, &n), 0);
  EXPECT_EQ(QvFieldHoldItemParse("1@1:1", 0, &m, &s, &n), 0);
  EXPECT_EQ(QvFieldHoldItemParse("1@1:1", -3, &m, &s, &n), 0);
  // "0x" without a digit after it is the number 0 followed by 'x'.
  EXPECT_EQ(QvFieldHoldItemParse("0x@1:1", 6, &m, &s, &n), 0);
}

// ---- The lead's walk step ----

struct StateFree {
  // Frees the state through its own function at scope end, also when an ASSERT leaves the test
  // early.
  void operator()(QvFieldState* s) const { QvFieldStateFree(s); }
};
using State = std::unique_ptr<QvFieldState, StateFree>;

// What the stand-in walk saw and what it leaves.
struct WalkProbe {
  int calls = 0;
  // 0xFF is not a value the step passes for either argument, so it stands for a walk that was not
  // called.
  uint8_t bits = 0xFF, run = 0xFF;
  std::vector<uint8_t> seen;  // the private image's bytes at the call
  // Written into the private image by the stand-in.
  uint8_t moveX = 0, moveY = 0, velX = 0, velY = 0, touched = 0x80;
  int layer = -1;  // new $0155, -1 leaves it
  uint8_t prio0 = 0, prio1 = 0;
  int lead = 1;
};

// Replaces the walk routine through the input hook. It works on the private image, not the
// state's.
void StandInWalk(void* user, QvWram* w, uint8_t bits, uint8_t run) {
  WalkProbe* p = static_cast<WalkProbe*>(user);
  p->calls++;
  p->bits = bits;
  p->run = run;
  p->seen.assign(w->bytes, w->bytes + kQvWramSize);
  QvWramWrite8(w, 0x7E1D32, p->moveX);
  QvWramWrite8(w, 0x7E1D33, p->moveY);
  QvWramWrite8(w, 0x7E1D2E, p->velX);
  QvWramWrite8(w, 0x7E1D30, p->velY);
  QvWramWrite8(w, 0x7E01EB, p->touched);
  if (p->layer >= 0) {
    QvWramWrite8(w, 0x7E0155, uint32_t(p->layer));
    QvWramWrite8(w, 0x7E0C00 + 2 * uint32_t(p->lead), p->prio0);
    QvWramWrite8(w, 0x7E0C01 + 2 * uint32_t(p->lead), p->prio1);
  }
}

// Each test gets a new state and a clear map with the lead as object 1. The walk's results can be
// set through the probe before each step.
class LeadStep : public testing::Test {
 protected:
  QvTestNotes notes;
  WalkProbe walk;
  // Plane A: shape 0 everywhere; plane B: level 1 (walkable), 0 blocks.
  std::vector<uint8_t> cells = std::vector<uint8_t>(12 * 10, 0);
  std::vector<uint8_t> levels = std::vector<uint8_t>(12 * 10, 1);
  QvFieldScene map{};
  State s;

  void SetUp() override {
    QvFieldEngineReset();
    QvVmRoutesDefaults(QvVmRoutesGet());
    QvVmTraceTestReset();
    QvFieldInputTestReset();
    // The map borrows the vectors' memory. Tests may change cells in place, but resizing a vector
    // would leave the map with a stale pointer.
    map.collision = cells.data();
    map.collisionB = levels.data();
    map.collisionWidth = 12;
    map.collisionHeight = 10;
    // A 12 x 10 location on level 1 with no chests; the lead is object 1.
    s.reset(QvTestLeadState(3, 11, 9));
    // A fatal failure in SetUp makes the test body be skipped, so no test runs with a null state.
    ASSERT_TRUE(s);
    Hooks(true);
  }
  void TearDown() override { QvFieldInputTestReset(); }

  // With false the walk hook stays null and the step falls back on the game's own routine.
  void Hooks(bool withWalk) {
    QvFieldInputHooks h{};
    h.user = &walk;
    h.walk = withWalk ? StandInWalk : nullptr;
    QvFieldInputHooksSet(&h);
  }
  // Reads the snapshot, which is empty until the walk has run; at() then throws instead of reading
  // outside it.
  uint8_t Seen(uint32_t addr) const { return walk.seen.at(addr - kQvWramBase); }
  uint16_t Seen16(uint32_t addr) const { return uint16_t(Seen(addr) | Seen(addr + 1) << 8); }
  // The state's own image, which changes only through a committed step or the test itself.
  uint8_t Ram(uint32_t addr) const { return QvWramRead8(s->wram, addr); }
  // The step's working copy. It persists between steps, which is how velocity carries over from
  // one frame to the next.
  static uint8_t Private(uint32_t addr) { return QvWramRead8(QvFieldLeadStepImage(), addr); }
  // Moves object 1. With commit 0 the step is only tried out; the layer and velocity outputs may
  // be null.
  int Step(int dx, int dy, int commit, double* x, double* y, int* layer = nullptr, int* vx = nullptr,
           int* vy = nullptr, int run = 0) {
    return QvFieldLeadStep(&map, s.get(), 1, layer, x, y, dx, dy, run, commit, vx, vy);
  }
};

TEST_F(LeadStep, CommittedMoveAddsTheScrollRequestInSixteenths) {
  // The request is a signed byte in sixteenths of a pixel: 0x20 is 32 / 16 = 2, and 0xF0 is -16 /
  // 16 = -1.
  walk.moveX = 0x20;  // +2 px
  walk.moveY = 0xF0;  // -1 px
  // The velocity comes back as a signed number in the walk's own units, so 0xFE is -2.
  walk.velX = 0xFE;
  walk.velY = 0x03;
  double x = 40.0, y = 60.0;
  int vx = 99, vy = 99;
  EXPECT_EQ(Step(1, 0, 1, &x, &y, nullptr, &vx, &vy), 1);
  EXPECT_DOUBLE_EQ(x, 42.0);
  EXPECT_DOUBLE_EQ(y, 59.0);
  EXPECT_EQ(vx, -2);
  EXPECT_EQ(vy, 3);
  EXPECT_EQ(QvFieldLeadStepCount(), 1);
}

TEST_F(LeadStep, UncommittedMoveLeavesPositionTouchAndCount) {
  walk.moveX = 0x10;
  walk.velX = 0x01;
  walk.touched = 4;
  s->touchTarget = 2;
  double x = 40.0, y = 60.0;
  int vx = 0;
  // The walk asks for one pixel, but the result reports a move only if it was committed.
  EXPECT_EQ(Step(1, 0, 0, &x, &y, nullptr, &vx), 0);
  EXPECT_DOUBLE_EQ(x, 40.0);
  EXPECT_EQ(vx, 1);  // the camera still gets the velocity
  EXPECT_EQ(s->touchTarget, 2);
  EXPECT_EQ(QvFieldLeadStepCount(), 0);
}

TEST_F(LeadStep, NoScrollRequestIsNoMoveButStillCommitsTheTouch) {
  // The touch byte is an object offset, so it is halved. A value with bit 7 set, such as 0x80,
  // means no object and becomes -1.
  walk.touched = 6;  // object offset 6: object 3
  double x = 40.0, y = 60.0;
  EXPECT_EQ(Step(0, 1, 1, &x, &y), 0);
  EXPECT_EQ(walk.calls, 1);
  EXPECT_EQ(s->touchTarget, 3);
  // Counts committed steps, whether or not they moved the lead.
  EXPECT_EQ(QvFieldLeadStepCount(), 1);
  walk.touched = 0x80;
  Step(0, 1, 1, &x, &y);
  EXPECT_EQ(s->touchTarget, -1);
}

TEST_F(LeadStep, HandsTheStateImageToThePrivateCopy) {
  QvWram* w = s->wram;
  QvWramWrite8(w, 0x7E0197, 0x02);
  QvWramWrite8(w, 0x7E0199, 0x04);
  QvWramWrite8(w, 0x7E019B, 0xFF);
  QvWramWrite8(w, 0x7E0155, 0x03);
  // Every object gets its own value in each array, so an offset error or a short copy cannot go
  // unnoticed.
  for (uint32_t n = 0; n < 64; n++) {
    QvWramWrite8(w, 0x7E0F00 + 2 * n, 0x80 | n);
    QvWramWrite8(w, 0x7E1100 + 2 * n, n);
    QvWramWrite8(w, 0x7E1B01 + 2 * n, 0x40 + n);
    QvWramWrite16(w, 0x7E1800 + 2 * n, 0x1000 + n);
    QvWramWrite16(w, 0x7E1880 + 2 * n, 0x2000 + n);
  }
  QvWramWrite8(w, 0x7F2000, 0x2A);
  QvWramWrite8(w, 0x7E1D1A, 1);
  QvWramWrite8(w, 0x7E1D1B, 20);
  QvWramWrite8(w, 0x7E1D1C, 2);
  QvWramWrite8(w, 0x7E1D1D, 30);
  QvWramWrite8(w, 0x7E1D1E, 31);
  QvWramWrite8(w, 0x7E1D1F, 15);
  QvWramWrite8(w, 0x7E70C0 + 256 * 5 + 7, 0x12);  // a chest at (7, 5)
  // The chest map is 64 by 64 cells with rows 256 bytes apart; this is its last cell.
  QvWramWrite8(w, 0x7E70C0 + 256 * 63 + 63, 0x13);
  // Bytes the copy must not take.
  QvWramWrite8(w, 0x7E0F01, 0x55);
  QvWramWrite8(w, 0x7E1B00, 0x55);
  QvWramWrite8(w, 0x7E7100, 0x55);  // the next table's row, not the chest map
  double x = 100.47, y = 50.0;  // words 1608 (1607.52 + 0.5) and 800
  Step(1, 0, 0, &x, &y);
  ASSERT_EQ(walk.calls, 1);
  EXPECT_EQ(Seen(0x7E0197), 0x02);
  EXPECT_EQ(Seen(0x7E0199), 0x04);
  EXPECT_EQ(Seen(0x7E019B), 0xFF);
  EXPECT_EQ(Seen(0x7E0155), 0x03);
  for (uint32_t n = 0; n < 64; n++) {
    EXPECT_EQ(Seen(0x7E0F00 + 2 * n), 0x80 | n);
    EXPECT_EQ(Seen(0x7E1100 + 2 * n), n);
    EXPECT_EQ(Seen(0x7E1B01 + 2 * n), 0x40 + n);
    // The lead's position words come from the x and y arguments and not from the state; they are
    // checked separately below.
    if (n == 1) continue;
    EXPECT_EQ(Seen16(0x7E1800 + 2 * n), 0x1000 + n);
    EXPECT_EQ(Seen16(0x7E1880 + 2 * n), 0x2000 + n);
  }
  EXPECT_EQ(Seen16(0x7E1802), 1608);
  EXPECT_EQ(Seen16(0x7E1882), 800);
  EXPECT_EQ(Seen(0x7F2000), 0x2A);
  EXPECT_EQ(Seen(0x7E1D1A), 1);
  EXPECT_EQ(Seen(0x7E1D1B), 20);
  EXPECT_EQ(Seen(0x7E1D1C), 2);
  EXPECT_EQ(Seen(0x7E1D1D), 30);
  EXPECT_EQ(Seen(0x7E1D1E), 31);
  EXPECT_EQ(Seen(0x7E1D1F), 15);
  EXPECT_EQ(Seen(0x7E70C0 + 256 * 5 + 7), 0x12);
  EXPECT_EQ(Seen(0x7E70C0 + 256 * 63 + 63), 0x13);
  // A cell without a chest holds 0x80, not 0.
  EXPECT_EQ(Seen(0x7E70C0), 0x80);
  // These three bytes were set in the state but lie between the copied ranges: the odd byte next
  // to $0F00, the even byte next to $1B01, and column 64 of the chest map's first row.
  EXPECT_EQ(Seen(0x7E0F01), 0);
  EXPECT_EQ(Seen(0x7E1B00), 0);
  EXPECT_EQ(Seen(0x7E7100), 0);
  // The held direction and the walk's gates.
  EXPECT_EQ(Seen(0x7E00F9), kQvWalkRight);
  EXPECT_EQ(Seen(0x7E00F8), 0);
  EXPECT_EQ(Seen(0x7E011F), 1);
  EXPECT_EQ(Seen(0x7E0120), 1);
  EXPECT_EQ(Seen(0x7E0162), 0);
  EXPECT_EQ(Seen(0x7E0138), 0);
}

TEST_F(LeadStep, PositionWordsRoundAndWrapToSixteenBits) {
  // The word is x * 16 + 0.5, truncated towards zero and kept to 16 bits. 0.03 gives 0.98, so 0;
  // 0.04 gives 1.14, so 1. 4096 gives 65536, which wraps to 0. -1 gives -15.5, which truncates to
  // -15 or 0xFFF1, where rounding down would give 0xFFF0. 1e300 does not fit an integer and ends
  // at 0xFFFF.
  struct Case {
    double x;
    uint16_t word;
  } cases[] = {{0.0, 0}, {0.03, 0}, {0.04, 1}, {4096.0, 0}, {4095.95, 0xFFFF}, {-1.0, 0xFFF1}, {1e300, 0xFFFF}};
  for (const Case& c : cases) {
    double x = c.x, y = 0;
    Step(1, 0, 0, &x, &y);
    EXPECT_EQ(Seen16(0x7E1802), c.word) << c.x;
  }
}

TEST_F(LeadStep, DirectionBitsAndRunFlag) {
  // The direction bits are 1 right, 2 left, 4 down and 8 up, added for diagonals: (3, -2) gives 1
  // + 8 = 9. Any non-zero run becomes the flag 2.
  struct Case {
    int dx, dy, run;
    uint8_t bits, flag;
  } cases[] = {{1, 0, 0, 1, 0}, {-1, 0, 0, 2, 0}, {0, 1, 0, 4, 0},  {0, -1, 1, 8, 2},
               {3, -2, 0, 9, 0}, {-1, 1, 7, 6, 2}, {0, 0, 1, 0, 2}};
  for (const Case& c : cases) {
    double x = 0, y = 0;
    if (c.dx == 0 && c.dy == 0) {
      // A still lead reaches the walk only with a velocity carried over.
      Step(1, 0, 0, &x, &y);
      QvWramWrite8(QvFieldLeadStepImage(), 0x7E1D2B, 1);
    }
    // Puts the markers back, so a step that fails to reach the walk cannot pass on the previous
    // case's values.
    walk.bits = walk.run = 0xFF;
    Step(c.dx, c.dy, 0, &x, &y, nullptr, nullptr, nullptr, c.run);
    EXPECT_EQ(walk.bits, c.bits) << c.dx << "," << c.dy;
    EXPECT_EQ(walk.run, c.flag) << c.dx << "," << c.dy;
    EXPECT_EQ(Seen(0x7E00F9), c.bits) << c.dx << "," << c.dy;
    EXPECT_EQ(Seen(0x7E00F8), c.flag) << c.dx << "," << c.dy;
  }
}

TEST_F(LeadStep, RefusalsClearTheStepAndScrollWords) {
  struct Case {
    const char* name;
    bool noMap;
    uint8_t r117, r119;
    int dx;
    // Leaves a velocity in the private image, so the refusal must come from the freeze and not
    // from a lead at rest.
    bool carried;
  } cases[] = {
      {"no map", true, 0, 0x0F, 1, false},
      {"frozen, screen dark", false, 0x80, 0x00, 1, false},
      {"frozen, screen fading", false, 0x80, 0x85, 1, true},
      {"still, nothing carried", false, 0, 0x0F, 0, false},
  };
  double x = 0, y = 0;
  Step(1, 0, 0, &x, &y);  // makes the private image
  QvWram* p = QvFieldLeadStepImage();
  ASSERT_NE(p, nullptr);
  for (const Case& c : cases) {
    // Both words start non-zero, so the zeros expected below show that the refused step cleared
    // them.
    QvWramWrite16(p, 0x7E1D2C, 0x1234);
    QvWramWrite16(p, 0x7E1D32, 0x5678);
    QvWramWrite8(p, 0x7E1D2A, c.carried ? 3 : 0);
    QvWramWrite8(p, 0x7E1D2B, 0);
    QvWramWrite8(s->wram, 0x7E0117, c.r117);
    QvWramWrite8(s->wram, 0x7E0119, c.r119);
    // Kept so that the next case gets its map back after the one without.
    uint8_t* cellsBefore = map.collision;
    if (c.noMap) map.collision = nullptr;
    walk.calls = 0;
    walk.moveX = 0x10;
    int vx = 5, vy = 5, layer = 77;
    EXPECT_EQ(Step(c.dx, 0, 1, &x, &y, &layer, &vx, &vy), 0) << c.name;
    EXPECT_EQ(walk.calls, 0) << c.name;
    EXPECT_EQ(QvWramRead16(p, 0x7E1D2C), 0) << c.name;
    EXPECT_EQ(QvWramRead16(p, 0x7E1D32), 0) << c.name;
    EXPECT_EQ(vx, 0) << c.name;
    EXPECT_EQ(vy, 0) << c.name;
    // A refused step leaves the layer output as the caller set it, unlike the velocities, which
    // become 0.
    EXPECT_EQ(layer, 77) << c.name;
    map.collision = cellsBefore;
  }
}

TEST_F(LeadStep, FrozenRuleFollowsTheLatchAndTheHeldFrame) {
  // The freeze byte is $0117, or the latched byte when one is held. Input is frozen when its bit 7
  // is set and $0119 is either 0 or has bit 7 set. A held frame or a suspended state lifts the
  // freeze. In the latched cases the two bytes disagree, which shows that the latch decides.
  struct Case {
    const char* name;
    uint8_t r117, r119, latchByte;
    int latched, held, suspended;
    bool frozen;
  } cases[] = {
      {"bit 7 and dark", 0x80, 0x00, 0, 0, 0, 0, true},
      {"bit 7 and lit", 0x80, 0x0F, 0, 0, 0, 0, false},
      {"bit 7 and $0119 bit 7", 0xC0, 0x81, 0, 0, 0, 0, true},
      {"no bit 7", 0x7F, 0x00, 0, 0, 0, 0, false},
      {"latched byte wins", 0x00, 0x00, 0x80, 1, 0, 0, true},
      {"latched clear byte wins", 0x80, 0x00, 0x00, 1, 0, 0, false},
      {"held frame", 0x80, 0x00, 0, 0, 1, 0, false},
      {"suspended", 0x80, 0x00, 0, 0, 0, 1, false},
  };
  for (const Case& c : cases) {
    QvWramWrite8(s->wram, 0x7E0117, c.r117);
    QvWramWrite8(s->wram, 0x7E0119, c.r119);
    // All four fields are written for every case because the cases share one state.
    s->freezeByte = c.latchByte;
    s->freezeLatched = c.latched;
    s->frameHeld = c.held;
    s->suspended = c.suspended;
    walk.calls = 0;
    double x = 0, y = 0;
    Step(1, 0, 0, &x, &y);
    // The walk is the visible sign: a frozen step returns before calling it.
    EXPECT_EQ(walk.calls, c.frozen ? 0 : 1) << c.name;
  }
}

int AlwaysFrozen(void*, const QvFieldState*) { return 1; }

TEST_F(LeadStep, FrozenHookDecidesWhenSet) {
  QvFieldInputHooks h{};
  h.user = &walk;
  h.walk = StandInWalk;
  // The state's own bytes would allow this step, so the refusal comes from the hook.
  h.inputFrozen = AlwaysFrozen;
  QvFieldInputHooksSet(&h);
  double x = 0, y = 0;
  EXPECT_EQ(Step(1, 0, 1, &x, &y), 0);
  EXPECT_EQ(walk.calls, 0);
}

TEST_F(LeadStep, StillLeadWithCarriedVelocityStillWalks) {
  double x = 0, y = 0;
  Step(1, 0, 0, &x, &y);
  // A non-zero velocity at $1D2A is enough for a step without a direction to reach the walk. This
  // lets the lead run out its movement after the buttons are released.
  QvWramWrite8(QvFieldLeadStepImage(), 0x7E1D2A, 2);
  walk.calls = 0;
  walk.moveX = 0x20;
  EXPECT_EQ(Step(0, 0, 1, &x, &y), 1);
  EXPECT_EQ(walk.calls, 1);
  EXPECT_EQ(walk.bits, 0);
  EXPECT_DOUBLE_EQ(x, 2.0);
}

TEST_F(LeadStep, LayerChangeIsWrittenBackOnlyWhenCommitted) {
  QvWram* w = s->wram;
  QvWramWrite8(w, 0x7E0155, 1);
  QvWramWrite8(w, 0x7E0C02, 0xAA);
  QvWramWrite8(w, 0x7E0C03, 0xBB);
  walk.layer = 2;
  walk.prio0 = 0x11;
  walk.prio1 = 0x22;
  double x = 0, y = 0;
  int layer = 0;
  Step(1, 0, 0, &x, &y, &layer);
  EXPECT_EQ(layer, 2);  // out either way
  EXPECT_EQ(Ram(0x7E0155), 1);
  EXPECT_EQ(Ram(0x7E0C02), 0xAA);
  Step(1, 0, 1, &x, &y, &layer);
  EXPECT_EQ(Ram(0x7E0155), 2);
  EXPECT_EQ(Ram(0x7E0C02), 0x11);
  EXPECT_EQ(Ram(0x7E0C03), 0x22);
  // Unchanged layer: the priority pair stays the state's.
  QvWramWrite8(w, 0x7E0C02, 0xAA);
  // The state is already on layer 2, so the walk's 2 is no change and the pair is not copied.
  Step(1, 0, 1, &x, &y, &layer);
  EXPECT_EQ(Ram(0x7E0C02), 0xAA);
}

TEST_F(LeadStep, WithoutAStateUsesTheDefaultsAndTheMapSize) {
  walk.moveY = 0x30;
  double x = 8, y = 8;
  int layer = 2;
  // Leave stale object bytes in the private copy: no state copies nothing.
  Step(1, 0, 0, &x, &y);
  // Planted in the private image: without a state the object arrays are not refreshed, so this
  // byte must survive the next step.
  QvWramWrite8(QvFieldLeadStepImage(), 0x7E1100, 0x77);
  EXPECT_EQ(QvFieldLeadStep(&map, nullptr, 1, &layer, &x, &y, 0, 1, 0, 1, nullptr, nullptr), 1);
  EXPECT_DOUBLE_EQ(y, 11.0);
  EXPECT_EQ(Seen(0x7E0197), 2);
  EXPECT_EQ(Seen(0x7E0199), 0xFE);
  EXPECT_EQ(Seen(0x7E019B), 0xFE);
  EXPECT_EQ(Seen(0x7E0155), 2);
  EXPECT_EQ(Seen(0x7F2000), 0);
  EXPECT_EQ(Seen(0x7E1D1A), 0);
  // The limits are the map's last column and row, 12 - 1 and 10 - 1. The chest mask of 63 covers
  // the full 64 cells.
  EXPECT_EQ(Seen(0x7E1D1B), 11);
  EXPECT_EQ(Seen(0x7E1D1C), 0);
  EXPECT_EQ(Seen(0x7E1D1D), 9);
  EXPECT_EQ(Seen(0x7E1D1E), 63);
  EXPECT_EQ(Seen(0x7E1D1F), 63);
  EXPECT_EQ(Seen(0x7E70C0 + 256 * 9 + 11), 0x80);
  EXPECT_EQ(Seen(0x7E1100), 0x77);
  EXPECT_EQ(QvFieldLeadStepCount(), 0);  // counted only with a state
}

TEST_F(LeadStep, LeadOutsideTheObjectsDoesNothing) {
  double x = 0, y = 0;
  int vx = 9;
  // The state has objects 0 to 2, so 3 is the first number past them, and 64 lies past the arrays
  // as well.
  for (int lead : {-1, 3, 64}) {
    EXPECT_EQ(QvFieldLeadStep(&map, s.get(), lead, nullptr, &x, &y, 1, 0, 0, 1, &vx, nullptr), 0);
    EXPECT_EQ(vx, 0);
  }
  // Without a state there is no object count, but the lead must still fit the 64 object slots.
  EXPECT_EQ(QvFieldLeadStep(&map, nullptr, 64, nullptr, &x, &y, 1, 0, 0, 1, nullptr, nullptr), 0);
  EXPECT_EQ(QvFieldLeadStep(&map, s.get(), 1, nullptr, nullptr, &y, 1, 0, 0, 1, nullptr, nullptr), 0);
  EXPECT_EQ(walk.calls, 0);
}

// ---- With the game's walk routine ----

TEST_F(LeadStep, WalkRoutineMovesOnePixelAFrameOrTwoRunning) {
  Hooks(false);
  double x = 40, y = 56;
  int vx = 0, vy = 9;
  EXPECT_EQ(Step(1, 0, 1, &x, &y, nullptr, &vx, &vy), 1);
  EXPECT_DOUBLE_EQ(x, 41.0);
  EXPECT_DOUBLE_EQ(y, 56.0);
  // One pixel is 16 sixteenths. Running doubles it, so the upward step below gives -32 and two
  // pixels.
  EXPECT_EQ(vx, 16);
  EXPECT_EQ(vy, 0);
  EXPECT_EQ(Step(0, -1, 1, &x, &y, nullptr, &vx, &vy, 1), 1);
  EXPECT_DOUBLE_EQ(y, 54.0);
  EXPECT_EQ(vy, -32);
  EXPECT_EQ(s->touchTarget, -1);
  EXPECT_EQ(notes.text, "");
}

TEST_F(LeadStep, WalkRoutineStopsAtABlockedColumnAndTheScrollLimit) {
  Hooks(false);
  // Level 0 on plane B blocks a cell. Closing all rows of column 4 leaves no way round.
  for (int row = 0; row < 10; row++) levels[size_t(row * 12 + 4)] = 0;
  double x = 40, y = 56;
  int moves = 0;
  // Adds up the steps that report a move. At one pixel each, the sum must equal the distance
  // covered, which also shows that the steps against the wall report 0.
  for (int f = 0; f < 100; f++) moves += Step(1, 0, 1, &x, &y);
  EXPECT_LT(x, 64.0);  // never onto column 4
  EXPECT_GT(x, 48.0);
  EXPECT_EQ(moves, int(x) - 40);
  // Open the wall: the scroll limit (column 11) stops the lead instead.
  for (int row = 0; row < 10; row++) levels[size_t(row * 12 + 4)] = 1;
  // 300 frames at one pixel each are more than the whole map is wide, so the lead has come to rest
  // at the limit.
  for (int f = 0; f < 300; f++) Step(1, 0, 1, &x, &y);
  EXPECT_EQ(int(x) / 16, 11);
}

TEST_F(LeadStep, WalkRoutineWithoutAStateTakesTheMapSizeAsItsLimits) {
  Hooks(false);
  double x = 8, y = 8;
  int layer = 1;
  for (int f = 0; f < 400; f++) QvFieldLeadStep(&map, nullptr, 1, &layer, &x, &y, 0, 1, 0, 1, nullptr, nullptr);
  // Starting from y = 8, 400 frames would carry the lead far past the map; it must stop within row
  // 9, the last one.
  EXPECT_EQ(int(y) / 16, 9);
  EXPECT_EQ(layer, 1);
}

}  // namespace
