#include "field/run_ahead.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "data/vram_sink.h"
#include "field/ahead_read.h"
#include "field/adopt_wram.h"
#include "field/engine_snapshot.h"
#include "field/field_sound_hooks.h"
#include "field/field_state.h"
#include "field/field_tick.h"
#include "field/object_move.h"
#include "field/screen_transitions.h"
#include "field/scripted_wipe.h"
#include "field/sound_ops.h"
#include "field/state_file.h"
#include "field/tilemap_strips.h"
#include "field/trace_mute.h"
#include "field/vm.h"
#include "field/vm_port_state.h"
#include "field/wram.h"
#include "oracle/census_mask.h"
#include "oracle/load_cycles.h"
#include "support/host_snapshot.h"
#include "support/synthetic_location.h"
#include "support/synthetic_script.h"
#include "support/temp_files.h"
#include "support/vram_sink_recorder.h"

namespace {

// Op $4A: the byte at a 24-bit address := value.
void Poke(QvTestScript& sc, uint32_t addr, uint8_t value) {
  sc.Ops({0x4A, uint8_t(addr), uint8_t(addr >> 8), uint8_t(addr >> 16), value});
}

std::vector<uint8_t> Block(int32_t (*fn)(void*, int)) {
  std::vector<uint8_t> b(size_t(fn(nullptr, 0)));
  fn(b.data(), 1);
  return b;
}

// Every engine-wide value the run-ahead promises to leave alone.
struct EngineValues {
  std::vector<uint8_t> snapshot, handlers, strips, strip;
  int64_t loadCycles;
  EngineValues()
      : snapshot(Block(QvFieldEngineSnapshot)),
        handlers(Block(QvVmPortStateBlock)),
        strips(Block(QvFieldStripStateBlock)),
        strip(Block(QvFieldStripCursorBlock)),
        loadCycles(QvLoadCyclesTotal()) {}
  bool operator==(const EngineValues&) const = default;
};

// The trace's layer bytes of an image: $7F:1520-1523, $7F:14F0-14F3.
std::vector<uint8_t> Layers(const QvWram* w) {
  std::vector<uint8_t> b;
  for (uint32_t a : {0x7F1520u, 0x7F1521u, 0x7F1522u, 0x7F1523u, 0x7F14F0u, 0x7F14F1u, 0x7F14F2u, 0x7F14F3u})
    b.push_back(QvWramRead8(w, a));
  return b;
}

std::string Pairs(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  std::string out;
  char p[8];
  for (size_t i = 0; i < a.size(); i++) {
    snprintf(p, sizeof p, " %02X/%02X", a[i], b[i]);
    out += p;
  }
  return out;
}

void SoundOpsInstall() {
  QvFieldEngineHooks h{};
  h.soundRun = QvFieldSoundOpRun;
  h.soundInit = QvFieldSoundOpInit;
  QvFieldEngineHooksSet(&h);
}

class RunAhead : public testing::Test {
 protected:
  QvTestNotes notes;

  void SetUp() override {
    QvFieldRunAheadTestReset();
    QvFieldTraceMuteTestReset();
  }
  void TearDown() override {
    QvFieldRunAheadTestReset();
    QvFieldTraceMuteTestReset();
  }
  static uint8_t Ram(const QvFieldState* s, uint32_t a) { return QvWramRead8(s->wram, a); }
};

// Object 0's run phase writes $7F:1523 := $11 and $7F:0300 := $22, then halts.
QvTestFieldLocation PokeLocation() {
  QvTestFieldLocation loc = QvTestFieldLocationStandard();
  QvTestScript sc(1);
  sc.Func(0, 0);
  sc.Ops({0x00});
  Poke(sc, 0x7F1523, 0x11);
  Poke(sc, 0x7F0300, 0x22);
  sc.Ops({0xB2});
  loc.script = sc.Bytes();
  return loc;
}

// ---- Nothing of the predicted tick stays ----

TEST_F(RunAhead, LeavesTheLiveImageRecordAndEngineValuesAsTheyWereOnARealLocation) {
  auto world = QvTestFieldWorldLoad(QvTestFieldLocationStandard());
  ASSERT_EQ(world->loaded, 1);
  QvFieldState* s = world->State();
  QvTestVramRecorder vram;
  memset(qvCensusWriteMask.mask, 0, sizeof qvCensusWriteMask.mask);
  qvCensusWriteMask.on = 1;
  QvFieldEngineGet()->notes.placements = 3;
  QvFieldIrisStateSet(0);
  QvLoadCyclesAdd(777);
  // Through the standard script's waits, calls and pokes: a run-ahead every
  // frame, each compared with what was there before it.
  for (int frame = 0; frame < 40; frame++) {
    const QvTestStateSnapshot before(s);
    const EngineValues values;
    const std::vector<uint8_t> census(qvCensusWriteMask.mask, qvCensusWriteMask.mask + kQvCensusEntries);
    const size_t writes = vram.writes.size();
    QvFieldRunAhead(s);
    EXPECT_EQ(vram.writes.size(), writes) << "frame " << frame;
    EXPECT_TRUE(before.Same(s)) << "frame " << frame;
    EXPECT_TRUE(EngineValues() == values) << "frame " << frame;
    EXPECT_EQ(memcmp(census.data(), qvCensusWriteMask.mask, census.size()), 0) << "frame " << frame;
    EXPECT_EQ(qvCensusWriteMask.on, 1);
    EXPECT_EQ(QvVramSinkCurrent()->user, &vram);
    ASSERT_NE(QvFieldAheadPrediction(s->wram), nullptr);
    // The held bank is the next tick's: the live tick then makes the same.
    std::vector<uint8_t> predicted(QvFieldAhead7FBank(s->wram), QvFieldAhead7FBank(s->wram) + 0x10000);
    QvFieldTick(s);
    for (uint32_t k = 0; k < 5; k++) {
      const uint32_t a = kQvTestLocLocal0 + 2 * k;
      EXPECT_EQ(predicted[a & 0xFFFF], Ram(s, a)) << "frame " << frame << " L(" << k << ")";
    }
  }
  qvCensusWriteMask.on = 0;
  EXPECT_EQ(Ram(s, kQvTestLocLocal0 + 8), 0x55);  // object 2's poke did happen
  QvLoadCyclesReset();
}

TEST_F(RunAhead, ThePredictionHoldsTheNextTicksBankForTheLiveImageOnly) {
  auto world = QvTestFieldWorldLoad(PokeLocation());
  ASSERT_EQ(world->loaded, 1);
  QvFieldState* s = world->State();
  ASSERT_EQ(Ram(s, 0x7F1523), 0x00);
  QvWramWrite8(s->wram, 0x7E00F0, 0x80);  // buttons of this frame
  QvWramWrite8(s->wram, 0x7F0301, 0x5A);
  QvFieldRunAhead(s);

  EXPECT_EQ(Ram(s, 0x7F1523), 0x00);
  EXPECT_EQ(Ram(s, 0x7F0300), 0x00);
  EXPECT_EQ(QvFieldAhead7FRead(s->wram, 0x1523), 0x11);
  EXPECT_EQ(QvFieldAhead7FRead(s->wram, 0x0300), 0x22);
  EXPECT_EQ(QvFieldAhead7FRead(s->wram, 0x0301), 0x5A);   // unchanged bytes come through
  EXPECT_EQ(QvFieldAhead7FRead(s->wram, 0x31523), 0x11);  // offset taken as 16 bits
  const uint8_t* bank = QvFieldAhead7FBank(s->wram);
  ASSERT_NE(bank, nullptr);
  EXPECT_NE(bank, s->wram->bytes + 0x10000);
  EXPECT_EQ(bank[0x1523], 0x11);
  EXPECT_EQ(Ram(s, 0x7E00F0), 0x80);

  // Another image reads its own bytes.
  std::unique_ptr<QvWram, void (*)(QvWram*)> other(QvWramCreate(), QvWramFree);
  ASSERT_NE(other, nullptr);
  QvWramWrite8(other.get(), 0x7F1523, 0x77);
  EXPECT_EQ(QvFieldAhead7FRead(other.get(), 0x1523), 0x77);
  EXPECT_EQ(QvFieldAhead7FBank(other.get()), other->bytes + 0x10000);
  EXPECT_EQ(QvFieldAhead7FRead(nullptr, 0x1523), 0);
  EXPECT_EQ(QvFieldAhead7FBank(nullptr), nullptr);

  QvFieldTick(s);
  EXPECT_EQ(Ram(s, 0x7F1523), 0x11);
  EXPECT_EQ(Ram(s, 0x7F0300), 0x22);
  QvFieldRunAheadDrop();
  EXPECT_EQ(QvFieldAheadPrediction(s->wram), nullptr);
}

// Freeing the image a prediction is held for drops it, so a new image at the
// same address reads its own bytes; freeing any other image keeps it.
TEST_F(RunAhead, FreeingTheHeldImageDropsThePrediction) {
  QvTestScript sc(1);
  sc.Func(0, 0);
  sc.Ops({0x00});
  Poke(sc, 0x7F1523, 0x11);
  sc.Ops({0xB2});
  const std::vector<uint8_t> bytes = sc.Bytes();
  QvFieldState* s = QvFieldStateCreate(nullptr, bytes.data(), int32_t(bytes.size()), nullptr);
  ASSERT_NE(s, nullptr);
  ASSERT_NE(s->wram, nullptr);
  QvFieldRunAhead(s);
  ASSERT_NE(QvFieldAheadPrediction(s->wram), nullptr);
  QvWramFree(QvWramCreate());
  EXPECT_NE(QvFieldAheadPrediction(s->wram), nullptr);
  const QvWram* held = s->wram;
  QvFieldStateFree(s);
  EXPECT_EQ(QvFieldAheadPrediction(held), nullptr);
}

// Op $3F goes on only with bit 7 of $0151, which the tick collects from the
// frame's new buttons $00F0: the predicted frame has none.
TEST_F(RunAhead, ThePredictedFrameHasNoNewButtons) {
  QvTestFieldLocation loc = QvTestFieldLocationStandard();
  QvTestScript sc(1);
  sc.Func(0, 0);
  sc.Ops({0x00});
  sc.Ops({0x3F, 0x06});
  Poke(sc, 0x7F0300, 0x33);
  sc.Ops({0xB2});
  loc.script = sc.Bytes();
  auto world = QvTestFieldWorldLoad(loc);
  ASSERT_EQ(world->loaded, 1);
  QvFieldState* s = world->State();
  ASSERT_EQ(QvFieldPhase(s), 0);
  QvWramWrite8(s->wram, 0x7E0151, 0);
  QvWramWrite16(s->wram, 0x7E00F0, 0x0080);
  QvWramWrite16(s->wram, 0x7E00F6, 0x1234);
  QvFieldRunAhead(s);
  ASSERT_NE(QvFieldAheadPrediction(s->wram), nullptr);
  EXPECT_EQ(QvFieldAhead7FRead(s->wram, 0x0300), 0x00);
  EXPECT_EQ(QvWramRead16(s->wram, 0x7E00F0), 0x0080);
  EXPECT_EQ(QvWramRead16(s->wram, 0x7E00F6), 0x1234);
  QvFieldTick(s);  // the live frame has the press
  EXPECT_EQ(Ram(s, 0x7F0300), 0x33);
}

// ---- Sound posts stop the prediction ----

TEST_F(RunAhead, ASoundPostStopsThePredictionAfterThePosterAndReachesNoHook) {
  QvTestFieldLocation loc = QvTestFieldLocationStandard();
  QvTestScript sc(2);
  for (int n = 0; n < 2; n++) {
    sc.Func(n, 0);
    sc.Ops({0x00});
    Poke(sc, 0x7F0300 + 2 * uint32_t(n), uint8_t(0xA0 + n));
    sc.Ops({0xE8, uint8_t(0x40 + n), 0xB2});
  }
  loc.script = sc.Bytes();
  auto world = QvTestFieldWorldLoad(loc);
  ASSERT_EQ(world->loaded, 1);
  QvFieldState* s = world->State();
  SoundOpsInstall();
  QvFieldSoundLog log{};
  const QvFieldSoundHooks h = QvFieldSoundLogHooks(&log);
  QvFieldSoundHooksSet(&h);
  for (int n = 0; n < 2; n++) s->objects[n].moveAnim = 1;

  QvTestEnv trace("QV_HDMAAHEADTRACE", "1");
  QvFieldRunAheadTestReset();
  const QvTestStateSnapshot before(s);
  const std::vector<uint8_t> layers = Layers(s->wram);
  QvFieldRunAhead(s);
  EXPECT_TRUE(before.Same(s));
  EXPECT_EQ(log.count, 0);
  EXPECT_EQ(QvFieldEngineGet()->runAhead, 0);
  EXPECT_EQ(QvFieldEngineGet()->runAheadPosted, 0);
  // Exactly one object ran: the first poster; the other's poke never came.
  const int a = QvFieldAhead7FRead(s->wram, 0x0300) == 0xA0;
  const int b = QvFieldAhead7FRead(s->wram, 0x0302) == 0xA1;
  EXPECT_EQ(a + b, 1);
  // Nothing of the layer bytes changed: the line is there for the stop.
  EXPECT_EQ(notes.Count("hdmaahead t1 STOP-SND (live/ahead TM TS TMW TSW SC0-3):" + Pairs(layers, layers) + "\n"), 1)
      << notes.text;

  QvFieldTick(s);  // the live tick posts both
  EXPECT_EQ(log.count, 2);
  EXPECT_EQ(Ram(s, 0x7F0300), 0xA0);
  EXPECT_EQ(Ram(s, 0x7F0302), 0xA1);
}

// ---- No prediction ----

enum class Stop { kNoState, kNoImage, kExitRequest, kExitLatched, kPhase3 };

class RunAheadStops : public RunAhead, public testing::WithParamInterface<Stop> {};

TEST_P(RunAheadStops, HoldsNoPredictionAndTheReadsComeFromTheLiveImage) {
  auto world = QvTestFieldWorldLoad(PokeLocation());
  ASSERT_EQ(world->loaded, 1);
  QvFieldState* s = world->State();
  QvFieldRunAhead(s);
  ASSERT_EQ(QvFieldAhead7FRead(s->wram, 0x1523), 0x11);  // held from the call before

  QvWram* live = s->wram;
  QvFieldState* arg = s;
  switch (GetParam()) {
    case Stop::kNoState: arg = nullptr; break;
    case Stop::kNoImage: s->wram = nullptr; break;
    case Stop::kExitRequest: s->exitRequest = 1; break;
    case Stop::kExitLatched: s->exitLatched = 1; break;
    case Stop::kPhase3: s->phaseState = 2; break;
  }
  if (GetParam() == Stop::kPhase3) {
    ASSERT_EQ(QvFieldPhase(s), 3);
  }
  const uint32_t tick = QvFieldEngineGet()->tick;
  QvFieldRunAhead(arg);
  s->wram = live;
  EXPECT_EQ(QvFieldAheadPrediction(live), nullptr);
  EXPECT_EQ(QvFieldAhead7FRead(live, 0x1523), 0x00);
  EXPECT_EQ(QvFieldAhead7FBank(live), live->bytes + 0x10000);
  EXPECT_EQ(QvFieldEngineGet()->tick, tick);
}

INSTANTIATE_TEST_SUITE_P(Cases, RunAheadStops,
                         testing::Values(Stop::kNoState, Stop::kNoImage, Stop::kExitRequest, Stop::kExitLatched,
                                         Stop::kPhase3));

// A location load resets the process-wide image the prediction was held for:
// what the old location's next tick would have made is nothing the new
// location's first tick (or the picture) may read, nor a prediction it missed.
TEST_F(RunAhead, ALocationLoadDropsThePredictionHeldForTheImageItResets) {
  QvTestEnv trace("QV_HDMAAHEADTRACE", "1");
  QvFieldRunAheadTestReset();
  auto first = QvTestFieldWorldLoad(PokeLocation());
  ASSERT_EQ(first->loaded, 1);
  QvFieldRunAhead(first->State());
  QvWram* image = first->State()->wram;
  ASSERT_EQ(QvFieldAhead7FRead(image, 0x1523), 0x11);
  first.reset();

  auto second = QvTestFieldWorldLoad(QvTestFieldLocationStandard());
  ASSERT_EQ(second->loaded, 1);
  QvFieldState* s = second->State();
  ASSERT_EQ(s->wram, image);
  EXPECT_EQ(QvFieldAheadPrediction(image), nullptr);
  EXPECT_EQ(QvFieldAhead7FRead(image, 0x1523), Ram(s, 0x7F1523));
  QvFieldRunAhead(s);
  EXPECT_EQ(notes.Count("MISS"), 0) << notes.text;
  // The new location's own prediction is held as before.
  EXPECT_NE(QvFieldAheadPrediction(image), nullptr);
}

// A state file loaded over the image, or an emulated console's image taken
// over: the held prediction was of the bytes replaced, and goes with them.
enum class Replace { kStateLoad, kAdopt };

class RunAheadReplaced : public RunAhead, public testing::WithParamInterface<Replace> {};

TEST_P(RunAheadReplaced, ReplacingTheImageDropsThePredictionAndItsTrace) {
  QvTestEnv trace("QV_HDMAAHEADTRACE", "1");
  QvFieldRunAheadTestReset();
  auto world = QvTestFieldWorldLoad(PokeLocation());
  ASSERT_EQ(world->loaded, 1);
  QvFieldState* s = world->State();
  QvTestDir dir;
  const std::string path = dir.File("state.qvfs");
  const uint8_t caller[32] = {};
  ASSERT_EQ(QvFieldStateSave(s, path.c_str(), caller), 1);
  const std::vector<uint8_t> image(s->wram->bytes, s->wram->bytes + sizeof s->wram->bytes);
  QvFieldRunAhead(s);
  ASSERT_EQ(QvFieldAhead7FRead(s->wram, 0x1523), 0x11);

  uint8_t back[32];
  if (GetParam() == Replace::kStateLoad) {
    ASSERT_EQ(QvFieldStateLoad(s, path.c_str(), back), 2);
  } else {
    ASSERT_EQ(QvFieldAdoptWram(s, image.data()), 1);
  }
  EXPECT_EQ(QvFieldAheadPrediction(s->wram), nullptr);
  EXPECT_EQ(QvFieldAhead7FRead(s->wram, 0x1523), 0x00);
  QvFieldRunAhead(s);
  EXPECT_EQ(notes.Count("MISS"), 0) << notes.text;
}

INSTANTIATE_TEST_SUITE_P(Cases, RunAheadReplaced, testing::Values(Replace::kStateLoad, Replace::kAdopt));

TEST_F(RunAhead, ASecondCallDropsThePredictionHeldForAnotherState) {
  auto world = QvTestFieldWorldLoad(PokeLocation());
  ASSERT_EQ(world->loaded, 1);
  QvFieldState* s = world->State();
  QvFieldRunAhead(s);
  ASSERT_EQ(QvFieldAhead7FRead(s->wram, 0x1523), 0x11);

  QvTestScript sc(1);
  sc.Func(0, 0);
  sc.Ops({0x00, 0xB2});
  const std::vector<uint8_t> bytes = sc.Bytes();
  QvFieldState* other = QvFieldStateCreate(nullptr, bytes.data(), int32_t(bytes.size()), nullptr);
  ASSERT_NE(other, nullptr);
  QvFieldRunAhead(other);
  EXPECT_EQ(QvFieldAheadPrediction(s->wram), nullptr);
  EXPECT_EQ(QvFieldAhead7FRead(s->wram, 0x1523), 0x00);
  EXPECT_NE(QvFieldAheadPrediction(other->wram), nullptr);
  QvFieldRunAheadDrop();
  QvFieldStateFree(other);
}

// ---- The trace ----

TEST_F(RunAhead, TraceLinesShowTheChangedLayerBytesAndAMissedPrediction) {
  QvTestEnv trace("QV_HDMAAHEADTRACE", "1");
  QvFieldRunAheadTestReset();
  auto world = QvTestFieldWorldLoad(PokeLocation());
  ASSERT_EQ(world->loaded, 1);
  QvFieldState* s = world->State();
  std::vector<uint8_t> live = Layers(s->wram), ahead = live;
  ahead[3] = 0x11;
  QvFieldRunAhead(s);
  EXPECT_EQ(notes.Count("hdmaahead t1 (live/ahead TM TS TMW TSW SC0-3):" + Pairs(live, ahead) + "\n"), 1)
      << notes.text;
  // Without the live tick the live bytes miss the prediction at the next call.
  const std::vector<uint8_t> predicted = ahead;
  QvWramWrite8(s->wram, 0x7F14F2, 0x09);
  live[6] = ahead[6] = 0x09;
  QvFieldRunAhead(s);
  EXPECT_EQ(notes.Count("hdmaahead t1 MISS (pred/real TM TS TMW TSW SC0-3):" + Pairs(predicted, live) + "\n"), 1)
      << notes.text;
  EXPECT_EQ(notes.Count("hdmaahead t2 (live/ahead TM TS TMW TSW SC0-3):" + Pairs(live, ahead) + "\n"), 1)
      << notes.text;
  // A tick that makes the predicted bytes: no miss, and no change to print.
  QvFieldTick(s);
  const std::string said = notes.text;
  QvFieldRunAhead(s);
  EXPECT_EQ(notes.text, said);
}

TEST_F(RunAhead, NoTraceLinesWithTheSwitchOffOrZero) {
  for (const char* value : {static_cast<const char*>(nullptr), "0"}) {
    QvTestEnv trace("QV_HDMAAHEADTRACE", value);
    QvFieldRunAheadTestReset();
    auto world = QvTestFieldWorldLoad(PokeLocation());
    ASSERT_EQ(world->loaded, 1);
    QvFieldRunAhead(world->State());
    QvFieldRunAhead(world->State());
    EXPECT_EQ(notes.text.find("hdmaahead"), std::string::npos) << notes.text;
    QvFieldRunAheadDrop();
  }
}

// ---- The engine snapshot ----

TEST_F(RunAhead, TheEngineSnapshotFitsItsRoomAndRestoresTheTicksValues) {
  const int32_t size = QvFieldEngineSnapshot(nullptr, 0);
  EXPECT_GT(size, 0);
  EXPECT_LE(size, kQvFieldEngineSnapshotMax);
  QvFieldEngineReset();
  QvFieldMoveTestReset();
  QvLoadCyclesReset();
  QvFieldEngine* e = QvFieldEngineGet();
  e->tick = 41;
  e->notes.placements = 2;
  e->deferredCount = 3;
  QvFieldTickValuesGet()->opFFDim = 1;
  QvFieldTickValuesGet()->palAnimSteps = 9;
  QvFieldIrisStateSet(4);
  QvLoadCyclesAdd(1000);
  std::vector<uint8_t> saved(static_cast<size_t>(size));
  EXPECT_EQ(QvFieldEngineSnapshot(saved.data(), 1), size);

  e->tick = 42;
  e->notes.placements = 5;
  e->deferredCount = 0;
  e->ranControlOp[7] = 1;
  QvFieldTickValuesGet()->opFFDim = 0;
  QvFieldTickValuesGet()->palAnimSteps = 10;
  QvFieldIrisStateSet(0);
  QvLoadCyclesAdd(5);
  static const uint8_t rom[16] = {};
  QvFieldRomSet(rom, 16);  // a setting: the restore keeps it
  EXPECT_EQ(QvFieldEngineSnapshot(saved.data(), 0), size);

  EXPECT_EQ(e->tick, 41u);
  EXPECT_EQ(e->notes.placements, 2);
  EXPECT_EQ(e->deferredCount, 3);
  EXPECT_EQ(e->ranControlOp[7], 0);
  EXPECT_EQ(QvFieldTickValuesGet()->opFFDim, 1);
  EXPECT_EQ(QvFieldTickValuesGet()->palAnimSteps, 9u);
  EXPECT_EQ(QvFieldIrisStateGet(), 4);
  EXPECT_EQ(QvLoadCyclesTotal(), 1000);
  EXPECT_EQ(e->rom, rom);
  EXPECT_EQ(e->romLen, 16);
  QvFieldRomSet(nullptr, 0);
  QvLoadCyclesReset();
}

// ---- Muting ----

// What a stream said between two points, through a temporary file.
struct StreamCapture {
  FILE* stream;
  QvTestDir dir;
  std::string path = dir.File("said.txt");
  int saved = -1;
  explicit StreamCapture(FILE* s) : stream(s) {
    fflush(stream);
    saved = dup(fileno(stream));
    FILE* f = fopen(path.c_str(), "w");
    dup2(fileno(f), fileno(stream));
    fclose(f);
  }
  std::string Take() {
    fflush(stream);
    dup2(saved, fileno(stream));
    close(saved);
    const std::vector<uint8_t> b = QvTestReadFile(path);
    return std::string(b.begin(), b.end());
  }
};

TEST_F(RunAhead, MutingSilencesStandardErrorWhileATraceSwitchIsSet) {
  QvTestEnv trace("QV_SOMETRACE", "1");
  QvFieldTraceMuteTestReset();
  StreamCapture cap(stderr);
  fprintf(stderr, "before;");
  QvFieldTraceMute(1);
  QvFieldTraceMute(1);  // a second on must not lose the real descriptor
  fprintf(stderr, "hidden;");
  QvFieldTraceMute(0);
  fprintf(stderr, "after;");
  QvFieldTraceMute(0);  // an unmatched off changes nothing
  fprintf(stderr, "still;");
  EXPECT_EQ(cap.Take(), "before;after;still;");
}

// The environment scan: a variable whose name, up to its 95th character,
// holds "TRACE" turns muting on; values and other spellings do not.
struct MuteCase {
  const char* label;
  std::vector<std::string> vars;
  bool muted;
};

class TraceMuteScan : public RunAhead, public testing::WithParamInterface<MuteCase> {};

TEST_P(TraceMuteScan, MutesBothStreamsOnlyForATraceName) {
  std::vector<std::string> vars = GetParam().vars;
  std::vector<char*> env;
  for (std::string& v : vars) env.push_back(v.data());
  env.push_back(nullptr);
  QvFieldTraceMuteTestReset();
  StreamCapture out(stdout), err(stderr);
  char** const real = environ;
  environ = env.data();
  QvFieldTraceMute(1);
  environ = real;
  printf("out;");
  fprintf(stderr, "err;");
  QvFieldTraceMute(0);
  printf("after;");
  fprintf(stderr, "after;");
  EXPECT_EQ(out.Take(), GetParam().muted ? "after;" : "out;after;");
  EXPECT_EQ(err.Take(), GetParam().muted ? "after;" : "err;after;");
}

INSTANTIATE_TEST_SUITE_P(
    Names, TraceMuteScan,
    testing::Values(MuteCase{"NoTraceName", {"PATH=/usr/bin", "HOME=/root"}, false},
                    MuteCase{"TraceName", {"PATH=/usr/bin", "QV_WIPETRACE=0"}, true},
                    MuteCase{"EmptyValue", {"TRACE="}, true},
                    MuteCase{"OnlyTheValue", {"QV_X=TRACE"}, false},
                    MuteCase{"LowerCase", {"qv_trace=1"}, false},
                    MuteCase{"EndsAtCharacter95", {std::string(90, 'A') + "TRACE=1"}, true},
                    MuteCase{"EndsAtCharacter96", {std::string(91, 'A') + "TRACE=1"}, false}),
    [](const testing::TestParamInfo<MuteCase>& i) { return std::string(i.param.label); });

// ---- Process-wide values of other families that a tick changes ----

// $0139 = 11 rebuilds layer 0 before the scripts, which moves the strip
// cursor and the current strip mark.
TEST_F(RunAhead, KeepsTheStripCursorAndMarkThatALayerRebuildMoves) {
  auto world = QvTestFieldWorldLoad(PokeLocation());
  ASSERT_EQ(world->loaded, 1);
  QvFieldState* s = world->State();
  ASSERT_EQ(QvFieldPhase(s), 0);
  QvWramWrite8(s->wram, 0x7E0139, 11);
  QvFieldStripBegin(0xC9F0);
  QvFieldStripMarkSet(1);
  QvFieldRunAhead(s);
  ASSERT_NE(QvFieldAheadPrediction(s->wram), nullptr);

  EXPECT_EQ(QvFieldStripCursor(), 0xC9F0);
  // The next word goes where the cursor was, with the mark that was current.
  std::unique_ptr<QvWram, void (*)(QvWram*)> scratch(QvWramCreate(), QvWramFree);
  ASSERT_NE(scratch, nullptr);
  QvFieldStripWord(scratch.get(), 0x4000);
  EXPECT_EQ(QvFieldStripMarks()[(0xC9F0 - 0xC800) / 2], 1);
  EXPECT_EQ(QvFieldStripCursor(), 0xC9F2);
  QvFieldStripTestReset();
}

// A wipe step that cannot run says so once a run; the predicted tick's
// saying of it (muted under a trace switch) must not use that up.
TEST_F(RunAhead, TheLiveTickStillSaysTheWipeFallbackThePredictedTickSaid) {
  auto world = QvTestFieldWorldLoad(PokeLocation());
  ASSERT_EQ(world->loaded, 1);
  QvFieldState* s = world->State();
  QvFieldRomSet(nullptr, 0);
  QvFieldWipeTestReset();
  QvWramWrite8(s->wram, 0x7E0139, 3);
  QvWramWrite8(s->wram, 0x7E0350, 1);
  const std::string fallback = "wipe: C3/01E4 not run (no ROM image";
  QvFieldRunAhead(s);
  ASSERT_NE(QvFieldAheadPrediction(s->wram), nullptr);
  const int ahead = notes.Count(fallback);
  QvFieldTick(s);
  EXPECT_EQ(notes.Count(fallback), ahead + 1) << notes.text;
  QvFieldTick(s);
  EXPECT_EQ(notes.Count(fallback), ahead + 1) << notes.text;  // once a run
  QvFieldWipeTestReset();
}

// QV_SLOTTRACE prints each distinct party-slot lookup once. The predicted
// tick runs muted; its lookups must not keep the live tick's lines back.
TEST_F(RunAhead, TheLiveTickStillPrintsTheSlotTraceLinesOfThePredictedTick) {
  QvTestFieldLocation loc = QvTestFieldLocationStandard();
  QvTestScript sc(1);
  sc.Func(0, 0);
  sc.Ops({0x00});
  sc.Ops({0x05, 0x04, 0x01, 0xB2});  // call2 on party slot 4 ($019B)
  loc.script = sc.Bytes();
  auto world = QvTestFieldWorldLoad(loc);
  ASSERT_EQ(world->loaded, 1);
  QvFieldState* s = world->State();
  QvWramWrite8(s->wram, 0x7E019B, 0xC4);  // no object: the call is passed over
  QvTestEnv slot("QV_SLOTTRACE", "1");
  QvVmTraceTestReset();
  QvFieldTraceMuteTestReset();
  const std::string line = "slotop: op=05 n=04 -> $019B=C4 obj=-1\n";

  StreamCapture ahead(stdout);
  QvFieldRunAhead(s);
  EXPECT_EQ(ahead.Take(), "");  // muted
  ASSERT_NE(QvFieldAheadPrediction(s->wram), nullptr);
  StreamCapture live(stdout);
  QvFieldTick(s);
  EXPECT_EQ(live.Take(), line);
  QvVmTraceTestReset();
}

}  // namespace
