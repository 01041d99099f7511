// The demo that scripts/run.sh shows without arguments, as a user runs it:
// the real program, headless, on the made-up demo container, with its
// summary line and its shot of the last frame; the lead walked by a walk
// script as the arrows walk it, through both locations; the demo's lines in
// its font, in the text box and in the variable-width text.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "base/hash.h"
#include "base/le.h"
#include "battle/battle_rom_enemy.h"
#include "battle/battle_rom_party.h"
#include "battle/screen_bits.h"
#include "battle_draw/animeng_pose.h"
#include "battle_draw/hud_panel.h"
#include "data/asset_container.h"
#include "data/lz.h"
#include "data/rom_image.h"
#include "field/vwf_text.h"
#include "field/wram.h"
#include "render/text_font.h"
#include "render/text_layout.h"
#include "support/battle_frame_rig.h"
#include "support/battle_rom_fixture.h"
#include "support/child_process.h"
#include "support/demo_battle.h"
#include "support/demo_font.h"
#include "support/demo_location.h"
#include "support/synthetic_font.h"
#include "support/synthetic_scene.h"
#include "support/temp_files.h"
#include "support/vwf_fixture.h"

namespace {

constexpr int32_t kW = 256, kH = 224;
constexpr size_t kShotBytes = 8 + size_t(kW) * kH * 3;

struct Shot {
  QvTestChild child;
  std::vector<uint8_t> bytes;  // the shot file (empty when none was written)
  const uint8_t* Pixels() const { return bytes.data() + 8; }
  std::array<uint8_t, 3> At(int32_t x, int32_t y) const { return QvTestPixel(Pixels(), kW, x, y); }
};

class Demo : public ::testing::Test {
 protected:
  QvTestDir dir;
  std::string assets;

  void SetUp() override { assets = QvTestWriteFile(dir.File("qv_assets.dat"), QvTestDemoContainer()); }

  // What scripts/run.sh runs without a display, for `frames` frames; with
  // a walk script, the arrows and buttons it presses.
  Shot Run(int32_t frames, const std::string& name, const std::string& play = "",
           const std::vector<std::string>& extraEnv = {}) {
    std::vector<std::string> env = {"HOME=" + dir.path};
    env.insert(env.end(), extraEnv.begin(), extraEnv.end());
    // Under the sanitizers the child keeps the parent's settings; what a run
    // leaves to the process exit is not a leak.
    const char* asan = getenv("ASAN_OPTIONS");
    env.push_back(std::string("ASAN_OPTIONS=") + (asan ? asan : "") + (asan && asan[0] ? ":" : "") +
                  "detect_leaks=0");
    const std::string shot = dir.File(name.c_str());
    Shot s;
    std::vector<std::string> args = {"--assets", assets, "--selftest", shot, "--frames", std::to_string(frames)};
    if (!play.empty()) args.insert(args.end(), {"--play", play});
    s.child = QvTestChildRun(QV_ORRINDALE_PATH, args, env, dir.path);
    if (FILE* f = fopen(shot.c_str(), "rb")) {
      fclose(f);
      s.bytes = QvTestReadFile(shot);
    }
    return s;
  }
};

// The scene line of the summary, "" when there is none.
std::string SceneLine(const std::string& out) {
  const std::string head = "selftest: scene ";
  const size_t at = out.find(head);
  if (at == std::string::npos) return "";
  return out.substr(at, out.find('\n', at) - at);
}

// The summary's "player (x,y)", "cam(x,y)" and scene number; -1 when absent.
struct Where {
  int32_t scene = -1, x = -1, y = -1, camX = -1, camY = -1;
};
Where WhereOf(const std::string& out) {
  Where w;
  const std::string line = SceneLine(out);
  if (line.empty()) return w;
  sscanf(line.c_str(), "selftest: scene %d", &w.scene);
  const size_t p = line.find(" player (");
  if (p != std::string::npos) sscanf(line.c_str() + p, " player (%d,%d) cam(%d,%d)", &w.x, &w.y, &w.camX, &w.camY);
  return w;
}

std::string Hex8(uint32_t v) {
  char buf[16];
  snprintf(buf, sizeof buf, "%08X", v);
  return buf;
}

TEST(DemoData, IsMadeTheSameWayEveryTime) {
  // scripts/run.sh writes it once and keeps it: a second writing must not
  // change what the run shows.
  EXPECT_EQ(QvTestDemoContainer(), QvTestDemoContainer());
}

TEST_F(Demo, AHeadlessRunEndsWithItsSummaryAndAShotOfTheLastFrame) {
  const Shot s = Run(300, "shot.raw");
  ASSERT_FALSE(s.child.timedOut);
  EXPECT_EQ(s.child.exitCode, 0) << s.child.out << s.child.err;
  EXPECT_NE(s.child.err.find("[rom] no dump: running from " + assets + " alone (the ROM-free runtime)"),
            std::string::npos)
      << s.child.err;
  EXPECT_EQ(s.child.out.rfind("selftest: irqblank rows211-223=black row210=drawn\n", 0), 0u) << s.child.out;
  const std::string line = SceneLine(s.child.out);
  // Location 1 with its five objects besides object 0 (the lead and the
  // enemy among them), at frame 300, with the script's box open on string 0 of table 0.
  EXPECT_EQ(line.rfind("selftest: scene 1 naming=-1 name='', 5 NPCs, ", 0), 0u) << line;
  EXPECT_NE(line.find(" f300 "), std::string::npos) << line;
  EXPECT_NE(line.find(" textbox=1 idx=0 "), std::string::npos) << line;

  // The shot: the raw picture (i32 width, i32 height, RGB rows), whose hash
  // is the one the line names.
  ASSERT_EQ(s.bytes.size(), kShotBytes);
  EXPECT_EQ(QvLe32(s.bytes.data()), uint32_t(kW));
  EXPECT_EQ(QvLe32(s.bytes.data() + 4), uint32_t(kH));
  const uint32_t fnv = QvFnv1a32(s.Pixels(), kShotBytes - 8);
  EXPECT_NE(line.find("-> 256x224 fnv32=" + Hex8(fnv)), std::string::npos) << line;

  // Not one colour: the layers, the sprites and the box give many.
  std::set<uint32_t> colours;
  for (size_t i = 0; i < size_t(kW) * kH; i++) {
    const uint8_t* p = s.Pixels() + 3 * i;
    colours.insert(uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]);
  }
  EXPECT_GE(colours.size(), 8u);
  // BG2's grass (record 2: colour 17) on a cell where nothing stands, its
  // road (record 7: colour 81) at the road's west end, and the rows below
  // the picture black.
  EXPECT_EQ(s.At(16 * 12 + 8, 16 * 7 + 8), QvTestStandardColour(17));
  EXPECT_EQ(s.At(8, 16 * 9 + 8), QvTestStandardColour(81));
  EXPECT_EQ(s.At(100, 220), (std::array<uint8_t, 3>{0, 0, 0}));
}

TEST_F(Demo, TwoRunsGiveTheSameShot) {
  const Shot a = Run(300, "a.raw"), b = Run(300, "b.raw");
  ASSERT_EQ(a.bytes.size(), kShotBytes);
  ASSERT_EQ(b.bytes.size(), kShotBytes);
  EXPECT_EQ(QvFnv1a32(a.Pixels(), kShotBytes - 8), QvFnv1a32(b.Pixels(), kShotBytes - 8));
  EXPECT_EQ(SceneLine(a.child.out), SceneLine(b.child.out));
}

TEST_F(Demo, TheScriptOpensTheBoxLaterAndTheWalkerMovesAlongTheRoad) {
  // The box opens after the script's wait of 40 frames.
  const Shot early = Run(30, "early.raw");
  EXPECT_EQ(early.child.exitCode, 0) << early.child.err;
  EXPECT_NE(SceneLine(early.child.out).find(" textbox=0 "), std::string::npos) << early.child.out;
  // Between two later frames the walker's band (32 rows above its foot on
  // row 175) changes, while everything above it (the box, the standing
  // figures, the beds) stays the same.
  const Shot a = Run(120, "a.raw"), b = Run(150, "b.raw");
  ASSERT_EQ(a.bytes.size(), kShotBytes);
  ASSERT_EQ(b.bytes.size(), kShotBytes);
  auto rowsDiffer = [&](int32_t first, int32_t last) {
    for (int32_t y = first; y <= last; y++)
      for (int32_t x = 0; x < kW; x++)
        if (a.At(x, y) != b.At(x, y)) return true;
    return false;
  };
  EXPECT_TRUE(rowsDiffer(175 - 32, 175));
  EXPECT_FALSE(rowsDiffer(0, 175 - 33));
}

TEST_F(Demo, AStillBoxAtTheTopStaysThereFromOneFrameToTheNext) {
  // The script opens the box at the top (op $C1) and nobody presses a
  // button: two consecutive frames show it at the same place. Only the
  // figures' animation may differ between them (rows 89-175).
  const Shot a = Run(200, "a.raw"), b = Run(201, "b.raw");
  ASSERT_EQ(a.bytes.size(), kShotBytes);
  ASSERT_EQ(b.bytes.size(), kShotBytes);
  auto rowsSame = [&](int32_t first, int32_t last) {
    for (int32_t y = first; y <= last; y++)
      for (int32_t x = 0; x < kW; x++)
        if (a.At(x, y) != b.At(x, y)) return false;
    return true;
  };
  EXPECT_TRUE(rowsSame(0, 88));    // the box's lines 8-87
  EXPECT_TRUE(rowsSame(176, 223)); // where a box at line 131 would reach
  // The box is there: its inside is not the yard's grass (colour 17).
  for (const Shot* s : {&a, &b}) {
    EXPECT_NE(s->At(128, 48), QvTestStandardColour(17));
    EXPECT_EQ(s->At(200, 136), QvTestStandardColour(17));  // below it, where a low box would be
  }
}

// ---- the lead ----

// The lead stands where the yard is entered, below the planter, and each
// arrow walks it a pixel a frame, until the planter, the hedge on row 2
// or the man standing at (4, 5) stops it.
TEST_F(Demo, TheArrowsWalkTheLeadUntilABedTheHedgeOrAManStopsIt) {
  const int32_t x0 = 16 * kQvTestDemoLeadStartX + 8, y0 = 16 * kQvTestDemoLeadStartY + 15;
  const Where still = WhereOf(Run(40, "still.raw").child.out);
  EXPECT_EQ(still.scene, kQvTestDemoLocation);
  EXPECT_EQ(still.x, x0);
  EXPECT_EQ(still.y, y0);
  struct Case {
    const char* play;
    int32_t x, y;  // -1: any pixel of the tile below
    int32_t tileX, tileY;
  } cases[] = {{"r:16", x0 + 16, y0, 7, 7},        {"d:16", x0, y0 + 16, 6, 8},
               {"l:16", x0 - 16, y0, 5, 7},        {"u:16", x0, -1, 6, 7},  // the planter
               {"l:16 u:180", x0 - 16, -1, 5, 3},   // the hedge
               {"l:16 u:32 l:60", -1, y0 - 32, 5, 5}};  // the man
  for (const Case& c : cases) {
    const Shot s = Run(220, "walk.raw", c.play);
    ASSERT_EQ(s.child.exitCode, 0) << c.play << s.child.err;
    const Where w = WhereOf(s.child.out);
    EXPECT_EQ(w.scene, kQvTestDemoLocation) << c.play;
    if (c.x >= 0) {
      EXPECT_EQ(w.x, c.x) << c.play;
    }
    if (c.y >= 0) {
      EXPECT_EQ(w.y, c.y) << c.play;
    }
    EXPECT_EQ(w.x / 16, c.tileX) << c.play;
    EXPECT_EQ(w.y / 16, c.tileY) << c.play;
  }
}

// Walking turns the lead, so A talks to the one it walked up to: the man in
// the yard opens a box with line 1 of the table, the man in the meadow one
// with line 2; facing away from him, A says nothing.
TEST_F(Demo, ATalksToThePersonTheLeadFaces) {
  struct Case {
    const char* play;
    int32_t frames;
    const char* box;
  } cases[] = {{"l:16 u:32 l:60 a w:60", 200, " textbox=1 idx=1 "},
               {"l:16 u:32 l:60 r:2 a w:30", 150, " textbox=0 "},
               {"g:6,10 g:15,10 w:30 g:12,13 u:16 a w:60", 500, " textbox=1 idx=2 "}};
  for (const Case& c : cases) {
    const std::string line = SceneLine(Run(c.frames, "talk.raw", c.play).child.out);
    EXPECT_NE(line.find(c.box), std::string::npos) << c.play << "\n" << line;
  }
}

// The gate across the road opens as the lead walks through it: the door
// tiles the walk opens in the game's tile map show in the picture.
TEST_F(Demo, TheGateOpensInThePictureAsTheLeadWalksThrough) {
  const Shot closed = Run(200, "closed.raw", "g:6,10 d:12 r:40");
  const Shot open = Run(200, "open.raw", "g:6,10 d:12 g:14,10");
  ASSERT_EQ(closed.bytes.size(), kShotBytes);
  ASSERT_EQ(open.bytes.size(), kShotBytes);
  EXPECT_EQ(WhereOf(open.child.out).x / 16, kQvTestDemoGateX + 1);
  EXPECT_LT(WhereOf(closed.child.out).x / 16, kQvTestDemoGateX);
  // The door's foot on row 11, where no one stands.
  int32_t differ = 0;
  for (int32_t y = 16 * 11; y < 16 * 12; y++)
    for (int32_t x = 16 * kQvTestDemoGateX; x < 16 * (kQvTestDemoGateX + 1); x++)
      differ += closed.At(x, y) != open.At(x, y) ? 1 : 0;
  EXPECT_GT(differ, 16);
}

// The road's east end takes the lead to the meadow, where the camera follows
// it over a map larger than the screen; the meadow's west end takes it back.
TEST_F(Demo, TheRoadLeadsToTheMeadowWhoseCameraFollowsTheLeadAndBack) {
  const std::string toMeadow = "g:6,10 g:15,10";
  const Where in = WhereOf(Run(400, "in.raw", toMeadow).child.out);
  EXPECT_EQ(in.scene, kQvTestDemoMeadow);
  EXPECT_EQ(in.x / 16, kQvTestDemoMeadowArrivalX);
  EXPECT_EQ(in.y / 16, kQvTestDemoMeadowArrivalY);

  const Shot far = Run(700, "far.raw", toMeadow + " w:30 r:200 d:120");
  const Where f = WhereOf(far.child.out);
  EXPECT_EQ(f.scene, kQvTestDemoMeadow);
  EXPECT_EQ(f.x, 16 * kQvTestDemoMeadowArrivalX + 8 + 200);
  EXPECT_GT(f.y / 16, kQvTestDemoMeadowArrivalY + 4);
  // The camera left the map's corner both ways and keeps the lead on screen.
  EXPECT_GT(f.camX, 0);
  EXPECT_GT(f.camY, 0);
  EXPECT_GE(f.x - f.camX, 64);
  EXPECT_LE(f.x - f.camX, 192);
  EXPECT_GE(f.y - f.camY, 48);
  EXPECT_LE(f.y - f.camY, 176);

  const Where back = WhereOf(Run(500, "back.raw", toMeadow + " w:30 l:16").child.out);
  EXPECT_EQ(back.scene, kQvTestDemoLocation);
  EXPECT_EQ(back.x / 16, kQvTestDemoYardArrivalX);
  EXPECT_EQ(back.y / 16, kQvTestDemoYardArrivalY);
}

// The yard's first box greets the lead once: coming back from the meadow,
// long after the box's wait, the yard shows no box. The load of the return
// builds all three of the yard's layers again, the meadow's scrolling BG3
// strips notwithstanding.
TEST_F(Demo, TheYardsBoxShowsOnlyOnTheFirstEntry) {
  const Shot back = Run(800, "back.raw", "g:6,10 g:15,10 w:30 l:16 w:60");
  const Where w = WhereOf(back.child.out);
  EXPECT_EQ(w.scene, kQvTestDemoLocation);
  EXPECT_EQ(w.x / 16, kQvTestDemoYardArrivalX);
  const std::string line = SceneLine(back.child.out);
  EXPECT_NE(line.find(" textbox=0 "), std::string::npos) << line;
  ASSERT_EQ(back.bytes.size(), kShotBytes);
  EXPECT_EQ(back.At(128, 48), QvTestStandardColour(17));  // the grass where the box would be
  // BG3's stripes over the road's edge (row 12, every third of its 16 cells)
  // as on the first entry: BG3 scrolls, but the screen shows one whole turn
  // of it, so a line through the row holds six stripes of eight columns in
  // their grey, background colour 10 ($5294).
  int32_t grey = 0;
  for (int32_t x = 0; x < kW; x++) grey += back.At(x, 16 * 12 + 6) == std::array<uint8_t, 3>{165, 165, 165} ? 1 : 0;
  EXPECT_EQ(grey, 6 * 8);
}

// ---- the battle ----

// The battle reads the yard's enemy from the demo's ROM: its frames of two
// cells at every facing (the head's cell 32 lines above the foot, the
// body's 16, each a left tile and its mirror), every pose showing frame 0 or
// 1, its name and its colours.
TEST(DemoBattleData, TheEnemysFramesPosesAndColoursReadBack) {
  const QvTestRom rom = QvTestDemoRom(QvTestDemoLocationMake());
  QvTestBattleRomInstall install(rom);
  for (int32_t facing = 0; facing < 4; facing++) {
    uint16_t words[4 * kQvBattleFrameCellsMax] = {};
    uint8_t bytes[2 * kQvBattleFrameCellsMax] = {};
    ASSERT_EQ(QvBattleRomEnemyFrameCells(kQvTestDemoEnemyId, 1, facing, words, bytes), 2) << facing;
    EXPECT_EQ(words[0], 1);
    EXPECT_EQ(words[1], 0x4001);
    EXPECT_EQ(words[6], 5);  // frame 1 steps
    EXPECT_EQ(int8_t(bytes[0]), -8);
    EXPECT_EQ(int8_t(bytes[1]), -32);
    EXPECT_EQ(int8_t(bytes[3]), -16);
    for (int32_t pose : {0x00, 0x3E, 0xFF}) {
      const int32_t f = QvBattleRomEnemyFrame(kQvTestDemoEnemyId, pose, facing);
      EXPECT_TRUE(f == 0 || f == 1) << pose << " " << f;
    }
  }
  char name[32];
  QvBattleRomEnemyName(kQvTestDemoEnemyId, name, int32_t(sizeof name));
  EXPECT_STREQ(name, kQvTestDemoEnemyName);
  uint16_t colours[16] = {};
  ASSERT_EQ(QvBattleRomEnemyPalette(kQvTestDemoEnemyId, colours), 1);
  EXPECT_NE(colours[1], 0);
  // Its graphics unpack to the figure's tiles: tile 0 empty, tile 1 (the
  // head's top) not.
  std::vector<uint8_t> gfx(65536, 0);
  ASSERT_GE(QvBattleRomGfxUnpack(kQvTestDemoEnemyId, gfx.data(), int32_t(gfx.size())), 32 * 6);
  EXPECT_EQ(std::count(gfx.begin(), gfx.begin() + 32, 0), 32);
  EXPECT_LT(std::count(gfx.begin() + 32, gfx.begin() + 64, 0), 32);
}

// The lead's battle figure: character 0's sheet, pose records and tables
// give every pose the figure's two cells above the foot, and every window
// of the pose table a pose other than 0.
TEST(DemoBattleData, TheLeadsBattlePosesAndTilesReadBack) {
  const QvTestRom rom = QvTestDemoRom(QvTestDemoLocationMake());
  QvTestBattleRomInstall install(rom);
  for (int32_t pose : {0, 2, 3, 0x43, 0xFF}) {
    uint16_t words[16] = {};
    uint8_t offsets[8] = {};
    ASSERT_EQ(QvBattleRomPcPose(0, pose, words, offsets), 1) << pose;
    EXPECT_EQ(words[0], 1) << pose;
    EXPECT_EQ(words[10], pose % 2 == 0 ? 4 : 5) << pose;
    EXPECT_EQ(int8_t(offsets[1]), -32) << pose;
    EXPECT_EQ(int8_t(offsets[3]), -16) << pose;
  }
  for (int32_t t = 1; t <= 10; t++) {
    const uint8_t* tile = QvBattleRomPcTile(0, t);
    ASSERT_NE(tile, nullptr) << t;
    EXPECT_LT(std::count(tile, tile + 32, 0), 32) << t;
  }
  for (int32_t facing = 0; facing < 4; facing++)
    for (int32_t window : {0x00, 0x0C, 0x28, 0x30}) {
      const int32_t p = QvBattleRomPcPoseByte(0, window, 1, facing);
      EXPECT_TRUE(p == 2 || p == 3) << window << " " << facing << " " << p;
      EXPECT_EQ(QvBattleRomLadderByte(0, window, 1), 16);
    }
  // Drawn at a foot of (100, 100), the figure fills the 16 x 32 above it and
  // nothing else.
  std::vector<uint8_t> frame(256 * 224 * 3, 0);
  uint16_t pal[16];
  for (int32_t i = 0; i < 16; i++) pal[i] = uint16_t(0x1000 + 0x421 * i);
  ASSERT_EQ(QvBattleAnimengPoseDraw(frame.data(), 0, 3, 100, 100, pal), 1);
  int32_t inside = 0, outside = 0;
  for (int32_t y = 0; y < 224; y++)
    for (int32_t x = 0; x < 256; x++) {
      const uint8_t* px = &frame[3 * (size_t(y) * 256 + size_t(x))];
      const bool lit = px[0] | px[1] | px[2];
      const bool in = x >= 92 && x < 108 && y >= 68 && y < 100;
      (in ? inside : outside) += lit ? 1 : 0;
    }
  EXPECT_GT(inside, 200);
  EXPECT_EQ(outside, 0);
}

// The battle's HUD: each placement's line-table set opens the panel's 48
// lines in the window table and none for the message window; the border tiles of the window style and the window's colours are in
// the image.
TEST(DemoBattleData, TheHudWindowsBordersAndColoursReadBack) {
  const QvTestRom rom = QvTestDemoRom(QvTestDemoLocationMake());
  QvTestBattleRomInstall install(rom);
  QvBattleFrameRig rig(1, 1);
  for (int32_t set : {0, 1, 0x42, 0x43}) {
    rig.Set(0xCA22, uint8_t(set));
    QvBattleBgLinesLoad(rig.w, set);
    const int32_t top = QvBattleHudPanelTop(rig.w);
    EXPECT_EQ(top, set & 1 ? 160 : 8) << set;
    int32_t start = -1, count = -1;
    ASSERT_EQ(QvBattleHudWindowEntry(rig.w, top, 1, &start, &count), 1) << set;
    EXPECT_EQ(start, top) << set;
    EXPECT_EQ(count, kQvBattleHudPanelLines) << set;
    EXPECT_EQ(QvBattleHudWindowEntry(rig.w, top, 0, &start, &count), 0) << set;
  }
  for (uint8_t style = 0; style < 8; style++) {
    rig.Set(0x2991, style);
    const uint8_t* border = QvBattleHudBorderTiles(rig.w, install.Bytes(), int32_t(rom.size()));
    ASSERT_NE(border, nullptr) << int(style);
    EXPECT_LT(std::count(border, border + 640, 0), 640 / 2) << int(style);
  }
  EXPECT_EQ(rom[0x3F9C68 + 2] | rom[0x3F9C68 + 3] << 8, 0x7FFF);  // colour 9, the edge
  // The window frame rows: the top-left corner, then the top edge.
  EXPECT_EQ(rom[0x115800] | rom[0x115801] << 8, 0x20F0);
  EXPECT_EQ(rom[0x115802] | rom[0x115803] << 8, 0x20F1);
}

// A run without a dump reads the enemy's graphics from the container: the
// image is zero there, so the packet is served unpacked, as the ROM gives it.
TEST(DemoBattleData, TheEnemysGraphicsAreServedWithoutADump) {
  const std::vector<uint8_t> bytes = QvTestDemoContainer();
  uint8_t* image = static_cast<uint8_t*>(malloc(bytes.size()));
  memcpy(image, bytes.data(), bytes.size());
  QvAssetContainer c{};
  ASSERT_EQ(QvAssetAdopt(&c, image, int32_t(bytes.size())), 1);
  std::vector<uint8_t> zero(kQvRomDumpSize, 0);
  QvLzCacheSet(&c, zero.data());
  std::vector<uint8_t> served(65536, 0), want(65536, 0);
  const int32_t n = QvLzDecompress(zero.data(), int32_t(zero.size()), served.data(), int32_t(served.size()),
                                   kQvTestDemoEnemyGfx);
  QvLzCacheSet(nullptr, nullptr);
  QvAssetClose(&c);
  const QvTestRom rom = QvTestDemoRom(QvTestDemoLocationMake());
  const int32_t m = QvLzDecompress(rom.data(), int32_t(rom.size()), want.data(), int32_t(want.size()),
                                   kQvTestDemoEnemyGfx);
  ASSERT_GE(m, 32 * 6);
  EXPECT_EQ(n, m);
  EXPECT_EQ(served, want);
}

// Walking into the yard's made-up enemy asks for a battle: the staging takes
// the lead as seat 0 and the enemy as slot 0, the battle (run whole in the
// headless run) is won, runs its results and its exit by itself, takes the
// enemy off the map and hands back to the field, where the lead walks on
// through the cell the enemy stood on. Walking up to it without touching
// starts nothing.
TEST_F(Demo, WalkingIntoTheEnemyStagesABattleThatIsWonAndReturnsToTheField) {
  const std::vector<std::string> trace = {"QV_BATTLE_TRACE=1", "QV_BATTLE_STAGEDBG=1"};
  const Shot near = Run(200, "near.raw", "d:16 l:16", trace);
  ASSERT_EQ(near.child.exitCode, 0) << near.child.err;
  EXPECT_EQ(near.child.err.find("battletrace "), std::string::npos) << near.child.err;
  EXPECT_EQ(WhereOf(near.child.out).x / 16, kQvTestDemoEnemyX + 2);
  // The enemy stands in the picture: the figure above its foot is not the
  // grass (colour 17); the camera's one-line scroll puts the road on the
  // cell's last line.
  auto figure = [](const Shot& shot) {
    int32_t n = 0;
    for (int32_t y = 16 * kQvTestDemoEnemyY - 16; y < 16 * kQvTestDemoEnemyY + 15; y++)
      for (int32_t x = 16 * kQvTestDemoEnemyX; x < 16 * kQvTestDemoEnemyX + 16; x++)
        n += shot.At(x, y) != QvTestStandardColour(17) ? 1 : 0;
    return n;
  };
  ASSERT_EQ(near.bytes.size(), kShotBytes);
  EXPECT_GT(figure(near), 150);

  const Shot s = Run(300, "battle.raw", "d:16 l:60 w:60 l:60", trace);
  ASSERT_EQ(s.child.exitCode, 0) << s.child.err;
  const std::string& err = s.child.err;
  EXPECT_NE(err.find("[stage] PC seat0 obj4 rec="), std::string::npos) << err;
  const size_t won = err.find(" victory ");
  const size_t exited = err.find(" module-exit ");
  ASSERT_NE(won, std::string::npos) << err;
  ASSERT_NE(exited, std::string::npos) << err;
  EXPECT_LT(won, exited);
  EXPECT_NE(err.find("endteardown slot=0 obj=5 "), std::string::npos) << err;
  EXPECT_NE(err.find(std::string("enemynames: row0 id=04 x1 '") + kQvTestDemoEnemyName + "'"), std::string::npos)
      << err;
  const Where w = WhereOf(s.child.out);
  EXPECT_EQ(w.scene, kQvTestDemoLocation);
  EXPECT_EQ(w.y / 16, kQvTestDemoEnemyY);
  EXPECT_LT(w.x / 16, kQvTestDemoEnemyX);
  // Taken off the map by the battle's end: its cell shows the grass again.
  ASSERT_EQ(s.bytes.size(), kShotBytes);
  EXPECT_EQ(figure(s), 0);
}

// A battle that runs on (the imp given HP) until QV_BATTLE_DEBUGEND ends it
// past the battle's own tables' first use returns to the same yard as one
// ended before it: its layers, not only its figures.
TEST_F(Demo, ALongBattleReturnsToTheYardWithItsLayers) {
  assets = QvTestWriteFile(dir.File("hp_assets.dat"), QvTestDemoContainer(500));
  const std::vector<std::string> trace = {"QV_BATTLE_TRACE=1"};
  auto run = [&](const char* end, const char* name) {
    std::vector<std::string> env = trace;
    env.push_back(std::string("QV_BATTLE_DEBUGEND=") + end);
    return Run(300, name, "d:16 l:60 w:60 l:60", env);
  };
  const Shot brief = run("136", "brief.raw"), longer = run("150", "long.raw");
  for (const Shot* s : {&brief, &longer}) {
    ASSERT_EQ(s->child.exitCode, 0) << s->child.err;
    ASSERT_NE(s->child.err.find("endteardown slot=0 obj=5 "), std::string::npos) << s->child.err;
    ASSERT_EQ(s->bytes.size(), kShotBytes);
    EXPECT_EQ(WhereOf(s->child.out).scene, kQvTestDemoLocation);
  }
  // The road's colour along its row, and the grass right of the chest,
  // stand in both pictures alike.
  int32_t same = 0, road = 0;
  for (int32_t y = 0; y < kH; y++)
    for (int32_t x = 0; x < kW; x++) {
      same += brief.At(x, y) == longer.At(x, y) ? 1 : 0;
      road += longer.At(x, y) == brief.At(8, 16 * 10 + 8) ? 1 : 0;
    }
  EXPECT_GT(same, kW * kH * 9 / 10);
  EXPECT_GT(road, kW * 16);
}

// ---- the font ----

// The demo container's text font, as start-up takes it.
struct DemoFont {
  QvAssetContainer c{};
  QvTextFont font{};
  DemoFont() {
    const std::vector<uint8_t> bytes = QvTestDemoContainer();
    uint8_t* image = static_cast<uint8_t*>(malloc(bytes.size()));
    memcpy(image, bytes.data(), bytes.size());
    if (QvAssetAdopt(&c, image, int32_t(bytes.size())) != 1) return;
    uint32_t size = 0;
    const uint8_t* rec = QvAssetFind(&c, kQvTestKindTextFont, 0, &size);
    if (rec) QvTextFontFrom(&font, rec, size);
  }
  ~DemoFont() { QvAssetClose(&c); }
  // Glyph g's 12 x 12 pixels as text, a row a line.
  std::string Picture(int32_t g) const {
    std::string out;
    const uint8_t* rows = font.glyphs + 48 * g;
    for (int32_t r = 0; r < 12; r++) {
      const uint16_t p0 = QvLe16(rows + 4 * r), p1 = QvLe16(rows + 4 * r + 2);
      for (int32_t c = 0; c < 12; c++) out += char('0' + (((p0 >> (11 - c)) & 1) | ((p1 >> (11 - c)) & 1) << 1));
      out += '\n';
    }
    return out;
  }
};

const char kCharacters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789!?/\":&()'.,=-+%#";

// Every letter, digit and mark has a picture of its own, inside its advance.
TEST(DemoFont, EveryLetterDigitAndMarkIsAGlyphOfItsOwn) {
  const DemoFont f;
  ASSERT_NE(f.font.glyphs, nullptr);
  std::set<std::string> seen;
  for (const char* p = kCharacters; *p; p++) {
    const int32_t g = QvTextGlyphIndex(uint8_t(*p));
    ASSERT_GE(g, 0) << *p;
    const std::string picture = f.Picture(g);
    EXPECT_NE(picture.find_first_not_of("0\n"), std::string::npos) << *p << " draws nothing";
    EXPECT_TRUE(seen.insert(picture).second) << *p << " looks like another character";
    const int32_t width = QvTextGlyphWidth(&f.font, g);
    for (int32_t r = 0; r < 12; r++)
      for (int32_t c = width - 1; c < 12; c++) EXPECT_EQ(picture[size_t(13 * r + c)], '0') << *p << " spills";
  }
  // The demo's lines use no character the font leaves out.
  for (const char* line : {kQvTestDemoLines[0], kQvTestDemoLines[1], kQvTestDemoLines[2], kQvTestDemoChestFound,
                           kQvTestDemoChestEmpty})
    for (const char* p = line; *p; p++)
      if (*p != ' ') {
        EXPECT_NE(QvTestDemoVwfCode(*p), 0) << *p;
      }
}

// Whether the shot's box holds the first line of `text` as the font draws
// it: at the box's pen (x 8) on some row, every pixel of the line's glyphs
// is lit (the background's colour 9) and every other pixel of their cells is
// not.
bool LineInShot(const Shot& s, const DemoFont& f, const std::string& text) {
  int32_t starts[8], kinds[8];
  const int32_t lines = QvTextLayout(&f.font, reinterpret_cast<const uint8_t*>(text.data()), int32_t(text.size()),
                                     starts, kinds, 8);
  const std::string first = lines >= 2 ? text.substr(0, size_t(starts[1])) : text;
  const std::array<uint8_t, 3> lit = {255, 255, 255};
  auto matchesAt = [&](int32_t top) {
    int32_t x = 8;
    for (char ch : first) {
      if (ch == ' ') {
        x += 4;
        continue;
      }
      const int32_t g = QvTextGlyphIndex(uint8_t(ch));
      const std::string picture = f.Picture(g);
      const int32_t width = QvTextGlyphWidth(&f.font, g);
      for (int32_t r = 0; r < 12; r++)
        for (int32_t c = 0; c < width; c++)
          if ((picture[size_t(13 * r + c)] != '0') != (s.At(x + c, top + r) == lit)) return false;
      x += width;
    }
    return true;
  };
  for (int32_t top = 0; top + 12 <= kH; top++)
    if (matchesAt(top)) return true;
  return false;
}

TEST_F(Demo, TheBoxShowsTheLineInTheFont) {
  const Shot s = Run(300, "box.raw");
  ASSERT_EQ(s.bytes.size(), kShotBytes);
  const DemoFont f;
  ASSERT_NE(f.font.glyphs, nullptr);
  // The line takes more than one line of the box; its first is in the shot.
  const std::string text = kQvTestDemoLines[0];
  int32_t starts[8], kinds[8];
  ASSERT_GE(QvTextLayout(&f.font, reinterpret_cast<const uint8_t*>(text.data()), int32_t(text.size()), starts, kinds, 8),
            2);
  EXPECT_TRUE(LineInShot(s, f, text)) << "the line \"" << text.substr(0, size_t(starts[1])) << "\" is not in the shot";
}

// ---- the chest ----

// The chest's cell in a shot (the yard's camera stands at the map's corner).
std::vector<std::array<uint8_t, 3>> ChestCell(const Shot& s) {
  std::vector<std::array<uint8_t, 3>> cell;
  for (int32_t y = 16 * kQvTestDemoChestY; y < 16 * (kQvTestDemoChestY + 1); y++)
    for (int32_t x = 16 * kQvTestDemoChestX; x < 16 * (kQvTestDemoChestX + 1); x++) cell.push_back(s.At(x, y));
  return cell;
}

// The lead walks down a tile and right until the chest stops it; A, facing
// it, opens it: its message in the box, in the font, and the chest's
// picture turned open.
TEST_F(Demo, ZOpensTheChestTheLeadFacesOnItsMessageAndItShowsOpen) {
  const Shot closed = Run(200, "closed.raw", "d:16 r:80");
  const Shot open = Run(200, "open.raw", "d:16 r:80 a w:60");
  ASSERT_EQ(closed.bytes.size(), kShotBytes);
  ASSERT_EQ(open.bytes.size(), kShotBytes);
  for (const Shot* s : {&closed, &open}) {
    const Where w = WhereOf(s->child.out);
    EXPECT_EQ(w.x / 16, kQvTestDemoChestX - 1);
    EXPECT_EQ(w.y / 16, kQvTestDemoChestY);
  }
  EXPECT_NE(SceneLine(open.child.out).find(" textbox=1 "), std::string::npos) << open.child.out;
  const DemoFont f;
  ASSERT_NE(f.font.glyphs, nullptr);
  EXPECT_TRUE(LineInShot(open, f, kQvTestDemoChestFound));
  EXPECT_FALSE(LineInShot(closed, f, kQvTestDemoChestFound));
  // The closed chest stands on the grass, and opening it changes its picture.
  const auto a = ChestCell(closed), b = ChestCell(open);
  int32_t notGrass = 0, changed = 0;
  for (size_t i = 0; i < a.size(); i++) {
    notGrass += a[i] != QvTestStandardColour(17) ? 1 : 0;
    changed += a[i] != b[i] ? 1 : 0;
  }
  EXPECT_GT(notGrass, 128);
  EXPECT_GT(changed, 32);
}

// A again at the opened chest says it is empty; and the chest stays open
// when the lead comes back from the meadow (the yard's load turns it).
TEST_F(Demo, AnOpenedChestIsEmptyAndStaysOpenAfterTheMeadow) {
  const DemoFont f;
  ASSERT_NE(f.font.glyphs, nullptr);
  // The first box closed (it waits for Z once typed), the chest opened, its
  // box closed and A again.
  const Shot again = Run(760, "again.raw", "w:400 a w:20 d:16 r:80 a w:100 a w:20 a w:80");
  ASSERT_EQ(again.bytes.size(), kShotBytes);
  EXPECT_TRUE(LineInShot(again, f, kQvTestDemoChestEmpty));
  EXPECT_FALSE(LineInShot(again, f, kQvTestDemoChestFound));

  const Shot open = Run(200, "open.raw", "d:16 r:80 a w:60");
  const Shot back = Run(600, "back.raw", "d:16 r:80 a w:150 a w:20 g:6,10 g:15,10 w:30 l:16 w:60");
  ASSERT_EQ(open.bytes.size(), kShotBytes);
  ASSERT_EQ(back.bytes.size(), kShotBytes);
  const Where w = WhereOf(back.child.out);
  EXPECT_EQ(w.scene, kQvTestDemoLocation);
  EXPECT_EQ(w.x / 16, kQvTestDemoYardArrivalX);
  EXPECT_TRUE(ChestCell(back) == ChestCell(open));
}

// The variable-width text renderer sets the demo's words in the same glyphs
// from the demo's ROM image: each glyph's pixels at its pen position in the
// line's tile buffer, the blank an empty 4 pixels.
TEST(DemoFont, TheVariableWidthTextSetsTheLinesInTheSameGlyphs) {
  const QvTestRom rom = QvTestDemoRom(QvTestDemoLocationMake());
  for (const char* line : kQvTestDemoLines) {
    // The line's words that fit the 256-pixel buffer.
    std::string words;
    int32_t width = 8;
    for (const char* p = line; *p;) {
      const char* e = p;
      while (*e && *e != ' ') e++;
      int32_t w = 4;
      for (const char* q = p; q < e; q++) w += QvTestDemoFontAdvance(QvTextGlyphIndex(uint8_t(*q)));
      if (width + w > 240) break;
      width += w;
      words.append(p, e);
      if (*e) words += ' ';
      p = *e ? e + 1 : e;
    }
    ASSERT_FALSE(words.empty());
    QvWram* w = QvWramGet();
    QvWramInit(w);
    // String 0 of a table at $7F:8000, its bytes at $7F:8010; a line of
    // 512-byte tile rows at $7E:4000.
    QvWramWrite16(w, 0x7F8000, 0x8010);
    uint32_t at = 0x7F8010;
    for (char ch : words) QvWramWrite8(w, at++, QvTestDemoVwfCode(ch));
    QvWramWrite8(w, at, 0x00);
    QvWramWrite8(w, 0x7E020C, 0);
    QvWramWrite16(w, 0x7E020D, 0x8000);
    QvWramWrite8(w, 0x7E020F, 0x7F);
    QvWramWrite16(w, 0x7E0210, 0x4000);
    QvWramWrite8(w, 0x7E0212, 0x7E);
    QvWramWrite8(w, 0x7E0214, 0x01);
    QvTextVwfStart(w, rom.data(), int32_t(rom.size()));
    QvWramWrite8(w, 0x7E0213, 255);
    ASSERT_EQ(QvTextVwfStep(w, rom.data(), int32_t(rom.size())), 0) << words;
    ASSERT_EQ(QvWramRead8(w, 0x7E0215), 0) << words;
    int32_t pen = 8;
    for (char ch : words) {
      const int32_t g = ch == ' ' ? -1 : QvTextGlyphIndex(uint8_t(ch));
      QvTestDemoGlyph d{};
      const bool drawn = g >= 0 && QvTestDemoFontGlyph(g, &d);
      const int32_t advance = g >= 0 ? QvTestDemoFontAdvance(g) : 4;
      for (int32_t r = 0; r < 12; r++)
        for (int32_t c = 0; c < advance; c++) {
          const int32_t line9 = r - kQvTestDemoFontTop;
          const bool on = drawn && line9 >= 0 && line9 < d.rows && d.lines[line9][c] == '#';
          EXPECT_EQ(QvTestVwfPixel(w, 0x7E4000, 512, pen + c, 4 + r), on ? 1 : 0)
              << "'" << ch << "' of \"" << words << "\" row " << r << " column " << c;
        }
      pen += advance;
    }
  }
}

}  // namespace

// The container's tile font, which the battle HUD draws its text with:
// tile $A0 + g is glyph g's first eight rows in colour 3, and the HUD's digits table
// names the font's digits.
TEST(DemoFont, TheTileFontHoldsTheGlyphsTheHudDraws) {
  const std::vector<uint8_t> bytes = QvTestDemoContainer();
  uint8_t* image = static_cast<uint8_t*>(malloc(bytes.size()));
  memcpy(image, bytes.data(), bytes.size());
  QvAssetContainer c{};
  ASSERT_EQ(QvAssetAdopt(&c, image, int32_t(bytes.size())), 1);
  uint32_t size = 0;
  const uint8_t* font = QvAssetFind(&c, kQvTestKindTileFont, 0, &size);
  ASSERT_NE(font, nullptr);
  ASSERT_EQ(size, 4096u);
  for (char ch : std::string("AZaz09")) {
    SCOPED_TRACE(ch);
    const int32_t g = QvTextGlyphIndex(uint8_t(ch));
    QvTestDemoGlyph d{};
    ASSERT_EQ(QvTestDemoFontGlyph(g, &d), 1);
    const int32_t left = (7 - d.width) / 2;  // centred in its cell, its shadow to the right
    for (int32_t y = 0; y < 8; y++) {
      uint8_t px[8];
      QvBattleHudRow2(font + 16 * (0xA0 + g), y, false, px);
      for (int32_t x = 0; x < 8; x++) {
        const int32_t gx = x - left;
        const bool stroke = y < d.rows && gx >= 0 && gx < d.width && d.lines[y][gx] == '#';
        EXPECT_EQ(px[x] == 3, stroke) << x << "," << y;
      }
    }
  }
  QvAssetClose(&c);
  const QvTestRom rom = QvTestDemoRom(QvTestDemoLocationMake());
  for (int32_t d = 0; d < 10; d++) EXPECT_EQ(rom[size_t(0x0CF903 + d)], QvTestDemoVwfCode(char('0' + d)));
}

// The demo battle's HUD panel, as the battle shot draws it at battle frame
// 120: the imp's name in the name cells and the lead's HP digits in theirs,
// in the text colour (white) over the window's dark inside.
TEST_F(Demo, TheBattlesHudPanelShowsTheImpsNameAndTheLeadsHp) {
  const std::string shot = dir.File("battle_hud.raw");
  const Shot s = Run(200, "after.raw", "d:16 l:60 w:60",
                     {"QV_BATTLESHOT=" + shot, "QV_BATTLESHOT_AT=120", "QV_BATTLESHOT_HUD=1"});
  ASSERT_EQ(s.child.exitCode, 0) << s.child.err;
  ASSERT_NE(s.child.out.find("battleshot: f120 "), std::string::npos) << s.child.out;
  const std::vector<uint8_t> bytes = QvTestReadFile(shot);
  ASSERT_EQ(bytes.size(), kShotBytes);
  auto white = [&](int32_t x0, int32_t x1, int32_t y0, int32_t y1) {
    int32_t n = 0;
    for (int32_t y = y0; y < y1; y++)
      for (int32_t x = x0; x < x1; x++) {
        const auto p = QvTestPixel(bytes.data() + 8, kW, x, y);
        n += p[0] == 255 && p[1] == 255 && p[2] == 255 ? 1 : 0;
      }
    return n;
  };
  // Map row 2 (the name's glyph row and the HP's) lies at band lines 11-18:
  // the name from column 1, the HP from column 20, the MP at 30.
  EXPECT_GT(white(8, 80, 19, 27), 40) << "the name";
  EXPECT_GT(white(160, 184, 19, 27), 10) << "the HP";
  EXPECT_GT(white(240, 248, 19, 27), 3) << "the MP";
  // Between them the window's inside holds no text.
  EXPECT_EQ(white(96, 150, 19, 27), 0);
}
