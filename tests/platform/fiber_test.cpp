#include "platform/fiber.h"

#include <gtest/gtest.h>

#include <sys/mman.h>

#include <cerrno>
#include <csetjmp>
#include <string>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QV_TEST_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) && !defined(QV_TEST_ASAN)
#define QV_TEST_ASAN 1
#endif
#ifdef QV_TEST_ASAN
#include <sanitizer/asan_interface.h>
extern "C" int __asan_option_detect_stack_use_after_return;
#endif

namespace {

struct PingPong {
  QvFiber* self = nullptr;
  int counter = 0;
  std::string log;
};

void PingPongBody(void* ctx) {
  auto* p = static_cast<PingPong*>(ctx);
  for (int i = 0; i < 3; i++) {
    p->counter++;
    p->log += "f";
    QvFiberLeave(p->self);
  }
}

TEST(Fiber, EnterAndLeavePassControlBackAndForthKeepingTheFibersPlace) {
  PingPong p;
  p.self = QvFiberCreate(PingPongBody, &p);
  ASSERT_NE(p.self, nullptr);
  EXPECT_EQ(p.counter, 0);  // creating runs nothing
  for (int i = 1; i <= 3; i++) {
    QvFiberEnter(p.self);
    p.log += "t";
    EXPECT_EQ(p.counter, i);
    EXPECT_EQ(p.self->done, 0u);
  }
  EXPECT_EQ(p.log, "ftftft");
  QvFiberFree(p.self);
}

TEST(Fiber, TheDoneFlagIsSetWhenTheBodyReturnsAndLaterEntriesDoNothing) {
  PingPong p;
  p.self = QvFiberCreate(PingPongBody, &p);
  ASSERT_NE(p.self, nullptr);
  for (int i = 0; i < 3; i++) QvFiberEnter(p.self);
  EXPECT_EQ(p.self->done, 0u);
  QvFiberEnter(p.self);  // the body's loop ends and it returns
  EXPECT_EQ(p.self->done, 1u);
  EXPECT_EQ(p.counter, 3);
  QvFiberEnter(p.self);
  QvFiberEnter(p.self);
  EXPECT_EQ(p.counter, 3);
  EXPECT_EQ(p.log, "fff");
  QvFiberFree(p.self);
}

TEST(Fiber, NullFibersAreIgnoredEverywhere) {
  QvFiberEnter(nullptr);
  QvFiberLeave(nullptr);
  QvFiberFree(nullptr);
  PingPong p;
  p.self = QvFiberCreate(PingPongBody, &p);
  ASSERT_NE(p.self, nullptr);
  QvFiberLeave(p.self);  // not running: nothing happens
  EXPECT_EQ(p.counter, 0);
  QvFiberFree(p.self);
}

void FreeSelfBody(void* ctx) {
  auto* p = static_cast<PingPong*>(ctx);
  QvFiberFree(p->self);  // refused: the running fiber keeps its stack
  p->counter++;
  QvFiberLeave(p->self);
}

TEST(Fiber, TheRunningFiberCannotFreeItself) {
  PingPong p;
  p.self = QvFiberCreate(FreeSelfBody, &p);
  ASSERT_NE(p.self, nullptr);
  QvFiberEnter(p.self);
  EXPECT_EQ(p.counter, 1);
  EXPECT_EQ(p.self->done, 0u);
  QvFiberFree(p.self);
}

struct Restart {
  QvFiber* self = nullptr;
  jmp_buf* point = nullptr;
  int restarts = 0;
  int deepest = 0;
  char* firstMark = nullptr;
  char* lastMark = nullptr;
};

// Called through a pointer, so that the compiler sees the recursion below end.
void (*volatile g_longjmp)(jmp_buf, int) = longjmp;

// Uses real stack on every level, so that a stack not dropped by the jump
// would run out long before the test ends.
[[gnu::noinline]] int Dive(Restart* r, int depth) {
  volatile char pad[2048];
  pad[0] = char(depth);
  if (depth > r->deepest) r->deepest = depth;
  if (depth < 300) return Dive(r, depth + 1) + pad[0];
  g_longjmp(*r->point, 1);
  return 0;
}

void RestartBody(void* ctx) {
  auto* r = static_cast<Restart*>(ctx);
  jmp_buf point;
  r->point = &point;
  volatile char mark = 0;
  if (setjmp(point) != 0) {
    r->restarts++;
    r->lastMark = const_cast<char*>(&mark);
    QvFiberLeave(r->self);
  } else {
    r->firstMark = const_cast<char*>(&mark);
  }
  Dive(r, 0);
}

TEST(Fiber, ALongjmpFromDeepRecursionReturnsToTheRestartPointInsideTheFiber) {
  Restart r;
  r.self = QvFiberCreate(RestartBody, &r);
  ASSERT_NE(r.self, nullptr);
  // 400 restarts of 300 levels of 2 KB each: 240 MB if the stack were kept.
  for (int i = 1; i <= 400; i++) {
    QvFiberEnter(r.self);
    ASSERT_EQ(r.restarts, i);
  }
  EXPECT_EQ(r.deepest, 300);
  EXPECT_EQ(r.lastMark, r.firstMark);  // the body's own frame, not a deeper one
  EXPECT_EQ(r.self->done, 0u);
  QvFiberFree(r.self);
}

struct Nest {
  QvFiber* outer = nullptr;
  QvFiber* inner = nullptr;
  std::string log;
};

void InnerBody(void* ctx) {
  auto* n = static_cast<Nest*>(ctx);
  n->log += "i1";
  QvFiberLeave(n->inner);
  n->log += "i2";
}

void OuterBody(void* ctx) {
  auto* n = static_cast<Nest*>(ctx);
  n->log += "o1";
  QvFiberEnter(n->inner);
  n->log += "o2";
  QvFiberLeave(n->outer);
  QvFiberEnter(n->inner);
  n->log += "o3";
}

TEST(Fiber, AFiberEnteredFromAnotherFiberLeavesBackToThatFiber) {
  Nest n;
  n.outer = QvFiberCreate(OuterBody, &n);
  n.inner = QvFiberCreate(InnerBody, &n);
  ASSERT_NE(n.outer, nullptr);
  ASSERT_NE(n.inner, nullptr);
  QvFiberEnter(n.outer);
  EXPECT_EQ(n.log, "o1i1o2");
  QvFiberEnter(n.outer);
  EXPECT_EQ(n.log, "o1i1o2i2o3");
  EXPECT_EQ(n.inner->done, 1u);
  EXPECT_EQ(n.outer->done, 1u);
  QvFiberFree(n.inner);
  QvFiberFree(n.outer);
}

TEST(Fiber, ManyCreateAndFreeCyclesOfRunningDoneAndFreshFibers) {
  // Under the leak checker a stack or record left behind fails the test.
  for (int i = 0; i < 2000; i++) {
    PingPong p;
    p.self = QvFiberCreate(PingPongBody, &p);
    ASSERT_NE(p.self, nullptr);
    for (int k = 0; k < i % 5; k++) QvFiberEnter(p.self);  // fresh, suspended or done
    EXPECT_EQ(p.counter, i % 5 < 3 ? i % 5 : 3);
    EXPECT_EQ(p.self->done, i % 5 == 4 ? 1u : 0u);
    QvFiberFree(p.self);
  }
}

#ifdef QV_TEST_ASAN
struct FakeStackProbe {
  QvFiber* self = nullptr;
  void* fake = nullptr;
  int leaves = 0;
};

void FakeStackBody(void* ctx) {
  auto* p = static_cast<FakeStackProbe*>(ctx);
  volatile char local[64];  // an instrumented frame: it lives on the fake stack
  local[0] = 1;
  p->fake = __asan_get_current_fake_stack();
  for (int i = 0; i < p->leaves; i++) QvFiberLeave(p->self);
  local[1] = local[0];
}

// The fake stack's mapping begins with its header, so its first page tells
// whether the sanitizer still holds it.
bool Mapped(void* at) { return msync(at, 4096, MS_ASYNC) == 0 || errno != ENOMEM; }
#endif

TEST(Fiber, FreeingASuspendedOrFinishedFiberReleasesItsSanitizerFakeStack) {
#ifndef QV_TEST_ASAN
  GTEST_SKIP() << "only an AddressSanitizer build keeps fake stacks";
#else
  const int saved = __asan_option_detect_stack_use_after_return;
  __asan_option_detect_stack_use_after_return = 1;
  const struct {
    const char* name;
    int leaves;    // times the body leaves before it returns
    int entries;   // times the test enters it
    uint32_t done;
  } cases[] = {{"suspended", 1, 1, 0}, {"suspended twice", 2, 2, 0}, {"finished", 1, 2, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeStackProbe p;
    p.leaves = c.leaves;
    p.self = QvFiberCreate(FakeStackBody, &p);
    ASSERT_NE(p.self, nullptr);
    for (int i = 0; i < c.entries; i++) QvFiberEnter(p.self);
    EXPECT_EQ(p.self->done, c.done);
    ASSERT_NE(p.fake, nullptr);
    if (!c.done) {
      EXPECT_TRUE(Mapped(p.fake));
    }
    QvFiberFree(p.self);
    EXPECT_FALSE(Mapped(p.fake));
  }
  __asan_option_detect_stack_use_after_return = saved;
#endif
}

}  // namespace

// Runs its stack out: each level keeps a page of its own.
[[gnu::noinline]] static int Overflow(int depth) {
  volatile char pad[4096];
  pad[0] = char(depth);
  if (depth > (1 << 20)) return pad[0];  // far past a 1 MB stack
  return Overflow(depth + 1) + pad[0];
}

static void OverflowBody(void*) { Overflow(0); }

// The stack ends in a guard page: running it out faults at once rather than
// writing over whatever lies below it. (Under the address sanitizer frames
// may live on its fake stacks, so the fault is only asked of plain builds.)
TEST(FiberDeathTest, RunningTheStackOutFaultsOnItsGuardPage) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "frames may live on the sanitizer's fake stacks";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  GTEST_SKIP() << "frames may live on the sanitizer's fake stacks";
#endif
#endif
  EXPECT_DEATH(
      {
        QvFiber* f = QvFiberCreate(OverflowBody, nullptr);
        QvFiberEnter(f);
      },
      "");
}

