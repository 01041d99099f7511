// The world module's services on a zeroed work RAM with the bytes each one
// reads placed at the game's addresses: the grid walk and its blocking, the
// leader's idle pose, exits, the sound request's levels, script objects, the
// camera sync, the transfer queue and the animation-byte reader.
#include "world/world_services.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/note.h"
#include "data/table_registry.h"
#include "field/wram.h"
#include "world/world.h"
#include "world/world_hooks.h"
#include "world/world_leader.h"
#include "world/world_objects.h"

namespace {

// Each test starts from zeroed work RAM with the hooks, object and leader state reset, so a test
// writes only the bytes its service reads. `w` is initialised from `wram`, so `wram` has to be
// declared first.
struct WorldServices : testing::Test {
  std::unique_ptr<QvWram> wram = std::make_unique<QvWram>();
  QvWram* w = wram.get();
  std::string notes;

  void SetUp() override {
    memset(w, 0, sizeof *w);
    QvWorldHooksReset();
    QvWorldObjectsTestReset();
    QvWorldLeaderTestReset();
    // The lambda captures nothing and gets `notes` through the user pointer, so it appends to the
    // string of the running test.
    QvNoteSinkSet([](void* user, const char* text) { *static_cast<std::string*>(user) += text; }, &notes);
  }
  void TearDown() override {
    // The sink holds the address of `notes`, which dies with the fixture, so it is unhooked before
    // then.
    QvNoteSinkSet(nullptr, nullptr);
    QvWorldHooksReset();
  }
  uint8_t Rd(uint32_t a) const { return QvWramRead8(w, 0x7E0000 | a); }
  uint16_t Rd16(uint32_t a) const { return QvWramRead16(w, 0x7E0000 | a); }
  // The helpers OR the address into bank $7E, so they take 16-bit offsets. A byte in bank $7F
  // needs QvWramWrite8 with the full address, as the held-music flag below does.
  void Wr(uint32_t a, uint32_t v) { QvWramWrite8(w, 0x7E0000 | a, v); }
  void Wr16(uint32_t a, uint32_t v) { QvWramWrite16(w, 0x7E0000 | a, v); }
  // Metatile 1 of map B at every cell, its two attribute rows all `attr`.
  void Terrain(uint8_t attr) {
    // Map B is 96 x 64 one-byte cells at $5800, and a metatile's two attribute bytes sit at $7000
    // + 2 * its number, hence $7002 and $7003 for metatile 1. Filling every cell makes the result
    // independent of where the leader stands. `attr` has to fit in a nibble.
    for (uint32_t i = 0; i < 96 * 64; i++) Wr(0x5800 + i, 1);
    Wr(0x7002, uint8_t(attr << 4 | attr));
    Wr(0x7003, uint8_t(attr << 4 | attr));
  }
};

TEST_F(WorldServices, WalkLeftFromZeroWrapsAndArrivesInEightFrames) {
  QvWorldWalk walk{};
  walk.state = 1;
  walk.y = 512;
  walk.targetY = 512;
  int32_t sx = 0, sy = 0;
  // The call that accepts the direction also takes the first pixel: the target is 0 - 8, which
  // wraps to 1,536 - 8 = 1,528, and x goes from 0 to 1,535. Seven more calls reach 1,528 and put
  // the state back to 1.
  QvWorldLeaderWalk(&walk, w, 0, 0, 1, 0, &sx, &sy);
  EXPECT_EQ(walk.targetX, 1528);
  EXPECT_EQ(walk.x, 1535);
  EXPECT_EQ(sx, -1);
  EXPECT_EQ(walk.moving, 0x80);
  for (int f = 2; f <= 8; f++) {
    EXPECT_EQ(walk.state, 2) << "frame " << f;
    QvWorldLeaderWalk(&walk, w, 0, 0, 1, 0, &sx, &sy);
  }
  EXPECT_EQ(walk.x, 1528);
  EXPECT_EQ(walk.state, 1);
}

TEST_F(WorldServices, WalkIntoBlockingCellIsRefusedOnTheSameFrame) {
  struct Case {
    uint8_t attr;
    bool refused;
  } cases[] = {{1, true}, {2, true}, {3, true}, {4, false}, {8, false}, {0, false}};
  // The three refused values have bit 0 or bit 1 set; 4 and 8 alone do not block.
  for (const Case& c : cases) {
    Terrain(c.attr);
    QvWorldWalk walk{};
    walk.x = walk.targetX = 64;
    walk.y = walk.targetY = 64;
    walk.state = 1;
    walk.moving = 0x80;
    // Starting from 9 shows that the walk writes both steps itself, zero included, even when it
    // refuses. `moving` likewise starts at $80 so that a refusal has to clear it.
    int32_t sx = 9, sy = 9;
    QvWorldLeaderWalk(&walk, w, 0, 1, 0, 0, &sx, &sy);
    EXPECT_EQ(walk.state, c.refused ? 1 : 2) << int(c.attr);
    EXPECT_EQ(walk.moving, c.refused ? 0 : 0x80) << int(c.attr);
    EXPECT_EQ(walk.y, c.refused ? 64 : 65) << int(c.attr);
    EXPECT_EQ(sy, c.refused ? 0 : 1) << int(c.attr);
    EXPECT_EQ(sx, 0);
  }
}

TEST_F(WorldServices, TerrainReadsTheNibbleOfTheQuarterAndWrapsColumns) {
  // Coordinates are in half cells: (190, 4) is cell (95, 2), and its attributes are at $7000 + 2 *
  // 7. The low bit of y picks the byte and the low bit of x the nibble, high for even. Column -1
  // wraps to 191, so with y = 5 it reads the low nibble of $3C.
  Wr(0x5800 + 96 * 2 + 95, 7);  // cell (95, 2): metatile 7
  Wr(0x7000 + 14, 0xA5);        // its upper row: columns even $A, odd $5
  Wr(0x7000 + 15, 0x3C);        // its lower row
  EXPECT_EQ(QvWorldTerrainAt(w, 190, 4), 0xA);
  EXPECT_EQ(QvWorldTerrainAt(w, 191, 4), 0x5);
  EXPECT_EQ(QvWorldTerrainAt(w, -1, 5), 0xC);
  EXPECT_EQ(QvWorldTerrainAt(w, 191 + 192, 132), 0x5);  // rows wrap at 128
  // The region map packs two columns into a byte, 48 bytes to a row: columns 10 and 11 of row 3
  // share byte 48 * 3 + 5. Column 96 is the first past the row.
  Wr(0x7200 + 48 * 3 + 5, 0x9E);
  EXPECT_EQ(QvWorldMusicRegionAt(w, 10, 3), 0x9);
  EXPECT_EQ(QvWorldMusicRegionAt(w, 11, 3), 0xE);
  EXPECT_EQ(QvWorldMusicRegionAt(w, 96, 3), 0);
}

TEST_F(WorldServices, IdleCounterShowsTheLongIdlePoseOnceThenHolds) {
  // The pose a slot is given is the animation block's entry: entry n holds
  // $1000 + n, so bytes 11-12 of the slot name the pose.
  std::vector<uint8_t> saved(qvOwAnimC3, qvOwAnimC3 + 512);
  for (int n = 0; n < 256; n++) {
    qvOwAnimC3[2 * n] = uint8_t(n);
    qvOwAnimC3[2 * n + 1] = 0x10;
  }
  const uint32_t slot = 0x0B30;
  Wr16(slot, kQvWorldClassLeader);
  Wr(slot + 40, 0x81);  // facing down, walking
  // Two frames short of the long idle pose: the first call counts to 239 and still shows the
  // standing pose, the second shows pose $A2 and parks the counter at 254.
  Wr(0x02B1, 238);
  QvWorldLeaderPose(w, -1, 1, 0);
  EXPECT_EQ(Rd(0x02B1), 239);
  EXPECT_EQ(Rd16(slot + 11), 0x1000);  // standing down
  EXPECT_EQ(Rd(slot + 40), 0x01);
  QvWorldLeaderPose(w, -1, 1, 0);
  EXPECT_EQ(Rd16(slot + 11), 0x10A2);
  EXPECT_EQ(Rd(0x02B1), 254);
  // A marker no table entry holds: if a later idle frame set the pose again, it would be
  // overwritten.
  Wr16(slot + 11, 0xBEEF);
  for (int f = 0; f < 3; f++) {
    QvWorldLeaderPose(w, -1, 1, 0);
    EXPECT_EQ(Rd(0x02B1), 254);
  }
  EXPECT_EQ(Rd16(slot + 11), 0xBEEF);
  // A direction resets the counter and takes the walking pose.
  QvWorldLeaderPose(w, 2, 1, 0);
  EXPECT_EQ(Rd(0x02B1), 0);
  EXPECT_EQ(Rd16(slot + 11), 0x1007);
  EXPECT_EQ(Rd(slot + 40), 0x82);
  // The animation table is a global shared with other tests. The checks above are EXPECTs, which
  // do not return on failure, so this restore is still reached.
  std::copy(saved.begin(), saved.end(), qvOwAnimC3);
}

TEST_F(WorldServices, SoundRequestOfAHigherLevelNumberIsRefused) {
  struct Case {
    uint8_t state, staged, level;
    int32_t result;
  } cases[] = {{0, 0, 9, 1}, {1, 2, 3, 0}, {1, 2, 2, 1}, {1, 2, 1, 1}, {0xFF, 5, 0, 0}};
  for (const Case& c : cases) {
    memset(w, 0, sizeof *w);
    Wr(0x1BEC, c.state);
    Wr(0x1BEE, c.staged);
    Wr(0x1BED, c.level);
    for (uint32_t i = 0; i < 4; i++) Wr(0x1BE8 + i, 0x10 + i);
    EXPECT_EQ(QvWorldSoundRequest(w), c.result) << int(c.state) << " " << int(c.staged) << " " << int(c.level);
    EXPECT_EQ(Rd(0x1E00), c.result ? 0x10 : 0);
    EXPECT_EQ(Rd(0x1E03), c.result ? 0x13 : 0);
    EXPECT_EQ(Rd(0x1BEC), c.result ? 1 : c.state);
    EXPECT_EQ(Rd(0x1BEE), c.result ? c.level : c.staged);
  }
}

TEST_F(WorldServices, SongPlayStagesTheSongUnlessMusicIsHeld) {
  QvWorldSongPlay(w, 0x2A);
  EXPECT_EQ(Rd(0x1E00), 0x10);
  EXPECT_EQ(Rd(0x1E01), 0x2A);
  EXPECT_EQ(Rd(0x02AE), 0x2A);
  EXPECT_EQ(Rd(0x1BEC), 1);
  memset(w, 0, sizeof *w);
  // The hold flag lies in bank $7F, out of reach of `Wr`.
  QvWramWrite8(w, 0x7F01ED, 1);
  QvWorldSongPlay(w, 0x2A);
  EXPECT_EQ(Rd(0x1E00), 0);
  EXPECT_EQ(Rd(0x02AE), 0);
}

TEST_F(WorldServices, SpawnTakesTheFirstFreeSlotFromFourElseParks) {
  Wr16(0x004E, 0x0200);  // the template
  // The template bytes are all nonzero and all different, so a cleared byte, such as 2-4 and 10,
  // can be told from a copied one, such as 5 ($45) and 63 ($7F).
  for (uint32_t k = 0; k < 64; k++) Wr(0x0200 + k, 0x40 + k);
  Wr16(0x0B30 + 64 * 5, 0x1234);  // slot 5 taken; slots 0-3 free but never used
  QvWorldScriptSpawn(w, 0xC2, 0x2EC1);
  const uint32_t s4 = 0x0B30 + 64 * 4;
  EXPECT_EQ(Rd16(s4), kQvWorldClassScript);
  EXPECT_EQ(Rd(s4 + 2) | Rd(s4 + 3) | Rd(s4 + 4), 0);
  EXPECT_EQ(Rd(s4 + 5), 0x45);
  EXPECT_EQ(Rd16(s4 + 7), 0x2EC1);
  EXPECT_EQ(Rd(s4 + 9), 0xC2);
  EXPECT_EQ(Rd(s4 + 10), 0);
  EXPECT_EQ(Rd(s4 + 63), 0x40 + 63);
  EXPECT_EQ(Rd16(0x0008), kQvWorldClassScript);
  EXPECT_EQ(Rd16(0x0B30), 0);
  QvWorldScriptSpawn(w, 0xC2, 0x3000);
  EXPECT_EQ(Rd16(0x0B30 + 64 * 6), kQvWorldClassScript);
  // With slots 4-63 all taken, the request is parked at $1AF7: address first, then bank. Slot 0 is
  // still free and has to stay untouched.
  for (int i = 4; i < 64; i++) Wr16(0x0B30 + 64 * uint32_t(i), 0x1111);
  QvWorldScriptSpawn(w, 0xC5, 0xABCD);
  EXPECT_EQ(Rd16(0x1AF7), 0xABCD);
  EXPECT_EQ(Rd(0x1AF9), 0xC5);
  EXPECT_EQ(Rd(0x1AFA), 0);
  EXPECT_EQ(Rd16(0x0B30), 0);
}

TEST_F(WorldServices, ExitRequestFillsTheEntryAndReturnTile) {
  const uint8_t rec[7] = {0x85, 0x03, 0x00, 0x23, 0x1B, 10, 20};  // location $123, entry bits $0D
  // Offset 14 is the third 7-byte record. Its word $1B23 splits into location $1B23 AND $1FF =
  // $123 and entry $1B >> 1 = $0D.
  memcpy(w->bytes + 0x7E00 + 14, rec, 7);
  QvWorldExit e{};
  ASSERT_EQ(QvWorldExitRead(w, 14, &e), 1);
  EXPECT_EQ(e.location, 0x123);
  EXPECT_EQ(e.entry, 0x0D);
  EXPECT_EQ(e.tileX, 10);
  EXPECT_EQ(e.tileY, 20);
  EXPECT_EQ(QvWorldExitRead(w, kQvWorldNoExit, &e), 0);
  Wr16(0x0100, 0x1F1);
  Wr16(0x00E5, 180);
  Wr(0x00E9, 120);
  // The request takes the record from its byte 2 on, without the two block key bytes that the scan
  // matches.
  QvWorldExitRequest(w, rec + 2);
  EXPECT_EQ(Rd16(0x0100), 0x123);
  EXPECT_EQ(Rd(0x0104), 0x0D);
  EXPECT_EQ(Rd(0x0102), 10);
  EXPECT_EQ(Rd(0x0103), 20);
  EXPECT_EQ(Rd(0x0109), 0);  // entry facing 1 maps to 0
  // The location being left has to be saved as the return location before $0100 takes the new one.
  EXPECT_EQ(Rd16(0x0105), 0x1F1);
  EXPECT_EQ(Rd16(0x04FC), 0x1F1);
  EXPECT_EQ(Rd(0x0107), 4);  // (180 + 16) mod 192
  EXPECT_EQ(Rd(0x04FE), 4);
  EXPECT_EQ(Rd(0x0108), 8);  // (120 + 16) AND $7F
  EXPECT_EQ(Rd(0x027C), 2);
}

TEST_F(WorldServices, CameraSyncTakesScrollsAndKeepsTheWobbleInRange) {
  Wr16(0x0020, 100);
  Wr16(0x0026, 200);
  Wr16(0x0024, 7);
  Wr16(0x1BF1, 0xFFFE);
  Wr(0x0D12, 5);
  Wr16(0xA916, 0x1234);
  // The sync is not told the slot: it finds the object by its class word, then takes the wave's
  // phase from the slot's word 34.
  const uint32_t s = 0x0B30 + 64 * 9;
  Wr16(s, 0x7652);
  Wr(s + 2, 1);
  Wr16(s + 34, 0x0042);
  QvWorldCamera cam{};
  cam.drift = 1;
  QvWorldCameraSync(&cam, w);
  EXPECT_EQ(cam.bg1x, 100);
  EXPECT_EQ(cam.bg1y, 200);
  EXPECT_EQ(cam.bg3x, 7);
  EXPECT_EQ(cam.panX, -2);
  EXPECT_EQ(cam.count, 5);
  EXPECT_EQ(cam.drift, 0);
  EXPECT_EQ(cam.waveStarted, 1);
  EXPECT_EQ(cam.phase, 0x42);
  // $1234 lies outside $A925-$A9A4 and is brought to the lower bound, while $A930 below is inside
  // and passes unchanged.
  EXPECT_EQ(cam.wobble, 0xA925);
  Wr16(0xA916, 0xA930);
  QvWorldCameraSync(&cam, w);
  EXPECT_EQ(cam.wobble, 0xA930);
}

TEST_F(WorldServices, TransferQueueCopiesWholeRecordsAndStaysInsideTheRom) {
  std::vector<uint8_t> vram(kQvWorldVramSize, 0xEE);
  std::vector<uint8_t> rom(0x10004, 0);
  rom[0x10000] = 0x5A;
  QvWorldSetRom(rom.data(), int32_t(rom.size()));
  for (uint32_t j = 0; j < 4; j++) Wr(0x0400 + j, 0xA0 + j);
  // A record is source address and bank, destination as a word address, length, and a step flag in
  // the last byte. Word $0010 is byte $20; with 32-word steps the second pair lands 64 bytes on,
  // and the bytes between keep the $EE fill.
  const uint8_t recs[24] = {0x00, 0x04, 0x7E, 0x10, 0x00, 4, 0, 1,   // 4 bytes, 32-word steps
                            0x00, 0x00, 0x41, 0x00, 0x20, 2, 0, 0,   // ROM $01:0000
                            0x00, 0x00, 0x42, 0x00, 0x30, 2, 0, 0};  // beyond the ROM
  memcpy(w->bytes + 0x60, recs, 24);
  Wr(0x005F, 25);  // three whole records and a stray byte
  QvWorldDmaQueueRun(w, vram.data());
  EXPECT_EQ(vram[0x20], 0xA0);
  EXPECT_EQ(vram[0x21], 0xA1);
  EXPECT_EQ(vram[0x20 + 64], 0xA2);
  EXPECT_EQ(vram[0x21 + 64], 0xA3);
  EXPECT_EQ(vram[0x22], 0xEE);
  EXPECT_EQ(vram[0x4000], 0x5A);
  EXPECT_EQ(vram[0x4001], 0);
  // A source beyond the ROM is not skipped: its two bytes are written as zeros over the $EE fill,
  // and the byte after them is left alone.
  EXPECT_EQ(vram[0x6000], 0);
  EXPECT_EQ(vram[0x6001], 0);
  EXPECT_EQ(vram[0x6002], 0xEE);
  EXPECT_EQ(Rd(0x005F), 0);
  EXPECT_EQ(Rd16(0x00E0), 0xF000);
  EXPECT_EQ(Rd(0x00E2), 0x7E);
  // A held queue ($005E set) waits.
  Wr(0x005E, 1);
  Wr(0x005F, 8);
  QvWorldDmaQueueRun(w, vram.data());
  EXPECT_EQ(Rd(0x005F), 8);
}

TEST_F(WorldServices, AnimBytesReadsTheBlockTheRomOrNothing) {
  const uint32_t base = QV_OWANIM_BASE;
  QV_OWANIM_BASE = 0x8000;
  qvOwAnimC3[0x10] = 0x77;
  EXPECT_EQ(QvWorldAnimBytes(0xC3, 0x8010), qvOwAnimC3 + 0x10);
  // A fetch needs eight bytes, so an address this close to the block's end yields null instead of
  // a short read.
  EXPECT_EQ(QvWorldAnimBytes(0xC3, 0x8000 + 8189), nullptr);  // three bytes left
  EXPECT_EQ(QvWorldAnimBytes(0x7E, 0x8010), nullptr);
  std::vector<uint8_t> rom(0x30010, 0);
  for (int k = 0; k < 8; k++) rom[0x30000 + k] = uint8_t(k + 1);
  EXPECT_EQ(QvWorldAnimBytes(0xC5, 0x0000), nullptr);  // no ROM
  QvWorldSetRom(rom.data(), int32_t(rom.size()));
  const uint8_t* a = QvWorldAnimBytes(0xC3, 0x0000);  // bank C3 outside the block: the ROM
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a[0], 1);
  EXPECT_EQ(a[7], 8);
  // The last offset that fits: $30008 + 8 is exactly the ROM's size of $30010, and one byte
  // further gives null.
  EXPECT_NE(QvWorldAnimBytes(0xC3, 0x0008), nullptr);
  EXPECT_NE(QvWorldAnimBytes(0xC3, 0x0001), nullptr);
  EXPECT_NE(QvWorldAnimBytes(0xC3, 0x0002), nullptr);
  EXPECT_EQ(a[0], 1);  // valid for the next three fetches
  EXPECT_EQ(QvWorldAnimBytes(0xC3, 0x0009), nullptr);  // offset + 8 beyond the ROM
  QV_OWANIM_BASE = base;
}

TEST_F(WorldServices, LeaderTrailAndTileFlags) {
  const uint32_t slot = 0x0B30;
  Wr16(slot, kQvWorldClassLeader);
  Wr16(slot + 20, 0x0123);
  Wr16(slot + 24, 0x0456);
  // The trail is two rings of 16 words, x at $1B5B and y at $1B7B, indexed in bytes. $1E is the
  // last entry, so after the write the index wraps to 0.
  Wr(0x1B5A, 0x1E);
  QvWorldLeaderTrail(w);
  EXPECT_EQ(Rd16(0x1B5B + 0x1E), 0x0123);
  EXPECT_EQ(Rd16(0x1B7B + 0x1E), 0x0456);
  EXPECT_EQ(Rd(0x1B5A), 0);
  Terrain(4);
  // Attribute 4 marks a location cell and sets bit 1, terrain 0 clears it, and both calls leave
  // bit 0 set. These are the bits the location scan reads as cell and request.
  Wr(0x0282, 0x02);
  QvWorldLeaderTileFlags(w);
  EXPECT_EQ(Rd(0x0282), 0x03);
  Terrain(0);
  QvWorldLeaderTileFlags(w);
  EXPECT_EQ(Rd(0x0282), 0x01);
  EXPECT_EQ(QvWorldLeaderSlot(w), slot);
  Wr16(slot, 0);
  // Without a leader the result is not zero but the address of slot 9, $0B30 + 64 * 9.
  EXPECT_EQ(QvWorldLeaderSlot(w), 0x0D70u);
}

}  // namespace
