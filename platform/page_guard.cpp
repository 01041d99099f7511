#include "platform/page_guard.h"

#include <signal.h>
#include <sys/mman.h>
#include <ucontext.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

static size_t PagesRound(size_t len) { return (len + kQvPageSize - 1) & ~(kQvPageSize - 1); }

void* QvPagesAlloc(size_t len) {
  if (len == 0 || len > SIZE_MAX - kQvPageSize) return nullptr;
  void* p = mmap(nullptr, PagesRound(len), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return p == MAP_FAILED ? nullptr : p;
}

void QvPagesFree(void* pages, size_t len) {
  if (pages && len) munmap(pages, PagesRound(len));
}

int QvPagesProtect(void* p, size_t len, int access) {
  int prot;
  switch (access) {
    case kQvPageNoAccess: prot = PROT_NONE; break;
    case kQvPageReadOnly: prot = PROT_READ; break;
    case kQvPageReadWrite: prot = PROT_READ | PROT_WRITE; break;
    default: return 0;
  }
  if (!p || len == 0) return 0;
  uintptr_t start = uintptr_t(p) & ~uintptr_t(kQvPageSize - 1);
  uintptr_t end = uintptr_t(p) + len;
  if (end < uintptr_t(p)) return 0;
  // mprotect is a plain system call, so this is safe inside a fault handler.
  return mprotect(reinterpret_cast<void*>(start), PagesRound(end - start), prot) == 0;
}

// The handler chain. It is changed on the main thread only and read by the
// process handler on the faulting thread, which must not allocate or lock:
// a fixed array, and a count published after the entries it covers.
namespace {
struct ChainEntry {
  QvFaultFn fn;
  void* user;
  int last;  // added with QvFaultHandlerAddLast
};
constexpr int kChainMax = 16;
constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGTRAP};
constexpr int kSignalCount = int(sizeof(kSignals) / sizeof(kSignals[0]));
constexpr size_t kAltStackSize = 128 * 1024;
}  // namespace

static ChainEntry chain[kChainMax];
static std::atomic<int> chainCount{0};
static int installed;
static struct sigaction previous[kSignalCount];

static int SignalSlot(int sig) {
  for (int i = 0; i < kSignalCount; i++)
    if (kSignals[i] == sig) return i;
  return -1;
}

// Nobody here took the fault: hand it to whoever had the signal before us, or
// let the default action end the process as it would have without us.
static void PassOn(int sig, siginfo_t* info, void* context) {
  int slot = SignalSlot(sig);
  const struct sigaction* old = slot >= 0 ? &previous[slot] : nullptr;
  if (old && (old->sa_flags & SA_SIGINFO) && old->sa_sigaction) {
    old->sa_sigaction(sig, info, context);
    return;
  }
  if (old && !(old->sa_flags & SA_SIGINFO) && old->sa_handler != SIG_DFL && old->sa_handler != SIG_IGN) {
    old->sa_handler(sig);
    return;
  }
  struct sigaction dfl;
  memset(&dfl, 0, sizeof dfl);
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  sigaction(sig, &dfl, nullptr);
  // A faulting instruction runs again on return and now meets the default
  // action. A trap, or a signal sent by someone, does not recur: raise it; it
  // stays pending (blocked in this handler) until the handler returns.
  if (sig == SIGTRAP || info->si_code <= 0) raise(sig);
}

static void ProcessHandler(int sig, siginfo_t* info, void* context) {
  int saved = errno;
  QvFault fault;
  fault.context = context;
  fault.address = info->si_addr;
#if defined(__x86_64__)
  fault.pc = reinterpret_cast<void*>(static_cast<ucontext_t*>(context)->uc_mcontext.gregs[REG_RIP]);
#elif defined(__aarch64__)
  fault.pc = reinterpret_cast<void*>(static_cast<ucontext_t*>(context)->uc_mcontext.pc);
#else
  fault.pc = nullptr;
#endif
  int mine;
  if (sig == SIGTRAP) {
    // Only the single step belongs to the chain; breakpoints are a debugger's.
    fault.kind = kQvFaultStep;
    mine = info->si_code == TRAP_TRACE;
  } else {
    // A fault the kernel raised for an access; a signal sent with kill() or
    // raise() carries no fault address and is not one.
    fault.kind = kQvFaultAccess;
    mine = info->si_code > 0;
  }
  if (mine) {
    int n = chainCount.load(std::memory_order_acquire);
    for (int i = 0; i < n; i++) {
      ChainEntry e = chain[i];
      if (e.fn && e.fn(e.user, &fault)) {
        errno = saved;
        return;
      }
    }
  }
  PassOn(sig, info, context);
  errno = saved;
}

// A handler must still run when the fault is a stack overflow: give the
// installing thread a signal stack unless it has one already.
static void AltStackEnsure() {
  stack_t cur;
  if (sigaltstack(nullptr, &cur) != 0) return;
  if (!(cur.ss_flags & SS_DISABLE)) return;
  void* mem = QvPagesAlloc(kAltStackSize);
  if (!mem) return;
  stack_t st;
  memset(&st, 0, sizeof st);
  st.ss_sp = mem;
  st.ss_size = kAltStackSize;
  if (sigaltstack(&st, nullptr) != 0) QvPagesFree(mem, kAltStackSize);
}

static int Install() {
  if (installed) return 1;
  AltStackEnsure();
  struct sigaction sa;
  memset(&sa, 0, sizeof sa);
  sa.sa_sigaction = ProcessHandler;
  // No SA_NODEFER: a fault inside the handler itself must end the process,
  // not recurse. The single step that a handler asks for arrives after the
  // handler has returned, when the signal is unblocked again.
  sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&sa.sa_mask);
  for (int i = 0; i < kSignalCount; i++) {
    if (sigaction(kSignals[i], &sa, &previous[i]) != 0) {
      for (int j = 0; j < i; j++) sigaction(kSignals[j], &previous[j], nullptr);
      return 0;
    }
  }
  installed = 1;
  return 1;
}

// Puts an entry at index at; every later entry moves one place back. The
// published range first grows over a copy of the last entry, so that a reader
// never meets a half-written slot.
static int ChainInsert(int at, QvFaultFn fn, void* user, int last) {
  int n = chainCount.load(std::memory_order_relaxed);
  if (!fn || n >= kChainMax || !Install()) return 0;
  chain[n] = chain[n > 0 ? n - 1 : 0];
  chainCount.store(n + 1, std::memory_order_release);
  for (int i = n; i > at; i--) chain[i] = chain[i - 1];
  chain[at] = ChainEntry{fn, user, last};
  std::atomic_signal_fence(std::memory_order_seq_cst);
  return 1;
}

int QvFaultHandlerAdd(QvFaultFn fn, void* user, int first) {
  int n = chainCount.load(std::memory_order_relaxed);
  int at = 0;
  if (!first)
    while (at < n && !chain[at].last) at++;
  return ChainInsert(at, fn, user, 0);
}

int QvFaultHandlerAddLast(QvFaultFn fn, void* user) {
  return ChainInsert(chainCount.load(std::memory_order_relaxed), fn, user, 1);
}

void QvFaultHandlerRemove(QvFaultFn fn, void* user) {
  int n = chainCount.load(std::memory_order_relaxed);
  for (int i = 0; i < n; i++) {
    if (chain[i].fn != fn || chain[i].user != user) continue;
    for (int j = i; j + 1 < n; j++) chain[j] = chain[j + 1];
    chainCount.store(n - 1, std::memory_order_release);
    chain[n - 1] = ChainEntry{nullptr, nullptr, 0};
    std::atomic_signal_fence(std::memory_order_seq_cst);
    return;
  }
}

int QvFaultTrapSet(const QvFault* fault, int on) {
#if defined(__x86_64__)
  if (!fault || !fault->context) return 0;
  greg_t& efl = static_cast<ucontext_t*>(fault->context)->uc_mcontext.gregs[REG_EFL];
  constexpr greg_t kTrapFlag = 0x100;  // EFLAGS.TF
  if (on) efl |= kTrapFlag;
  else efl &= ~kTrapFlag;
  return 1;
#else
  (void)fault;
  (void)on;
  return 0;
#endif
}
