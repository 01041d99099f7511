// Fibers: coroutines on the calling thread, each on its own 1 MB stack.
// Control passes only at QvFiberEnter and QvFiberLeave, so a fiber's code runs
// as plain nested calls and is suspended wherever it leaves. On Linux a fiber
// is a ucontext (makecontext/swapcontext); the calling thread's own context is
// taken over as a fiber on its first entry and stays one.
#pragma once

#include <cstddef>
#include <cstdint>

struct QvFiberContext;

struct QvFiber {
  QvFiberContext* handle;  // the fiber's context and stack
  QvFiberContext* caller;  // the context that last entered it
  void (*body)(void* context);
  void* context;
  uint32_t done;  // set when the body has returned
};

inline constexpr size_t kQvFiberStackSize = 0x100000;

// A fiber that runs body(context) on its first entry; null when the record or
// the stack cannot be allocated. When the body returns, the fiber sets done
// and goes back to its last caller for ever.
QvFiber* QvFiberCreate(void (*body)(void* context), void* context);
// Runs the fiber until it leaves; nothing for a null or done fiber.
void QvFiberEnter(QvFiber* fiber);
// From inside the fiber: back to the context that entered it.
void QvFiberLeave(QvFiber* fiber);
// Frees the fiber and its stack (null allowed). A suspended fiber's frames
// are dropped without running anything; never free the running fiber.
void QvFiberFree(QvFiber* fiber);
