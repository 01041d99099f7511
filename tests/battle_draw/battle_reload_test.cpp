// The staged reload after a battle: each part bit does what the location
// load's own routine does to the image, at the battle's destinations, and
// the ROM parts do nothing without a ROM.
#include "battle_draw/battle_reload.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "data/rom_image.h"
#include "field/chest_records.h"
#include "field/door_list.h"
#include "field/host_field.h"
#include "field/location_load.h"
#include "field/location_packets.h"
#include "field/wram.h"
#include "render/vram_image.h"
#include "support/synthetic_battle.h"
#include "support/synthetic_location_rom.h"
#include "support/temp_files.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Lets unique_ptr hand each image back through QvWramFree, the counterpart of QvWramCreate,
// instead of delete.
struct WramFree {
  void operator()(QvWram* w) const { QvWramFree(w); }
};
using WramPtr = std::unique_ptr<QvWram, WramFree>;

// Test bytes that differ from one 256-byte block to the next: i * 11 alone repeats every 256
// entries, so i >> 8 shifts each block. Entry 0 is seed and entry 256 is seed + 1, which makes
// data copied from the wrong block show up.
Bytes Seq(size_t n, uint8_t seed) {
  Bytes b(n);
  for (size_t i = 0; i < n; i++) b[i] = uint8_t(seed + i * 11 + (i >> 8));
  return b;
}

Bytes Image(QvWram* w) { return Bytes(QvWramBytes(w), QvWramBytes(w) + kQvWramSize); }

// Holds two images that start out equal: w takes the reload under test, while want is built by
// calling the location load's routines directly.
class BattleReload : public ::testing::Test {
 public:
  QvTestLocation loc;
  WramPtr w{QvWramCreate()};
  WramPtr want{QvWramCreate()};

  void SetUp() override {
    QvRomTestReset();
    QvVramImageTestReset();
    // Both streams are longer than the windows checked at the end of the first test (4096 and 2048
    // bytes), so each window is filled from packet data alone.
    loc.tile_asm = Seq(5000, 0xA1);
    loc.bg3_asm = Seq(3000, 0xA3);
    QvTestMap m;
    m.settings = {0x51, 0x80, 0x12, 0x34, 0x9B, 0x37};
    for (int i = 0; i < 512; i++) m.layers[0].push_back(uint8_t(1 + i * 3));
    for (int i = 0; i < 1024; i++) m.layers[1].push_back(uint8_t(0x80 + i * 5));
    for (int i = 0; i < 256; i++) m.layers[2].push_back(uint8_t(0x40 ^ i));
    m.properties = {0x12, 0x34, 0x56, 0x90, 0x0C, 0x0D, 0xFF};
    loc.map_packet = QvTestMapBytes(m);
    // The same nonzero fill goes into both images, so a byte changed in only one of them fails the
    // whole-image comparison.
    for (uint32_t i = 0; i < kQvWramSize; i++) w->bytes[i] = want->bytes[i] = uint8_t(i * 7);
    // An opened door in the list for the door part.
    QvWramWrite16(w.get(), 0x7F1CC8, 0x0102);
    QvWramWrite16(w.get(), 0x7F1CCA, 0x8000);
    QvWramWrite16(want.get(), 0x7F1CC8, 0x0102);
    QvWramWrite16(want.get(), 0x7F1CCA, 0x8000);
  }
  // The installed ROM is shared state outside the fixture and would otherwise reach the next test.
  void TearDown() override { QvRomTestReset(); }
  void WithRom() {
    QvTestRom rom = QvTestRomMake();
    QvTestLocationPut(rom, loc);
    ASSERT_EQ(QvTestBattleRomInstall(rom), 1);
  }
};

TEST_F(BattleReload, EachPartIsItsLoadAtTheBattlesDestination) {
  WithRom();
  int32_t len = 0;
  const uint8_t* rom = QvRomImageGet(&len);
  ASSERT_NE(rom, nullptr);
  struct Case {
    const char* name;
    int32_t parts;
  };
  for (const Case c : {Case{"Map", kQvBattleReloadMap}, Case{"TileAsm", kQvBattleReloadTileAsm},
                       Case{"Bg3Asm", kQvBattleReloadBg3Asm}, Case{"Chests", kQvBattleReloadChests},
                       Case{"Doors", kQvBattleReloadDoors}, Case{"All", kQvBattleReloadAll}}) {
    // Every case needs fresh images, or the parts of the case before would still be in them. SetUp
    // also drops the ROM, so it is installed again and its pointer fetched anew.
    SetUp();
    WithRom();
    rom = QvRomImageGet(&len);
    const uint32_t l = loc.location;
    // The bits are tested one by one, so All passes through every branch and want collects the
    // five parts in this order.
    if (c.parts & kQvBattleReloadMap) {
      EXPECT_EQ(QvPacketMapLoad(rom, len, l, want.get()), 1) << c.name;
      QvFieldZoneMapBuild(want.get(), int32_t(l));
    }
    if (c.parts & kQvBattleReloadTileAsm) QvPacketTileAsmLoad(rom, len, l, want->bytes + 0xB000);
    if (c.parts & kQvBattleReloadBg3Asm) QvPacketBg3AsmLoad(rom, len, l, want->bytes + 0xC000);
    if (c.parts & kQvBattleReloadChests) QvFieldChestsMark(want.get(), QvWramBank7F(QvWramGet()), int32_t(l));
    if (c.parts & kQvBattleReloadDoors) QvDoorListReopen(want.get(), "battle", 0);
    QvBattleHostReloadPart(w.get(), int32_t(l), c.parts);
    EXPECT_TRUE(Image(w.get()) == Image(want.get())) << c.name;
  }
  // The reload did change the image where a load writes.
  EXPECT_EQ(Bytes(w->bytes + 0xB000, w->bytes + 0xC000), Bytes(loc.tile_asm.begin(), loc.tile_asm.begin() + 4096));
  // All is the loop's last case, so w still holds both windows here.
  EXPECT_EQ(Bytes(w->bytes + 0xC000, w->bytes + 0xC800), Bytes(loc.bg3_asm.begin(), loc.bg3_asm.begin() + 2048));
}

TEST_F(BattleReload, WithoutARomTheRomPartsDoNothing) {
  const Bytes before = Image(w.get());
  // The door part is left out because it acts without a ROM, as the next test shows.
  QvBattleHostReloadPart(w.get(), int32_t(loc.location),
                         kQvBattleReloadMap | kQvBattleReloadTileAsm | kQvBattleReloadBg3Asm);
  EXPECT_TRUE(Image(w.get()) == before);
  // A null image has to be accepted with every part asked for; returning at all is the check.
  QvBattleHostReloadPart(nullptr, 0, kQvBattleReloadAll);
}

TEST_F(BattleReload, TheDoorPartNamesTheBattleAndTheFrame) {
  QvTestEnv list("QV_DOORLIST", "1");
  QvDoorListTestReset();
  // The frame number is global: it appears as f321 in the expected line and is set back to 0 at
  // the end.
  QvRenderFrameSet(321);
  testing::internal::CaptureStdout();
  QvBattleHostReloadPart(w.get(), int32_t(loc.location), kQvBattleReloadDoors);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out.find("doorlist: f321 C0/28E1 battle"), 0u) << out;
  QvRenderFrameSet(0);
  QvDoorListTestReset();
}

}  // namespace
