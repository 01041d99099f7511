// The shop's step over a fake shop machine: the input record it is handed
// (L and R not on the first input frame), the sounds of its events, its
// trace line, the close when it is done, and the stand-in without a machine.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio/sound_mailbox.h"
#include "field/wram.h"
#include "menu/menu_services.h"
#include "run/menu_screens2.h"
#include "run/menu_shell.h"
#include "tests/support/menu_rig.h"
#include "tests/support/temp_files.h"

namespace {

// The test sets answer and nextState before a frame and reads inputs and w after it. Both settings
// stay in force for later frames until the test changes them.
struct ShopFake {
  std::vector<QvShopInput> inputs;
  QvShopEvents answer{};
  int32_t nextState = -1;  // -1 keeps the state
  const QvWram* w = nullptr;
};

void ShopStep(void* user, QvShopState* shop, QvWram* w, const uint8_t*, int32_t, const QvShopInput* in,
              QvShopEvents* out) {
  ShopFake* f = static_cast<ShopFake*>(user);
  f->inputs.push_back(*in);
  f->w = w;
  // The step must hand over the same shop record that QvMenuShopStateGet returns, since the trace
  // test fills it through that call.
  EXPECT_EQ(shop, QvMenuShopStateGet());
  if (f->nextState >= 0) shop->state = f->nextState;
  *out = f->answer;
}

struct ShopRig : QvTestMenuRig {
  ShopFake fake;

  explicit ShopRig(bool machine = true) {
    // The shop state is reached through a call without arguments, so it lives outside the rig. It
    // is reset here and again in the destructor to keep one test's state out of the next.
    QvMenuShopTestReset();
    if (machine) {
      QvMenuServices s{};
      // The fake is reached by its address inside this rig, so the rig must stay in place while
      // frames run.
      s.user = &fake;
      s.shopStep = ShopStep;
      QvMenuServicesSet(&s);
    }
    run->menu.screen = kQvScreenShop;
    run->menu.shop = 1;
    // With openFrame at 20, a counter of 21 is the first input frame. The default of 30 puts tests
    // past it.
    run->menu.openFrame = 20;
    run->menu.openCounter = 30;
  }
  ~ShopRig() { QvMenuShopTestReset(); }

  // Runs one menu step. The held buttons go in as pad, while newly is written to memory for L and
  // R: 0x20 reads as L and 0x10 as R.
  std::vector<std::string> Frame(uint16_t pad, uint8_t newly = 0) {
    QvWramWrite8(w, 0x7E0D76, 0);
    QvWramWrite8(w, 0x7E00F0, newly);
    std::vector<std::string> out;
    for (const std::string& line : Step(QvMenuScreenStep, pad)) out.push_back(QvTestMenuSound(line));
    return out;
  }
};

TEST(Shop, TheInputRecordCarriesThePressesAndLAndROnlyAfterTheFirstFrame) {
  ShopRig rig;
  rig.run->menu.openCounter = 21;  // the first input frame
  rig.Frame(kQvPadA | kQvPadUp | kQvPadRight, 0x30);
  rig.run->menu.openCounter = 22;
  rig.Frame(kQvPadB | kQvPadDown | kQvPadLeft, 0x30);
  // B is held from the frame before, so b drops to 0. L has its bit set again and still reads 1,
  // because it comes from the memory byte and not from a comparison of pads.
  rig.Frame(kQvPadB, 0x20);
  ASSERT_EQ(rig.fake.inputs.size(), 3u);
  const QvShopInput& a = rig.fake.inputs[0];
  EXPECT_EQ((std::vector<int32_t>{a.a, a.b, a.l, a.r, a.up, a.down, a.left, a.right}),
            (std::vector<int32_t>{1, 0, 0, 0, 1, 0, 0, 1}));
  const QvShopInput& b = rig.fake.inputs[1];
  EXPECT_EQ((std::vector<int32_t>{b.a, b.b, b.l, b.r, b.up, b.down, b.left, b.right}),
            (std::vector<int32_t>{0, 1, 1, 1, 0, 1, 1, 0}));
  const QvShopInput& c = rig.fake.inputs[2];  // B still held: not pressed
  EXPECT_EQ((std::vector<int32_t>{c.a, c.b, c.l, c.r}), (std::vector<int32_t>{0, 0, 1, 0}));
  EXPECT_EQ(rig.fake.w, rig.w);
}

TEST(Shop, EachReportedEventPostsItsEffectUnderItsTag) {
  ShopRig rig;
  // Three of the four slots count. Code 0x55 takes the trade tag, 0x01 the buzz and 0x07 the blip;
  // after the first is posted, the other two in the same frame are throttled.
  rig.fake.answer = QvShopEvents{{0x55, 0x01, 0x07, 0x00}, 3, 0};
  EXPECT_EQ(rig.Frame(0), (std::vector<std::string>{"shop-trade 18:55 posted", "shop-buzz 18:01 THROTTLED",
                                                     "shop-blip 18:07 THROTTLED"}));
  // The code throttled a frame ago goes through when it comes first in a new frame.
  rig.fake.answer = QvShopEvents{{0x01, 0, 0, 0}, 1, 0};
  EXPECT_EQ(rig.Frame(0), (std::vector<std::string>{"shop-buzz 18:01 posted"}));
  EXPECT_EQ(rig.run->menu.closeRequest, 0);
}

TEST(Shop, AReportOfMoreThanFourEventsPostsFour) {
  ShopRig rig;
  // The record has four slots, so a count of 9 must be cut to 4 to keep the reads inside it. A
  // count of -1 posts nothing.
  rig.fake.answer = QvShopEvents{{2, 3, 4, 5}, 9, 0};
  EXPECT_EQ(rig.Frame(0).size(), 4u);
  rig.fake.answer = QvShopEvents{{2, 3, 4, 5}, -1, 0};
  EXPECT_TRUE(rig.Frame(0).empty());
}

TEST(Shop, TheTraceNamesAChangeOfStateOrEvents) {
  ShopRig rig;
  QvTestEnv trace{"QV_SHOPTRACE", "1"};
  rig.run->frame = 412;
  QvShopState* s = QvMenuShopStateGet();
  *s = QvShopState{};
  s->state = 1;
  s->cell = 3;
  s->id = 0x4A;
  s->quantity = 2;
  s->maximum = 9;
  s->total = 300;
  for (uint32_t i = 0; i < 3; i++) {
    // The three gold bytes are stored low byte first, so 10 11 12 prints as 121110. The bag bytes
    // print in address order, ids before the slash and amounts after it.
    QvWramWrite8(rig.w, 0x7E2C53 + i, uint8_t(0x10 + i));
    QvWramWrite8(rig.w, 0x7E2400 + i, uint8_t(0xA0 + i));
    QvWramWrite8(rig.w, 0x7E2500 + i, uint8_t(0x05 + i));
  }
  rig.Frame(0);
  EXPECT_EQ(rig.printed.find("shop:"), std::string::npos);  // nothing changed
  rig.fake.nextState = 2;
  rig.Frame(0);
  EXPECT_EQ(rig.printed,
            "shop: f412 sub 1->2 cell=3 id=4A qty=2 max1=9 total=300 gold=121110 bag=A0A1A2/050607 sfx=0\n");
  // The state stays at 2 here, so the event alone brings out the line, with 2->2 and sfx=1.
  rig.fake.answer = QvShopEvents{{0x55, 0, 0, 0}, 1, 0};
  rig.Frame(0);
  EXPECT_NE(rig.printed.find("shop: f412 sub 2->2 cell=3 id=4A qty=2 max1=9 total=300 gold=121110 "
                             "bag=A0A1A2/050607 sfx=1\n"),
            std::string::npos);
}

TEST(Shop, WithoutTheTraceSwitchNothingIsPrinted) {
  ShopRig rig;
  rig.fake.nextState = 5;
  rig.Frame(0);
  EXPECT_EQ(rig.printed.find("shop:"), std::string::npos);
}

TEST(Shop, TheFinishedFlagAsksForTheClose) {
  ShopRig rig;
  // No events and only the last field set, so the close request comes from that flag alone.
  rig.fake.answer = QvShopEvents{{0, 0, 0, 0}, 0, 1};
  rig.Frame(0);
  EXPECT_EQ(rig.run->menu.closeRequest, 1);
}

// With no shop step registered, A leaves the shop open and B asks for the close. The note is
// counted over both frames and must appear once.
TEST(Shop, WithoutTheMachineBLeavesTheShopAndTheStandInSpeaksOnce) {
  ShopRig rig(false);
  QvTestNotes notes;
  rig.Frame(kQvPadA);
  EXPECT_EQ(rig.run->menu.closeRequest, 0);
  rig.Frame(kQvPadB);
  EXPECT_EQ(rig.run->menu.closeRequest, 1);
  EXPECT_EQ(notes.Count("[menu] NOT PORTED: QvShopStep\n"), 1);
}

}  // namespace
