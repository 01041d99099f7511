/*
 * Checks the record that keeps one flag per word over $C800-$DFFF of bank $7E, and the snapshot
 * and compare that work on it. Marking sets or clears the flags of a byte range; the snapshot puts
 * flags and bytes aside; the compare then flags again the words whose bytes still match, and uses
 * the snapshot up. Flags, sound ports and map marks live outside the test object, so SetUp resets
 * them before each test.
 */
#include "field/staging_track.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "field/location_load.h"
#include "field/vm_port_state.h"
#include "field/wram.h"

namespace {

struct WramFree {
  void operator()(QvWram* w) const { QvWramFree(w); }
};

class StagingTrack : public testing::Test {
 protected:
  std::unique_ptr<QvWram, WramFree> wram{QvWramCreate()};
  // Borrowed from wram, so it must stay declared after it: members are initialised in declaration
  // order.
  QvWram* w = wram.get();

  void SetUp() override {
    memset(w->bytes, 0, sizeof w->bytes);
    QvVmPortStateTestReset();
    QvFieldMapLoadMarksReset();
  }
  // Takes the 16-bit form from $C800 to $DFFF: $C810 gives index 0x10 / 2 = 8. A lower address
  // would wrap the unsigned subtraction and index far outside the array.
  static uint8_t Flag(uint32_t addr) { return QvVmPortStateGet()->trackFlags[(addr - 0xC800) / 2]; }
  static int Count() {
    int n = 0;
    for (int i = 0; i < kQvStagingWords; i++) n += QvVmPortStateGet()->trackFlags[i];
    return n;
  }
};

TEST_F(StagingTrack, SettingFlagsOnlyTheWordsWhollyInsideTheRange) {
  EXPECT_EQ(QvVramTrackMark(0xC801, 0xC807, 1), 2);
  EXPECT_EQ(Flag(0xC800), 0);  // its low byte lies before the range
  EXPECT_EQ(Flag(0xC802), 1);
  EXPECT_EQ(Flag(0xC804), 1);
  EXPECT_EQ(Flag(0xC806), 0);  // its high byte lies past the end
  EXPECT_EQ(Count(), 2);
  EXPECT_EQ(QvVramTrackMark(0xC802, 0xC806, 1), 0);  // already flagged: nothing changes
}

TEST_F(StagingTrack, ClearingUnflagsEveryWordThatOverlapsTheRange) {
  EXPECT_EQ(QvVramTrackMark(0xC800, 0xE000, 1), kQvStagingWords);
  EXPECT_EQ(QvVramTrackMark(0xC801, 0xC803, 0), 2);
  EXPECT_EQ(Flag(0xC800), 0);
  EXPECT_EQ(Flag(0xC802), 0);
  EXPECT_EQ(Flag(0xC804), 1);
  EXPECT_EQ(Count(), kQvStagingWords - 2);
}

TEST_F(StagingTrack, RangesAreClippedToTheStagingAreaInEitherAddressForm) {
  EXPECT_EQ(QvVramTrackMark(0x3000, 0xC800, 1), 0);
  EXPECT_EQ(QvVramTrackMark(0xE000, 0x10000, 1), 0);
  EXPECT_EQ(QvVramTrackMark(0x0000, 0x10000, 1), kQvStagingWords);
  // The end lies in the next bank. Cut to 16 bits it would be 0 and the range empty; clipped to
  // $E000 it leaves the one word $DFFE.
  EXPECT_EQ(QvVramTrackMark(0x7EDFFE, 0x7F0000, 0), 1);  // the 24-bit form of bank $7E
  EXPECT_EQ(Flag(0xDFFE), 0);
  EXPECT_EQ(QvVramTrackMark(0xD000, 0xC800, 1), 0);  // an empty range
}

TEST_F(StagingTrack, TheCompareFlagsAgainTheSnapshotsWordsThatKeptTheirBytes) {
  QvVramTrackMark(0xC800, 0xC804, 1);  // words $C800 and $C802
  QvVramTrackMark(0xD000, 0xD002, 1);
  QvWramWrite16(w, 0x7EC800, 0x1234);
  QvWramWrite16(w, 0x7EC802, 0x5678);
  QvWramWrite16(w, 0x7ED000, 0x9ABC);
  QvVramTrackSnapshot(w);
  EXPECT_EQ(QvVmPortStateGet()->snapshotTaken, 1);
  // The battle's own loaders rewrite the area and clear the flags.
  QvVramTrackMark(0xC800, 0xE000, 0);
  // Words are stored low byte first, so this overwrites the 0x56 of 0x5678.
  QvWramWrite8(w, 0x7EC803, 0x00);  // one byte of $C802 changed
  QvWramWrite16(w, 0x7EC804, 0x1111);  // an unflagged word: never flagged by the compare
  EXPECT_EQ(QvVramTrackCompare(w), 2);
  EXPECT_EQ(Flag(0xC800), 1);
  EXPECT_EQ(Flag(0xC802), 0);
  EXPECT_EQ(Flag(0xC804), 0);
  EXPECT_EQ(Flag(0xD000), 1);
  EXPECT_EQ(QvVmPortStateGet()->snapshotTaken, 0);
  // The flag snapshot is gone: a second compare flags nothing.
  QvVramTrackMark(0xC800, 0xE000, 0);
  EXPECT_EQ(QvVramTrackCompare(w), 0);
  EXPECT_EQ(Count(), 0);
}

TEST_F(StagingTrack, ACompareWithoutASnapshotFlagsNothing) {
  EXPECT_EQ(QvVramTrackCompare(w), 0);
  EXPECT_EQ(QvVramTrackCompare(nullptr), 0);
  EXPECT_EQ(Count(), 0);
}

TEST_F(StagingTrack, TheStateBlockRestoresTheFlagsSnapshotPortsAndMapMarks) {
  const int32_t size = QvVmPortStateBlock(nullptr, 1);
  ASSERT_EQ(size, int32_t(sizeof(QvVmPortState)) + kQvFieldMapLoadMarks);
  QvVramTrackMark(0xC810, 0xC820, 1);
  QvWramWrite16(w, 0x7EC810, 0xBEEF);
  QvVramTrackSnapshot(w);
  QvVramTrackMark(0xD800, 0xD900, 1);
  const uint8_t ports[4] = {1, 2, 3, 4};
  QvVmSoundPortsSet(ports);
  QvFieldMapLoadMarks()[100] = 1;
  std::vector<uint8_t> saved(static_cast<size_t>(size)), again(static_cast<size_t>(size));
  EXPECT_EQ(QvVmPortStateBlock(saved.data(), 1), size);

  // What the run-ahead tick does to the state...
  QvVramTrackMark(0xC800, 0xE000, 0);
  // With a snapshot pending, this also clears snapshotTaken, which the restore has to bring back.
  QvVramTrackCompare(w);
  QvVmPortStateGet()->soundPorts[1] = 9;
  QvFieldMapLoadMarks()[100] = 0;
  // ...is undone by the restore.
  EXPECT_EQ(QvVmPortStateBlock(saved.data(), 0), size);
  EXPECT_EQ(Flag(0xC810), 1);
  EXPECT_EQ(Flag(0xD8FE), 1);
  // 0x10 bytes from $C810 are 8 words, and 0x100 bytes from $D800 are 128.
  EXPECT_EQ(Count(), 8 + 128);
  EXPECT_EQ(QvVmPortStateGet()->snapshotTaken, 1);
  // The flag copy is indexed by word and the byte copy by byte, so $C810 is 8 in one and 0x10 in
  // the other; 0xEF is the low byte of 0xBEEF.
  EXPECT_EQ(QvVmPortStateGet()->trackSnapshot[8], 1);
  EXPECT_EQ(QvVmPortStateGet()->stagingSnapshot[0x10], 0xEF);
  EXPECT_EQ(QvVmPortStateGet()->soundPorts[1], 2);
  EXPECT_EQ(QvFieldMapLoadMarks()[100], 1);
  QvVmPortStateBlock(again.data(), 1);
  EXPECT_EQ(again, saved);
}

}  // namespace
