#include "oracle/watch.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <regex>
#include <string>

#include "field/wram.h"
#include "platform/page_guard.h"
#include "support/temp_files.h"

namespace {

using testing::ExitedWithCode;
using testing::KilledBySignal;

// Death-test output checked with a regular expression that may refer back to
// what it matched earlier (the POSIX form gtest uses cannot).
MATCHER_P(SearchesFor, pattern, "") { return std::regex_search(arg, std::regex(pattern)); }

// A frame line of the watch report.
const std::string kFrames = "(\\[watch\\]     #[0-9]+ [^\n]+\n)+";

// The watch is process-wide and armed on the first image made while QV_WATCH
// is set, so each of these runs in a fresh child process.
class WatchDeathTest : public testing::Test {
 protected:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

// The byte writer is inline, so the writer named is the code that stores the
// byte: here the test itself.
TEST_F(WatchDeathTest, WriteToTheWatchedByteReportsOldNewWriterAndStack) {
  QvTestEnv watch("QV_WATCH", "1E00");
  EXPECT_EXIT(
      {
        QvWram* w = QvWramCreate();
        QvWramWrite8(w, 0x7E1E00, 0x5A);
        _exit(w->bytes[0x1E00] == 0x5A ? 0 : 1);
      },
      ExitedWithCode(0),
      "^\\[watch\\] armed on 0x[0-9a-f]+e00 \\(offset \\$1E00\\), page 0x[0-9a-f]+000\n"
      // The byte writer is inline: an optimised build stores from the caller,
      // an unoptimised one from the writer's own copy.
      "\\[watch\\] 00 -> 5A by [^\n]*(QvWramWrite8|WriteToTheWatchedByteReportsOldNewWriterAndStack)[^\n]* "
      "\\+0x[0-9a-f]+\n"
      "\\[watch\\]     #0 [^\n]*(QvWramWrite8|WriteToTheWatchedByteReportsOldNewWriterAndStack)[^\n]*\n" +
          kFrames + "$");
}

TEST_F(WatchDeathTest, SameValueAndNeighbourWritesPassSilentlyAndTheWatchStaysArmed) {
  QvTestEnv watch("QV_WATCH", "$1E01");
  EXPECT_EXIT(
      {
        QvWram* w = QvWramCreate();
        QvWramWrite8(w, 0x7E1E01, 0x00);  // same value
        QvWramWrite8(w, 0x7E1E00, 0x77);  // another byte of the page
        QvWramWrite16(w, 0x7E1E02, 0x7777);
        QvWramWrite8(w, 0x7E1E01, 0x5A);
        QvWramWrite8(w, 0x7E1E01, 0x5A);
        w->bytes[0x1E01] = 0x11;  // a plain store is caught too
        int ok = w->bytes[0x1E00] == 0x77 && w->bytes[0x1E02] == 0x77 && w->bytes[0x1E01] == 0x11;
        _exit(ok ? 0 : 1);
      },
      ExitedWithCode(0),
      "^\\[watch\\] armed on [^\n]+\n"
      "\\[watch\\] 00 -> 5A [^\n]+\n" +
          kFrames + "\\[watch\\] 5A -> 11 [^\n]+\n" + kFrames + "$");
}

TEST_F(WatchDeathTest, BulkClearOfTheWatchedPageIsSeenByteByByte) {
  QvTestEnv watch("QV_WATCH", "1D10");
  EXPECT_EXIT(
      {
        QvWram* w = QvWramCreate();
        QvWramWrite8(w, 0x7E1D10, 0x42);
        QvWramLocationInit(w);  // clears $1D00-$1DFF
        _exit(w->bytes[0x1D10] == 0 && w->bytes[0x1D11] == 0 ? 0 : 1);
      },
      ExitedWithCode(0),
      "^\\[watch\\] armed on [^\n]+\n"
      "\\[watch\\] 00 -> 42 [^\n]+\n" +
          kFrames + "\\[watch\\] 42 -> 00 [^\n]+\n" + kFrames + "$");
}

TEST_F(WatchDeathTest, AccessViolationPrintsTheCrashTraceAndEndsBySignal) {
  QvTestEnv crash("QV_CRASHTRACE", "1");
  EXPECT_EXIT(
      {
        QvWram* w = QvWramCreate();
        (void)w;
        uint8_t* page = static_cast<uint8_t*>(QvPagesAlloc(kQvPageSize));
        QvPagesProtect(page, kQvPageSize, kQvPageNoAccess);
        fprintf(stderr, "page %p\n", static_cast<void*>(page));
        *static_cast<volatile uint8_t*>(page + 16) = 1;
      },
      KilledBySignal(SIGSEGV),
      testing::Matcher<const std::string&>(
          SearchesFor("page (0x[0-9a-f]+)000\n"
                      "\\[crash\\] access violation at 0x[0-9a-f]+ \\(address \\1(?:010)\\)\n"
                      "(\\[crash\\]   #[0-9]+ [0-9a-f]+\n)+$")));
}

TEST_F(WatchDeathTest, WatchFaultsAreNotReportedAsCrashes) {
  QvTestEnv crash("QV_CRASHTRACE", "1");
  QvTestEnv watch("QV_WATCH", "1E00");
  EXPECT_EXIT(
      {
        QvWram* w = QvWramCreate();
        QvWramWrite8(w, 0x7E1E00, 0x5A);
        _exit(0);
      },
      ExitedWithCode(0), "^\\[watch\\] armed on [^\n]+\n\\[watch\\] 00 -> 5A [^\n]+\n" + kFrames + "$");
}

TEST(Watch, ImageIsPageAlignedAndTheWatchMovesOnlyOnceReleased) {
  QvTestEnv watch("QV_WATCH", "10");
  QvTestNotes notes;
  QvWram* a = QvWramCreate();
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(uintptr_t(a) % kQvPageSize, 0u);
  QvWram* b = QvWramCreate();  // one watch at a time: b is not armed
  EXPECT_EQ(uintptr_t(b) % kQvPageSize, 0u);
  QvWramWrite8(b, 0x7E0010, 1);
  QvWramFree(a);
  QvWram* c = QvWramCreate();
  char line[128];
  snprintf(line, sizeof line, "[watch] armed on %p (offset $0010), page %p\n", static_cast<void*>(c->bytes + 0x10),
           static_cast<void*>(c));
  QvWramFree(b);
  QvWramFree(c);
  const std::string first = notes.text.substr(0, notes.text.find('\n') + 1);
  EXPECT_EQ(notes.text.find("[watch] armed"), 0u);
  EXPECT_EQ(notes.text.substr(first.size()), line);
}

TEST(Watch, OffsetOutsideTheImageIsRefused) {
  QvTestNotes notes;
  {
    QvTestEnv watch("QV_WATCH", "20000");
    QvWram* w = QvWramCreate();
    QvWramWrite8(w, 0x7E0000, 1);
    QvWramFree(w);
  }
  {
    QvTestEnv watch("QV_WATCH", "1E0G");
    QvWram* w = QvWramCreate();
    QvWramFree(w);
  }
  EXPECT_EQ(notes.text,
            "[watch] QV_WATCH=20000 is not an offset into the work-RAM image ($0-$1FFFF); not armed\n"
            "[watch] QV_WATCH=1E0G is not an offset into the work-RAM image ($0-$1FFFF); not armed\n");
}

TEST(Watch, ImageThatIsNotPageAlignedIsRefused) {
  QvTestEnv watch("QV_WATCH", "0");
  QvTestNotes notes;
  uint8_t* pages = static_cast<uint8_t*>(QvPagesAlloc(0x20000 + kQvPageSize));
  QvWatchArm(pages + 8);
  QvWatchRelease(pages + 8);
  EXPECT_NE(notes.text.find("is not page-aligned; not armed"), std::string::npos);
  pages[8] = 1;  // still writable
  QvPagesFree(pages, 0x20000 + kQvPageSize);
}

}  // namespace
