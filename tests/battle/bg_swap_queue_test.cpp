// The background swap queue: a set's blocks cut into chunks, one staged a
// frame and the one before queued, the palette part way through, and the
// exit sequence's hold.
#include "battle/bg_swap_queue.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "battle/battle_wram.h"
#include "battle/context_none.h"
#include "battle/end_paths.h"
#include "support/battle_ops_recorder.h"
#include "support/battle_frame_rig.h"
#include "support/battle_rom_fixture.h"
#include "support/effect_stage_rom.h"

namespace {

struct Rig {
  QvBattleFrameRig rig{3, 3};
  QvBattleContext* c = rig.ctx.get();
  QvWram* w = rig.w;
  Rig() {
    QvBattleNoneValues(c);
    QvBfxStateReset();
  }
  ~Rig() { QvBfxStateReset(); }
  uint8_t Get(uint32_t off) const { return QvBattleRd8(w, off); }
  void Set(uint32_t off, uint32_t v) { QvBattleWr8(w, off, v); }
  // Op 0xF2's request for set n.
  void Request(int32_t n) {
    Set(0xCD45, uint32_t(n));
    Set(0xCD44, 1);
  }
};

struct Popped {
  uint32_t address;
  int32_t len;
  std::vector<uint8_t> bytes;
};

std::vector<Popped> PopAll() {
  std::vector<Popped> out;
  Popped p{};
  const uint8_t* data = nullptr;
  while (QvBfxBgChunkPop(&p.address, &data, &p.len)) {
    p.bytes.assign(data, data + p.len);
    out.push_back(p);
  }
  return out;
}

// Calls until the request is cleared (at most limit); the chunks in the order
// they were queued.
std::vector<Popped> RunSwap(Rig& r, int32_t* calls, int32_t limit = 40) {
  std::vector<Popped> out;
  *calls = 0;
  do {
    QvBfxBgSwapQueue(r.c);
    ++*calls;
    for (const Popped& p : PopAll()) out.push_back(p);
  } while (r.Get(0xCD44) && *calls < limit);
  return out;
}

struct SizeCase {
  uint8_t big;
  std::vector<uint32_t> addresses;
};

class SwapChunks : public testing::TestWithParam<SizeCase> {};

TEST_P(SwapChunks, AFullSetStreamsInChunksOfTheSelectedSize) {
  const SizeCase& k = GetParam();
  QvTestRom rom = QvTestRomMake();
  QvTestBgSetFull(rom, 3);
  QvTestBattleRomInstall image(rom);
  Rig r;
  r.Set(0xCE0F, k.big);
  r.Request(3);
  int32_t calls = 0;
  const std::vector<Popped> got = RunSwap(r, &calls);
  ASSERT_EQ(got.size(), k.addresses.size());
  EXPECT_EQ(calls, int32_t(k.addresses.size()) + 1);  // c chunks take c + 1 calls
  const int32_t e = k.big ? 4096 : 1024;
  for (size_t i = 0; i < got.size(); i++) {
    EXPECT_EQ(got[i].address, k.addresses[i]) << i;
    const int32_t block = got[i].address >= 0x6800 ? 4 : int32_t((got[i].address - 0x2000) / 0x800);
    const int32_t off = 2 * int32_t(got[i].address - (block == 4 ? 0x6800 : 0x2000 + 0x800 * uint32_t(block)));
    EXPECT_EQ(got[i].len, block == 4 ? (e < 2048 ? e : 2048) : e) << i;
    EXPECT_EQ(got[i].bytes[0], QvTestBgPatternByte(block, off)) << i;
    EXPECT_EQ(got[i].bytes[got[i].len - 1], QvTestBgPatternByte(block, off + got[i].len - 1)) << i;
  }
  EXPECT_EQ(r.Get(0xCD42), 3);
  EXPECT_EQ(r.Get(0xCE11), 0);
  EXPECT_EQ(r.Get(0xCD43), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, SwapChunks,
    testing::Values(SizeCase{0,
                             {0x2000, 0x2200, 0x2400, 0x2600, 0x2800, 0x2A00, 0x2C00, 0x2E00, 0x3000, 0x3200, 0x3400,
                              0x3600, 0x3800, 0x3A00, 0x3C00, 0x3E00, 0x6800, 0x6A00}},
                    // Block 4 goes to word 0x6800, not 0x4000.
                    SizeCase{1, {0x2000, 0x2800, 0x3000, 0x3800, 0x6800}}));

TEST(SwapChunks, EachBlockIsStagedAtD000WhenItsFirstChunkIs) {
  QvTestRom rom = QvTestRomMake();
  QvTestBgSetFull(rom, 0);
  QvTestBattleRomInstall image(rom);
  Rig r;
  r.Request(0);
  QvBfxBgSwapQueue(r.c);  // stages chunk 0: block 0
  EXPECT_EQ(r.Get(0xCA26), 1);
  EXPECT_EQ(r.Get(0xCE11), 1);
  EXPECT_EQ(r.Get(0xD000), QvTestBgPatternByte(0, 0));
  EXPECT_EQ(r.Get(0xDFFF), QvTestBgPatternByte(0, 4095));
  for (int32_t i = 0; i < 4; i++) QvBfxBgSwapQueue(r.c);  // chunks 1-3 stay in block 0; chunk 4 starts block 1
  EXPECT_EQ(r.Get(0xD000), QvTestBgPatternByte(1, 0));
  PopAll();
}

TEST(SwapChunks, ThePaletteLoadsWhenBlockFourIsNext) {
  QvTestRom rom = QvTestRomMake();
  QvTestBgSetFull(rom, 2);
  std::array<uint8_t, 96> pal{};
  for (int32_t i = 0; i < 96; i++) pal[size_t(i)] = uint8_t(0x80 + i);
  QvTestBgSetPalette(rom, 2, 0xFFF0, pal);  // wraps inside its bank
  QvTestBattleRomInstall image(rom);
  Rig r;
  r.Set(0xCE0F, 1);
  r.Request(2);
  for (int32_t call = 1; call <= 4; call++) {
    QvBfxBgSwapQueue(r.c);
    EXPECT_EQ(r.Get(0x2040), 0) << call;
  }
  QvBfxBgSwapQueue(r.c);  // the fifth call: next index 4, the chunks of blocks 0-3
  EXPECT_EQ(r.Get(0x2040), 0x80);
  EXPECT_EQ(r.Get(0x209F), 0x80 + 95);
  PopAll();
}

TEST(SwapChunks, AMissingBlockMakesNoChunksAndABadPointerAZeroBlock) {
  QvTestRom rom = QvTestRomMake();
  QvTestBgSetFull(rom, 1);
  const uint8_t ids[4] = {10, 0xFF, 12, 13};
  QvTestBgSetBlocks(rom, 1, ids);
  QvTestBgPacketPtrInvalid(rom, 12);
  QvTestBattleRomInstall image(rom);
  Rig r;
  r.Set(0xCE0F, 1);
  r.Request(1);
  int32_t calls = 0;
  const std::vector<Popped> got = RunSwap(r, &calls);
  ASSERT_EQ(got.size(), 4u);  // blocks 0, 2, 3 and 4
  EXPECT_EQ(got[1].address, 0x3000u);
  for (int32_t i = 0; i < got[1].len; i++) ASSERT_EQ(got[1].bytes[i], 0) << i;
  EXPECT_EQ(got[2].address, 0x3800u);
}

TEST(SwapChunks, AnUnpackedBlockIsCutAt4096Bytes) {
  QvTestRom rom = QvTestRomMake();
  QvTestBgSetFull(rom, 0);
  std::vector<uint8_t> longer(5000);
  for (size_t j = 0; j < longer.size(); j++) longer[j] = uint8_t(j * 3 + 1);
  QvTestBgPacketPut(rom, 0x280000, longer);
  QvTestBgPacketPtr(rom, 10, 0x280000);
  QvTestBattleRomInstall image(rom);
  Rig r;
  r.Set(0xCE0F, 1);
  r.Request(0);
  int32_t calls = 0;
  const std::vector<Popped> got = RunSwap(r, &calls);
  ASSERT_EQ(got.size(), 5u);
  EXPECT_EQ(got[0].len, 4096);
  EXPECT_EQ(got[0].bytes[4095], uint8_t(4095 * 3 + 1));
  EXPECT_EQ(got[1].bytes[0], QvTestBgPatternByte(1, 0));  // the next block is its own
}

TEST(SwapQueue, AChunkThatFindsTheQueueFullIsLost) {
  QvTestRom rom = QvTestRomMake();
  QvTestBgSetFull(rom, 0);
  QvTestBattleRomInstall image(rom);
  Rig r;
  r.Request(0);
  for (int32_t i = 0; i < 19; i++) QvBfxBgSwapQueue(r.c);  // nothing taken off meanwhile
  EXPECT_EQ(r.Get(0xCD44), 0);
  const std::vector<Popped> got = PopAll();
  ASSERT_EQ(got.size(), 4u);
  EXPECT_EQ(got[0].address, 0x2000u);
  EXPECT_EQ(got[3].address, 0x2600u);
}

TEST(SwapQueue, QueuedChunksKeepTheirBytesWhenTheNextSwapStarts) {
  QvTestRom rom = QvTestRomMake();
  QvTestBgSetFull(rom, 0);
  const uint8_t none[4] = {0xFF, 0xFF, 0xFF, 0xFF};
  QvTestBgSetBlocks(rom, 1, none);  // set 1: block 4 only, of zeros
  QvTestBattleRomInstall image(rom);
  Rig r;
  r.Set(0xCE0F, 1);
  r.Request(0);
  for (int32_t i = 0; i < 4; i++) QvBfxBgSwapQueue(r.c);  // chunks 0-2 queued
  PopAll();
  QvBfxBgSwapQueue(r.c);  // chunk 3 queued
  QvBfxBgSwapQueue(r.c);  // chunk 4 queued, the swap ends
  ASSERT_EQ(r.Get(0xCD44), 0);
  r.Request(1);
  QvBfxBgSwapQueue(r.c);  // the next swap starts before the renderer took them
  const std::vector<Popped> got = PopAll();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].address, 0x3800u);
  EXPECT_EQ(got[0].bytes[0], QvTestBgPatternByte(3, 0));
  EXPECT_EQ(got[1].address, 0x6800u);
  EXPECT_EQ(got[1].bytes[2047], QvTestBgPatternByte(4, 2047));
}

TEST(SwapQueue, TheExitSequenceHoldsANewSwapUntilItsOwnCall) {
  QvTestRom rom = QvTestRomMake();
  QvTestBgSetFull(rom, 0);
  QvTestBattleRomInstall image(rom);
  Rig r;
  r.Request(0);
  QvBfxExitStateSet(1);
  QvBfxBgSwapQueue(r.c);
  EXPECT_EQ(r.Get(0xCD43), 0);
  EXPECT_EQ(r.Get(0xCE11), 0);
  QvBfxExitStateSet(2);
  QvBfxBgSwapQueue(r.c);
  EXPECT_EQ(r.Get(0xCD43), 1);
  EXPECT_EQ(r.Get(0xCE11), 1);
  // Once running it goes on in the frame machine's calls too.
  QvBfxExitStateSet(1);
  QvBfxBgSwapQueue(r.c);
  EXPECT_EQ(PopAll().size(), 1u);
  QvBfxStateReset();
  EXPECT_EQ(QvBfxExitState(), 0);
  EXPECT_EQ(QvBfxBgChunkPop(nullptr, nullptr, nullptr), 0);
}

// The exit's last form holds the queue from its first wait on: the frame
// machine's call starts no swap, the sequence's own call does.
TEST(SwapQueue, TheLastFormStartsARequestedSwapInItsOwnCallOnly) {
  QvTestRom rom = QvTestRomMake();
  QvTestBgSetFull(rom, 0);
  QvTestBattleRomInstall image(rom);
  QvBattleOpsRecorder ops(0);
  Rig r;
  r.Set(0x2A21, 0x01);
  ASSERT_EQ(QvBattleExitLastForm(r.c), 1);
  for (int32_t i = 0; i < 16; i++) QvBattleExitLastForm(r.c);  // step 0's sixteen frames
  EXPECT_EQ(QvBfxExitState(), 1);
  r.Request(0);
  QvBfxBgSwapQueue(r.c);  // the frame machine's call
  EXPECT_EQ(r.Get(0xCD43), 0);
  EXPECT_EQ(QvBattleExitLastForm(r.c), 1);  // its wait runs the queue
  EXPECT_EQ(r.Get(0xCD43), 1);
  EXPECT_EQ(QvBfxExitState(), 1);
}

TEST(SwapQueue, NothingStartsWithoutARomOrWhileAnotherSwapRuns) {
  {
    Rig r;
    r.Request(0);
    QvBfxBgSwapQueue(r.c);
    EXPECT_EQ(r.Get(0xCD43), 0);
  }
  QvTestRom rom = QvTestRomMake();
  QvTestBgSetFull(rom, 0);
  QvTestBattleRomInstall image(rom);
  Rig r;
  r.Request(0);
  r.Set(0xCE11, 1);  // a swap's chunks still pending
  QvBfxBgSwapQueue(r.c);
  EXPECT_EQ(r.Get(0xCD43), 0);
  r.Set(0xCE11, 0);
  r.Set(0xCD43, 1);  // started already
  QvBfxBgSwapQueue(r.c);
  EXPECT_EQ(r.Get(0xCD42), 0);
  EXPECT_EQ(PopAll().size(), 0u);
}

}  // namespace
