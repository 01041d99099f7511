#include "platform/page_guard.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstring>
#include <regex>
#include <string>

namespace {

// Death-test output checked with a regular expression that may refer back to
// what it matched earlier (the POSIX form gtest uses cannot).
MATCHER_P(SearchesFor, pattern, "") { return std::regex_search(arg, std::regex(pattern)); }

// A protected page and the handlers added for one test, undone at its end so
// that the tests also run one after another in a single process.
struct GuardedPage {
  uint8_t* page = static_cast<uint8_t*>(QvPagesAlloc(kQvPageSize));
  struct Added {
    QvFaultFn fn;
    void* user;
  };
  Added added[8];
  int count = 0;
  ~GuardedPage() {
    for (int i = 0; i < count; i++) QvFaultHandlerRemove(added[i].fn, added[i].user);
    QvPagesFree(page, kQvPageSize);
  }
  void Add(QvFaultFn fn, void* user, int first) {
    ASSERT_EQ(QvFaultHandlerAdd(fn, user, first), 1);
    added[count++] = {fn, user};
  }
  void AddLast(QvFaultFn fn, void* user) {
    ASSERT_EQ(QvFaultHandlerAddLast(fn, user), 1);
    added[count++] = {fn, user};
  }
  bool Holds(const void* p) const { return uintptr_t(p) - uintptr_t(page) < kQvPageSize; }
};

// What a handler sees and does; written inside the signal handler, so plain
// fields and a fixed log only.
struct Probe {
  GuardedPage* guard;
  char letter;
  int takes;  // 1: opens the page and takes the fault; 0: passes it on
  char* log;
  int accesses = 0;
  int steps = 0;
  void* accessPc = nullptr;
  void* stepPc = nullptr;
};

int LogAndMaybeOpen(void* user, const QvFault* f) {
  Probe* p = static_cast<Probe*>(user);
  if (f->kind != kQvFaultAccess || !p->guard->Holds(f->address)) return 0;
  p->accesses++;
  if (p->log) p->log[strlen(p->log)] = p->letter;
  if (!p->takes) return 0;
  return QvPagesProtect(p->guard->page, kQvPageSize, kQvPageReadWrite);
}

__attribute__((noinline)) void Poke(uint8_t* p, uint8_t v) { *static_cast<volatile uint8_t*>(p) = v; }

TEST(PagesAlloc, RoundsUpToWholeZeroedReadWritePages) {
  uint8_t* p = static_cast<uint8_t*>(QvPagesAlloc(1));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(uintptr_t(p) % kQvPageSize, 0u);
  for (size_t i = 0; i < kQvPageSize; i++) ASSERT_EQ(p[i], 0) << i;
  p[kQvPageSize - 1] = 7;  // the whole page is usable
  QvPagesFree(p, 1);
  EXPECT_EQ(QvPagesAlloc(0), nullptr);
}

TEST(PagesProtect, RejectsUnknownAccessAndNullRange) {
  GuardedPage g;
  EXPECT_EQ(QvPagesProtect(g.page, kQvPageSize, 3), 0);
  EXPECT_EQ(QvPagesProtect(nullptr, kQvPageSize, kQvPageReadOnly), 0);
  EXPECT_EQ(QvPagesProtect(g.page, 0, kQvPageReadOnly), 0);
  // An unaligned start protects the page that holds it.
  EXPECT_EQ(QvPagesProtect(g.page + 100, 1, kQvPageReadWrite), 1);
}

TEST(FaultChain, HandlerThatOpensThePageLetsTheWriteComplete) {
  GuardedPage g;
  Probe p{&g, 'A', 1, nullptr};
  g.Add(LogAndMaybeOpen, &p, 1);
  ASSERT_EQ(QvPagesProtect(g.page, kQvPageSize, kQvPageReadOnly), 1);
  EXPECT_EQ(g.page[10], 0);  // reads of a read-only page do not fault
  EXPECT_EQ(p.accesses, 0);
  Poke(g.page + 10, 0x5A);
  EXPECT_EQ(g.page[10], 0x5A);
  EXPECT_EQ(p.accesses, 1);
  Poke(g.page + 11, 1);  // open now: no second fault
  EXPECT_EQ(p.accesses, 1);
}

TEST(FaultChain, HandlersRunInChainOrderAndTheFirstTakerEndsIt) {
  GuardedPage g;
  char log[16] = {};
  Probe a{&g, 'A', 0, log}, b{&g, 'B', 0, log}, c{&g, 'C', 0, log}, last{&g, 'L', 1, log}, d{&g, 'D', 0, log},
      e{&g, 'E', 1, log}, after{&g, 'X', 1, log};
  g.Add(LogAndMaybeOpen, &a, 0);
  g.Add(LogAndMaybeOpen, &b, 1);
  g.Add(LogAndMaybeOpen, &c, 0);
  g.AddLast(LogAndMaybeOpen, &last);
  g.Add(LogAndMaybeOpen, &d, 0);  // still ahead of the last-resort handler
  ASSERT_EQ(QvPagesProtect(g.page, kQvPageSize, kQvPageNoAccess), 1);
  Poke(g.page, 1);
  EXPECT_STREQ(log, "BACDL");

  memset(log, 0, sizeof log);
  g.Add(LogAndMaybeOpen, &e, 1);
  g.AddLast(LogAndMaybeOpen, &after);
  ASSERT_EQ(QvPagesProtect(g.page, kQvPageSize, kQvPageNoAccess), 1);
  Poke(g.page, 2);
  EXPECT_STREQ(log, "E");
  EXPECT_EQ(g.page[0], 2);
}

TEST(FaultChain, RemovedHandlerIsNotCalled) {
  GuardedPage g;
  char log[16] = {};
  Probe gone{&g, 'G', 0, log}, keeper{&g, 'K', 1, log};
  g.Add(LogAndMaybeOpen, &gone, 0);
  g.Add(LogAndMaybeOpen, &keeper, 0);
  QvFaultHandlerRemove(LogAndMaybeOpen, &gone);
  ASSERT_EQ(QvPagesProtect(g.page, kQvPageSize, kQvPageNoAccess), 1);
  Poke(g.page, 1);
  EXPECT_STREQ(log, "K");
}

#if defined(__x86_64__)
// Opens the page for one instruction and closes it again on the single step.
int StepOnce(void* user, const QvFault* f) {
  Probe* p = static_cast<Probe*>(user);
  if (f->kind == kQvFaultAccess && p->guard->Holds(f->address)) {
    p->accesses++;
    p->accessPc = f->pc;
    QvPagesProtect(p->guard->page, kQvPageSize, kQvPageReadWrite);
    return QvFaultTrapSet(f, 1);
  }
  if (f->kind == kQvFaultStep && p->accesses > p->steps) {
    p->steps++;
    p->stepPc = f->pc;
    QvFaultTrapSet(f, 0);
    return QvPagesProtect(p->guard->page, kQvPageSize, kQvPageReadOnly);
  }
  return 0;
}

TEST(FaultTrap, SingleStepFollowsTheWriteAndThePageClosesAgain) {
  GuardedPage g;
  Probe p{&g, 'S', 1, nullptr};
  g.Add(StepOnce, &p, 1);
  ASSERT_EQ(QvPagesProtect(g.page, kQvPageSize, kQvPageReadOnly), 1);
  Poke(g.page + 1, 0x11);
  EXPECT_EQ(p.accesses, 1);
  EXPECT_EQ(p.steps, 1);
  EXPECT_NE(p.stepPc, p.accessPc);  // one instruction further on
  EXPECT_GT(uintptr_t(p.stepPc), uintptr_t(p.accessPc));
  Poke(g.page + 2, 0x22);  // closed again: faults once more
  EXPECT_EQ(p.accesses, 2);
  EXPECT_EQ(p.steps, 2);
  EXPECT_EQ(g.page[1], 0x11);
  EXPECT_EQ(g.page[2], 0x22);
  QvPagesProtect(g.page, kQvPageSize, kQvPageReadWrite);
}
#endif

TEST(FaultTrap, RejectsFaultWithoutContext) {
  QvFault f{kQvFaultStep, nullptr, nullptr, nullptr};
  EXPECT_EQ(QvFaultTrapSet(&f, 1), 0);
  EXPECT_EQ(QvFaultTrapSet(nullptr, 1), 0);
}

// The pass-on tests need the handler that was in place before the chain's
// first handler, so each child starts as a fresh process.
int Decline(void*, const QvFault*) { return 0; }

void PreviousInfoHandler(int sig, siginfo_t* info, void*) {
  char line[96];
  int n = snprintf(line, sizeof line, "previous sa_sigaction sig %d addr %p\n", sig, info->si_addr);
  if (write(2, line, size_t(n)) < 0) _exit(9);
  _exit(7);
}

void PreviousPlainHandler(int sig) {
  char line[64];
  int n = snprintf(line, sizeof line, "previous sa_handler sig %d\n", sig);
  if (write(2, line, size_t(n)) < 0) _exit(9);
  _exit(8);
}

void FaultWithPrevious(struct sigaction* prev) {
  sigaction(SIGSEGV, prev, nullptr);
  QvFaultHandlerAdd(Decline, nullptr, 0);
  uint8_t* page = static_cast<uint8_t*>(QvPagesAlloc(kQvPageSize));
  QvPagesProtect(page, kQvPageSize, kQvPageNoAccess);
  char line[64];
  int n = snprintf(line, sizeof line, "page %p\n", static_cast<void*>(page));
  if (write(2, line, size_t(n)) < 0) _exit(9);
  Poke(page, 1);
}

TEST(FaultChainDeathTest, UntakenFaultGoesToThePreviousSigInfoHandler) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        struct sigaction prev {};
        prev.sa_sigaction = PreviousInfoHandler;
        prev.sa_flags = SA_SIGINFO;
        sigemptyset(&prev.sa_mask);
        FaultWithPrevious(&prev);
      },
      ::testing::ExitedWithCode(7),
      testing::Matcher<const std::string&>(SearchesFor("page (0x[0-9a-f]+)\nprevious sa_sigaction sig 11 addr \\1\n")));
}

TEST(FaultChainDeathTest, UntakenFaultGoesToThePreviousPlainHandler) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        struct sigaction prev {};
        prev.sa_handler = PreviousPlainHandler;
        sigemptyset(&prev.sa_mask);
        FaultWithPrevious(&prev);
      },
      ::testing::ExitedWithCode(8), "previous sa_handler sig 11\n");
}

TEST(FaultChainDeathTest, UntakenFaultWithoutPreviousHandlerEndsTheProcessBySignal) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        struct sigaction prev {};
        prev.sa_handler = SIG_DFL;
        sigemptyset(&prev.sa_mask);
        FaultWithPrevious(&prev);
      },
      ::testing::KilledBySignal(SIGSEGV), "page 0x");
}

int TakeAll(void*, const QvFault*) { return 1; }

TEST(FaultChainDeathTest, SentSignalIsNoFaultAndStillEndsTheProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        QvFaultHandlerAdd(TakeAll, nullptr, 0);
        raise(SIGSEGV);
        _exit(0);  // not reached: the raised signal must not be swallowed
      },
      ::testing::KilledBySignal(SIGSEGV), "");
}

}  // namespace
