// The main menu end to end, as a player opens it in the demo: the real
// program, headless, X pressed on the field; the live menu's picture
// (QV_MENUSHOT) shows the three members' panels, the play-time clock and the
// gold, glyph by glyph in the demo's menu font, and is the same in two runs.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "field/field_state.h"
#include "support/child_process.h"
#include "support/demo_location.h"
#include "support/demo_menu_font.h"
#include "support/demo_party.h"
#include "support/temp_files.h"

namespace {

struct Shot {
  int exitCode = -1;
  std::string out, err;
  std::vector<uint8_t> pixels;  // 256 x 224 RGB
};

class MainMenuDemo : public ::testing::Test {
 protected:
  QvTestDir dir;
  std::string assets;
  std::vector<uint8_t> font = QvTestDemoMenuFont();
  void SetUp() override { assets = QvTestWriteFile(dir.File("qv_assets.dat"), QvTestDemoContainer()); }

  // X on frame 60; the menu's picture on its 20th live frame.
  Shot Run(const std::string& name) {
    const std::string shot = dir.File(name.c_str());
    std::vector<std::string> env = {"HOME=" + dir.path, "QV_MENUSHOT=" + shot};
    const char* asan = getenv("ASAN_OPTIONS");
    env.push_back(std::string("ASAN_OPTIONS=") + (asan ? asan : "") + (asan && asan[0] ? ":" : "") +
                  "detect_leaks=0");
    const std::vector<std::string> args = {"--assets", assets, "--selftest", dir.File("last.raw"), "--frames", "140",
                                           "--walkscript", "s:60,m:1,s:79"};
    const QvTestChild c = QvTestChildRun(QV_ORRINDALE_PATH, args, env, dir.path);
    Shot s{c.exitCode, c.out, c.err, {}};
    const std::vector<uint8_t> raw = QvTestReadFile(shot);
    if (raw.size() == 8 + 256 * 224 * 3) s.pixels.assign(raw.begin() + 8, raw.end());
    return s;
  }

  // The 8 x 8 cell at (x, y) shows the font's glyph of the character: every
  // stroke pixel of the glyph is in the stroke's grey level (255 white, 123
  // the dimmed panels' grey), and no other pixel of the cell is.
  bool Shows(const Shot& s, int32_t x, int32_t y, char ch, uint8_t level) const {
    int32_t code = -1;
    if (ch >= 'A' && ch <= 'Z') code = 0xA0 + (ch - 'A');
    if (ch >= 'a' && ch <= 'z') code = 0xBA + (ch - 'a');
    if (ch >= '0' && ch <= '9') code = 0xD4 + (ch - '0');
    if (ch == ':') code = 0x2D;
    if (code < 0 || s.pixels.empty()) return false;
    const uint8_t* t = font.data() + 16 * code;
    for (int32_t r = 0; r < 8; r++)
      for (int32_t k = 0; k < 8; k++) {
        const int32_t v = ((t[2 * r] >> (7 - k)) & 1) | (((t[2 * r + 1] >> (7 - k)) & 1) << 1);
        const uint8_t* p = s.pixels.data() + 3 * (256 * (y + r) + x + k);
        const bool stroke = p[0] == level && p[1] == level && p[2] == level;
        if (stroke != (v == 3)) return false;
      }
    return true;
  }
  // Each character of the text in its own 8-pixel cell from x (blanks skipped).
  std::string Mismatch(const Shot& s, int32_t x, int32_t y, const std::string& text, uint8_t level = 255) const {
    std::string bad;
    for (size_t i = 0; i < text.size(); i++)
      if (text[i] != ' ' && !Shows(s, x + 8 * int32_t(i), y, text[i], level)) bad += text[i];
    return bad;
  }
};

TEST_F(MainMenuDemo, XOpensTheMainMenuWithThreeMembersTheClockAndTheGold) {
  const Shot s = Run("menu.raw");
  ASSERT_EQ(s.exitCode, 0) << s.err;
  ASSERT_NE(s.out.find("menushot: "), std::string::npos) << s.out;
  ASSERT_FALSE(s.pixels.empty());
  // The clock: "TIME" and the demo's 1:23 (the seconds run; the minutes
  // stay well inside the test's frames).
  EXPECT_EQ(Mismatch(s, 24, 176, "TIME"), "");
  EXPECT_EQ(Mismatch(s, 64, 176, "01:23"), "");
  // The gold, ending at x 96 beside the "G".
  EXPECT_EQ(Mismatch(s, 64, 192, "2480G"), "");
  // The three members' panels (shift 8: text at x 24), with their levels:
  // the lead's lit, the others dimmed to grey.
  for (int32_t row = 0; row < 3; row++) {
    const int32_t y = 8 + 48 * row;
    const uint8_t level = row == 0 ? 255 : 123;
    EXPECT_EQ(Mismatch(s, 24, y + 16, QvFieldPartyName(row), level), "") << row;
    EXPECT_EQ(Mismatch(s, 24, y + 24, "HP", level), "") << row;
  }
  EXPECT_EQ(Mismatch(s, 88, 24, "12"), "");       // the lead's level, ending at x 104
  EXPECT_EQ(Mismatch(s, 88, 72, "11", 123), "");  // the second member's
}

TEST_F(MainMenuDemo, TheMenuPictureIsTheSameInTwoRuns) {
  const Shot a = Run("a.raw"), b = Run("b.raw");
  ASSERT_EQ(a.exitCode, 0) << a.err;
  ASSERT_EQ(b.exitCode, 0) << b.err;
  ASSERT_FALSE(a.pixels.empty());
  uint32_t ha = 0x811C9DC5u, hb = 0x811C9DC5u;
  for (uint8_t v : a.pixels) ha = (ha ^ v) * 16777619u;
  for (uint8_t v : b.pixels) hb = (hb ^ v) * 16777619u;
  EXPECT_EQ(ha, hb);
  int32_t lit = 0;
  for (uint8_t v : a.pixels) lit += v != 0;
  EXPECT_GT(lit, 1000);  // a drawn page, not a blank one
}

}  // namespace
