/*
 * Checks the record the menu takes of the field behind it, and the hash that tells whether that
 * field changed. The take fills a record from the lead's place, the location, the party bytes and
 * the object places, and the hash is then computed from the record. Equal fields must give equal
 * records byte for byte, so the tests look at raw bytes as well as members. The fixture resets the
 * engine, clears the shared work RAM and builds a field with three scripted objects.
 */
#include "menu/menu_shell_snapshot.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "field/field_state.h"
#include "field/host_objects.h"
#include "field/vm.h"
#include "field/wram.h"
#include "menu/menu_services.h"
#include "support/object_hooks.h"
#include "support/synthetic_script.h"

namespace {

TEST(MenuFieldSnapshot, WithoutAFieldOnlyTheLeadLocationAndExtraAreSetAndTheRestIsZero) {
  QvMenuFieldSnapRecord r;
  // Fills the record with a non-zero byte first, so a byte the take leaves unwritten, padding
  // included, fails the zero checks.
  memset(&r, 0xCC, sizeof r);
  QvMenuFieldSnapshotTake(nullptr, 12.5, 40.0, 0x1F5, 0x0203, &r);
  EXPECT_EQ(r.leadX, 12.5);
  EXPECT_EQ(r.leadY, 40.0);
  EXPECT_EQ(r.location, 0x1F5);
  EXPECT_EQ(r.extra, 0x0203);
  const uint8_t* b = reinterpret_cast<const uint8_t*>(&r);
  // Walks bytes instead of members so that gaps between members are covered too.
  for (size_t i = offsetof(QvMenuFieldSnapRecord, cameraX); i < offsetof(QvMenuFieldSnapRecord, location); i++)
    EXPECT_EQ(b[i], 0) << i;
  for (size_t i = offsetof(QvMenuFieldSnapRecord, party); i < sizeof r; i++) ASSERT_EQ(b[i], 0) << i;
}

class MenuFieldSnapshotField : public ::testing::Test {
 protected:
  void SetUp() override {
    QvFieldEngineReset();
    w = QvWramGet();
    // The work RAM comes from QvWramGet and is not created here, so it is cleared before each test
    // and not freed.
    memset(w->bytes, 0, sizeof w->bytes);
    QvTestScript sc(3);
    for (int k = 0; k < 3; k++) {
      sc.Func(k, 0);
      sc.Ops({0x00, 0xB2});
    }
    field = QvTestStateOver(w, sc);
    ASSERT_TRUE(field);
    QvFieldObjPlace(field.get(), 0, 32.0, 48.0);
    QvFieldObjPlace(field.get(), 1, 80.0, 16.0);
    QvWramWrite8(w, 0x7E2980, 0x00);
    QvWramWrite8(w, 0x7E2981, 0x03);
    QvWramWrite8(w, 0x7E2982, 0x80);
  }
  QvWram* w = nullptr;
  QvTestState field;
};

TEST_F(MenuFieldSnapshotField, TheFieldsPartyObjectsAndTheirPlacesAreTaken) {
  QvMenuFieldSnapRecord r;
  QvMenuFieldSnapshotTake(field.get(), 32.0, 48.0, 0x013, 2, &r);
  EXPECT_EQ(r.party[0], 0x00);
  EXPECT_EQ(r.party[1], 0x03);
  EXPECT_EQ(r.party[2], 0x80);
  EXPECT_EQ(r.objectCount, QvFieldObjCount(field.get()));
  EXPECT_EQ(r.objectX[1], 80);
  EXPECT_EQ(r.objectY[1], 16);
  EXPECT_EQ(r.zero, 0);
}

TEST_F(MenuFieldSnapshotField, AnObjectThatMovedChangesTheHashAndOneThatCameBackDoesNot) {
  // These records start uninitialised, so the memcmp below holds only if each take writes the
  // whole record.
  QvMenuFieldSnapRecord a, b, c;
  QvMenuFieldSnapshotTake(field.get(), 32.0, 48.0, 0x013, 2, &a);
  QvFieldObjPlace(field.get(), 1, 96.0, 16.0);
  QvMenuFieldSnapshotTake(field.get(), 32.0, 48.0, 0x013, 2, &b);
  // Puts object 1 back at (80, 16), its place when the first record was taken.
  QvFieldObjPlace(field.get(), 1, 80.0, 16.0);
  QvMenuFieldSnapshotTake(field.get(), 32.0, 48.0, 0x013, 2, &c);
  EXPECT_NE(QvMenuFieldSnapHash(&a), QvMenuFieldSnapHash(&b));
  EXPECT_EQ(QvMenuFieldSnapHash(&a), QvMenuFieldSnapHash(&c));
  EXPECT_EQ(memcmp(&a, &c, sizeof a), 0);
}

TEST_F(MenuFieldSnapshotField, TheMenusSnapshotWithoutASlotIsTheFieldsOwn) {
  QvMenuServicesTestReset();
  // The location is read from this word without its high bits: $0613 gives $013.
  QvWramWrite16(w, 0x7E0100, 0x0613);
  QvMenuFieldSnap s1{}, s2{};
  QvMenuFieldSnapshot(field.get(), 32.0, 48.0, 1, 2, &s1);
  EXPECT_EQ(s1.location, 0x013);
  EXPECT_EQ(s1.x, 32);
  EXPECT_EQ(s1.facing, 1);
  EXPECT_EQ(s1.objectFacing, 2);
  // Only object 2 moves while the lead and both facings stay, so the hash has to cover the other
  // objects.
  QvFieldObjPlace(field.get(), 2, 8.0, 8.0);
  QvMenuFieldSnapshot(field.get(), 32.0, 48.0, 1, 2, &s2);
  EXPECT_NE(s1.hash, s2.hash);
}

}  // namespace
