// The census guards images for the rest of the process and reports at exit,
// so every test that guards does it in a child: it guards, reads, exits, and
// the parent reads the report.
#include "data/rom_view.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/code_site.h"
#include "platform/page_guard.h"
#include "support/own_function.h"
#include "support/temp_files.h"

// POSIX leaves it to the program to declare environ.
extern char** environ;

namespace {

std::vector<std::string> Lines(const std::string& path) {
  std::vector<uint8_t> raw = QvTestReadFile(path);
  std::string text(raw.begin(), raw.end());
  std::vector<std::string> out;
  size_t at = 0;
  while (at < text.size()) {
    size_t nl = text.find('\n', at);
    // A last line without a newline is kept as well.
    if (nl == std::string::npos) nl = text.size();
    out.push_back(text.substr(at, nl - at));
    at = nl + 1;
  }
  return out;
}

// The step 7 is odd, so 256 bytes in a row are all different. Seed 3 gives 3, 10, 17 and so on,
// modulo 256.
std::vector<uint8_t> Pattern(size_t n, uint8_t seed) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; i++) v[i] = uint8_t(seed + i * 7);
  return v;
}

// The reads that touch guarded pages come from here, so the report can be
// checked against this function's place in the program.
QV_TEST_OWN_FUNCTION uint8_t ReadGuarded(const uint8_t* p, size_t at) {
  // Volatile makes the load happen even where the caller drops the result.
  return *static_cast<const volatile uint8_t*>(p + at);
}

struct PageLine {
  // Offset of the page within its own image and not an address: a read at 5000 gives 0x1000.
  unsigned long page;
  std::string label;
  unsigned long long reader;
  std::string base;
};

PageLine ParsePage(const std::string& line) {
  PageLine p{};
  char label[32] = {}, base[80] = {};
  // EXPECT is used because ASSERT needs a void function. On a malformed line the fields not parsed
  // stay zero or empty, and the caller's comparisons go on.
  EXPECT_EQ(sscanf(line.c_str(), "%lX %31s %llX %79s", &p.page, label, &p.reader, base), 4) << line;
  p.label = label;
  p.base = base;
  return p;
}

bool ReaderIsReadGuarded(unsigned long long reader) {
  uint64_t start = QvCodeOffset(reinterpret_cast<const void*>(&ReadGuarded));
  // The start itself counts, since the reader is the place of the load, which may be the first
  // instruction, and not a return address. 512 bytes is an assumed upper limit for the function.
  return reader >= start && reader < start + 512;
}

TEST(RomCensus, ReturnsTheImageWhenOffOrNothingToGuard) {
  uint8_t img[16] = {1};
  // An unset variable and an empty one both mean off; the reset makes the module take up the new
  // value.
  for (const char* value : {static_cast<const char*>(nullptr), ""}) {
    QvTestEnv env("QV_ROM_CENSUS", value);
    QvRomViewTestReset();
    EXPECT_EQ(QvRomCensusGuard(img, 16, "battle"), img);
  }
  QvTestEnv env("QV_ROM_CENSUS", "census.txt");
  QvRomViewTestReset();
  EXPECT_EQ(QvRomCensusGuard(nullptr, 16, "battle"), nullptr);
  EXPECT_EQ(QvRomCensusGuard(img, 0, "battle"), img);
  EXPECT_EQ(QvRomCensusGuard(img, -1, "battle"), img);
  // Leaves no state behind for the tests that follow in this process.
  QvRomViewTestReset();
}

TEST(RomCensusDeathTest, ReportListsEachReadPageOnceWithItsReaderInGuardOrder) {
  QvTestDir dir;
  std::string report = dir.File("census.txt");
  QvTestEnv env("QV_ROM_CENSUS", report.c_str());
  QvTestEnv mark("QV_CENSUS_MARK", "1");
  // The size, 12388 bytes, is deliberately not a whole number of pages.
  std::vector<uint8_t> battle = Pattern(3 * 4096 + 100, 3);
  std::vector<uint8_t> verify = Pattern(3 * 4096, 11);
  // The guarded pointer differs from the input but shows the same bytes. Offsets 5000 and 5001 lie
  // in the same page, 4096 to 8191, and must give one line. Each exit code from 2 to 5 belongs to
  // one kind of failed check, and ending through exit() lets the report be written.
  EXPECT_EXIT(
      {
        QvRomViewTestReset();
        uint8_t* a = QvRomCensusGuard(battle.data(), int32_t(battle.size()), "battle");
        if (a == battle.data()) exit(2);
        if (ReadGuarded(a, 5000) != battle[5000]) exit(3);
        if (ReadGuarded(a, 5001) != battle[5001]) exit(3);
        a[5002] = 0xEE;  // the page read is writable now
        if (ReadGuarded(a, 5002) != 0xEE) exit(4);
        uint8_t* b = QvRomCensusGuard(verify.data(), int32_t(verify.size()), "rom_verify");
        // Page 2 first: the report lists pages by address.
        if (ReadGuarded(b, 2 * 4096 + 9) != verify[2 * 4096 + 9]) exit(5);
        if (ReadGuarded(b, 1) != verify[1]) exit(5);
        exit(0);
      },
      testing::ExitedWithCode(0),
      "\\[rom\\] census: the battle image \\(12388 bytes\\) is guarded; pages read go to .*census\\.txt\n"
      "\\[rom\\] census: the rom_verify image \\(12288 bytes\\) is guarded; pages read go to .*census\\.txt\n");

  std::vector<std::string> lines = Lines(report);
  // The parent builds the expected header from its own command line and environment, which the
  // child shares.
  std::vector<std::string> want = {std::string("# ") + QvProcessCommandLine()};
  for (char** e = environ; *e; e++)
    if (strncmp(*e, "QV_", 3) == 0) want.push_back(std::string("# env ") + *e);
  // Three page lines follow the header: one page of battle and two of rom_verify.
  ASSERT_EQ(lines.size(), want.size() + 3);
  for (size_t i = 0; i < want.size(); i++) EXPECT_EQ(lines[i], want[i]);
  // Makes sure the environment loop found something, so the header comparison cannot pass on an
  // empty list.
  EXPECT_NE(std::find(want.begin(), want.end(), "# env QV_CENSUS_MARK=1"), want.end());

  struct Want {
    unsigned long page;
    const char* label;
    const char* text;
  } pages[] = {{0x1000, "battle", "001000 battle "},
               {0x0000, "rom_verify", "000000 rom_verify "},
               {0x2000, "rom_verify", "002000 rom_verify "}};
  // Images come in the order they were guarded and pages by address within each, so page 0 of
  // rom_verify precedes page 2 although it was read later.
  for (size_t i = 0; i < 3; i++) {
    const std::string& line = lines[want.size() + i];
    SCOPED_TRACE(line);
    PageLine p = ParsePage(line);
    // rfind with position 0 tests for a prefix, here the exact six digits and the label.
    EXPECT_EQ(line.rfind(pages[i].text, 0), 0u);
    EXPECT_EQ(p.page, pages[i].page);
    EXPECT_EQ(p.label, pages[i].label);
    EXPECT_TRUE(ReaderIsReadGuarded(p.reader)) << std::hex << p.reader;
    EXPECT_EQ(p.base, QvProgramBaseName());
  }
}

TEST(RomCensusDeathTest, FifthImageIsReturnedUnchanged) {
  QvTestDir dir;
  QvTestEnv env("QV_ROM_CENSUS", dir.File("census.txt").c_str());
  static uint8_t images[5][8];
  // Four guards succeed and leave one note each. The fifth call must hand back its own pointer and
  // add no note, so a count other than four gives exit code 4.
  EXPECT_EXIT(
      {
        QvRomViewTestReset();
        QvTestNotes notes;
        for (int i = 0; i < 4; i++)
          if (QvRomCensusGuard(images[i], 8, "battle") == images[i]) exit(2);
        if (QvRomCensusGuard(images[4], 8, "battle") != images[4]) exit(3);
        size_t said = 0;
        for (size_t at = 0; (at = notes.text.find("[rom] census:", at)) != std::string::npos; at++) said++;
        exit(said == 4 ? 0 : 4);
      },
      testing::ExitedWithCode(0), "");
}

TEST(RomCensusDeathTest, ReportNameWithPercentDNamesTheChildsProcessId) {
  QvTestDir dir;
  QvTestEnv env("QV_ROM_CENSUS", dir.File("census_%d.txt").c_str());
  std::vector<uint8_t> image = Pattern(4096, 5);
  EXPECT_EXIT(
      {
        QvRomViewTestReset();
        uint8_t* a = QvRomCensusGuard(image.data(), 4096, "battle");
        exit(a != image.data() && ReadGuarded(a, 7) == image[7] ? 0 : 2);
      },
      testing::ExitedWithCode(0), "");
  // The parent lists the directory because it does not know the child's process id beforehand.
  std::vector<std::string> found;
  for (const auto& e : std::filesystem::directory_iterator(dir.path)) found.push_back(e.path().filename().string());
  ASSERT_EQ(found.size(), 1u);
  const std::string& name = found[0];
  ASSERT_EQ(name.rfind("census_", 0), 0u) << name;
  // The prefix takes 7 characters and ".txt" 4: "census_123.txt" has 14, so 14 - 7 - 4 = 3 digits
  // are cut out.
  std::string pid = name.substr(7, name.size() - 7 - 4);
  EXPECT_EQ(name.substr(name.size() - 4), ".txt");
  EXPECT_FALSE(pid.empty());
  EXPECT_EQ(pid.find_first_not_of("0123456789"), std::string::npos) << name;
  EXPECT_NE(pid, std::to_string(getpid())) << "the report names the process that wrote it";
  std::vector<std::string> lines = Lines(dir.File(name.c_str()));
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back().rfind("000000 battle ", 0), 0u) << lines.back();
}

// The directory "missing" does not exist, so the report cannot be opened. The guarded read must
// still work and the child must end with code 0.
TEST(RomCensusDeathTest, UnopenableReportWritesNothingAndExitsCleanly) {
  QvTestDir dir;
  QvTestEnv env("QV_ROM_CENSUS", dir.File("missing/census.txt").c_str());
  std::vector<uint8_t> image = Pattern(4096, 5);
  EXPECT_EXIT(
      {
        QvRomViewTestReset();
        uint8_t* a = QvRomCensusGuard(image.data(), 4096, "battle");
        ReadGuarded(a, 0);
        exit(0);
      },
      testing::ExitedWithCode(0), "");
  // Neither the file nor the directory for it may have been created.
  EXPECT_TRUE(std::filesystem::is_empty(dir.path));
}

TEST(RomCensusDeathTest, FaultOutsideEveryGuardedImageIsPassedOn) {
  QvTestDir dir;
  QvTestEnv env("QV_ROM_CENSUS", dir.File("census.txt").c_str());
  static uint8_t image[64];
  // The page at other is closed to access but is not part of a guarded image, so the fault must
  // end the process as usual. Reaching exit(0) would mean that the read had been let through.
  EXPECT_EXIT(
      {
        QvRomViewTestReset();
        if (QvRomCensusGuard(image, 64, "battle") == image) exit(2);
        uint8_t* other = static_cast<uint8_t*>(QvPagesAlloc(4096));
        QvPagesProtect(other, 4096, kQvPageNoAccess);
        ReadGuarded(other, 0);
        exit(0);
      },
      testing::KilledBySignal(SIGSEGV), "");
}

}  // namespace
