/*
 * Checks the small helpers the rest of the program builds on: checksums, little-endian access,
 * switches read from the environment, notes, whole-file reads and names carrying the process id.
 * The tests do not depend on one another. Those that need the environment, the note sink or a
 * folder set it up through a support object local to the test.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>

#include "base/env_switch.h"
#include "base/file_read.h"
#include "base/hash.h"
#include "base/le.h"
#include "base/pid_name.h"
#include "base/note.h"
#include "support/temp_files.h"

namespace {

TEST(Crc32, MatchesTheStandardCheckValues) {
  EXPECT_EQ(QvCrc32(0, "123456789", 9), 0xCBF43926u);
  EXPECT_EQ(QvCrc32(0, "", 0), 0u);
  // A running CRC continues where the first part stopped.
  EXPECT_EQ(QvCrc32(QvCrc32(0, "1234", 4), "56789", 5), 0xCBF43926u);
}

TEST(Fnv1a, MatchesTheReferenceVectors) {
  // Zero bytes leave the basis as it was, and the null pointer is not read in that case.
  EXPECT_EQ(QvFnv1a64(kQvFnvBasis, nullptr, 0), 0xcbf29ce484222325ull);
  EXPECT_EQ(QvFnv1a64(kQvFnvBasis, reinterpret_cast<const uint8_t*>("a"), 1), 0xaf63dc4c8601ec8cull);
  EXPECT_EQ(QvFnv1a64(kQvFnvBasis, reinterpret_cast<const uint8_t*>("foobar"), 6), 0x85944171f73967e8ull);
}

TEST(LittleEndian, RoundTripsEveryWidth) {
  uint8_t b[8];
  QvPutLe16(b, 0xBEEF);
  EXPECT_EQ(b[0], 0xEF);
  EXPECT_EQ(QvLe16(b), 0xBEEF);
  QvPutLe24(b, 0xC0FFEE);
  // The third byte holds the top eight bits, which shows that the 24-bit form is low byte first as
  // well.
  EXPECT_EQ(b[2], 0xC0);
  EXPECT_EQ(QvLe24(b), 0xC0FFEEu);
  QvPutLe32(b, 0x89ABCDEF);
  EXPECT_EQ(QvLe32(b), 0x89ABCDEFu);
  QvPutLe64(b, 0x0123456789ABCDEFull);
  EXPECT_EQ(b[0], 0xEF);
  EXPECT_EQ(b[7], 0x01);
  EXPECT_EQ(QvLe64(b), 0x0123456789ABCDEFull);
}

// Numbers are decimal like the options' and the menu switches': a leading
// zero is no octal prefix, "0x" no hexadecimal one.
TEST(EnvSwitch, NumbersAreDecimal) {
  // Parsing stops at the first character that is no digit, so "0x1F" gives the 0 before the x and
  // "25abc" gives 25. Without a single digit, as in "abc" or the empty string, the caller's
  // fallback of -5 comes back.
  const struct {
    const char* value;
    long want;
  } cases[] = {{"010", 10}, {"08", 8}, {"0x1F", 0}, {"  -12", -12}, {"+7", 7}, {"25abc", 25}, {"abc", -5}, {"", -5}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.value);
    QvTestEnv env("QV_TEST_SWITCH", k.value);
    // A new switch for each case, since a switch keeps the first value it read.
    QvEnvSwitch sw{"QV_TEST_SWITCH"};
    EXPECT_EQ(QvEnvLong(&sw, -5), k.want);
  }
}

TEST(EnvSwitch, IsReadOnceUntilForgotten) {
  QvTestEnv env("QV_TEST_SWITCH", "31");
  QvEnvSwitch sw{"QV_TEST_SWITCH"};
  EXPECT_EQ(QvEnvOn(&sw), 1);
  EXPECT_EQ(QvEnvLong(&sw, -5), 31);
  setenv("QV_TEST_SWITCH", "", 1);
  EXPECT_EQ(QvEnvOn(&sw), 1) << "the cached value stays";
  QvEnvForget(&sw);
  // Set and on are different things: a variable that is present but empty counts as set, is not
  // on, and yields the fallback as a number.
  EXPECT_EQ(QvEnvOn(&sw), 0);
  EXPECT_EQ(QvEnvSet(&sw), 1);
  EXPECT_EQ(QvEnvLong(&sw, -5), -5);
  unsetenv("QV_TEST_SWITCH");
  QvEnvForget(&sw);
  EXPECT_EQ(QvEnvSet(&sw), 0);
  EXPECT_EQ(QvEnvValue(&sw), nullptr);
}

TEST(Note, GoesToTheInstalledSinkWithItsTag) {
  QvTestNotes notes;
  QvNote("[rom] %s %d\n", "x", 3);
  // Long enough to show that a note is not cut to some fixed buffer length on its way to the sink.
  std::string big(3000, 'z');
  QvNote("[video] %s\n", big.c_str());
  EXPECT_EQ(notes.text, "[rom] x 3\n[video] " + big + "\n");
}

TEST(FileRead, ReadsWholeFilesAndRefusesTooLongOnes) {
  QvTestDir dir;
  std::vector<uint8_t> bytes = {1, 2, 3, 4, 5};
  std::string path = QvTestWriteFile(dir.File("f.bin"), bytes);
  long len = -1;
  uint8_t* p = QvFileRead(path.c_str(), 100, &len);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(len, 5);
  EXPECT_EQ(memcmp(p, bytes.data(), 5), 0);
  free(p);
  // The limit is in bytes and the file has five, so a limit of 4 refuses it whole instead of
  // returning a part. The length is set to 0 as well.
  EXPECT_EQ(QvFileRead(path.c_str(), 4, &len), nullptr);
  EXPECT_EQ(len, 0);
  EXPECT_EQ(QvFileRead(dir.File("none").c_str(), 100, &len), nullptr);
  std::string empty = QvTestWriteFile(dir.File("e.bin"), {});
  p = QvFileRead(empty.c_str(), 100, &len);
  // An empty file is a success: the pointer is not null and still has to be freed, which sets it
  // apart from a file that cannot be read.
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(len, 0);
  free(p);
}

}  // namespace

namespace {

TEST(NameWithPid, ReplacesEveryPidMarkAndNothingElse) {
  std::string pid = std::to_string(long(getpid()));
  char out[64];
  // "%s" has to come through untouched, so the name cannot simply be used as a printf format.
  QvNameWithPid("log.%d.%s.%d", out, sizeof out);
  EXPECT_EQ(std::string(out), "log." + pid + ".%s." + pid);
  QvNameWithPid("plain", out, sizeof out);
  EXPECT_STREQ(out, "plain");
  char tiny[4];
  // Four bytes hold three characters and the terminator; a longer name is cut, not refused.
  QvNameWithPid("abcdef", tiny, sizeof tiny);
  EXPECT_STREQ(tiny, "abc");
}

}  // namespace
