// The field frame with what the field's effects add to it: a dialogue box
// opened by the window state machine and drawn with a synthetic font over the
// composed frame, and the location's palette and tile animation running from
// its ROM tables as the tick and the picture's tile service step them.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "field/field_state.h"
#include "field/field_tick.h"
#include "field/wram.h"
#include "render/text_box_step.h"
#include "render/text_font.h"
#include "render/text_layout.h"
#include "render/vram_image.h"
#include "support/anim_tables_rom.h"
#include "support/field_frame.h"
#include "support/synthetic_font.h"
#include "support/synthetic_scene.h"
#include "support/temp_files.h"

namespace {

constexpr int32_t kGlyphH = 7;   // 'H'
constexpr int32_t kGlyphI = 34;  // 'i'

std::array<uint8_t, 3> Pixel(const QvTestFieldFrame& ff, int32_t x, int32_t y) {
  std::array<uint8_t, 3> p{};
  QvTestFieldFramePixel(ff, x, y, p.data());
  return p;
}

// A colour of the standard palette widened from 5 to 8 bits.
std::array<uint8_t, 3> Standard(int i) {
  std::array<uint8_t, 3> c = QvTestStandardColour5(i);
  for (uint8_t& v : c) v = uint8_t((v << 3) | (v >> 2));
  return c;
}

class FieldFrameEffects : public testing::Test {
 protected:
  void SetUp() override {
    ff = QvTestFieldFrameOpen(QvTestFieldFrameLocation());
    ASSERT_TRUE(ff);
    ASSERT_TRUE(ff->world->loaded);
  }
  QvFieldState* State() const { return ff->world->State(); }
  QvWram* W() const { return State()->wram; }

  QvTestNotes notes;
  std::unique_ptr<QvTestFieldFrame> ff;
};

TEST_F(FieldFrameEffects, ADialogueBoxOpenedByTheWindowMachineIsDrawnOverTheFrame) {
  // Glyphs 5 pixels of colour value 3 ('H') and 1 ('i') across all 12 rows.
  QvTestFontBuilder b(6);
  for (int row = 0; row < 12; row++) b.Row(kGlyphH, row, "33333").Row(kGlyphI, row, "11111");
  const std::vector<uint8_t> record = b.Bytes();
  ASSERT_EQ(QvTextFontFrom(&QvTextDrawStateGet()->font, record.data(), record.size()), 1);

  // The text as the run driver prepares it: codes from UTF-8, one line.
  uint8_t codes[64];
  const char* utf8 = "Hi Hi";
  const int32_t length = QvTextFromUtf8(reinterpret_cast<const uint8_t*>(utf8), int32_t(strlen(utf8)), codes, 64);
  ASSERT_EQ(length, 5);
  int32_t starts[8];
  int32_t kinds[8];
  ASSERT_EQ(QvTextLayout(&QvTextDrawStateGet()->font, codes, length, starts, kinds, 8), 1);
  QvTextBoxPage page{};
  page.text = codes;
  page.length = length;
  page.lines = {{starts[0], -1, -1, -1}, {QvTextCharCount(codes, 0, length), 0, 0, 0}};
  page.cursor = -1;
  page.firstOption = -1;
  page.paged = 1;

  QvFieldPictureFrame f = QvTestFieldFrameInputs(*ff);
  ASSERT_EQ(QvTestFieldFrameCompose(*ff, f), 1);
  const std::array<uint8_t, 3> sceneAbove = Pixel(*ff, 100, 60), sceneBox = Pixel(*ff, 100, 171);

  // A box requested for the bottom (style 2, as op $C2 asks): the machine
  // opens, places and grows it to its full size, then waits for the printer.
  QvWramWrite8(W(), 0x7E0129, 1);
  QvWramWrite8(W(), 0x7E0130, 2);
  int ticks = 0;
  while (QvWramRead8(W(), 0x7E0129) != 6 && ticks < 40) {
    QvFieldTick(State());
    ticks++;
  }
  ASSERT_EQ(QvWramRead8(W(), 0x7E0129), 6);
  EXPECT_EQ(ticks, 15);  // 1, 2, 3, 4, placing, then 10 growing steps
  EXPECT_EQ(QvWramRead8(W(), 0x7E0126), 2);
  EXPECT_EQ(QvWramRead8(W(), 0x7E0127), 40);

  f = QvTestFieldFrameInputs(*ff);
  f.dialogueShown = 1;
  f.dialogue = &page;
  ASSERT_EQ(QvTestFieldFrameCompose(*ff, f), 1);
  EXPECT_EQ(ff->picture.textBoxTop, 131);

  // Above the box the scene is as it was; inside, the bevelled panel: its
  // outer border at the top line, its interior stripes, and the text in the
  // game's text colours 9-11 at x = 8, y = 131 + 10.
  EXPECT_EQ(Pixel(*ff, 100, 60), sceneAbove);
  EXPECT_NE(Pixel(*ff, 100, 171), sceneBox);
  EXPECT_EQ(Pixel(*ff, 10, 131), (std::array<uint8_t, 3>{173, 181, 181}));
  EXPECT_EQ(Pixel(*ff, 100, 171), (std::array<uint8_t, 3>{49, 57, 65}));  // line 40: m = 107 - 115 x 40 / 79
  const int32_t y = 131 + 10;
  for (int32_t x : {8, 12, 24, 28}) EXPECT_EQ(Pixel(*ff, x, y), Standard(11)) << x;  // 'H' at 8 and 24
  for (int32_t x : {14, 18, 30}) EXPECT_EQ(Pixel(*ff, x, y + 11), Standard(9)) << x;  // 'i' at 14 and 30
  EXPECT_NE(Pixel(*ff, 20, y), Standard(9));  // the blank between the words
  // The drawing state is put back after the box.
  EXPECT_EQ(QvTextDrawStateGet()->boxMode, 0);
  EXPECT_EQ(QvTextDrawStateGet()->paletteCopy, nullptr);
  EXPECT_EQ(QvTextDrawStateGet()->openHalf, kQvTextOpenFull);
  EXPECT_EQ(notes.text.find("text box NOT PORTED"), std::string::npos);
}

TEST_F(FieldFrameEffects, TheLocationsPaletteAndTileAnimationRunFromItsRomTables) {
  // The standard location's header names tile animation set 3 and palette
  // animation set 5: a two-frame tile entry at word $2400 whose increment
  // moves it to the next frame at each of its steps, and a three-frame colour
  // cycle of colours 20 and 21 every second tick.
  std::vector<std::vector<uint8_t>> tiles = {QvTestTileAnimRecord(2, 0x2400, {0x80, 0x80}, {0x8000, 0x8080})};
  for (int n = 1; n < 12; n++) tiles.push_back(QvTestTileAnimOff());
  QvTestTileAnimSetPut(ff->world->rom, 3, 0x0000, QvTestAnimJoin(tiles));
  QvTestPalAnimSetPut(ff->world->rom, 5, 0x0000, QvTestPalAnimRecord(0x12, 20, 2, 2, {0x00, 0x40, 0x00}));
  const std::vector<uint16_t> frames = {0x0001, 0x0002, 0x0020, 0x0040, 0x0400, 0x0800};
  QvTestPalFramesPut(ff->world->rom, 0x4000, frames);
  ASSERT_EQ(QvTestFieldWorldReload(*ff->world, 0x21), 1);
  for (int i = 0; i < 128; i++) {
    QvWramWrite8(W(), 0x7F8000 + uint32_t(i), 0xA0 + (i & 7));
    QvWramWrite8(W(), 0x7F8080 + uint32_t(i), 0x50 + (i & 7));
  }

  const uint16_t before = QvVramImageGet()->words[0x2400];
  std::vector<uint16_t> colour20, tileWord;
  for (int t = 0; t < 16; t++) {
    QvFieldTick(State());
    ASSERT_EQ(QvTestFieldFrameCompose(*ff), 1);
    colour20.push_back(uint16_t(QvWramRead16(W(), 0x7E2200 + 2 * 20)));
    if (t > 0) {
      EXPECT_EQ(QvWramRead16(W(), 0x7E2200 + 2 * 21), frames[size_t(2 * ((t + 1) / 2 % 3) + 1)]) << t;
    }
    tileWord.push_back(QvVramImageGet()->words[0x2400]);
  }
  // Colour 20 steps through the cycle's frames 1, 2, 0, 1 ... every second
  // tick (the first tick only counts).
  for (int t = 1; t < 16; t++)
    EXPECT_EQ(colour20[size_t(t)], frames[size_t(2 * ((t + 1) / 2 % 3))]) << t;
  // The picture's copy of the palette follows the work RAM.
  EXPECT_EQ(QvCgramCopy()[20], colour20.back());
  // The tile entry uploads its two frames in turn.
  std::vector<uint16_t> seen;
  for (uint16_t v : tileWord)
    if (v != before && (seen.empty() || seen.back() != v)) seen.push_back(v);
  ASSERT_GE(seen.size(), 3u);
  EXPECT_EQ(seen[0], 0xA1A0);
  EXPECT_EQ(seen[1], 0x5150);
  EXPECT_EQ(seen[2], 0xA1A0);
  EXPECT_EQ(notes.text.find("NOT PORTED: animated tiles"), std::string::npos);
}

}  // namespace
