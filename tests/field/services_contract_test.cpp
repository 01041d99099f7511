// What the menus, the overworld and the cut-scenes rely on of the field
// engine: the work-RAM image's addressing, the game's frame and play-time
// counters, the party names, the sprite-slot reset, and neutral answers when
// there is no field state or work RAM.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "field/field_camera.h"
#include "field/field_state.h"
#include "field/field_tick.h"
#include "field/host_field.h"
#include "field/host_objects.h"
#include "field/host_party.h"
#include "field/host_requests.h"
#include "field/joypad.h"
#include "field/post_load_fill.h"
#include "field/vm_requests.h"
#include "field/window_shapes.h"
#include "field/wram.h"

namespace {

struct WramDeleter {
  void operator()(QvWram* w) const { QvWramFree(w); }
};
using WramPtr = std::unique_ptr<QvWram, WramDeleter>;

TEST(FieldServices, WorkRamIsTheByteArrayAtTheGamesAddresses) {
  WramPtr w(QvWramCreate());
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(QvWramBytes(w.get()), w->bytes);
  EXPECT_EQ(QvWramBank7F(w.get()), w->bytes + 0x10000);
  EXPECT_EQ(QvWramBank7F(nullptr), nullptr);
  struct Case {
    uint32_t addr;
    int32_t off;  // -1: dropped
  } cases[] = {{0x7E0000, 0}, {0x7E1E00, 0x1E00}, {0x7F0000, 0x10000}, {0x7FFFFF, 0x1FFFF},
               {0x800000, -1}, {0x7DFFFF, -1}, {0x001E00, -1}};
  for (const Case& c : cases) {
    uint8_t before[kQvWramSize];
    memcpy(before, w->bytes, sizeof before);
    QvWramWrite8(w.get(), c.addr, 0xA5);
    if (c.off >= 0) {
      EXPECT_EQ(w->bytes[c.off], 0xA5) << std::hex << c.addr;
      EXPECT_EQ(QvWramRead8(w.get(), c.addr), 0xA5);
      w->bytes[c.off] = before[c.off];
    }
    EXPECT_EQ(memcmp(before, w->bytes, sizeof before), 0) << std::hex << c.addr;
  }
}

// The game's NMI counter at $0158: the high byte keeps bits 0, 1 and 7.
TEST(FieldServices, FrameCounterKeepsTheGamesHighBits) {
  WramPtr w(QvWramCreate());
  struct Case {
    uint16_t before, after;
  } cases[] = {{0x0000, 0x0001}, {0x00FF, 0x0100}, {0x03FF, 0x0000}, {0x83FF, 0x8000}, {0x7CFF, 0x0100}};
  for (const Case& c : cases) {
    QvWramWrite16(w.get(), 0x7E0158, c.before);
    QvNmiCounterTick(w.get());
    EXPECT_EQ(QvWramRead16(w.get(), 0x7E0158), c.after) << std::hex << c.before;
  }
  QvNmiCounterTick(nullptr);
}

// Six counters at $0400-$0405 (60, 60, 10, 6, 10, 10); the last one's
// overflow sets $0406; $0407 stops the clock.
TEST(FieldServices, PlayTimeCarriesThroughItsSixCounters) {
  WramPtr w(QvWramCreate());
  struct Case {
    uint8_t before[6];
    uint8_t after[6];
    uint8_t done;
  } cases[] = {
      {{0, 0, 0, 0, 0, 0}, {1, 0, 0, 0, 0, 0}, 0},
      {{59, 0, 0, 0, 0, 0}, {0, 1, 0, 0, 0, 0}, 0},
      {{59, 59, 9, 5, 0, 0}, {0, 0, 0, 0, 1, 0}, 0},
      {{59, 59, 9, 5, 9, 9}, {0, 0, 0, 0, 0, 0}, 1},
  };
  for (const Case& c : cases) {
    memcpy(w->bytes + 0x400, c.before, 6);
    w->bytes[0x406] = 0;
    w->bytes[0x407] = 0;
    QvPlayTimeTick(w.get());
    EXPECT_EQ(memcmp(w->bytes + 0x400, c.after, 6), 0) << int(c.before[0]) << " " << int(c.before[5]);
    EXPECT_EQ(w->bytes[0x406], c.done);
  }
  memset(w->bytes + 0x400, 0, 6);
  w->bytes[0x407] = 1;
  QvPlayTimeTick(w.get());
  EXPECT_EQ(w->bytes[0x400], 0);
  QvPlayTimeTick(nullptr);
}

// The menus name members 0-6 (7 the time vehicle); other indices are empty.
TEST(FieldServices, PartyNamesAreEmptyOutsideTheTable) {
  for (int n : {-1, 8, 100}) EXPECT_STREQ(QvFieldPartyName(n), "") << n;
  for (int n = 0; n < 8; n++) EXPECT_NE(QvFieldPartyName(n), nullptr);
}

TEST(FieldServices, SpriteSlotResetFreesTheSlotTablesOfTheProcessImage) {
  QvWram* w = QvWramGet();
  memset(w->bytes + 0x0B80, 0x11, 0x40);
  EXPECT_EQ(QvFieldSpriteSlotsReset(), w);
  for (uint32_t a = 0x0B88; a <= 0x0BA5; a++) EXPECT_EQ(w->bytes[a], 0x80) << std::hex << a;
  EXPECT_EQ(w->bytes[0x0B87], 0x11);
  EXPECT_EQ(w->bytes[0x0BA6], 0x11);
}

// Without a field state every query answers neutrally and nothing crashes.
TEST(FieldServices, QueriesWithoutAFieldStateAnswerNeutrally) {
  EXPECT_EQ(QvFieldWram(nullptr), nullptr);
  EXPECT_EQ(QvFieldSpecialRequest(nullptr), -1);
  EXPECT_EQ(QvFieldSavePointRequest(nullptr), -1);
  EXPECT_EQ(QvFieldLoadScreenRequest(nullptr), -1);
  EXPECT_EQ(QvFieldNamingRequest(nullptr), -1);
  EXPECT_EQ(QvFieldExchangeRequest(nullptr), 0);
  EXPECT_EQ(QvFieldHostRequestPending(nullptr), 0);
  EXPECT_EQ(QvFieldControlFlag(nullptr), 0);
  int32_t a = 7, b = 7, c = 7;
  QvFieldPartySlots(nullptr, &a, &b, &c);
  EXPECT_EQ(a, -1);
  EXPECT_EQ(b, -1);
  EXPECT_EQ(c, -1);
  double x = 1, y = 1;
  EXPECT_EQ(QvFieldObjPosGet(nullptr, 0, &x, &y), 0);
  int32_t level = 0;
  EXPECT_EQ(QvFieldObjScriptPos(nullptr, 0, &level), -1);
  EXPECT_EQ(QvFieldObjCount(nullptr), 0);
  QvFieldSpecialRequestClear(nullptr);
  QvFieldNamingRequestClear(nullptr);
  QvFieldIrisBuild(nullptr, 0);
  QvFieldPolyWindowBuild(nullptr);
}

}  // namespace
