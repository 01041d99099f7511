// Exits: staging from the ROM's exit table, the fetch of a latched exit, the
// script requests, and the commit into the run driver's pending load.
#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "field/exit_commit.h"
#include "field/exit_latch.h"
#include "field/field_state.h"
#include "field/wram.h"
#include "run/run_record.h"
#include "support/object_hooks.h"
#include "support/scripted_walk.h"
#include "support/synthetic_rom.h"
#include "support/temp_files.h"

namespace {

using Record = std::array<uint8_t, 7>;

// The exit table at $250000: location's pointer (relative to the table) and
// its records from there.
void ExitsPut(QvTestRom& rom, int32_t location, uint16_t pointer, const std::vector<Record>& records) {
  // The table opens with one 16-bit pointer per location, and a record's address is table +
  // pointer + 7 * exit. Location $21 has its pointer at $250042; with pointer $0100 its records
  // start at $250100, $250107 and $25010E. That pointer lies among the 512 pointers themselves, so
  // three records overwrite those of locations $80 to $8A. Tests that use it must therefore stay
  // off these locations.
  QvTestRomPut16(rom, kQvExitTable + 2 * location, pointer);
  for (size_t k = 0; k < records.size(); k++)
    QvTestRomPutBlock(rom, kQvExitTable + pointer + int32_t(7 * k), records[k]);
}

// Staging bytes $0111-$0118 of the engine image.
std::vector<uint8_t> Staging() {
  // The staging itself covers $0112-$0117. The bytes on either side are read too, so that a write
  // one byte too early or too late shows up in the comparison.
  std::vector<uint8_t> b;
  for (uint32_t a = 0x7E0111; a <= 0x7E0118; a++) b.push_back(QvWramRead8(QvWramGet(), a));
  return b;
}
// Gives every staging byte a known value, so that a refused staging can be told from one that
// wrote. The values used here have bit 7 clear, otherwise the fade bit set in $0117 could not be
// seen.
void StagingFill(uint8_t v) {
  for (uint32_t a = 0x7E0111; a <= 0x7E0118; a++) QvWramWrite8(QvWramGet(), a, v);
}

// Because 7 is odd, the low byte takes 256 different values before it repeats, so neighbouring
// bytes differ and a copy that is off by one is caught. The pattern would go on with $03 at
// $7F0200; $EE there tells a copy that runs too far from a correct one.
void FlagPattern(QvWram* w) {
  for (uint32_t k = 0; k < 512; k++) QvWramWrite8(w, 0x7F0000 + k, (k * 7 + 3) & 0xFF);
  QvWramWrite8(w, 0x7F0200, 0xEE);  // just past the block
}
// Reads the block back from the image, so commits are compared with what the image holds at that
// moment and not with the formula in FlagPattern.
std::vector<uint8_t> FlagsOf(QvWram* w) {
  std::vector<uint8_t> b;
  for (uint32_t k = 0; k < 512; k++) b.push_back(QvWramRead8(w, 0x7F0000 + k));
  return b;
}

// A stand-in for the overworld and the cost model that records its calls.
struct FakeServices {
  // The hooks append here in the order they are called, so one comparison checks which services
  // ran, how often and in what order.
  std::vector<std::string> calls;
  // Handed back by worldInit: 0 makes the world load fail, and the commit must then leave the run
  // as it was.
  int worldOk = 1;
  // Handed back by worldSeedBoot: nonzero makes a new game's first world entry keep the exit's own
  // position instead of the fixed one.
  int seeded = 0;
  int32_t world = -1;
  std::string label;
  uint32_t frame = 0;
  int32_t value = -1;

  // The hooks are plain function pointers, so the lambdas capture nothing and find their object
  // through the user pointer. The FakeServices must therefore stay at its address while the hooks
  // are installed. In return, a test can change worldOk or seeded after installing them and the
  // next call sees the new value.
  QvFieldExitHooks Hooks() {
    QvFieldExitHooks h{};
    h.user = this;
    h.worldDirtyFill = [](void* u) { static_cast<FakeServices*>(u)->calls.push_back("dirty"); };
    h.worldInit = [](void* u, QvFieldRunWords*, int32_t world) {
      auto* f = static_cast<FakeServices*>(u);
      f->calls.push_back("init");
      f->world = world;
      return f->worldOk;
    };
    h.worldSeedBoot = [](void* u) {
      auto* f = static_cast<FakeServices*>(u);
      f->calls.push_back("seed");
      return f->seeded;
    };
    h.costSigPrint = [](void* u, const char* label, uint32_t frame, int32_t value) {
      auto* f = static_cast<FakeServices*>(u);
      f->calls.push_back("costsig");
      f->label = label;
      f->frame = frame;
      f->value = value;
    };
    return h;
  }
};

// The engine image, the ROM, the hooks and the new-game skip are state outside the fixture, shared
// by every test in the process. SetUp puts them into a known state, and TearDown removes what a
// test may have installed.
class ExitCommit : public testing::Test {
 protected:
  QvTestNotes notes;
  QvTestRom rom;
  void SetUp() override {
    QvWramInit(QvWramGet());
    QvFieldEngineReset();
    QvFieldExitHooksSet(nullptr);
    QvFieldExitTestReset();
    QvFieldNgSkipSetForTest(0);
  }
  void TearDown() override {
    // TearDown runs before the fixture's members are destroyed, so the ROM is withdrawn while its
    // bytes still exist.
    QvFieldRomSet(nullptr, 0);
    QvFieldExitHooksSet(nullptr);
    QvFieldNgSkipSetForTest(0);
  }
  // Location $21 with three exits at pointer $0100.
  void StandardRom() {
    rom = QvTestRomMake();
    ExitsPut(rom, 0x21, 0x0100,
             {Record{1, 1, 0, 0xF0, 0x01, 3, 4}, Record{6, 6, 0, 0x34, 0x83, 10, 12}, Record{2, 2, 0, 0x07, 0x1E, 5, 9}});
    QvFieldRomSet(rom.data(), int32_t(rom.size()));
  }
};

// ---- Staging ----

TEST_F(ExitCommit, StagingTakesTheIndexedRecordAndSetsTheFadeBitKeepingTheOthers) {
  StandardRom();
  StagingFill(0x55);
  // Low bits without bit 7: $05 must become $85, which shows that the fade bit is added by OR and
  // the other bits survive. The later stagings in this test find bit 7 already set and must leave
  // $85 alone.
  QvWramWrite8(QvWramGet(), 0x7E0117, 0x05);
  EXPECT_EQ(QvFieldExitStage(0x21, 1), 1);
  // $0113 = byte 4 AND 1, $0116 = (byte 4 >> 1 AND $0F) OR (byte 4 AND $80).
  EXPECT_EQ(Staging(), (std::vector<uint8_t>{0x55, 0x34, 0x01, 10, 12, 0x81, 0x85, 0x55}));
  // Exit 2 has the flags byte $1E: bit 0 is clear, so $0113 is 0, and $1E >> 1 is $0F with no bit
  // 7 to add, so $0116 is $0F. The $01 and $81 left by exit 1 must be replaced, not merged.
  EXPECT_EQ(QvFieldExitStage(0x21, 2), 1);
  EXPECT_EQ(Staging(), (std::vector<uint8_t>{0x55, 0x07, 0x00, 5, 9, 0x0F, 0x85, 0x55}));
  EXPECT_EQ(QvFieldExitStage(0x21, 0), 1);
  EXPECT_EQ(Staging(), (std::vector<uint8_t>{0x55, 0xF0, 0x01, 3, 4, 0x00, 0x85, 0x55}));
}

TEST_F(ExitCommit, StagingSplitsTheFlagsByte) {
  struct Case {
    uint8_t flags, bit8, style;
  };
  // Bits 5 and 6 of the flags byte reach neither result, which the $20 case shows alone. For $9D,
  // bit 0 gives 1, $9D >> 1 is $4E, its low four bits are $0E, and bit 7 makes that $8E.
  const Case cases[] = {{0x83, 0x01, 0x81}, {0x00, 0x00, 0x00}, {0xFF, 0x01, 0x8F},
                        {0x7E, 0x00, 0x0F}, {0x20, 0x00, 0x00}, {0x9D, 0x01, 0x8E}};
  for (const Case& c : cases) {
    rom = QvTestRomMake();
    // The last location with a pointer near the top of its range: the record is at $25FFF0. A
    // pointer read as a signed word would lead to $24FFF0, below the table, so this also checks
    // that it is unsigned.
    ExitsPut(rom, 0x1FF, 0xFFF0, {Record{0, 0, 0, 0x12, c.flags, 1, 2}});
    QvFieldRomSet(rom.data(), int32_t(rom.size()));
    StagingFill(0);
    EXPECT_EQ(QvFieldExitStage(0x1FF, 0), 1);
    EXPECT_EQ(Staging(), (std::vector<uint8_t>{0, 0x12, c.bit8, 1, 2, c.style, 0x80, 0})) << int(c.flags);
  }
}

TEST_F(ExitCommit, StagingRefusesWhatItCannotReadAndLeavesTheBytes) {
  struct Case {
    const char* what;
    int32_t romLen;  // 0: no ROM
    int32_t location, exit;
    uint16_t pointer;
    int staged;
  };
  // The limits are exact. The 512 pointers end at $250400, and a ROM one byte shorter is refused
  // even for location $100, whose own pointer it holds. A record at $250409 ends at $250410 and
  // fits; one byte later it does not. The last case needs 64-bit arithmetic: $7FFFFFFF * 7 wraps
  // to $7FFFFFF9, and adding the table's address then turns negative, which a check against the
  // ROM's length alone would accept.
  const Case cases[] = {
      {"no ROM", 0, 0, 0, 0, 0},
      {"location 512", 0x400000, 512, 0, 0, 0},
      {"location -1", 0x400000, -1, 0, 0, 0},
      {"exit -1", 0x400000, 0, -1, 0, 0},
      {"ROM one byte short of the pointers", 0x2503FF, 0x100, 0, 0, 0},
      {"ROM just holding the pointers", 0x250400, 0x100, 0, 0x0000, 1},
      {"record ending at the ROM's end", 0x250410, 0x100, 0, 0x0409, 1},
      {"record one byte past the end", 0x250410, 0x100, 0, 0x040A, 0},
      {"exit far past the end", 0x400000, 0x100, 300000, 0xFFFF, 0},
      {"exit index past 32 bits x 7", 0x400000, 0x100, 0x7FFFFFFF, 0, 0},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> image(size_t(c.romLen ? c.romLen : 16), 0);
    if (c.romLen >= 0x250400) {
      // The mask keeps this write inside the image for the locations that are out of range: 512
      // goes to entry 0 and -1 to entry 511. The call under test still gets the unmasked number.
      image[size_t(kQvExitTable + 2 * (c.location & 0x1FF))] = uint8_t(c.pointer);
      image[size_t(kQvExitTable + 2 * (c.location & 0x1FF) + 1)] = uint8_t(c.pointer >> 8);
      const int64_t at = int64_t(kQvExitTable) + c.pointer;
      // Byte k of the record is $40 + k, cut off where the ROM ends. Byte 4 is thus $44: bit 0
      // clear gives $0113 = 0, and $44 >> 1 = $22 leaves $02 for $0116.
      for (int k = 0; k < 7 && at + k < c.romLen; k++) image[size_t(at + k)] = uint8_t(0x40 + k);
    }
    QvFieldRomSet(c.romLen ? image.data() : nullptr, c.romLen);
    StagingFill(0x11);
    EXPECT_EQ(QvFieldExitStage(c.location, c.exit), c.staged) << c.what;
    if (c.staged) {
      EXPECT_EQ(Staging(), (std::vector<uint8_t>{0x11, 0x43, 0x00, 0x45, 0x46, 0x02, 0x91, 0x11})) << c.what;
    } else {
      EXPECT_EQ(Staging(), std::vector<uint8_t>(8, 0x11)) << c.what;
    }
  }
}

TEST_F(ExitCommit, TheStagingTraceNamesTheRecordAndItsBytes) {
  StandardRom();
  QvTestEnv on("QV_EXITDBG", "1");
  // The reset has to follow the change of the variable for the switch to be noticed. QV_LOCTRACE
  // differs: it is looked up at each fetch and needs no reset.
  QvFieldExitTestReset();
  testing::internal::CaptureStdout();
  QvFieldExitStage(0x21, 1);
  QvFieldExitStage(0x21, 3000000);  // refused: no line
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "exitstage: scene 33 exit 1 @250107 -> $0112=0134 $0114=0A $0115=0C $0116=81\n");
}

// ---- Fetch and requests ----

TEST_F(ExitCommit, TheFetchReturnsOneExactlyOncePerLatchedExit) {
  QvTestState s = QvTestStateHalting();
  ASSERT_TRUE(s);
  QvWram* w = s->wram;
  const uint8_t staged[] = {0x34, 0x01, 10, 12, 0x81};
  for (uint32_t k = 0; k < 5; k++) QvWramWrite8(w, 0x7E0112 + k, staged[k]);
  int32_t loc = -1, x = -1, y = -1, facing = -1, style = -1;
  EXPECT_EQ(QvFieldExitFetch(s.get(), &loc, &x, &y, &facing, &style), 0);  // nothing latched
  EXPECT_EQ(loc, -1);
  // The latch turns the staged bytes into a pending exit. $0113 and $0112 join to location $134,
  // and $81 in $0116 comes out as facing 1 and style 0.
  QvFieldExitLatch(s.get());
  EXPECT_EQ(QvFieldExitFetch(s.get(), &loc, &x, &y, &facing, &style), 1);
  EXPECT_EQ(loc, 0x134);
  EXPECT_EQ(x, 10);
  EXPECT_EQ(y, 12);
  EXPECT_EQ(facing, 1);
  EXPECT_EQ(style, 0);
  EXPECT_EQ(s->exitPending, 0);
  // Two separate marks: the fetch uses up exitPending, but exitLatched stays set. That is why the
  // second latch below produces nothing to fetch.
  EXPECT_EQ(s->exitLatched, 1);
  EXPECT_EQ(QvFieldExitFetch(s.get(), &loc, &x, &y, &facing, &style), 0);
  QvFieldExitLatch(s.get());  // latched already: no second exit
  EXPECT_EQ(QvFieldExitFetch(s.get(), nullptr, nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(QvFieldExitFetch(nullptr, &loc, &x, &y, &facing, &style), 0);
}

TEST_F(ExitCommit, TheFetchTakesNullOutputsAndItsTraceIsLookedUpAtEachFetch) {
  QvTestState s = QvTestStateHalting();
  ASSERT_TRUE(s);
  // The fields are set by hand, without the latch, because the fetch goes by exitPending alone.
  // Each further successful fetch needs it set again.
  s->exitPending = 1;
  s->exitLocation = 0x3F5;  // only bits 0-8 are printed
  s->exitTileX = 7;
  s->exitTileY = 8;
  s->exitFacing = 3;
  s->exitStyle = 2;
  testing::internal::CaptureStdout();
  EXPECT_EQ(QvFieldExitFetch(s.get(), nullptr, nullptr, nullptr, nullptr, nullptr), 1);
  s->exitPending = 1;
  {
    QvTestEnv on("QV_LOCTRACE", "1");
    int32_t y = 0;
    EXPECT_EQ(QvFieldExitFetch(s.get(), nullptr, nullptr, &y, nullptr, nullptr), 1);
    EXPECT_EQ(y, 8);
    EXPECT_EQ(QvFieldExitFetch(s.get(), nullptr, nullptr, &y, nullptr, nullptr), 0);  // no line
  }
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "loctrace: -> loc 1F5 tile(7,8) facing=3 style=2\n");
}

TEST_F(ExitCommit, TheRequestWordsAskAndTheAckTakes) {
  QvTestState s = QvTestStateHalting();
  ASSERT_TRUE(s);
  // 1 asks for an exit, 3 for a native jump, and 2 is the acknowledged state. The acknowledgement
  // writes 2 whatever was there, even 0 or the unused 4, so a caller has to read the request
  // before acknowledging it.
  for (int32_t r = 0; r <= 4; r++) {
    s->exitRequest = r;
    EXPECT_EQ(QvFieldExitRequested(s.get()), r == 1 ? 1 : 0) << r;
    EXPECT_EQ(QvFieldNativeJumpRequested(s.get()), r == 3 ? 1 : 0) << r;
    QvFieldRequestAck(s.get());
    EXPECT_EQ(s->exitRequest, 2);
    EXPECT_EQ(QvFieldExitRequested(s.get()), 0);
    EXPECT_EQ(QvFieldNativeJumpRequested(s.get()), 0);
  }
  EXPECT_EQ(QvFieldExitRequested(nullptr), 0);
  QvFieldRequestAck(nullptr);
}

TEST_F(ExitCommit, TheFlagBlockIsTheFirst512BytesOfBank7F) {
  QvTestState s = QvTestStateHalting();
  ASSERT_TRUE(s);
  FlagPattern(s->wram);
  // One byte more than the block, so that a save or a clear of more than 512 bytes would change
  // out[512].
  std::vector<uint8_t> out(513, 0xCC);
  EXPECT_EQ(QvFieldFlagsSave(s.get(), out.data()), 1);
  const std::vector<uint8_t> want = FlagsOf(s->wram);
  EXPECT_TRUE(std::equal(want.begin(), want.end(), out.begin()));
  EXPECT_EQ(out[512], 0xCC);
  // Without a state the call reports 0 but still clears the 512 bytes, so the caller does not go
  // on with old flags.
  EXPECT_EQ(QvFieldFlagsSave(nullptr, out.data()), 0);
  EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + 512), std::vector<uint8_t>(512, 0));
  EXPECT_EQ(out[512], 0xCC);
  EXPECT_EQ(QvFieldFlagsSave(s.get(), nullptr), 0);
}

// ---- Commit ----

class ExitCommitRun : public ExitCommit {
 protected:
  QvTestState s;
  QvRun run{};
  FakeServices fake;
  void SetUp() override {
    // The base class has to go first: it resets the engine image and the hooks, and the bytes
    // written below must come after that.
    ExitCommit::SetUp();
    s = QvTestStateHalting();
    ASSERT_TRUE(s);
    FlagPattern(s->wram);
    QvWramWrite8(s->wram, 0x7E0105, 0x21);  // the return spot the latch saved
    QvWramWrite8(s->wram, 0x7E0106, 0x00);
    // Some tests compare the whole record byte by byte, padding included. The initialiser alone
    // does not promise zeroed padding; memset does.
    memset(static_cast<void*>(&run), 0, sizeof run);
    run.field = s.get();
    run.frame = 77;
  }
  // Tests that skip this call run with no hooks installed, which is how the behaviour without an
  // overworld is checked.
  void Fake() {
    const QvFieldExitHooks h = fake.Hooks();
    QvFieldExitHooksSet(&h);
  }
  std::vector<uint8_t> Bytes(const void* p, size_t n) {
    const uint8_t* b = static_cast<const uint8_t*>(p);
    return std::vector<uint8_t>(b, b + n);
  }
};

TEST_F(ExitCommitRun, LocationBelow1F0IsALocationChangeThatFillsThePendingLoad) {
  Fake();
  QvWramWrite8(s->wram, 0x7E0104, 0x00);
  EXPECT_EQ(QvFieldExitCommit(&run, 0x1EF, 5, 6, 2, 1), 1);
  const QvRunPendingLoad& p = run.pending;
  EXPECT_EQ(p.kind, 1);
  EXPECT_EQ(p.location, 0x1EF);
  EXPECT_EQ(p.tileX, 5);
  EXPECT_EQ(p.tileY, 6);
  EXPECT_EQ(p.facing, 2);
  EXPECT_EQ(p.fromExit, 1);
  EXPECT_EQ(p.arrivalX, 5 * 16 + 8.0);
  EXPECT_EQ(p.arrivalY, 6 * 16 + 15.9375);
  EXPECT_EQ(Bytes(p.flags, 512), FlagsOf(s->wram));
  EXPECT_EQ(p.worldX, 0);
  EXPECT_EQ(p.worldY, 0);
  EXPECT_EQ(p.ngIntro, 0);
  EXPECT_EQ(p.ngIntroMark, 0);
  EXPECT_EQ(run.loadRequest, 1);
  // Where the flags go depends on the kind of load: a location change carries them in the pending
  // load, while a world entry puts them in run.worldFlags and sets worldHoldsFlags.
  EXPECT_EQ(run.worldHoldsFlags, 0);
  EXPECT_EQ(Bytes(run.worldFlags, 512), std::vector<uint8_t>(512, 0));
  EXPECT_EQ(run.newGameHandled, 0);
  EXPECT_EQ(fake.calls, (std::vector<std::string>{"costsig"}));
  EXPECT_EQ(fake.label, "loc");
  EXPECT_EQ(fake.frame, 77u);
  EXPECT_EQ(fake.value, 0x1EF);
}

TEST_F(ExitCommitRun, TheArrivalComesFromBits2And3OfTheFacingByte) {
  struct Case {
    uint8_t f;
    double dx, dy;
  };
  // Bit 2 set moves the arrival from the middle of the cell (+8) to its left edge (+0), and bit 3
  // set moves it from +15.9375 up to +7.9375. $F3 has every other bit set and must act like $00.
  const Case cases[] = {{0x0C, 0, 7.9375}, {0x00, 8, 15.9375}, {0x04, 0, 15.9375},
                        {0x08, 8, 7.9375}, {0xF3, 8, 15.9375}, {0xFF, 0, 7.9375}};
  for (const Case& c : cases) {
    QvWramWrite8(s->wram, 0x7E0104, c.f);
    EXPECT_EQ(QvFieldExitCommit(&run, 0x40, 9, 200, 0, 0), 1);
    EXPECT_EQ(run.pending.arrivalX, 9 * 16 + c.dx) << int(c.f);
    EXPECT_EQ(run.pending.arrivalY, 200 * 16 + c.dy) << int(c.f);
  }
}

// The tiles come in as words: whatever a caller passes, the arrival is the
// exact pixel position, with no 32-bit wrap on the way.
TEST_F(ExitCommitRun, TheArrivalOfTilesOutsideAByteIsExact) {
  struct Case {
    int32_t x, y;
  };
  // In 32 bits $7FFFFFFF * 16 would wrap to -16, and INT32_MIN * 16 or $40000000 * 16 to 0. The
  // second case fits in 32 bits but needs more digits than a float has. A double holds all of
  // these positions exactly, so EXPECT_EQ is right here.
  const Case cases[] = {{0x7FFFFFFF, 0x7FFFFFFF}, {0x01000000, 0x00800000}, {-1, -2}, {INT32_MIN, 0x40000000}};
  QvWramWrite8(s->wram, 0x7E0104, 0x00);
  for (const Case& c : cases) {
    EXPECT_EQ(QvFieldExitCommit(&run, 0x40, c.x, c.y, 0, 0), 1);
    EXPECT_EQ(run.pending.arrivalX, double(c.x) * 16 + 8) << c.x;
    EXPECT_EQ(run.pending.arrivalY, double(c.y) * 16 + 15.9375) << c.y;
  }
}

TEST_F(ExitCommitRun, Location1F0EntersWorld0WithTheFlagsInTheWorldRecord) {
  Fake();
  run.pending.location = 0x55;  // an overworld entry leaves the location words
  EXPECT_EQ(QvFieldExitCommit(&run, 0x1F0, 5, 6, 2, 1), 1);
  EXPECT_EQ(fake.calls, (std::vector<std::string>{"costsig", "dirty", "init"}));
  EXPECT_EQ(fake.world, 0);
  EXPECT_EQ(fake.value, 0x1F0);
  const QvRunPendingLoad& p = run.pending;
  EXPECT_EQ(p.kind, 2);
  // World positions count eight to a tile: 5 * 8 = 40 and 6 * 8 = 48. The half-cell offsets of a
  // location arrival are not applied.
  EXPECT_EQ(p.worldX, 40);
  EXPECT_EQ(p.worldY, 48);
  EXPECT_EQ(p.ngIntro, 0);
  EXPECT_EQ(p.ngIntroMark, 0);
  EXPECT_EQ(p.location, 0x55);
  EXPECT_EQ(p.fromExit, 0);
  EXPECT_EQ(Bytes(p.flags, 512), std::vector<uint8_t>(512, 0));
  EXPECT_EQ(Bytes(run.worldFlags, 512), FlagsOf(s->wram));
  EXPECT_EQ(run.worldHoldsFlags, 1);
  EXPECT_EQ(run.loadRequest, 1);

  fake.calls.clear();
  // The world number is the location less $1F0, so $1FF, the last location, gives world 15.
  EXPECT_EQ(QvFieldExitCommit(&run, 0x1FF, 0, 0, 0, 0), 1);
  EXPECT_EQ(fake.world, 15);
}

TEST_F(ExitCommitRun, WithoutTheOverworldAWorldExitCommitsNothingAndSaysSoOnce) {
  QvRun before;
  memcpy(&before, &run, sizeof run);
  EXPECT_EQ(QvFieldExitCommit(&run, 0x1F0, 5, 6, 2, 1), 0);
  EXPECT_EQ(QvFieldExitCommit(&run, 0x1F2, 5, 6, 2, 1), 0);
  EXPECT_EQ(Bytes(&run, sizeof run), Bytes(&before, sizeof before));
  EXPECT_EQ(notes.Count("[field] overworld load NOT PORTED: the world is not loaded, the exit is not committed and "
                        "the field goes on\n"),
            1);
  EXPECT_EQ(notes.Count("[field] world map refill NOT PORTED: nothing is marked\n"), 1);
  EXPECT_EQ(notes.Count("[field] cost signature NOT PORTED: no \"loc\" signature line\n"), 1);
  // A location change goes on without them.
  EXPECT_EQ(QvFieldExitCommit(&run, 0x10, 5, 6, 2, 1), 1);
  EXPECT_EQ(run.pending.kind, 1);
  // Setting the hooks, even to null again, makes each note due once more. The collected text keeps
  // the earlier line, hence the count of 2.
  QvFieldExitHooksSet(nullptr);  // said again after the hooks change
  EXPECT_EQ(QvFieldExitCommit(&run, 0x1F0, 5, 6, 2, 1), 0);
  EXPECT_EQ(notes.Count("[field] cost signature NOT PORTED: no \"loc\" signature line\n"), 2);
}

TEST_F(ExitCommitRun, AFailedWorldLoadCommitsNothingAndKeepsTheNewGameIntro) {
  fake.worldOk = 0;
  Fake();
  run.newGame = 1;
  QvRun before;
  memcpy(&before, &run, sizeof run);
  // The new-game intro must survive the failure as well: newGameHandled may be set only after the
  // world has loaded, or the retry below would come without its intro.
  EXPECT_EQ(QvFieldExitCommit(&run, 0x1F3, 5, 6, 2, 1), 0);
  EXPECT_EQ(Bytes(&run, sizeof run), Bytes(&before, sizeof before));
  fake.worldOk = 1;
  EXPECT_EQ(QvFieldExitCommit(&run, 0x1F3, 5, 6, 2, 1), 1);
  EXPECT_EQ(run.pending.ngIntro, 1);
}

TEST_F(ExitCommitRun, ANewGameRunTakesItsIntroOnTheFirstWorldEntryOnly) {
  Fake();
  run.newGame = 1;
  EXPECT_EQ(QvFieldExitCommit(&run, 0x1F1, 5, 6, 2, 1), 1);
  EXPECT_EQ(fake.calls, (std::vector<std::string>{"costsig", "dirty", "init", "seed"}));
  EXPECT_EQ(run.pending.kind, 2);
  // The boot was not seeded, so the fixed start (568, 564) replaces the exit's own (40, 48).
  // newGameHandled then makes the second entry an ordinary one, with no seed call and the exit's
  // position.
  EXPECT_EQ(run.pending.worldX, 568);
  EXPECT_EQ(run.pending.worldY, 564);
  EXPECT_EQ(run.pending.ngIntro, 1);
  EXPECT_EQ(run.pending.ngIntroMark, 1);
  EXPECT_EQ(run.newGameHandled, 1);
  EXPECT_EQ(run.worldHoldsFlags, 1);

  fake.calls.clear();
  EXPECT_EQ(QvFieldExitCommit(&run, 0x1F1, 5, 6, 2, 1), 1);
  EXPECT_EQ(fake.calls, (std::vector<std::string>{"costsig", "dirty", "init"}));
  EXPECT_EQ(run.pending.worldX, 40);
  EXPECT_EQ(run.pending.worldY, 48);
  EXPECT_EQ(run.pending.ngIntro, 0);
  EXPECT_EQ(run.pending.ngIntroMark, 0);
}

TEST_F(ExitCommitRun, ASeededBootKeepsTheExitsPositionButStillTakesTheIntro) {
  fake.seeded = 1;
  Fake();
  run.newGame = 1;
  EXPECT_EQ(QvFieldExitCommit(&run, 0x1F1, 70, 71, 2, 1), 1);
  // 70 * 8 = 560 and 71 * 8 = 568: the nonzero answer of the seed hook holds back the fixed start
  // position but not the intro.
  EXPECT_EQ(run.pending.worldX, 560);
  EXPECT_EQ(run.pending.worldY, 568);
  EXPECT_EQ(run.pending.ngIntro, 1);
  EXPECT_EQ(run.newGameHandled, 1);
}

TEST_F(ExitCommitRun, TheNewGameSkipTakesTheFirstWorldExitToLocation2AndLaterOnesAreOrdinary) {
  Fake();
  QvFieldNgSkipSetForTest(1);
  run.newGame = 1;
  EXPECT_EQ(QvFieldExitCommit(&run, 0x20, 5, 6, 2, 1), 1);  // not a world exit: ordinary
  EXPECT_EQ(run.newGameHandled, 0);
  EXPECT_EQ(run.pending.location, 0x20);

  fake.calls.clear();
  QvWramWrite8(s->wram, 0x7E0104, 0x0C);
  EXPECT_EQ(QvFieldExitCommit(&run, 0x1F3, 20, 30, 2, 1), 1);
  EXPECT_EQ(fake.calls, (std::vector<std::string>{"costsig"}));  // no world load
  EXPECT_EQ(fake.value, 0x1F3);  // the signature names the exit's location
  EXPECT_EQ(run.newGameHandled, 1);
  // A reference into run, so the checks after the next commit read the new values through it.
  const QvRunPendingLoad& p = run.pending;
  EXPECT_EQ(p.kind, 1);
  EXPECT_EQ(p.location, 2);
  EXPECT_EQ(p.tileX, 8);
  EXPECT_EQ(p.tileY, 8);
  EXPECT_EQ(p.facing, 1);
  // The skip replaces the tile but still uses $0104: with $0C both bits are set, so tile (8, 8)
  // gives 8 * 16 + 0 = 128 and 8 * 16 + 7.9375 = 135.9375.
  EXPECT_EQ(p.arrivalX, 128.0);
  EXPECT_EQ(p.arrivalY, 135.9375);
  EXPECT_EQ(p.ngIntro, 0);

  fake.calls.clear();
  EXPECT_EQ(QvFieldExitCommit(&run, 0x1F3, 20, 30, 2, 1), 1);
  EXPECT_EQ(fake.calls, (std::vector<std::string>{"costsig", "dirty", "init"}));
  EXPECT_EQ(fake.world, 3);
  EXPECT_EQ(p.kind, 2);
  EXPECT_EQ(p.worldX, 160);
  EXPECT_EQ(p.worldY, 240);
  EXPECT_EQ(p.ngIntro, 0);
}

TEST_F(ExitCommitRun, TheSkipNeedsANewGameRun) {
  Fake();
  QvFieldNgSkipSetForTest(1);
  EXPECT_EQ(QvFieldExitCommit(&run, 0x1F3, 20, 30, 2, 1), 1);
  EXPECT_EQ(run.pending.kind, 2);
  EXPECT_EQ(run.newGameHandled, 0);
}

TEST_F(ExitCommitRun, TestModesAndTheDebugSwitchPrintTheirLines) {
  Fake();
  QvWramWrite8(s->wram, 0x7E0100, 0xEF);
  QvWramWrite8(s->wram, 0x7E0101, 0x01);
  QvWramWrite8(s->wram, 0x7E0107, 0x05);
  QvWramWrite8(s->wram, 0x7E0108, 0x06);
  QvWramWrite8(s->wram, 0x7E0109, 0x03);
  testing::internal::CaptureStdout();
  QvFieldExitCommit(&run, 0x1EF, 5, 6, 2, 1);  // neither: no line
  run.testMode = 1;
  QvFieldExitCommit(&run, 0x1EF, 5, 6, 2, 1);
  QvFieldExitCommit(&run, 0x1F0, 5, 6, 2, 1);
  run.testMode = 0;
  {
    QvTestEnv on("QV_EXITDBG", "1");
    QvFieldExitTestReset();
    QvFieldExitCommit(&run, 0x1EF, 5, 6, 2, 1);
  }
  // Scene 33 is $21 from $0105, the location being left; $0100 already holds the destination
  // $01EF, which is 495. The first commit, made with both switches off, adds no line.
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "changeloc: scene 33 -> 495 at f77 tile(5,6) fac2 style1\n"
            "overworld entry: scene 33 -> world 0 at (40,48) ngIntro=0 f77\n"
            "exitcommit: f77 $0100=01EF $0105=0021 $0107=05 $0108=06 $0109=03\n");
}

TEST_F(ExitCommitRun, WithoutAFieldStateTheFlagsAreClearedAndTheEngineImageIsRead) {
  Fake();
  run.field = nullptr;
  // Old bytes that must be gone afterwards: with no field state to copy from, the commit has to
  // clear the block and not leave it as it was.
  memset(run.pending.flags, 0x77, sizeof run.pending.flags);
  QvWramWrite8(QvWramGet(), 0x7E0104, 0x0C);
  EXPECT_EQ(QvFieldExitCommit(&run, 0x30, 1, 1, 0, 0), 1);
  EXPECT_EQ(Bytes(run.pending.flags, 512), std::vector<uint8_t>(512, 0));
  EXPECT_EQ(run.pending.arrivalX, 16.0);
  EXPECT_EQ(run.pending.arrivalY, 23.9375);
  EXPECT_EQ(QvFieldExitCommit(nullptr, 0x30, 1, 1, 0, 0), 0);
}

// ---- End to end ----

// The lead walks onto exit 1 of a synthetic location; the host finds it in
// the zone map and stages it as the run driver does, the field tick fades out
// and latches it, and the fetch and the commit fill the pending load.
TEST(ExitFlow, TheLeadStepsOnExit1AndTheCommitFillsThePendingLoad) {
  QvTestNotes notes;
  QvFieldExitHooksSet(nullptr);
  QvFieldExitTestReset();
  // Location $21's two exits are its zone records at $250000 + its pointer:
  // exit 0 at (10, 2) to the overworld, exit 1 on (6, 6)-(6, 7) to $134.
  QvTestFieldLocation place = QvTestScriptedWalkLocation();
  const std::vector<Record> exits = {Record{10, 2, 0x00, 0xF0, 0x01, 1, 2}, Record{6, 6, 0x81, 0x34, 0x83, 10, 12}};
  place.rom.zones.assign(exits.begin(), exits.end());
  QvTestScriptedWalk walk(place, 3, 6);
  ASSERT_EQ(walk.world->loaded, 1);
  QvFieldState* s = walk.State();
  ASSERT_TRUE(s);
  QvWram* w = s->wram;
  ASSERT_EQ(w, QvWramGet());  // the host stages on the engine image
  const QvTestRom& rom = walk.world->rom;
  // $42 is 2 * $21, the place of this location's pointer, low byte first. The record of exit 1
  // follows 7 bytes after exit 0's, which confirms that the zone records and the exit table are
  // the same bytes.
  const int32_t pointer = rom[size_t(kQvExitTable + 0x42)] | rom[size_t(kQvExitTable + 0x43)] << 8;
  EXPECT_EQ(std::vector<uint8_t>(rom.begin() + kQvExitTable + pointer + 7, rom.begin() + kQvExitTable + pointer + 14),
            std::vector<uint8_t>(exits[1].begin(), exits[1].end()));
  auto zone = [&](int32_t x, int32_t y) { return QvWramRead8(w, 0x7E7080 + 256 * uint32_t(y) + uint32_t(x)); };
  ASSERT_EQ(zone(6, 6), 1);
  ASSERT_EQ(zone(6, 7), 1);
  ASSERT_EQ(zone(10, 2), 0);
  // The map holds the exit's index on its cells and $80 where there is none, so 0 is a real exit
  // and cannot be used to mean "nothing here".
  ASSERT_EQ(zone(5, 6), 0x80);

  FlagPattern(w);
  QvWramWrite8(w, 0x7E0119, 15);  // the screen is lit
  QvWramWrite8(w, 0x7E0100, 0x21);
  QvWramWrite8(w, 0x7E0101, 0x00);
  // Read before the walk, because the return spot is checked further down against this value with
  // bit 0 flipped.
  const uint8_t leadFacing = QvWramRead8(w, 0x7E1600);

  walk.script = "g:6,6";
  int32_t stagedAt = -1, fetchedAt = -1;
  int32_t loc = -1, x = -1, y = -1, facing = -1, style = -1;
  testing::internal::CaptureStdout();
  // Each turn runs one tick, then stages, then fetches, so an exit is collected in the frame that
  // latched it. The bound of 200 ends the loop if the lead does not arrive, and the stagedAt check
  // below then fails.
  for (int32_t f = 0; f < 200 && fetchedAt < 0; f++) {
    walk.Frame();
    const uint8_t k = zone(walk.LeadTileX(), walk.LeadTileY());
    if (stagedAt < 0 && k != 0x80) {
      ASSERT_EQ(k, 1);
      ASSERT_EQ(walk.LeadTileX(), 6);
      ASSERT_EQ(QvWramRead8(w, 0x7E0117) & 0x80, 0);
      ASSERT_EQ(QvFieldExitStage(0x21, k), 1);
      stagedAt = walk.frame;
      EXPECT_EQ(QvWramRead8(w, 0x7E0117) & 0x80, 0x80);
    }
    if (QvFieldExitFetch(s, &loc, &x, &y, &facing, &style)) fetchedAt = walk.frame;
  }
  testing::internal::GetCapturedStdout();
  ASSERT_GT(stagedAt, 0);
  // Fifteen ticks darken the screen one step each; the sixteenth latches.
  EXPECT_EQ(fetchedAt - stagedAt, 16);
  EXPECT_EQ(QvWramRead8(w, 0x7E0119), 0);
  EXPECT_EQ(s->exitLatched, 1);
  EXPECT_EQ(loc, 0x134);
  EXPECT_EQ(x, 10);
  EXPECT_EQ(y, 12);
  EXPECT_EQ(facing, 1);
  EXPECT_EQ(style, 0);
  // The return spot and the staged destination made current.
  const uint8_t spot[] = {0x34, 0x01, 10, 12, 0x81, 0x21, 0x00, 6, 6, uint8_t(leadFacing ^ 1)};
  // $0100-$0104 take the five staged bytes. $0105-$0109 keep where the lead came from: location
  // $21, tile (6, 6) and the facing.
  for (uint32_t k = 0; k < 10; k++) EXPECT_EQ(QvWramRead8(w, 0x7E0100 + k), spot[k]) << k;
  EXPECT_EQ(QvFieldExitFetch(s, &loc, &x, &y, &facing, &style), 0);
  walk.Frame();  // the latched field stays still
  EXPECT_EQ(QvFieldExitFetch(s, &loc, &x, &y, &facing, &style), 0);

  QvRun run{};
  run.field = s;
  run.frame = uint32_t(walk.frame);
  ASSERT_EQ(QvFieldExitCommit(&run, loc, x, y, facing, style), 1);
  const QvRunPendingLoad& p = run.pending;
  EXPECT_EQ(p.kind, 1);
  EXPECT_EQ(p.location, 0x134);
  EXPECT_EQ(p.tileX, 10);
  EXPECT_EQ(p.tileY, 12);
  EXPECT_EQ(p.facing, 1);
  EXPECT_EQ(p.fromExit, 1);
  EXPECT_EQ(p.arrivalX, 168.0);     // $0104 = $81: bit 2 clear, the cell's middle column
  EXPECT_EQ(p.arrivalY, 207.9375);  // bit 3 clear: the cell's foot row
  std::vector<uint8_t> flags;
  // Computed from the formula and not read back from the image, so a change to the block during
  // the walk, the fade or the latch would be noticed too.
  for (uint32_t k = 0; k < 512; k++) flags.push_back(uint8_t((k * 7 + 3) & 0xFF));
  EXPECT_EQ(std::vector<uint8_t>(p.flags, p.flags + 512), flags);
  EXPECT_EQ(p.worldX, 0);
  EXPECT_EQ(p.ngIntro, 0);
  EXPECT_EQ(run.loadRequest, 1);
  EXPECT_EQ(run.worldHoldsFlags, 0);
  // This test has no fixture to clean up after it, so it clears the shared hooks itself.
  QvFieldExitHooksSet(nullptr);
}

}  // namespace
