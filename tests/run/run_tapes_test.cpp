/*
 * Writes small text files of frame numbers, names them in QV_CLKTAPE or QV_LITTAPE, and checks
 * which entry each tape gives as the next one above a frame, with -1 for none. A tape is read at
 * its first query and then kept, so the variable must be set before that query and the tapes reset
 * before another file can take effect.
 */
#include "run/run_tapes.h"

#include <gtest/gtest.h>

#include <string>

#include "support/temp_files.h"

namespace {

// Returns the file's path, ready to be put in a switch.
std::string WriteText(const QvTestDir& dir, const char* name, const std::string& text) {
  return QvTestWriteFile(dir.File(name), {reinterpret_cast<const uint8_t*>(text.data()), text.size()});
}

class Tapes : public testing::Test {
 protected:
  // Drops tapes kept from an earlier test, which would otherwise hide this test's files.
  void SetUp() override { QvRunTapesTestReset(); }
  void TearDown() override { QvRunTapesTestReset(); }
  QvTestDir dir;
};

TEST_F(Tapes, TheFirstEntryInFileOrderAboveTheFrameIsTaken) {
  QvTestEnv env("QV_CLKTAPE", WriteText(dir, "clk.txt", "30 10\n\t20  40\n").c_str());
  struct Case {
    int32_t frame, next;
  } cases[] = {{0, 30}, {15, 30}, {29, 30}, {30, 40}, {39, 40}, {40, -1}, {1000, -1}};
  // An entry equal to the frame does not count: 29 gives 30, but 30 gives 40.
  for (const Case& c : cases) EXPECT_EQ(QvRunClkTapeNext(c.frame), c.next) << c.frame;
}

TEST_F(Tapes, TheComparisonIsSigned) {
  QvTestEnv env("QV_LITTAPE", WriteText(dir, "lit.txt", "-5 -100 7").c_str());
  EXPECT_EQ(QvRunLitTapeNext(-91), -5);
  EXPECT_EQ(QvRunLitTapeNext(-101), -5);  // -100 comes after -5 in the file
  // -5 is not above itself and -100 is below it, so the search moves on to 7.
  EXPECT_EQ(QvRunLitTapeNext(-5), 7);
  EXPECT_EQ(QvRunLitTapeNext(7), -1);
}

TEST_F(Tapes, AFileOfManyHundredEntriesIsKeptWhole) {
  std::string text;
  for (int i = 0; i < 1100; i++) text += std::to_string(i) + " ";
  QvTestEnv env("QV_CLKTAPE", WriteText(dir, "long.txt", text).c_str());
  EXPECT_EQ(QvRunClkTapeNext(254), 255);
  EXPECT_EQ(QvRunClkTapeNext(255), 256);
  EXPECT_EQ(QvRunClkTapeNext(600), 601);
  EXPECT_EQ(QvRunClkTapeNext(1098), 1099);
  EXPECT_EQ(QvRunClkTapeNext(1099), -1);
}

TEST_F(Tapes, AnUnsetEmptyOrUnreadableSwitchGivesAnEmptyTape) {
  const std::string missing = dir.File("absent.txt");
  const char* values[] = {nullptr, "", missing.c_str(), dir.path.c_str()};
  for (const char* v : values) {
    // Without this, the empty tape from the first value would answer for all the others.
    QvRunTapesTestReset();
    QvTestEnv env("QV_LITTAPE", v);
    EXPECT_EQ(QvRunLitTapeNext(-1000), -1) << (v ? v : "(unset)");
  }
}

TEST_F(Tapes, EachTapeIsReadOnceAndKeptApartFromTheOther) {
  const std::string lit = WriteText(dir, "lit.txt", "12");
  QvTestEnv a("QV_LITTAPE", lit.c_str());
  QvTestEnv b("QV_CLKTAPE", WriteText(dir, "clk.txt", "50").c_str());
  EXPECT_EQ(QvRunLitTapeNext(0), 12);
  EXPECT_EQ(QvRunClkTapeNext(0), 50);
  WriteText(dir, "lit.txt", "99");
  // The file now says 99, but the tape kept from the first query still answers.
  EXPECT_EQ(QvRunLitTapeNext(0), 12);
  QvRunTapesTestReset();
  EXPECT_EQ(QvRunLitTapeNext(0), 99);
}

TEST_F(Tapes, ReadingStopsAtTheFirstWordThatIsNotANumber) {
  QvTestEnv env("QV_CLKTAPE", WriteText(dir, "bad.txt", "5 6 x 9").c_str());
  EXPECT_EQ(QvRunClkTapeNext(5), 6);
  // The 9 stands after the "x" and is never read, so nothing lies above 6.
  EXPECT_EQ(QvRunClkTapeNext(6), -1);
}

}  // namespace
