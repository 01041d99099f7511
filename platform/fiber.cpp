// Fibers over ucontext. Every switch is announced to AddressSanitizer when the
// build has it, so that it tracks which stack is live and reports no false
// stack errors (and handles a longjmp inside a fiber's own stack).
#include "platform/fiber.h"

#include <sys/mman.h>
#include <ucontext.h>
#include <unistd.h>

#include <cstdlib>
#include <new>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QV_FIBER_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) && !defined(QV_FIBER_ASAN)
#define QV_FIBER_ASAN 1
#endif
#ifdef QV_FIBER_ASAN
#include <sanitizer/asan_interface.h>
#include <sanitizer/common_interface_defs.h>
#endif

struct QvFiberContext {
  ucontext_t uc;
  void* stack;              // owned; null for the thread's own context
  const void* stackBottom;  // the stack's bounds, for the sanitizer
  size_t stackSize;
  void* fakeStack;  // the sanitizer's fake stack while switched away
  QvFiber* fiber;   // null for the thread's own context
  bool started;     // its body has begun
  bool ending;      // being freed while suspended: leave for good at once
};

// The thread's own context once it has entered a fiber, the context running
// now (null before the first entry) and the one that switched to it.
static thread_local QvFiberContext t_thread;
static thread_local QvFiberContext* t_current = nullptr;
static thread_local QvFiberContext* t_previous = nullptr;

// Just arrived on self's stack: the sanitizer tells the bounds of the stack we
// came from, which for the thread's own stack are known only this way.
static void Arrive([[maybe_unused]] QvFiberContext* self, [[maybe_unused]] bool fresh) {
#ifdef QV_FIBER_ASAN
  const void* bottom = nullptr;
  size_t size = 0;
  __sanitizer_finish_switch_fiber(fresh ? nullptr : self->fakeStack, &bottom, &size);
  if (t_previous) {
    t_previous->stackBottom = bottom;
    t_previous->stackSize = size;
  }
#endif
}

// fromEnds: the context leaves for good (its fake stack is released).
static void Switch(QvFiberContext* from, QvFiberContext* to, [[maybe_unused]] bool fromEnds) {
  t_previous = from;
  t_current = to;
#ifdef QV_FIBER_ASAN
  __sanitizer_start_switch_fiber(fromEnds ? nullptr : &from->fakeStack, to->stackBottom, to->stackSize);
#endif
  swapcontext(&from->uc, &to->uc);
  Arrive(from, false);
#ifdef QV_FIBER_ASAN
  // Woken only to be freed: leaving for good lets the sanitizer drop this
  // fiber's fake stack, which would otherwise stay mapped.
  if (from->ending)
    for (;;) Switch(from, from->fiber->caller, true);
#endif
}

static void FiberStart() {
  QvFiberContext* self = t_current;
  Arrive(self, true);
  self->started = true;
  QvFiber* f = self->fiber;
  f->body(f->context);
  f->done = 1;
  for (;;) Switch(self, f->caller, true);
}

// The stack with a guard page below it: a driver that runs its stack out
// faults at once instead of writing over the heap.
static size_t GuardBytes() {
  const long page = sysconf(_SC_PAGESIZE);
  return page > 0 ? size_t(page) : 4096;
}

static void* StackMap() {
  const size_t guard = GuardBytes();
  void* base = mmap(nullptr, guard + kQvFiberStackSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK,
                    -1, 0);
  if (base == MAP_FAILED) return nullptr;
  if (mprotect(base, guard, PROT_NONE) != 0) {
    munmap(base, guard + kQvFiberStackSize);
    return nullptr;
  }
  return static_cast<uint8_t*>(base) + guard;
}

static void StackUnmap(void* stack) {
  if (!stack) return;
  const size_t guard = GuardBytes();
  munmap(static_cast<uint8_t*>(stack) - guard, guard + kQvFiberStackSize);
}

QvFiber* QvFiberCreate(void (*body)(void* context), void* context) {
  QvFiber* f = new (std::nothrow) QvFiber{};
  QvFiberContext* c = new (std::nothrow) QvFiberContext{};
  void* stack = StackMap();
  if (!f || !c || !stack || getcontext(&c->uc) != 0) {
    StackUnmap(stack);
    delete c;
    delete f;
    return nullptr;
  }
  c->stack = stack;
  c->stackBottom = stack;
  c->stackSize = kQvFiberStackSize;
  c->fiber = f;
  c->uc.uc_stack.ss_sp = stack;
  c->uc.uc_stack.ss_size = kQvFiberStackSize;
  c->uc.uc_link = nullptr;
  makecontext(&c->uc, FiberStart, 0);
  f->handle = c;
  f->body = body;
  f->context = context;
  return f;
}

void QvFiberEnter(QvFiber* f) {
  if (!f || f->done || !f->handle) return;
  if (!t_current) t_current = &t_thread;  // the thread becomes a fiber and stays one
  if (t_current == f->handle) return;     // already running
  f->caller = t_current;
  Switch(t_current, f->handle, false);
}

void QvFiberLeave(QvFiber* f) {
  if (!f || !f->caller || t_current != f->handle) return;
  Switch(f->handle, f->caller, false);
}

void QvFiberFree(QvFiber* f) {
  if (!f) return;
  QvFiberContext* c = f->handle;
  if (c && t_current == c) return;  // the running fiber cannot drop its own stack
  if (c) {
#ifdef QV_FIBER_ASAN
    if (c->started && !f->done) {
      if (!t_current) t_current = &t_thread;
      c->ending = true;
      f->caller = t_current;
      Switch(t_current, c, false);
    }
    // A suspended fiber leaves its frames' poisoning behind on the stack.
    __asan_unpoison_memory_region(c->stack, kQvFiberStackSize);
#endif
    StackUnmap(c->stack);
    delete c;
  }
  delete f;
}
