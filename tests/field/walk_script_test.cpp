/*
 * Plays short movement scripts through QvFieldPlayScript one frame at a time and checks the
 * resulting pad words, the printed lines and the frame at which each script ends. The player keeps
 * its text and position between calls, so it has to be reset before a new script can be played.
 * Each frame follows one order: clear the input fields, set the frame number, call the player,
 * read the pad word, then move the lead, so the next call sees the new position. Simple cases move
 * the lead by whole tiles, while the field cases move it in pixels through QvFieldLeadStep on a 12
 * x 12 map. The last part tests the step reader alone, without a player or frames.
 */
#include "field/walk_script.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "field/field_scene.h"
#include "field/field_state.h"
#include "field/pad_word.h"
#include "field/vm.h"
#include "field/wram.h"
#include "support/synthetic_script.h"
#include "support/walk_map.h"
#include "support/temp_files.h"

namespace {

// Reports nothing held on the host pad, so the expected strings only have to account for what the
// script asks for.
uint16_t NoHostButtons(void*) { return 0; }

// The frame's pad word as letters: R L U D for the direction, A B S X for
// the presses, "." for none.
std::string PadLetters(uint16_t pad) {
  // Letters are added in table order, not in the order of the bits, so right together with A reads
  // "RA".
  std::string t;
  const struct {
    uint16_t bit;
    char c;
  } names[] = {{kQvPadRight, 'R'}, {kQvPadLeft, 'L'}, {kQvPadUp, 'U'},     {kQvPadDown, 'D'},
               {kQvPadA, 'A'},     {kQvPadB, 'B'},    {kQvPadStart, 'S'}, {kQvPadX, 'X'}};
  for (const auto& n : names)
    if (pad & n.bit) t += n.c;
  // An idle frame still gets a character, which keeps the position in a pad string equal to the
  // frame number.
  return t.empty() ? "." : t;
}

// Reads back the fields that the player wrote into the run, so call it after QvFieldPlayScript and
// before the next ClearInput.
uint16_t FramePad(const QvFieldPlayRun& run) {
  return QvFieldPadWord(1, run.dx, run.dy, run.pressA, run.pressB, run.pressStart, run.pressX, run.frame);
}

// Wipes the direction and presses only; text, lead position and frame number stay. Without it,
// input from one frame could be counted again in the next.
void ClearInput(QvFieldPlayRun* run) {
  run->dx = run->dy = 0;
  run->pressA = run->pressB = run->pressStart = run->pressX = 0;
}

struct Played {
  std::string pads;  // one pad word a frame while a step is active
  std::string out;
  // Stays 0 when the script stops on its first call, and also when maxFrames runs out before it
  // stops.
  int frames = 0;    // frames until the script stopped
};

// Plays a script as the run driver would; with moves set the lead moves one
// tile a frame the way the frame's direction points.
Played Play(const char* text, bool moves, int maxFrames = 200, int x = 2, int y = 3, int overworld = 0) {
  // The player holds on to the text of its first call, so a second Play in the same test needs
  // this to get its own script read.
  QvFieldPlayTestReset();
  Played p;
  QvFieldPlayRun run{};
  run.text = text;
  run.leadX = x;
  run.leadY = y;
  run.overworld = overworld;
  testing::internal::CaptureStdout();
  for (int f = 0; f < maxFrames; f++) {
    ClearInput(&run);
    run.frame = f;
    // The call that returns 0 adds no pad word. For "r3", frames 0 to 2 give "R R R" and the call
    // at frame 3 stops, so frames is 3.
    if (!QvFieldPlayScript(&run)) {
      p.frames = f;
      break;
    }
    if (!p.pads.empty()) p.pads += ' ';
    p.pads += PadLetters(FramePad(run));
    // Moving after the pad word is read means the script sees the new tile one frame later. For
    // "g:4,4" from (2,3), frames 0 and 1 go right, frame 2 goes down, and frame 3 finds the lead
    // on the tile and stays idle.
    if (moves) {
      run.leadX += run.dx;
      run.leadY += run.dy;
    }
  }
  p.out = testing::internal::GetCapturedStdout();
  return p;
}

// Resets player and input state on both sides of each test, because that state lives outside the
// fixture and would otherwise carry over from one test to the next.
class WalkScript : public testing::Test {
 protected:
  QvTestNotes notes;
  void SetUp() override {
    QvFieldPlayTestReset();
    QvFieldInputTestReset();
    QvFieldInputHooks h{};
    h.padRead = NoHostButtons;
    QvFieldInputHooksSet(&h);
  }
  void TearDown() override {
    QvFieldPlayTestReset();
    QvFieldInputTestReset();
  }
};

// ---- The grammar, frame by frame ----

struct GrammarCase {
  const char* script;
  // When false the lead stays where it started, which is enough for steps that ignore its
  // position.
  bool moves;
  const char* pads;
  // The complete standard output, compared exactly, so an extra or missing line fails the case.
  const char* out;
};

// A count means different things by letter. For a it is the number of presses, each taking eight
// frames, so "a:2" lasts 16 frames; for b, s and m it is the length in frames, with the press on
// the first one only. A missing or zero count still takes one frame, as "r:" and "w0 r" show. A
// goto spends one more frame on arrival, even when the lead is already there, and its "in Nf"
// includes that frame.
const GrammarCase kGrammar[] = {
    {"r", false, "R", "play: script complete at f1\n"},
    {"r3", false, "R R R", "play: script complete at f3\n"},
    {"r:3", false, "R R R", "play: script complete at f3\n"},
    {"r:", false, "R", "play: script complete at f1\n"},
    {"l2 u:2 d", false, "L L U U D", "play: script complete at f5\n"},
    {"u,d;l r", false, "U D L R", "play: script complete at f4\n"},
    {"  ,;;\t\n r \r\n", false, "R", "play: script complete at f1\n"},
    {"w2 r", false, ". . R", "play: script complete at f3\n"},
    {"w r", false, ". R", "play: script complete at f2\n"},
    {"w0 r", false, ". R", "play: script complete at f2\n"},
    {"a", false, "A . . . . . . .", "play: f7 a x1 done\nplay: script complete at f8\n"},
    {"a:2", false, "A . . . . . . . A . . . . . . .", "play: f15 a x2 done\nplay: script complete at f16\n"},
    {"b:3 s m:2", false, "B . . S X .", "play: script complete at f6\n"},
    {"s2,b", false, "S . B", "play: script complete at f3\n"},
    {"", false, "", "play: script complete at f0\n"},
    {" ;, ", false, "", "play: script complete at f0\n"},
    {"r2x", false, "R R", "play: f2 UNKNOWN step 'x' -- script stopped\n"},
    {"R", false, "", "play: f0 UNKNOWN step 'R' -- script stopped\n"},
    {"5", false, "", "play: f0 UNKNOWN step '5' -- script stopped\n"},
    {"r-1", false, "R", "play: f1 UNKNOWN step '-' -- script stopped\n"},
    {"g", false, "", "play: f0 UNKNOWN step 'g' -- script stopped\n"},
    {"g:5", false, "", "play: f0 UNKNOWN step 'g' -- script stopped\n"},
    {"g5,7", false, "", "play: f0 UNKNOWN step 'g' -- script stopped\n"},
    {"w g:5,", false, ".", "play: f1 UNKNOWN step 'g' -- script stopped\n"},
    {"g:4,4", true, "R R D .",
     "play: f0 goto (4,4) from (2,3)\nplay: f3 goto (4,4) OK in 4f\nplay: script complete at f4\n"},
    {"g:1,1", true, "L U U .",
     "play: f0 goto (1,1) from (2,3)\nplay: f3 goto (1,1) OK in 4f\nplay: script complete at f4\n"},
    {"g: 3 , 3", true, "R .",
     "play: f0 goto (3,3) from (2,3)\nplay: f1 goto (3,3) OK in 2f\nplay: script complete at f2\n"},
    {"g:2,3 r", true, ". R",
     "play: f0 goto (2,3) from (2,3)\nplay: f0 goto (2,3) OK in 1f\nplay: script complete at f2\n"},
};

TEST_F(WalkScript, EveryStepProducesItsPadWordsFrameByFrame) {
  for (const GrammarCase& c : kGrammar) {
    // Play resets the player for each row, so the rows do not depend on their order. The checks
    // are non-fatal and carry the script text, so one bad row does not hide the others.
    const Played p = Play(c.script, c.moves);
    EXPECT_EQ(p.pads, c.pads) << '"' << c.script << '"';
    EXPECT_EQ(p.out, c.out) << '"' << c.script << '"';
    EXPECT_TRUE(QvFieldPlayFinished()) << '"' << c.script << '"';
  }
}

// The overworld flag changes the opening line only: the move still takes one step right and one
// arrival frame, as it does in the plain "g: 3 , 3" case.
TEST_F(WalkScript, GotoOnTheOverworldSaysItsCells) {
  const Played p = Play("g:3,3", true, 200, 2, 3, 1);
  EXPECT_EQ(p.out,
            "play: f0 goto (3,3) from (2,3) [ow 8px cells]\nplay: f1 goto (3,3) OK in 2f\n"
            "play: script complete at f2\n");
}

// Calls the player by hand, because Play leaves its loop at the first 0 and this test has to keep
// calling after it. The step 'q' is met at frame 2, after one frame each for "r" and "w1", and the
// message must appear once although six calls return 0.
TEST_F(WalkScript, UnknownStepStopsTheScriptForGood) {
  QvFieldPlayRun run{};
  run.text = "r w1 q r";
  testing::internal::CaptureStdout();
  std::vector<int> on;
  std::string pads;
  for (int f = 0; f < 8; f++) {
    ClearInput(&run);
    run.frame = f;
    on.push_back(QvFieldPlayScript(&run));
    pads += PadLetters(FramePad(run));
  }
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "play: f2 UNKNOWN step 'q' -- script stopped\n");
  EXPECT_EQ(on, (std::vector<int>{1, 1, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(pads, "R.......");  // the "r" after the stop never runs
  EXPECT_TRUE(QvFieldPlayFinished());
}

TEST_F(WalkScript, TextIsTakenOnceAndTheScriptNeverRestarts) {
  QvFieldPlayRun run{};
  run.text = "r";
  testing::internal::CaptureStdout();
  EXPECT_EQ(QvFieldPlayScript(&run), 1);
  run.text = "l l l";  // later texts are not read
  ClearInput(&run);
  run.frame = 1;
  EXPECT_EQ(QvFieldPlayScript(&run), 0);
  // The input is not cleared inside this loop, so a direction written by one of these calls would
  // stay in dx and be caught.
  for (int f = 2; f < 6; f++) {
    run.frame = f;
    EXPECT_EQ(QvFieldPlayScript(&run), 0);
    EXPECT_EQ(run.dx, 0);
  }
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "play: script complete at f1\n");
}

// A null run and a run whose text is null both return 0 and print nothing. An empty string
// differs: it counts as a script and prints its completion line at f0.
TEST_F(WalkScript, NoTextOrNoRunDoesNothing) {
  testing::internal::CaptureStdout();
  EXPECT_EQ(QvFieldPlayScript(nullptr), 0);
  QvFieldPlayRun run{};
  EXPECT_EQ(QvFieldPlayScript(&run), 0);
  EXPECT_TRUE(QvFieldPlayFinished());
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

// At eight frames a press, 999,999,999 presses would come to 7,999,999,992 frames, more than a
// 32-bit int can hold, so a total worked out in one would wrap.
TEST_F(WalkScript, PressStepsCountInFramesAndLongCountsDoNotOverflow) {
  QvFieldPlayRun run{};
  run.text = "a:999999999999";  // saturates at 999,999,999 presses
  int presses = 0;
  for (int f = 0; f < 800; f++) {
    ClearInput(&run);
    run.frame = f;
    ASSERT_EQ(QvFieldPlayScript(&run), 1);
    presses += run.pressA;
  }
  // Presses fall on frames 0, 8, 16 and so on up to 792, which makes 100 in 800 frames.
  EXPECT_EQ(presses, 100);
}

// ---- Goto: a lead that cannot move ----

TEST_F(WalkScript, StuckGotoSwitchesAxisEveryTwelveFramesThenFails) {
  // Frame 0 sets the best distance; each later frame adds one frame with no
  // progress: 1-11 horizontal, 12-23 vertical, 24-35 horizontal, ...
  const Played p = Play("g:5,7 r", false, 200);
  std::string want;
  for (int f = 0; f < 91; f++) {
    const int stuck = f;
    if (!want.empty()) want += ' ';
    // Frames 0 to 11 divide to 0 and give R, frames 12 to 23 divide to 1 and give D, and frame 90
    // divides to 7, so the last pad word is D.
    want += (stuck / 12) % 2 == 1 ? "D" : "R";
  }
  EXPECT_EQ(p.pads, want);
  // Frame 90 is the last one played. At frame 91 the count without progress reaches 91 and the
  // call returns 0.
  EXPECT_EQ(p.frames, 91);
  // The 7 tiles are the two axes added together, 3 across and 4 down. No completion line follows,
  // because a failed goto ends the script and the "r" behind it does not run.
  EXPECT_EQ(p.out,
            "play: f0 goto (5,7) from (2,3)\n"
            "play: f91 goto (5,7) FAILED -- stuck at (2,3), 7 tiles away, 91f with no progress. Run with "
            "QV_DRIVEDBG=1 to see whether the move is refused by the gate or by collision.\n");
  EXPECT_TRUE(QvFieldPlayFinished());
}

// Each target shares a row or column with the start at (2,3). The other axis has no distance left
// to cover, so the direction holds through all 91 frames instead of alternating.
TEST_F(WalkScript, StuckGotoOnOneAxisKeepsToIt) {
  struct Case {
    const char* script;
    char dir;
  } cases[] = {{"g:2,9", 'D'}, {"g:2,0", 'U'}, {"g:9,3", 'R'}, {"g:0,3", 'L'}};
  for (const Case& c : cases) {
    const Played p = Play(c.script, false, 200);
    std::string want;
    for (int f = 0; f < 91; f++) {
      if (f) want += ' ';
      want += c.dir;
    }
    EXPECT_EQ(p.pads, want) << c.script;
    EXPECT_EQ(p.frames, 91) << c.script;
  }
}

// ---- Goto on a field state, the lead moved by the walk step ----

struct StateFree {
  // Lets the unique_ptr release the state through QvFieldStateFree instead of delete. The pointer
  // skips this call when it holds null.
  void operator()(QvFieldState* s) const { QvFieldStateFree(s); }
};
using State = std::unique_ptr<QvFieldState, StateFree>;

// A stand-in walk: 4 pixels a frame along the direction bits, refused when
// the pixel ahead lies in a nonzero cell of the map.
struct Walker {
  // Borrowed, not owned: the map has to outlive the hook that uses it.
  const QvFieldScene* map;
  int lead;
};
void StandInWalk(void* user, QvWram* w, uint8_t bits, uint8_t) {
  const Walker* k = static_cast<const Walker*>(user);
  // Positions are 16-bit words, one for each index, so the byte offset is twice the index: lead 1
  // is read at 0x7E1802 and 0x7E1882.
  const uint32_t o = 2 * uint32_t(k->lead);
  // The stored words count sixteenths of a pixel, so dividing by 16 gives whole pixels. The
  // division by 16 further down turns pixels into cells.
  const int x = QvWramRead16(w, 0x7E1800 + o) / 16, y = QvWramRead16(w, 0x7E1880 + o) / 16;
  int sx = 0, sy = 0;
  if (bits & kQvWalkRight) sx = 4;
  if (bits & kQvWalkLeft) sx = -4;
  if (bits & kQvWalkDown) sy = 4;
  if (bits & kQvWalkUp) sy = -4;
  const int cx = (x + sx) / 16, cy = (y + sy) / 16;
  const bool inside = cx >= 0 && cy >= 0 && cx < k->map->collisionWidth && cy < k->map->collisionHeight;
  // The bounds test comes first, so the array is not indexed with a cell outside the map. The edge
  // therefore acts like a wall.
  if (!inside || k->map->collision[cy * k->map->collisionWidth + cx] != 0) sx = sy = 0;
  // The results are written on a refusal too, as zeros, so the step of an earlier frame does not
  // linger. This pair is in sixteenths, 64 for a 4 pixel step, and the pair after it is in whole
  // pixels.
  QvWramWrite8(w, 0x7E1D32, uint32_t(sx * 16));
  QvWramWrite8(w, 0x7E1D33, uint32_t(sy * 16));
  QvWramWrite8(w, 0x7E1D2E, uint32_t(sx));
  QvWramWrite8(w, 0x7E1D30, uint32_t(sy));
  QvWramWrite8(w, 0x7E01EB, 0x80);
}

// Adds a map, a field state and a walk hook to the base fixture, so that a script's directions
// turn into pixel movement that walls can stop.
class WalkScriptField : public WalkScript {
 protected:
  // Row by row, 12 to a row, with zero meaning open. The map keeps a raw pointer into this vector,
  // so it must not be resized after SetUp.
  std::vector<uint8_t> cells = std::vector<uint8_t>(12 * 12, 0);
  std::vector<uint8_t> levels = std::vector<uint8_t>(12 * 12, 1);  // level 1 everywhere
  QvFieldScene map{};
  // Takes the address of map, which is declared above it and lives as long as the fixture.
  Walker walker{&map, 1};
  State s;

  void SetUp() override {
    // The base installs hooks without a walk, so it has to run before Walk(true) puts the full set
    // in place.
    WalkScript::SetUp();
    QvFieldEngineReset();
    QvVmRoutesDefaults(QvVmRoutesGet());
    QvVmTraceTestReset();
    map.collision = cells.data();
    map.collisionB = levels.data();
    map.collisionWidth = 12;
    map.collisionHeight = 12;
    // What the game's walk reads of a 12 x 12 location.
    s.reset(QvTestLeadState(2, 11, 11));
    // A fatal failure in SetUp keeps the test body from running, so the tests can use the state
    // without checking it again.
    ASSERT_TRUE(s);
    Walk(true);
  }
  // Builds the whole hook set afresh, which is why padRead is given again. A null walk hook leaves
  // the movement to the game's own walk.
  void Walk(bool standIn) {
    QvFieldInputHooks h{};
    h.user = &walker;
    h.padRead = NoHostButtons;
    h.walk = standIn ? StandInWalk : nullptr;
    QvFieldInputHooksSet(&h);
  }
  // Does no range check, so both coordinates must be 0 to 11. Cell (4,5) lands at index 64.
  void Wall(int x, int y) { cells[size_t(y * 12 + x)] = 1; }

  // Runs the script as the driver would, the lead stepping by the walk step;
  // returns the pad letters of each frame until the script stops.
  std::vector<std::string> Drive(const char* text, double* x, double* y, std::string* out, int maxFrames = 600) {
    // Holds one entry for each frame on which the player returned 1. The caller's x and y are
    // updated in place and end as the final pixel position.
    std::vector<std::string> pads;
    QvFieldPlayRun run{};
    run.text = text;
    testing::internal::CaptureStdout();
    for (int f = 0; f < maxFrames; f++) {
      ClearInput(&run);
      run.frame = f;
      // The script works in tiles of 16 pixels: pixel 79 is still column 4, and pixel 80 is column
      // 5.
      run.leadX = int(*x) / 16;
      run.leadY = int(*y) / 16;
      if (!QvFieldPlayScript(&run)) break;
      pads.push_back(PadLetters(FramePad(run)));
      // Starts from 0 on each frame, so whatever the step writes to it is not carried into the
      // next one.
      int layer = 0;
      QvFieldLeadStep(&map, s.get(), 1, &layer, x, y, run.dx, run.dy, 0, 1, nullptr, nullptr);
    }
    *out = testing::internal::GetCapturedStdout();
    return pads;
  }
};

TEST_F(WalkScriptField, GotoReachesTheTileThenPressesAEightFramesApart) {
  // The middle of tile (2,3), which is pixel (40,56).
  double x = 2 * 16 + 8, y = 3 * 16 + 8;
  std::string out;
  const std::vector<std::string> pads = Drive("g:5,7 a:2", &x, &y, &out);
  EXPECT_EQ(int(x) / 16, 5);
  EXPECT_EQ(int(y) / 16, 7);
  // Columns first, then rows, then the arrival frame.
  size_t i = 0;
  while (i < pads.size() && pads[i] == "R") i++;
  const size_t rights = i;
  while (i < pads.size() && pads[i] == "D") i++;
  const size_t downs = i - rights;
  EXPECT_EQ(rights, 10u);  // 40 to 80 pixels: column 5 from 80
  EXPECT_EQ(downs, 14u);   // 56 to 112 pixels: row 7 from 112
  // 10 right, 14 down, 1 for arrival and 16 for the two presses make 41 frames. It is fatal
  // because the checks below index into pads.
  ASSERT_EQ(pads.size(), rights + downs + 1 + 16);
  EXPECT_EQ(pads[rights + downs], ".");
  const size_t a0 = rights + downs + 1;
  for (size_t k = 0; k < 16; k++) EXPECT_EQ(pads[a0 + k], k == 0 || k == 8 ? "A" : ".") << k;
  // This is frame 24, the first with the lead on the target. The goto then reports 25 frames, the
  // presses fill frames 25 to 40, and completion is printed at 41.
  const int arrive = int(rights + downs);
  EXPECT_EQ(out, "play: f0 goto (5,7) from (2,3)\nplay: f" + std::to_string(arrive) + " goto (5,7) OK in " +
                     std::to_string(arrive + 1) + "f\nplay: f" + std::to_string(arrive + 16) +
                     " a x2 done\nplay: script complete at f" + std::to_string(arrive + 17) + "\n");
  EXPECT_TRUE(QvFieldPlayFinished());
  // Only the frames with a direction reach the walk.
  EXPECT_EQ(QvFieldLeadStepCount(), int32_t(rights + downs));
}

TEST_F(WalkScriptField, GotoReachesTheTileByTheGameWalk) {
  // Removes the walk hook that SetUp installed, so the same script runs at the pace of the game's
  // walk.
  Walk(false);
  double x = 2 * 16 + 8, y = 3 * 16 + 8;
  std::string out;
  const std::vector<std::string> pads = Drive("g:5,7 a:2", &x, &y, &out);
  EXPECT_EQ(int(x) / 16, 5);
  EXPECT_EQ(int(y) / 16, 7);
  // One pixel a frame: 40 to 80 across, 56 to 112 down.
  // One pixel a frame: 40 frames across (40 to 80) and 56 down (56 to 112).
  // A tile takes 16 frames, longer than the 12 without a new best distance
  // after which the goto tries the other axis, so the route zigzags.
  ASSERT_EQ(pads.size(), 40u + 56u + 1u + 16u);
  // The zigzag makes the exact order awkward to spell out, so the totals over the 96 moving frames
  // are checked instead.
  EXPECT_EQ(std::count(pads.begin(), pads.begin() + 96, "R"), 40);
  EXPECT_EQ(std::count(pads.begin(), pads.begin() + 96, "D"), 56);
  for (int k = 0; k < 20; k++) EXPECT_EQ(pads[size_t(k)], "R") << k;  // tile 3 at frame 8, then 12 more
  EXPECT_EQ(pads[20], "D");
  EXPECT_EQ(pads[96], ".");
  EXPECT_EQ(pads[97], "A");
  EXPECT_EQ(pads[105], "A");
  EXPECT_EQ(out,
            "play: f0 goto (5,7) from (2,3)\nplay: f96 goto (5,7) OK in 97f\nplay: f112 a x2 done\n"
            "play: script complete at f113\n");
}

TEST_F(WalkScriptField, StuckGotoGoesRoundAWallByTheOtherAxis) {
  // Blocks column 4 from row 0 to row 5 and leaves row 6 as the first way through.
  for (int row = 0; row <= 5; row++) Wall(4, row);
  double x = 2 * 16 + 8, y = 3 * 16 + 8;
  std::string out;
  const std::vector<std::string> pads = Drive("g:6,7", &x, &y, &out);
  EXPECT_EQ(int(x) / 16, 6);
  EXPECT_EQ(int(y) / 16, 7);
  // The frame count is left out of the match, since it depends on how the axis switches fall along
  // the detour.
  EXPECT_NE(out.find("goto (6,7) OK in"), std::string::npos) << out;
  // It went down beside the wall before the path right was open.
  EXPECT_NE(std::find(pads.begin(), pads.end(), "D"), pads.end());
}

TEST_F(WalkScriptField, WalledInGotoFailsWhereItStands) {
  // The wall spans the full height, and the target lies in the lead's own row, so changing axis
  // offers no way round.
  for (int row = 0; row < 12; row++) Wall(4, row);
  double x = 2 * 16 + 8, y = 3 * 16 + 8;
  std::string out;
  Drive("g:6,3 r", &x, &y, &out);
  // The lead stops at pixel 60, because another 4 would reach 64, the first pixel of the walled
  // column 4.
  EXPECT_EQ(int(x) / 16, 3);
  EXPECT_NE(out.find("FAILED -- stuck at (3,3), 3 tiles away, 91f with no progress."), std::string::npos) << out;
  EXPECT_EQ(out.find("complete"), std::string::npos);
  EXPECT_TRUE(QvFieldPlayFinished());
}

// ---- Reading steps ----

struct ReadCase {
  const char* text;
  // A length shorter than the text checks that the reader stops at the length it is given and not
  // at the terminator.
  int32_t len;  // -1: strlen
  std::vector<QvFieldPlayStep> steps;
};

// Turns a step into text, so that a mismatch prints every field. The wellFormed flag is compared
// only as zero or nonzero.
std::string Describe(const QvFieldPlayStep& s) {
  return std::string("'") + s.letter + "' x" + std::to_string(s.count) + " (" + std::to_string(s.targetX) + "," +
         std::to_string(s.targetY) + ")" + (s.wellFormed ? "" : " bad");
}

// The reader keeps a count of 0 as it is, as "d0" shows; the one-frame minimum seen in the grammar
// table comes from the player. After a malformed goto, reading resumes right behind the letter, so
// the colon becomes a step of its own and takes the 5 as its count.
const ReadCase kReads[] = {
    {"g:5,7 a:2", -1, {{'g', 1, 5, 7, 1}, {'a', 2, 0, 0, 1}}},
    {"r12;l:3,,w", -1, {{'r', 12, 0, 0, 1}, {'l', 3, 0, 0, 1}, {'w', 1, 0, 0, 1}}},
    {"w:", -1, {{'w', 1, 0, 0, 1}}},
    {"d0", -1, {{'d', 0, 0, 0, 1}}},
    {"r99999999999", -1, {{'r', 999999999, 0, 0, 1}}},
    {"g:99999999999,1", -1, {{'g', 1, 999999999, 1, 1}}},
    // A malformed goto is read as its letter alone.
    {"g:5,", -1, {{'g', 1, 0, 0, 0}, {':', 5, 0, 0, 1}}},
    {"g:5,7", 4, {{'g', 1, 0, 0, 0}, {':', 5, 0, 0, 1}}},
    {"r55", 2, {{'r', 5, 0, 0, 1}}},
    {"rr", -1, {{'r', 1, 0, 0, 1}, {'r', 1, 0, 0, 1}}},
    {"g:1,2g:3,4", -1, {{'g', 1, 1, 2, 1}, {'g', 1, 3, 4, 1}}},
};

TEST_F(WalkScript, StepReadingTable) {
  for (const ReadCase& c : kReads) {
    const int32_t len = c.len < 0 ? int32_t(strlen(c.text)) : c.len;
    std::vector<QvFieldPlayStep> got;
    int32_t pos = 0;
    QvFieldPlayStep st;
    // The limit of 10 ends the loop if the reader stops advancing; the longest row has three
    // steps.
    while (got.size() < 10 && QvFieldPlayStepRead(c.text, len, &pos, &st)) {
      got.push_back(st);
      ASSERT_LE(pos, len);
    }
    // The sizes are compared first, so the loop cannot index past the expected steps.
    if (got.size() == c.steps.size()) {
      for (size_t k = 0; k < got.size(); k++) EXPECT_EQ(Describe(got[k]), Describe(c.steps[k])) << c.text << " step " << k;
    } else {
      ADD_FAILURE() << c.text << ": " << got.size() << " steps";
    }
    // Separators at the end must be consumed as well: "g:5," finishes at 4, behind the comma.
    EXPECT_EQ(pos, len) << c.text;
  }
}

TEST_F(WalkScript, StepReadingRefusesBadArguments) {
  QvFieldPlayStep st{};
  int32_t pos = 5;
  // Null text returns 0 and also puts the position back to 0, whatever it held before.
  EXPECT_EQ(QvFieldPlayStepRead(nullptr, 4, &pos, &st), 0);
  EXPECT_EQ(pos, 0);
  EXPECT_EQ(QvFieldPlayStepRead("r", 1, nullptr, &st), 0);
  pos = 99;  // past the end
  EXPECT_EQ(QvFieldPlayStepRead("r", 1, &pos, &st), 0);
  // A position past the end is pulled back to the length, so nothing is read.
  EXPECT_EQ(pos, 1);
  pos = -7;  // before the start
  // A negative position is treated as 0, so the first step is still read.
  EXPECT_EQ(QvFieldPlayStepRead("r", 1, &pos, &st), 1);
  EXPECT_EQ(st.letter, 'r');
  // The length decides where the text ends, so a zero byte in the middle is returned as a letter
  // and the "l" behind it is still reached.
  const char withZero[3] = {'r', '\0', 'l'};
  pos = 0;
  ASSERT_EQ(QvFieldPlayStepRead(withZero, 3, &pos, &st), 1);
  ASSERT_EQ(QvFieldPlayStepRead(withZero, 3, &pos, &st), 1);
  EXPECT_EQ(st.letter, '\0');  // not a step: the player stops on it
  ASSERT_EQ(QvFieldPlayStepRead(withZero, 3, &pos, &st), 1);
  EXPECT_EQ(st.letter, 'l');
}

}  // namespace
