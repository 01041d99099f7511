/*
 * Checks how an object's sprite frame gets from its graphics to video memory. An object takes a
 * slot, which fixes its tile base and piece buffer. The upload run takes objects from a linked
 * queue, stages their tiles in bank $7F, builds their pieces and pushes a transfer, which the
 * flush sends. This state sits in work RAM tables, the per-object ones indexed by twice the object
 * number, with $80 for an empty entry or list end. Many cases compare the whole RAM before and
 * after, so stray writes show too. Waiting transfers hold up the run, so a flush must come first.
 */
#include "field/sprite_slots.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "data/vram_sink.h"
#include "field/field_state.h"
#include "field/oam_build.h"
#include "field/wram.h"
#include "support/sprite_tables_rom.h"
#include "support/synthetic_rom.h"
#include "support/vram_sink_recorder.h"

namespace {

using Bytes = std::map<uint32_t, uint8_t>;

// Lets a unique_ptr own a RAM image, so the fixture's image and the copies are freed even when an
// ASSERT leaves the test early.
struct WramFree {
  void operator()(QvWram* w) const { QvWramFree(w); }
};
using Wram = std::unique_ptr<QvWram, WramFree>;

// Low byte first: $3A00 at $0944 expects $00 there and $3A at $0945.
void Put16(Bytes& b, uint32_t addr, uint16_t v) {
  b[addr] = uint8_t(v);
  b[addr + 1] = uint8_t(v >> 8);
}

// Assembly data of every test object: bank $E6 (file $260000), frames from
// $2000 on.
constexpr uint8_t kAsmBank = 0xE6;
constexpr uint16_t kAsmBase = 0x2000;
// Bank $C0 is the start of the file, so bank $E6 begins at ($E6 - $C0) * $10000 = $260000.
constexpr int32_t kAsmFile = 0x260000;

// Byte b of graphics tile k in bank $7F from $8000 on.
uint8_t TileByte(int k, int b) { return uint8_t(k * 37 + b * 5 + 11); }

class SpriteSlots : public testing::Test {
 protected:
  QvTestRom rom = QvTestRomMake();
  Wram wram{QvWramCreate()};
  // Taken from wram, so it must stay declared after it: members are initialised in declaration
  // order.
  QvWram* w = wram.get();
  int frames[64];  // what the animation routine answers for each object

  // The object is named by its offset 2n, so halving it gives the index into frames.
  static int AnimFrame(void* user, QvWram*, const uint8_t*, int32_t, int o) {
    return static_cast<SpriteSlots*>(user)->frames[o / 2];
  }

  void SetUp() override {
    // Some tests call SetUp again for each case, so everything a case may change has to be put
    // back here.
    QvFieldEngineReset();
    memset(w->bytes, 0, sizeof w->bytes);
    // Must follow the clear: an empty entry is $80 in these tables, and a zero would read as owned
    // by object 0.
    QvFieldSpriteListsReset(w, 64);
    // Head and tail both $80 make the upload queue empty.
    QvWramWrite8(w, 0x7E0176, 0x80);
    QvWramWrite8(w, 0x7E0177, 0x80);
    // The budget line. 120 allows two steps in one run; tests that need another number of steps
    // set it themselves.
    QvWramWrite16(w, 0x7E016B, 120);
    // -1 means no new frame, so an object uploads only after its test has given it one.
    for (int& f : frames) f = -1;
    const QvFieldUploadHooks hooks{this, AnimFrame};
    QvFieldUploadHooksSet(&hooks);
    QvTestBitReversePut(rom);
    // 37 is odd, so the 256 tiles all start with a different byte, and a tile copied from the
    // wrong place shows up.
    for (int k = 0; k < 256; k++)
      for (int b = 0; b < 32; b++) QvWramWrite8(w, 0x7F8000 + uint32_t(32 * k + b), TileByte(k, b));
  }
  void TearDown() override {
    // The hooks carry a pointer to this fixture, and a sink may point at a test's local image, so
    // neither may outlive the test.
    QvFieldUploadHooksSet(nullptr);
    QvVramSinkInstall(nullptr);
  }

  uint8_t Ram(uint32_t a) const { return QvWramRead8(w, a); }
  uint16_t Ram16(uint32_t a) const { return QvWramRead16(w, a); }
  void Set(uint32_t a, uint8_t v) { QvWramWrite8(w, a, v); }
  void Set16(uint32_t a, uint16_t v) { QvWramWrite16(w, a, v); }
  // A full snapshot: later writes to w leave it alone, so it serves as the "before" of a
  // comparison.
  Wram Copy() const {
    Wram c{QvWramCreate()};
    *c = *w;
    return c;
  }
  int Run() { return QvFieldUploadRun(w, rom.data(), int32_t(rom.size()), -1); }

  // An ordinary object on screen and drawn, with its sprite in bank $7F.
  void Obj(int n, int sizeClass, uint8_t mode = 4) {
    // The defaults pass every check the upload makes before drawing, so a test can spoil one field
    // and see its effect alone. The last write ends the object's queue link.
    const uint32_t o = 2 * uint32_t(n);
    Set(0x7E1100 + o, mode);
    Set(0x7E1201 + o, uint8_t(sizeClass));
    Set(0x7E1A81 + o, 1);
    Set(0x7E0F00 + o, 0x80);
    Set(0x7E1B00 + o, 0);
    Set(0x7E1200 + o, 0x7F);
    Set16(0x7E1280 + o, 0x8000);
    Set(0x7E1300 + o, kAsmBank);
    Set16(0x7E1380 + o, kAsmBase);
    Set(0x7E0C00 + o, 0x20);
    Set(0x7E0C01 + o, 0x30);
    Set(0x7E0F81 + o, 0x0E);
    Set(0x7E1081 + o, 0x80);
  }
  void Enqueue(int n) {
    // The queue is a linked list: $1081+2n holds the offset of the object after n. An empty queue
    // gets a new head, otherwise the old tail is linked to the new object. The new object's own
    // link isn't written, so it must already be $80, as Obj leaves it.
    const uint8_t o = uint8_t(2 * n);
    if (Ram(0x7E0176) & 0x80) Set(0x7E0176, o);
    else Set(0x7E1081 + Ram(0x7E0177), o);
    Set(0x7E0177, o);
  }
  // Frame f of stride `stride`: tile word k names tile first + k (word
  // `mirrored` with bit 14), then the pieces' dx, dy.
  void AsmFrame(int stride, int f, int tiles, int first, const std::vector<std::pair<uint8_t, uint8_t>>& pieces,
                int mirrored = -1) {
    // A frame is its tile words followed by two bytes for each piece, which gives the strides used
    // below: 16 words and 4 pieces make 40 bytes, 32 and 8 make 80, 48 and 12 make 120.
    const int32_t at = kAsmFile + kAsmBase + stride * f;
    for (int k = 0; k < tiles; k++)
      QvTestRomPut16(rom, at + 2 * k, uint16_t((first + k) | (k == mirrored ? 0x4000 : 0)));
    for (size_t i = 0; i < pieces.size(); i++)
      QvTestRomPutBlock(rom, at + 2 * tiles + 2 * int32_t(i), {pieces[i].first, pieces[i].second});
  }
  // The 32 bytes a staging tile must hold for tile word k of the frame.
  static std::vector<uint8_t> Tile(int tile, bool mirror) {
    // A mirrored tile keeps its byte order; only the bits within each byte are reversed.
    std::vector<uint8_t> v;
    for (int b = 0; b < 32; b++) v.push_back(mirror ? QvTestBitReverse(TileByte(tile, b)) : TileByte(tile, b));
    return v;
  }
  // The 16-bit address wraps at the end of bank $7F, which the 64 KB transfers rely on.
  std::vector<uint8_t> Staging(uint16_t from, int n) const {
    std::vector<uint8_t> v;
    for (int k = 0; k < n; k++) v.push_back(Ram(0x7F0000 + uint16_t(from + k)));
    return v;
  }
};

// The expected changes with the no-op entries dropped.
Bytes Changes(const QvWram& before, const Bytes& want) {
  // A RAM comparison lists only bytes whose value changed, so an expected write that stores the
  // value already there has to be left out before the two maps can be equal.
  Bytes d;
  for (const auto& [a, v] : want)
    if (before.bytes[a - kQvWramBase] != v) d[a] = v;
  return d;
}

// ---- Slots ----

TEST_F(SpriteSlots, OnlyOrdinaryObjectsThatAreNotOffGetASlot) {
  struct Case {
    uint8_t mode;
    int sizeClass;
    int result;
  };
  // Only modes 3 and 4 with bit 7 clear qualify, whatever the size class. The result is 1 for a
  // slot given and -1 for an object that may not have one; 0 is kept for a full table.
  const Case cases[] = {{4, 0, 1}, {3, 1, 1}, {4, 3, 1}, {0x84, 0, -1}, {0, 0, -1},
                        {2, 1, -1}, {5, 1, -1}, {7, 0, -1}, {0x83, 2, -1}, {0x80, 0, -1}};
  for (const Case& c : cases) {
    Obj(5, c.sizeClass, c.mode);
    Set16(0x7E170A, 0);
    EXPECT_EQ(QvFieldSlotAssign(w, 10), c.result) << int(c.mode);
    if (c.result == 1) {
      EXPECT_EQ(QvFieldSlotFree(w, 10), 1);
    }
  }
}

TEST_F(SpriteSlots, PairsComeFromTwelveUpAndSinglesFromTwentyFiveDown) {
  struct Want {
    int n, sizeClass;
    int result;
    uint16_t buffer, tileBase;
  };
  // A slot's piece buffer is 32 bytes, so slot 12 gives 384 and slot 25 gives 800. Two slots share
  // a stretch of tiles: an even slot s starts at 16 * s and the odd one after it 8 tiles further,
  // so 24 gives $180 and 25 gives $188. Object 7 is refused although 24, 25 and 11 down to 1 are
  // still free, because pairs stay within 12 to 23. After 25 and 24 the singles pass over the
  // pairs and go on at 11.
  const Want wants[] = {
      {1, 1, 1, 384, 0xC0},  {2, 2, 1, 448, 0xE0},  {3, 3, 1, 512, 0x100}, {4, 1, 1, 576, 0x120},
      {5, 1, 1, 640, 0x140}, {6, 1, 1, 704, 0x160}, {7, 1, 0, 0, 0},       {8, 0, 1, 800, 0x188},
      {9, 0, 1, 768, 0x180}, {10, 0, 1, 352, 0xA8}, {11, 0, 1, 320, 0xA0},
  };
  for (const Want& c : wants) {
    Obj(c.n, c.sizeClass);
    EXPECT_EQ(QvFieldSlotAssign(w, 2 * c.n), c.result) << c.n;
    if (c.result != 1) continue;
    EXPECT_EQ(Ram16(0x7E1700 + 2 * uint32_t(c.n)), c.buffer) << c.n;
    EXPECT_EQ(Ram16(0x7E0D00 + 2 * uint32_t(c.n)), c.tileBase) << c.n;
  }
  // Both slots of a pair carry the owner's offset: 12 and 13 hold 2, and 22 and 23 hold 12.
  for (int i = 12; i <= 23; i++) EXPECT_EQ(Ram(0x7E0B88 + uint32_t(i)), 2 * (1 + (i - 12) / 2)) << i;
  // The singles fill 9 down to 1 before the table is full.
  for (int n = 20; n < 29; n++) {
    Obj(n, 0);
    EXPECT_EQ(QvFieldSlotAssign(w, 2 * n), 1) << n;
  }
  // Pairs hold 12 to 23 and singles the other slots from 1 to 25, so one more single is refused.
  Obj(40, 0);
  EXPECT_EQ(QvFieldSlotAssign(w, 80), 0);
  EXPECT_EQ(Ram(0x7E0B88), 0x80);  // slot 0 is never given
}

TEST_F(SpriteSlots, FreeingGivesBackBothSlotsOfAPairAndOnlyWhatTheObjectOwns) {
  Obj(1, 2);
  Obj(2, 0);
  ASSERT_EQ(QvFieldSlotAssign(w, 2), 1);
  ASSERT_EQ(QvFieldSlotAssign(w, 4), 1);
  const Wram before = Copy();
  // The slot is worked out from the buffer offset, 384 / 32 = 12, and then its owner is compared:
  // it holds 2, not 6, so nothing is freed.
  Set16(0x7E1706, 384);  // names object 1's slot, which object 3 does not own
  EXPECT_EQ(QvFieldSlotFree(w, 6), 0);
  Set16(0x7E1706, 32 * 100);  // an enemy's fixed buffer, past the slots
  EXPECT_EQ(QvFieldSlotFree(w, 6), 0);
  Set16(0x7E1706, 0);
  EXPECT_TRUE(QvTestWramDiff(*before, *w).empty());

  EXPECT_EQ(QvFieldSlotFree(w, 2), 1);
  // $0B94 and $0B95 are slots 12 and 13. The object's buffer offset and tile base are left as they
  // were.
  EXPECT_EQ(QvTestWramDiff(*before, *w), (Bytes{{0x7E0B94, 0x80}, {0x7E0B95, 0x80}}));
  // The buffer offset still says 384, but the slot no longer names the object, so freeing twice
  // does nothing.
  EXPECT_EQ(QvFieldSlotFree(w, 2), 0);
  EXPECT_EQ(QvFieldSlotFree(w, 4), 1);
  EXPECT_EQ(Ram(0x7E0BA1), 0x80);
}

TEST_F(SpriteSlots, ObjectsComingAndGoingNeverLeakASlot) {
  bool held[64] = {};
  // Every fourth object needs a pair and the others a single, so both searches compete for the
  // table. Multiples of four are even and so get mode 4.
  for (int n = 0; n < 64; n++) Obj(n, n % 4 == 0 ? 1 : 0, n % 2 ? 3 : 4);
  uint32_t seed = 12345;
  int assigned = 0, refused = 0;
  for (int step = 0; step < 4000; step++) {
    // A fixed seed with 32-bit wraparound gives the same sequence on every run, so a failing step
    // number can be reproduced.
    seed = seed * 1103515245u + 12345u;
    const int n = int((seed >> 16) % 64);
    if (held[n]) {
      ASSERT_EQ(QvFieldSlotFree(w, 2 * n), 1) << step;
      held[n] = false;
    } else {
      const int r = QvFieldSlotAssign(w, 2 * n);
      ASSERT_GE(r, 0);
      held[n] = r == 1;
      (r == 1 ? assigned : refused)++;
    }
    // The table is counted afresh after every step: a slot must belong to an object that holds
    // one, and each holder must own exactly two or one.
    int owned[64] = {};
    for (int i = 1; i <= 25; i++) {
      const uint8_t o = Ram(0x7E0B88 + uint32_t(i));
      if (o == 0x80) continue;
      ASSERT_TRUE(o < 128 && held[o / 2]) << "slot " << i << " step " << step;
      owned[o / 2]++;
    }
    for (int m = 0; m < 64; m++) ASSERT_EQ(owned[m], held[m] ? (m % 4 == 0 ? 2 : 1) : 0) << m << " " << step;
  }
  EXPECT_GT(assigned, 500);
  EXPECT_GT(refused, 50);  // the table was full many times
  for (int n = 0; n < 64; n++)
    if (held[n]) {
      EXPECT_EQ(QvFieldSlotFree(w, 2 * n), 1);
    }
  // Once every holder has let go, any slot still marked would be a leak.
  for (uint32_t i = 1; i <= 25; i++) EXPECT_EQ(Ram(0x7E0B88 + i), 0x80) << i;
}

// ---- Staging ----

TEST_F(SpriteSlots, StagingTakesTheFirstFreeRunAndPointsTheObjectAtIt) {
  struct Case {
    uint8_t table[4];
    int entries;
    int start;  // -1: none fits
  };
  // The entries must be adjacent and can't wrap round the table, so three free ones split by a $02
  // don't serve a request for 3. A request for 0 or for more than 4 also fails.
  const Case cases[] = {
      {{0x80, 0x80, 0x80, 0x80}, 1, 0}, {{0x02, 0x80, 0x80, 0x04}, 2, 1}, {{0x80, 0x02, 0x80, 0x80}, 2, 2},
      {{0x80, 0x02, 0x80, 0x80}, 3, -1}, {{0x80, 0x80, 0x80, 0x80}, 4, 0}, {{0x80, 0x80, 0x80, 0x02}, 3, 0},
      {{0x02, 0x04, 0x06, 0x80}, 1, 3}, {{0x80, 0x80, 0x80, 0x80}, 5, -1}, {{0x80, 0x80, 0x80, 0x80}, 0, -1},
  };
  for (const Case& c : cases) {
    for (uint32_t k = 0; k < 4; k++) Set(0x7E0BC0 + k, c.table[k]);
    // A marker value, so a failed search that still wrote the staging address would show.
    Set16(0x7E0D90, 0x1234);
    const Wram before = Copy();
    EXPECT_EQ(QvFieldStagingAlloc(w, 16, c.entries), c.start >= 0 ? 1 : 0);
    Bytes want;
    if (c.start >= 0) {
      for (int k = 0; k < c.entries; k++) want[0x7E0BC0 + uint32_t(c.start + k)] = 16;
      // One entry stands for $200 bytes of staging from $3800 on: a run starting at entry 2 gives
      // $3C00.
      Put16(want, 0x7E0D90, uint16_t(0x3800 + 0x200 * c.start));
    }
    EXPECT_EQ(QvTestWramDiff(*before, *w), Changes(*before, want)) << c.entries << " " << c.start;
  }
}

TEST_F(SpriteSlots, ReleasingFreesTheObjectsRunAndNothingOfAnothers) {
  struct Case {
    uint8_t table[4];
    int entries;
    int result;
    uint8_t after[4];
  };
  // The search covers the positions where a run of that length can start: 0 to 2 for two entries,
  // 0 and 1 for three. Within the run found, entries of another object are kept, so {$10, $02}
  // with length 2 frees only the first.
  const Case cases[] = {
      {{0x10, 0x10, 0x02, 0x80}, 2, 1, {0x80, 0x80, 0x02, 0x80}},
      {{0x02, 0x10, 0x10, 0x80}, 2, 1, {0x02, 0x80, 0x80, 0x80}},
      {{0x02, 0x04, 0x10, 0x10}, 3, 0, {0x02, 0x04, 0x10, 0x10}},  // searched among the first two only
      {{0x10, 0x02, 0x80, 0x80}, 2, 1, {0x80, 0x02, 0x80, 0x80}},
      {{0x02, 0x04, 0x06, 0x10}, 1, 1, {0x02, 0x04, 0x06, 0x80}},
  };
  for (const Case& c : cases) {
    for (uint32_t k = 0; k < 4; k++) Set(0x7E0BC0 + k, c.table[k]);
    EXPECT_EQ(QvFieldStagingRelease(w, 16, c.entries), c.result);
    for (uint32_t k = 0; k < 4; k++) EXPECT_EQ(Ram(0x7E0BC0 + k), c.after[k]) << k;
  }
  // ReleaseAll ignores adjacency: it frees both scattered entries and returns how many there were.
  const uint8_t mixed[4] = {0x02, 0x10, 0x04, 0x10};
  for (uint32_t k = 0; k < 4; k++) Set(0x7E0BC0 + k, mixed[k]);
  EXPECT_EQ(QvFieldStagingReleaseAll(w, 16), 2);
  const uint8_t left[4] = {0x02, 0x80, 0x04, 0x80};
  for (uint32_t k = 0; k < 4; k++) EXPECT_EQ(Ram(0x7E0BC0 + k), left[k]) << k;
  EXPECT_EQ(QvFieldStagingReleaseAll(w, 16), 0);
}

// ---- Transfer queue ----

TEST_F(SpriteSlots, APushFillsTheEntryAtTheWriteIndexAndEndsTheQueueAfterIt) {
  Set16(0x7E0D8A, 0x3A00);
  Set16(0x7E0D0A, 0x3C8);  // nine bits: $1C8
  Set(0x7E0179, 4);
  Set16(0x7E09A4, 0);
  Set16(0x7E09A6, 0x5555);
  const Wram before = Copy();
  // The arguments after the object are the second part's distance in video memory words, its
  // distance in staging bytes, and the two byte counts. A tile is 16 words, so tile base $1C8
  // becomes word $1C80.
  EXPECT_EQ(QvFieldVramQueuePush(w, 10, 768, 1280, 1280, 256), 1);
  Bytes want;
  Put16(want, 0x7E0944, 0x3A00);
  Put16(want, 0x7E0954, 0x1C80);
  Put16(want, 0x7E0974, 0x1C80 + 768);
  Put16(want, 0x7E0964, 0x3A00 + 1280);
  Put16(want, 0x7E0984, 1280);
  Put16(want, 0x7E0994, 256);
  Put16(want, 0x7E09A4, 1);
  // The push also clears the flag after its own entry. The stale $5555 there would otherwise make
  // the flush go on into old data.
  Put16(want, 0x7E09A6, 0);
  want[0x7E0179] = 6;
  EXPECT_EQ(QvTestWramDiff(*before, *w), Changes(*before, want));

  // The write index moves by 2 per entry, so 16 is the end of the queue, and a refused push must
  // not touch any entry.
  Set(0x7E0179, 16);  // all eight entries taken
  const Wram full = Copy();
  EXPECT_EQ(QvFieldVramQueuePush(w, 10, 256, 256, 256, 256), 0);
  EXPECT_TRUE(QvTestWramDiff(*full, *w).empty());
}

TEST_F(SpriteSlots, TheFlushSendsEachEntryUpToTheFirstEmptyOneAndClearsTheFirstCount) {
  auto image = std::make_unique<QvVramPlain>();
  memset(image->bytes, 0, sizeof image->bytes);
  for (int k = 0; k < 64; k++) Set(0x7F3800 + uint32_t(k), uint8_t(0x40 + k));
  // An entry is spread over seven parallel word tables $10 apart: source, destination, second
  // source, second destination, the two counts and the flag. q is the byte offset into each.
  auto entry = [&](uint32_t q, uint16_t src, uint16_t dst, uint16_t src2, uint16_t dst2, uint16_t n1, uint16_t n2) {
    Set16(0x7E0940 + q, src);
    Set16(0x7E0950 + q, dst);
    Set16(0x7E0960 + q, src2);
    Set16(0x7E0970 + q, dst2);
    Set16(0x7E0980 + q, n1);
    Set16(0x7E0990 + q, n2);
    Set16(0x7E09A0 + q, 1);
  };
  entry(0, 0x3800, 0x1000, 0x3808, 0x2000, 8, 4);
  entry(2, 0x3810, 0x1100, 0x3818, 0x2100, 2, 6);
  entry(6, 0x3820, 0x1200, 0x3828, 0x2200, 8, 8);  // after the empty entry 2
  Set16(0x7E09A4, 0);
  EXPECT_EQ(QvFieldVramQueueFlush(w, image.get()), 2);
  // Destinations count words, so $1000 is byte $2000 of the image, while the transfer counts are
  // in bytes.
  for (int k = 0; k < 8; k++) EXPECT_EQ(image->bytes[0x2000 + k], 0x40 + k);
  for (int k = 0; k < 4; k++) EXPECT_EQ(image->bytes[0x4000 + k], 0x48 + k);
  EXPECT_EQ(image->bytes[0x4004], 0);
  for (int k = 0; k < 2; k++) EXPECT_EQ(image->bytes[0x2200 + k], 0x50 + k);
  EXPECT_EQ(image->bytes[0x2202], 0);
  for (int k = 0; k < 6; k++) EXPECT_EQ(image->bytes[0x4200 + k], 0x58 + k);
  EXPECT_EQ(image->bytes[0x2400], 0);
  EXPECT_EQ(Ram16(0x7E09A0), 0);
  // Only the first flag is cleared. That is enough to stop the next flush at once, and each push
  // ends the queue after its own entry, so the old flag isn't reached later.
  EXPECT_EQ(Ram16(0x7E09A2), 1);
  EXPECT_EQ(QvFieldVramQueueFlush(w, image.get()), 0);
}

// A queued count of 0 is the DMA's 65,536 bytes: the whole of bank $7F from
// the source on, wrapping in the bank and in video memory.
TEST_F(SpriteSlots, AZeroCountInTheQueueSendsSixtyFourKilobytes) {
  // Adding the high byte of the address makes the 256-byte pages differ, so a transfer that wraps
  // at the wrong place doesn't match by chance.
  for (uint32_t k = 0; k < 0x10000; k++) Set(0x7F0000 + k, uint8_t(k * 7 + (k >> 8)));
  Set16(0x7E0940, 0x3810);
  Set16(0x7E0950, 0x1100);
  Set16(0x7E0960, 0x3900);
  Set16(0x7E0970, 0x2000);
  Set16(0x7E0980, 0);
  Set16(0x7E0990, 4);
  Set16(0x7E09A0, 1);
  Set16(0x7E09A2, 0);

  QvTestVramRecorder rec;
  // A null image sends the data to the installed sink, here the recorder.
  EXPECT_EQ(QvFieldVramQueueFlush(w, nullptr), 1);
  ASSERT_EQ(rec.writes.size(), 3u);
  EXPECT_EQ(rec.writes[0].word, 0x1100u);
  EXPECT_EQ(rec.writes[0].bytes, Staging(0x3810, 0x10000 - 0x3810));
  // The first write carries $10000 - $3810 = $C7F0 bytes up to the bank's end, which is $63F8
  // words, so the rest goes on at word $1100 + $63F8 = $74F8.
  EXPECT_EQ(rec.writes[1].word, uint32_t(0x1100 + (0x10000 - 0x3810) / 2));
  EXPECT_EQ(rec.writes[1].bytes, Staging(0x0000, 0x3810));
  EXPECT_EQ(rec.writes[2].word, 0x2000u);
  EXPECT_EQ(rec.writes[2].bytes, Staging(0x3900, 4));

  auto image = std::make_unique<QvVramPlain>();
  memset(image->bytes, 0, sizeof image->bytes);
  // Both counts are now 0. Source and destination are the same for both parts, so the image must
  // hold one full copy, turned round so that byte $2200 takes RAM byte $3810.
  Set16(0x7E0990, 0);
  Set16(0x7E0970, 0x1100);  // the second 64 KB lands on the first
  Set16(0x7E0960, 0x3810);
  Set16(0x7E09A0, 1);
  EXPECT_EQ(QvFieldVramQueueFlush(w, image.get()), 1);
  for (uint32_t i = 0; i < 0x10000; i++)
    ASSERT_EQ(image->bytes[(0x2200 + i) & 0xFFFF], Ram(0x7F0000 + ((0x3810 + i) & 0xFFFF))) << i;
}

// ---- Frame uploads ----

TEST_F(SpriteSlots, ASmallFrameIsStagedQueuedAndItsPiecesBuiltInOneStep) {
  Obj(2, 0);
  ASSERT_EQ(QvFieldSlotAssign(w, 4), 1);  // slot 25: buffer 800, tile base $188
  // Tile word 5 is mirrored. The four dy values try both sides of the limit: $F0 is 240, above
  // 231, while $E7 is exactly 231 and counts as below.
  AsmFrame(40, 1, 16, 3, {{0xF8, 0xF0}, {0x08, 0xF0}, {0xF8, 0x00}, {0x08, 0xE7}}, 5);
  frames[2] = 1;
  Enqueue(2);
  const Wram before = Copy();
  EXPECT_EQ(Run(), 1);

  Bytes want;
  want[0x7E0176] = 0x80;
  want[0x7E0177] = 0x80;
  want[0x7E1085] = 0x80;
  Put16(want, 0x7E016D, 4);
  want[0x7E0179] = 2;
  want[0x7E0F05] = 1;
  want[0x7E1B04] = 1;
  want[0x7E0BC0] = 4;
  Put16(want, 0x7E0D84, 0x3800);
  for (int k = 0; k < 16; k++) {
    const std::vector<uint8_t> tile = Tile(3 + k, k == 5);
    for (int b = 0; b < 32; b++) want[0x7F3800 + uint32_t(32 * k + b)] = tile[size_t(b)];
  }
  Put16(want, 0x7E0940, 0x3800);
  // Tile base $188 is word $1880. The second half starts 256 bytes on in staging, which is 8
  // tiles, but 256 words on in video memory, which is 16 tiles: the row below.
  Put16(want, 0x7E0950, 0x1880);
  Put16(want, 0x7E0970, 0x1980);
  Put16(want, 0x7E0960, 0x3900);
  Put16(want, 0x7E0980, 256);
  Put16(want, 0x7E0990, 256);
  Put16(want, 0x7E09A0, 1);
  Put16(want, 0x7E09A2, 0);
  const uint8_t dx[4] = {0xF8, 0x08, 0xF8, 0x08}, dy[4] = {0xF0, 0xF0, 0x00, 0xE7};
  // $3F is $30 | $0E | 1 and $2F is $20 | $0E | 1; the 1 is the high bit of tile $188.
  const uint8_t attr[4] = {0x3F, 0x3F, 0x2F, 0x2F};  // palette $0E, tile bit 8, $0C01 above dy 231
  for (uint32_t i = 0; i < 4; i++) {
    const uint32_t p = 0x7F4800 + 800 + 8 * i;
    want[p + 2] = dx[i];
    // dx is stored as a signed 16-bit value: $F8 has bit 7 set and so gets a high byte of $FF.
    want[p + 3] = (dx[i] & 0x80) ? 0xFF : 0;
    want[p + 4] = dy[i];
    want[p + 6] = uint8_t(0x88 + 2 * i);
    want[p + 7] = attr[i];
  }
  EXPECT_EQ(QvTestWramDiff(*before, *w), Changes(*before, want));
  // The attributes used for the drawing are recorded outside work RAM, so the comparison above
  // can't show them.
  int a = 0, b = 0;
  EXPECT_EQ(QvFieldObjDrawnAttr(2, &a, &b), 1);
  EXPECT_EQ(a, 0x20);
  EXPECT_EQ(b, 0x30);
  EXPECT_EQ(QvFieldObjDrawnPrio(2), 1);  // the frame of the upload

  // The next frame's flush puts the two halves at the tile base and 16 tiles on.
  auto image = std::make_unique<QvVramPlain>();
  memset(image->bytes, 0, sizeof image->bytes);
  const QvVramSink sink = QvVramPlainSink(image.get());
  QvVramSinkInstall(&sink);
  EXPECT_EQ(QvFieldVramQueueFlush(w, nullptr), 1);
  const std::vector<uint8_t> staged = Staging(0x3800, 512);
  EXPECT_EQ(std::vector<uint8_t>(image->bytes + 2 * 0x1880, image->bytes + 2 * 0x1880 + 256),
            std::vector<uint8_t>(staged.begin(), staged.begin() + 256));
  EXPECT_EQ(std::vector<uint8_t>(image->bytes + 2 * 0x1980, image->bytes + 2 * 0x1980 + 256),
            std::vector<uint8_t>(staged.begin() + 256, staged.end()));
  EXPECT_EQ(image->bytes[2 * 0x1880 + 256], 0);
}

TEST_F(SpriteSlots, AMediumFrameTakesTwoPassesExceptInAnimationModeThree) {
  struct Case {
    uint8_t mode;
    int runs;  // upload runs of one step each until the object leaves the queue
  };
  for (const Case& c : {Case{0, 2}, Case{3, 1}, Case{1, 2}}) {
    SetUp();
    Set16(0x7E016B, 88);  // one step a frame
    Obj(1, 1);
    Set(0x7E1782, c.mode);
    ASSERT_EQ(QvFieldSlotAssign(w, 2), 1);  // slots 12/13: tile base $C0, buffer 384
    std::vector<std::pair<uint8_t, uint8_t>> pieces;
    for (int i = 0; i < 8; i++) pieces.push_back({uint8_t(16 * i), uint8_t(0xE0 + i)});
    AsmFrame(80, 2, 32, 40, pieces);
    frames[1] = 2;
    Enqueue(1);
    for (int r = 0; r < c.runs; r++) {
      EXPECT_EQ(Run(), 1);
      // Until the last pass the object stays at the head of the queue and no transfer is pushed,
      // so a half-staged frame can't reach video memory. Mode 3 does both halves in its single
      // step and still counts two passes.
      const bool last = r == c.runs - 1;
      EXPECT_EQ(Ram(0x7E0176), last ? 0x80 : 0x02) << int(c.mode);
      EXPECT_EQ(Ram16(0x7E09A0), last ? 1 : 0) << int(c.mode);
      EXPECT_EQ(Ram(0x7E1B02), last ? 2 : 1) << int(c.mode);
      for (int k = 0; k < 32; k++) {
        // After the first of two passes only tiles 0 to 15 are certain to be in staging.
        const bool staged = k < 16 || last;
        if (staged) {
          ASSERT_EQ(Staging(uint16_t(0x3800 + 32 * k), 32), Tile(40 + k, false)) << k;
        }
      }
    }
    EXPECT_EQ(Ram(0x7E0BC0), 2);
    EXPECT_EQ(Ram(0x7E0BC1), 2);
    EXPECT_EQ(Ram16(0x7E0950), 0xC00);
    EXPECT_EQ(Ram16(0x7E0970), 0xD00);
    EXPECT_EQ(Ram16(0x7E0960), 0x3A00);
    EXPECT_EQ(Ram16(0x7E0980), 512);
    EXPECT_EQ(Ram16(0x7E0990), 512);
    for (uint32_t i = 0; i < 8; i++) {
      const uint32_t p = 0x7F4800 + 384 + 8 * i;
      EXPECT_EQ(Ram(p + 2), 16 * i);
      EXPECT_EQ(Ram(p + 4), 0xE0 + i);
      EXPECT_EQ(Ram(p + 6), 0xC0 + 2 * i);
      // Here the priority goes by piece number and not by dy: the dy values run from $E0 to $E7,
      // none above 231, yet pieces 4 to 7 get $30.
      EXPECT_EQ(Ram(p + 7), (i > 3 ? 0x30 : 0x20) | 0x0E);
    }
  }
}

// Staging offset of each 32-byte tile of a large frame, for both layouts.
struct LargeCase {
  bool row68;
  uint16_t at[48];
  uint16_t b, c, d, e;  // the push
  int secondRow;
};

LargeCase LargeLayout(bool row68) {
  LargeCase l{};
  l.row68 = row68;
  // The assembly lists tiles in an order that suits its passes, while staging holds them in the
  // order they are sent. In the ordinary layout tiles 8 to 15 therefore go to offset 512 and tiles
  // 16 to 23 to 256.
  for (int k = 0; k < 48; k++) {
    int at;
    if (row68) {
      if (k < 16) at = 32 * k;
      else if (k < 24) at = 512 + 32 * (k - 16);
      else if (k < 32) at = 1024 + 32 * (k - 24);
      else if (k < 40) at = 768 + 32 * (k - 32);
      else at = 1280 + 32 * (k - 40);
    } else {
      if (k < 8) at = 32 * k;
      else if (k < 16) at = 512 + 32 * (k - 8);
      else if (k < 24) at = 256 + 32 * (k - 16);
      else if (k < 32) at = 768 + 32 * (k - 24);
      else at = 1024 + 32 * (k - 32);
    }
    l.at[k] = uint16_t(at);
  }
  if (row68) {
    // Base $68 starts in the middle of a row of 16, so the first row has space for just 8 tiles:
    // 256 bytes go to $68-$6F and the other 1280 start 16 tiles on, at $78. Four pieces fill that
    // row, so the second begins at piece 4.
    l.b = 256, l.c = 256, l.d = 256, l.e = 1280, l.secondRow = 4;
  } else {
    // A base at the start of a row takes 40 tiles in one go, 1280 bytes. The last 8 start 768
    // words on, which is 48 tiles: $F0 for base $C0.
    l.b = 768, l.c = 1280, l.d = 1280, l.e = 256, l.secondRow = 8;
  }
  return l;
}

class LargeUploads : public SpriteSlots, public testing::WithParamInterface<bool> {};

TEST_P(LargeUploads, ALargeFrameNeedsTwoFramesAtTheDefaultBudget) {
  const LargeCase l = LargeLayout(GetParam());
  Obj(3, 2);
  if (l.row68) {
    Set16(0x7E0D06, 0x68);  // the party's fixed tile base
    Set16(0x7E1706, 0x100);
  } else {
    ASSERT_EQ(QvFieldSlotAssign(w, 6), 1);  // tile base $C0
  }
  // Only the low byte goes into a piece's tile number; the high byte at $0D07 is merged into the
  // attributes.
  const uint8_t base = Ram(0x7E0D06);
  const uint16_t buffer = Ram16(0x7E1706);
  std::vector<std::pair<uint8_t, uint8_t>> pieces;
  for (int i = 0; i < 12; i++) pieces.push_back({uint8_t(i), uint8_t(0x10 + i)});
  AsmFrame(120, 1, 48, 60, pieces);
  frames[3] = 1;
  Enqueue(3);
  const Wram before = Copy();

  // A large frame takes three passes and the budget of 120 allows two, so the first run stops with
  // the object still at the head and nothing to send.
  EXPECT_EQ(Run(), 2);
  EXPECT_EQ(Ram(0x7E0176), 6);
  EXPECT_EQ(Ram(0x7E1B06), 2);
  EXPECT_EQ(Ram16(0x7E09A0), 0);
  EXPECT_EQ(Run(), 1);
  EXPECT_EQ(Ram(0x7E0176), 0x80);
  EXPECT_EQ(Ram(0x7E1B06), 3);
  for (uint32_t k = 0; k < 3; k++) EXPECT_EQ(Ram(0x7E0BC0 + k), 6);
  for (int k = 0; k < 48; k++) ASSERT_EQ(Staging(uint16_t(0x3800 + l.at[k]), 32), Tile(60 + k, false)) << k;

  const uint16_t m = uint16_t((Ram16(0x7E0D06) & 0x1FF) * 16);
  EXPECT_EQ(Ram16(0x7E0940), 0x3800);
  EXPECT_EQ(Ram16(0x7E0950), m);
  EXPECT_EQ(Ram16(0x7E0970), uint16_t(m + l.b));
  EXPECT_EQ(Ram16(0x7E0960), uint16_t(0x3800 + l.c));
  EXPECT_EQ(Ram16(0x7E0980), l.d);
  EXPECT_EQ(Ram16(0x7E0990), l.e);
  for (int i = 0; i < 12; i++) {
    const uint32_t p = 0x7F4800 + uint32_t(buffer) + 8 * uint32_t(i);
    EXPECT_EQ(Ram(p + 2), i);
    EXPECT_EQ(Ram(p + 4), 0x10 + i);
    // A piece is two tiles high, so a new row of pieces has to skip 16 more. With base $C0 piece 7
    // is $CE and piece 8 is $C0 + 16 + 16 = $E0; with $68 piece 3 is $6E and piece 4 is $80.
    EXPECT_EQ(Ram(p + 6), uint8_t(base + 2 * i + (i >= l.secondRow ? 16 : 0))) << i;
    EXPECT_EQ(Ram(p + 7), (i > 3 ? 0x30 : 0x20) | 0x0E | Ram(0x7E0D07)) << i;
  }

  // Beside the staged tiles and pieces, only the queue, the object's frame,
  // passes and staging entries and the transfer change.
  Bytes rest;
  for (const auto& [a, v] : QvTestWramDiff(*before, *w)) {
    // 48 tiles of 32 bytes fill $600 bytes from $3800; 12 pieces of 8 bytes fill 96 of the buffer.
    const bool tiles = a >= 0x7F3800 && a < 0x7F3E00;
    const bool staged = a >= 0x7F4800u + buffer && a < 0x7F4800u + buffer + 96;
    if (!tiles && !staged) rest[a] = v;
  }
  Bytes want{{0x7E0176, 0x80}, {0x7E0177, 0x80}, {0x7E016D, 6}, {0x7E0179, 2}, {0x7E0F07, 1}, {0x7E1B06, 3},
             {0x7E0BC0, 6},    {0x7E0BC1, 6},    {0x7E0BC2, 6}};
  Put16(want, 0x7E0D86, 0x3800);
  Put16(want, 0x7E0940, 0x3800);
  Put16(want, 0x7E0950, m);
  Put16(want, 0x7E0970, uint16_t(m + l.b));
  Put16(want, 0x7E0960, uint16_t(0x3800 + l.c));
  Put16(want, 0x7E0980, l.d);
  Put16(want, 0x7E0990, l.e);
  Put16(want, 0x7E09A0, 1);
  EXPECT_EQ(rest, Changes(*before, want));
}

// The frame sent at once lands where the queued upload puts it.
TEST_P(LargeUploads, AFrameSentAtOnceMatchesTheQueuedUploadAndLeavesTheWorkRamAlone) {
  const LargeCase l = LargeLayout(GetParam());
  Obj(3, 2);
  if (l.row68) {
    Set16(0x7E0D06, 0x68);
  } else {
    ASSERT_EQ(QvFieldSlotAssign(w, 6), 1);
  }
  AsmFrame(120, 1, 48, 60, {}, 7);
  // Sending at once takes the frame the object already shows, so it has to be set by hand here.
  Set(0x7E0F07, 1);
  Set16(0x7E0D86, 0x3A00);
  // Fills the object's staging with other data: the direct path must neither send these bytes nor
  // overwrite them.
  for (int k = 0; k < 1536; k++) Set(0x7F3A00 + uint32_t(k), uint8_t(k * 3));
  const Wram before = Copy();
  QvTestVramRecorder rec;
  QvFieldObjSpriteUpload(w, rom.data(), int32_t(rom.size()), 6);
  EXPECT_TRUE(QvTestWramDiff(*before, *w).empty());
  const uint32_t m = (Ram16(0x7E0D06) & 0x1FF) * 16u;
  ASSERT_EQ(rec.writes.size(), 2u);
  EXPECT_EQ(rec.writes[0].word, m);
  EXPECT_EQ(rec.writes[0].bytes.size(), size_t(l.d));
  EXPECT_EQ(rec.writes[1].word, m + l.b);
  EXPECT_EQ(rec.writes[1].bytes.size(), size_t(l.e));

  // The queued path on the same object.
  Set(0x7E0F07, 0xFF);
  frames[3] = 1;
  Enqueue(3);
  EXPECT_EQ(Run(), 2);
  EXPECT_EQ(Run(), 1);
  const uint16_t staging = Ram16(0x7E0D86);
  std::vector<uint8_t> all = rec.writes[0].bytes;
  all.insert(all.end(), rec.writes[1].bytes.begin(), rec.writes[1].bytes.end());
  // In both layouts the second source starts where the first count ends, so the two writes joined
  // together equal the 1536 staged bytes in order.
  EXPECT_EQ(all, Staging(staging, 1536));
}

INSTANTIATE_TEST_SUITE_P(Layouts, LargeUploads, testing::Bool());

TEST_F(SpriteSlots, SmallAndMediumFramesSentAtOnceTakeTwoTransfers) {
  struct Case {
    int sizeClass;
    uint32_t size;
  };
  for (const Case& c : {Case{0, 256}, Case{1, 512}}) {
    SetUp();
    Obj(4, c.sizeClass);
    ASSERT_EQ(QvFieldSlotAssign(w, 8), 1);
    const int stride = c.sizeClass ? 80 : 40;
    // For a small frame the 32 words run past its 40-byte stride into frame 4, which does no harm
    // because only frame 3 is read.
    AsmFrame(stride, 3, 32, 9, {}, 2);
    Set(0x7E0F09, 3);
    const Wram before = Copy();
    QvTestVramRecorder rec;
    QvFieldObjSpriteUpload(w, rom.data(), int32_t(rom.size()), 8);
    EXPECT_TRUE(QvTestWramDiff(*before, *w).empty());
    const uint32_t m = (Ram16(0x7E0D08) & 0x1FF) * 16u;
    ASSERT_EQ(rec.writes.size(), 2u);
    EXPECT_EQ(rec.writes[0].word, m);
    EXPECT_EQ(rec.writes[1].word, m + 256);
    std::vector<uint8_t> all = rec.writes[0].bytes;
    all.insert(all.end(), rec.writes[1].bytes.begin(), rec.writes[1].bytes.end());
    ASSERT_EQ(all.size(), 2 * c.size);
    // Both sizes arrive in tile order, 16 tiles for a small frame and 32 for a medium one; tile
    // word 2 must arrive mirrored.
    for (int k = 0; k < int(2 * c.size / 32); k++)
      EXPECT_EQ(std::vector<uint8_t>(all.begin() + 32 * k, all.begin() + 32 * k + 32), Tile(9 + k, k == 2)) << k;
  }
}

// Three passes make a large frame; a pass count beyond them (the pieces not
// yet taken by the OAM build) does nothing more.
TEST_F(SpriteSlots, ALargeFrameWhosePassesAreDoneFinishesWithoutCopying) {
  Obj(3, 2);
  ASSERT_EQ(QvFieldSlotAssign(w, 6), 1);
  frames[3] = 1;
  for (uint8_t passes : {3, 4, 0x7F}) {
    Set(0x7E1B06, passes);
    const Wram before = Copy();
    EXPECT_EQ(QvFieldUploadStep(w, rom.data(), int32_t(rom.size()), 6), 0) << int(passes);
    EXPECT_TRUE(QvTestWramDiff(*before, *w).empty()) << int(passes);
  }
}

TEST_F(SpriteSlots, AWideSpriteIsNeverSentAgain) {
  // Size class 3 is left alone by both direct calls and by the queue step, even when a new frame
  // is on offer.
  Obj(4, 3);
  const Wram before = Copy();
  QvTestVramRecorder rec;
  QvFieldObjSpriteUpload(w, rom.data(), int32_t(rom.size()), 8);
  QvFieldObjFrameDraw(w, rom.data(), int32_t(rom.size()), 8);
  EXPECT_TRUE(rec.writes.empty());
  EXPECT_TRUE(QvTestWramDiff(*before, *w).empty());
  frames[4] = 1;
  EXPECT_EQ(QvFieldUploadStep(w, rom.data(), int32_t(rom.size()), 8), 0);
  EXPECT_TRUE(QvTestWramDiff(*before, *w).empty());
}

TEST_F(SpriteSlots, TheFrameDrawBuildsLivePiecesWithTheObjectsOwnPriorities) {
  Obj(2, 0);
  ASSERT_EQ(QvFieldSlotAssign(w, 4), 1);
  AsmFrame(40, 1, 16, 3, {{0x01, 0xF0}, {0x02, 0x10}, {0x83, 0xE8}, {0x04, 0x00}});
  Set(0x7E0F05, 1);
  // The attributes must come from object 2 at $0C04. If the draw went by the upload in progress
  // instead, it would read the $10 set at $0C20.
  Set16(0x7E016D, 0x20);  // another object's upload is in progress
  Set(0x7E0C20, 0x10);
  const Wram before = Copy();
  QvFieldObjFrameDraw(w, rom.data(), int32_t(rom.size()), 4);
  Bytes want;
  // The direct draw marks the pass count with $80, where the queued upload counts passes from 1.
  want[0x7E1B04] = 0x80;
  const uint8_t dx[4] = {0x01, 0x02, 0x83, 0x04}, dy[4] = {0xF0, 0x10, 0xE8, 0x00};
  for (uint32_t i = 0; i < 4; i++) {
    // The live pieces start $3C0 bytes after the staged ones at $7F4800 and use the same offset
    // and layout.
    const uint32_t p = 0x7F4BC0 + 800 + 8 * i;
    want[p + 2] = dx[i];
    want[p + 3] = (dx[i] & 0x80) ? 0xFF : 0;
    want[p + 4] = dy[i];
    want[p + 6] = uint8_t(0x88 + 2 * i);
    want[p + 7] = uint8_t((dy[i] > 231 ? 0x30 : 0x20) | 0x0F);
  }
  EXPECT_EQ(QvTestWramDiff(*before, *w), Changes(*before, want));
  EXPECT_EQ(QvFieldObjDrawnAttr(2, nullptr, nullptr), 0);  // not an upload

  Set(0x7E1104, 0x84);  // off: nothing
  const Wram off = Copy();
  QvFieldObjFrameDraw(w, rom.data(), int32_t(rom.size()), 4);
  EXPECT_TRUE(QvTestWramDiff(*off, *w).empty());
}

// ---- The run ----

TEST_F(SpriteSlots, AnObjectThatCannotBeShownLeavesTheQueueWithoutAnUpload) {
  struct Case {
    uint32_t addr;
    uint8_t value;
  };
  // A first byte of $0F00+2n equal to 0, bit 7 in the mode, and 0 or a value with bit 7 set in
  // $1A81+2n each keep the object from being drawn.
  const Case cases[] = {{0x7E0F04, 0x00}, {0x7E1104, 0x84}, {0x7E1A85, 0x00}, {0x7E1A85, 0x80}, {0x7E1A85, 0xFF}};
  for (const Case& c : cases) {
    SetUp();
    Obj(2, 0);
    ASSERT_EQ(QvFieldSlotAssign(w, 4), 1);
    Set(0x7E0F05, 7);
    frames[2] = 1;
    Enqueue(2);
    // Spoiled only after the object has its slot and its place in the queue, as when it disappears
    // while waiting.
    Set(c.addr, c.value);
    // Dropping the object still counts as a step, so it uses up budget.
    EXPECT_EQ(Run(), 1);
    EXPECT_EQ(Ram(0x7E0176), 0x80) << std::hex << c.addr;
    EXPECT_EQ(Ram(0x7E0F05), 7);
    EXPECT_EQ(Ram(0x7E0BC0), 0x80);
    EXPECT_EQ(Ram16(0x7E09A0), 0);
    EXPECT_EQ(Ram(0x7E1B04), 0);
  }
}

TEST_F(SpriteSlots, NoNewFrameOrNoFreeStagingEndsTheStepWithoutAnUpload) {
  struct Case {
    int frame;
    bool stagingFull;
  };
  // No frame offered, the frame already shown, and a new frame with all four staging entries
  // taken.
  for (const Case& c : {Case{-1, false}, Case{7, false}, Case{1, true}}) {
    SetUp();
    Obj(2, 0);
    ASSERT_EQ(QvFieldSlotAssign(w, 4), 1);
    Set(0x7E0F05, 7);
    if (c.stagingFull)
      for (uint32_t k = 0; k < 4; k++) Set(0x7E0BC0 + k, 0x20);
    frames[2] = c.frame;
    Enqueue(2);
    const Wram before = Copy();
    EXPECT_EQ(Run(), 1);
    // The object is entered at $016D before the step finds out that it can't upload. Its shown
    // frame stays 7, so in the staging case the new frame still counts as new when the object is
    // queued again.
    Bytes want{{0x7E0176, 0x80}, {0x7E0177, 0x80}, {0x7E1085, 0x80}, {0x7E016D, 4}, {0x7E016E, 0}, {0x7E0179, 0}};
    EXPECT_EQ(QvTestWramDiff(*before, *w), Changes(*before, want)) << c.frame;
  }
}

TEST_F(SpriteSlots, TheBudgetLineBoundsTheStepsOfAFrame) {
  struct Case {
    uint16_t budget;
    int steps;
  };
  // The first step needs a budget above 56, and in the lower cases each further one needs 32 more:
  // 57, 89, 121. At 232 and above the eight objects run out first.
  const Case cases[] = {{56, 0}, {57, 1}, {88, 1}, {89, 2}, {120, 2}, {121, 3}, {200, 5}, {232, 8}, {0x8000, 8}};
  for (const Case& c : cases) {
    SetUp();
    Set16(0x7E016B, c.budget);
    for (int n = 1; n <= 8; n++) {
      Obj(n, 0);
      // Not drawable, so an object takes one step and leaves no transfer, and the steps can be
      // counted from the queue alone.
      Set(0x7E0F00 + 2 * uint32_t(n), 0);  // each leaves the queue at once
      Enqueue(n);
    }
    EXPECT_EQ(Run(), c.steps) << c.budget;
    const uint8_t head = Ram(0x7E0176);
    // Objects leave from the front, so after two steps the head is object 3, offset 6; with all
    // eight gone it is $80.
    EXPECT_EQ(head, c.steps < 8 ? 2 * (c.steps + 1) : 0x80) << c.budget;
    for (int n = 1; n <= c.steps; n++) EXPECT_EQ(Ram(0x7E1081 + 2 * uint32_t(n)), 0x80) << n;
  }
}

TEST_F(SpriteSlots, TwoObjectsInOneFrameQueueTwoTransfers) {
  for (int n : {2, 5}) {
    Obj(n, 0);
    ASSERT_EQ(QvFieldSlotAssign(w, 2 * n), 1);
    frames[n] = 1;
    Enqueue(n);
  }
  AsmFrame(40, 1, 16, 3, {});
  EXPECT_EQ(Run(), 2);
  EXPECT_EQ(Ram(0x7E0176), 0x80);
  EXPECT_EQ(Ram(0x7E0177), 0x80);
  EXPECT_EQ(Ram(0x7E0179), 4);
  EXPECT_EQ(Ram16(0x7E09A0), 1);
  EXPECT_EQ(Ram16(0x7E09A2), 1);
  EXPECT_EQ(Ram16(0x7E09A4), 0);
  EXPECT_EQ(Ram16(0x7E0940), 0x3800);
  // Each object gets its own staging entry, so the second starts $200 further on and both can wait
  // for the same flush.
  EXPECT_EQ(Ram16(0x7E0942), 0x3A00);
  EXPECT_EQ(Ram16(0x7E0950), 0x1880);  // slot 25
  EXPECT_EQ(Ram16(0x7E0952), 0x1800);  // slot 24
  EXPECT_EQ(Ram(0x7E0BC0), 4);
  EXPECT_EQ(Ram(0x7E0BC1), 10);
}

TEST_F(SpriteSlots, WaitingTransfersHoldTheQueue) {
  Obj(2, 0);
  frames[2] = 1;
  Enqueue(2);
  // A flag still set on the first entry means the flush hasn't run. A new upload would reuse
  // entries not yet sent, so the run does nothing and even leaves the write index at 6.
  Set16(0x7E09A0, 1);
  Set(0x7E0179, 6);
  const Wram before = Copy();
  EXPECT_EQ(Run(), 0);
  EXPECT_TRUE(QvTestWramDiff(*before, *w).empty());
}

TEST_F(SpriteSlots, AStepThatNeverEndsStopsTheRunPastSixtyFourSteps) {
  Obj(2, 2);
  Set(0x7E1784, 3);  // a large sprite in mode 3 stays at the head
  Enqueue(2);
  // With this budget the line no longer ends the run, so only the step limit can. The result -2
  // can't be mistaken for a number of steps.
  Set16(0x7E016B, 0xFFFF);
  EXPECT_EQ(Run(), -2);
  EXPECT_EQ(Ram(0x7E0176), 4);
  // The same stuck object under the normal budget just uses up its two steps.
  Set16(0x7E016B, 120);
  EXPECT_EQ(Run(), 2);
}

// ---- Tile copy ----

TEST_F(SpriteSlots, TilesComeFromBank7FOrD2ToD4AndFromD5OtherwiseUnlessMirrored) {
  struct Case {
    uint8_t bank;
    bool mirror;
    uint8_t from;  // the bank whose bytes arrive
  };
  // An unmirrored tile from any bank other than $7F and $D2 to $D4 is read from $D5, whichever
  // bank the object names; a mirrored one comes from the object's own bank.
  const Case cases[] = {{0x7F, false, 0x7F}, {0xD2, false, 0xD2}, {0xD4, false, 0xD4}, {0xD5, false, 0xD5},
                        {0xE0, false, 0xD5}, {0xC3, false, 0xD5}, {0xE0, true, 0xE0}, {0x7F, true, 0x7F}};
  // Mixing the bank number into each byte makes the same address differ from bank to bank, so the
  // bytes show where they came from.
  auto src = [](uint8_t bank, int b) { return uint8_t(bank ^ (b * 11)); };
  for (uint8_t bank : {0xC3, 0xD2, 0xD4, 0xD5, 0xE0})
    for (int b = 0; b < 32; b++) QvTestRomPut8(rom, (bank - 0xC0) * 0x10000 + 0x1040 + b, src(bank, b));
  for (int b = 0; b < 32; b++) Set(0x7F1040 + uint32_t(b), src(0x7F, b));
  for (const Case& c : cases) {
    Obj(1, 0);
    Set(0x7E1202, c.bank);
    Set16(0x7E1282, 0x1000);
    Set16(0x7E0D82, 0x3800);
    QvTestRomPut16(rom, kAsmFile + kAsmBase, uint16_t(2 | (c.mirror ? 0x4000 : 0)));  // tile 2: $40 on
    // One tile from the first assembly word, stored $20 bytes into the object's own staging. Tile
    // 2 of graphics at $1000 is read from $1040.
    const QvFieldTileRow row{0x20, 0, 1, 0};
    QvFieldTileRowCopy(w, rom.data(), int32_t(rom.size()), 2, kAsmBase, kAsmBank, &row);
    for (int b = 0; b < 32; b++) {
      const uint8_t v = src(c.from, b);
      ASSERT_EQ(Ram(0x7F3820 + uint32_t(b)), c.mirror ? QvTestBitReverse(v) : v) << int(c.bank) << " " << b;
    }
  }
}

// A tile whose source runs past its bank's end or whose staging runs past
// bank $7F's end wraps inside the bank byte by byte; one inside both is copied
// whole. Either way the census sees each of the 32 bytes stored.
TEST_F(SpriteSlots, ATileWrapsInsideItsBanksAndTheCensusSeesEveryByte) {
  struct Case {
    uint16_t gfx, staging;
  };
  // $FFE0 ends exactly at the bank's end and must not wrap. In the last case the source wraps
  // after 16 bytes and the staging after 24, so the two wrap at different points of one tile.
  const Case cases[] = {{0x1000, 0x0000}, {0xFFE0, 0x0100}, {0xFFF0, 0x0200}, {0x1000, 0xFFF0}, {0xFFF0, 0xFFE8}};
  for (const Case& c : cases) {
    SetUp();
    for (int b = 0; b < 0x10000; b += 7) QvTestRomPut8(rom, (0xD2 - 0xC0) * 0x10000 + b, uint8_t(b ^ (b >> 8)));
    Obj(1, 0);
    Set(0x7E1202, 0xD2);
    Set16(0x7E1282, c.gfx);
    Set16(0x7E0D82, c.staging);
    QvTestRomPut16(rom, kAsmFile + kAsmBase, 0);  // tile 0
    memset(&qvCensusWriteMask, 0, sizeof qvCensusWriteMask);
    // Noting is on only around the copy, so the writes that set up the case aren't in the mask.
    qvCensusWriteMask.on = 1;
    const QvFieldTileRow row{0, 0, 1, 0};
    QvFieldTileRowCopy(w, rom.data(), int32_t(rom.size()), 2, kAsmBase, kAsmBank, &row);
    std::vector<uint8_t> noted(qvCensusWriteMask.mask, qvCensusWriteMask.mask + kQvCensusEntries);
    memset(&qvCensusWriteMask, 0, sizeof qvCensusWriteMask);
    for (uint32_t k = 0; k < 32; k++) {
      const uint32_t from = (c.gfx + k) & 0xFFFF, to = (c.staging + k) & 0xFFFF;
      EXPECT_EQ(Ram(0x7F0000 + to), rom[(0xD2 - 0xC0) * 0x10000 + from]) << c.gfx << " " << c.staging << " " << k;
      const int i = QvCensusIndex(0x7F0000 + to);
      // A negative index is an address the census doesn't track. A noted byte is cleared once
      // checked, so anything left afterwards is a write outside the tile.
      if (i >= 0) {
        EXPECT_EQ(noted[size_t(i)], 0xFF) << c.gfx << " " << c.staging << " " << k;
        noted[size_t(i)] = 0;
      }
    }
    for (size_t i = 0; i < noted.size(); i++) EXPECT_EQ(noted[i], 0) << c.gfx << " " << c.staging << " $" << i;
  }
}

TEST_F(SpriteSlots, ACurrentRowLandsInTheStagingOfTheObjectBeingUploaded) {
  Obj(1, 0);
  Set16(0x7E0D82, 0x3800);
  Set16(0x7E0D88, 0x3C00);
  Set16(0x7E016D, 8);
  QvTestRomPut16(rom, kAsmFile + kAsmBase + 4, 9);
  // The last field chooses the destination: with 1 the tile goes to the staging of the object at
  // $016D, here object 4 at $3C00, while the graphics and bank still come from object 1.
  const QvFieldTileRow row{0x40, 4, 1, 1};
  QvFieldTileRowCopy(w, rom.data(), int32_t(rom.size()), 2, kAsmBase, kAsmBank, &row);
  EXPECT_EQ(Staging(0x3C40, 32), Tile(9, false));
  EXPECT_EQ(Staging(0x3840, 32), std::vector<uint8_t>(32, 0));
}

// ---- Resets and bad input ----

TEST_F(SpriteSlots, TheListResetEmptiesEveryTableAndTheOwnerRecords) {
  Obj(2, 0);
  ASSERT_EQ(QvFieldSlotAssign(w, 4), 1);
  AsmFrame(40, 1, 16, 3, {});
  frames[2] = 1;
  Enqueue(2);
  ASSERT_EQ(Run(), 1);
  ASSERT_EQ(QvFieldObjDrawnAttr(2, nullptr, nullptr), 1);
  // $11 differs from each value the reset stores, so every write shows and the result is compared
  // without dropping entries.
  memset(w->bytes, 0x11, sizeof w->bytes);
  const Wram before = Copy();
  QvFieldSpriteListsReset(w, 3);
  Bytes want;
  for (uint32_t a = 0x7E0B88; a <= 0x7E0BA5; a++) want[a] = 0x80;
  for (uint32_t a = 0x7E0BC0; a <= 0x7E0BC7; a++) want[a] = 0x80;
  for (uint32_t a = 0x7E0E00; a <= 0x7E0EFF; a++) want[a] = 0x80;
  // The object count limits only these two bytes per object; the tables above are cleared in full.
  // $FF as the shown frame makes the next one count as new.
  for (uint32_t i = 0; i < 3; i++) {
    want[0x7E0F00 + 2 * i] = 0;
    want[0x7E0F01 + 2 * i] = 0xFF;
  }
  EXPECT_EQ(QvTestWramDiff(*before, *w), want);
  // The owner records lie outside work RAM, so the reset has to clear them as well, or they would
  // describe uploads from before it.
  EXPECT_EQ(QvFieldObjDrawnAttr(2, nullptr, nullptr), 0);
  EXPECT_EQ(QvFieldObjDrawnPrio(2), 255);
}

TEST_F(SpriteSlots, OffsetsThatNameNoObjectChangeNothing) {
  // Every object is drawable and has a new frame, so an offset wrongly rounded or masked to a real
  // object would change something.
  for (int n = 0; n < 64; n++) Obj(n, n % 3);
  for (int& f : frames) f = 1;
  const Wram before = Copy();
  const uint8_t* r = rom.data();
  const int32_t len = int32_t(rom.size());
  const QvFieldTileRow row{0, 0, 16, 0};
  // A valid offset is even and lies between 0 and 126; the list has odd, negative and too large
  // values, with 128 just past the end.
  for (int o : {-2, -1, 1, 3, 127, 128, 200, 1 << 20}) {
    EXPECT_EQ(QvFieldSlotAssign(w, o), -1) << o;
    EXPECT_EQ(QvFieldSlotFree(w, o), 0);
    EXPECT_EQ(QvFieldStagingAlloc(w, o, 1), 0);
    EXPECT_EQ(QvFieldStagingRelease(w, o, 1), 0);
    EXPECT_EQ(QvFieldStagingReleaseAll(w, o), 0);
    EXPECT_EQ(QvFieldUploadStep(w, r, len, o), 0);
    EXPECT_EQ(QvFieldUploadSmall(w, r, len, o), 0);
    EXPECT_EQ(QvFieldUploadMedium(w, r, len, o), 0);
    EXPECT_EQ(QvFieldUploadLarge(w, r, len, o), 0);
    EXPECT_EQ(QvFieldVramQueuePush(w, o, 1, 1, 1, 1), 0);
    EXPECT_EQ(QvFieldFrameEntry(w, o, 40), 0);
    QvFieldTileRowCopy(w, r, len, o, 0, 0, &row);
    QvFieldPieceBuild(w, r, len, o, 0, 0, 4, 32, kQvPieceRuleByDy, 4, kQvPiecesStaging, 1);
    QvFieldObjSpriteUpload(w, r, len, o);
    QvFieldObjFrameDraw(w, r, len, o);
  }
  // A valid object with no row, then calls without any RAM: both must return quietly.
  QvFieldTileRowCopy(w, r, len, 2, 0, 0, nullptr);
  EXPECT_TRUE(QvTestWramDiff(*before, *w).empty());
  QvFieldSpriteListsReset(nullptr, 3);
  EXPECT_EQ(QvFieldUploadRun(nullptr, r, len, -1), 0);
  EXPECT_EQ(QvFieldVramQueueFlush(nullptr, nullptr), 0);
}

// Without a replacement the upload asks the animation family: in the
// one-frame mode 3 the frame is $1301+2n.
TEST_F(SpriteSlots, WithoutAReplacementTheUploadTakesTheAnimationFamilysFrame) {
  QvFieldUploadHooksSet(nullptr);
  Obj(2, 0);
  ASSERT_EQ(QvFieldSlotAssign(w, 4), 1);
  // The frame is read from RAM in this mode, so no animation data is needed in the ROM.
  Set(0x7E1784, 3);
  Set(0x7E1305, 6);
  AsmFrame(40, 6, 16, 3, {});
  Enqueue(2);
  EXPECT_EQ(Run(), 1);
  EXPECT_EQ(Ram(0x7E0F05), 6);
  EXPECT_EQ(Ram(0x7E0BC0), 4);
  EXPECT_EQ(Staging(0x3800, 32), Tile(3, false));
}

}  // namespace
