// Page protection and the process's fault chain: the layer under the ROM
// census and the work-RAM watchpoint. On Linux it stands on mmap/mprotect and
// one sigaction(SA_SIGINFO) handler for SIGSEGV, SIGBUS and SIGTRAP.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr size_t kQvPageSize = 4096;

enum QvPageAccess : int { kQvPageNoAccess = 0, kQvPageReadOnly = 1, kQvPageReadWrite = 2 };

// len rounded up to whole pages, read-write and zero-filled; null on failure.
void* QvPagesAlloc(size_t len);
void QvPagesFree(void* pages, size_t len);
// Changes the protection of the pages that hold [p, p + len); 1 on success.
int QvPagesProtect(void* p, size_t len, int access);

enum QvFaultKind : int { kQvFaultAccess = 1, kQvFaultStep = 2 };

struct QvFault {
  int kind;        // kQvFaultAccess: a page fault; kQvFaultStep: a single-step trap
  void* address;   // data address of an access fault
  void* pc;        // the faulting (or stepped-to) instruction
  void* context;   // the thread's saved context (ucontext_t*)
};

// Returns 1 when it took the fault (execution resumes), 0 to pass it on.
typedef int (*QvFaultFn)(void* user, const QvFault* fault);

// Adds a handler to the chain; first = 1 puts it ahead of every handler added
// before it, else after them (yet ahead of QvFaultHandlerAddLast's handlers).
// The handlers run on the faulting thread inside a signal handler: they must
// not allocate, take locks or write through stdio streams. The first call
// installs the process handler, which passes faults that no handler takes on
// to the handler that was in place before (or to the default action).
// Returns 1 on success.
int QvFaultHandlerAdd(QvFaultFn fn, void* user, int first);
// Adds a handler that stays behind every other one, also behind those added
// later (a last-resort reporter that must not see faults another handler
// takes). Several such handlers keep the order they were added in.
int QvFaultHandlerAddLast(QvFaultFn fn, void* user);
void QvFaultHandlerRemove(QvFaultFn fn, void* user);

// Sets or clears the trap flag in a fault's saved context, so that the thread
// stops again with kQvFaultStep after one instruction. 1 when supported.
int QvFaultTrapSet(const QvFault* fault, int on);
