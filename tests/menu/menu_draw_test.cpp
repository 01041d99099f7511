/*
 * Checks how the menu drawing calls behave with a filled slot and with an empty one. A filled slot
 * receives the call with its user pointer and arguments; an empty page slot falls back to the "Not
 * Implemented" page and writes one note with its name, while an empty overlay slot writes the note
 * and leaves the frame alone. The drawing table is shared by the tests, so each test that fills or
 * exercises it resets it. The table of page calls below drives two of the tests and ties each
 * function name to its screen number.
 */
#include "menu/menu_draw.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/temp_files.h"

TEST(MenuDraw, ASetSlotIsCalledWithItsUserAndArguments) {
  struct Seen {
    int32_t screen = -1, option = -1;
  } seen;
  QvMenuDraw d{};
  d.user = &seen;
  // A lambda without captures converts to the plain function pointer the slot needs, so it reaches
  // the local record through the user pointer.
  d.chromeDraw = [](void* user, uint8_t*, int32_t screen, int32_t option, int32_t) {
    static_cast<Seen*>(user)->screen = screen;
    static_cast<Seen*>(user)->option = option;
  };
  QvMenuDrawSet(&d);
  QvTestNotes notes;
  std::vector<uint8_t> frame(kQvMenuFrameWidth * kQvMenuFrameHeight * 3, 0);
  QvMenuChromeDraw(frame.data(), 4, 3, 0);
  EXPECT_EQ(seen.screen, 4);
  EXPECT_EQ(seen.option, 3);
  // A filled slot must not write the note of an empty one.
  EXPECT_EQ(notes.text, "");
  // The table still holds a pointer to the local record, so it is emptied before that record goes
  // out of scope.
  QvMenuDrawTestReset();
}

namespace {
using Frame = std::vector<uint8_t>;
Frame Blank() { return Frame(size_t(kQvMenuFrameWidth * kQvMenuFrameHeight * 3), 0); }
// The expected page comes from the text drawing itself, so the comparison keeps holding if the
// wording or its place changes.
Frame NotImplementedPage() {
  Frame f = Blank();
  QvMenuUnimplementedText(f.data());
  return f;
}

// Each screen's page drawing, called with a blank frame and the screen it draws.
struct PageCall {
  // Must be spelled exactly as the note spells it, since the test builds the expected note from
  // this string.
  const char* name;
  int32_t screen;
  void (*draw)(uint8_t* frame);
};
// Arguments shared by the calls below. An empty slot is judged by its page, note and screen
// number, so the values carry no meaning of their own.
const int32_t kIds[1] = {1}, kCounts[1] = {1}, kThree[3] = {}, kSix[6] = {};
const uint8_t kSlots[9] = {};
// A page added to the drawing table needs a row here to be covered by both fallback tests. The
// context is null throughout, which the fallback has to accept.
const PageCall kPages[] = {
    {"QvMenuEquipMemberDraw", 1, [](uint8_t* f) { QvMenuEquipMemberDraw(nullptr, f, 0, 0, 1, 0); }},
    {"QvMenuEquipMemberScrollDraw", 1, [](uint8_t* f) { QvMenuEquipMemberScrollDraw(nullptr, f, 0, 1, 4, 0, 0, 0); }},
    {"QvMenuEquipSlideInDraw", 1, [](uint8_t* f) { QvMenuEquipSlideInDraw(nullptr, f, 0, 0, 1); }},
    {"QvMenuEquipSlideBackDraw", 1, [](uint8_t* f) { QvMenuEquipSlideBackDraw(nullptr, f, 0, 0, 0, 0); }},
    {"QvMenuEquipGearDraw", 1, [](uint8_t* f) { QvMenuEquipGearDraw(nullptr, f, 0, 0, 0, kIds, kCounts, 1); }},
    {"QvMenuEquipListSlideDraw", 1, [](uint8_t* f) { QvMenuEquipListSlideDraw(nullptr, f, 0, 0, 8, 1); }},
    {"QvMenuEquipListDraw", 1,
     [](uint8_t* f) { QvMenuEquipListDraw(nullptr, f, 0, 0, kIds, kCounts, 1, 0, 0, 1, 1, 0, -1, 0); }},
    {"QvMenuItemsDraw", 2, [](uint8_t* f) { QvMenuItemsDraw(nullptr, f, 0, 0, -1, 0, 3, 0, 1, 0, 0, 0); }},
    {"QvMenuTechsDraw", 3, [](uint8_t* f) { QvMenuTechsDraw(nullptr, f, 0, 0, 0, 0, -1, 0, 0, 24, 0); }},
    {"QvMenuTechTargetDraw", 3,
     [](uint8_t* f) {
       QvMenuTechTargetDraw(nullptr, f, 0, 0, 0, 0, kThree, kThree, 0, 0, -1, 0, 0, kSix, 0, 24, 0);
     }},
    {"QvMenuConfigDraw", 4, [](uint8_t* f) { QvMenuConfigDraw(nullptr, f, 0, 0, 0, 0, 0); }},
    {"QvMenuFormDraw", 5, [](uint8_t* f) { QvMenuFormDraw(nullptr, f, 0, -1, kSlots, 0); }},
    {"QvMenuExchangeDraw", 7, [](uint8_t* f) { QvMenuExchangeDraw(nullptr, f, 0); }},
    {"QvShopDraw", 12, [](uint8_t* f) { QvShopDraw(nullptr, f, nullptr); }},
    {"QvMenuAtbSelectDraw", 13, [](uint8_t* f) { QvMenuAtbSelectDraw(f, 0, 16, -1); }},
};
}  // namespace

// A screen whose page is not drawn yet shows the "Not Implemented" page,
// and its stand-in says so once however often it is called.
TEST(MenuDraw, AnEmptyPageSlotShowsTheNotImplementedPageAndSaysItsNameOnce) {
  const Frame page = NotImplementedPage();
  for (const PageCall& p : kPages) {
    QvMenuDrawTestReset();
    QvTestNotes notes;
    Frame frame = Blank();
    // Drawing twice shows both halves of the rule: the page comes out the same over itself, and
    // the second call adds no second note.
    p.draw(frame.data());
    p.draw(frame.data());
    EXPECT_TRUE(frame == page) << p.name;
    EXPECT_EQ(notes.Count(std::string("[menu] NOT PORTED: ") + p.name + "\n"), 1) << p.name;
  }
  QvMenuDrawTestReset();
}

// The page goes through QvMenuUnimplementedDraw, so a drawing filled into
// that slot hears each page's screen number.
TEST(MenuDraw, AnEmptyPageSlotAsksForTheNotImplementedPageOfItsScreen) {
  // Static because the lambda captures nothing and this test leaves the user pointer unset.
  static int32_t heard;
  QvMenuDraw d{};
  d.unimplementedDraw = [](void*, const QvMenuContext*, uint8_t*, int32_t screen) { heard = screen; };
  for (const PageCall& p : kPages) {
    QvMenuDrawSet(&d);
    // No page has screen -1, so a call that never reaches the slot fails instead of matching the
    // number left by the page before it.
    heard = -1;
    Frame frame = Blank();
    p.draw(frame.data());
    EXPECT_EQ(heard, p.screen) << p.name;
    // The fake draws nothing, so a frame still zero in full shows that the page wrote no pixels
    // besides asking for the fallback.
    EXPECT_EQ(std::count(frame.begin(), frame.end(), 0), long(frame.size())) << p.name;
  }
  QvMenuDrawTestReset();
}

// The overlays drawn over a page and the other slots draw nothing and
// answer neutrally.
TEST(MenuDraw, EmptyOverlaySlotsDrawNothingAnswerNeutrallyAndSayTheirNameOnce) {
  QvMenuDrawTestReset();
  QvTestNotes notes;
  Frame frame = Blank();
  // Two rounds, so that a note repeated on the second call would be counted.
  for (int i = 0; i < 2; i++) {
    QvMenuScrollBarDraw(nullptr, frame.data(), 1);
    QvMenuItemInfoDraw(nullptr, frame.data(), 1);
    QvMenuItemTargetDraw(nullptr, frame.data(), 0, kThree, kThree, 0, 0, kSix, 0, -1);
    QvMenuTechMemberScrollDraw(nullptr, frame.data(), 0, 1, 4, 0);
  }
  EXPECT_EQ(std::count(frame.begin(), frame.end(), 0), long(frame.size()));
  for (const char* name : {"QvMenuScrollBarDraw", "QvMenuItemInfoDraw", "QvMenuItemTargetDraw",
                           "QvMenuTechMemberScrollDraw"})
    EXPECT_EQ(notes.Count(std::string("[menu] NOT PORTED: ") + name + "\n"), 1) << name;
  // An overlay must not fall back to the "Not Implemented" page, which would write over the page
  // beneath it.
  EXPECT_EQ(notes.Count("[menu] NOT PORTED: QvMenuUnimplementedDraw\n"), 0);
}

TEST(MenuDraw, TheNotImplementedTextStaysInsideTheFrameAndANullFrameIsSafe) {
  std::vector<uint8_t> frame(kQvMenuFrameWidth * kQvMenuFrameHeight * 3, 0);
  QvMenuUnimplementedText(frame.data());
  QvMenuUnimplementedText(nullptr);
  long lit = 0;
  // Counts bytes, not pixels: a white pixel adds three, so a count such as 301 would mean a pixel
  // with only some of its channels set.
  for (uint8_t b : frame) lit += b == 0xFF;
  EXPECT_GT(lit, 0);
  EXPECT_EQ(lit % 3, 0);  // whole white pixels
}
