/*
 * Checks three routines that work on the sprite tables in the WRAM image: the palette sweep, the
 * reset of the sprites and the parking of the first four OAM entries. The tests fill bytes with
 * known values, call the routine and compare what it wrote and what it left. SetUp and TearDown
 * both reset the tick's test state, so what one test sets there does not carry into the next.
 */
#include "field/host_sprites.h"

#include <gtest/gtest.h>

#include "field/field_state.h"
#include "field/field_tick.h"
#include "field/vm.h"
#include "field/wram.h"
#include "support/host_snapshot.h"
#include "support/object_hooks.h"
#include "support/temp_files.h"

namespace {

class HostSprites : public testing::Test {
 protected:
  void SetUp() override {
    QvFieldEngineReset();
    QvVmRoutesDefaults(QvVmRoutesGet());
    QvFieldTickTestReset();
  }
  void TearDown() override { QvFieldTickTestReset(); }
  QvTestNotes notes;
};

TEST_F(HostSprites, NullStateDoesNothing) {
  EXPECT_EQ(QvFieldPalSweep(nullptr), 0);
  QvFieldSpritesReset(nullptr);
  QvFieldOamHide4(nullptr);
}

TEST_F(HostSprites, WithoutAnImageNothingIsWritten) {
  QvTestState s = QvTestStateHalting();
  ASSERT_TRUE(s);
  const QvTestStateSnapshot before(s.get());
  // The image goes back before the comparison, so the state compared holds the pointer it held
  // when the snapshot was taken.
  QvWram* const image = s->wram;
  s->wram = nullptr;
  EXPECT_EQ(QvFieldPalSweep(s.get()), 0);
  QvFieldSpritesReset(s.get());
  QvFieldOamHide4(s.get());
  s->wram = image;
  EXPECT_TRUE(before.Same(s.get()));
}

TEST_F(HostSprites, OamHide4ParksTheFirstFourEntriesOnly) {
  QvTestState s = QvTestStateHalting();
  ASSERT_TRUE(s);
  QvWram* w = s->wram;
  for (uint32_t a = 0x7E0700; a < 0x7E0720; a++) QvWramWrite8(w, a, 0x11);
  QvFieldOamHide4(s.get());
  for (uint32_t k = 0; k < 8; k++) {
    for (uint32_t b = 0; b < 4; b++) {
      // An entry is four bytes and byte 1 becomes 224. Entries 4 to 7 are checked as well, so a
      // loop running past the fourth shows up.
      const uint8_t want = k < 4 && b == 1 ? 224 : 0x11;
      EXPECT_EQ(QvWramRead8(w, 0x7E0700 + 4 * k + b), want) << "entry " << k << " byte " << b;
    }
  }
}

TEST_F(HostSprites, SpritesResetFreesThePaletteSlotsSweepsAndParks) {
  QvTestHookRecorder rec;  // quiet sprite-list reset, so the admit shows
  QvTestState s = QvTestStateHalting();
  ASSERT_TRUE(s);
  QvWram* w = s->wram;
  // Filled with neither 0x00 nor 0x80, so both the freed slots and the taken one must have been
  // written.
  for (uint32_t a = 0x7E0B80; a <= 0x7E0B87; a++) QvWramWrite8(w, a, 0x44);
  // Object 0 drawn, of class 3, inside the view.
  QvWramWrite8(w, 0x7E1100, 3);
  QvWramWrite8(w, 0x7E1A81, 0x01);
  QvWramWrite8(w, 0x7E1D0A, 0);
  QvWramWrite8(w, 0x7E1D0C, 16);
  QvWramWrite8(w, 0x7E1D0E, 0);
  QvWramWrite8(w, 0x7E1D10, 14);
  QvWramWrite8(w, 0x7E1801, 4);
  QvWramWrite8(w, 0x7E1881, 4);
  QvWramWrite8(w, 0x7E0701, 0x40);
  {
    // The tick's test reset follows the change of the variable, so that a value read earlier does
    // not stay in force.
    QvTestEnv off("QV_FRAMELEGS", "0");  // the plain admit: shown and a palette
    QvFieldTickTestReset();
    QvFieldSpritesReset(s.get());
  }
  EXPECT_EQ(QvWramRead8(w, 0x7E0B80), 0x00) << "class 3 took the first free slot";
  for (uint32_t a = 0x7E0B81; a <= 0x7E0B87; a++) EXPECT_EQ(QvWramRead8(w, a), 0x80) << std::hex << a;
  EXPECT_EQ(QvWramRead8(w, 0x7E0F00), 0x80) << "admitted";
  EXPECT_EQ(QvWramRead8(w, 0x7E0701), 224);
}

}  // namespace
