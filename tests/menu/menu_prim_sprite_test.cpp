/*
 * Builds tiny sprite pictures in memory, draws them into the rig's frame and reads the pixels
 * back, so placement, transparency, dimming, line masking and palettes are checked by exact
 * colours and positions. The member tests add a sheet record, a menu picture and a frame callback
 * to the rig's context, which lets them follow a member number through pose lookup to the picture
 * drawn. The line mask, palette override and sprite look are set by calls of their own and are not
 * fields of the context, so a test that changes one must mind the next drawing. The last test
 * covers sprite requests made through a party entry.
 */
#include "menu/menu_prim_sprite.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "field/wram.h"
#include "menu/menu_draw.h"
#include "menu/menu_prim_text.h"
#include "menu/menu_sprites.h"
#include "render/sheet_pictures.h"
#include "support/menu_prim_fixture.h"
#include "support/temp_files.h"

namespace {

// A w x h sprite picture, every cell clear until Set.
struct Pic {
  std::vector<uint8_t> cells;
  QvSheetPicture p;
  // The cells are made first because they are declared first; the body then points the picture at
  // them. A copied Pic would still point at the source's cells, so each test keeps its pictures in
  // place. Width and height must fit a byte.
  Pic(int32_t w, int32_t h) : cells(size_t(4 * w * h)), p{uint8_t(w), uint8_t(h), nullptr} { p.cells = cells.data(); }
  // Cells lie row by row, four bytes each: in a picture 10 wide, (3, 2) starts at byte 4 * (10 * 2
  // + 3) = 92. Nothing checks x and y, so they must lie inside the picture. Returning the picture
  // lets calls be chained.
  Pic& Set(int32_t x, int32_t y, uint8_t r, uint8_t g, uint8_t b, uint8_t tone) {
    uint8_t* c = cells.data() + 4 * (p.width * y + x);
    c[0] = r, c[1] = g, c[2] = b, c[3] = tone;
    return *this;
  }
};

struct MenuSprite : testing::Test {
  QvTestPrimRig rig;
  // A test hands over the address of a look on its own stack, so the look is cleared before
  // another test can draw with it.
  void TearDown() override { QvMenuSpriteLookSet(nullptr); }
};

TEST_F(MenuSprite, BoundsCentreTheOpaqueColumnsAndStandOnTheLineAbove) {
  Pic pic(10, 8);
  // Two opaque cells are enough to fix all four edges of the box, since each gives one column edge
  // and one row edge.
  pic.Set(3, 2, 9, 9, 9, 1).Set(6, 5, 9, 9, 9, 1);
  int32_t l = -1, r = -1, t = -1, b = -1;
  ASSERT_EQ(QvMenuPictureBounds(&pic.p, &l, &r, &t, &b), 1);
  EXPECT_EQ((std::vector<int32_t>{l, r, t, b}), (std::vector<int32_t>{3, 6, 2, 5}));
  int32_t x = 0, y = 0;
  ASSERT_EQ(QvMenuPicturePlace(&pic.p, 100, 50, &x, &y), 1);
  EXPECT_EQ(x, 100 - 5);  // (3 + 6 + 1) / 2
  EXPECT_EQ(y, 50 - 6);
  QvMenuSpritePictureDraw(rig.frame.data(), &pic.p, 100, 50, 0);
  EXPECT_EQ(rig.Pixel(98, 46), 0x090909u);  // column 3, row 2
  EXPECT_EQ(rig.Pixel(101, 49), 0x090909u);  // the lowest opaque row on line 49
  EXPECT_EQ(rig.Lit(), 2);
}

TEST_F(MenuSprite, AFullyTransparentPoseDrawsNothing) {
  Pic pic(4, 4);
  pic.Set(1, 1, 200, 200, 200, 0);  // colour without a tone byte
  // The edges may be left out by passing null; the return value alone tells that there is no
  // opaque cell.
  EXPECT_EQ(QvMenuPictureBounds(&pic.p, nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(QvMenuPicturePlace(&pic.p, 10, 10, nullptr, nullptr), 0);
  QvMenuSpritePictureDraw(rig.frame.data(), &pic.p, 10, 10, 0);
  QvMenuSpritePictureDraw(rig.frame.data(), nullptr, 10, 10, 0);
  EXPECT_EQ(rig.Lit(), 0);
}

TEST_F(MenuSprite, DimHalvesBodyColoursWhileTheOverrideKeepsWeaponColours) {
  Pic pic(3, 1);
  // Three equal colours with different tones, so that only the tone can make the results differ.
  // 0x1F counts as index 15, so its upper four bits play no part.
  pic.Set(0, 0, 255, 128, 64, 12).Set(1, 0, 255, 128, 64, 13).Set(2, 0, 255, 128, 64, 0x1F);
  // The box is columns 0 to 2, whose middle is (0 + 2 + 1) / 2 = 1, so drawing at 1, 1 puts the
  // picture's corner at 0, 0.
  QvMenuSpritePictureDraw(rig.frame.data(), &pic.p, 1, 1, 1);
  // ((c >> 4) << 3) | (c >> 6): 255 -> 123, 128 -> 66, 64 -> 33; indices 13-15 are never halved.
  EXPECT_EQ(rig.Pixel(0, 0), uint32_t(123 << 16 | 66 << 8 | 33));
  EXPECT_EQ(rig.Pixel(1, 0), 0xFF8040u);
  EXPECT_EQ(rig.Pixel(2, 0), 0xFF8040u);
  // Full red, green and blue as 15-bit words with red in the lowest five bits; one pure channel
  // per word shows which word an index took.
  const uint16_t weapon[3] = {31, 31 << 5, 31 << 10};
  QvMenuSpritePaletteOverrideSet(weapon);
  QvMenuSpritePictureDraw(rig.frame.data(), &pic.p, 1, 1, 1);
  // Index 12 lies below the three weapon indices, so the override passes it by and it is still
  // halved.
  EXPECT_EQ(rig.Pixel(0, 0), uint32_t(123 << 16 | 66 << 8 | 33));
  EXPECT_EQ(rig.Pixel(1, 0), 0xFF0000u);  // index 13: word 0
  EXPECT_EQ(rig.Pixel(2, 0), 0x0000FFu);  // index 15: word 2
}

TEST_F(MenuSprite, TheLineMaskHidesLinesWhoseByteIsZero) {
  Pic pic(1, 3);
  pic.Set(0, 0, 9, 0, 0, 1).Set(0, 1, 9, 0, 0, 1).Set(0, 2, 9, 0, 0, 1);
  std::vector<uint8_t> mask(224, 1);
  mask[11] = 0;
  QvMenuSpriteLineMaskSet(mask.data());
  QvMenuSpritePictureDraw(rig.frame.data(), &pic.p, 5, 13, 0);  // lines 10-12
  EXPECT_NE(rig.Pixel(5, 10), 0u);
  EXPECT_EQ(rig.Pixel(5, 11), 0u);
  EXPECT_NE(rig.Pixel(5, 12), 0u);
  QvMenuSpriteLineMaskSet(nullptr);
  QvMenuSpritePictureDraw(rig.frame.data(), &pic.p, 5, 1, 0);  // lines -2 to 0
  EXPECT_EQ(rig.Lit(), 3);
}

// Sheet records: a count of sequences, then per sequence n and n entries of 5 bytes.
TEST_F(MenuSprite, SequencesAreFoundByWalkingTheCounts) {
  // Sequence 0 has its count at byte 1 and one entry in bytes 2 to 6; sequence 1 has its count at
  // byte 7 and two entries in bytes 8 to 17. The leading 3 promises one sequence more than the 18
  // bytes hold.
  const std::vector<uint8_t> sheet = {3, 1, 0, 4, 0, 0, 8, 2, 0, 6, 0, 0, 5, 0, 7, 0, 0, 5};
  rig.c.memberSheets[2] = sheet.data();
  rig.c.memberSheetSizes[2] = uint32_t(sheet.size());
  int32_t n = -1;
  const uint8_t* s0 = QvMenuMemberSequence(&rig.c, 2, 0, &n);
  ASSERT_NE(s0, nullptr);
  EXPECT_EQ(n, 1);
  // The pointer is to the first entry, past the count byte, and byte 1 of an entry is the pose;
  // the second entry's pose is therefore at 5 + 1 = 6.
  EXPECT_EQ(s0[1], 4);
  const uint8_t* s1 = QvMenuMemberSequence(&rig.c, 2, 1, &n);
  ASSERT_NE(s1, nullptr);
  EXPECT_EQ(n, 2);
  EXPECT_EQ(s1[1], 6);
  EXPECT_EQ(s1[6], 7);
  // Sequence 2 would run past the record (it holds no count byte).
  EXPECT_EQ(QvMenuMemberSequence(&rig.c, 2, 2, &n), nullptr);
  // The count was 2 after the call before, so 0 shows that a refused lookup clears it.
  EXPECT_EQ(n, 0);
  EXPECT_EQ(QvMenuMemberSequence(&rig.c, 2, 3, &n), nullptr);
  EXPECT_EQ(QvMenuMemberSequence(&rig.c, 2, -1, &n), nullptr);
  EXPECT_EQ(QvMenuMemberSequence(&rig.c, 7, 0, &n), nullptr);
  EXPECT_EQ(QvMenuMemberSequence(&rig.c, 1, 0, &n), nullptr);  // no sheet
  // One byte leaves room for the number of sequences but not for the first sequence's own count.
  rig.c.memberSheetSizes[2] = 1;
  EXPECT_EQ(QvMenuMemberSequence(&rig.c, 2, 0, &n), nullptr);
  rig.c.memberSheetSizes[2] = 11;  // sequence 1's second entry cut
  EXPECT_EQ(QvMenuMemberSequence(&rig.c, 2, 1, &n), nullptr);
  EXPECT_EQ(QvMenuMemberSequence(nullptr, 2, 0, &n), nullptr);
}

// Member 3's idle pose (sequence 0's first entry) is 4; pose 9 is taller and
// offset; party frames come from a table.
struct MemberSprite : MenuSprite {
  // Each picture has its own grey, 1, 2 or 3, so a pixel's value tells which of them was drawn.
  Pic idle{4, 4}, menuPic{4, 4}, tall{6, 8};
  std::vector<uint8_t> sheet = {1, 1, 0, 4, 0, 0, 8};
  // The frame callback captures nothing and gets no user pointer, so it reaches the running test's
  // pictures through this.
  static MemberSprite* self;
  static int32_t posed;
  void SetUp() override {
    self = this;
    posed = 0;
    idle.Set(1, 3, 1, 1, 1, 1);
    menuPic.Set(1, 3, 2, 2, 2, 1);
    tall.Set(2, 7, 3, 3, 3, 1).Set(3, 7, 3, 3, 3, 14);
    rig.c.memberPictures[3] = &menuPic.p;
    rig.c.memberSheets[3] = sheet.data();
    rig.c.memberSheetSizes[3] = uint32_t(sheet.size());
    rig.c.partyFrame = [](int32_t member, int32_t frame, int32_t* ox, int32_t* oy) -> const QvSheetPicture* {
      if (member != 3) return nullptr;
      // The comma expression stores both offsets before it yields the picture. A pose without a
      // picture returns null and leaves the offsets alone.
      if (frame == 4) return *ox = 10, *oy = 20, &self->idle.p;
      if (frame == 9) return *ox = 11, *oy = 16, &self->tall.p;
      return nullptr;
    };
  }
};
MemberSprite* MemberSprite::self;
int32_t MemberSprite::posed;

TEST_F(MemberSprite, TheIdlePoseDrawsTheMenuPicture) {
  // Pose 4 is the idle pose named by the sheet, so the menu picture's value 2 is expected here and
  // not the idle frame's 1.
  QvMenuMemberSpriteFrameDraw(&rig.c, rig.frame.data(), 3, 4, 50, 60, 0);
  EXPECT_EQ(rig.Pixel(50, 59), 0x020202u);  // (1, 3), box column 1: column 0 at 49, row 0 at 56
  EXPECT_EQ(rig.Lit(), 1);
}

TEST_F(MemberSprite, AnotherPoseIsShiftedToStandWhereTheIdlePoseStands) {
  // The sideways shift compares the middles of the two frames plus their x offsets, the downward
  // one their bottom edges plus their y offsets.
  QvMenuMemberSpriteFrameDraw(&rig.c, rig.frame.data(), 3, 9, 50, 60, 0);
  // dx = 6/2 + 11 - 4/2 - 10 = 2; dy = 8 + 16 - 4 - 20 = 0. Box columns 2..3:
  // column 0 at 52 - 3 = 49; bottom row 7 stands on line 59.
  EXPECT_EQ(rig.Pixel(51, 59), 0x030303u);
  EXPECT_EQ(rig.Pixel(52, 59), 0x030303u);
  EXPECT_EQ(rig.Lit(), 2);
  rig.frame.assign(rig.frame.size(), 0);
  QvMenuMemberSpriteFrameDraw(&rig.c, rig.frame.data(), 3, 5, 50, 60, 0);  // no such pose: the menu picture
  EXPECT_EQ(rig.Pixel(50, 59), 0x020202u);
}

TEST_F(MemberSprite, TheCurrentPoseAndWeaponColoursComeFromTheSpriteState) {
  QvMenuSpriteLook look{};
  look.pose = [](void*, const QvMenuContext*, int32_t member) { return member == 3 ? 9 : 0; };
  // The return value says whether the colours count; the words are filled in either way.
  look.weaponColours = [](void*, int32_t member, uint16_t out[3]) {
    out[0] = 0, out[1] = 31 << 5, out[2] = 0;
    return member == 3 ? 1 : 0;
  };
  QvMenuSpriteLookSet(&look);
  QvMenuMemberSpriteDraw(&rig.c, rig.frame.data(), 3, 50, 60, 1);  // dimmed
  EXPECT_EQ(rig.Pixel(51, 59), 0u);         // tone 1 halved: 3 -> 0
  EXPECT_EQ(rig.Pixel(52, 59), 0x00FF00u);  // tone 14 keeps its weapon colour at full strength
  EXPECT_EQ(QvMenuPrimStateGet()->paletteOverride, nullptr);  // for that drawing only
  // A palette the screen set wins over the weapon colours.
  const uint16_t red[3] = {31, 31, 31};
  // The state keeps this very pointer, as the last check shows, so the array must live as long as
  // drawings may use it.
  QvMenuSpritePaletteOverrideSet(red);
  QvMenuMemberSpriteDraw(&rig.c, rig.frame.data(), 3, 50, 60, 0);
  EXPECT_EQ(rig.Pixel(52, 59), 0xFF0000u);
  EXPECT_EQ(QvMenuPrimStateGet()->paletteOverride, red);
}

TEST_F(MemberSprite, WithoutALookThePoseAndWeaponColoursComeFromTheMenuSprites) {
  QvTestNotes notes;
  QvMenuSpritesTestReset();
  QvMenuSpriteLookSet(nullptr);
  QvMenuMemberSpriteDraw(&rig.c, rig.frame.data(), 3, 50, 60, 0);  // never set up: pose 0, the menu picture
  EXPECT_EQ(rig.Pixel(50, 59), 0x020202u);
  QvMenuSpriteState* s = QvMenuSpriteStateGet();
  // Pose and weapon colours now come from the shared sprite state, which is why the test resets
  // that state at both ends.
  s->records[3].pose = 9;
  s->weaponLoaded = 1;
  s->weaponColours[3][1] = 31 << 5;
  rig.frame.assign(rig.frame.size(), 0);
  QvMenuMemberSpriteDraw(&rig.c, rig.frame.data(), 3, 50, 60, 0);
  EXPECT_EQ(rig.Pixel(51, 59), 0x030303u);
  EXPECT_EQ(rig.Pixel(52, 59), 0x00FF00u);  // tone 14: the member's second weapon colour
  EXPECT_EQ(notes.Count("[menu] NOT PORTED: QvMenuSpriteFrame (the current pose is 0)\n"), 0);
  // Member 7, a null context and a null frame must each add nothing, so the two pixels of the
  // drawing before are still the only ones lit.
  QvMenuMemberSpriteDraw(&rig.c, rig.frame.data(), 7, 50, 60, 0);
  QvMenuMemberSpriteDraw(nullptr, rig.frame.data(), 3, 50, 60, 0);
  QvMenuMemberSpriteDraw(&rig.c, nullptr, 3, 50, 60, 0);
  EXPECT_EQ(rig.Lit(), 2);
  QvMenuSpritesTestReset();
}

TEST(MenuSpriteWant, AskTheMemberOfAPartyEntry) {
  std::vector<std::pair<int32_t, int32_t>> wants;
  QvMenuDraw d{};
  d.user = &wants;
  d.spriteWant = [](void* u, int32_t member, int32_t sequence) {
    static_cast<std::vector<std::pair<int32_t, int32_t>>*>(u)->emplace_back(member, sequence);
  };
  QvMenuDrawSet(&d);
  QvWram* w = QvWramCreate();
  // The party order holds a member number per entry, and 0x80 marks an empty one. Entries 0 and 8
  // give members 5 and 2, while 8 is the last entry that is read.
  QvWramWrite8(w, 0x7E2980 + 0, 5);
  QvWramWrite8(w, 0x7E2980 + 1, 0x80);
  QvWramWrite8(w, 0x7E2980 + 8, 2);
  QvMenuSpriteWantSet(w, 0, 11);
  QvMenuSpriteWantSet(w, 1, 11);  // empty
  QvMenuSpriteWantSet(w, 8, 1);
  QvMenuSpriteWantSet(w, 9, 1);  // past the party order
  QvMenuSpriteWantSet(nullptr, 0, 1);
  EXPECT_EQ(wants, (std::vector<std::pair<int32_t, int32_t>>{{5, 11}, {2, 1}}));
  QvWramFree(w);
  // The drawing table points at this test's local list, so it is taken out before the list goes.
  QvMenuDrawTestReset();
}

}  // namespace
