#include "field/object_palettes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "data/vram_sink.h"
#include "field/field_state.h"
#include "field/field_tick.h"
#include "field/oam_build.h"
#include "field/sprite_slots.h"
#include "field/wram.h"
#include "support/synthetic_rom.h"
#include "support/temp_files.h"
#include "support/vram_sink_recorder.h"

namespace {

using Bytes = std::map<uint32_t, uint8_t>;

struct WramFree {
  void operator()(QvWram* w) const { QvWramFree(w); }
};
using Wram = std::unique_ptr<QvWram, WramFree>;

constexpr uint8_t kFree = 0x80;
constexpr uint8_t kUnwritten = 0xEE;  // what the colour buffers hold before a test

// The colour bytes of palette word p in bank $24 (k may lie outside the 24
// bytes an upload takes, so neighbours differ from what is copied); never
// the unwritten byte, so every copied byte shows.
uint8_t ColourByte(uint16_t p, int k) {
  const uint8_t v = uint8_t(p * 3 + k * 11 + 5);
  return v == 0xEE ? 0x11 : v;
}

class ObjectPalettes : public testing::Test {
 protected:
  QvTestRom rom = QvTestRomMake();
  Wram wram{QvWramCreate()};
  QvWram* w = wram.get();
  QvTestNotes notes;

  void SetUp() override {
    QvFieldEngineReset();
    QvFieldTickTestReset();
    QvFieldPalTestReset();
    Fresh();
    QvFieldRomSet(rom.data(), int32_t(rom.size()));
  }
  void TearDown() override {
    QvFieldUploadHooksSet(nullptr);
    QvVramSinkInstall(nullptr);
    QvFieldEngineReset();
  }

  // Zeroed work RAM, every slot free, both colour buffers unwritten.
  void Fresh() {
    memset(w->bytes, 0, sizeof w->bytes);
    for (uint32_t a = 0x7E0B80; a <= 0x7E0B87; a++) Set(a, kFree);
    for (uint32_t a = 0x7E2000; a <= 0x7E23FF; a++) Set(a, kUnwritten);
  }

  uint8_t Ram(uint32_t a) const { return QvWramRead8(w, a); }
  void Set(uint32_t a, uint8_t v) { QvWramWrite8(w, a, v); }
  void Set16(uint32_t a, uint16_t v) { QvWramWrite16(w, a, v); }
  Wram Copy() const {
    Wram c{QvWramCreate()};
    *c = *w;
    return c;
  }
  // Every byte that differs from before.
  Bytes Diff(const QvWram& before) const {
    Bytes d;
    for (uint32_t i = 0; i < kQvWramSize; i++)
      if (before.bytes[i] != w->bytes[i]) d[kQvWramBase + i] = w->bytes[i];
    return d;
  }

  // Object n of class cls with the palette word p, its colours in the ROM.
  void Obj(int n, uint8_t cls, uint16_t p) {
    const uint32_t o = 2 * uint32_t(n);
    Set(0x7E1100 + o, cls);
    Set16(0x7E1400 + o, p);
    for (int k = -2; k < 28; k++) QvTestRomPut8(rom, 0x240000 + p + k, ColourByte(p, k));
  }
  // Slot i held (alone) by object n whose colours are p.
  void Holder(int slot, int n, uint16_t p) {
    Obj(n, 4, p);
    Set(0x7E0B80 + uint32_t(slot), uint8_t(2 * n));
    Set(0x7E0B00 + 2 * uint32_t(n), kFree);
    Set(0x7E0B01 + 2 * uint32_t(n), kFree);
  }
  int Slot(int slot) const { return Ram(0x7E0B80 + uint32_t(slot)); }

  // Palette `slot` of both buffers holds colours 1-12 of p, and nothing else
  // of the slot was written.
  void ExpectPalette(int slot, uint16_t p) const {
    for (uint32_t base : {0x7E2100u, 0x7E2300u})
      for (int k = 0; k < 32; k++) {
        const uint8_t want = k >= 2 && k < 26 ? ColourByte(p, k - 2) : kUnwritten;
        ASSERT_EQ(Ram(base + 32 * uint32_t(slot) + uint32_t(k)), want) << std::hex << base << " slot " << slot
                                                                        << " byte " << k;
      }
  }
  void ExpectUnwritten(int slot) const {
    for (uint32_t base : {0x7E2100u, 0x7E2300u})
      for (int k = 0; k < 32; k++) ASSERT_EQ(Ram(base + 32 * uint32_t(slot) + uint32_t(k)), kUnwritten);
  }
  // The bytes an upload of p into slot writes.
  static void PaletteBytes(Bytes& b, int slot, uint16_t p) {
    for (uint32_t base : {0x7E2102u, 0x7E2302u})
      for (int k = 0; k < 24; k++) b[base + 32 * uint32_t(slot) + uint32_t(k)] = ColourByte(p, k);
  }
};

// ---- Assignment by class ----

TEST_F(ObjectPalettes, EqualPaletteWordsShareOneSlotAndReleasingTheLaterHandsItBack) {
  Obj(3, 4, 0x3000);
  ASSERT_EQ(QvFieldPalAssign(w, 3), 1);  // slot 0: other colours
  Obj(1, 4, 0x1000);
  Obj(2, 8, 0x1000);
  ASSERT_EQ(QvFieldPalAssign(w, 1), 1);
  EXPECT_EQ(Slot(0), 6);
  EXPECT_EQ(Slot(1), 2);
  EXPECT_EQ(Ram(0x7E0B02), kFree);
  EXPECT_EQ(Ram(0x7E0B03), kFree);
  EXPECT_EQ(Ram(0x7E0F83), 2);
  ExpectPalette(1, 0x1000);

  // The sharer joins behind the holder and uploads the same colours again.
  for (uint32_t a = 0x7E2120; a < 0x7E2140; a++) Set(a, kUnwritten);
  for (uint32_t a = 0x7E2320; a < 0x7E2340; a++) Set(a, kUnwritten);
  Wram before = Copy();
  ASSERT_EQ(QvFieldPalAssign(w, 2), 1);
  Bytes want{{0x7E0B04, 2}, {0x7E0B05, kFree}, {0x7E0B03, 4}, {0x7E0B81, 4}, {0x7E0F85, 2}};
  PaletteBytes(want, 1, 0x1000);
  EXPECT_EQ(Diff(*before), want);
  ExpectPalette(1, 0x1000);

  before = Copy();
  QvFieldPalRelease(w, 2);
  EXPECT_EQ(Diff(*before), (Bytes{{0x7E0B81, 2}, {0x7E0B03, kFree}}));
  QvFieldPalRelease(w, 1);
  EXPECT_EQ(Slot(1), kFree);
  EXPECT_EQ(Slot(0), 6);
}

TEST_F(ObjectPalettes, APartyObjectWhoseFixedSlotHoldsOtherColoursKeepsItsPaletteBits) {
  Obj(0, 0, 0x2000);
  ASSERT_EQ(QvFieldPalAssign(w, 0), 1);
  EXPECT_EQ(Slot(5), 0);
  EXPECT_EQ(Ram(0x7E0F81), 10);

  Obj(4, 0, 0x2200);
  Set(0x7E0F89, 0x06);
  Set(0x7E0B08, 0x12);
  Set(0x7E0B09, 0x34);
  Wram before = Copy();
  EXPECT_EQ(QvFieldPalAssign(w, 4), 0);
  EXPECT_TRUE(Diff(*before).empty());

  // With the same colours it joins the holder instead.
  Obj(5, 0, 0x2000);
  Set(0x7E0B0A, 0x55);
  Set(0x7E0B0B, 0x66);
  before = Copy();
  EXPECT_EQ(QvFieldPalAssign(w, 5), 1);
  Bytes want{{0x7E0B0A, 0}, {0x7E0B0B, kFree}, {0x7E0B01, 10}, {0x7E0B85, 10}, {0x7E0F8B, 10}};
  for (uint32_t base : {0x7E21A2u, 0x7E23A2u})
    for (int k = 0; k < 24; k++)
      if (before->bytes[base - kQvWramBase + uint32_t(k)] != ColourByte(0x2000, k))
        want[base + uint32_t(k)] = ColourByte(0x2000, k);
  EXPECT_EQ(Diff(*before), want);
}

TEST_F(ObjectPalettes, EachClassHasItsSlotOrSearchRangeOrNone) {
  enum Kind { kFixed, kSearch, kNone };
  struct Case {
    uint8_t cls;
    Kind kind;
    int first, end;  // the fixed slot in first
  };
  const Case cases[] = {
      {0, kFixed, 5, 6},   {1, kFixed, 6, 7},   {2, kFixed, 7, 8},    {3, kSearch, 0, 5},  {4, kSearch, 0, 5},
      {7, kSearch, 0, 5},  {8, kSearch, 0, 5},  {9, kSearch, 0, 5},   {10, kSearch, 0, 5}, {11, kSearch, 0, 5},
      {5, kSearch, 1, 4},  {6, kSearch, 1, 4},  {12, kNone, 0, 0},    {13, kNone, 0, 0},   {0x7F, kNone, 0, 0},
      {0x80, kNone, 0, 0}, {0x84, kNone, 0, 0}, {0xFF, kNone, 0, 0},
  };
  constexpr uint16_t kP = 0x4000;
  constexpr int kN = 3;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "class " << int(c.cls));
    Fresh();
    Obj(kN, c.cls, kP);
    Set(0x7E0F87, 0x0E);
    if (c.kind == kNone) {
      Wram before = Copy();
      EXPECT_EQ(QvFieldPalAssign(w, kN), 0);
      EXPECT_TRUE(Diff(*before).empty());
      continue;
    }
    // Every slot free: the fixed slot, or the first of the range.
    ASSERT_EQ(QvFieldPalAssign(w, kN), 1);
    for (int i = 0; i < 8; i++) EXPECT_EQ(Slot(i), i == c.first ? 2 * kN : kFree) << "slot " << i;
    EXPECT_EQ(Ram(0x7E0F87), 2 * c.first);
    ExpectPalette(c.first, kP);
    if (c.kind == kFixed) continue;

    // Every slot of the range but the last held by other colours: the last.
    Fresh();
    Obj(kN, c.cls, kP);
    for (int i = c.first; i < c.end - 1; i++) Holder(i, 20 + i, uint16_t(0x5000 + 0x100 * i));
    ASSERT_EQ(QvFieldPalAssign(w, kN), 1);
    EXPECT_EQ(Slot(c.end - 1), 2 * kN);
    EXPECT_EQ(Ram(0x7E0F87), 2 * (c.end - 1));

    // The whole range held by other colours: none, though slots outside it
    // are free, and the bits stay.
    Fresh();
    Obj(kN, c.cls, kP);
    Set(0x7E0F87, 0x0E);
    for (int i = c.first; i < c.end; i++) Holder(i, 20 + i, uint16_t(0x5000 + 0x100 * i));
    Wram before = Copy();
    EXPECT_EQ(QvFieldPalAssign(w, kN), 0);
    EXPECT_TRUE(Diff(*before).empty());

    // A holder of the same colours at the end of the range is joined before a
    // free slot is taken.
    Fresh();
    Obj(kN, c.cls, kP);
    Holder(c.end - 1, 30, kP);
    ASSERT_EQ(QvFieldPalAssign(w, kN), 1);
    EXPECT_EQ(Slot(c.end - 1), 2 * kN);
    EXPECT_EQ(Ram(0x7E0B06), 60);
    EXPECT_EQ(Ram(0x7E0B01 + 60), 2 * kN);
    EXPECT_EQ(Slot(c.first), c.first == c.end - 1 ? 2 * kN : kFree);

    // The same colours just outside the range are not shared.
    Fresh();
    Obj(kN, c.cls, kP);
    const int outside = c.first > 0 ? c.first - 1 : c.end;
    Holder(outside, 30, kP);
    ASSERT_EQ(QvFieldPalAssign(w, kN), 1);
    EXPECT_EQ(Slot(c.first), 2 * kN);
    EXPECT_EQ(Slot(outside), 60);
    EXPECT_EQ(Ram(0x7E0B06), kFree);
  }
}

TEST_F(ObjectPalettes, SearchTakesTheGivenRangeOnly) {
  Obj(2, 4, 0x1000);
  Holder(1, 10, 0x1100);
  EXPECT_EQ(QvFieldPalSearch(w, 4, 1, 2), 0);
  EXPECT_EQ(QvFieldPalSearch(w, 4, 1, 4), 1);
  EXPECT_EQ(Slot(2), 4);
  EXPECT_EQ(Slot(0), kFree);
  // A range past the eight slots is clipped to them.
  Obj(3, 4, 0x1200);
  for (int i = 0; i < 7; i++)
    if (Slot(i) == kFree) Holder(i, 40 + i, uint16_t(0x2000 + 0x40 * i));
  EXPECT_EQ(QvFieldPalSearch(w, 6, -5, 40), 1);
  EXPECT_EQ(Slot(7), 6);
  EXPECT_EQ(QvFieldPalSearch(w, 8, -5, 40), 0);
}

TEST_F(ObjectPalettes, MoreObjectsOfDistinctColoursThanSlotsLeaveTheNinthWithItsBits) {
  const uint8_t classes[] = {0, 1, 2, 4, 3, 9, 11, 10, 4};
  for (int n = 0; n < 9; n++) Obj(n, classes[n], uint16_t(0x1000 + 0x40 * n));
  Set(0x7E0F91, 0x04);
  for (int n = 0; n < 8; n++) EXPECT_EQ(QvFieldPalAssign(w, n), 1) << n;
  const int holders[8] = {6, 8, 10, 12, 14, 0, 2, 4};
  for (int i = 0; i < 8; i++) EXPECT_EQ(Slot(i), holders[i]);
  Wram before = Copy();
  EXPECT_EQ(QvFieldPalAssign(w, 8), 0);
  EXPECT_TRUE(Diff(*before).empty());
  EXPECT_EQ(Ram(0x7E0F91), 0x04);
}

// An object that got no palette still carries the bits (and links) of an
// earlier one; its release must not free or rewire a slot others hold.
TEST_F(ObjectPalettes, ReleasingAnObjectThatGotNoPaletteLeavesEverySlotAlone) {
  struct Links {
    uint8_t prev, next;
  };
  const Links stale[] = {{kFree, kFree}, {0, 0}, {kFree, 2}, {4, kFree}, {4, 2}};
  for (const Links& l : stale) {
    SCOPED_TRACE(testing::Message() << int(l.prev) << "," << int(l.next));
    Fresh();
    Obj(1, 4, 0x1000);
    Obj(2, 4, 0x1000);
    ASSERT_EQ(QvFieldPalAssign(w, 1), 1);
    ASSERT_EQ(QvFieldPalAssign(w, 2), 1);  // holder 4, after 2
    Obj(8, 4, 0x1800);
    Set(0x7E0F91, 0x00);  // slot 0, which it does not share
    Set(0x7E0B10, l.prev);
    Set(0x7E0B11, l.next);
    Wram before = Copy();
    QvFieldPalRelease(w, 8);
    EXPECT_TRUE(Diff(*before).empty());
  }
}

// How an object comes to have no palette: the slot it once held alone went
// to another while it was away, and on its return every slot of its range
// holds other colours. Its going must leave that slot with the new holder,
// not free it under an object still shown in its colours.
TEST_F(ObjectPalettes, AnObjectThatCameBackToFullSlotsLeavesWithoutFreeingTheSlotItOnceHeld) {
  Obj(9, 4, 0x1900);
  ASSERT_EQ(QvFieldPalAssign(w, 9), 1);
  QvFieldPalRelease(w, 9);
  ASSERT_EQ(Slot(0), kFree);
  for (int n = 10; n <= 14; n++) {
    Obj(n, 4, uint16_t(0x1000 + 0x40 * n));
    ASSERT_EQ(QvFieldPalAssign(w, n), 1);
  }
  ASSERT_EQ(Slot(0), 20);
  Wram before = Copy();
  EXPECT_EQ(QvFieldPalAssign(w, 9), 0);
  QvFieldPalRelease(w, 9);
  EXPECT_TRUE(Diff(*before).empty());
  // The next newcomer finds no room either, and object 10 keeps its colours.
  Obj(15, 4, 0x1F00);
  EXPECT_EQ(QvFieldPalAssign(w, 15), 0);
  ExpectPalette(0, 0x1280);
}

TEST_F(ObjectPalettes, ReleaseFromAThreeSharerChainRelinksItsNeighbours) {
  struct Case {
    int released;
    Bytes want;
  };
  // a = 1, b = 2, c = 3 joined in that order: a <-> b <-> c, c the holder.
  const Case cases[] = {
      {2, {{0x7E0B06, 2}, {0x7E0B03, 6}}},          // the middle: c's previous a, a's next c
      {1, {{0x7E0B04, kFree}}},                     // the first: b's previous none
      {3, {{0x7E0B80, 4}, {0x7E0B05, kFree}}},      // the last: b holds, b's next none
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "object " << c.released);
    Fresh();
    for (int n = 1; n <= 3; n++) {
      Obj(n, 4, 0x1000);
      ASSERT_EQ(QvFieldPalAssign(w, n), 1);
    }
    EXPECT_EQ(Slot(0), 6);
    Wram before = Copy();
    QvFieldPalRelease(w, c.released);
    EXPECT_EQ(Diff(*before), c.want);
  }
  // Released again, the last one no longer shares: b keeps the slot.
  QvFieldPalRelease(w, 3);
  EXPECT_EQ(Slot(0), 4);
  // After the middle one goes the other two still hand the slot on.
  Fresh();
  for (int n = 1; n <= 3; n++) {
    Obj(n, 4, 0x1000);
    QvFieldPalAssign(w, n);
  }
  QvFieldPalRelease(w, 2);
  QvFieldPalRelease(w, 3);
  EXPECT_EQ(Slot(0), 2);
  EXPECT_EQ(Ram(0x7E0B03), kFree);
  QvFieldPalRelease(w, 1);
  EXPECT_EQ(Slot(0), kFree);
}

// Assigned again while it shares (the sweep assigns without a release), an
// object must not become its own previous sharer, or the slot is never given
// back.
TEST_F(ObjectPalettes, AnObjectAssignedAgainKeepsItsPlaceAmongTheSharers) {
  Obj(1, 4, 0x1000);
  ASSERT_EQ(QvFieldPalAssign(w, 1), 1);
  ASSERT_EQ(QvFieldPalAssign(w, 1), 1);
  EXPECT_EQ(Ram(0x7E0B02), kFree);
  EXPECT_EQ(Ram(0x7E0B03), kFree);
  QvFieldPalRelease(w, 1);
  EXPECT_EQ(Slot(0), kFree);

  Fresh();
  Obj(1, 4, 0x1000);
  Obj(2, 4, 0x1000);
  QvFieldPalAssign(w, 1);
  QvFieldPalAssign(w, 2);
  Set(0x7E0F83, 0x0E);
  Wram before = Copy();
  ASSERT_EQ(QvFieldPalAssign(w, 1), 1);
  Bytes want{{0x7E0F83, 0}};
  EXPECT_EQ(Diff(*before), want);  // the colours are there already
  QvFieldPalRelease(w, 2);
  EXPECT_EQ(Slot(0), 2);
  QvFieldPalRelease(w, 1);
  EXPECT_EQ(Slot(0), kFree);

  // A party object in its own fixed slot likewise.
  Fresh();
  Obj(0, 1, 0x2000);
  QvFieldPalAssign(w, 0);
  ASSERT_EQ(QvFieldPalAssign(w, 0), 1);
  EXPECT_EQ(Ram(0x7E0B00), kFree);
  QvFieldPalRelease(w, 0);
  EXPECT_EQ(Slot(6), kFree);
}

TEST_F(ObjectPalettes, Bit7Of0154SwitchesAssignmentAndReleaseOff) {
  Obj(1, 4, 0x1000);
  Obj(2, 4, 0x1000);
  QvFieldPalAssign(w, 1);
  QvFieldPalAssign(w, 2);
  Obj(3, 0, 0x1400);
  Set(0x7E0154, 0x80);
  Wram before = Copy();
  EXPECT_EQ(QvFieldPalAssign(w, 3), 0);
  QvFieldPalRelease(w, 2);
  QvFieldPalRelease(w, 1);
  EXPECT_TRUE(Diff(*before).empty());

  Set(0x7E0154, 0x7F);
  EXPECT_EQ(QvFieldPalAssign(w, 3), 1);
  QvFieldPalRelease(w, 2);
  EXPECT_EQ(Slot(0), 2);
}

// ---- Uploads ----

TEST_F(ObjectPalettes, UploadCopiesColoursOneToTwelveIntoBothBuffers) {
  for (int s2 : {0, 6, 14}) {
    SCOPED_TRACE(s2);
    Fresh();
    Obj(5, 4, 0x1234);
    Wram before = Copy();
    ASSERT_EQ(QvFieldPalUpload(w, 10, s2), 1);
    Bytes want;
    PaletteBytes(want, s2 / 2, 0x1234);
    EXPECT_EQ(Diff(*before), want);
    ExpectPalette(s2 / 2, 0x1234);
  }
}

TEST_F(ObjectPalettes, UploadIsRefusedWhenTheRomIsShort) {
  struct Case {
    int32_t len;
    uint16_t p;
    int copies;
  };
  const Case cases[] = {
      {0x24FFFF, 0x0000, 0}, {0x250000, 0x0000, 1}, {0x250000, 0xFFE8, 1},
      {0x250000, 0xFFE9, 0}, {0x260000, 0xFFFF, 1}, {0x24FFF0, 0xFF00, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.len << " " << c.p);
    Fresh();
    Obj(1, 4, c.p);
    QvFieldRomSet(rom.data(), c.len);
    Wram before = Copy();
    EXPECT_EQ(QvFieldPalUpload(w, 2, 4), c.copies);
    if (c.copies) ExpectPalette(2, c.p);
    else EXPECT_TRUE(Diff(*before).empty());
  }
  // Without a ROM a take still sets the slot up, with no colours.
  QvFieldRomSet(nullptr, 0);
  Fresh();
  Obj(1, 4, 0x1000);
  EXPECT_EQ(QvFieldPalTake(w, 2, 3), 1);
  EXPECT_EQ(Slot(3), 2);
  EXPECT_EQ(Ram(0x7E0F83), 6);
  ExpectUnwritten(3);
}

// ---- Bad arguments ----

TEST_F(ObjectPalettes, ArgumentsNamingNoObjectOrSlotChangeNothing) {
  Obj(1, 4, 0x1000);
  Wram before = Copy();
  EXPECT_EQ(QvFieldPalAssign(w, -1), 0);
  EXPECT_EQ(QvFieldPalAssign(w, 64), 0);
  EXPECT_EQ(QvFieldPalAssign(w, 1000000), 0);
  QvFieldPalRelease(w, -1);
  QvFieldPalRelease(w, 64);
  EXPECT_EQ(QvFieldPalSearch(w, 3, 0, 5), 0);
  EXPECT_EQ(QvFieldPalSearch(w, 128, 0, 5), 0);
  EXPECT_EQ(QvFieldPalSearch(w, -2, 0, 5), 0);
  EXPECT_EQ(QvFieldPalTake(w, 2, 8), 0);
  EXPECT_EQ(QvFieldPalTake(w, 2, -1), 0);
  EXPECT_EQ(QvFieldPalTake(w, 129, 0), 0);
  EXPECT_EQ(QvFieldPalSame(w, 2, 200), 0);
  EXPECT_EQ(QvFieldPalSame(w, 1, 1), 0);
  EXPECT_EQ(QvFieldPalUpload(w, 2, 16), 0);
  EXPECT_EQ(QvFieldPalUpload(w, 2, 3), 0);
  EXPECT_EQ(QvFieldPalUpload(w, 2, -2), 0);
  EXPECT_EQ(QvFieldPalUpload(w, 127, 0), 0);
  EXPECT_TRUE(Diff(*before).empty());
  EXPECT_EQ(QvFieldPalAssign(nullptr, 1), 0);
  EXPECT_EQ(QvFieldPalSweepRun(nullptr), 0);
}

// Only $80 frees a slot. Any other holder byte holds it; one that names no
// object shares no colours, so nothing is ever written through it.
TEST_F(ObjectPalettes, AHolderByteOtherThan80HoldsItsSlot) {
  const uint8_t stray[5] = {0x81, 0x03, 0xFF, 0x7F, 0x90};
  constexpr uint16_t kP = 0x1000;
  struct Case {
    int held;  // slots 0 .. held-1 hold stray bytes
    uint8_t cls;
    int taken;  // the slot taken, -1 none
  };
  const Case cases[] = {{4, 4, 4}, {5, 4, -1}, {4, 5, -1}, {2, 5, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.held << " held, class " << int(c.cls));
    Fresh();
    Obj(5, c.cls, kP);
    for (int i = 0; i < c.held; i++) {
      Set(0x7E0B80 + uint32_t(i), stray[i]);
      Set16(0x7E1400 + stray[i], kP);  // the colours' word beside the stray byte matches
    }
    Wram before = Copy();
    EXPECT_EQ(QvFieldPalAssign(w, 5), c.taken >= 0 ? 1 : 0);
    Bytes want;
    if (c.taken >= 0) {
      want = {{0x7E0B80 + uint32_t(c.taken), 10}, {0x7E0B0A, kFree}, {0x7E0B0B, kFree},
              {0x7E0F8B, uint8_t(2 * c.taken)}};
      PaletteBytes(want, c.taken, kP);
    }
    EXPECT_EQ(Diff(*before), want);
  }
  // A party object's fixed slot likewise.
  Fresh();
  Obj(0, 2, kP);
  Set(0x7E0B87, 0x81);
  Set16(0x7E1481, kP);
  Wram before = Copy();
  EXPECT_EQ(QvFieldPalAssign(w, 0), 0);
  EXPECT_TRUE(Diff(*before).empty());
}

TEST_F(ObjectPalettes, TheTickSlotsTakeObjectIndexes) {
  Obj(7, 3, 0x1000);
  EXPECT_EQ(QvFieldPalAssignHook(nullptr, w, 7), 1);
  EXPECT_EQ(Slot(0), 14);
  QvFieldPalReleaseHook(nullptr, w, 7);
  EXPECT_EQ(Slot(0), kFree);
}

// ---- The admit sweep ----

class PaletteSweep : public ObjectPalettes {
 protected:
  std::unique_ptr<QvFieldState> state = std::make_unique<QvFieldState>();
  QvFieldState* s = state.get();

  void SetUp() override {
    ObjectPalettes::SetUp();
    s->wram = w;
    s->objectCount = 8;
    for (int n = 0; n < 8; n++) Set(0x7E1100 + 2 * uint32_t(n), 0x80);  // off
  }
  void Legs(const char* value) {
    env = std::make_unique<QvTestEnv>("QV_FRAMELEGS", value);
    QvFieldTickTestReset();
  }
  // View box bytes $1D0A, $1D0C, $1D0E, $1D10.
  void View(uint8_t l, uint8_t r, uint8_t t, uint8_t b) {
    Set(0x7E1D0A, l);
    Set(0x7E1D0C, r);
    Set(0x7E1D0E, t);
    Set(0x7E1D10, b);
  }
  // A drawn object at the high bytes (col, row) of its position words.
  void At(int n, uint8_t cls, uint8_t col, uint8_t row, uint8_t draw = 1) {
    const uint32_t o = 2 * uint32_t(n);
    Obj(n, cls, uint16_t(0x1000 + 0x40 * n));
    Set(0x7E1A81 + o, draw);
    Set(0x7E1801 + o, col);
    Set(0x7E1881 + o, row);
  }

  std::unique_ptr<QvTestEnv> env;
};

TEST_F(PaletteSweep, TheAdmitBoxEdges) {
  Legs("0");
  struct Case {
    uint8_t l, r, t, b, col, row;
    bool admitted;
  };
  const Case cases[] = {
      {5, 20, 0, 14, 1, 3, true},      // left 1: column 1 (tx 2) passes
      {5, 20, 0, 14, 0, 3, false},
      {3, 20, 0, 14, 0, 3, true},      // left clamps to 0
      {0, 20, 0, 14, 0, 3, true},
      {4, 10, 0, 14, 6, 3, true},      // right 14
      {4, 10, 0, 14, 7, 3, false},
      {4, 252, 0, 14, 3, 3, false},    // right wraps to 0
      {4, 20, 4, 14, 3, 1, false},     // top 4
      {4, 20, 4, 14, 3, 2, true},
      {4, 20, 0x85, 14, 3, 0, true},   // top with bit 7: 0
      {4, 20, 0, 10, 3, 7, true},      // bottom 15
      {4, 20, 0, 10, 3, 8, false},
      {4, 20, 0, 14, 0x83, 0x81, true},  // bit 7 of the position bytes is dropped
      {5, 20, 0, 14, 0x80, 3, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.l) << " " << int(c.r) << " " << int(c.t) << " " << int(c.b) << " col "
                                    << int(c.col) << " row " << int(c.row));
    Fresh();
    for (int n = 0; n < 8; n++) Set(0x7E1100 + 2 * uint32_t(n), 0x80);
    View(c.l, c.r, c.t, c.b);
    At(1, 4, c.col, c.row);
    EXPECT_EQ(QvFieldPalSweepRun(s), c.admitted ? 1 : 0);
    EXPECT_EQ(Ram(0x7E0F02), c.admitted ? 0x80 : 0);
    EXPECT_EQ(Slot(0), c.admitted ? 2 : kFree);
  }
}

TEST_F(PaletteSweep, ClassSevenAndUndrawnObjectsAreSkippedInsideTheBox) {
  Legs("0");
  View(4, 20, 0, 14);
  At(1, 7, 3, 3);
  At(2, 4, 3, 3, 0);
  At(3, 4, 3, 3, 0x81);
  At(4, 0x84, 3, 3);
  At(5, 4, 3, 3);
  EXPECT_EQ(QvFieldPalSweepRun(s), 1);
  for (int n = 1; n <= 4; n++) EXPECT_EQ(Ram(0x7E0F00 + 2 * uint32_t(n)), 0) << n;
  EXPECT_EQ(Ram(0x7E0F0A), 0x80);
  EXPECT_EQ(Slot(0), 10);
  EXPECT_EQ(Slot(1), kFree);
}

TEST_F(PaletteSweep, WithFrameLegsOffOnlyTheShownByteAndThePalette) {
  Legs("0");
  View(4, 20, 0, 14);
  At(1, 4, 2, 3);
  At(2, 4, 40, 3);  // outside
  const uint32_t sentinels[] = {0x7E016D, 0x7E016E, 0x7E0E82, 0x7E0E83, 0x7E1683, 0x7E1603,
                                0x7E1B02, 0x7E0F03, 0x7E0179, 0x7E0700, 0x7E0770};
  for (uint32_t a : sentinels) Set(a, 0x5A);
  QvTestVramRecorder vram;
  Wram before = Copy();
  EXPECT_EQ(QvFieldPalSweepRun(s), 1);
  Bytes want{{0x7E0F02, 0x80}, {0x7E0B80, 2}, {0x7E0B02, kFree}, {0x7E0B03, kFree}};
  PaletteBytes(want, 0, 0x1040);
  EXPECT_EQ(Diff(*before), want);
  EXPECT_TRUE(vram.writes.empty());
}

TEST_F(PaletteSweep, WithFrameLegsOnAnAdmittedObjectIsSetUpAndItsWholeFrameUploaded) {
  Legs("1");
  struct Frames {
    static int Two(void*, QvWram*, const uint8_t*, int32_t, int) { return 2; }
  };
  const QvFieldUploadHooks hooks{nullptr, Frames::Two};
  QvFieldUploadHooksSet(&hooks);
  QvFieldSpriteListsReset(w, 64);
  for (int n = 0; n < 8; n++) Set(0x7E1100 + 2 * uint32_t(n), 0x80);
  Set(0x7E0176, kFree);
  Set(0x7E0177, kFree);
  for (int k = 0; k < 512; k++) Set(0x7F8000 + uint32_t(k), uint8_t(k * 7 + 3));  // its graphics
  View(4, 20, 0, 14);
  At(1, 4, 2, 3);
  Set(0x7E1201 + 2, 0);  // one 16 x 16 sprite
  Set(0x7E1200 + 2, 0x7F);
  Set16(0x7E1280 + 2, 0x8000);
  Set(0x7E1300 + 2, 0xE6);
  Set16(0x7E1380 + 2, 0x2000);
  At(2, 4, 40, 3);  // outside: untouched
  Set(0x7E016D, 0x5A);
  Set(0x7E0179, 0x55);
  Set(0x7E0F03, 2);     // the frame it shows: the sweep must clear it to upload anew
  Set(0x7E1683, 5);
  Set(0x7E1603, 6);
  Set(0x7E1B02, 7);
  QvTestVramRecorder vram;

  EXPECT_EQ(QvFieldPalSweepRun(s), 1);
  EXPECT_EQ(Ram(0x7E016D), 2);
  EXPECT_EQ(Ram(0x7E016E), 0);
  EXPECT_EQ(Ram(0x7E0F02), 0x80);
  EXPECT_EQ(Ram(0x7E1683), 0);
  EXPECT_EQ(Ram(0x7E1603), 0);
  EXPECT_EQ(Ram(0x7E0F03), 2);        // uploaded
  EXPECT_EQ(Ram(0x7E1B02), 0x80);     // its pieces taken by the OAM build
  EXPECT_EQ(Ram(0x7E0179), 2);        // one queued pair of transfers from entry 0
  EXPECT_EQ(QvWramRead16(w, 0x7E09A0), 0);
  ASSERT_EQ(vram.writes.size(), 2u);  // sent at once
  EXPECT_EQ(vram.writes[0].bytes.size(), 256u);
  for (uint32_t k = 0; k < 4; k++) EXPECT_EQ(Ram(0x7E0BC0 + k), kFree);  // staging given back
  // Palette, piece-buffer slot and priority list.
  EXPECT_EQ(Slot(0), 2);
  ExpectPalette(0, 0x1040);
  EXPECT_EQ(Ram(0x7E0BA1), 2);        // the highest single slot
  const uint8_t list = Ram(0x7E0E03);
  ASSERT_FALSE(list & 0x80);
  EXPECT_EQ(Ram(0x7E0E00 + list), 2);
  EXPECT_EQ(Ram(0x7E0E82), kFree);
  EXPECT_EQ(Ram(0x7E0E83), kFree);
  // The OAM was built with it.
  int obj = -1, frame = -1;
  ASSERT_EQ(QvFieldOamOwner(28, &obj, &frame, nullptr), 1);
  EXPECT_EQ(obj, 1);
  EXPECT_EQ(frame, 2);
  // The object outside was left as it was.
  EXPECT_EQ(Ram(0x7E0F04), 0);
  EXPECT_EQ(Ram(0x7E0F05), 0xFF);
  EXPECT_EQ(Slot(1), kFree);
}

// A frame that never reports its last pass ends the upload after 64 steps.
TEST_F(PaletteSweep, TheUploadStepsEndAfterSixtyFour) {
  Legs("1");
  QvFieldSpriteListsReset(w, 64);
  for (int n = 0; n < 8; n++) Set(0x7E1100 + 2 * uint32_t(n), 0x80);
  View(4, 20, 0, 14);
  At(1, 4, 2, 3);
  Set(0x7E1201 + 2, 2);
  Set(0x7E1780 + 2, 3);
  EXPECT_EQ(QvFieldPalSweepRun(s), 1);
  EXPECT_EQ(Ram(0x7E0F02), 0x80);
  EXPECT_EQ(Ram(0x7E0179), 0);
}

TEST_F(PaletteSweep, TheObjectCountIsKeptToTheObjectTable) {
  Legs("0");
  View(4, 20, 0, 14);
  for (int count : {-3, 0, 200}) {
    SCOPED_TRACE(count);
    Fresh();
    for (int n = 0; n < 64; n++) Set(0x7E1100 + 2 * uint32_t(n), 0x80);
    View(4, 20, 0, 14);
    At(63, 4, 2, 3);
    Set(0x7E1100 + 128, 4);  // what would be object 64
    Set(0x7E1A81 + 128, 1);
    s->objectCount = count;
    Wram before = Copy();
    EXPECT_EQ(QvFieldPalSweepRun(s), count > 0 ? 1 : 0);
    EXPECT_EQ(Ram(0x7E0F00 + 128), 0);
    if (count <= 0) {
      EXPECT_TRUE(Diff(*before).empty());
    }
  }
}

TEST_F(PaletteSweep, TheTraceLineNamesEachObjectThatReachesTheBox) {
  Legs("0");
  QvTestEnv trace("QV_PALTRACE", "1");
  QvFieldPalTestReset();
  View(4, 20, 0, 14);
  At(1, 4, 2, 3);
  At(2, 8, 15, 3, 2);
  At(3, 7, 2, 3);   // skipped: no line
  At(4, 4, 2, 3, 0);
  QvFieldPalSweepRun(s);
  EXPECT_EQ(notes.text,
            "[palsweep] obj1 cls=04 vis=01 tile=(04,06) box=[00,18)x[00,13) -> admit\n"
            "[palsweep] obj2 cls=08 vis=02 tile=(1E,06) box=[00,18)x[00,13) -> reject\n");
}

TEST_F(PaletteSweep, AnEmptyTraceSwitchIsOff) {
  Legs("0");
  View(4, 20, 0, 14);
  At(1, 4, 2, 3);
  {
    QvTestEnv trace("QV_PALTRACE", "");
    QvFieldPalTestReset();
    QvFieldPalSweepRun(s);
  }
  EXPECT_EQ(notes.text, "");
  // Read once: setting it later does not turn it on.
  QvTestEnv trace("QV_PALTRACE", "1");
  QvFieldPalSweepRun(s);
  EXPECT_EQ(notes.text, "");
}

}  // namespace
